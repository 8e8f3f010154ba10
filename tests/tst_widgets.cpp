/*
 * Tests FooterGrid, a table view with a one-row "gridFooter" table under it. The footer follows
 * the grid's column widths, row-header width, alignment and horizontal scroll; it emits
 * footerNeedsUpdate when the rows change and titleClicked with a column index. installQtChinese is
 * tested separately: it loads Qt's own translations so that standard buttons read Chinese.
 */
#include "common/ui/footergrid.h"
#include "common/ui/qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void footerFollowsColumns()
    {
        FooterGrid grid;
        QStandardItemModel model(2, 3);
        model.setHorizontalHeaderLabels({QStringLiteral("流水号"), QStringLiteral("销售额"), QStringLiteral("毛利润")});
        // The spy is attached before setModel so the signal sent when the model is set is counted.
        QSignalSpy needs(&grid, &FooterGrid::footerNeedsUpdate);
        grid.setModel(&model);
        QVERIFY(needs.count() >= 1);
        grid.setFooterText(QStringLiteral("流水号"), QStringLiteral("合计:"));
        // Footer text can be set by header title or by column index; an unknown title reads back
        // as an empty string.
        grid.setFooterText(1, QStringLiteral("￥1.00"));
        QCOMPARE(grid.footerText(0), QStringLiteral("合计:"));
        QCOMPARE(grid.footerText(QStringLiteral("销售额")), QStringLiteral("￥1.00"));
        QCOMPARE(grid.footerText(QStringLiteral("no such")), QString());

        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.view()->setColumnWidth(1, 150);
        auto *footer = grid.findChild<QTableView *>(QStringLiteral("gridFooter"));
        QVERIFY(footer);
        // A width set on the grid's own column is copied to the footer column.
        QCOMPARE(footer->columnWidth(1), 150);
        // Row numbers: the footer's first cell starts where the grid's does.
        QTRY_COMPARE(footer->verticalHeader()->width(), grid.view()->verticalHeader()->width());
        QCOMPARE(footer->columnViewportPosition(0), grid.view()->columnViewportPosition(0));
        // ... but the footer is no numbered row.
        QCOMPARE(footer->model()->headerData(0, Qt::Vertical).toString(), QString());

        // Footer cells sit as their column's cells do.
        for (int r = 0; r < model.rowCount(); ++r)
            model.setData(model.index(r, 1), int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
        // The text is set again after the alignment change, so the footer cell takes its column's
        // new alignment; column 0 has none set and reads as left.
        grid.setFooterText(1, QStringLiteral("￥2.00"));
        const auto alignment = [&](int c) {
            // Only the horizontal bits are compared; the vertical part is masked off.
            return Qt::Alignment(footer->model()->index(0, c).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(alignment(1), Qt::AlignRight);
        QCOMPARE(alignment(0), Qt::AlignLeft);

        // Scrolled to the last column with the grid's vertical scroll bar
        // showing, the footer's cells still sit under their columns.
        for (int r = 0; r < 40; ++r)
            model.appendRow({new QStandardItem(QStringLiteral("x")), new QStandardItem(QStringLiteral("1")),
                             new QStandardItem(QStringLiteral("2"))});
        // Columns of 300, 150 and 300 overflow the 400-pixel window, and the 40 extra rows bring
        // up the vertical scroll bar.
        grid.view()->setColumnWidth(0, 300);
        grid.view()->setColumnWidth(2, 300);
        QTRY_VERIFY(grid.view()->verticalScrollBar()->isVisible());
        grid.view()->horizontalScrollBar()->setValue(grid.view()->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        for (int c = 0; c < 3; ++c)
            QCOMPARE(footer->columnViewportPosition(c), grid.view()->columnViewportPosition(c));
        // The footer's viewport has the grid's width, so it leaves the same room for the vertical
        // scroll bar.
        QCOMPARE(footer->viewport()->width(), grid.view()->viewport()->width());

        // A new row set asks the page for a new footer; texts stay until it does.
        needs.clear();
        model.insertRow(0);
        // Inserting one row emits exactly one footerNeedsUpdate.
        QCOMPARE(needs.count(), 1);

        QSignalSpy titles(&grid, &FooterGrid::titleClicked);
        const QHeaderView *h = grid.view()->horizontalHeader();
        // A click 5 pixels inside section 2 reports column 2 through titleClicked.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, 5));
        QCOMPARE(titles.count(), 1);
        QCOMPARE(titles.first().first().toInt(), 2);
    }

    // Standard buttons read Chinese once Qt's own translations are in.
    void standardButtonsInChinese()
    {
        // installQtChinese returns true once the translations are installed.
        QVERIFY(installQtChinese());
        QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("？"),
                        QMessageBox::Yes | QMessageBox::No);
        // The '&' mnemonic markers are removed before the text is compared.
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("是(Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("否(N)"));
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text().remove(u'&'), QStringLiteral("确定"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("取消"));
    }
};

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
