// Goods and stock rules: stock-in, the goods grid model, valuation and stock changes.
#include "backdesk/goods/goodscore.h"
#include "backdesk/goods/goodsmodel.h"
#include "backdesk/goods/stockchangemodel.h"
#include "backdesk/goods/stockcore.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace goods;
using namespace Qt::StringLiterals;

namespace {

// The parse result is dereferenced without a check, so only literals known to parse may be passed
// here.
Money yuan(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Builds a stock-in entry named "药品" plus the code, with cost 1 and price 2 by default and an
// expiry far enough away that no row counts as near expiry unless a test changes it.
StockInEntry entry(const QString &code, qint64 qty, const char *cost = "1", const char *price = "2",
                   const QString &cls = QString())
{
    StockInEntry e;
    e.barcode = code;
    e.name = QStringLiteral("药品") + code;
    e.quantity = qty;
    e.costprice = yuan(cost);
    e.price = yuan(price);
    e.className = cls;
    e.youxiaoqi = QDate(2030, 1, 1);
    return e;
}

// A fixed date keeps the date-dependent rules (in-date, near expiry) giving the same results on
// every run.
const QDate kToday(2024, 3, 15);

// One grid column per goods field, in goodsFields() order, keyed by the field name and headed by
// its caption.
QList<GoodsModel::Column> browserColumns()
{
    QList<GoodsModel::Column> cols;
    for (const Field &f : goodsFields())
        cols << GoodsModel::Column{QLatin1String(f.name), QString::fromUtf16(f.caption)};
    return cols;
}

// Lists the stored barcode of each row in model order, so filter and sort results can be compared
// as plain lists.
QStringList codes(const GoodsModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.storeValue(r, QStringLiteral("barcode")).toString();
    return out;
}

}  // namespace

class TestGoods : public QObject {
    Q_OBJECT
private slots:
    // Expected is (onHand×onHandCost + qty×cost)/(onHand+qty) to four decimals, with negative
    // stock counted as zero; for example (10×5 + 30×6)/40 = 230/40 = 5.75. Ties round to even:
    // 0.00025 and 0.00015 both become 0.0002.
    void weightedAverage_data()
    {
        QTest::addColumn<int>("onHand");
        QTest::addColumn<QString>("onHandCost");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("expected");  // empty: no average possible
        QTest::newRow("10@5 + 30@6") << 10 << u"5"_s << 30 << u"6"_s << u"5.7500"_s;
        QTest::newRow("negative stock counts as none") << -3 << u"9"_s << 10 << u"6"_s << u"6.0000"_s;
        QTest::newRow("nothing on hand") << 0 << u"9"_s << 4 << u"2.5"_s << u"2.5000"_s;
        QTest::newRow("half rounds to even, down") << 1 << u"0.0002"_s << 1 << u"0.0003"_s << u"0.0002"_s;
        QTest::newRow("half rounds to even, up") << 1 << u"0.0001"_s << 1 << u"0.0002"_s << u"0.0002"_s;
        QTest::newRow("a third") << 2 << u"1"_s << 1 << u"0"_s << u"0.6667"_s;
        QTest::newRow("nothing to average") << 0 << u"5"_s << 0 << u"6"_s << u""_s;
        QTest::newRow("negative stock and nothing delivered") << -7 << u"5"_s << 0 << u"6"_s << u""_s;
    }
    void weightedAverage()
    {
        QFETCH(int, onHand);
        QFETCH(QString, onHandCost);
        QFETCH(int, qty);
        QFETCH(QString, cost);
        QFETCH(QString, expected);
        const auto avg = weightedAverageCost(onHand, *Money::parse(onHandCost), qty, *Money::parse(cost));
        // When no quantity is left after clamping, the function returns no value, so presence is
        // compared before the digits are.
        QCOMPARE(avg.has_value(), !expected.isEmpty());
        if (avg)
            QCOMPARE(avg->toPlain(4), expected);
    }

    // Control characters never go into stored names; a remark keeps its lines.
    void controlCharactersStayOut()
    {
        TestStore ts;
        StockInEntry e = entry(QStringLiteral("C1"), 1);
        e.name = QStringLiteral("感冒\x1f灵\x1dV\x01");
        e.changjia = QStringLiteral("厂\x7f家");
        e.remark = QStringLiteral("第一行\n第二行\x07");
        insertGoods(ts.db(), e, kToday);
        QCOMPARE(ts.scalar(QStringLiteral("SELECT name||'|'||changjia||'|'||remark FROM goods")).toString(),
                 QStringLiteral("感冒灵V|厂家|第一行\n第二行"));
        GoodsModel model(ts.db(), browserColumns());
        model.select();
        model.setEditable(true);
        // The grid's setData strips control characters in the same way that insertGoods does.
        QVERIFY(model.setData(model.index(0, model.columnOf(QStringLiteral("name"))), QStringLiteral("维\x1f" "C")));
        // A price past what the grid can mean is not taken.
        QVERIFY(!model.setData(model.index(0, model.columnOf(QStringLiteral("price"))), QStringLiteral("900000000000000")));
        // The refused price leaves the cell unchanged, so only the name edit reaches the store.
        model.submitRow(0);
        QCOMPARE(ts.scalar(QStringLiteral("SELECT name FROM goods")).toString(), QStringLiteral("维C"));
    }

    void insertLookUpAndRestock()
    {
        TestStore ts;
        StockInEntry e = entry(QStringLiteral("A'1  "), 10, "5", "8", QStringLiteral("感冒药"));
        e.price2 = yuan("7.5");
        e.ifdis = false;
        insertGoods(ts.db(), e, kToday);
        // Saved with its blanks, found without them; a quote is just a character.
        QCOMPARE(ts.scalar(QStringLiteral("SELECT count(*) FROM goods WHERE barcode='A''1  '")).toInt(), 1);
        QVERIFY(!findGoods(ts.db(), QStringLiteral("A'1")));
        // A code made only of blanks finds nothing.
        QVERIFY(!findGoods(ts.db(), QStringLiteral("   ")));
        insertGoods(ts.db(), entry(QStringLiteral("B1"), 10, "5", "8"), kToday);
        const auto g = findGoods(ts.db(), QStringLiteral("  B1 "));
        QVERIFY(g);
        QCOMPARE(g->bamount, 10);
        QCOMPARE(g->costprice, yuan("5"));
        QCOMPARE(g->inDate, kToday);
        // entry() does not set ifdis, and the stored default reads back as true.
        QVERIFY(g->ifdis);

        // The restock entry carries a trailing blank, but the row is addressed by the stored
        // barcode passed beside it. Quantity is added (10 + 30 = 40), while cost and price are
        // replaced by the entry's values rather than averaged.
        StockInEntry more = entry(QStringLiteral("B1 "), 30, "5.75", "9");
        restockGoods(ts.db(), g->barcode, more, kToday.addDays(1));
        const auto after = findGoods(ts.db(), QStringLiteral("B1"));
        QCOMPARE(after->bamount, 40);
        QCOMPARE(after->costprice, yuan("5.75"));
        QCOMPARE(after->price, yuan("9"));
        QCOMPARE(after->inDate, kToday.addDays(1));

        // A restock that keeps the name and goods number leaves the counters'
        // finder keys standing; a new name renews them.
        const QVariant keys = ts.scalar(QStringLiteral("SELECT version FROM goods_keys"));
        // The name and goods number stay the same, so only quantity, remark and in-date change: 40
        // + 2 = 42.
        more.quantity = 2;
        more.remark = QStringLiteral("补货");
        restockGoods(ts.db(), g->barcode, more, kToday.addDays(2));
        QCOMPARE(ts.scalar(QStringLiteral("SELECT version FROM goods_keys")), keys);
        QCOMPARE(ts.scalar(QStringLiteral("SELECT bamount||'/'||remark||'/'||in_date FROM goods WHERE barcode='B1'")).toString(),
                 QStringLiteral("42/补货/") + sqlDate(kToday.addDays(2)));
        more.name = QStringLiteral("新名称");
        restockGoods(ts.db(), g->barcode, more, kToday.addDays(2));
        QVERIFY(ts.scalar(QStringLiteral("SELECT version FROM goods_keys")) != keys);
        QCOMPARE(findGoods(ts.db(), QStringLiteral("B1"))->name, QStringLiteral("新名称"));
        QCOMPARE(findGoods(ts.db(), QStringLiteral("B1"))->bamount, 44);

        // An item deleted meanwhile is not silently "restocked".
        ts.exec(QStringLiteral("DELETE FROM goods WHERE barcode='B1'"));
        QVERIFY_THROWS_EXCEPTION(StoreError, restockGoods(ts.db(), QStringLiteral("B1"), more, kToday));
    }

    // Each statement breaks one store rule; goodsErrorText turns the resulting StoreError into a
    // message, using "D1" as the code it names for a duplicate.
    void refusalsNameTheirCause_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        QTest::newRow("duplicate code") << u"INSERT INTO goods(barcode) VALUES('D1')"_s
                                        << "条码“D1”已存在，药品编号不得重复。";
        QTest::newRow("stock beyond its range") << u"UPDATE goods SET bamount=32768"_s
                                                << "“库存”超出范围，须在 -32768 到 32767 之间。";
        QTest::newRow("category too long") << u"UPDATE goods SET class_name='一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一'"_s
                                           << "“类别”太长，最多 30 个字。";
        QTest::newRow("name too long") << u"UPDATE goods SET name='%1'"_s.arg(QString(51, u'x'))
                                       << "“药品名称”太长，最多 50 个字。";
        QTest::newRow("no code") << u"INSERT INTO goods(name) VALUES('x')"_s << u"条码不能为空。"_s;
    }
    void refusalsNameTheirCause()
    {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        TestStore ts;
        // D1 exists so the duplicate insert collides and the UPDATE statements have a row to act
        // on.
        insertGoods(ts.db(), entry(QStringLiteral("D1"), 1), kToday);
        try {
            Sql::run(ts.db(), statement);
            // Only reached if Sql::run did not throw.
            QFAIL("the store took it");
        } catch (const StoreError &e) {
            QCOMPARE(goodsErrorText(e, QStringLiteral("D1")), message);
        }
    }

    // With the low threshold at 5, G2 (5), G3 (−2) and G5 (0) count as low, while G1 (6) and G4
    // (9) do not. G4 has no category given, and G5 is inserted by raw SQL without one.
    void browserFilters_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("low");
        QTest::addColumn<QStringList>("expected");
        const int all = int(GoodsFilter::Category::All), none = int(GoodsFilter::Category::Ungrouped),
                  named = int(GoodsFilter::Category::Named);
        QTest::newRow("everything") << all << u""_s << false << QStringList{u"G1"_s, u"G2"_s, u"G3"_s, u"G4"_s, u"G5"_s};
        QTest::newRow("a name with a quote") << named << u"O'Neil类"_s << false << QStringList{u"G1"_s, u"G2"_s};
        QTest::newRow("uncategorised, empty or missing") << none << u""_s << false << QStringList{u"G4"_s, u"G5"_s};
        QTest::newRow("low stock includes the threshold") << all << u""_s << true << QStringList{u"G2"_s, u"G3"_s, u"G5"_s};
        QTest::newRow("both") << named << u"O'Neil类"_s << true << QStringList{u"G2"_s};
    }
    void browserFilters()
    {
        QFETCH(int, category);
        QFETCH(QString, className);
        QFETCH(bool, low);
        QFETCH(QStringList, expected);
        TestStore ts;
        const QString oneil = QStringLiteral("O'Neil类");
        insertGoods(ts.db(), entry(QStringLiteral("G1"), 6, "1", "2", oneil), kToday);
        insertGoods(ts.db(), entry(QStringLiteral("G2"), 5, "1", "2", oneil), kToday);
        insertGoods(ts.db(), entry(QStringLiteral("G3"), -2, "1", "2", QStringLiteral("其他")), kToday);
        insertGoods(ts.db(), entry(QStringLiteral("G4"), 9), kToday);
        ts.exec(QStringLiteral("INSERT INTO goods(barcode,bamount) VALUES('G5',0)"));
        GoodsModel m(ts.db(), browserColumns());
        // The tester checks the model's invariants on each signal it emits and fails the test
        // through QtTest.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setFilter(GoodsFilter::browse(GoodsFilter::Category(category), className, low, 5));
        m.select();
        QCOMPARE(codes(m), expected);
    }

    // Descending by price gives 100, 10, 9.5; comparing the text instead would have put "9.5"
    // ahead of "100" and "10". Ascending by stock gives 1, 2, 3.
    void sortFollowsTheAskedDirection()
    {
        TestStore ts;
        insertGoods(ts.db(), entry(QStringLiteral("S1"), 3, "1", "10"), kToday);
        insertGoods(ts.db(), entry(QStringLiteral("S2"), 1, "1", "9.5"), kToday);
        insertGoods(ts.db(), entry(QStringLiteral("S3"), 2, "1", "100"), kToday);
        GoodsModel m(ts.db(), browserColumns());
        m.setSort(m.columnOf(QStringLiteral("price")), false);
        m.select();
        // Money sorts by value, not by its text.
        QCOMPARE(codes(m), (QStringList{u"S3"_s, u"S1"_s, u"S2"_s}));
        m.setSort(m.columnOf(QStringLiteral("bamount")), true);
        m.select();
        QCOMPARE(codes(m), (QStringList{u"S2"_s, u"S3"_s, u"S1"_s}));
        // Equal values follow the direction as well: descending is the
        // ascending list reversed.
        insertGoods(ts.db(), entry(QStringLiteral("S4"), 5, "1", "10"), kToday);
        m.setSort(m.columnOf(QStringLiteral("price")), true);
        m.select();
        QCOMPARE(codes(m), (QStringList{u"S2"_s, u"S1"_s, u"S4"_s, u"S3"_s}));
        m.setSort(m.columnOf(QStringLiteral("price")), false);
        m.select();
        QCOMPARE(codes(m), (QStringList{u"S3"_s, u"S4"_s, u"S1"_s, u"S2"_s}));
    }

    // searchGoodsByText returns the step whose search produced the listing: 0 for part of the
    // code, 1 for the article number, 2 for the name. A step that finds nothing passes on to the
    // next, so an empty result ends at step 2.
    void textSearchSteps_data()
    {
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("expected");
        // "12" is also in Y9's article number and Z7's name, but X123's code matches at step 0, so
        // those are never reached.
        QTest::newRow("code part wins over names") << true << u"12"_s << 0 << QStringList{u"X123"_s};
        // X123's name contains "HX", but Y9's article number matches at step 1, before names are
        // tried.
        QTest::newRow("article number next") << true << u"HX"_s << 1 << QStringList{u"Y9"_s};
        QTest::newRow("code part in any case") << true << u"x1"_s << 0 << QStringList{u"X123"_s};
        QTest::newRow("article number in any case") << true << u"hx-"_s << 1 << QStringList{u"Y9"_s};
        QTest::newRow("name last") << true << u"阿莫"_s << 2 << QStringList{u"Z7"_s};
        QTest::newRow("partial empty lists all") << true << u""_s << 0 << QStringList{u"X123"_s, u"Y9"_s, u"Z7"_s};
        // With partial off, "X12" is not a whole code, so every step runs and finds nothing.
        QTest::newRow("exact code only") << false << u"X12"_s << 2 << QStringList{};
        QTest::newRow("exact name") << false << u"阿莫西林12"_s << 2 << QStringList{u"Z7"_s};
        QTest::newRow("a quote finds nothing, no error") << true << u"'"_s << 2 << QStringList{};
        QTest::newRow("wildcards are literal") << true << u"%"_s << 2 << QStringList{};
    }
    void textSearchSteps()
    {
        QFETCH(bool, partial);
        QFETCH(QString, text);
        QFETCH(int, step);
        QFETCH(QStringList, expected);
        TestStore ts;
        StockInEntry x = entry(QStringLiteral("X123"), 1);
        x.name = QStringLiteral("HX感冒灵");
        insertGoods(ts.db(), x, kToday);
        StockInEntry y = entry(QStringLiteral("Y9"), 1);
        y.goodsNo = QStringLiteral("HX-12");
        insertGoods(ts.db(), y, kToday);
        StockInEntry z = entry(QStringLiteral("Z7"), 1);
        z.name = QStringLiteral("阿莫西林12");
        insertGoods(ts.db(), z, kToday);
        GoodsModel m(ts.db(), browserColumns());
        QCOMPARE(searchGoodsByText(m, partial, text), step);
        QCOMPARE(codes(m), expected);
    }

    // U1 is on the start date and U2 on the end date, so both ends are inclusive; U0 and U3 are
    // one day outside.
    void updateDateRangeIncludesBothEnds()
    {
        TestStore ts;
        insertGoods(ts.db(), entry(QStringLiteral("U0"), 1), QDate(2012, 1, 1));
        insertGoods(ts.db(), entry(QStringLiteral("U1"), 1), QDate(2012, 1, 2));
        insertGoods(ts.db(), entry(QStringLiteral("U2"), 1), QDate(2012, 2, 1));
        insertGoods(ts.db(), entry(QStringLiteral("U3"), 1), QDate(2012, 2, 2));
        GoodsModel m(ts.db(), browserColumns());
        m.setFilter(GoodsFilter::updatedBetween(QDate(2012, 1, 2), QDate(2012, 2, 1)));
        m.select();
        QCOMPARE(codes(m), (QStringList{u"U1"_s, u"U2"_s}));
    }

    // Low means stock at or below the threshold of 5. Red covers expiry fewer than 60 days ahead
    // (59 is red, 60 is not), an expiry already past, or no expiry date at all.
    void cellRules()
    {
        TestStore ts;
        const struct {
            const char *code;
            int stock;
            QDate expiry;
            bool low, red;
        } cases[] = {
            {"C59", 6, kToday.addDays(59), false, true},
            {"C60", 5, kToday.addDays(60), true, false},
            {"EXP", 4, kToday.addDays(-1), true, true},
            {"NOD", 100, QDate(), false, true},
        };
        for (const auto &c : cases) {
            StockInEntry e = entry(QLatin1String(c.code), c.stock);
            e.youxiaoqi = c.expiry;
            insertGoods(ts.db(), e, kToday);
        }
        GoodsModel m(ts.db(), browserColumns());
        m.setToday(kToday);
        m.setLowWarning(5);
        m.select();
        // Rows are matched by code, so the check does not depend on row order.
        for (int r = 0; r < m.rowCount(); ++r) {
            const QString code = m.storeValue(r, QStringLiteral("barcode")).toString();
            for (const auto &c : cases) {
                if (code != QLatin1String(c.code))
                    continue;
                QVERIFY2(m.isLowStock(r) == c.low, c.code);
                QVERIFY2(m.isNearExpiry(r) == c.red, c.code);
            }
        }
        // Without a stored threshold only stock at or below 0 is low.
        m.setLowWarning(std::nullopt);
        // Every case has positive stock, so row 2 is not low whichever case it holds.
        QVERIFY(!m.isLowStock(2));
    }

    void editingWritesRowsAndKeepsRefusedEdits()
    {
        TestStore ts;
        insertGoods(ts.db(), entry(QStringLiteral("E1"), 3, "5.7512", "8"), kToday);
        insertGoods(ts.db(), entry(QStringLiteral("E2"), 3), kToday);
        GoodsModel m(ts.db(), browserColumns());
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.select();
        const int price = m.columnOf(QStringLiteral("price"));
        const int cost = m.columnOf(QStringLiteral("costprice"));
        const int code = m.columnOf(QStringLiteral("barcode"));
        const int stock = m.columnOf(QStringLiteral("bamount"));
        // The display role shows the yuan sign and two decimals, while the cost below keeps the
        // four decimals the store holds.
        QCOMPARE(m.data(m.index(0, price)).toString(), QStringLiteral("￥8.00"));
        // Editing keeps every decimal the store holds.
        QCOMPARE(m.data(m.index(0, cost), Qt::EditRole).toString(), QStringLiteral("5.7512"));

        QVERIFY(!m.setData(m.index(0, price), QStringLiteral("9")));  // read-only until edit mode
        m.setEditable(true);
        // setData accepts the currency sign and thousands separators; the store keeps money at
        // four decimal places as an integer, so 1234.5 is stored as 12345000.
        QVERIFY(m.setData(m.index(0, price), QStringLiteral("￥1,234.5")));
        QVERIFY(m.isDirty(0));
        m.submitRow(0);
        QCOMPARE(ts.scalar(QStringLiteral("SELECT price FROM goods WHERE barcode='E1'")).toLongLong(), 12345000LL);
        QVERIFY(!m.isDirty(0));

        // Codes of goods on file are locked once a sale exists; new rows still take one.
        m.setBarcodeLocked(true);
        QVERIFY(!(m.flags(m.index(0, code)) & Qt::ItemIsEditable));
        QVERIFY(m.flags(m.index(0, price)) & Qt::ItemIsEditable);
        // Row 2 is one past the last stored row, so the new row is appended, and its code cell
        // stays editable despite the lock.
        QVERIFY(m.insertRows(2, 1));
        QVERIFY(m.flags(m.index(2, code)) & Qt::ItemIsEditable);
        QVERIFY(m.setData(m.index(2, code), QStringLiteral("E1")));
        try {
            m.submitRow(2);
            QFAIL("duplicate code taken");
        } catch (const StoreError &e) {
            QCOMPARE(e.kind(), StoreError::Kind::Unique);
        }
        // A refused submit keeps the row dirty with its edits, so the code can be corrected and
        // submitted again.
        QVERIFY(m.isDirty(2));
        QVERIFY(m.setData(m.index(2, code), QStringLiteral("E3")));
        m.submitRow(2);
        // Both flags default to 1 on a row made through the grid.
        QCOMPARE(ts.scalar(QStringLiteral("SELECT ifdis+ifaddup FROM goods WHERE barcode='E3'")).toInt(), 2);

        // 40000 passes setData but is outside the stock column's range, so the store refuses it on
        // submit while the model keeps the edit.
        QVERIFY(m.setData(m.index(1, stock), QStringLiteral("40000")));
        QVERIFY_THROWS_EXCEPTION(StoreError, m.submitRow(1));
        QCOMPARE(m.storeValue(1, QStringLiteral("bamount")).toLongLong(), 40000);
        QVERIFY(!m.setData(m.index(1, stock), QStringLiteral("abc")));
        // Reverting drops the refused edit and brings back the stored 3.
        m.revertRow(1);
        QCOMPARE(m.storeValue(1, QStringLiteral("bamount")).toLongLong(), 3);

        m.deleteRow(0);
        // Three rows existed (E1, E2, E3), so deleting one leaves two in the store.
        QCOMPARE(ts.scalar(QStringLiteral("SELECT count(*) FROM goods")).toInt(), 2);
    }

    // A long list is read in blocks as rows are shown: every row in its
    // place, edits kept while their block is read again, changes of other
    // programs seen at the next select.
    void longListReadInBlocks()
    {
        TestStore ts;
        // Makes G00001 to G03000: the substr keeps the last five characters of the zero-padded
        // number. Stock is i mod 50 (0 to 49) and the price is i yuan at four decimals.
        ts.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000)"
                " INSERT INTO goods(barcode,name,bamount,price) SELECT 'G'||substr('0000'||i,length('0000'||i)-4),'药品'||i,i%50,i*10000 FROM n"_s);
        GoodsModel m(ts.db(), browserColumns());
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.select();
        QCOMPARE(m.rowCount(), 3000);
        const int price = m.columnOf(u"price"_s);
        const int name = m.columnOf(u"name"_s);
        m.setEditable(true);
        QVERIFY(m.setData(m.index(5, price), u"1.5"_s));
        // Backwards over the whole list: the first blocks are dropped and read again.
        for (int r = 2999; r >= 0; --r)
            QCOMPARE(m.storeValue(r, u"barcode"_s).toString(), u"G%1"_s.arg(r + 1, 5, 10, QLatin1Char('0')));
        // Row 5's block was dropped and read again during the backward pass, yet the unsubmitted
        // edit survived.
        QCOMPARE(m.data(m.index(5, price)).toString(), u"￥1.50"_s);
        QVERIFY(m.isDirty(5));
        QVERIFY(!m.isDirty(6));
        m.submitRow(5);
        QCOMPARE(ts.scalar(u"SELECT price FROM goods WHERE barcode='G00006'"_s).toLongLong(), 15000LL);
        QCOMPARE(m.data(m.index(5, price)).toString(), u"￥1.50"_s);

        // Deleting G02501 shifts the later rows up, so row 2500 now holds G02502.
        m.deleteRow(2500);
        QCOMPARE(m.rowCount(), 2999);
        QCOMPARE(m.storeValue(2500, u"barcode"_s).toString(), u"G02502"_s);
        // Before the insert, row 2600 held G02602; the new row takes its place and pushes G02602
        // down to 2601.
        QVERIFY(m.insertRows(2600, 1));
        QVERIFY(m.isNew(2600));
        QCOMPARE(m.storeValue(2601, u"barcode"_s).toString(), u"G02602"_s);
        QVERIFY(m.setData(m.index(2600, m.columnOf(u"barcode"_s)), u"N1"_s));
        m.submitRow(2600);
        QVERIFY(!m.isNew(2600));
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goods"_s).toInt(), 3000);

        // A change made outside the model shows up only after the next select().
        ts.exec(u"UPDATE goods SET name='改名' WHERE barcode='G00002'"_s);
        m.setSort(m.columnOf(u"bamount"_s), false);
        m.select();
        QCOMPARE(m.rowCount(), 3000);
        QCOMPARE(m.storeValue(0, u"bamount"_s).toLongLong(), 49);
        QCOMPARE(m.storeValue(2999, u"bamount"_s).toLongLong(), 0);
        m.setSort(m.columnOf(u"barcode"_s), true);
        m.select();
        QCOMPARE(m.data(m.index(1, name)).toString(), u"改名"_s);
    }

    // Valuation counts only goods with positive stock, so V0 (0) and VN (−4) give no rows, and the
    // total quantity is left empty rather than zero.
    void valuation()
    {
        TestStore ts;
        // Nothing in stock: no rows, totals of zero, an empty count.
        insertGoods(ts.db(), entry(QStringLiteral("V0"), 0, "3", "4", QStringLiteral("甲")), kToday);
        insertGoods(ts.db(), entry(QStringLiteral("VN"), -4, "3", "4", QStringLiteral("甲")), kToday);
        QVERIFY(stockValuation(ts.db()).isEmpty());
        ValuationTotals t = stockValuationTotals(ts.db());
        QVERIFY(!t.quantity);
        QCOMPARE(t.cost, Money());
        QCOMPARE(t.marginHundredths, 0);

        // Retail price 0 everywhere: margin 0, in the rows and in the totals.
        insertGoods(ts.db(), entry(QStringLiteral("F1"), 2, "1.5", "0", QStringLiteral("赠品")), kToday);
        QCOMPARE(stockValuation(ts.db()).value(0).marginHundredths, 0);
        QCOMPARE(stockValuationTotals(ts.db()).marginHundredths, 0);

        // Group 甲 adds up to 3×2 + 1×0.0001 = 6.0001 cost and 3×3 + 1×1 = 10 retail, so its margin
        // is (10 − 6.0001)/10 = 39.999 %. The totals add F1: cost 9.0001 and retail 10, giving
        // 9.999 %, stored as 1000 hundredths.
        insertGoods(ts.db(), entry(QStringLiteral("A1"), 3, "2", "3", QStringLiteral("甲")), kToday);
        insertGoods(ts.db(), entry(QStringLiteral("A2"), 1, "0.0001", "1", QStringLiteral("甲")), kToday);
        const QList<ValuationRow> rows = stockValuation(ts.db());
        QCOMPARE(rows.size(), 2);
        const ValuationRow &a = rows.at(0).className == u"甲" ? rows.at(0) : rows.at(1);
        QCOMPARE(a.quantity, 4);
        QCOMPARE(a.cost, yuan("6.0001"));
        QCOMPARE(a.retail, yuan("10"));
        QCOMPARE(a.marginHundredths, 4000);  // 39.999 % shows as 40.00 %
        t = stockValuationTotals(ts.db());
        QCOMPARE(t.quantity.value_or(-1), 6);
        QCOMPARE(t.cost, yuan("9.0001"));
        QCOMPARE(t.retail, yuan("10"));
        QCOMPARE(t.marginHundredths, 1000);
        // The arguments are cost then retail: (10 − 12)/10 = −20 %, which is −2000 hundredths.
        QCOMPARE(marginHundredths(yuan("12"), yuan("10")), -2000);
        QCOMPARE(marginText(4000), u"40.00%"_s);
        QCOMPARE(marginText(-5), u"-0.05%"_s);
        QCOMPARE(marginText(0), u"0.00%"_s);
        // The footer groups thousands by the given locale: 123456789 hundredths read as
        // 1,234,567.89 %.
        QCOMPARE(marginFooterText(123456789, QLocale(QLocale::Chinese, QLocale::China)), u"1,234,567.89%"_s);
    }

    void valuationGroupsAsTheStoreDoes()
    {
        // Categories added up in the program must give what GROUP BY gave:
        // Null and the empty text apart (Null first), text by its bytes, a
        // Null cost adding nothing, the totals the sums of the rows.
        TestStore ts;
        // Z0 has no stock and drops out. Group a: quantity 1 + 3 = 4, cost 1×1 plus nothing for
        // a2's Null cost = 1, retail 2 + 6 = 8. Totals: quantity 2+1+4+4 = 11, cost 2+2+4+1 = 9,
        // retail 6+5+8+8 = 27.
        insertGoods(ts.db(), entry(u"N1"_s, 2, "1", "3", u"x"_s), kToday);
        insertGoods(ts.db(), entry(u"E1"_s, 1, "2", "5", u"y"_s), kToday);
        insertGoods(ts.db(), entry(u"B1"_s, 4, "1", "2", u"B"_s), kToday);
        insertGoods(ts.db(), entry(u"a1"_s, 1, "1", "2", u"a"_s), kToday);
        insertGoods(ts.db(), entry(u"a2"_s, 3, "1", "2", u"a"_s), kToday);
        insertGoods(ts.db(), entry(u"Z0"_s, 0, "9", "9", u"a"_s), kToday);
        Sql::run(ts.db(), u"UPDATE goods SET class_name=NULL WHERE barcode='N1'"_s);
        Sql::run(ts.db(), u"UPDATE goods SET class_name='' WHERE barcode='E1'"_s);
        Sql::run(ts.db(), u"UPDATE goods SET costprice=NULL WHERE barcode='a2'"_s);
        const Valuation v = stockValuationWithTotals(ts.db());
        QStringList names;
        for (const ValuationRow &r : v.rows)
            names << r.className;
        // Null sorts ahead of the empty text, and "B" before "a" because capitals come first by
        // byte value.
        QCOMPARE(names, (QStringList{QString(), QString(), u"B"_s, u"a"_s}));
        QCOMPARE(v.rows.at(0).cost, yuan("2"));
        QCOMPARE(v.rows.at(1).retail, yuan("5"));
        QCOMPARE(v.rows.at(3).quantity, 4);
        QCOMPARE(v.rows.at(3).cost, yuan("1"));
        QCOMPARE(v.rows.at(3).retail, yuan("8"));
        QCOMPARE(v.totals.quantity.value_or(-1), 11);
        QCOMPARE(v.totals.cost, yuan("9"));
        QCOMPARE(v.totals.retail, yuan("27"));
        // The separate totals and rows queries must agree with the combined call.
        QCOMPARE(stockValuationTotals(ts.db()).cost, v.totals.cost);
        QCOMPARE(stockValuation(ts.db()).size(), 4);
    }

    void lowWarningSetting()
    {
        TestStore ts;
        // low_warning is read from the setting table; a Null value means there is no threshold.
        ts.exec(QStringLiteral("UPDATE setting SET low_warning=7"));
        QCOMPARE(lowWarning(ts.db()).value_or(-1), 7);
        ts.exec(QStringLiteral("UPDATE setting SET low_warning=NULL"));
        QVERIFY(!lowWarning(ts.db()));
    }

    void stockChanges()
    {
        TestStore ts;
        insertGoods(ts.db(), entry(QStringLiteral("K1"), 10), kToday);
        auto stockOf = [&] { return ts.scalar(QStringLiteral("SELECT bamount FROM goods WHERE barcode='K1'")).toInt(); };

        // A positive change takes stock away (10 − 4 = 6), and a negative one adds it back (6 + 5
        // = 11).
        addStockChange(ts.db(), {QStringLiteral("K1"), 4, QStringLiteral("损坏"), kToday, QString()});
        QCOMPARE(stockOf(), 6);
        addStockChange(ts.db(), {QStringLiteral("K1"), -5, QStringLiteral("退货"), kToday, QString()});
        QCOMPARE(stockOf(), 11);
        // Unknown code: no stock moves, the record stays.
        addStockChange(ts.db(), {QStringLiteral("NOPE"), 1, QString(), kToday, QString()});
        QCOMPARE(ts.scalar(QStringLiteral("SELECT count(*) FROM goodschange")).toInt(), 3);
        // A record the store refuses takes its stock change back with it.
        QVERIFY_THROWS_EXCEPTION(StoreError, addStockChange(ts.db(), {QStringLiteral("K1"), 2, QStringLiteral("一二三四五六七八九十一二三"), kToday, QString()}));
        QCOMPARE(stockOf(), 11);
        // A stock the column cannot hold refuses the change as a whole.
        QVERIFY_THROWS_EXCEPTION(StoreError, addStockChange(ts.db(), {QStringLiteral("K1"), -40000, QString(), kToday, QString()}));
        QCOMPARE(ts.scalar(QStringLiteral("SELECT count(*) FROM goodschange")).toInt(), 3);

        StockChangeModel m(ts.db());
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.select();
        QCOMPARE(m.rowCount(), 3);
        // Column 1 shows the goods name from the goods table; the row for the unknown code has
        // none.
        QCOMPARE(m.data(m.index(0, 1)).toString(), QStringLiteral("药品K1"));
        QCOMPARE(m.data(m.index(2, 1)).toString(), QString());
        QCOMPARE(m.data(m.index(1, 4)).toString(), QStringLiteral("2024-03-15"));
        // Deleting a change record does not move the stock back; it stays at 11.
        deleteStockChange(ts.db(), m.changeId(0));
        QCOMPARE(stockOf(), 11);
        m.select();
        QCOMPARE(m.rowCount(), 2);
    }

    void clearingLeavesSplitStockAndSoldCounts()
    {
        TestStore ts;
        insertGoods(ts.db(), entry(QStringLiteral("Q1"), 10), kToday);
        insertGoods(ts.db(), entry(QStringLiteral("Q2"), -3), kToday);
        ts.exec(QStringLiteral("UPDATE goods SET samount=4, sold=9"));
        addStockChange(ts.db(), {QStringLiteral("Q1"), 1, QString(), kToday, QString()});
        // Clearing zeroes stock whether it was positive or negative, keeps samount and sold ((4 +
        // 9) × 2 = 26), and leaves the change records in place.
        clearStock(ts.db());
        QCOMPARE(ts.scalar(QStringLiteral("SELECT sum(abs(bamount)) FROM goods")).toInt(), 0);
        QCOMPARE(ts.scalar(QStringLiteral("SELECT sum(samount)+sum(sold) FROM goods")).toInt(), 26);
        QCOMPARE(ts.scalar(QStringLiteral("SELECT count(*) FROM goodschange")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestGoods)
#include "tst_goods.moc"
