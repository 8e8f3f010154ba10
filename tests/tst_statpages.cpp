// The daily, monthly and yearly statistics pages and the report preview
// window, driven with keys and clicks over a store of known receipts.
#include "analysisfixture.h"
#include "backdesk/analysis/ui/previewform.h"
#include "backdesk/analysis/ui/reports.h"
#include "backdesk/analysis/ui/statisticspages.h"
#include "backdesk/shell/mainform.h"
#include "backdesk/shell/workpage.h"
#include "common/moneytext.h"
#include "common/ui/footergrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

using backdesk::TpreviewForm;

namespace {

// Types a date into a date box as the user does: field by field.
void typeDate(QDateEdit *d, const char *text)
{
    // Only the digits are typed, starting in the year section, so "2012-03-05" becomes the
    // keystrokes 20120305 and the edit fills year, month and day from them in order.
    d->setFocus();
    d->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(d, QString::fromLatin1(text).remove(QLatin1Char('-')));
}

// Moves one arrow-key step at a time instead of setting the index, so the combo passes through
// every entry between the current one and the target, as a user's keys would. If the entry is
// missing, a failure is recorded and the combo is left where it was.
void choose(QComboBox *c, const QString &entry)
{
    c->setFocus();
    const int target = c->findText(entry);
    QVERIFY(target >= 0);
    while (c->currentIndex() < target)
        QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > target)
        QTest::keyClick(c, Qt::Key_Up);
}

// Collects the display texts of one column, found by its caption, from the first model row to the
// last.
QStringList column(const FooterGrid *g, const QString &caption)
{
    QStringList out;
    const int c = g->columnOf(caption);
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << g->model()->index(r, c).data().toString();
    return out;
}

// Clicks a report button and returns the texts of every page the preview
// window shows; the window is closed with its own button.
QStringList previewOf(QPushButton *b, int *pages = nullptr)
{
    // The preview window is modal, so the mouse click does not return until the window closes. A
    // timer queued before the click checks every 10 ms for the window, copies out its page texts
    // and closes it, which ends the modal loop. If no window shows, the returned list is empty and
    // a warning is printed.
    QStringList texts;
    bool seen = false;
    // The function captures itself by reference so it can queue itself again while the window is
    // not yet up.
    std::function<void()> look = [&] {
        auto *form = qobject_cast<TpreviewForm *>(QApplication::activeModalWidget());
        if (!form) {
            QTimer::singleShot(10, look);
            return;
        }
        seen = true;
        // Texts of all pages go into one flat list, so callers test with contains, count and
        // indexOf across page boundaries.
        const backdesk::report::Built &built = form->builtReport();
        for (int p = 0; p < built.pages.size(); ++p)
            texts << built.texts(p);
        // The viewer's page count is also handed out, so a caller can compare it with the number
        // of built pages.
        if (pages)
            *pages = form->viewer()->pageCount();
        // The window is closed with its own toolbar button, which returns control to the click
        // below.
        form->findChild<QToolButton *>(QStringLiteral("frSpeedButton11"))->click();
    };
    // A zero delay makes the first check run inside the modal loop that the click starts.
    QTimer::singleShot(0, look);
    QTest::mouseClick(b, Qt::LeftButton);
    if (!seen)
        qWarning("no preview window was shown");
    return texts;
}

}  // namespace

class TestStatPages : public QObject {
    Q_OBJECT
private slots:
    // All expected texts below, money with the ￥ sign included, are written for this default
    // locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    // Today is fixed to a day on which the shop has no receipts, so the page first shows an empty
    // grid. The operator box holds four entries: the all-operators entry first, then admin, then
    // the others.
    void dailyPage()
    {
        TestStore s;
        shop(s);
        backdesk::RitongjiPage page;
        page.setToday(day("2012-03-07"));
        page.show();
        auto *date = page.findChild<QDateEdit *>(QStringLiteral("ritongjidate"));
        auto *seller = page.findChild<QComboBox *>(QStringLiteral("sellerCbx"));
        auto *grid = page.findChild<FooterGrid *>(QStringLiteral("wwDBGrid5"));
        QVERIFY(date && seller && grid);
        QCOMPARE(seller->count(), 4);
        QCOMPARE(seller->itemText(0), QStringLiteral("所有收银员"));
        QCOMPARE(seller->itemText(1), QStringLiteral("admin"));

        // A day without receipts.
        QCOMPARE(grid->model()->rowCount(), 0);
        // With no rows, the footer still shows the total caption under the card column and zero
        // totals. Zero money prints as ￥0.00, and FormatMoney of an empty Money gives the same
        // text.
        QCOMPARE(grid->footerText(QStringLiteral("会员卡")), QStringLiteral("合计:"));
        QCOMPARE(grid->footerText(QStringLiteral("销售额")), FormatMoney(Money()));
        QCOMPARE(grid->footerText(QStringLiteral("毛利润")), QStringLiteral("￥0.00"));

        // Typing the date alone reloads the grid; no button is pressed here, unlike on the monthly
        // page.
        typeDate(date, "2012-03-05");
        QCOMPARE(date->date(), day("2012-03-05"));
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("流水号"));
        QCOMPARE(column(grid, QStringLiteral("流水号")),
                 (QStringList{QStringLiteral("20305080001"), QStringLiteral("20305090002"), QStringLiteral("20305100003")}));
        QCOMPARE(column(grid, QStringLiteral("销售额")),
                 (QStringList{QStringLiteral("￥31.00"), QStringLiteral("￥.50"), QStringLiteral("￥13.80")}));
        QCOMPARE(column(grid, QStringLiteral("毛利润")),
                 (QStringList{QStringLiteral("￥11.00"), QStringLiteral("￥.20"), QStringLiteral("￥4.80")}));
        QCOMPARE(column(grid, QStringLiteral("会员卡")).first(), QStringLiteral("M001"));
        QCOMPARE(grid->footerText(QStringLiteral("销售额")), QStringLiteral("￥45.30"));
        QCOMPARE(grid->footerText(QStringLiteral("毛利润")), QStringLiteral("￥16.00"));

        // One operator: the grid narrows, the footer still totals the day.
        choose(seller, QStringLiteral("李四"));
        // The grid keeps only that operator's single receipt, yet the footer still shows 45.30, so
        // the footer does not follow the operator filter.
        QCOMPARE(column(grid, QStringLiteral("收银员")), QStringList{QStringLiteral("李四")});
        QCOMPARE(grid->footerText(QStringLiteral("销售额")), QStringLiteral("￥45.30"));

        // The detailed report lists every operator's receipts.
        const QStringList report = previewOf(page.findChild<QPushButton *>(QStringLiteral("ritongjiBtn")));
        // The report ignores the operator chosen above: all three serials of the day appear, along
        // with the day's item count of 7.
        QVERIFY(report.contains(QStringLiteral("日统计报表")));
        QVERIFY(report.contains(QStringLiteral("2012-03-05")));
        for (const char *id : {"20305080001", "20305090002", "20305100003"})
            QVERIFY2(report.contains(QString::fromLatin1(id)), id);
        QVERIFY(report.contains(QStringLiteral("本日售出商品数量：7")));

        // Operators added meanwhile appear when the page is shown again.
        s.exec(QStringLiteral("INSERT INTO seller(seller,admin,pass) VALUES('王五',0,'')"));
        // Hiding and showing the page refills the operator box from the store. The selection goes
        // back to the all-operators entry, and the grid shows all three receipts again.
        page.hide();
        page.show();
        QCOMPARE(seller->count(), 5);
        QCOMPARE(seller->currentText(), QStringLiteral("所有收银员"));
        QCOMPARE(grid->model()->rowCount(), 3);
    }

    void monthlyPage()
    {
        TestStore s;
        shop(s);
        backdesk::YuetongjiPage page;
        // The range defaults from today (2012-03-15) to that month's first and last days.
        page.setToday(day("2012-03-15"));
        page.show();
        auto *from = page.findChild<QDateEdit *>(QStringLiteral("yue_from"));
        auto *to = page.findChild<QDateEdit *>(QStringLiteral("yue_to"));
        auto *seller = page.findChild<QComboBox *>(QStringLiteral("ysellerCbx"));
        auto *grid = page.findChild<FooterGrid *>(QStringLiteral("wwDBGrid6"));
        auto *run = page.findChild<QPushButton *>(QStringLiteral("yuetongjiBtn"));
        QVERIFY(from && to && seller && grid && run);

        // The whole current month, its last day included.
        QCOMPARE(from->date(), day("2012-03-01"));
        QCOMPARE(to->date(), day("2012-03-31"));
        // Six receipts fall in the default range, and the footer totals them to ￥145.30.
        QCOMPARE(grid->model()->rowCount(), 6);
        QVERIFY(column(grid, QStringLiteral("流水号")).contains(QStringLiteral("20331000004")));
        QCOMPARE(grid->footerText(QStringLiteral("流水号")), QStringLiteral("合计:"));
        QCOMPARE(grid->footerText(QStringLiteral("销售额")), QStringLiteral("￥145.30"));

        // The operator filter and new dates take effect only with "开始统计".
        choose(seller, QStringLiteral("李四"));
        typeDate(from, "2012-02-15");
        // Changing the operator and the start date does nothing to the grid until the run button
        // is clicked.
        QCOMPARE(grid->model()->rowCount(), 6);
        QTest::mouseClick(run, Qt::LeftButton);
        // After the run, the range 2012-02-15 to 2012-03-31 holds three of that operator's
        // receipts, totalling ￥116.00.
        QCOMPARE(column(grid, QStringLiteral("收银员")), QStringList(3, QStringLiteral("李四")));
        QCOMPARE(grid->footerText(QStringLiteral("销售额")), QStringLiteral("￥116.00"));

        // Both reports cover every operator over the range.
        const QStringList month = previewOf(page.findChild<QPushButton *>(QStringLiteral("bsSkinButton6")));
        // The reports cover all operators from 2012-02-15 to 2012-03-31: 150.30, which is 5.00
        // more than March's 145.30 in the grid. The header names the range by months, while rows
        // name single days.
        QVERIFY(month.contains(QStringLiteral("2012年02月-2012年03月")));
        QVERIFY(month.contains(QStringLiteral("2012年02月29日")));
        QVERIFY(month.contains(QStringLiteral("2012年03月05日")));
        QVERIFY(month.contains(QStringLiteral("本月销售额：￥150.30元")));
        const QStringList rank = previewOf(page.findChild<QPushButton *>(QStringLiteral("bsSkinButton7")));
        QVERIFY(rank.contains(QStringLiteral("月销售排行报表")));
        QVERIFY(rank.contains(QStringLiteral("销售额：￥150.30")));
        // 6901: 2 + 1 (the return has no cost above zero); 6902: split and whole; 6903 once in February.
        const int a01 = rank.indexOf(QStringLiteral("A01"));
        // In the ranking rows, the fourth text after a goods code is its quantity, 3 for A01.
        QCOMPARE(rank.value(a01 + 4), QStringLiteral("3"));
        QVERIFY(rank.contains(QStringLiteral("A03")));

        // A range whose first day lies after its last finds nothing.
        typeDate(from, "2012-04-01");
        // A start date of 2012-04-01 lies after the unchanged end date of 2012-03-31. The query
        // finds no rows, and the footer falls back to ￥0.00.
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(grid->footerText(QStringLiteral("销售额")), QStringLiteral("￥0.00"));
    }

    void yearlyPage()
    {
        TestStore s;
        shop(s);
        backdesk::NiantongjiPage page;
        page.setToday(day("2012-06-01"));
        // The year box and the labels are checked before show: the labels hold only their caption
        // until a total is computed.
        auto *year = page.findChild<QComboBox *>(QStringLiteral("yearCbx"));
        auto *total = page.findChild<QLabel *>(QStringLiteral("ytotal"));
        auto *gain = page.findChild<QLabel *>(QStringLiteral("ygainTotal"));
        QVERIFY(year && total && gain);
        QCOMPARE(total->text(), QStringLiteral("年销售额："));
        QCOMPARE(year->currentText(), QStringLiteral("本年度"));
        // After the current-year entry, the list runs from 2007 and reaches 2015, past the fixed
        // today.
        QCOMPARE(year->itemText(1), QStringLiteral("2007"));
        QVERIFY(year->findText(QStringLiteral("2015")) > 0);

        page.show();  // sums up this year
        // Showing the page totals the current year, 2012. These labels print plain amounts
        // followed by 元, not the ￥ form used in the grids.
        QCOMPARE(total->text(), QStringLiteral("年销售额:170.30元"));
        QCOMPARE(gain->text(), QStringLiteral("年毛利润:126.00元"));

        auto *run = page.findChild<QPushButton *>(QStringLiteral("niantongjiBtn"));
        choose(year, QStringLiteral("2011"));
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(total->text(), QStringLiteral("年销售额:7.00元"));
        QCOMPARE(gain->text(), QStringLiteral("年毛利润:6.00元"));
        choose(year, QStringLiteral("2009"));
        QTest::mouseClick(run, Qt::LeftButton);
        // A year without receipts gives zero totals in the same format.
        QCOMPARE(total->text(), QStringLiteral("年销售额:0.00元"));
        QCOMPARE(gain->text(), QStringLiteral("年毛利润:0.00元"));

        // The current-year entry is selected again, so the report covers 2012.
        choose(year, QStringLiteral("本年度"));
        const QStringList report = previewOf(page.findChild<QPushButton *>(QStringLiteral("bsSkinButton9")));
        QVERIFY(report.contains(QStringLiteral("2012年")));
        QVERIFY(report.contains(QStringLiteral("月份销售额图表")));
        // Exact matching of list entries means "11月" or "12月" are not counted here. March occurs
        // once as a table row and once as a chart bar, and January occurs nowhere.
        QCOMPARE(report.count(QStringLiteral("3月")), 2);  // its row and its bar
        QVERIFY(!report.contains(QStringLiteral("1月")));
        // Nothing went to the message sink during the whole test.
        QVERIFY(s.msgs.shown.isEmpty());
    }

    void pagesInTheMainWindow()
    {
        TestStore s;
        shop(s);
        backdesk::TmainForm w(QStringLiteral("admin"));
        // The fixed today is passed on to the pages the main window opens.
        w.setFixedToday(day("2012-03-15"));
        // The window created here is also what previewForm() returns afterwards. The unique_ptr
        // owns it, so it is deleted at the end of the test.
        const std::unique_ptr<QWidget> preview(backdesk::createPreviewWindow(&w));
        QCOMPARE(backdesk::previewForm(), preview.get());
        QCOMPARE(preview->windowTitle(), QStringLiteral("统计报表预览-收银系统后台管理"));
        w.show();
        // The bar's click handler is called directly. The monthly page opens with its range end
        // taken from the fixed today.
        w.bsSkinButtonsBar1Sections3Items1Click();  // "月汇总"
        QVERIFY(qobject_cast<backdesk::YuetongjiPage *>(w.currentSheet()));
        QCOMPARE(w.currentSheet()->findChild<QDateEdit *>(QStringLiteral("yue_to"))->date(), day("2012-03-31"));
        w.bsSkinButtonsBar1Sections3Items0Click();  // "日汇总"
        QVERIFY(qobject_cast<backdesk::RitongjiPage *>(w.currentSheet()));
        w.bsSkinButtonsBar1Sections3Items2Click();  // "年统计"
        // The yearly page already shows the 2012 total on opening, without its run button.
        QCOMPARE(w.currentSheet()->findChild<QLabel *>(QStringLiteral("ytotal"))->text(), QStringLiteral("年销售额:170.30元"));
    }

    void reportThatCannotBeBuiltIsNotShown()
    {
        TestStore s;
        backdesk::report::Report r = backdesk::dayReport();
        // Every variable look-up throws a busy-store error, so building the report fails.
        r.variables = [](const QString &) -> QVariant { throw StoreError(StoreError::Kind::Busy, QStringLiteral("database is locked")); };
        bool shown = false;
        // If any modal window shows anyway, the timer notes it and closes it, so a failure cannot
        // block the test.
        QTimer::singleShot(0, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                shown = true;
                w->close();
            }
        });
        QVERIFY(!backdesk::ShowReportPreview(r));
        QVERIFY(!shown);
        // The failure reaches the user as a message that carries the store error's text after a
        // prefix.
        QCOMPARE(s.msgs.last(), QStringLiteral("报表生成失败：database is locked"));
    }

    void previewWindow()
    {
        TestStore s;
        backdesk::report::Report r = backdesk::dayReport();
        // Eighty master rows make the built report span at least three pages, enough to page
        // forwards and backwards.
        for (int i = 0; i < 80; ++i)
            r.master << backdesk::report::Row{{QStringLiteral("order_id"), QString::number(i)}};
        TpreviewForm form;
        form.setReport(backdesk::report::build(r));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QPrintPreviewWidget *viewer = form.viewer();
        QCOMPARE(viewer->objectName(), QStringLiteral("frPreview1"));
        QCOMPARE(viewer->pageCount(), int(form.builtReport().pages.size()));
        QVERIFY(viewer->pageCount() >= 3);

        // Paging keys typed anywhere in the window reach the viewer.
        QWidget *inner = viewer->focusWidget() ? viewer->focusWidget() : viewer;
        // Pages are numbered from 1. PageDown on page 1 goes to page 2, End goes to the last page,
        // PageDown on the last page stays there, and Home returns to page 1. End and Home are sent
        // to the form itself rather than the viewer.
        QTest::keyClick(inner, Qt::Key_PageDown);
        QCOMPARE(viewer->currentPage(), 2);
        QTest::keyClick(&form, Qt::Key_End);
        QCOMPARE(viewer->currentPage(), viewer->pageCount());
        QTest::keyClick(inner, Qt::Key_PageDown);
        QCOMPARE(viewer->currentPage(), viewer->pageCount());
        QTest::keyClick(&form, Qt::Key_Home);
        QCOMPARE(viewer->currentPage(), 1);
        // Buttons 6 and 5 step one page forward and one page back.
        form.findChild<QToolButton *>(QStringLiteral("frSpeedButton6"))->click();
        QCOMPARE(viewer->currentPage(), 2);
        form.findChild<QToolButton *>(QStringLiteral("frSpeedButton5"))->click();
        QCOMPARE(viewer->currentPage(), 1);

        // Whole page, then back to the front: 100 % again.
        auto *fit = form.findChild<QToolButton *>(QStringLiteral("frSpeedButton1"));
        auto *actual = form.findChild<QToolButton *>(QStringLiteral("frSpeedButton2"));
        QCOMPARE(fit->toolTip(), QStringLiteral("自动大小"));
        fit->click();
        QCOMPARE(viewer->zoomMode(), QPrintPreviewWidget::FitInView);
        QVERIFY(!actual->isChecked());
        // An activation event, as when the window comes to the front, checks the actual-size
        // button again and resets the zoom to a custom factor of 1.0, whatever fit mode was set
        // before.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&form, &activate);
        QVERIFY(actual->isChecked());
        QCOMPARE(viewer->zoomMode(), QPrintPreviewWidget::CustomZoom);
        QCOMPARE(viewer->zoomFactor(), 1.0);

        // Saving: PDF or worksheet by the name given; a bad place is told.
        QString answer = s.dir() + QStringLiteral("日报.pdf");
        // The lambda captures answer by reference, so each click below saves under whatever answer
        // holds at that moment.
        form.askSaveFile = [&](const QString &) { return answer; };
        auto *save = form.findChild<QToolButton *>(QStringLiteral("frSpeedButton8"));
        save->click();
        QFile pdf(answer);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // The format follows the extension: .pdf writes a file starting with the PDF marker, and
        // .xls writes one starting with the four given bytes.
        QVERIFY(pdf.read(5) == "%PDF-");
        answer = s.dir() + QStringLiteral("日报.xls");
        save->click();
        QFile xls(answer);
        QVERIFY(xls.open(QIODevice::ReadOnly));
        QCOMPARE(xls.read(4), QByteArray::fromHex("09080800"));
        QVERIFY(s.msgs.shown.isEmpty());
        answer = s.dir() + QStringLiteral("no/such/日报.xls");
        save->click();
        // A folder that does not exist gives exactly one message with the save-failure prefix.
        QCOMPARE(s.msgs.shown.size(), 1);
        QVERIFY(s.msgs.last().startsWith(QStringLiteral("报表保存失败：")));
        // An empty answer counts as cancelled: no file is written and no message is added.
        answer.clear();  // cancelled: nothing happens
        save->click();
        QCOMPARE(s.msgs.shown.size(), 1);

        // Printing goes through the print dialog and prints every page.
        const QString printed = s.dir() + QStringLiteral("printed.pdf");
        // The printer is redirected to a PDF file, so the output can be read back.
        form.printer()->setOutputFormat(QPrinter::PdfFormat);
        form.printer()->setOutputFileName(printed);
        bool asked = false;
        // The print dialog is modal; the timer accepts it from inside its loop.
        QTimer::singleShot(0, [&] {
            if (auto *dlg = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
                asked = true;
                dlg->accept();
            }
        });
        form.findChild<QToolButton *>(QStringLiteral("frSpeedButton10"))->click();
        QVERIFY(asked);
        QFile out(printed);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        // Each page object holds "/Type /Page" followed by a newline or space. This excludes
        // "/Type /Pages", so the count must equal the viewer's page count.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), qsizetype(viewer->pageCount()));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets under test need.
QTEST_MAIN(TestStatPages)
#include "tst_statpages.moc"
