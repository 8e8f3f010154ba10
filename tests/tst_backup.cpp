/*
 * Tests store backups. store::snapshot writes a copy of an open store, store::isStoreFile checks a
 * file, and store::restoreInto loads the file back into the open connection; the store is a file
 * or server one as TestStore chooses. The same binary also acts as the other processes: main runs
 * a sales writer with --writer and a bare store opener with --open, reporting an opening error as
 * its exit code, 10 plus the error kind. Tests start copies of the binary with QProcess and end
 * the writer by creating a stop file; a separate storeholder program keeps the store open.
 * countsOf inspects a file through its own connection and closes it before returning.
 */
#include "store/backup.h"
#include "store/engine.h"
#include "store/store.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another process writing sales the way the counter does: one receipt with
// its two lines per transaction, until the stop file appears.
int runWriter(const QString &storePath, const QString &stopFile)
{
    // Opens the store under its own connection name, "writer", so this process works on it apart
    // from the test.
    QSqlDatabase d = store::open(storePath, QStringLiteral("writer"));
    // The 100000 limit ends the loop even if the stop file never appears.
    for (int i = 0; !QFile::exists(stopFile) && i < 100000; ++i) {
        // The receipt and its two lines are committed together by tx.commit, so a reader should
        // see all three rows or none.
        Transaction tx(d);
        // The number is padded to ten digits: i = 42 gives "W0000000042". Every id in a run is
        // different.
        const QString id = QStringLiteral("W%1").arg(i, 10, 10, QLatin1Char('0'));
        Sql(d, QStringLiteral("insert into orderlist(order_id,date,total_money,total_cost,seller) values(:id,'2024-03-01',30000,20000,'w')"))
            .bind(QStringLiteral(":id"), id)
            .exec();
        for (int line = 0; line < 2; ++line)
            Sql(d, QStringLiteral("insert into order_detail(order_id,barcode,amount,subtotal) values(:id,'690',1,15000)"))
                .bind(QStringLiteral(":id"), id)
                .exec();
        tx.commit();
    }
    return 0;
}

struct Counts {
    QString check;
    int receipts = -1;
    int lines = -1;
};

Counts countsOf(const QString &path)
{
    Counts c;
    {
        QSqlDatabase d = store::open(path, QStringLiteral("inspect"));
        QSqlQuery q(d);
        // SQLite returns the single row "ok" when the file is sound; otherwise the first row
        // describes the first problem found.
        q.exec(QStringLiteral("pragma integrity_check"));
        if (q.next())
            c.check = q.value(0).toString();
        // Counts both tables with one statement, giving one row of two values.
        q.exec(QStringLiteral("select (select count(*) from orderlist),(select count(*) from order_detail)"));
        if (q.next()) {
            c.receipts = q.value(0).toInt();
            c.lines = q.value(1).toInt();
        }
    }
    store::close(QStringLiteral("inspect"));
    return c;
}

int receiptCount(const TestStore &s)
{
    return s.scalar(QStringLiteral("select count(*) from orderlist")).toInt();
}

void addReceipt(const TestStore &s, const QString &id)
{
    s.exec(QStringLiteral("insert into orderlist(order_id,date,total_money) values('%1','2024-03-01',10000)").arg(id));
}

// Lists the .part files left in the folder; other names are ignored.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files);
}

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void snapshotWhileAnotherProcessWrites()
    {
        TestStore s;
        const QString stop = s.dir() + QStringLiteral("stop");
        QProcess writer;
        // Runs this binary as the writer, which main recognises by the --writer argument.
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), s.location(), stop});
        QVERIFY(writer.waitForStarted());
        // Waits until writing is under way, so each snapshot is taken while sales are being
        // committed.
        QTRY_VERIFY_WITH_TIMEOUT(receiptCount(s) > 50, 20000);

        QDir().mkpath(store::backupFolder());
        int last = 0;
        for (int i = 0; i < 4; ++i) {
            const QString target = store::backupFolder() + QStringLiteral("live%1.sBAK").arg(i);
            store::snapshot(s.db(), target);
            const Counts c = countsOf(target);
            QCOMPARE(c.check, QStringLiteral("ok"));
            QVERIFY(c.receipts > 0);
            // Every receipt in the snapshot has both its lines: no torn sale.
            QCOMPARE(c.lines, 2 * c.receipts);
            // Each snapshot holds at least as many receipts as the one taken before it.
            QVERIFY(c.receipts >= last);
            last = c.receipts;
        }
        // Creating the stop file ends the writer's loop; the writer then exits with code 0.
        QFile(stop).open(QIODevice::WriteOnly);
        QVERIFY(writer.waitForFinished(20000));
        QCOMPARE(writer.exitCode(), 0);
        // The snapshots leave no .part files behind.
        QVERIFY(leftovers(store::backupFolder()).isEmpty());
    }

    void secondSnapshotReplacesTheFirst()
    {
        TestStore s;
        QDir().mkpath(store::backupFolder());
        const QString target = store::dailyBackupPath(QDate(2024, 5, 8));
        // The daily backup path names the file by date inside the backup folder.
        QVERIFY(target.endsWith(QStringLiteral("数据库备份/2024-05-08.sBAK")));
        addReceipt(s, QStringLiteral("A"));
        store::snapshot(s.db(), target);
        addReceipt(s, QStringLiteral("B"));
        store::snapshot(s.db(), target);
        // The second snapshot's two receipts replace the first snapshot's one receipt in the same
        // file.
        QCOMPARE(countsOf(target).receipts, 2);
        QCOMPARE(QDir(store::backupFolder()).entryList(QDir::Files), QStringList{QStringLiteral("2024-05-08.sBAK")});
    }

    void snapshotIntoMissingFolderFails()
    {
        TestStore s;
        // A missing folder makes snapshot throw, and snapshot does not create the folder.
        QVERIFY_THROWS_EXCEPTION(StoreError, store::snapshot(s.db(), s.dir() + QStringLiteral("nowhere/x.sBAK")));
        QVERIFY(!QFileInfo::exists(s.dir() + QStringLiteral("nowhere")));
    }

    void restoreReplacesContentAndUpgradesAnOlderStore()
    {
        TestStore s;
        addReceipt(s, QStringLiteral("current"));
        // An older store from another installation: oldest layout, one receipt.
        const QString old = s.dir() + QStringLiteral("old.sBAK");
        {
            // The old file is built with the SQLite driver directly under the name "old", so it
            // does not go through the store's own opening.
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            d.setDatabaseName(old);
            QVERIFY(d.open());
            store::createLegacyTables(d);
            Sql::run(d, QStringLiteral("insert into orderlist(order_id,date,total_money) values('older','2010-01-02',5000)"));
            d.close();
        }
        // Removed only after the block ends, once the handle is gone, so the connection is not in
        // use.
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        QVERIFY(store::isStoreFile(old));

        // Replaces the current store's content, so the receipt "current" is gone afterwards.
        store::restoreInto(s.db(), old);
        // The open connection sees the restored store.
        QCOMPARE(s.scalar(QStringLiteral("select order_id from orderlist")).toString(), QStringLiteral("older"));
        const store::Engine &e = store::engineOf(s.db());
        if (TestStore::onServer()) {
            // A server store keeps the current tables: those the old one
            // lacks are left empty, its rows take the new columns' defaults.
            QCOMPARE(s.scalar(QStringLiteral("select count(*) from sales")).toInt(), 0);
            QCOMPARE(s.scalar(QStringLiteral("select count(*) from seller")).toInt(), 0);
        } else {
            QVERIFY(!e.hasTable(s.db(), QStringLiteral("dx")));
            // For a file store, the old layout arrives as it was, and upgradeSchema then adds the
            // tables it lacks, such as dx.
            QVERIFY(store::upgradeSchema(s.db()));
        }
        // Either way the store ends up with the current tables.
        QVERIFY(e.hasTable(s.db(), QStringLiteral("dx")));
        QVERIFY(e.hasTable(s.db(), QStringLiteral("sales")));
    }

    void restoreRefusesWhatIsNotAWholeStore_data()
    {
        // The half-copied row starts empty; the test fills its content from the first half of a
        // real snapshot.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("halfOfABackup");
        QTest::newRow("text file") << QByteArray("not a store\r\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("half-copied backup") << QByteArray() << true;
    }
    void restoreRefusesWhatIsNotAWholeStore()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, halfOfABackup);
        TestStore s;
        // 200 receipts give the count check below a clear number that a refused restore must leave
        // as it was.
        for (int i = 0; i < 200; ++i)
            addReceipt(s, QStringLiteral("R%1").arg(i));
        const QString bad = s.dir() + QStringLiteral("bad.sBAK");
        if (halfOfABackup) {
            store::snapshot(s.db(), s.dir() + QStringLiteral("whole.sBAK"));
            QFile whole(s.dir() + QStringLiteral("whole.sBAK"));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            // Keeps the first half of the snapshot's bytes: a 40960-byte file gives a 20480-byte
            // prefix.
            content = whole.read(whole.size() / 2);
        }
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();

        QVERIFY(!store::isStoreFile(bad));
        QVERIFY_THROWS_EXCEPTION(StoreError, store::restoreInto(s.db(), bad));
        // The refused restore leaves the store untouched.
        QCOMPARE(receiptCount(s), 200);
        // A file store also still passes SQLite's full integrity check after the refusal.
        if (!TestStore::onServer())
            QCOMPARE(countsOf(s.path()).check, QStringLiteral("ok"));
    }

    // A torn copy whose index no longer matches its table passes the quick
    // check; only the full check keeps it from replacing the store.
    void restoreRefusesADamagedIndex()
    {
        TestStore s;
        for (int i = 0; i < 50; ++i)
            s.exec(QStringLiteral("insert into goods(barcode,name) values('69%1','药%1')").arg(i));
        addReceipt(s, QStringLiteral("current"));
        const QString torn = s.dir() + QStringLiteral("torn.sBAK");
        store::snapshot(s.db(), torn);
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("torn"));
            d.setDatabaseName(torn);
            QVERIFY(d.open());
            QSqlQuery q(d);
            // writable_schema lets the stored definition of the unique index be rewritten to cover
            // name instead of barcode, while the index entries still hold barcodes.
            QVERIFY(q.exec(QStringLiteral("PRAGMA writable_schema=ON")));
            QVERIFY(q.exec(QStringLiteral("UPDATE sqlite_master SET sql='CREATE UNIQUE INDEX ux_goods_barcode ON goods(name)'"
                                          " WHERE name='ux_goods_barcode'")));
            q = QSqlQuery();
            d.close();
        }
        // The connection is closed and removed, so the next open reads the altered schema.
        QSqlDatabase::removeDatabase(QStringLiteral("torn"));
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("torn"));
            d.setDatabaseName(torn);
            QVERIFY(d.open());
            QSqlQuery q(d);
            QVERIFY(q.exec(QStringLiteral("PRAGMA quick_check")) && q.next());
            // The quick check does not compare an index with its table, so it still reports ok.
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            q = QSqlQuery();
            d.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("torn"));
        QVERIFY(!store::isStoreFile(torn));
        QVERIFY_THROWS_EXCEPTION(StoreError, store::restoreInto(s.db(), torn));
        // The one receipt still there shows that the store kept its content.
        QCOMPARE(receiptCount(s), 1);
    }

    // Part files of killed backups go at the next backup into the folder;
    // a part file still being written, and files not ours, stay.
    void staleBackupPartsAreCleared()
    {
        TestStore s;
        const QString folder = store::backupFolder();
        QDir().mkpath(folder);
        // "Old" here means two minutes before now.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-120);
        // Writes a small file and sets its modification time, so a part file can be made to look
        // old or new.
        const auto make = [&](const QString &name, const QDateTime &when) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("half a backup");
            f.flush();
            QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        };
        make(QStringLiteral("2024-05-07.sBAK.a1B2c3.part"), old);
        make(QStringLiteral("2024-05-08.sBAK.x9Y8z7.part"), QDateTime::currentDateTime());
        make(QStringLiteral("notes.part"), old);
        // This backup is the one that triggers the clearing.
        store::snapshot(s.db(), store::dailyBackupPath(QDate(2024, 5, 9)));
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.sort();
        // Only the old part file named after a backup is removed. The fresh part file and
        // notes.part stay, and the new daily file is added.
        QCOMPARE(left, (QStringList{QStringLiteral("2024-05-08.sBAK.x9Y8z7.part"), QStringLiteral("2024-05-09.sBAK"),
                                    QStringLiteral("notes.part")}));
    }

    // A store the program cannot write is refused at opening, by its kind,
    // so that start-up says so instead of failing at the first sale. Root
    // writes anything: the opening then runs as "nobody".
    void readOnlyStoreIsRefusedAtOpening()
    {
        SKIP_ON_SERVER();
        TestStore s;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("db.mdb"));
        store::snapshot(s.db(), path);
        // Runs this binary with --open on the copy. When running as root, setpriv starts it under
        // uid and gid 65534 with no extra groups. Returns -1 on a timeout or crash, otherwise the
        // child's exit code.
        const auto openAsOther = [&] {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            const QStringList args{QStringLiteral("--open"), path};
            if (::geteuid() == 0)
                p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                               QStringLiteral("--clear-groups"),
                                                               QCoreApplication::applicationFilePath()}
                                                       + args);
            else
                p.start(QCoreApplication::applicationFilePath(), args);
            if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
                return -1;
            return p.exitCode();
        };
        // The folder becomes readable and searchable but not writable, so no file can be created
        // beside the store.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        // The store itself becomes read-only for owner, group and others.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup));
        // main reports an opening error as 10 plus the error kind, so this is the ReadOnly
        // refusal.
        QCOMPARE(openAsOther(), 10 + int(StoreError::Kind::ReadOnly));
        // Start-up shows the fixed read-only text for this kind of error.
        QCOMPARE(store::openErrorText(StoreError(StoreError::Kind::ReadOnly, QString())), store::kReadOnlyText);
        if (::geteuid() == 0) {
            // The same file, given to that user, opens: the refusal was the right one.
            QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534) == 0);
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
            // Owner read and write on the file and on the folder are enough for that user's
            // opening to succeed.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            QCOMPARE(openAsOther(), 0);
        }
    }

    // Programs that have the store open would work on under the restored
    // content unawares: the restore waits until they are closed.
    void restoreRefusedWhileAnotherProgramHasTheStoreOpen()
    {
        TestStore s;
        addReceipt(s, QStringLiteral("before"));
        const QString backup = s.dir() + QStringLiteral("b.sBAK");
        store::snapshot(s.db(), backup);
        addReceipt(s, QStringLiteral("after"));

        const QString stop = s.dir() + QStringLiteral("stop");
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        // storeholder is expected in the same folder as this binary. It keeps the store open until
        // the stop file appears.
        other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/storeholder"), {s.location(), stop});
        QVERIFY(other.waitForStarted());
        // Waits until the engine sees the other program's hold, since the holder opens the store
        // some time after it starts.
        QTRY_VERIFY_WITH_TIMEOUT(store::engineOf(s.db()).othersHold(s.db()), 20000);
        try {
            store::restoreInto(s.db(), backup);
            QFAIL("restored under another program");
        } catch (const StoreError &e) {
            QCOMPARE(e.kind(), StoreError::Kind::InUse);
        }
        // The refused restore must keep both receipts.
        QCOMPARE(receiptCount(s), 2);

        QFile(stop).open(QIODevice::WriteOnly);
        QVERIFY(other.waitForFinished(20000));
        QCOMPARE(other.exitCode(), 0);
        // Once the holder has exited, no other program holds the store, and the restore goes
        // ahead.
        QVERIFY(!store::engineOf(s.db()).othersHold(s.db()));
        store::restoreInto(s.db(), backup);
        // Only the receipt from before the snapshot remains.
        QCOMPARE(s.joined(QStringLiteral("select order_id from orderlist")), QStringLiteral("before"));
    }

    // A backup restored onto the store it came from: rows as they were, and
    // new rows get keys past the restored ones.
    void backupRestoresOntoItsStore()
    {
        TestStore s;
        // Three detail rows with amounts 1, 2 and 3 are in the store when the snapshot is taken.
        for (int i = 0; i < 3; ++i)
            s.exec(QStringLiteral("insert into order_detail(order_id,barcode,amount,subtotal) values('R','690',%1,15000)").arg(i + 1));
        const QString backup = s.dir() + QStringLiteral("b.sBAK");
        store::snapshot(s.db(), backup);
        QVERIFY(store::isStoreFile(backup));
        for (int i = 0; i < 5; ++i)
            s.exec(QStringLiteral("insert into order_detail(order_id,barcode,amount,subtotal) values('later','690',1,100)"));
        // The setting is changed only after the snapshot; the restore brings back the value 10 the
        // store held then.
        s.exec(QStringLiteral("update setting set low_warning=77"));
        store::restoreInto(s.db(), backup);
        QCOMPARE(s.joined(QStringLiteral("select amount from order_detail order by detail_id")), QStringLiteral("1,2,3"));
        QCOMPARE(s.scalar(QStringLiteral("select low_warning from setting")).toInt(), 10);
        s.exec(QStringLiteral("insert into order_detail(order_id,barcode,amount,subtotal) values('new','690',9,100)"));
        // Before the restore the ids ran from 1 to 8. After it the new row gets 4, the next id
        // after the three rows restored, so the key sequence came back with the rows.
        QCOMPARE(s.joined(QStringLiteral("select detail_id from order_detail order by detail_id")), QStringLiteral("1,2,3,4"));
    }

    void restoreFromTheStoreItselfChangesNothing()
    {
        // restore is given two file paths, so this applies only to a file store.
        SKIP_ON_SERVER();
        TestStore s;
        addReceipt(s, QStringLiteral("x"));
        // Restoring a file onto itself must leave the one receipt in place.
        store::restore(s.path(), s.path());
        QCOMPARE(receiptCount(s), 1);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // With four arguments and --writer, the process runs only the writer loop and exits.
    if (argc == 4 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // --open exits 0 when the store opens and closes, or 10 plus the kind of the StoreError
    // thrown.
    if (argc == 3 && qstrcmp(argv[1], "--open") == 0) {
        try {
            store::open(QString::fromLocal8Bit(argv[2]));
        } catch (const StoreError &e) {
            return 10 + int(e.kind());
        }
        store::close();
        return 0;
    }
    // Otherwise the binary runs the tests; QCoreApplication is enough, since no widgets are built.
    TestBackup t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_backup.moc"
