// Holding sales and recalling them through the recall dialog.
#include "cash/counter/guadanform.h"
#include "cash/counter/heldsale.h"
#include "common/moneytext.h"
#include "support/selection.h"
#include "support/testsupport.h"

#include <QAction>
#include <QFile>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Builds a sale line whose totals are passed in rather than computed, so a test can set a
// discounted lineTotal such as 3375 for 3 × 1250. costTotal is the raw unitCost times the
// quantity, in cents.
SaleLine line(const QString &barcode, int q, qint64 priceFen, qint64 totalFen)
{
    SaleLine l;
    l.barcode = barcode;
    l.name = u"药品"_s + barcode;
    l.price = Money::fromFen(priceFen);
    l.unit = u"盒"_s;
    l.quantity = q;
    l.lineTotal = Money::fromFen(totalFen);
    l.unitCost = Money::fromRaw(33333);
    l.costTotal = (l.unitCost * q).toCents();
    l.pihao = u"B01"_s;
    l.youxiaoqi = QDate(2027, 6, 30);
    return l;
}

// Wraps the lines in a Sale and runs RecalcTotals, which fills the receivable that HoldSale
// records as the entry's sum.
Sale saleOf(QList<SaleLine> lines)
{
    Sale s;
    s.lines = std::move(lines);
    RecalcTotals(s);
    return s;
}

}  // namespace

class TestHeldSales : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> ts;
    QString dir;
    // Serials the recall callback accepted, in order; a failed recall adds nothing here.
    QStringList recalled;
    QList<SaleLine> recalledLines;

    // Opens the recall dialog over dir with a callback that performs the recall. On held::Error it
    // shows the error text as a warning and returns false, so a test sees the message and no
    // recall. On success it records the serial and the lines and returns true.
    std::unique_ptr<TguadanForm> openDialog()
    {
        auto dlg = std::make_unique<TguadanForm>(dir, [this](const QString &serial) {
            try {
                recalledLines = RecallSale(dir, serial);
            } catch (const held::Error &e) {
                ts->msgs.warn(e.text(), u"提示"_s);
                return false;
            }
            recalled << serial;
            return true;
        });
        dlg->show();
        return dlg;
    }
    // Text of column c for each top-level row of gdListView, top to bottom: 0 is the serial, 1 the
    // date, 2 the sum, 3 the holder.
    static QStringList column(const TguadanForm &dlg, int c)
    {
        const auto *l = dlg.findChild<QTreeWidget *>(u"gdListView"_s);
        QStringList out;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            out << l->topLevelItem(i)->text(c);
        return out;
    }

private slots:
    void init()
    {
        ts = std::make_unique<TestStore>();
        dir = ts->dir();
        recalled.clear();
        recalledLines.clear();
    }
    // Drops the store after each test, so the next init starts from a new one.
    void cleanup() { ts.reset(); }

    // Every field of every line comes back, a line discount included.
    void linesComeBackExactly()
    {
        // 3 × 12.50 = 37.50, and 90 % of that is 33.75, so the stored lineTotal of 3375 fen is
        // already discounted.
        SaleLine discounted = line(u"6901"_s, 3, 1250, 3375);  // 90 % of 37.50
        discounted.discountPercent = u"90"_s;
        discounted.memberPrice = Money::fromFen(1100);
        // A split line with its flags off and no youxiaoqi checks that false and invalid values
        // survive the round trip as well as set ones.
        SaleLine split = line(u"6903"_s, 6, 150, 900);
        split.split = true;
        split.unit = u"片"_s;
        split.ifaddup = false;
        split.ifdis = false;
        split.youxiaoqi = QDate();
        const Sale s = saleOf({discounted, split});
        const held::Entry e = HoldSale(dir, s, u"收银员"_s, QDateTime({2026, 3, 5}, {9, 15, 30}));
        const QList<SaleLine> back = RecallSale(dir, e.no);
        QCOMPARE(back.size(), 2);
        // Compares both lists through writeLines, then checks the discount, total, raw cost and
        // flags one by one.
        QCOMPARE(writeLines(back), writeLines(s.lines));
        QCOMPARE(back.at(0).discountPercent, u"90"_s);
        QCOMPARE(back.at(0).lineTotal, Money::fromFen(3375));
        QCOMPARE(back.at(0).unitCost, Money::fromRaw(33333));
        QVERIFY(back.at(1).split && !back.at(1).ifaddup && !back.at(1).ifdis && !back.at(1).youxiaoqi.isValid());
        // The index sum is the sale's receivable in moneyPlain form.
        QCOMPARE(e.sum, moneyPlain(s.receivable));

        // and RecalcTotals keeps the discounted total
        Sale recalledSale = saleOf(back);
        QCOMPARE(recalledSale.lines.at(0).lineTotal, Money::fromFen(3375));
    }

    // Three holds listed newest first; Enter on the middle one recalls it and
    // leaves the other two.
    void threeHoldsMiddleRecalled()
    {
        const QDateTime t({2026, 3, 5}, {9, 0});
        // The three holds are a minute apart, and the list is newest first, so c comes first.
        const held::Entry a = HoldSale(dir, saleOf({line(u"A"_s, 1, 1000, 1000)}), u"张三"_s, t);
        const held::Entry b = HoldSale(dir, saleOf({line(u"B"_s, 2, 1275, 2550)}), u"张三"_s, t.addSecs(60));
        const held::Entry c = HoldSale(dir, saleOf({line(u"C"_s, 1, 300, 300)}), u"李四"_s, t.addSecs(120));
        auto dlg = openDialog();
        QCOMPARE(dlg->windowTitle(), u"取单"_s);
        QCOMPARE(column(*dlg, 0), (QStringList{c.no, b.no, a.no}));
        // Sums show with ￥ and two decimals; b's 2 × 12.75 gives ￥25.50.
        QCOMPARE(column(*dlg, 2), (QStringList{u"￥3.00"_s, u"￥25.50"_s, u"￥10.00"_s}));
        QCOMPARE(column(*dlg, 3), (QStringList{u"李四"_s, u"张三"_s, u"张三"_s}));
        // The date column keeps the minute only: b, held at 09:01:00, shows 2026-03-05 09:01.
        QCOMPARE(column(*dlg, 1).at(1), u"2026-03-05 09:01"_s);

        auto *list = dlg->findChild<QTreeWidget *>(u"gdListView"_s);
        QTest::keyClick(list, Qt::Key_Up);  // already at the first row
        QTest::keyClick(list, Qt::Key_Down);
        // Return recalls the current row, b, through the callback and closes the dialog.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(recalled, QStringList{b.no});
        QCOMPARE(recalledLines.at(0).barcode, u"B"_s);
        QCOMPARE(recalledLines.at(0).quantity, 2);

        // After the recall, b is gone from the index and its line file is deleted, and a new
        // dialog lists only c and a.
        QCOMPARE(held::readIndex(dir).entries, (QList<held::Entry>{a, c}));
        QVERIFY(!QFile::exists(held::lineFilePath(dir, b.no)));
        dlg = openDialog();
        QCOMPARE(column(*dlg, 0), (QStringList{c.no, a.no}));
    }

    // The selected row is plainly drawn in the selection colour, with the
    // dialog active and without (no window manager to activate it).
    void selectionVisible()
    {
        const QDateTime t({2026, 3, 5}, {9, 0});
        HoldSale(dir, saleOf({line(u"A"_s, 1, 1000, 1000)}), u"张三"_s, t);
        HoldSale(dir, saleOf({line(u"B"_s, 1, 1000, 1000)}), u"张三"_s, t.addSecs(60));
        auto dlg = openDialog();
        // Waits for real activation so the first checks use the active look, with focus in the
        // list and row 0 selected.
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        auto *list = dlg->findChild<QTreeWidget *>(u"gdListView"_s);
        QCOMPARE(dlg->focusWidget(), list);
        const QModelIndex first = list->model()->index(0, 0), second = list->model()->index(1, 0);
        // More than half of the row must be drawn in the selection colour, as measured by
        // selectionShare; on failure the message prints the share.
        QVERIFY2(selectionShare(list, first) > 0.5, QByteArray::number(selectionShare(list, first)));
        QCOMPARE(selectionShare(list, second), 0.0);
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(selectionShare(list, second) > 0.5);
        QCOMPARE(selectionShare(list, first), 0.0);
        // Another window takes activation, and the selected row must still show as selected in the
        // inactive dialog.
        QWidget other;
        other.show();
        other.activateWindow();
        QTest::qWaitFor([&] { return !dlg->isActiveWindow(); });
        QVERIFY(selectionShare(list, second) > 0.5);
    }

    void deleteAndEscape()
    {
        const QDateTime t({2026, 3, 5}, {9, 0});
        const held::Entry a = HoldSale(dir, saleOf({line(u"A"_s, 1, 1000, 1000)}), u"张三"_s, t);
        // Both holds fall in the same second, so they get different serials, and b, held second,
        // is the newest row.
        const held::Entry b = HoldSale(dir, saleOf({line(u"B"_s, 1, 1000, 1000)}), u"张三"_s, t);  // same second
        QVERIFY(a.no != b.no);
        auto dlg = openDialog();
        dlg->findChild<QAction *>(u"N1"_s)->trigger();  // "删除" on the newest
        QCOMPARE(column(*dlg, 0), QStringList{a.no});
        QCOMPARE(held::readIndex(dir).entries, QList<held::Entry>{a});
        // Escape closes the dialog without calling the recall callback.
        QTest::keyClick(dlg->findChild<QTreeWidget *>(u"gdListView"_s), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QVERIFY(recalled.isEmpty());
    }

    // A missing line file: a clear message, the held sale stays listed.
    void missingLineFile()
    {
        const held::Entry a = HoldSale(dir, saleOf({line(u"A"_s, 1, 1000, 1000)}), u"张三"_s,
                                       QDateTime({2026, 3, 5}, {9, 0}));
        QFile::remove(held::lineFilePath(dir, a.no));
        auto dlg = openDialog();
        // Return on the only row calls the callback, which catches the error and shows its text.
        // The entry stays in the index for another try.
        QTest::keyClick(dlg->findChild<QTreeWidget *>(u"gdListView"_s), Qt::Key_Return);
        QCOMPARE(ts->msgs.last(), u"挂单文件 "_s + a.no + u".txt 不存在，无法取单。"_s);
        QCOMPARE(held::readIndex(dir).entries, QList<held::Entry>{a});
    }

    // A damaged index is rebuilt from the line files when the dialog opens.
    void damagedIndex()
    {
        const held::Entry a = HoldSale(dir, saleOf({line(u"A"_s, 1, 1000, 1000)}), u"张三"_s,
                                       QDateTime({2026, 3, 5}, {9, 0}));
        // Overwrites the index with an unclosed tag and leaves a's line file as it is.
        QFile f(held::indexPath(dir));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<hlist><item");
        f.close();
        auto dlg = openDialog();
        // Opening the dialog reports the repair with kIndexRepairedText and lists a, rebuilt from
        // its line file.
        QCOMPARE(ts->msgs.last(), held::kIndexRepairedText);
        QCOMPARE(column(*dlg, 0), QStringList{a.no});
        QCOMPARE(held::readIndex(dir).entries, QList<held::Entry>{a});
    }

    void emptyList()
    {
        auto dlg = openDialog();
        // With no rows, Return just closes the dialog: no recall and no message.
        QTest::keyClick(dlg->findChild<QTreeWidget *>(u"gdListView"_s), Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
        QVERIFY(recalled.isEmpty());
        QVERIFY(ts->msgs.shown.isEmpty());
    }
};

// QTEST_MAIN, because these tests show real widgets.
QTEST_MAIN(TestHeldSales)
#include "tst_heldsales.moc"
