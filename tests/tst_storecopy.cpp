/*
 * Tests copying a store between locations, with store::copyStore called directly and with the
 * storecopy program run as a child process, plus the start-up paths around it: a demo store made
 * elsewhere, reading backdesk.ini, and making a new store on a server. Each test builds its stores
 * through TestStore, as files in its folder or as schemas on the test server when
 * TestStore::onServer() holds. Copies are judged by contentOf, which turns every table into
 * ordered text rows so that two locations compare as plain maps. Every store connection is opened
 * under a name inside an inner scope and released with store::close only after that scope ends.
 */
#include "backdesk/shell/backdeskini.h"
#include "backdesk/shell/newshop.h"
#include "cash/shell/cashini.h"
#include "common/appdir.h"
#include "common/inifile.h"
#include "common/password.h"
#include "store/demostore.h"
#include "store/engine.h"
#include "store/store.h"
#include "store/storecopy.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

namespace {

// A location for one more store of this run: a file in `dir`, or a fresh
// schema of the test server.
QString freshLocation(const QString &dir, const QString &name)
{
    // A file location is only a path; nothing is created, so the target starts empty.
    if (!TestStore::onServer())
        return dir + name + QStringLiteral(".mdb");
    // The counter and the process id together keep schema names apart across calls and across test
    // processes run at once, e.g. pid 4321 on its second call gives c4321_2.
    static int n = 0;
    const QString schema = QStringLiteral("c%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
    // The schema is created empty, so the target exists on the server but holds no store yet.
    TestStore::serverExec(QStringLiteral("CREATE SCHEMA ") + schema);
    return TestStore::serverLocation(schema);
}

// Every row of every table (the goods key token and its log aside), in key order, as text.
QMap<QString, QStringList> contentOf(const QString &location)
{
    QMap<QString, QStringList> out;
    const QString conn = QStringLiteral("content");
    {
        // The inner scope ends the QSqlDatabase handle before store::close releases the connection
        // named conn.
        const QSqlDatabase d = store::connect(location, conn);
        const store::Engine &e = store::engineOf(d);
        for (const QString &t : e.tables(d)) {
            // These two tables are never compared, so differences in them cannot fail a test.
            if (t == u"goods_keys" || t == u"goods_key_log")
                continue;
            QStringList rows;
            QStringList names;
            // Rows are read in rowid order so that both locations list their rows in the same
            // sequence; names receives the column names reported for the query.
            for (const QVariantList &row : readRows(d, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(e.quoted(t)), {}, &names)) {
                QStringList cells;
                for (int i = 0; i < row.size(); ++i) {
                    // A column named rowid in any letter case is left out of the cells, so only
                    // stored values are compared.
                    if (names.value(i).compare(u"rowid", Qt::CaseInsensitive) == 0)
                        continue;
                    // NULL is written as <null> so it stays distinct from an empty string.
                    cells << (row[i].isNull() ? QStringLiteral("<null>") : row[i].toString());
                }
                // A row (1, NULL, 'a') becomes the line "1|<null>|a".
                rows << cells.join(QLatin1Char('|'));
            }
            // Table names are lowercased so that engines reporting names in different case still
            // give the same keys.
            out[t.toLower()] = rows;
        }
    }
    store::close(conn);
    return out;
}

// Runs storecopy from the test binary's folder and returns its exit code, or -1 when it has not
// finished within 120 seconds or did not exit normally; in that case *err is left as it was. err
// must not be null.
int runTool(const QStringList &args, QString *err)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/storecopy"), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

// The table name goes into the SQL unquoted, so it is only passed fixed names.
qint64 count(const QSqlDatabase &d, const char *table)
{
    Sql q(d, QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table)));
    q.exec().next();
    return q.value(0).toLongLong();
}

}  // namespace

class TestStoreCopy : public QObject {
    Q_OBJECT
private slots:
    // The demo shop to a server (or another file) and back: every row of
    // every table as it was; new rows then get keys past the copied ones.
    void copyThereAndBackChangesNothing()
    {
        // The demo store gets known passwords so it can be built without asking for them.
        TestStore s;
        DemoAccounts acc;
        acc.adminPassword = QStringLiteral("admin");
        acc.cashierPassword = QStringLiteral("1234");
        const QString demo = s.dir() + QStringLiteral("demo.mdb");
        makeDemoStore(demo, acc);
        const QString middle = freshLocation(s.dir(), QStringLiteral("middle"));
        const QString back = s.dir() + QStringLiteral("back.mdb");

        QList<qint64> seen;
        qint64 total = -1;
        // The progress callback keeps every done value and the last all; the checks below need at
        // least one call.
        store::copyStore(demo, middle, [&](const QString &, qint64 done, qint64 all) {
            seen << done;
            total = all;
        });
        // More than 1000 units of work shows that a real amount of data went through the copy.
        QVERIFY(total > 1000);
        QCOMPARE(seen.last(), total);
        // Progress must never go backwards.
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        // The second copy always ends in a file, so on the server this is a round trip from file
        // to server and back to file.
        store::copyStore(middle, back);

        const QMap<QString, QStringList> before = contentOf(demo);
        QVERIFY(before.value(QStringLiteral("order_detail")).size() > 500);
        // The middle location is only checked for its table names; row content is compared on the
        // final file.
        QCOMPARE(contentOf(middle).keys(), before.keys());
        const QMap<QString, QStringList> after = contentOf(back);
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());

        // The copy's key counters stand past the copied keys.
        const QString conn = QStringLiteral("middle");
        {
            const QSqlDatabase d = store::open(middle, conn);
            // The largest copied key is read before any insert changes it.
            const qint64 maxKey = [&] {
                Sql q(d, QStringLiteral("SELECT max(detail_id) FROM order_detail"));
                q.exec().next();
                return q.value(0).toLongLong();
            }();
            // The new row must get exactly the next key, e.g. copied keys up to 812 give 813,
            // which shows the counter was moved past the copied rows.
            Sql ins(d, QStringLiteral("INSERT INTO order_detail(order_id,barcode,amount,unit) VALUES('x','y',1,'盒') RETURNING detail_id"));
            ins.exec();
            QVERIFY(ins.next());
            QCOMPARE(ins.value(0).toLongLong(), maxKey + 1);
            Sql::run(d, QStringLiteral("INSERT INTO class(class_name) VALUES('新类别')"));
            // The row count of class is measured against the demo store's class rows captured
            // before the copies.
            QCOMPARE(count(d, "class"), before.value(QStringLiteral("class")).size() + 1);
        }
        store::close(conn);
    }

    // A target that holds a store, or any file, is refused and left alone.
    void occupiedTargetIsRefused()
    {
        TestStore s;
        // The source gets a class row so that any copy onto the target would show up in its class
        // table.
        s.exec(QStringLiteral("INSERT INTO class(class_name) VALUES('感冒用药')"));
        const QString other = freshLocation(s.dir(), QStringLiteral("other"));
        // The target holds a newly made store with no class rows.
        store::create(other, store::NewStore{});
        try {
            store::copyStore(s.location(), other);
            QFAIL("copied onto a store");
        } catch (const store::CopyError &e) {
            QCOMPARE(e.stage(), store::CopyError::Stage::Target);
            QCOMPARE(e.kind(), StoreError::Kind::Occupied);
            QVERIFY(store::copyErrorText(e, s.location(), other).startsWith(QStringLiteral("目标位置已有数据库或文件")));
        }
        // An empty class table shows the refused copy wrote nothing.
        QCOMPARE(contentOf(other).value(QStringLiteral("class")), QStringList());

        QString err;
        // The tool exits with 1 for a refused copy and writes the same message to its standard
        // error.
        QCOMPARE(runTool({s.location(), other}, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("目标位置已有数据库或文件，为免覆盖，未作任何改动")), qPrintable(err));
        QCOMPARE(contentOf(other).value(QStringLiteral("class")), QStringList());

        // A plain file is no place for a store either.
        const QString file = s.dir() + QStringLiteral("notes.txt");
        // A plain file is only tried through the tool; its bytes must survive unchanged.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("notes\n");
        f.close();
        QCOMPARE(runTool({s.location(), file}, &err), 1);
        QVERIFY(err.contains(QStringLiteral("目标位置已有数据库或文件")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("notes\n"));
    }

    // Locations that cannot be opened get the programs' start messages;
    // nothing is made at the target.
    void badLocationsAreRefusedInChinese_data()
    {
        // Rows marked server are skipped without a test server; their from text holds %1 for the
        // server folder.
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << false << QStringLiteral("nowhere/db.mdb") << store::kOpenErrorText;
        QTest::newRow("not a store") << false << QStringLiteral("notes.txt") << store::kOpenErrorText;
        QTest::newRow("no such database") << true << QStringLiteral("postgresql:///no_such_db?host=%1&user=postgres")
                                          << QStringLiteral("数据库服务器上没有指定的数据库！请检查数据路径。");
        QTest::newRow("password in location") << true << QStringLiteral("postgresql://postgres:secret@/pharmacy_tests?host=%1")
                                              << QStringLiteral("数据路径中不能写密码！请把密码写入密码文件（.pgpass）。");
        // An empty from means the tool is run with the target alone, which must give exit code 2
        // instead of 1.
        QTest::newRow("usage") << false << QString() << QStringLiteral("用法：storecopy 源位置 目标位置");
    }
    void badLocationsAreRefusedInChinese()
    {
        QFETCH(bool, server);
        QFETCH(QString, from);
        QFETCH(QString, expected);
        TestStore s;
        if (server) {
            if (!TestStore::onServer())
                QSKIP("needs the test server");
            from = from.arg(TestStore::serverDir());
        } else if (!from.isEmpty()) {
            // Every file row writes notes.txt, so the "not a store" row opens a file that is not a
            // store, while "missing file" points into a folder that does not exist.
            QFile notes(s.dir() + QStringLiteral("notes.txt"));
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("not a store\n");
            notes.close();
            from = s.dir() + from;
        }
        const QString to = s.dir() + QStringLiteral("copy.mdb");
        QString err;
        const QStringList args = from.isEmpty() ? QStringList{to} : QStringList{from, to};
        QCOMPARE(runTool(args, &err), from.isEmpty() ? 2 : 1);
        QVERIFY2(err.contains(expected), qPrintable(err));
        // In every row, nothing may be created at the target.
        QVERIFY(!QFileInfo::exists(to));
    }

    // A column the target's layout has no place for would be lost: the copy
    // is refused, and nothing is left at the target, part files included.
    void sourceColumnWithoutPlaceIsRefused()
    {
        TestStore s;
        // The source gets a column the target layout does not have, with a value in it, so
        // skipping it would lose data.
        s.exec(QStringLiteral("ALTER TABLE goods ADD COLUMN shelf TEXT"));
        s.exec(QStringLiteral("INSERT INTO goods(barcode,name,shelf) VALUES('690','维C','A3')"));
        // The target sits in a folder of its own so that any file left behind can be found by
        // listing that folder.
        const QString to = s.dir() + QStringLiteral("out/copy.mdb");
        QVERIFY(QDir().mkpath(s.dir() + QStringLiteral("out")));
        try {
            store::copyStore(s.location(), to);
            QFAIL("copied without the column");
        } catch (const store::CopyError &e) {
            QCOMPARE(e.stage(), store::CopyError::Stage::Source);
            QCOMPARE(store::copyErrorText(e, s.location(), to), QStringLiteral("源数据库的表 goods 有目标没有的列 shelf"));
        }
        // Hidden files are listed too, so leftover files whose names start with a dot are caught.
        QCOMPARE(QDir(s.dir() + QStringLiteral("out")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // An imported store that holds one receipt serial or one barcode twice
    // lacks the unique index: the copy takes its rows as they are instead of
    // failing.
    void duplicateKeysAreCopiedAsTheyAre()
    {
        TestStore s;
        // The unique index is swapped for a plain one so that two receipts can share one serial.
        s.exec(QStringLiteral("DROP INDEX ux_orderlist_id"));
        s.exec(QStringLiteral("CREATE INDEX ix_orderlist_id ON orderlist(order_id)"));
        s.exec(QStringLiteral("INSERT INTO orderlist(order_id,date,total_money) VALUES('DUP','2024-01-01',10000),('DUP','2024-01-02',20000)"));
        // Goods of one barcode twice (an import): the copy keeps both.
        s.exec(QStringLiteral("DROP INDEX ux_goods_barcode"));
        s.exec(QStringLiteral("INSERT INTO goods(barcode,name) VALUES('G1','甲'),('G1','乙')"));
        const QString to = s.dir() + QStringLiteral("copy.mdb");
        store::copyStore(s.location(), to);
        {
            const QSqlDatabase d = store::open(to, QStringLiteral("copy"));
            QVERIFY(!store::receiptSerialsUnique(d));
            // Both DUP receipts are reported as duplicates.
            QCOMPARE(store::duplicateReceiptSerials(d).receipts, 2);
            Sql q(d, QStringLiteral("SELECT count(*) FROM goods WHERE barcode='G1'"));
            QVERIFY(q.exec().next());
            QCOMPARE(q.value(0).toInt(), 2);
        }
        store::close(QStringLiteral("copy"));
    }

    // The closing check compares the target with the source: a target that
    // stores other figures than it was given fails the copy, which then
    // leaves the target as it was.
    void checkFailureLeavesTheTargetAsItWas()
    {
        // The test store s is the target and already holds the receipt 'mine'; source is a
        // separate new store holding 'theirs'.
        TestStore s;
        s.exec(QStringLiteral("INSERT INTO orderlist(order_id,date,total_money,total_cost) VALUES('mine','2024-03-01',10000,5000)"));
        const QString source = s.dir() + QStringLiteral("source.mdb");
        {
            store::NewStore opts;
            opts.adminPassword = QStringLiteral("x");
            store::create(source, opts);
            const QSqlDatabase d = store::open(source, QStringLiteral("src"));
            Sql::run(d, QStringLiteral("INSERT INTO orderlist(order_id,date,total_money,total_cost) VALUES('theirs','2024-03-02',20000,7000)"));
        }
        store::close(QStringLiteral("src"));
        // A trigger on the target adds 1 to total_money of every inserted receipt, so 20000 from
        // the source would be stored as 20001; the server changes NEW before the insert, the file
        // store updates the row after it by rowid.
        if (TestStore::onServer()) {
            s.exec(QStringLiteral("CREATE FUNCTION skew() RETURNS trigger LANGUAGE plpgsql AS"
                                  " $$BEGIN NEW.total_money := NEW.total_money + 1; RETURN NEW; END$$"));
            s.exec(QStringLiteral("CREATE TRIGGER skew BEFORE INSERT ON orderlist FOR EACH ROW EXECUTE FUNCTION skew()"));
        } else {
            s.exec(QStringLiteral("CREATE TRIGGER skew AFTER INSERT ON orderlist"
                                  " BEGIN UPDATE orderlist SET total_money=total_money+1 WHERE rowid=NEW.rowid; END"));
        }
        const QString conn = QStringLiteral("src");
        {
            // The source is opened for reading through the engine that suits its location.
            const QSqlDatabase src = store::engineAt(source).connectForReading(source, conn);
            try {
                // replaceContent writes the source's rows into the target; the closing check must
                // see the changed total_money and throw.
                store::replaceContent(src, s.db());
                QFAIL("a skewed copy passed the check");
            } catch (const store::CopyError &e) {
                QCOMPARE(e.stage(), store::CopyError::Stage::Check);
                QVERIFY2(e.storeText().contains(QStringLiteral("total_money")), qPrintable(e.storeText()));
            }
        }
        store::close(conn);
        // The target still holds only its own receipt, so the failed replacement was fully undone.
        QCOMPARE(s.joined(QStringLiteral("SELECT order_id FROM orderlist")), QStringLiteral("mine"));
        QCOMPARE(s.scalar(QStringLiteral("SELECT count(*) FROM seller")).toInt(), 1);
    }

    // makedemo --store: the demo shop at a location of its own, and the
    // programs' settings files in the folder pointing at it.
    void demoStoreElsewhereIsFoundByBothPrograms()
    {
        TestStore s;
        const QString location = freshLocation(s.dir(), QStringLiteral("demo"));
        const QString folder = s.dir() + QStringLiteral("shop");
        QProcess p;
        // makedemo's output goes straight to the test log.
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/makedemo"), {folder, QStringLiteral("--store"), location});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        // With --store, no store file is made in the shop folder.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/db.mdb")));
        // setAppDir makes both programs read their settings from the shop folder; it is set back
        // to the test folder right after.
        setAppDir(folder);
        QCOMPARE(CashIni::load().datapath, location);
        QCOMPARE(backdesk::backdeskDataPath(), location);
        setAppDir(s.dir());
        {
            const QSqlDatabase d = store::open(location, QStringLiteral("demo"));
            QVERIFY(count(d, "goods") > 100);
            Sql q(d, QStringLiteral("SELECT pass FROM seller WHERE seller='admin' AND admin=1"));
            QVERIFY(q.exec().next());
            // The admin password is checked against the stored hash, not compared as text.
            QVERIFY(CheckPassword(QStringLiteral("admin"), q.value(0).toString()));
        }
        store::close(QStringLiteral("demo"));
        // Run again: the store stays as it is.
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/makedemo"), {folder, QStringLiteral("--store"), location});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
    }

    // backdesk.ini is read as cash.ini is: a GBK file, a Windows path with
    // backslashes as written; without the key, db.mdb beside the program.
    void backOfficeSettingsFile()
    {
        TestStore s;
        // With no backdesk.ini, the path is db.mdb in the test folder.
        QCOMPARE(backdesk::backdeskDataPath(), s.dir() + QStringLiteral("db.mdb"));
        QFile f(s.dir() + QStringLiteral("backdesk.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file uses CRLF line ends; each doubled backslash in the literal is one backslash in
        // the file.
        f.write("[backdesk]\r\ndatapath=D:\\\xd2\xa9\xb5\xea\\db.mdb\r\n");  // GBK: 药店
        f.close();
        QCOMPARE(backdesk::backdeskDataPath(), QStringLiteral("D:\\药店\\db.mdb"));
    }

    // A new server store is made only with the administrator the shop
    // chose, as a new store file is; an empty database is refused at start.
    void newServerStoreTakesTheShopsAdministrator()
    {
        if (!TestStore::onServer())
            QSKIP("needs the test server");
        TestStore s;
        const QString location = freshLocation(s.dir(), QStringLiteral("new"));
        // An empty schema must fail to open with EmptyStore, and the message must tell the user
        // how to fill it.
        try {
            store::open(location, QStringLiteral("new"));
            QFAIL("an empty database opened");
        } catch (const StoreError &e) {
            QCOMPARE(e.kind(), StoreError::Kind::EmptyStore);
            QCOMPARE(store::openErrorText(e, location),
                     QStringLiteral("服务器上的数据库还是空的！请先在后台程序中新建店铺，或用 storecopy 把现有的数据库复制过去。"));
        }
        // backdesk.ini points the new-store command at the empty server location.
        IniFile ini(s.dir() + QStringLiteral("backdesk.ini"));
        ini.setValue(QStringLiteral("backdesk"), QStringLiteral("datapath"), location);
        QVERIFY(ini.save());
        const QStringList args{QStringLiteral("backdesk"), QStringLiteral("--new-store"), QStringLiteral("--shop-name"),
                               QStringLiteral("联网药房"), QStringLiteral("--admin"), QStringLiteral("店长")};
        // The administrator password comes from the environment; the check below shows the store
        // uses it.
        qputenv("PHARMACY_ADMIN_PASSWORD", "chosen");
        // Temporary files stand in for standard input, output and error; the input is empty.
        std::FILE *in = std::tmpfile(), *out = std::tmpfile(), *err = std::tmpfile();
        QCOMPARE(newshop::runNewStoreCommand(args, in, out, err), 0);
        QCOMPARE(newshop::runNewStoreCommand(args, in, out, err), 1);  // never over an existing store
        // The variable is removed so later tests do not see it.
        qunsetenv("PHARMACY_ADMIN_PASSWORD");
        std::fclose(in);
        std::fclose(out);
        std::fclose(err);
        {
            const QSqlDatabase d = store::open(location, QStringLiteral("new"));
            Sql q(d, QStringLiteral("SELECT seller, pass FROM seller WHERE admin=1"));
            QVERIFY(q.exec().next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("店长"));
            QVERIFY(CheckPassword(QStringLiteral("chosen"), q.value(1).toString()));
            // Exactly one administrator exists after the second, refused run.
            QVERIFY(!q.next());
        }
        store::close(QStringLiteral("new"));
    }
};

// The tests run without a GUI application.
QTEST_GUILESS_MAIN(TestStoreCopy)
#include "tst_storecopy.moc"
