/*
 * Checks the store layer against its database, file-based or on a server as TestStore::onServer()
 * reports: schema and defaults, column limits, index use of case-blind look-ups, upgrades of older
 * SQLite layouts, refusal to open files that are not stores, duplicate receipt serials,
 * trigger-kept day sums, file permissions, concurrent connections, side reads, readRows,
 * transactions and password hashing. Most tests build a fresh TestStore. Tests about older layouts
 * or store files skip on the server. Helpers build an older layout on a temporary connection and
 * reopen it through store::connect. Connections opened with store::open are released with
 * store::close at the end of each test.
 */
#include "common/password.h"
#include "store/engine.h"
#include "store/store.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
#include <sys/stat.h>

namespace {

// Returns an empty list for a table that does not exist, because QSqlDatabase::record then gives
// an empty record.
QStringList columns(const QSqlDatabase &db, const QString &table)
{
    QStringList out;
    const QSqlRecord r = db.record(table);
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}

// How the engine runs a look-up. The server prefers to scan tables this
// small, so it is asked for an index's way, if it has one.
QString lookupPlan(const QSqlDatabase &db, const QString &lookup)
{
    // On SQLite, the fourth column of each "explain query plan" row is its detail text. On the
    // server, sequential scans are turned off for this connection, so an index path shows up if
    // one exists. They are turned back on afterwards, so later statements plan normally. A failing
    // statement yields an empty plan, which the callers then print.
    QSqlQuery q(db);
    QStringList plan;
    if (!TestStore::onServer()) {
        if (q.exec(QStringLiteral("explain query plan ") + lookup))
            while (q.next())
                plan << q.value(3).toString();
        return plan.join(QLatin1Char('\n'));
    }
    if (q.exec(QStringLiteral("set enable_seqscan=off")) && q.exec(QStringLiteral("explain ") + lookup))
        while (q.next())
            plan << q.value(0).toString();
    q.exec(QStringLiteral("reset enable_seqscan"));
    return plan.join(QLatin1Char('\n'));
}

// An older store: the tables before any upgrade, plus what `prepare` adds.
QSqlDatabase legacyStore(const QString &path, const QStringList &prepare = {})
{
    {
        // The connection lives in its own block, so no handle to it remains when removeDatabase
        // drops the name "legacy". Each call reuses that name. A file that cannot be created stops
        // the whole test run.
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("legacy"));
        d.setDatabaseName(path);
        if (!d.open())
            qFatal("cannot create %s", qPrintable(path));
        store::createLegacyTables(d);
        for (const QString &s : prepare)
            Sql::run(d, s);
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("legacy"));
    // The store's own connect reopens the file prepared above.
    return store::connect(path);
}

// Reports success as a bool instead of failing, so a statement the store should refuse can be
// asserted.
bool execOk(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    return q.exec(statement);
}

}  // namespace

class TestStoreSchema : public QObject {
    Q_OBJECT
private slots:
    void newStoreHasEveryTable()
    {
        TestStore s;
        QStringList tables;
        for (const QString &t : s.db().tables())
            tables << t.section(QLatin1Char('.'), -1);  // the server names them schema.table
        for (const char *t : {"goods", "class", "goodschange", "orderlist", "order_detail", "member", "discount",
                              "seller", "sales", "setting", "shop_info", "dx", "goodsIn", "wholesalers"})
            QVERIFY2(tables.contains(QString::fromLatin1(t), Qt::CaseInsensitive), t);
        // A new store is seeded with exactly one setting row and one shop row.
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from setting")).toInt(), 1);
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from shop_info")).toInt(), 1);
        QCOMPARE(s.scalar(QStringLiteral("select add_rate from setting")).toInt(), 1);
        // The administrator's password is a hash, checked like a password.
        const QString pass = s.scalar(QStringLiteral("select pass from seller where seller='admin' and admin=1")).toString();
        // The password check is case-sensitive: "Admin" fails against the hash of "admin".
        QVERIFY(pass.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(CheckPassword(QStringLiteral("admin"), pass));
        QVERIFY(!CheckPassword(QStringLiteral("Admin"), pass));
    }

    // Codes are looked up without regard to case; those look-ups keep an index.
    void caseBlindLookupsUseAnIndex_data()
    {
        // Each row pairs a case-blind look-up with the name of the index its plan must use.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("index");
        QTest::newRow("barcode") << u"SELECT * FROM goods WHERE upper(barcode)=upper('a1')"_s << u"ix_goods_barcode_upper"_s;
        QTest::newRow("goods number") << u"SELECT * FROM goods WHERE upper(goods_no)=upper('a1')"_s
                                      << u"ix_goods_no_upper"_s;
        QTest::newRow("card number") << u"SELECT * FROM member WHERE upper(card_id)=upper('a1')"_s
                                     << u"ix_member_card_upper"_s;
        QTest::newRow("operator") << u"SELECT pass FROM seller WHERE upper(seller)=upper('a1')"_s << u"ix_seller_upper"_s;
    }
    void caseBlindLookupsUseAnIndex()
    {
        QFETCH(QString, statement);
        QFETCH(QString, index);
        TestStore s;
        const QString plan = lookupPlan(s.db(), statement);
        QVERIFY2(plan.contains(index), qPrintable(plan));
    }

    void defaultsOfNewRows()
    {
        TestStore s;
        // Only card_id is given. The other columns take their defaults: no points (null), zero
        // exchange and visit counts, discount 100, status 1 and lunar 0.
        s.exec(QStringLiteral("insert into member(card_id) values('A1')"));
        QSqlQuery q(s.db());
        QVERIFY(q.exec(QStringLiteral("select addup, exchange, buy_times, discount, status, lunar from member")));
        QVERIFY(q.next());
        QVERIFY(q.value(0).isNull());  // a counter-made member has no points yet
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 100);
        QCOMPARE(q.value(4).toInt(), 1);
        QCOMPARE(q.value(5).toInt(), 0);
    }

    void widthsAndRangesRefused_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("ok");
        // Text lengths are counted in characters: 30 of one Chinese character fit the category
        // column of goods, and 31 do not. The class table takes 31, so the same field has
        // different widths in different tables.
        const QString cls31 = QString(31, QChar(u'类'));
        const QString cls30 = QString(30, QChar(u'类'));
        QTest::newRow("category of 31 into goods") << QStringLiteral("insert into goods(barcode,class_name) values('1','%1')").arg(cls31) << false;
        QTest::newRow("category of 30 into goods") << QStringLiteral("insert into goods(barcode,class_name) values('1','%1')").arg(cls30) << true;
        QTest::newRow("category of 31 into class") << QStringLiteral("insert into class values('%1')").arg(cls31) << true;
        // Stock 32767 is accepted, while 32768 and -32769 are refused; sold refuses 40000, and a
        // detail amount refuses 32768.
        QTest::newRow("stock 32767") << "insert into goods(barcode,bamount) values('1',32767)" << true;
        QTest::newRow("stock 32768") << "insert into goods(barcode,bamount) values('1',32768)" << false;
        QTest::newRow("stock -32769") << "insert into goods(barcode,bamount) values('1',-32769)" << false;
        QTest::newRow("sold 40000") << "insert into goods(barcode,sold) values('1',40000)" << false;
        QTest::newRow("barcode of 31") << QStringLiteral("insert into goods(barcode) values('%1')").arg(QString(31, QLatin1Char('9'))) << false;
        // Money columns take whole numbers only, and yes/no columns take only 0 and 1.
        QTest::newRow("money as a fraction") << "insert into goods(barcode,price) values('1',1.5)" << false;
        QTest::newRow("yes/no other than 0 and 1") << "insert into goods(barcode,ifdis) values('1',-1)" << false;
        QTest::newRow("detail amount 32768") << "insert into order_detail(order_id,amount) values('x',32768)" << false;
        QTest::newRow("member name of 11") << "insert into member(card_id,name) values('1','12345678901')" << false;
        QTest::newRow("duplicate card") << "insert into member(card_id) values('C1')" << false;
        QTest::newRow("reason of 13") << "insert into goodschange(reason) values('1234567890123')" << false;
    }
    void widthsAndRangesRefused()
    {
        QFETCH(QString, statement);
        QFETCH(bool, ok);
        TestStore s;
        // Card C1 is stored before every row, so the duplicate-card row has something to collide
        // with.
        s.exec(QStringLiteral("insert into member(card_id) values('C1')"));
        if (TestStore::onServer() && QByteArrayView(QTest::currentDataTag()) == "money as a fraction") {
            // The server's money column is a whole number by its type.
            QVERIFY(execOk(s.db(), statement));
            QCOMPARE(s.scalar(QStringLiteral("select price from goods")).toLongLong(), 2);
            return;
        }
        QCOMPARE(execOk(s.db(), statement), ok);
    }

    void upgradeLeavesCurrentStoreAlone()
    {
        if (TestStore::onServer())
            QSKIP("older layouts are brought up to date in store files only");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("db.mdb"));
        // dx present but member lacks every added column: nothing runs.
        QSqlDatabase db = legacyStore(path, {QStringLiteral("create table dx(user text, pass text)")});
        QVERIFY(!store::upgradeSchema(db));
        QVERIFY(!columns(db, QStringLiteral("member")).contains(QStringLiteral("status")));
        QVERIFY(!db.tables().contains(QStringLiteral("sales")));
        store::close();
    }

    void upgradeOfOlderStore()
    {
        if (TestStore::onServer())
            QSKIP("older layouts are brought up to date in store files only");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("db.mdb"));
        // A member row from before the upgrade gets the new columns filled: status 1, discount 100
        // and lunar 0.
        QSqlDatabase db = legacyStore(path, {QStringLiteral("insert into member(card_id,addup) values('M1',5)")});
        QVERIFY(store::upgradeSchema(db));
        QVERIFY(db.tables().contains(QStringLiteral("dx")));
        QVERIFY(columns(db, QStringLiteral("member")).contains(QStringLiteral("remark")));
        QVERIFY(columns(db, QStringLiteral("orderlist")).contains(QStringLiteral("Sales_id")));
        QVERIFY(columns(db, QStringLiteral("goods")).contains(QStringLiteral("price2")));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select status, discount, lunar from member where card_id='M1'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 100);
        QCOMPARE(q.value(2).toInt(), 0);
        // The next start finds dx and changes nothing.
        QVERIFY(!store::upgradeSchema(db));
        store::close();
    }

    void memberBlockStopsAtFirstFailure()
    {
        if (TestStore::onServer())
            QSKIP("older layouts are brought up to date in store files only");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("db.mdb"));
        // status already exists, so adding it fails. The member steps after it (fromdate, remark)
        // do not run, while mtype, added before it, stays. The upgrade as a whole still reports a
        // change.
        QSqlDatabase db = legacyStore(path, {QStringLiteral("alter table member add column status integer")});
        QVERIFY(store::upgradeSchema(db));
        const QStringList cols = columns(db, QStringLiteral("member"));
        QVERIFY(!cols.contains(QStringLiteral("fromdate")));
        QVERIFY(!cols.contains(QStringLiteral("remark")));
        QVERIFY(cols.contains(QStringLiteral("mtype")));  // an earlier step still ran
        store::close();
    }

    void existingTablesSkippedLaterStepsRun()
    {
        if (TestStore::onServer())
            QSKIP("older layouts are brought up to date in store files only");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("db.mdb"));
        // Both tables exist beforehand, so each keeps its own columns: goodschange keeps only x,
        // and sales keeps its extra column. The steps after them still add wholesalers, goodsIn,
        // price2 and remark.
        QSqlDatabase db = legacyStore(path, {QStringLiteral("create table goodschange(x integer)"),
                                             QStringLiteral("create table sales(sales_id integer, keep text)")});
        QVERIFY(store::upgradeSchema(db));
        QCOMPARE(columns(db, QStringLiteral("goodschange")), QStringList{QStringLiteral("x")});
        QVERIFY(columns(db, QStringLiteral("sales")).contains(QStringLiteral("keep")));
        QVERIFY(db.tables().contains(QStringLiteral("wholesalers")));
        QVERIFY(db.tables().contains(QStringLiteral("goodsIn")));
        QVERIFY(columns(db, QStringLiteral("goods")).contains(QStringLiteral("price2")));
        QVERIFY(columns(db, QStringLiteral("member")).contains(QStringLiteral("remark")));
        store::close();
    }

    void openFailures()
    {
        if (TestStore::onServer())
            QSKIP("about missing and damaged store files; the server's start failures are in tst_serverstore");
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("db.mdb"));
        // Opening a path that does not exist throws.
        QVERIFY_THROWS_EXCEPTION(StoreError, store::open(missing));
        QVERIFY(!QFile::exists(missing));  // a missing store is not created
        QFile junk(missing);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // A file of 4096 'x' bytes is refused by both open and dataModuleCreate.
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY_THROWS_EXCEPTION(StoreError, store::open(missing));
        QVERIFY_THROWS_EXCEPTION(StoreError, store::dataModuleCreate(missing));
        // An empty SQLite file is a database but not a store.
        const QString empty = dir.filePath(QStringLiteral("empty.mdb"));
        QFile e(empty);
        QVERIFY(e.open(QIODevice::WriteOnly));
        e.close();
        QVERIFY_THROWS_EXCEPTION(StoreError, store::open(empty));
    }

    // A store holding one receipt serial twice opens and keeps serial
    // look-ups indexed; the duplicates are found, and once cleared the
    // serials are kept unique again.
    void duplicateReceiptSerials()
    {
        TestStore s;
        QVERIFY(store::receiptSerialsUnique(s.db()));
        QCOMPARE(store::duplicateReceiptSerials(s.db()).serials, 0);
        // The unique index is dropped so duplicate serials can be written. Serial …01 is written
        // twice, …02 once and …03 three times.
        s.exec(QStringLiteral("drop index ux_orderlist_id"));
        for (const char *id : {"24010100001", "24010100001", "24010100002", "24010100003", "24010100003", "24010100003"})
            s.exec(QStringLiteral("insert into orderlist(order_id,total_money,date) values('%1',1,'2024-01-01')")
                       .arg(QLatin1String(id)));
        store::close();
        // Reopening finds the duplicates and keeps serial look-ups on a plain, non-unique index.
        QSqlDatabase db = store::open(s.location());
        QVERIFY(!store::receiptSerialsUnique(db));
        QVERIFY(store::engineOf(db).hasIndex(db, QStringLiteral("ix_orderlist_id")));
        const QString serialLookup = QStringLiteral("select 1 from orderlist where order_id='24010100002'");
        QVERIFY2(lookupPlan(db, serialLookup).contains(QStringLiteral("ix_orderlist_id")), qPrintable(lookupPlan(db, serialLookup)));
        const store::DuplicateSerials d = store::duplicateReceiptSerials(db);
        QCOMPARE(d.serials, 2);
        // Two serials are repeated, and 2 + 3 = 5 receipts carry them. The single receipt of …02
        // is not counted. The sample lists the repeated serials in order.
        QCOMPARE(d.receipts, 5);
        QCOMPARE(d.sample, (QStringList{QStringLiteral("24010100001"), QStringLiteral("24010100003")}));
        QVERIFY(store::duplicateSerialsText(d).startsWith(
            QStringLiteral("数据库中有 2 个小票流水号重复，共涉及 5 张小票（例如 24010100001、24010100003）。")));
        // Keeps the first row of each serial and deletes the rest.
        s.exec(QStringLiteral("delete from orderlist where rowid not in (select min(rowid) from orderlist group by order_id)"));
        QCOMPARE(store::duplicateReceiptSerials(db).serials, 0);
        QVERIFY(store::receiptSerialsUnique(db));
        // Once the check reports unique serials again, the plain index is gone.
        QVERIFY(!store::engineOf(db).hasIndex(db, QStringLiteral("ix_orderlist_id")));
    }

    // The day sums agree with the receipts and lines they stand for after
    // every kind of write: lines before or after their receipt, a serial
    // two receipts share, days and amounts missing, moves, deletes.
    void daySumsFollowEveryWrite()
    {
        TestStore s;
        // kept reads the trigger-kept day sums, skipping zero rows. plain recomputes them from the
        // receipts, skipping receipts without a date and days whose line amounts sum to zero.
        // Lines join by serial, so a line counts for every receipt sharing its serial.
        const auto kept = [&] {
            return s.joined(u"select date||'|'||receipts||'|'||takings||'|'||cost from sales_day where receipts<>0 order by date"_s)
                   + u" / "_s
                   + s.joined(u"select date||'|'||quantity from sales_day where quantity<>0 order by date"_s);
        };
        const auto plain = [&] {
            return s.joined(u"select date||'|'||count(*)||'|'||coalesce(sum(total_money),0)||'|'||coalesce(sum(total_cost),0)"
                            " from orderlist where date is not null group by date order by date"_s)
                   + u" / "_s
                   + s.joined(u"select o.date||'|'||sum(d.amount) from orderlist o join order_detail d on d.order_id=o.order_id"
                              " where o.date is not null group by o.date having sum(d.amount)<>0 order by o.date"_s);
        };
        // A plain index replaces the unique one, so serial A can sit on two receipts on different
        // days.
        s.exec(u"drop index ux_orderlist_id"_s);
        s.exec(u"create index ix_orderlist_id on orderlist(order_id)"_s);
        const QString steps[] = {
            u"insert into order_detail(order_id,barcode,amount) values('A','g1',2)"_s,
            u"insert into orderlist(order_id,date,total_money,total_cost) values('A','2026-01-05',10000,6000)"_s,
            u"insert into orderlist(order_id,date,total_money,total_cost) values('B','2026-01-05',20000,15000)"_s,
            u"insert into order_detail(order_id,barcode,amount) values('B','g1',3)"_s,
            u"insert into order_detail(order_id,barcode,amount) values('B','g2',4)"_s,
            u"insert into orderlist(order_id,date,total_money,total_cost) values('A','2026-01-06',5000,3000)"_s,
            u"insert into order_detail(order_id,barcode,amount) values('A','g3',1)"_s,
            u"insert into orderlist(order_id,date,total_money,total_cost) values('C',null,7000,1000)"_s,
            u"insert into order_detail(order_id,barcode,amount) values('C','g1',9)"_s,
            u"insert into order_detail(order_id,barcode,amount) values('B','g4',null)"_s,
            u"insert into orderlist(order_id,date,total_money,total_cost) values('R','2026-01-06',-5000,-3000)"_s,
            u"insert into order_detail(order_id,barcode,amount) values('R','g1',-1)"_s,
            u"insert into orderlist(order_id,date) values('N','2026-01-07')"_s,
            u"update orderlist set date='2026-02-01', total_money=25000 where order_id='B'"_s,
            u"update orderlist set date='2026-01-08' where order_id='C'"_s,
            u"update order_detail set amount=5 where order_id='B' and barcode='g1'"_s,
            u"update order_detail set order_id='A' where order_id='C'"_s,
            u"update orderlist set order_id='D' where order_id='A' and date='2026-01-06'"_s,
            u"delete from order_detail where barcode='g2'"_s,
            u"delete from orderlist where order_id='A'"_s,
            u"delete from order_detail where order_id='A'"_s,
        };
        for (const QString &step : steps) {
            s.exec(step);
            QCOMPARE(kept(), plain());
        }
        // The final state traced: 01-06 holds D (5000/3000, renamed from the second A) and R
        // (-5000/-3000), two receipts netting 0. N has no money, so 01-07 shows zeros. C moved to
        // 01-08. B moved to 02-01 at 25000. Line quantities: R's -1 on 01-06, and B's 5 on 02-01,
        // since its null line adds nothing.
        QCOMPARE(kept(), u"2026-01-06|2|0|0,2026-01-07|1|0|0,2026-01-08|1|7000|1000,2026-02-01|1|25000|15000"
                          " / 2026-01-06|-1,2026-02-01|5"_s);
        // Made again from the receipts, the sums are the same.
        const QString before = kept();
        store::rebuildDaySums(s.db());
        QCOMPARE(kept(), before);
        // A store that lacks them (an older one) gets them at open, whole.
        store::dropDaySumTriggers(s.db());
        s.exec(u"insert into orderlist(order_id,date,total_money,total_cost) values('E','2026-03-01',100,50)"_s);
        QCOMPARE_NE(kept(), plain());
        store::close();
        QSqlDatabase db = store::open(s.location());
        QVERIFY(store::daySumsInPlace(db));
        QCOMPARE(kept(), plain());
        // Deleting every row leaves no nonzero day rows, so both halves of kept are empty.
        s.exec(u"delete from order_detail"_s);
        s.exec(u"delete from orderlist"_s);
        QCOMPARE(kept(), u" / "_s);
        if (TestStore::onServer()) {
            // The server empties a table at once, without its row triggers.
            s.exec(u"insert into orderlist(order_id,date,total_money,total_cost) values('F','2026-03-02',100,50)"_s);
            s.exec(u"insert into order_detail(order_id,barcode,amount) values('F','g1',3)"_s);
            // Truncating either table must also leave the sums matching the receipts.
            s.exec(u"truncate order_detail"_s);
            QCOMPARE(kept(), plain());
            s.exec(u"truncate orderlist"_s);
            QCOMPARE(kept(), plain());
        }
    }

    // What is not a store is recognised before anything is written into it:
    // an empty file or another program's database stays as it was.
    void notAStoreIsLeftAsItWas()
    {
        if (TestStore::onServer())
            QSKIP("about files that are not stores; the server's start failures are in tst_serverstore");
        QTemporaryDir dir;
        const QString empty = dir.filePath(QStringLiteral("db.mdb"));
        QFile e(empty);
        QVERIFY(e.open(QIODevice::WriteOnly));
        e.close();
        const QString foreign = dir.filePath(QStringLiteral("other.db"));
        {
            // A database written by another program: one table, notes, holding one row.
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            d.setDatabaseName(foreign);
            QVERIFY(d.open());
            QVERIFY(execOk(d, QStringLiteral("CREATE TABLE notes(x TEXT)")));
            QVERIFY(execOk(d, QStringLiteral("INSERT INTO notes VALUES('keep')")));
            d.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        for (const QString &path : {empty, foreign}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray before = f.readAll();
            f.close();
            // Both open and dataModuleCreate are tried on each file, and each must throw a
            // NotAStore error.
            for (int how = 0; how < 2; ++how) {
                try {
                    if (how == 0)
                        store::open(path);
                    else
                        store::dataModuleCreate(path);
                    QFAIL("opened what is not a store");
                } catch (const StoreError &err) {
                    QCOMPARE(err.kind(), StoreError::Kind::NotAStore);
                }
            }
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Each file's bytes are unchanged, and no SQLite write-ahead log (-wal file) has been
            // created beside it.
            QCOMPARE(f.readAll(), before);
            QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        }
    }

    // A new store and its journal are for the owner only, whatever the umask.
    void newStoreIsOwnerOnly()
    {
        if (TestStore::onServer())
            QSKIP("about the permissions of the store file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("db.mdb"));
        // With the umask cleared, the process puts no limit of its own on the mode of new files,
        // so the owner-only result must come from the store.
        const mode_t oldMask = ::umask(0);
        store::NewStore options;
        options.adminPassword = QStringLiteral("admin");
        store::create(path, options);
        {
            QSqlDatabase d = store::open(path, QStringLiteral("fresh"));
            // A write creates the -wal and -shm files beside the store, so their permissions can
            // be checked too.
            QVERIFY(execOk(d, QStringLiteral("INSERT INTO class(class_name) VALUES('感冒药')")));
            const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
            for (const QString &f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
                QVERIFY2(QFile::exists(f), qPrintable(f));
                // Qt's User bits describe the current user, which here is the owner. They are
                // masked out, and the remaining bits must be exactly owner read and write.
                QCOMPARE(QFile::permissions(f) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
            }
        }
        store::close(QStringLiteral("fresh"));
        ::umask(oldMask);
    }

    void walAndSecondConnection()
    {
        TestStore s;
        // Only a SQLite store reports a journal mode. It must be WAL.
        if (!TestStore::onServer())
            QCOMPARE(s.scalar(QStringLiteral("pragma journal_mode")).toString(), QStringLiteral("wal"));
        // A second counter on the same store sees the first one's writes.
        QSqlDatabase other = store::open(s.location(), QStringLiteral("counter2"));
        s.exec(QStringLiteral("insert into class values('感冒药')"));
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("select count(*) from class")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // The query and the handle are cleared first, so the named connection is no longer in use
        // when store::close removes it.
        q = QSqlQuery();
        other = QSqlDatabase();
        store::close(QStringLiteral("counter2"));
    }

    // A read beside the caller's runs on a connection and thread of its own,
    // gone afterwards; inside an action it runs on the action's connection,
    // the only one that sees the action's writes; its failure reaches wait().
    void sideReadOnItsOwnConnection()
    {
        TestStore s;
        s.exec(QStringLiteral("insert into class values('感冒药')"));
        const QStringList before = QSqlDatabase::connectionNames();
        // aside is set only when the read ran on a connection other than the caller's and on a
        // thread other than the main one.
        const auto classesBeside = [&](bool *aside) {
            QStringList seen;
            SideRead read(s.db(), [&](const QSqlDatabase &side) {
                *aside = side.connectionName() != s.db().connectionName()
                         && QThread::currentThread() != QCoreApplication::instance()->thread();
                forEachRow(side, QStringLiteral("select class_name from class order by class_name"), {},
                           [&](const RowView &r) { seen << QString::fromUtf8(r.utf8(0)); });
            });
            read.wait();
            return seen;
        };
        bool aside = false;
        QCOMPARE(classesBeside(&aside), QStringList{QStringLiteral("感冒药")});
        QVERIFY(aside);
        // The same connection names as before show that the side connection was removed after the
        // read.
        QCOMPARE(QSqlDatabase::connectionNames(), before);
        {
            Transaction tx(s.db());
            s.exec(QStringLiteral("insert into class values('止咳药')"));
            // The uncommitted insert is visible only on the transaction's connection. The read
            // therefore runs there and sees both classes, and aside stays false.
            QCOMPARE(classesBeside(&aside), (QStringList{QStringLiteral("感冒药"), QStringLiteral("止咳药")}));
            QVERIFY(!aside);
        }
        SideRead failing(s.db(), [](const QSqlDatabase &side) { readRows(side, QStringLiteral("select nothing from nowhere")); });
        // The worker's store error is rethrown by wait().
        QVERIFY_THROWS_EXCEPTION(StoreError, failing.wait());
    }

    // The grid reader gives the values the driver gives, sees the writes of
    // its own open transaction and reports the engine's refusals by kind.
    void readRowsLikeTheDriver()
    {
        TestStore s;
        s.exec(QStringLiteral("insert into goods(barcode,name,price,bamount,in_date) values('A1','感冒灵',125000,3,'2024-03-05')"));
        s.exec(QStringLiteral("insert into goods(barcode,name,bamount) values('A2',NULL,0)"));
        QStringList names;
        // The date argument is bound to the placeholder. Names receives the result's column names,
        // including the alias quarter.
        const QList<QVariantList> rows = readRows(s.db(),
            QStringLiteral("select barcode,name,price,bamount,price/4.0 as quarter from goods where in_date>=? or name is null order by barcode"),
            {QDate(2024, 3, 5)}, &names);
        QCOMPARE(names.join(u','), QStringLiteral("barcode,name,price,bamount,quarter"));
        QCOMPARE(rows.size(), 2);
        // Integers come back as qint64, and price/4.0 as a double: 125000 / 4.0 = 31250.0.
        QCOMPARE(rows[0], (QVariantList{QStringLiteral("A1"), QStringLiteral("感冒灵"), qint64(125000), qint64(3), 31250.0}));
        QVERIFY(rows[1][1].isNull());
        QSqlQuery q(s.db());
        QVERIFY(q.exec(QStringLiteral("select barcode,name,price,bamount from goods order by barcode")) && q.next());
        for (int c = 0; c < 4; ++c)
            QCOMPARE(rows[0][c], q.value(c));
        // Clearing the query releases its statement before the transaction below starts.
        q = QSqlQuery();

        {
            Transaction tx(s.db());
            s.exec(QStringLiteral("insert into class values('B')"));
            // Inside the open transaction, readRows sees the insert. The transaction is never
            // committed, so it is rolled back when tx goes out of scope, and the next read finds
            // nothing.
            QCOMPARE(readRows(s.db(), QStringLiteral("select class_name from class")).size(), 1);
        }
        QCOMPARE(readRows(s.db(), QStringLiteral("select class_name from class")).size(), 0);

        const struct {
            QString statement;
            StoreError::Kind kind;
        } refused[] = {{QStringLiteral("select nothing from nowhere"), StoreError::Kind::Other},
                       {QStringLiteral("insert into goods(barcode) values('A1') returning barcode"), StoreError::Kind::Unique},
                       {QStringLiteral("insert into goods(barcode,bamount) values('A3',99999) returning barcode"),
                        StoreError::Kind::Constraint}};
        for (const auto &r : refused) {
            try {
                readRows(s.db(), r.statement);
                QFAIL(qPrintable(r.statement));
            } catch (const StoreError &e) {
                QCOMPARE(e.kind(), r.kind);
            }
        }
    }

    void transactionRollsBackUnlessCommitted()
    {
        TestStore s;
        try {
            Transaction tx(s.db());
            s.exec(QStringLiteral("insert into class values('A')"));
            // The stock value is out of range, so this throws before commit. Destroying tx without
            // a commit rolls back the class insert too.
            Sql::run(s.db(), QStringLiteral("insert into goods(barcode,bamount) values('1',99999)"));
            tx.commit();
        } catch (const StoreError &e) {
            QCOMPARE(e.kind(), StoreError::Kind::Constraint);
        }
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from class")).toInt(), 0);
        {
            Transaction tx(s.db());
            s.exec(QStringLiteral("insert into class values('B')"));
            tx.commit();
        }
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from class")).toInt(), 1);
    }

    void monthTotal_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<qint64>("raw");
        // Any day picks its whole month: November is 10000 + 20000, and December includes its
        // 31st. The receipts f and g fall in November but carry other sales ids, so they add
        // nothing.
        QTest::newRow("november") << QDate(2025, 11, 15) << qint64(10000 + 20000);
        QTest::newRow("december to the 31st") << QDate(2025, 12, 1) << qint64(40000 + 80000);
        QTest::newRow("january") << QDate(2026, 1, 31) << qint64(160000);
        QTest::newRow("empty month") << QDate(2025, 10, 1) << qint64(0);
    }
    void monthTotal()
    {
        QFETCH(QDate, month);
        QFETCH(qint64, raw);
        TestStore s;
        s.exec(QStringLiteral("insert into sales(sales_No,sales_name,amount) values('01','王',0)"));
        const char *rows[] = {
            "('a','2025-11-01',10000,1)", "('b','2025-11-30',20000,1)", "('c','2025-12-01',40000,1)",
            "('d','2025-12-31',80000,1)", "('e','2026-01-01',160000,1)", "('f','2025-11-15',99999,2)",
            "('g','2025-11-15',99999,0)"};
        for (const char *r : rows)
            s.exec(QStringLiteral("insert into orderlist(order_id,date,total_money,Sales_id) values") + QString::fromLatin1(r));
        // raw() gives the stored whole-number amount.
        QCOMPARE(store::salesMonthTotal(s.db(), 1, month).raw(), raw);
    }

    void remarkText()
    {
        // Twenty of one Chinese character are cut to 15. With a leading "a", the text is cut to
        // "a" plus 14. Short text is returned as it is.
        QCOMPARE(store::stockChangeRemarkText(QString(20, QChar(u'药'))), QString(15, QChar(u'药')));
        QCOMPARE(store::stockChangeRemarkText(QStringLiteral("a") + QString(20, QChar(u'药'))),
                 QStringLiteral("a") + QString(14, QChar(u'药')));
        QCOMPARE(store::stockChangeRemarkText(QStringLiteral("short")), QStringLiteral("short"));
    }

    void passwords()
    {
        const QString h = HashPassword(QString());
        // An empty password hashes and checks, but a single space does not match it.
        QVERIFY(CheckPassword(QString(), h));
        QVERIFY(!CheckPassword(QStringLiteral(" "), h));
        QVERIFY(HashPassword(QStringLiteral("x")) != HashPassword(QStringLiteral("x")));  // salted
        // An older store's scrambled value still signs in, and asks for a rehash.
        const QString old = ScramblePassword(QStringLiteral("密码1"));
        QVERIFY(CheckPassword(QStringLiteral("密码1"), old));
        QVERIFY(!CheckPassword(QStringLiteral("密码2"), old));
        QVERIFY(NeedsRehash(old));
        QVERIFY(!NeedsRehash(h));
        // Scrambling twice gives back the input.
        QCOMPARE(ScramblePassword(ScramblePassword(QStringLiteral("abc"))), QStringLiteral("abc"));
    }
};

// Uses QCoreApplication, since these tests need no widgets.
QTEST_GUILESS_MAIN(TestStoreSchema)
#include "tst_store.moc"
