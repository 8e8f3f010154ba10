// The quantity dialog and the split-unit sale dialog, driven from the keyboard.
#include "cash/tools/chailingform.h"
#include "cash/tools/goodsnumform.h"
#include "cash/tools/linequantity.h"
#include "store/store.h"
#include "support/goodsfixture.h"
#include "support/testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Money::fromFen takes whole fen, a hundredth of a yuan, so fen(2700) is the 27.00 the dialogs
// show.
Money fen(qint64 f) { return Money::fromFen(f); }

// Builds a whole-unit line for the given barcode. The name, the unit and a unit cost of 6.00 are
// fixed, and costTotal is 6.00 × q, so q = 2 gives 12.00. lineTotal is taken as given, so the
// caller keeps it equal to what price, quantity and percent yield.
SaleLine wholeLine(const QString &barcode, int q, qint64 priceFen, qint64 totalFen, const QString &percent = {})
{
    SaleLine l;
    l.barcode = barcode;
    l.name = u"板蓝根"_s;
    l.price = fen(priceFen);
    l.unit = u"盒"_s;
    l.quantity = q;
    l.lineTotal = fen(totalFen);
    l.discountPercent = percent;
    l.unitCost = fen(600);
    l.costTotal = fen(600 * q);
    return l;
}

// Looks a control up by object name. If it is absent, qFatal stops the whole run, so a renamed
// control fails at once instead of through a null pointer.
template <class T = QLineEdit>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

}  // namespace

// init gives every test function a fresh TestStore holding three goods and an empty Sale; cleanup
// drops the store again.
class TestLineQuantity : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> ts;
    Sale sale;

    // Key clicks only reach an active window, so each dialog is shown and awaited before any
    // typing.
    void showAndWait(QDialog &d)
    {
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
    }

private slots:
    void init()
    {
        ts = std::make_unique<TestStore>();
        const QSqlDatabase db = ts->db();
        // S1 has split data: 10 pieces to a box at 1.50 a piece, with a stock of 4 pieces shown by
        // the split dialog. Its cost of 20.00 a box makes 2.00 a piece.
        insertGoods(db, {.barcode = u"S1"_s, .name = u"维生素C片"_s, .goodsNo = u"S1"_s, .priceFen = 2000, .costFen = 2000,
                         .sunit = u"片"_s, .spriceFen = 150, .btos = 10, .bamount = 3, .samount = 4});
        // S2 splits 9 to a box at 1.30 each, so 6 pieces come to 7.80.
        insertGoods(db, {.barcode = u"S2"_s, .name = u"感冒灵"_s, .goodsNo = u"S2"_s, .priceFen = 1200, .costFen = 1000,
                         .sunit = u"袋"_s, .spriceFen = 130, .btos = 9});
        // W1 has no split fields, so the split grid leaves it out and looking it up there gives
        // the no-split-data message.
        insertGoods(db, {.barcode = u"W1"_s, .name = u"体温计"_s, .goodsNo = u"W1"_s, .priceFen = 1500});
        sale = Sale();
    }
    void cleanup() { ts.reset(); }

    // Quantity dialog: 18.00 for 2 becomes 27.00 for 3; the information text.
    void quantityKeepsMoneyPerUnit_data()
    {
        QTest::addColumn<QString>("percent");
        QTest::newRow("full price") << QString();
        QTest::newRow("discounted line") << u"90"_s;
    }
    void quantityKeepsMoneyPerUnit()
    {
        QFETCH(QString, percent);
        // Both rows give a line of 18.00 for 2: either 9.00 at full price, or 10.00 marked 90
        // percent. Keeping 9.00 a unit makes 3 units 27.00 in both cases.
        const qint64 price = percent.isEmpty() ? 900 : 1000;  // 90 % of 10.00 is 9.00 too
        sale.lines = {wholeLine(u"W1"_s, 2, price, 1800, percent)};
        sale.current = 0;
        RecalcTotals(sale);
        TgoodsNumForm d(sale);
        showAndWait(d);
        QCOMPARE(d.windowTitle(), u"商品数量"_s);
        // The info text shows the line's own price field, 10.00 on the marked line, and separates
        // its parts with carriage returns.
        QCOMPARE(child<QLabel>(&d, "goodsinfoLbl")->property("infoText").toString(),
                 u"商品：板蓝根\r单价：￥%1\r数量：2"_s.arg(percent.isEmpty() ? u"9.00"_s : u"10.00"_s));
        QLineEdit *num = child(&d, "goodNumEdit");
        QCOMPARE(d.focusWidget(), num);
        // The box filters out the letter, so only the digit arrives.
        QTest::keyClicks(num, u"a3"_s);
        QCOMPARE(num->text(), u"3"_s);
        QTest::keyClick(num, Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(sale.lines.at(0).quantity, 3);
        QCOMPARE(sale.lines.at(0).lineTotal, fen(2700));
        // Cost is recomputed from the unit cost, 3 × 6.00 = 18.00, not scaled from the money.
        QCOMPARE(sale.lines.at(0).costTotal, fen(1800));
        // realMoney and itemCount follow the new quantity, so the dialog brings the sale totals up
        // to date before it closes.
        QCOMPARE(sale.realMoney, fen(2700));
        QCOMPARE(sale.itemCount, 3);
    }

    void quantityRefusalsAndRemoval()
    {
        sale.lines = {wholeLine(u"W1"_s, 2, 900, 1800), wholeLine(u"S1"_s, 1, 2000, 2000)};
        sale.current = 0;
        RecalcTotals(sale);
        TgoodsNumForm d(sale);
        showAndWait(d);
        QLineEdit *num = child(&d, "goodNumEdit");
        // An empty box on Return neither closes the dialog nor shows a message.
        QTest::keyClick(num, Qt::Key_Return);  // empty: nothing
        QVERIFY(d.isVisible());
        QVERIFY(ts->msgs.shown.isEmpty());
        // A decimal, and a number too long to read, get the format message. 40000 reads fine but
        // is above the 32767 ceiling and gets its own message.
        const struct {
            QString typed, message;
        } bad[] = {{u"1.5"_s, u"数量格式不对，请重新填写"_s},
                   {u"99999999999"_s, u"数量格式不对，请重新填写"_s},
                   {u"40000"_s, u"数量不能超过32767，请重新填写"_s}};
        for (const auto &b : bad) {
            QTest::keyClicks(num, b.typed);
            QTest::keyClick(child<QPushButton>(&d, "Okbtn"), Qt::Key_Return);
            QCOMPARE(ts->msgs.last(), b.message);
            // The box is emptied after each refusal, so the next entry starts clean, and the line
            // keeps its 2.
            QVERIFY(num->text().isEmpty());
            QVERIFY(d.isVisible());
            QCOMPARE(sale.lines.at(0).quantity, 2);
        }
        // A quantity of 0 removes the current line and closes the dialog; only the S1 line is
        // left, and the money falls to its 20.00.
        QTest::keyClicks(num, u"0"_s);
        QTest::keyClick(num, Qt::Key_Return);
        QVERIFY(!d.isVisible());
        QCOMPARE(sale.lines.size(), 1);
        QCOMPARE(sale.lines.at(0).barcode, u"S1"_s);
        QCOMPARE(sale.realMoney, fen(2000));

        // After the removal, current must point at the remaining line again before a new dialog is
        // opened on it.
        sale.current = 0;
        TgoodsNumForm e(sale);
        showAndWait(e);
        QTest::keyClicks(child(&e, "goodNumEdit"), u"5"_s);
        // Escape rejects the dialog and leaves the typed 5 unapplied.
        QTest::keyClick(child(&e, "goodNumEdit"), Qt::Key_Escape);
        QCOMPARE(e.result(), int(QDialog::Rejected));
        QCOMPARE(sale.lines.at(0).quantity, 1);
    }

    // Split sale: a clicked row, 6 units: price and unit of the split unit,
    // cost 6 x costprice / btos.
    void splitSaleOfSix()
    {
        // With an empty callback nothing else is told of the chosen goods; splitOntoWholeLine
        // passes one.
        TchailingForm d(sale, {});
        showAndWait(d);
        QCOMPARE(d.windowTitle(), u"拆零销售"_s);
        auto *grid = child<QTableWidget>(&d, "DBGrid1");
        // Only goods with split data are listed, S1 and S2.
        QCOMPARE(grid->rowCount(), 2);  // W1 has no split data
        QCOMPARE(grid->item(0, 4)->text(), u"￥1.50"_s);
        QCOMPARE(d.focusWidget(), child(&d, "barcodeEdit"));
        // Clicking a row copies its code, split stock, split unit and split price into the boxes.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 1)).center());
        QCOMPARE(child(&d, "barcodeEdit")->text(), u"S1"_s);
        QCOMPARE(child(&d, "kucunEdit")->text(), u"4"_s);
        QCOMPARE(child(&d, "danweiEdit")->text(), u"片"_s);
        QCOMPARE(child(&d, "danjiaEdit")->text(), u"1.50"_s);
        // Return on the grid moves on to the amount box. Each later Return moves one field
        // further, until the OK button holds focus.
        QTest::keyClick(grid, Qt::Key_Return);
        QLineEdit *amount = child(&d, "amountEdit");
        QCOMPARE(d.focusWidget(), amount);
        // Only digits are accepted, so 6x. leaves 6.
        QTest::keyClicks(amount, u"6x."_s);
        QCOMPARE(amount->text(), u"6"_s);
        QTest::keyClick(amount, Qt::Key_Return);
        QTest::keyClick(child(&d, "danweiEdit"), Qt::Key_Return);
        QTest::keyClick(child(&d, "danjiaEdit"), Qt::Key_Return);
        QCOMPARE(d.focusWidget(), child<QPushButton>(&d, "OKBtn"));
        QTest::keyClick(child<QPushButton>(&d, "OKBtn"), Qt::Key_Return);
        QVERIFY(!d.isVisible());

        QCOMPARE(sale.lines.size(), 1);
        const SaleLine &l = sale.lines.at(0);
        QCOMPARE(l.barcode, u"S1"_s);
        QCOMPARE(l.name, u"维生素C片"_s);
        QCOMPARE(l.unit, u"片"_s);
        QCOMPARE(l.price, fen(150));
        QCOMPARE(l.quantity, 6);
        QCOMPARE(l.lineTotal, fen(900));
        // Cost per piece is the box cost over the pieces to a box: 20.00 / 10 × 6 = 12.00. The
        // line total is 6 × 1.50 = 9.00.
        QCOMPARE(l.costTotal, fen(1200));
        QCOMPARE(l.splitMark(), u"chailing"_s);
        QCOMPARE(sale.realMoney, fen(900));
    }

    // A member's 90 shows on the line, the split price is charged in full.
    void splitWithMemberDiscount()
    {
        sale.memberAttached = true;
        sale.disRate = u"90"_s;
        TchailingForm d(sale, {});
        showAndWait(d);
        QLineEdit *code = child(&d, "barcodeEdit");
        QTest::keyClicks(code, u"S2"_s);
        // Return leaves the code box, which looks the code up and narrows the grid to those goods.
        QTest::keyClick(code, Qt::Key_Return);  // leaves the field: looked up
        QCOMPARE(child<QTableWidget>(&d, "DBGrid1")->rowCount(), 1);
        QCOMPARE(child(&d, "danweiEdit")->text(), u"袋"_s);
        QTest::keyClicks(child(&d, "amountEdit"), u"6"_s);
        QTest::mouseClick(child<QPushButton>(&d, "OKBtn"), Qt::LeftButton);
        QCOMPARE(sale.lines.at(0).discountPercent, u"90"_s);
        // 6 × 1.30 = 7.80. The 90 is copied onto the line but not applied to the split price, and
        // RecalcTotals below keeps it that way.
        QCOMPARE(sale.lines.at(0).lineTotal, fen(780));
        RecalcTotals(sale);
        QCOMPARE(sale.lines.at(0).lineTotal, fen(780));
    }

    // The goods already have a whole-unit line of 2: that line ends with 6
    // at the whole-unit price; no second line.
    void splitOntoWholeLine()
    {
        sale.lines = {wholeLine(u"S1"_s, 2, 2000, 4000)};
        RecalcTotals(sale);
        // The callback adds the chosen goods through AddGoodsLine. With an S1 line of 2 already
        // there, the result is that one line at quantity 6 in the box unit: 6 × 20.00 = 120.00.
        TchailingForm d(sale, [this](const GoodsRow &g) { AddGoodsLine(sale, g, true, false); });
        showAndWait(d);
        QTest::keyClicks(child(&d, "barcodeEdit"), u"S1"_s);
        QTest::keyClick(child(&d, "barcodeEdit"), Qt::Key_Return);
        QTest::keyClicks(child(&d, "amountEdit"), u"6"_s);
        QTest::mouseClick(child<QPushButton>(&d, "OKBtn"), Qt::LeftButton);
        QCOMPARE(sale.lines.size(), 1);
        QCOMPARE(sale.lines.at(0).quantity, 6);
        QCOMPARE(sale.lines.at(0).unit, u"盒"_s);
        QCOMPARE(sale.lines.at(0).lineTotal, fen(12000));
    }

    // What sells nothing: no quantity (message), 0 (message), goods without
    // split data (message), an unknown code (the choice is dropped), no goods
    // chosen, Escape.
    void splitRefusals()
    {
        TchailingForm d(sale, {});
        showAndWait(d);
        QLineEdit *code = child(&d, "barcodeEdit");
        QLineEdit *amount = child(&d, "amountEdit");
        auto *ok = child<QPushButton>(&d, "OKBtn");

        // OK with no amount gives a message and puts focus on the amount box.
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(ts->msgs.last(), u"数量没有填写，请返回"_s);
        QCOMPARE(d.focusWidget(), amount);

        // W1 is refused with the no-split-data message, and the grid keeps both split goods.
        code->setFocus();
        QTest::keyClicks(code, u"W1"_s);
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(ts->msgs.last(), kNoSplitDataText);
        QCOMPARE(child<QTableWidget>(&d, "DBGrid1")->rowCount(), 2);

        code->clear();
        code->setFocus();
        QTest::keyClicks(code, u"S1"_s);
        QTest::keyClick(code, Qt::Key_Return);
        // A split amount of 0 is refused with its own message, and the dialog stays open.
        QTest::keyClicks(amount, u"0"_s);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(ts->msgs.last(), u"拆零数量不能为0，请重新填写"_s);
        QVERIFY(d.isVisible());

        code->clear();
        code->setFocus();
        // An unknown code clears the chosen goods, so the unit box is empty. OK then closes
        // without adding a line, even with an amount of 3.
        QTest::keyClicks(code, u"NOPE"_s);
        QTest::keyClick(code, Qt::Key_Return);
        QVERIFY(child(&d, "danweiEdit")->text().isEmpty());
        amount->setText(u"3"_s);
        QTest::mouseClick(ok, Qt::LeftButton);  // nothing chosen: closes
        QVERIFY(!d.isVisible());
        QVERIFY(sale.lines.isEmpty());

        TchailingForm e(sale, {});
        showAndWait(e);
        QTest::keyClicks(child(&e, "barcodeEdit"), u"S1"_s);
        QTest::keyClick(child(&e, "barcodeEdit"), Qt::Key_Return);
        QTest::keyClicks(child(&e, "amountEdit"), u"3"_s);
        // Escape closes even with goods and amount filled in, and the sale stays empty.
        QTest::keyClick(child(&e, "amountEdit"), Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        QVERIFY(sale.lines.isEmpty());
    }
};

QTEST_MAIN(TestLineQuantity)
#include "tst_linequantity.moc"
