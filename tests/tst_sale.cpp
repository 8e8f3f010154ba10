// The sale on the counter without a window: look-up, lines, totals, member
// card, discounts and payment.
#include "cash/counter/discountcalc.h"
#include "cash/counter/goodslookup.h"
#include "cash/counter/memberlookup.h"
#include "cash/counter/sale.h"
#include "support/goodsfixture.h"
#include "support/testsupport.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

Money yuan(const char *text)
{
    // The optional-like result is unwrapped without a check, so only well-formed amounts are
    // passed.
    return Money::parse(QString::fromLatin1(text)).value();
}

// A sale of the given goods rows, each scanned once, without a member.
Sale saleOf(const QList<GoodsRow> &rows, bool halfUp = false, bool drop = false)
{
    // The rounding flags are set before any line is added, so each addition is totalled under
    // them.
    Sale s;
    s.roundHalfUp = halfUp;
    s.dropSmallChange = drop;
    for (const GoodsRow &g : rows)
        AddGoodsLine(s, g, false, false);
    return s;
}

// The name repeats the barcode, cost is 1.00 and stock 10; a member price of 0 means the goods
// have none.
GoodsRow goods(const QString &barcode, const char *price, const char *memberPrice = "0", bool ifdis = true)
{
    GoodsRow g;
    g.barcode = barcode;
    g.name = barcode;
    g.price = yuan(price);
    g.memberPrice = yuan(memberPrice);
    g.costPrice = yuan("1.00");
    g.bamount = 10;
    g.ifdis = ifdis;
    return g;
}

}  // namespace

class TestSale : public QObject {
    Q_OBJECT

private slots:
    void findGoods()
    {
        TestStore ts;
        insertGoods(ts.db(), {.barcode = u"6901"_s, .goodsNo = u"A7"_s});
        insertGoods(ts.db(), {.barcode = u"A7"_s, .name = u"条码优先"_s});
        insertGoods(ts.db(), {.barcode = u"6902"_s, .goodsNo = u"X1"_s});
        QCOMPARE(FindGoods(ts.db(), u"6901"_s)->barcode, u"6901"_s);
        // A code that is both a barcode and a goods number finds the barcode.
        QCOMPARE(FindGoods(ts.db(), u"A7"_s)->name, u"条码优先"_s);
        QCOMPARE(FindGoods(ts.db(), u"X1"_s)->barcode, u"6902"_s);
        // Quote tricks and an empty code find nothing, and the count below shows no row was
        // deleted.
        for (const QString &code : {u"nothing"_s, u"' OR '1'='1"_s, u"6901'; DELETE FROM goods; --"_s, QString()})
            QVERIFY2(!FindGoods(ts.db(), code), qPrintable(code));
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goods"_s).toInt(), 3);
    }

    void splitLineFromGoods()
    {
        TestStore ts;
        insertGoods(ts.db(), {.barcode = u"S1"_s, .priceFen = 2400, .memberPriceFen = 2000, .costFen = 1000,
                              .spriceFen = 250, .btos = 12});
        const GoodsRow g = *FindGoods(ts.db(), u"S1"_s);
        const SaleLine l = SaleLine::fromGoods(g, true);
        // A split line sells the loose unit: 2.50 each, unit 片, cost 10.00 / 12 kept to four
        // places, 0.8333.
        QCOMPARE(l.price, yuan("2.50"));
        // The box's member price does not carry to a split line, so its member price column is
        // empty.
        QVERIFY(!l.hasMemberPrice());
        QCOMPARE(l.unit, u"片"_s);
        QCOMPARE(l.unitCost, yuan("0.8333"));
        QCOMPARE(l.splitMark(), u"chailing"_s);
        QCOMPARE(l.columnText(SaleLine::Price), u"￥2.50"_s);
        QCOMPARE(l.columnText(SaleLine::MemberPrice), QString());
        const SaleLine whole = SaleLine::fromGoods(g, false);
        QCOMPARE(whole.columnText(SaleLine::MemberPrice), u"￥20.00"_s);
        QCOMPARE(whole.splitMark(), QString());
        // Unit prices are shown with a thousands separator.
        QCOMPARE(unitPriceText(yuan("1234.5")), u"￥1,234.50"_s);
    }

    void mergeAndTotals()
    {
        Sale s;
        const GoodsRow a = goods(u"A"_s, "10.00");
        for (int i = 0; i < 3; ++i)
            AddGoodsLine(s, a, false, false);
        AddGoodsLine(s, goods(u"B"_s, "2.50"), false, false);
        QCOMPARE(s.lines.size(), 2);
        QCOMPARE(s.lines[0].quantity, 3);
        QCOMPARE(s.lines[0].lineTotal, yuan("30.00"));
        QCOMPARE(s.lines[0].costTotal, yuan("3.00"));
        QCOMPARE(s.itemCount, 4);
        // Four items, 30.00 + 2.50 = 32.50, and the last line touched, index 1, is current.
        QCOMPARE(s.realMoney, yuan("32.50"));
        QCOMPARE(s.current, 1);
        // A second scan of a split line keeps it a split line.
        GoodsRow sp = goods(u"C"_s, "24.00");
        sp.sprice = yuan("2.50");
        sp.btos = 12;
        AddGoodsLine(s, sp, true, false);
        // A plain scan of goods already on a split line adds to that line: 2 × 2.50 = 5.00.
        AddGoodsLine(s, sp, false, false);
        QCOMPARE(s.lines[2].quantity, 2);
        QVERIFY(s.lines[2].split);
        QCOMPARE(s.lines[2].lineTotal, yuan("5.00"));
        RemoveLine(s, 0);
        RemoveLine(s, 0);
        RemoveLine(s, 0);
        // Removing index 0 three times empties the sale, zeroes the totals and leaves no current
        // line.
        QVERIFY(s.isEmpty());
        QCOMPARE(s.realMoney, Money());
        QCOMPARE(s.listTotal, Money());
        QCOMPARE(s.itemCount, 0);
        QCOMPARE(s.current, -1);
    }

    void rounding_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("halfUp");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("total");
        // Half-up rounds to the dime: 12.34 to 12.30 and 12.35 to 12.40.
        QTest::newRow("12.34 half up") << u"12.34"_s << true << false << u"12.30"_s;
        QTest::newRow("12.35 half up") << u"12.35"_s << true << false << u"12.40"_s;
        // Dropping small change alone cuts 12.90 down to 12.00; with half-up as well, 12.96
        // becomes 13.00.
        QTest::newRow("12.90 dropped") << u"12.90"_s << false << true << u"12.00"_s;
        QTest::newRow("12.96 both") << u"12.96"_s << true << true << u"13.00"_s;
        QTest::newRow("12.34 none") << u"12.34"_s << false << false << u"12.34"_s;
    }
    void rounding()
    {
        QFETCH(QString, price);
        QFETCH(bool, halfUp);
        QFETCH(bool, drop);
        QFETCH(QString, total);
        // goods() takes a const char * price, hence the Latin-1 conversion of the row's text.
        GoodsRow g = goods(u"R"_s, price.toLatin1().constData());
        const Sale s = saleOf({g}, halfUp, drop);
        QCOMPARE(s.lines[0].columnText(SaleLine::LineTotal), u"￥"_s + total);
        QCOMPARE(s.realMoney, yuan(total.toLatin1().constData()));
    }

    void negativeStockWarning()
    {
        Sale s;
        GoodsRow g = goods(u"Z"_s, "1.00");
        g.bamount = 0;
        for (int i = 0; i < 2; ++i) {
            // With the check on and stock at 0, every scan warns, twice here, while the two scans
            // still merge to quantity 2.
            const AddGoodsResult r = AddGoodsLine(s, g, false, true);
            QVERIFY(r.stockWarning);
            QCOMPARE(r.statusText, u"Z负库存！"_s);
            QCOMPARE(r.message, u"提示：此商品库存为0,请及时补充库存"_s);
        }
        QCOMPARE(s.lines[0].quantity, 2);
        // No warning when the check is off, nor when stock is above 0.
        QVERIFY(!AddGoodsLine(s, g, false, false).stockWarning);
        g.bamount = 1;
        QVERIFY(!AddGoodsLine(s, g, false, true).stockWarning);
    }

    // Member prices, member discounts and goods that take no discount.
    void memberPricing()
    {
        // M has an 8.00 member price, N takes no discount, and D is discountable at 20.00.
        Sale s = saleOf({goods(u"M"_s, "10.00", "8.00"), goods(u"N"_s, "10.00", "0", false), goods(u"D"_s, "20.00")});
        QCOMPARE(saleColumnCaptions(false).at(2), u"[单价]"_s);
        AttachMember(s, {u"C01"_s, u"张三"_s, 40, u"金卡"_s, 95});
        QCOMPARE(saleColumnCaptions(true).at(3), u"[会员价]"_s);
        // With the card at 95: M pays its member price, N stays at 10.00 and 100, and D pays
        // 19.00, 37.00 in all.
        QCOMPARE(s.lines[0].lineTotal, yuan("8.00"));
        QCOMPARE(s.lines[1].discountPercent, u"100"_s);
        QCOMPARE(s.lines[1].lineTotal, yuan("10.00"));
        QCOMPARE(s.lines[2].discountPercent, u"95"_s);
        QCOMPARE(s.lines[2].lineTotal, yuan("19.00"));
        QCOMPARE(s.realMoney, yuan("37.00"));
        QCOMPARE(s.receivable, yuan("38.00"));
        QCOMPARE(s.listTotal, yuan("40.00"));
        // Member-priced and non-discountable lines make up this total: 8.00 + 10.00 = 18.00.
        QCOMPARE(s.nonDiscountable, yuan("18.00"));
        QCOMPARE(s.disRate, u"95"_s);
        QCOMPARE(s.pointsText, u"40"_s);
        // Added while the member is attached: the member price wins at any
        // quantity, a non-discountable item shows the rate and pays in full.
        AddGoodsLine(s, goods(u"M"_s, "10.00", "8.00"), false, false);
        // The member price scales with quantity: 2 × 8.00; the second D gives 2 × 20.00 × 95% =
        // 38.00.
        QCOMPARE(s.lines[0].lineTotal, yuan("16.00"));
        AddGoodsLine(s, goods(u"K"_s, "10.00", "0", false), false, false);
        QCOMPARE(s.lines[3].discountPercent, u"95"_s);
        QCOMPARE(s.lines[3].lineTotal, yuan("10.00"));
        AddGoodsLine(s, goods(u"D"_s, "20.00"), false, false);
        QCOMPARE(s.lines[2].lineTotal, yuan("38.00"));
    }

    void spreadRoundingDifference()
    {
        // 12.34 + 5.67 with a member at 100: rounded to 12.30 + 5.70, the
        // missing 0.01 goes to the larger line.
        Sale s = saleOf({goods(u"A"_s, "12.34"), goods(u"B"_s, "5.67")});
        QCOMPARE(s.realMoney, yuan("18.01"));
        AttachMember(s, {u"C"_s, QString(), 0, QString(), 100});
        // 12.30 + 5.70 = 18.00, so the missing 0.01 lands on the 12.34 line.
        QCOMPARE(s.lines[0].lineTotal, yuan("12.31"));
        QCOMPARE(s.lines[1].lineTotal, yuan("5.70"));
        QCOMPARE(s.realMoney, yuan("18.01"));

        // Dropping small change rounds each line (plus 0.05) to a yuan, an
        // exact half to the even yuan, before spreading.
        Sale d = saleOf({goods(u"A"_s, "2.45"), goods(u"B"_s, "7.55")});
        d.dropSmallChange = true;
        d.realMoney = yuan("9.00");
        SpreadRoundingDifference(d);
        // 2.45 + 0.05 = 2.50, a half, goes to the even 2; 7.55 + 0.05 = 7.60 goes to 8.
        QCOMPARE(d.lines[0].lineTotal, yuan("2.00"));
        QCOMPARE(d.lines[1].lineTotal, yuan("7.00"));  // 8, less the yuan over

        // Nothing above 0: the difference goes to the first line.
        Sale z = saleOf({goods(u"A"_s, "0.00"), goods(u"B"_s, "0.00")});
        z.realMoney = yuan("0.05");
        SpreadRoundingDifference(z);
        QCOMPARE(z.lines[0].lineTotal, yuan("0.05"));
    }

    void members()
    {
        TestStore ts;
        insertMember(ts.db(), {.cardId = u"8001"_s, .name = u"李四"_s, .tel = u"13800000001"_s, .addup = 700,
                               .exchange = 100, .discount = 98, .mtype = u"银卡"_s});
        insertMember(ts.db(), {.cardId = u"13800000001"_s, .name = u"卡号像电话"_s});
        QCOMPARE(FindMember(ts.db(), u"8001"_s)->points(), 600);
        QCOMPARE(FindMember(ts.db(), u"李四"_s)->cardId, u"8001"_s);
        // A card number wins over a telephone.
        QCOMPARE(FindMember(ts.db(), u"13800000001"_s)->name, u"卡号像电话"_s);
        QVERIFY(!FindMember(ts.db(), u"x' OR 1=1 --"_s));
        RegisterCard(ts.db(), u"9009"_s);
        const MemberRow fresh = *FindMember(ts.db(), u"9009"_s);
        QCOMPARE(fresh.points(), 0);
        QCOMPARE(fresh.discount, 100);
        QVERIFY(ts.scalar(u"SELECT addup FROM member WHERE card_id='9009'"_s).isNull());

        QCOMPARE(DiscountForPoints(ts.db(), 600), 100);
        ts.exec(u"INSERT INTO discount(jifen,discount_rate) VALUES(100,95)"_s);
        ts.exec(u"INSERT INTO discount(jifen,discount_rate) VALUES(500,90)"_s);
        QCOMPARE(DiscountForPoints(ts.db(), 600), 90);
        QCOMPARE(DiscountForPoints(ts.db(), 100), 95);
        QCOMPARE(DiscountForPoints(ts.db(), 99), 100);
        // Table order, not threshold order: the last qualifying row wins.
        ts.exec(u"INSERT INTO discount(jifen,discount_rate) VALUES(200,97)"_s);
        QCOMPARE(DiscountForPoints(ts.db(), 600), 97);
    }

    void wholeSaleDiscount()
    {
        Sale s = saleOf({goods(u"A"_s, "60.00"), goods(u"B"_s, "40.00")});
        // The second argument is the lowest rate allowed, as the refused rates in rateTyping show.
        DiscountCalc c = DiscountCalc::forWholeSale(s, 80);
        QCOMPARE(c.base(), yuan("100.00"));
        const auto key = c.rateKeyUp(u"90"_s);
        QVERIFY(!key.refused);
        // At 90 the amount off a 100.00 base is 10.00, leaving 90.00 to pay.
        QCOMPARE(*key.amountText, u"10.00"_s);
        c.rateExit(u"90"_s);
        const auto change = c.amountChanged(*key.amountText);
        QCOMPARE(change.realText, u"90.00"_s);
        QVERIFY(ApplyWholeSaleDiscount(s, c.rate(), yuan("90.00")));
        QCOMPARE(s.lines[0].discountPercent, u"90"_s);
        // Each line carries the rate: 60.00 × 90% = 54.00 and 40.00 × 90% = 36.00.
        QCOMPARE(s.lines[0].lineTotal, yuan("54.00"));
        QCOMPARE(s.lines[1].lineTotal, yuan("36.00"));
        QCOMPARE(s.realMoney, yuan("90.00"));
        // The discount survives a recalculation and scales with quantity.
        AddGoodsLine(s, goods(u"B"_s, "40.00"), false, false);
        // A second B scanned afterwards keeps the 90: 2 × 40.00 × 90% = 72.00.
        QCOMPARE(s.lines[1].lineTotal, yuan("72.00"));
    }

    void discountFixedPart()
    {
        // Member-priced and non-discountable lines stay out of the base and
        // keep their money.
        Sale s = saleOf({goods(u"M"_s, "10.00", "8.00"), goods(u"N"_s, "5.00", "0", false), goods(u"D"_s, "20.00")});
        AttachMember(s, {u"C"_s, QString(), 0, QString(), 100});
        DiscountCalc c = DiscountCalc::forWholeSale(s, 50);
        // Only D is in the base; 8.00 for M and 5.00 for N are fixed, so 10.00 off at 50 leaves
        // 13.00 + 10.00 = 23.00.
        QCOMPARE(c.base(), yuan("20.00"));
        QCOMPARE(c.fixedPart(), yuan("13.00"));
        c.rateExit(u"50"_s);
        QCOMPARE(c.amountChanged(u"10.00"_s).realText, u"23.00"_s);
        s.tendered = u"30"_s;
        QVERIFY(!ApplyWholeSaleDiscount(s, c.rate(), yuan("23.00")));
        QCOMPARE(s.lines[0].lineTotal, yuan("8.00"));
        QCOMPARE(s.lines[1].lineTotal, yuan("5.00"));
        QCOMPARE(s.lines[1].discountPercent, u"100"_s);
        QCOMPARE(s.lines[2].lineTotal, yuan("10.00"));
        // The change is worked out against the 23.00: 30 - 23.00 = 7.00.
        QCOMPARE(s.change, u"7.00"_s);
    }

    void rateTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("amount");  // "-" unchanged
        QTest::addColumn<bool>("focusOk");
        QTest::newRow("85 below 88") << u"85"_s << true << u"-"_s << false;
        QTest::newRow("88 allowed") << u"88"_s << false << u"12.00"_s << false;
        // A single digit is not checked against the minimum, since more digits may follow; its
        // amount, 100 - 8 = 92.00, is shown.
        QTest::newRow("one digit 8 not checked, its amount shown") << u"8"_s << false << u"92.00"_s << false;
        QTest::newRow("10 may become 100") << u"10"_s << false << u"90.00"_s << false;
        QTest::newRow("100 no discount") << u"100"_s << false << u"0.00"_s << false;
        // Above 100 is not a rate, so the amount is left as it was.
        QTest::newRow("over 100 not a rate") << u"101"_s << false << u"-"_s << false;
        // 0 gives the whole 100.00 away, and only this case sets focusOk.
        QTest::newRow("0 gives it away") << u"0"_s << false << u"100.00"_s << true;
        QTest::newRow("99") << u"99"_s << false << u"1.00"_s << false;
    }
    void rateTyping()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(QString, amount);
        QFETCH(bool, focusOk);
        const Sale s = saleOf({goods(u"A"_s, "100.00")});
        const DiscountCalc c = DiscountCalc::forWholeSale(s, 88);
        const auto r = c.rateKeyUp(typed);
        QCOMPARE(r.refused, refused);
        QCOMPARE(r.amountText.value_or(u"-"_s), amount);
        QCOMPARE(r.focusOk, focusOk);
    }

    void amountTyping()
    {
        Sale s = saleOf({goods(u"A"_s, "80.00")});
        DiscountCalc c = DiscountCalc::forWholeSale(s, 50);
        c.rateExit(QString());  // no rate typed: the amount decides the rate
        // 12.50 off 80.00 leaves 67.50.
        auto r = c.amountChanged(u"12.5"_s);
        QCOMPARE(r.realText, u"67.50"_s);
        QCOMPARE(c.rate().text(), u"84"_s);  // 84.375 + 0.5, integer part
        // More than the 80.00 base clears both the amount and the rate; malformed text changes
        // nothing.
        QCOMPARE(c.amountChanged(u"90"_s).action, DiscountCalc::AmountChange::ClearAmountAndRate);
        QCOMPARE(c.amountChanged(u"1.2.3"_s).action, DiscountCalc::AmountChange::Unchanged);
        // An empty amount leaves the full 80 to pay.
        QCOMPARE(c.amountChanged(QString()).realText, u"80"_s);
        c.setRounding(true, false);
        // Half-up turns 80 - 12.46 = 67.54 into 67.50; dropping small change as well gives 67.00.
        QCOMPARE(*c.roundingToggled(u"12.46"_s), u"67.50"_s);
        c.setRounding(true, true);
        QCOMPARE(*c.roundingToggled(u"12.46"_s), u"67.00"_s);
        // An amount equal to the whole base gives no result to round.
        QVERIFY(!c.roundingToggled(u"80"_s));
        // Nothing to discount: any amount exceeds the base and is emptied.
        DiscountCalc zero = DiscountCalc::forWholeSale(Sale(), 50);
        zero.rateExit(QString());
        // With a zero base any positive amount is too much, while 0 changes nothing.
        QCOMPARE(zero.amountChanged(u"1"_s).action, DiscountCalc::AmountChange::ClearAmountAndRate);
        QCOMPARE(zero.amountChanged(u"0"_s).action, DiscountCalc::AmountChange::Unchanged);
    }

    void realMoneyTyping()
    {
        Sale s = saleOf({goods(u"A"_s, "60.00"), goods(u"B"_s, "40.00")});
        DiscountCalc c = DiscountCalc::forWholeSale(s, 88);
        auto r = c.realExit(u"87.654"_s);
        // 87.654 of 100.00 is below the 88 minimum, so it is refused and the rate stays 100.
        QCOMPARE(r.result, DiscountCalc::RealExit::TooLow);
        QCOMPARE(c.rate().text(), u"100"_s);  // the refused rate is not kept
        r = c.realExit(u"88.3"_s);
        QCOMPARE(r.result, DiscountCalc::RealExit::Ok);
        QCOMPARE(r.text, u"88.30"_s);
        // 88.3 is accepted and shown as 88.30; the rate text shows 88, while the lines are priced
        // at the fraction.
        QCOMPARE(c.rate().text(), u"88"_s);
        QCOMPARE(c.realExit(u"8..3"_s).result, DiscountCalc::RealExit::NotANumber);
        // The fractional rate prices the lines; the lines then add up to what is paid.
        ApplyWholeSaleDiscount(s, c.rate(), yuan("88.30"));
        QCOMPARE(s.lines[0].lineTotal + s.lines[1].lineTotal, yuan("88.30"));
        // 60.00 × 88.3% = 52.98 and 40.00 × 88.3% = 35.32, which add up to the 88.30 paid.
        QCOMPARE(s.lines[0].lineTotal, yuan("52.98"));
        QCOMPARE(s.lines[1].lineTotal, yuan("35.32"));
    }

    void lineDiscount()
    {
        Sale s = saleOf({goods(u"A"_s, "10.00"), goods(u"N"_s, "5.00", "0", false)});
        s.lines[0].quantity = 2;
        RecalcTotals(s);
        // A line that takes no discount and an index past the end both give no calculator.
        QVERIFY(!DiscountCalc::forLine(s, 1, 80));
        QVERIFY(!DiscountCalc::forLine(s, 5, 80));
        DiscountCalc c = *DiscountCalc::forLine(s, 0, 80);
        // The line base covers its whole quantity: 2 × 10.00.
        QCOMPARE(c.base(), yuan("20.00"));
        const auto r = c.rateKeyUp(u"0"_s);
        QVERIFY(r.focusOk);
        c.rateExit(u"0"_s);
        QCOMPARE(c.amountChanged(*r.amountText).realText, u"0.00"_s);
        ApplyLineDiscount(s, 0, c.rate(), Money());
        QCOMPARE(s.lines[0].columnText(SaleLine::LineTotal), u"￥0.00"_s);
        QCOMPARE(s.lines[0].discountPercent, u"0"_s);
        // Only N's 5.00 is left to pay, and a later recalculation keeps the zeroed line at 0.
        QCOMPARE(s.realMoney, yuan("5.00"));
        RecalcTotals(s);
        QCOMPARE(s.lines[0].lineTotal, Money());
    }

    void payment_data()
    {
        QTest::addColumn<QString>("tendered");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("tenderedAfter");
        QTest::addColumn<int>("stage");
        // Against 48.60: 50 gives 1.40 change and stage 3, the exact sum gives 0.00, a short 40
        // empties tender and change at stage 2, and nothing tendered stays at stage 1.
        QTest::newRow("50 against 48.60") << u"50"_s << int(PaymentCheck::Paid) << u"1.40"_s << u"50"_s << 3;
        QTest::newRow("exact") << u"48.6"_s << int(PaymentCheck::Paid) << u"0.00"_s << u"48.6"_s << 3;
        QTest::newRow("40 is short") << u"40"_s << int(PaymentCheck::Short) << QString() << QString() << 2;
        QTest::newRow("nothing") << QString() << int(PaymentCheck::NothingTendered) << QString() << QString() << 1;
    }
    void payment()
    {
        QFETCH(QString, tendered);
        QFETCH(int, result);
        QFETCH(QString, change);
        QFETCH(QString, tenderedAfter);
        QFETCH(int, stage);
        Sale s = saleOf({goods(u"A"_s, "48.60")});
        s.tendered = tendered;
        QCOMPARE(int(CheckPayment(s)), result);
        QCOMPARE(s.change, change);
        QCOMPARE(s.tendered, tenderedAfter);
        QCOMPARE(s.entryStage, stage);
        // A line added after payment recomputes the change; short empties both.
        if (result == int(PaymentCheck::Paid)) {
            AddGoodsLine(s, goods(u"B"_s, "1.00"), false, false);
            // The total becomes 49.60: 50 still covers it with 0.40, while the exact 48.6 is now
            // short and both fields are emptied.
            QCOMPARE(s.change, tendered == u"50"_s ? u"0.40"_s : QString());
            QCOMPARE(s.tendered, tendered == u"50"_s ? tendered : QString());
        }
    }

    void noLinesNoPayment()
    {
        Sale s;
        s.tendered = u"10"_s;
        // A sale with no lines refuses payment and empties what was tendered.
        QCOMPARE(CheckPayment(s), PaymentCheck::NothingTendered);
        QVERIFY(s.tendered.isEmpty());
    }
};

// No widgets are used, so no QApplication is needed.
QTEST_GUILESS_MAIN(TestSale)
#include "tst_sale.moc"
