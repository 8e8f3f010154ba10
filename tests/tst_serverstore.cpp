// The store on a database server: what a shop on several PCs meets. Runs
// only against the test server (the _pg run); skipped on its own.
#include "common/password.h"
#include "store/engine.h"
#include "store/journal.h"
#include "store/store.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTest>
#include <memory>
#include <vector>
#include <optional>

namespace {

// Returns the kind of the StoreError thrown when opening `location` under the connection name
// "probe". If the open succeeds, the connection is closed again and Other is returned, so Other
// covers both a successful open and an error of that kind.
StoreError::Kind openKind(const QString &location)
{
    try {
        store::open(location, QStringLiteral("probe"));
    } catch (const StoreError &e) {
        return e.kind();
    }
    store::close(QStringLiteral("probe"));
    return StoreError::Kind::Other;
}

}  // namespace

// Each private slot is one test function, run by QTest in the order declared. Every test here
// needs the test server.
class TestServerStore : public QObject {
    Q_OBJECT
private slots:
    // QTest runs init before every test function. Without the test server, each test is skipped
    // rather than failed.
    void init()
    {
        if (!TestStore::onServer())
            QSKIP("needs the test server");
    }

    // Each bad location gets its own Chinese message at start, never a crash.
    void badLocations_data()
    {
        // The expected kind is stored as an int, so this column needs no metatype registered for
        // the enum.
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("passwords");
        const QString dir = TestStore::serverDir();
        // The socket directory does not exist, so no connection can be made, and the open must
        // report Unreachable. The password text is empty for this row.
        QTest::newRow("server down") << QStringLiteral("postgresql:///pharmacy_tests?host=/nonexistent/socket&user=postgres")
                                     << int(StoreError::Kind::Unreachable)
                                     << QStringLiteral("无法连接数据库服务器！请检查网络连接和服务器是否已开启。") << QString();
        // The password text uses the .pgpass form host:port:database:user:password with wildcards.
        // Here it gives pwuser the wrong password, so the server refuses the login.
        QTest::newRow("wrong password") << QStringLiteral("postgresql://pwuser@/pharmacy_tests?host=%1").arg(dir)
                                        << int(StoreError::Kind::Login)
                                        << QStringLiteral("数据库服务器拒绝登录！请检查用户名和密码文件（.pgpass）。")
                                        << QStringLiteral("*:*:*:pwuser:wrong\n");
        QTest::newRow("no such database") << QStringLiteral("postgresql:///no_such_db?host=%1&user=postgres").arg(dir)
                                          << int(StoreError::Kind::NoDatabase)
                                          << QStringLiteral("数据库服务器上没有指定的数据库！请检查数据路径。") << QString();
        // The location itself carries the password "right", the same one the password file gives
        // pwuser in the next test. It is still refused, with the Location kind and its own
        // message.
        QTest::newRow("password in the location")
            << QStringLiteral("postgresql://pwuser:right@/pharmacy_tests?host=%1").arg(dir) << int(StoreError::Kind::Location)
            << QStringLiteral("数据路径中不能写密码！请把密码写入密码文件（.pgpass）。") << QString();
    }
    void badLocations()
    {
        QFETCH(QString, location);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, passwords);
        // Holds the row's password-file text for the whole test function. Rows without one pass an
        // empty text.
        const ServerPasswords pass(passwords.toUtf8());
        try {
            // The open must throw. Reaching QFAIL means the bad location was accepted.
            store::dataModuleCreate(location, QStringLiteral("probe"));
            QFAIL("opened");
        } catch (const StoreError &e) {
            QCOMPARE(int(e.kind()), kind);
            // openErrorText turns the error and the location into the message the shop sees. Each
            // row expects its own exact text.
            QCOMPARE(store::openErrorText(e, location), message);
        }
        // A failed open must leave no Qt connection registered under "probe".
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("probe")));
    }

    // The password comes from the password file. An empty database is no
    // store until the shop makes one with its own administrator (no
    // built-in account); a database with other tables is not a store and is
    // left alone.
    void emptyDatabaseWaitsForTheShopsStore()
    {
        // Drop first, so leftovers from an earlier run don't change the result. Then recreate the
        // schema owned by pwuser, so that pwuser can make the store's tables in it.
        TestStore::serverExec(QStringLiteral("DROP SCHEMA IF EXISTS first_start CASCADE"));
        TestStore::serverExec(QStringLiteral("CREATE SCHEMA first_start AUTHORIZATION pwuser"));
        // Kept in an optional so the password file can be ended with reset() before the schema is
        // dropped below.
        std::optional<ServerPasswords> pass(std::in_place, "*:*:*:pwuser:right\n");
        // The libpq option sets search_path to first_start (%3D is an encoded '='). The store's
        // tables are therefore looked for and made in that schema.
        const QString location = QStringLiteral("postgresql://pwuser@/pharmacy_tests?host=%1&options=-csearch_path%3Dfirst_start")
                                     .arg(TestStore::serverDir());
        try {
            store::dataModuleCreate(location, QStringLiteral("first"));
            QFAIL("an empty database opened");
        } catch (const StoreError &e) {
            QCOMPARE(e.kind(), StoreError::Kind::EmptyStore);
            QVERIFY(store::openErrorText(e, location).startsWith(QStringLiteral("服务器上的数据库还是空的！")));
        }
        // Refusing an empty database must not leave the "first" connection behind.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("first")));
        store::NewStore shop;
        shop.adminName = QStringLiteral("店长");
        shop.adminPassword = QStringLiteral("chosen");
        // The store is made only by this explicit call, with the administrator the shop chose.
        // After it, the same location opens.
        store::create(location, shop);
        QSqlDatabase db = store::dataModuleCreate(location, QStringLiteral("first"));
        QSqlQuery q(db);
        // Exactly one administrator row must exist. Its stored pass is checked through
        // CheckPassword, not compared with "chosen" as text.
        QVERIFY(q.exec(QStringLiteral("select pass from seller where admin=1")) && q.next());
        QVERIFY(CheckPassword(QStringLiteral("chosen"), q.value(0).toString()));
        QVERIFY(!q.next());
        // Release the query and the database handle first, so no object still refers to the
        // "first" connection when it is closed.
        q = QSqlQuery();
        db = QSqlDatabase();
        store::close(QStringLiteral("first"));
        // The second start opens what the first made.
        store::open(location, QStringLiteral("first"));
        store::close(QStringLiteral("first"));
        // End the password file before dropping the schema, which runs through serverExec rather
        // than as pwuser.
        pass.reset();
        TestStore::serverExec(QStringLiteral("DROP SCHEMA first_start CASCADE"));

        TestStore::serverExec(QStringLiteral("DROP SCHEMA IF EXISTS not_a_store CASCADE"));
        TestStore::serverExec(QStringLiteral("CREATE SCHEMA not_a_store"));
        // A table that belongs to no store makes the schema a database with other tables, which
        // must be refused and left as is.
        TestStore::serverExec(QStringLiteral("CREATE TABLE not_a_store.other(x int)"));
        const QString other = TestStore::serverLocation(QStringLiteral("not_a_store"));
        try {
            store::dataModuleCreate(other, QStringLiteral("probe"));
            QFAIL("opened");
        } catch (const StoreError &e) {
            QCOMPARE(e.kind(), StoreError::Kind::NotAStore);
            QCOMPARE(store::openErrorText(e, other), QStringLiteral("指定的数据库不是本系统的数据库！请检查数据路径。"));
        }
        // store::open must classify this database the same way dataModuleCreate does.
        QCOMPARE(openKind(other), StoreError::Kind::NotAStore);
        TestStore::serverExec(QStringLiteral("DROP SCHEMA not_a_store CASCADE"));

        // A schema whose name keeps its capitals: opening finds the triggers
        // and indexes it made and makes nothing again.
        TestStore::serverExec(QStringLiteral("DROP SCHEMA IF EXISTS \"ShopA\" CASCADE"));
        TestStore::serverExec(QStringLiteral("CREATE SCHEMA \"ShopA\""));
        // %22 is an encoded double quote, so the schema name reaches the server quoted and keeps
        // its capital letters.
        const QString capitals = TestStore::serverLocation(QStringLiteral("%22ShopA%22"));
        store::create(capitals, store::NewStore{});
        {
            // Scoped, so that d is gone before the connection is closed below.
            QSqlDatabase d = store::open(capitals, QStringLiteral("capitals"));
            // Reads what the server actually holds for this schema. Opening must have found the
            // objects create made, under their own names.
            const store::Catalog now = store::engineOf(d).catalog(d);
            QVERIFY(now.tables.contains(QStringLiteral("goods")));
            QVERIFY(now.indexes.contains(QStringLiteral("ix_journal_time")));
            QVERIFY(now.triggers.contains(QStringLiteral("tr_goods_key_log_update")));
            QVERIFY(store::daySumsInPlace(d));
        }
        store::close(QStringLiteral("capitals"));
        TestStore::serverExec(QStringLiteral("DROP SCHEMA \"ShopA\" CASCADE"));
    }

    // Counters ringing up and taking back goods while the office stocks in
    // and writes off the same goods, each a process of its own: no stock
    // movement lost, no serial shared, no receipt without its lines, and the
    // journal's chain whole.
    void countersAtOnce()
    {
        // Seeds two goods with 1000 boxes each: W1, and S1 with ten loose units per box. It also
        // seeds member M1 and one salesperson, which all workers act on.
        TestStore s;
        s.exec(QStringLiteral("insert into goods(barcode,name,bamount,samount,btos,sold) values('W1','整盒',1000,0,0,0)"));
        s.exec(QStringLiteral("insert into goods(barcode,name,bamount,samount,btos,sold) values('S1','拆零',1000,0,10,0)"));
        s.exec(QStringLiteral("insert into member(card_id,addup,buy_times) values('M1',0,0)"));
        s.exec(QStringLiteral("insert into sales(sales_No,sales_name,amount) values('01','王',0)"));
        // Each worker process performs this many actions of its kind.
        const int each = 15;
        // Eight workers run at once: four sell, two take back, one stocks in and one writes off.
        const QStringList kinds{QStringLiteral("sale"),   QStringLiteral("sale"),    QStringLiteral("sale"),
                                QStringLiteral("sale"),   QStringLiteral("return"),  QStringLiteral("return"),
                                QStringLiteral("stockin"), QStringLiteral("change")};
        // The saleworker program is expected next to this test executable. Its arguments are the
        // store location, the action count and the kind.
        const QString worker = QCoreApplication::applicationDirPath() + QStringLiteral("/saleworker");
        std::vector<std::unique_ptr<QProcess>> running;
        for (const QString &kind : kinds) {
            running.push_back(std::make_unique<QProcess>());
            // The workers' error output goes straight to the test's own stderr, so their failures
            // are visible.
            running.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            running.back()->start(worker, {s.location(), QString::number(each), kind});
        }
        // All workers are started before any is awaited, so they run concurrently. Each gets up to
        // two minutes.
        for (const auto &p : running)
            p->waitForFinished(120000);
        for (const auto &p : running) {
            // Every worker must have ended by itself, without crashing and with exit code 0.
            QCOMPARE(p->state(), QProcess::NotRunning);
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        // With 15 per worker: sold 60, returned 30, stockedIn 15, changed 15, giving 90 receipts.
        const int sold = int(kinds.count(QStringLiteral("sale"))) * each;
        const int returned = int(kinds.count(QStringLiteral("return"))) * each;
        const int stockedIn = int(kinds.count(QStringLiteral("stockin"))) * each;
        const int changed = int(kinds.count(QStringLiteral("change"))) * each;
        const int receipts = sold + returned;
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), receipts);
        // As many distinct receipt ids as receipts means no two workers got the same serial.
        QCOMPARE(s.scalar(QStringLiteral("select count(distinct order_id) from orderlist")).toInt(), receipts);
        // Take-backs are the receipts with a negative total. There must be exactly 30.
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from orderlist where total_money<0")).toInt(), returned);
        // Every receipt must have exactly its two lines, never fewer or more.
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from orderlist o where (select count(*) from order_detail d"
                                         " where d.order_id=o.order_id)<>2")).toInt(), 0);
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from order_detail")).toInt(), 2 * receipts);
        // Each stock-in adds 5 boxes and each write-off removes 1: 1000 − 60 + 30 + 75 − 15 =
        // 1030.
        QCOMPARE(s.scalar(QStringLiteral("select bamount from goods where barcode='W1'")).toInt(),
                 1000 - sold + returned + 5 * stockedIn - changed);
        QCOMPARE(s.scalar(QStringLiteral("select sold from goods where barcode='W1'")).toInt(), sold);
        // Two loose units per sale and per return out of boxes of ten.
        QCOMPARE(s.scalar(QStringLiteral("select bamount*10+samount from goods where barcode='S1'")).toInt(),
                 10000 - 2 * sold + 2 * returned + 30 * stockedIn);
        // Loose units must stay below one box, here 390 boxes and 0 left over.
        QVERIFY(s.scalar(QStringLiteral("select samount from goods where barcode='S1'")).toInt() < 10);
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from goodschange")).toInt(), changed);
        // Take-backs count as purchases too, so buy_times is 90.
        QCOMPARE(s.scalar(QStringLiteral("select buy_times from member where card_id='M1'")).toInt(), receipts);
        // Each sale adds 20 and each take-back removes 20: (60 − 30) × 20 = 600.
        QCOMPARE(s.scalar(QStringLiteral("select addup from member where card_id='M1'")).toDouble(), double(sold - returned) * 20);
        // Only sales add to the salesperson's amount: 60 × 200000 = 12000000.
        QCOMPARE(s.scalar(QStringLiteral("select amount from sales where sales_id=1")).toLongLong(), qint64(sold) * 200000);
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from journal where kind='%1'").arg(journal::kReturn)).toInt(), returned);
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from journal where kind='%1'").arg(journal::kStockChange)).toInt(),
                 changed);
        // The journal written by eight concurrent writers must still pass its chain check.
        QVERIFY(journal::verify(s.db()).ok());
    }

    // A read keeps all its rows while other statements run on the same
    // connection: the savepoints of an action, writes in the loop over them.
    void readsKeepTheirRows()
    {
        TestStore s;
        for (const char *c : {"A", "B", "C", "D"})
            s.exec(QStringLiteral("insert into class values('%1')").arg(QLatin1String(c)));
        // Reads the four classes in order. With writeBetween, it runs an update that matches no
        // row on the same connection between fetches, and every row must still come back.
        const auto readAll = [&s](bool writeBetween) {
            QStringList seen;
            Sql q(s.db(), QStringLiteral("select class_name from class order by class_name"));
            q.exec();
            while (q.next()) {
                seen << q.value(0).toString();
                if (writeBetween)
                    Sql(s.db(), QStringLiteral("update goods set sold=0 where barcode='none'")).exec();
            }
            return seen.join(QLatin1Char(','));
        };
        QCOMPARE(readAll(true), QStringLiteral("A,B,C,D"));
        // The action stays open for the two reads below, so they run inside it.
        Transaction tx(s.db());
        QCOMPARE(readAll(false), QStringLiteral("A,B,C,D"));
        QCOMPARE(readAll(true), QStringLiteral("A,B,C,D"));
    }

    // Inside an action a statement goes to the server in one round trip, its
    // named values numbered there: a name used twice, casts and quoted
    // colons as written; values, counts and refusals as through Qt.
    void statementsOfAnAction()
    {
        TestStore s;
        s.exec(QStringLiteral("insert into class values('A')"));
        for (const auto refused : {Transaction::Refused::UndoStatement, Transaction::Refused::EndAction}) {
            Transaction tx(s.db(), refused);
            // :a is used twice, "::text" is a cast, and ':b' inside quotes stays literal text.
            // Hence the result "x" + ":b" + "3" = "x:b3".
            Sql q(s.db(), QStringLiteral("select :a::text || ':b' || :b, :a, cast(null as text), 7::bigint, 2.5::float8"));
            q.bind(QStringLiteral(":a"), QStringLiteral("x")).bind(QStringLiteral(":b"), 3).exec();
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("x:b3"));
            QCOMPARE(q.value(1).toString(), QStringLiteral("x"));
            QVERIFY(q.value(2).isNull());
            QCOMPARE(q.value(3).toLongLong(), 7);
            QCOMPARE(q.value(4).toDouble(), 2.5);
            QVERIFY(!q.next());
            Sql up(s.db(), QStringLiteral("update class set class_name=:n where class_name=:o"));
            up.bind(QStringLiteral(":n"), QStringLiteral("B")).bind(QStringLiteral(":o"), QStringLiteral("A")).exec();
            QCOMPARE(up.numRowsAffected(), 1);
            Sql named(s.db(), QStringLiteral("select class_name from class"));
            named.exec();
            QVERIFY(named.next());
            // Looking up a column by name ignores case here: CLASS_NAME finds class_name.
            QCOMPARE(named.value(QStringLiteral("CLASS_NAME")).toString(), QStringLiteral("B"));
            try {
                // The class renamed to B already exists, so a second B must be refused with the
                // Unique kind rather than inserted.
                Sql(s.db(), QStringLiteral("insert into class values(:n)")).bind(QStringLiteral(":n"), QStringLiteral("B")).exec();
                QFAIL("a second class of one name was taken");
            } catch (const StoreError &e) {
                QCOMPARE(e.kind(), StoreError::Kind::Unique);
            }
        }
        QCOMPARE(s.joined(QStringLiteral("select class_name from class")), QStringLiteral("A"));
        // One statement run again and again is prepared once in the session;
        // its values change each time, and it goes when the statement does.
        {
            Transaction tx(s.db(), Transaction::Refused::EndAction);
            // One Sql object is executed three times with a new value each time. numRowsAffected
            // reports the last execution, which added one row.
            Sql add(s.db(), QStringLiteral("insert into class values(:n)"));
            for (const char *n : {"C", "D", "E"})
                add.bind(QStringLiteral(":n"), QLatin1String(n)).exec();
            QCOMPARE(add.numRowsAffected(), 1);
            tx.commit();
        }
        QCOMPARE(s.joined(QStringLiteral("select class_name from class order by 1")), QStringLiteral("A,C,D,E"));
        // Once the statement is destroyed, its prepared form must be gone from the session.
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from pg_prepared_statements where name like 'pharmacy_direct_%'")).toInt(), 0);
    }

    // A connection the server dropped between actions is opened again by the
    // next action; one dropped inside an action leaves nothing half written.
    void lostConnection()
    {
        TestStore s;
        s.exec(QStringLiteral("insert into class values('A')"));
        // Finds the server process behind the store's connection and ends it from a separate
        // server session.
        const auto dropConnection = [&s] {
            const QString pid = s.scalar(QStringLiteral("select pg_backend_pid()")).toString();
            TestStore::serverExec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.toInt()));
        };
        // The drop happens between actions. The next action must reconnect and commit B, giving 2
        // rows.
        dropConnection();
        {
            Transaction tx(s.db());
            Sql(s.db(), QStringLiteral("insert into class values('B')")).exec();
            tx.commit();
        }
        QCOMPARE(readRows(s.db(), QStringLiteral("select count(*) from class")).value(0).value(0).toInt(), 2);

        try {
            Transaction tx(s.db());
            Sql(s.db(), QStringLiteral("insert into class values('C')")).exec();
            dropConnection();
            Sql(s.db(), QStringLiteral("insert into class values('D')")).exec();
            tx.commit();
            QFAIL("committed on a lost connection");
        } catch (const StoreError &e) {
            QCOMPARE(e.kind(), StoreError::Kind::Unreachable);
        }
        QCOMPARE(readRows(s.db(), QStringLiteral("select count(*) from class")).value(0).value(0).toInt(), 2);
    }
};

// Provides main with a QCoreApplication and no GUI. countersAtOnce relies on it for
// applicationDirPath.
QTEST_GUILESS_MAIN(TestServerStore)
#include "tst_serverstore.moc"
