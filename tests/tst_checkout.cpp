// Recording a sale, the receipt file and its printing.
#include "cash/counter/checkout.h"
#include "cash/counter/goodslookup.h"
#include "cash/counter/receipt.h"
#include "cash/counter/receiptprint.h"
#include "common/ansitext.h"
#include "common/appdir.h"
#include "common/moneytext.h"
#include "platform/printerport.h"
#include "store/retry.h"
#include "store/store.h"
#include "support/goodsfixture.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Parses a yuan amount such as "19.90" into Money. It takes the parse result's value directly, so
// every text passed here must be a valid amount.
Money yuan(const char *text)
{
    return Money::parse(QString::fromLatin1(text)).value();
}

// The fixed sale time for most tests. The serial expected for it, "40305140709", lines up with its
// digits: 4, 0305, then 140709.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

// Builds a sale line from the goods row stored under barcode. The lookup result is dereferenced
// without a check, so the goods must be inserted first. The quantity and line total are set by the
// test, and the cost is unitCost times q. For example, W costs 6.40, so two units cost 12.80.
SaleLine line(const QString &barcode, int q, const char *total, bool split = false)
{
    GoodsRow g = *GoodsByBarcode(store::db(), barcode);
    SaleLine l = SaleLine::fromGoods(g, split);
    l.quantity = q;
    l.lineTotal = yuan(total);
    l.costTotal = (l.unitCost * q).toCents();
    return l;
}

// Reads one integer column of a goods row. The column name is spliced into the SQL, so only fixed
// column names from these tests are passed. -99999 marks a missing row, so a comparison against
// any real stock count fails.
int goodsInt(const TestStore &ts, const QString &barcode, const char *column)
{
    Sql q(ts.db(), u"SELECT %1 FROM goods WHERE barcode=:b"_s.arg(QString::fromLatin1(column)));
    q.bind(u":b"_s, barcode).exec();
    return q.next() ? q.value(0).toInt() : -99999;
}

// Returns the whole file, or an empty array when it cannot be opened. A missing receipt therefore
// compares unequal to any non-empty fixture.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stops the whole test run if the file cannot be created, because every later check would depend
// on its contents.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// One process of the two-counter test: records `count` sales of the same
// goods, all stamped with the same second.
int hammer(const QString &path, int count)
{
    // This runs in a child process, so it opens its own connection to the shared store file and
    // closes it before returning. The parent checks the exit code of 0.
    store::open(path);
    SaleRecord r;
    r.seller = u"收银员"_s;
    r.realMoney = yuan("12.50");
    // Each sale moves one whole unit of W and three split pieces of S. The parent replays exactly
    // this to compute the expected stock.
    r.lines = {line(u"W"_s, 1, "10.00"), line(u"S"_s, 3, "2.50", true)};
    for (int i = 0; i < count; ++i)
        RecordSale(store::db(), r, kNow);
    store::close();
    return 0;
}

}  // namespace

class TestCheckout : public QObject {
    Q_OBJECT

private:
    // Three goods used across tests. W is sold whole (20 boxes). S can be split 10 pieces to a
    // box, with 5 boxes and 3 loose pieces. F earns no points.
    void stockFixture(const TestStore &ts)
    {
        insertGoods(ts.db(), {.barcode = u"W"_s, .name = u"整盒药"_s, .priceFen = 1000, .costFen = 640, .bamount = 20});
        insertGoods(ts.db(), {.barcode = u"S"_s, .name = u"拆零药"_s, .priceFen = 2400, .costFen = 1200,
                              .spriceFen = 250, .btos = 10, .bamount = 5, .samount = 3});
        insertGoods(ts.db(), {.barcode = u"F"_s, .name = u"不积分"_s, .priceFen = 1990, .ifaddup = false});
    }

private slots:
    // Points are each line total divided by the rate and truncated per line. For example, 19.90 at
    // rate 10 gives 1, and two such lines give 2 rather than the 3 that 39.80 would give.
    void costAndPoints_data()
    {
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("points");
        QTest::newRow("19.90 at 10") << QStringList{u"19.90"_s} << 10 << 1;
        QTest::newRow("two lines truncated apart") << QStringList{u"19.90"_s, u"19.90"_s} << 10 << 2;
        // A rate of 0 is treated as 1, so 19.90 earns 19 points.
        QTest::newRow("rate 0 counts as 1") << QStringList{u"19.90"_s} << 0 << 19;
        // A zero-priced gift line earns nothing, and the 5.00 line at rate 1 earns 5.
        QTest::newRow("gift line") << QStringList{u"0.00"_s, u"5.00"_s} << 1 << 5;
    }
    void costAndPoints()
    {
        QFETCH(QStringList, totals);
        QFETCH(int, rate);
        QFETCH(int, points);
        QList<SaleLine> lines;
        for (const QString &t : totals) {
            SaleLine l;
            l.lineTotal = yuan(t.toLatin1().constData());
            l.costTotal = yuan("1.25");
            lines << l;
        }
        // A line that must add neither points nor cost. Its 99.00 would otherwise swamp every
        // expected points value.
        SaleLine noPoints;
        noPoints.lineTotal = yuan("99.00");
        noPoints.ifaddup = false;
        lines << noPoints;
        const CostAndPoints cp = SaleCostAndPoints(lines, rate);
        QCOMPARE(cp.points, points);
        // The cost sums only the 1.25 set on each counted line. The expected value assumes the
        // no-points line carries no cost.
        QCOMPARE(cp.cost, yuan("1.25") * totals.size());
    }

    // Pieces are taken from the loose stock first. A box is opened only when the loose pieces fall
    // short.
    void splitUnitStock_data()
    {
        QTest::addColumn<int>("q");
        QTest::addColumn<int>("btos");
        QTest::addColumn<int>("samount");
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("left");
        // 3 loose pieces are fewer than 12, so one box is opened, giving 13, and 12 are taken,
        // leaving 1.
        QTest::newRow("12 of 10, 3 loose") << 12 << 10 << 3 << 1 << 1;
        QTest::newRow("5 of 10, 3 loose") << 5 << 10 << 3 << 1 << 8;
        // With no loose pieces, selling exactly one box's worth still opens a box and leaves 0.
        QTest::newRow("exactly btos, none loose") << 10 << 10 << 0 << 1 << 0;
        // 2 are taken from the 3 loose pieces, leaving 1, with no box opened.
        QTest::newRow("from loose only") << 2 << 10 << 3 << 0 << 1;
    }
    void splitUnitStock()
    {
        QFETCH(int, q);
        QFETCH(int, btos);
        QFETCH(int, samount);
        QFETCH(int, opened);
        QFETCH(int, left);
        const SplitStock s = SplitUnitStock(q, btos, samount);
        QCOMPARE(s.opened, opened);
        QCOMPARE(s.samount, left);
    }

    // Checks every table a sale writes: the order header, its details, the member, the salesperson
    // and the stock. It then checks a second sale against the state the first one left.
    void recordsEveryRow()
    {
        TestStore ts;
        stockFixture(ts);
        insertMember(ts.db(), {.cardId = u"C1"_s, .addup = 30, .discount = 100});
        // This member's addup starts as Null, to show how the second sale's points are stored.
        insertMember(ts.db(), {.cardId = u"C2"_s});  // addup Null
        ts.exec(u"INSERT INTO sales(sales_No,sales_name,amount) VALUES('01','新人',NULL)"_s);
        const qint64 salesId = ts.scalar(u"SELECT sales_id FROM sales"_s).toLongLong();

        SaleRecord r;
        r.lines = {line(u"W"_s, 2, "19.90"), line(u"S"_s, 12, "30.00", true), line(u"F"_s, 1, "19.90")};
        r.cardNo = u"C1"_s;
        r.memberDiscount = 95;
        r.realMoney = yuan("69.80");
        r.seller = u"收银员"_s;
        r.salesId = salesId;
        r.pointsRate = 10;
        const RecordedSale out = RecordSale(ts.db(), r, kNow);
        // The serial is built from kNow, as noted at its definition.
        QCOMPARE(out.serial, u"40305140709"_s);
        QCOMPARE(out.points, 4);  // 19.90 -> 1, 30.00 -> 3, the third earns none
        // W costs 2 × 6.40 = 12.80. S at 1.20 a piece (12.00 a box ÷ 10) costs 12 × 1.20 = 14.40.
        // F contributes the remaining 6.00.
        QCOMPARE(out.totalCost, yuan("12.80") + yuan("14.40") + yuan("6.00"));

        QSqlQuery q(ts.db());
        QVERIFY(q.exec(u"SELECT order_id,card_id,total_cost,total_money,seller,Sales_id,date FROM orderlist"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), out.serial);
        QCOMPARE(q.value(1).toString(), u"C1"_s);
        QCOMPARE(q.value(2).toLongLong(), out.totalCost.raw());
        QCOMPARE(q.value(3).toLongLong(), yuan("69.80").raw());
        QCOMPARE(q.value(4).toString(), u"收银员"_s);
        QCOMPARE(q.value(5).toLongLong(), salesId);
        // Only the date is stored. That is why the second sale, one minute later, still gives one
        // distinct date.
        QCOMPARE(q.value(6).toString(), u"2024-03-05"_s);
        QVERIFY(q.exec(u"SELECT order_id,barcode,amount,unit,subtotal FROM order_detail ORDER BY detail_id"_s));
        QStringList details;
        while (q.next())
            details << u"%1 %2 %3 %4 %5"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                q.value(3).toString(), moneyOf(q.value(4)));
        QCOMPARE(details, (QStringList{u"40305140709 W 2 盒 19.90"_s, u"40305140709 S 12 片 30.00"_s,
                                       u"40305140709 F 1 盒 19.90"_s}));

        // 30 + 4 points = 34. The member's discount takes the sale's 95, and buy_times counts this
        // sale.
        QCOMPARE(ts.scalar(u"SELECT addup FROM member WHERE card_id='C1'"_s).toDouble(), 34.0);
        QCOMPARE(ts.scalar(u"SELECT buy_times FROM member WHERE card_id='C1'"_s).toInt(), 1);
        QCOMPARE(ts.scalar(u"SELECT discount FROM member WHERE card_id='C1'"_s).toInt(), 95);
        // The other member is untouched, so a sale changes only the card it was made with.
        QCOMPARE(ts.scalar(u"SELECT buy_times FROM member WHERE card_id='C2'"_s).toInt(), 0);
        // The salesperson's amount was Null and now holds the amount actually paid.
        QCOMPARE(ts.scalar(u"SELECT amount FROM sales"_s).toLongLong(), yuan("69.80").raw());

        // Whole units: bamount and sold by the quantity. Split units, the
        // worked example: 12 of 10 with 3 loose opens 1 box and leaves 1.
        QCOMPARE(goodsInt(ts, u"W"_s, "bamount"), 18);
        // For whole units, sold counts the units sold.
        QCOMPARE(goodsInt(ts, u"W"_s, "sold"), 2);
        QCOMPARE(goodsInt(ts, u"S"_s, "bamount"), 4);
        QCOMPARE(goodsInt(ts, u"S"_s, "samount"), 1);
        // For split units, sold counts boxes opened, not pieces. The two-counter test relies on
        // the same rule.
        QCOMPARE(goodsInt(ts, u"S"_s, "sold"), 1);

        // Second sale: Null addup takes the points; the worked example's
        // second line (5 from 1 loose) opens one more box.
        r.lines = {line(u"S"_s, 5, "12.50", true)};
        r.cardNo = u"C2"_s;
        r.memberDiscount = 100;
        // A salesId of -1 means no salesperson, so the sales amount checked below stays unchanged.
        r.salesId = -1;
        r.realMoney = yuan("12.50");
        const RecordedSale second = RecordSale(ts.db(), r, kNow.addSecs(60));
        // 12.50 at rate 10 gives 1 point, written where addup was Null.
        QCOMPARE(ts.scalar(u"SELECT addup FROM member WHERE card_id='C2'"_s).toDouble(), 1.0);
        QCOMPARE(goodsInt(ts, u"S"_s, "bamount"), 3);
        // 1 loose piece is short of 5, so a box is opened: 11 − 5 = 6.
        QCOMPARE(goodsInt(ts, u"S"_s, "samount"), 6);
        QCOMPARE(ts.scalar(u"SELECT amount FROM sales"_s).toLongLong(), yuan("69.80").raw());
        QCOMPARE(ts.scalar(u"SELECT count(DISTINCT date) FROM orderlist"_s).toInt(), 1);
        // The second sale is a minute later, so its serial differs without needing the collision
        // search.
        QVERIFY(second.serial != out.serial);
    }

    // Without a card, the order carries no card id and Sales_id -1, and no member row changes.
    void withoutMember()
    {
        TestStore ts;
        stockFixture(ts);
        insertMember(ts.db(), {.cardId = u"C1"_s, .addup = 30});
        SaleRecord r;
        r.lines = {line(u"W"_s, 1, "10.00")};
        r.realMoney = yuan("10.00");
        r.seller = u"收银员"_s;
        RecordSale(ts.db(), r, kNow);
        QCOMPARE(ts.scalar(u"SELECT card_id FROM orderlist"_s).toString(), QString());
        QCOMPARE(ts.scalar(u"SELECT Sales_id FROM orderlist"_s).toInt(), -1);
        QCOMPARE(readRows(ts.db(), u"SELECT addup,buy_times,discount FROM member"_s),
                 (QList<QVariantList>{{30.0, qint64(0), qint64(100)}}));
    }

    // Two sales in one second, and ten years apart to the second: each gets
    // a serial of its own, the next free second, still 11 digits.
    void serialsNeverCollide()
    {
        TestStore ts;
        stockFixture(ts);
        SaleRecord r;
        r.lines = {line(u"W"_s, 1, "10.00")};
        r.seller = u"收银员"_s;
        QStringList serials;
        for (const QDateTime &t : {kNow, kNow, kNow.addYears(10), kNow.addSecs(1)})
            serials << RecordSale(ts.db(), r, t).serial;
        QCOMPARE(serials, (QStringList{u"40305140709"_s, u"40305140710"_s, u"40305140711"_s, u"40305140712"_s}));
    }

    // Serials running far ahead of the clock (across minutes, hours and
    // more than one batch of the search) give the first free second.
    void serialFarAheadOfTheClock()
    {
        TestStore ts;
        stockFixture(ts);
        const int ahead = 5000;
        {
            QSqlDatabase db = ts.db();
            // One transaction keeps 5001 inserts fast. Only order ids are written, with no
            // details.
            QVERIFY(db.transaction());
            QSqlQuery q(db);
            q.prepare(u"INSERT INTO orderlist(order_id,date) VALUES(?,'2024-03-05')"_s);
            for (int i = 0; i < ahead; ++i) {
                q.addBindValue(SaleSerial(kNow.addSecs(i)));
                QVERIFY(q.exec());
            }
            q.addBindValue(SaleSerial(kNow.addSecs(ahead + 1)));
            QVERIFY(q.exec());
            QVERIFY(db.commit());
        }
        SaleRecord r;
        r.lines = {line(u"W"_s, 1, "10.00")};
        r.seller = u"收银员"_s;
        // The first sale fills the gap at 5000. The next skips the taken 5001 and lands on 5002.
        QCOMPARE(RecordSale(ts.db(), r, kNow).serial, SaleSerial(kNow.addSecs(ahead)));
        QCOMPARE(RecordSale(ts.db(), r, kNow).serial, SaleSerial(kNow.addSecs(ahead + 2)));
        // A clock earlier than every taken serial gets its own second directly.
        QCOMPARE(RecordSale(ts.db(), r, kNow.addSecs(-1)).serial, SaleSerial(kNow.addSecs(-1)));
    }

    // A busy store is tried again within the action; other errors are not.
    void busyStoreIsRetried()
    {
        int runs = 0;
        const auto busyTwice = [&runs] {
            if (++runs <= 2)
                throw StoreError(StoreError::Kind::Busy, u"database is locked"_s);
            return 7;
        };
        QCOMPARE(retryWhenBusy(busyTwice), 7);
        QCOMPARE(runs, 3);
        runs = 0;
        // With a limit of 3, a store that stays busy is run exactly three times, and then the
        // error is rethrown.
        QVERIFY_THROWS_EXCEPTION(StoreError, retryWhenBusy([&runs]() -> int {
            ++runs;
            throw StoreError(StoreError::Kind::Busy, u"database is locked"_s);
        }, 3));
        QCOMPARE(runs, 3);
        runs = 0;
        // A non-busy error is rethrown after the first run.
        QVERIFY_THROWS_EXCEPTION(StoreError, retryWhenBusy([&runs]() -> int {
            ++runs;
            throw StoreError(StoreError::Kind::Constraint, u"CHECK constraint failed"_s);
        }));
        QCOMPARE(runs, 1);
    }

    // A store failure at any step leaves the store exactly as before.
    void failureWritesNothing_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("condition");
        QTest::newRow("salesperson") << u"BEFORE UPDATE ON sales"_s << QString();
        QTest::newRow("last stock line") << u"BEFORE UPDATE ON goods"_s << u"new.barcode='S'"_s;
        QTest::newRow("second detail") << u"BEFORE INSERT ON order_detail"_s << u"new.barcode='S'"_s;
    }
    void failureWritesNothing()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, condition);
        TestStore ts;
        stockFixture(ts);
        insertMember(ts.db(), {.cardId = u"C1"_s, .addup = 30});
        ts.exec(u"INSERT INTO sales(sales_No,amount) VALUES('01',0)"_s);
        ts.refuseRows(trigger, u"injected"_s, condition);
        // Captures the order and detail counts, the member, the salesperson amount and every goods
        // row's stock, in barcode order.
        auto snapshot = [&ts] {
            return readRows(ts.db(), u"SELECT (SELECT count(*) FROM orderlist),(SELECT count(*) FROM order_detail),"
                                     "addup,buy_times,(SELECT amount FROM sales) FROM member"_s)
                 + readRows(ts.db(), u"SELECT bamount,samount,sold FROM goods ORDER BY barcode"_s);
        };
        const QList<QVariantList> before = snapshot();
        SaleRecord r;
        r.lines = {line(u"W"_s, 2, "20.00"), line(u"S"_s, 4, "10.00", true)};
        r.cardNo = u"C1"_s;
        r.salesId = 1;
        r.realMoney = yuan("30.00");
        QVERIFY_THROWS_EXCEPTION(StoreError, RecordSale(ts.db(), r, kNow));
        QCOMPARE(snapshot(), before);
        // The store is usable at once: no transaction was left open.
        ts.stopRefusing(trigger);
        // The same sale succeeds once the trigger is gone. This also shows the failed attempt
        // consumed no serial or stock that blocks it.
        RecordSale(ts.db(), r, kNow);
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM order_detail"_s).toInt(), 2);
    }

    // A sale line is never stored below zero (only a return is).
    void negativeLineRefused()
    {
        TestStore ts;
        stockFixture(ts);
        SaleRecord r;
        r.lines = {line(u"W"_s, 1, "10.00"), line(u"S"_s, 1, "-2.80", true)};
        r.realMoney = yuan("7.20");
        try {
            RecordSale(ts.db(), r, kNow);
            QFAIL("a negative line was recorded");
        } catch (const StoreError &e) {
            QCOMPARE(e.storeText(), kNegativeLineText.arg(u"S"_s));
        }
        r.lines = {line(u"W"_s, 1, "0.00")};
        r.realMoney = yuan("-1.00");
        QVERIFY_THROWS_EXCEPTION(StoreError, RecordSale(ts.db(), r, kNow));
        // Neither refused sale left an order behind.
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM orderlist"_s).toInt(), 0);
    }

    // A split sale needs btos pieces per box. With 0 there is no box to open, so the sale is
    // refused and nothing is stored.
    void splitUnitWithoutBtosIsRefused()
    {
        TestStore ts;
        insertGoods(ts.db(), {.barcode = u"B0"_s, .btos = 0});
        SaleRecord r;
        r.lines = {line(u"B0"_s, 3, "3.00", true)};
        QVERIFY_THROWS_EXCEPTION(StoreError, RecordSale(ts.db(), r, kNow));
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM orderlist"_s).toInt(), 0);
    }

    // Two counters (two processes) sell the same goods at once, whole and
    // split units, all in the same second: no stock movement is lost and no
    // two receipts share a serial.
    void twoCountersLoseNothing()
    {
        TestStore ts;
        insertGoods(ts.db(), {.barcode = u"W"_s, .bamount = 1000});
        insertGoods(ts.db(), {.barcode = u"S"_s, .spriceFen = 250, .btos = 10, .bamount = 500, .samount = 3});
        const int perCounter = 120;
        QList<QProcess *> counters;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            p->start(QCoreApplication::applicationFilePath(),
                     {u"--hammer"_s, ts.location(), QString::number(perCounter)});
            counters << p;
        }
        for (QProcess *p : counters) {
            // Waits up to two minutes per child. A crash or non-zero exit fails the test before
            // any stock is compared.
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        // The expected split stock is replayed one sale at a time through SplitUnitStock, starting
        // from 3 loose pieces. Box openings depend on the running loose count, not on the total
        // pieces.
        const int sales = 2 * perCounter;
        int bamount = 500, samount = 3, sold = 0;
        for (int i = 0; i < sales; ++i) {
            const SplitStock s = SplitUnitStock(3, 10, samount);
            bamount -= s.opened;
            sold += s.opened;
            samount = s.samount;
        }
        QCOMPARE(goodsInt(ts, u"W"_s, "bamount"), 1000 - sales);
        QCOMPARE(goodsInt(ts, u"W"_s, "sold"), sales);
        QCOMPARE(goodsInt(ts, u"S"_s, "bamount"), bamount);
        QCOMPARE(goodsInt(ts, u"S"_s, "samount"), samount);
        QCOMPARE(goodsInt(ts, u"S"_s, "sold"), sold);
        // Every sale has its own serial, all 11 characters long, and each sale has two detail
        // rows.
        QCOMPARE(ts.scalar(u"SELECT count(DISTINCT order_id) FROM orderlist"_s).toInt(), sales);
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM order_detail"_s).toInt(), 2 * sales);
        QCOMPARE(readRows(ts.db(), u"SELECT min(length(order_id)),max(length(order_id)) FROM orderlist"_s),
                 (QList<QVariantList>{{qint64(11), qint64(11)}}));
    }

    // Each row is compared byte for byte with a stored fixture file. The custom row also supplies
    // a custom receipt text file.
    void receipts_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("bigTitle");
        QTest::addColumn<int>("margin");
        QTest::addColumn<QByteArray>("custom");
        QTest::newRow("member, gift line") << u"member.txt"_s << true << false << 3 << QByteArray();
        QTest::newRow("no member, big title") << u"bigtitle.txt"_s << false << true << 2 << QByteArray();
        QTest::newRow("custom text, no margin")
            << u"custom.txt"_s << false << false << 0 << ansi::encode(u"电话：0571-8888\r\n\r\n  谢谢\n"_s);
    }
    void receipts()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, member);
        QFETCH(bool, bigTitle);
        QFETCH(int, margin);
        QFETCH(QByteArray, custom);
        TestStore ts;
        insertGoods(ts.db(), {.barcode = u"6901"_s, .name = u"感冒灵颗粒"_s, .priceFen = 123450, .pihao = u"P2301"_s,
                              .youxiaoqi = u"2026-01-31"_s});
        insertGoods(ts.db(), {.barcode = u"6902"_s, .name = u"创可贴"_s, .priceFen = 150, .pihao = QString(),
                              .youxiaoqi = QString()});
        ReceiptData r;
        r.title = u"禾青大药房欢迎您"_s;  // 8 characters, 16 columns
        r.bigTitle = bigTitle;
        r.operatorName = u"小王"_s;
        r.serial = u"40305140709"_s;
        r.printedAt = kNow;
        // The second line is a gift at 0.00.
        r.lines = {line(u"6901"_s, 2, "2469.00"), line(u"6902"_s, 1, "0.00")};
        r.receivableText = u"2470.50"_s;
        r.realMoneyText = u"2469.00"_s;
        r.tendered = yuan("2500");
        r.change = yuan("31");
        if (member) {
            r.cardNo = u"C1"_s;
            r.memberType = u"金卡"_s;
            r.memberAttached = true;
            r.pointsThisSale = 2469;
            r.pointsBefore = 100;
        }
        r.footer = u"  欢迎惠顾  "_s;
        r.bottomMargin = margin;
        // The custom text is placed at customReceiptTextPath before writing, for WriteReceipt to
        // pick up. It mixes CRLF and LF line ends.
        if (!custom.isEmpty())
            writeFile(customReceiptTextPath(), custom);
        QVERIFY(WriteReceipt(r));
        const QByteArray actual = readFile(receiptPath());
        const QByteArray expected = readFile(QStringLiteral(FIXTURES_DIR "/receipts/") + fixture);
        // On a mismatch, the actual bytes are saved as actual-<fixture> in the temp folder for
        // comparison, before the check fails.
        if (actual != expected)
            writeFile(QDir::temp().filePath(u"actual-"_s + fixture), actual);
        QCOMPARE(actual, expected);
    }

    // A control byte in a stored name or title (GS V 1 cuts the paper) never
    // reaches the printer; a huge bottom margin is held to its bound.
    void receiptKeepsControlBytesOut()
    {
        TestStore ts;
        ReceiptData r;
        r.title = u"药房\x1dV\x01"_s;
        r.operatorName = u"小\x1b王"_s;
        SaleLine l;
        l.name = u"感冒\x1dV\x01灵"_s;
        l.quantity = 1;
        r.lines = {l};
        r.bottomMargin = 1000000;
        const QByteArray bytes = ReceiptBytes(r);
        // The receipt bytes begin with the drawer pulse, which contains control bytes by design.
        // Only the rest is checked.
        const QByteArray body = bytes.mid(printerport::drawerPulse().size());
        QVERIFY(!body.contains('\x1d'));
        QVERIFY(!body.contains('\x1b'));
        // Both the GS and the \x01 around V are dropped, and the printable characters stay in
        // place.
        QVERIFY(body.contains(ansi::encode(u"感冒V灵"_s)));
        QVERIFY(bytes.size() < 2000);
        r.bottomMargin = -5;
        // A negative margin yields fewer bytes than the clamped huge one, so it is not read as a
        // large value.
        QVERIFY(ReceiptBytes(r).size() < bytes.size());
    }

    void printing()
    {
        TestStore ts;
        // A plain file stands in for the LPT2 device, so what is sent can be read back.
        const QString port = ts.dir() + u"lpt"_s;
        writeFile(port, QByteArray());
        printerport::setDevicePath(u"LPT2"_s, port);
        // The receipt file holds 13 bytes, including a NUL and 0xFF. An explicit length keeps the
        // NUL and bytes after it.
        writeFile(receiptPath(), QByteArray("\x1bp\x00<\xff\r\nline\r\n", 13));

        PrinterSettings s{u"LPT2"_s, false, true};
        // With noPrinter set, the receipt is skipped and the port file stays empty.
        QCOMPARE(PrintReceiptFile(receiptPath(), s), PrintOutcome::Skipped);
        QCOMPARE(readFile(port), QByteArray());
        // dayin does not keep the drawer shut.
        QCOMPARE(OpenCashDrawer(s), PrintOutcome::Sent);
        // The drawer pulse is sent even when printing is turned off.
        QCOMPARE(readFile(port), printerport::drawerPulse());
        s.noPrinter = false;
        QCOMPARE(PrintReceiptFile(receiptPath(), s), PrintOutcome::Sent);
        // The port holds the pulse followed by the receipt file's bytes, unchanged. The earlier
        // pulse is gone, so each send replaces the file's contents.
        QCOMPARE(readFile(port), printerport::drawerPulse() + readFile(receiptPath()));

        QFile::remove(port);
        // With the device gone, both printing and the drawer report PortFailed, and neither
        // creates the file.
        QCOMPARE(PrintReceiptFile(receiptPath(), s), PrintOutcome::PortFailed);
        QCOMPARE(OpenCashDrawer(s), PrintOutcome::PortFailed);
        QVERIFY(!QFile::exists(port));
        QFile::remove(receiptPath());
        QCOMPARE(PrintReceiptFile(receiptPath(), s), PrintOutcome::NoFile);
        // Clears the LPT2 mapping so later tests use the normal device.
        printerport::setDevicePath(u"LPT2"_s, QString());
    }

    // The shipped helper library, loaded from the program folder, hands the
    // file to lp as one argument; here a stand-in lp notes what it got.
    void helperLibrary()
    {
        TestStore ts;
        QTemporaryDir bin;
        const QString record = ts.dir() + u"lp-args.txt"_s;
        // A shell script named lp appends each argument it receives, one per line, to the file
        // named by LP_RECORD.
        writeFile(bin.filePath(u"lp"_s), "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$LP_RECORD\"\n");
        QFile::setPermissions(bin.filePath(u"lp"_s), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // The script's folder goes first in PATH, so it is found before any real lp.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
        qputenv("LP_RECORD", QFile::encodeName(record));

        const QString receipt = ts.dir() + u"output.txt"_s;
        writeFile(receipt, "x\r\n");
        // Missing library: nothing, silently.
        PrintViaHelperLibrary(receipt);
        QVERIFY(!QFile::exists(record));

        const QString built = QCoreApplication::applicationDirPath() + u"/libprintC.so"_s;
        // The plugin is copied from the build output to where PrintViaHelperLibrary looks for it.
        QVERIFY2(QFile::exists(built), "build the printC plugin");
        QVERIFY(QFile::copy(built, helperLibraryPath()));
        const PrinterSettings s{QString(), true, true};  // dayin does not stop this path
        QCOMPARE(PrintReceiptFile(receipt, s), PrintOutcome::Sent);
        // The receipt path arrives as a single argument after "--", preceded by the raw option.
        QCOMPARE(readFile(record), QByteArray("-o\nraw\n--\n") + QFile::encodeName(receipt) + '\n');
        QFile::remove(record);
        QCOMPARE(OpenCashDrawer(s), PrintOutcome::Sent);
        // The drawer pulse is written to drawer.bin in the store folder, which is then handed to
        // lp the same way.
        QCOMPARE(readFile(record), QByteArray("-o\nraw\n--\n") + QFile::encodeName(ts.dir() + u"drawer.bin"_s) + '\n');
        QCOMPARE(readFile(ts.dir() + u"drawer.bin"_s), printerport::drawerPulse());

        // Restores the environment so later tests do not find the fake lp.
        qputenv("PATH", oldPath);
        qunsetenv("LP_RECORD");
    }

private:
    // Formats a stored raw money value with two decimals, so detail rows read as "19.90".
    static QString moneyOf(const QVariant &v) { return Money::fromRaw(v.toLongLong()).toPlain(2); }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exactly four arguments starting with --hammer make this process a counter child for
    // twoCountersLoseNothing. Any other arguments run the tests.
    if (argc == 4 && qstrcmp(argv[1], "--hammer") == 0)
        return hammer(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    TestCheckout tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_checkout.moc"
