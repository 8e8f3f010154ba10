// The installed programs: the shop folder, the autostart entry from the
// installed menu entry, and a shop's first store (dialog, command line, the
// counter finding none).
#include "backdesk/shell/newshop.h"
#include "backdesk/shell/newshopdialog.h"
#include "cash/shell/ui/cashstart.h"
#include "common/appdir.h"
#include "common/password.h"
#include "platform/autostart.h"
#include "store/backup.h"
#include "store/sql.h"
#include "store/store.h"
#include "support/testsupport.h"
#include "support/typing.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Helpers at the top write and read files, pull one value out of a store through a named
// connection, and pass text through temporary C FILE streams to the new-store command.
// initTestCase points XDG_DATA_HOME and XDG_CONFIG_HOME into one temporary home held for the whole
// run, and clears both PHARMACY variables, so folders and autostart files resolved from them land
// there. Tests that change the program or app folder set it back at their end, because later tests
// read appDir() and store::backupFolder() and the temporary folders vanish when they go out of
// scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first so a path deep under a fresh temporary root can be opened.
    // QVERIFY in a void helper returns from this helper only, so a failed open skips the write and
    // the calling test goes on to fail at its own checks.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so a comparison with expected content
    // fails instead of reading nothing silently.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QVariant scalarIn(const QString &storePath, const QString &statement)
{
    // The braces end the QSqlDatabase handle and the query before store::close(conn) runs with the
    // same name. The result is an invalid QVariant when the statement fails or returns no row,
    // which makes toString() empty and toInt() zero in the checks.
    const QString conn = QStringLiteral("tst-install-read");
    QVariant v;
    {
        QSqlDatabase db = store::open(storePath, conn);
        QSqlQuery q(db);
        if (q.exec(statement) && q.next())
            v = q.value(0);
    }
    store::close(conn);
    return v;
}

// A FILE holding `text`, read from its start.
std::FILE *input(const QByteArray &text)
{
    // The caller owns the returned FILE and must fclose it, as run does in the command-line test;
    // rewinding after the write makes the first read start at the first byte.
    std::FILE *f = std::tmpfile();
    std::fwrite(text.constData(), 1, size_t(text.size()), f);
    std::rewind(f);
    return f;
}

QString readAll(std::FILE *f)
{
    // After the code under test has written, the position sits at the end, so it is rewound before
    // reading. Chunks of up to 512 bytes are appended until fread returns 0, and the whole is
    // decoded as UTF-8 so the Chinese messages compare as text.
    std::rewind(f);
    QByteArray out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, qsizetype(n));
    return QString::fromUtf8(out);
}

}  // namespace

// m_home is a member, so the temporary home lives as long as the test object and the environment
// variables set in initTestCase stay valid for every test.
class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // The user data folder expected later is data/pharmacy/ under this home, so the test never
        // writes into the runner's real folders.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/config")));
        // Cleared so a value in the runner's environment cannot choose the shop folder or supply
        // the administrator password to the command-line test.
        qunsetenv("PHARMACY_SHOP_DIR");
        qunsetenv("PHARMACY_ADMIN_PASSWORD");
    }

    void shopFolderIsBesideTheProgramUnlessInstalled()
    {
        QTemporaryDir programs, shared;
        const QString program = programs.path() + QLatin1Char('/');
        // The trailing slash matters: appDir() is compared to this string exactly.
        setProgramDir(program);

        // A build or copied folder: the shop's files stay beside the programs.
        setAppDir(QString());
        QCOMPARE(appDir(), program);

        // A package's folder: the user's data folder, made on first use...
        writeFile(program + kInstalledMarker, "package\n");
        // setAppDir(QString()) is called again after the marker is written so appDir() is worked
        // out anew; isDir checks the folder was created and not only named.
        setAppDir(QString());
        const QString userFolder = m_home.path() + QStringLiteral("/data/pharmacy/");
        QCOMPARE(appDir(), userFolder);
        QVERIFY(QFileInfo(userFolder).isDir());

        // ...or the shop's shared folder when the environment names one.
        const QString sharedFolder = shared.path() + QStringLiteral("/店/");
        // The non-ASCII folder name checks that the path survives QFile::encodeName and the
        // environment unchanged.
        qputenv("PHARMACY_SHOP_DIR", QFile::encodeName(sharedFolder));
        setAppDir(QString());
        QCOMPARE(appDir(), sharedFolder);
        QVERIFY(QFileInfo(sharedFolder).isDir());
        // The backup folder follows appDir(), here the shared folder with a fixed subfolder name.
        QCOMPARE(store::backupFolder(), sharedFolder + QStringLiteral("数据库备份/"));
        // Unset and cleared so the next test does not inherit the shared folder or a program
        // folder that is removed when this test returns.
        qunsetenv("PHARMACY_SHOP_DIR");
        setAppDir(QString());
        setProgramDir(QString());
    }

    void autostartCopiesTheInstalledMenuEntry()
    {
        QTemporaryDir root;
        // The fake root has an installed layout: the program folder under usr/lib/pharmacy and the
        // menu entry under usr/share/applications.
        const QString program = root.path() + QStringLiteral("/usr/lib/pharmacy/");
        const QString entry = root.path() + QStringLiteral("/usr/share/applications/pharmacy-cash.desktop");
        const QByteArray menu = "[Desktop Entry]\nType=Application\nName=收银系统\nExec=cash\nIcon=pharmacy-cash\n";
        QDir().mkpath(program);
        writeFile(entry, menu);
        setProgramDir(program);

        // Not a package's folder: the entry names this folder's counter.
        QVERIFY(platform::installedEntryPath().isEmpty());
        QVERIFY(platform::setAutostart(true, platform::cashExecutablePath()));
        // Without the marker, the autostart command is the absolute path of cash inside the
        // program folder.
        QCOMPARE(platform::autostartCommand(), program + QStringLiteral("cash"));

        writeFile(program + kInstalledMarker, "package\n");
        // Once the marker exists the menu entry is found; the comparison uses QDir::cleanPath so a
        // path reached through '..' segments still matches.
        QCOMPARE(platform::installedEntryPath(), QDir::cleanPath(entry));
        QVERIFY(platform::setAutostart(true, platform::cashExecutablePath()));
        // With the marker, the autostart file is the menu entry copied byte for byte with one line
        // appended, and the command becomes the bare Exec name rather than a path.
        QCOMPARE(readFile(platform::autostartLocation()), menu + "X-GNOME-Autostart-enabled=true\n");
        QCOMPARE(platform::autostartCommand(), QStringLiteral("cash"));
        // An empty program path is enough to turn autostart off, and the file is then gone.
        QVERIFY(platform::setAutostart(false, QString()));
        QVERIFY(!QFile::exists(platform::autostartLocation()));
        setProgramDir(QString());
    }

    void newShopRequestsAreChecked_data()
    {
        // Each row gives the request fields, the repeated password and the expected problem text,
        // empty when the request is fine. The rows fix the limits: 33 characters fail so a shop
        // name may have 32, 11 fail so an administrator name may have 10; a name of only spaces
        // counts as missing, and "pw" against "pW" shows the repeat is compared case-sensitively.
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("admin");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("problem");
        QTest::newRow("fine") << "禾青大药房" << "店长" << "pw" << "pw" << "";
        QTest::newRow("no shop name") << "  " << "店长" << "pw" << "pw" << "店铺名称没有填写";
        QTest::newRow("shop name too long") << QString(33, u'药') << "店长" << "pw" << "pw" << "店铺名称不能超过32个字";
        QTest::newRow("no administrator") << "药房" << "" << "pw" << "pw" << "管理员名称没有填写";
        QTest::newRow("administrator too long") << "药房" << QString(11, u'a') << "pw" << "pw"
                                                << "管理员名称不能超过10个字";
        QTest::newRow("no password") << "药房" << "店长" << "" << "" << "请设定管理员密码";
        QTest::newRow("typed differently") << "药房" << "店长" << "pw" << "pW" << "两次输入的密码不一致，请重新输入";
    }
    void newShopRequestsAreChecked()
    {
        QFETCH(QString, shop);
        QFETCH(QString, admin);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, problem);
        // The repeat is passed beside the request; an empty result means the request can be
        // carried out.
        QCOMPARE(newshop::problem({shop, admin, password, false}, repeat), problem);
    }

    void dialogMakesAnEmptyStoreWithTheChosenAdministrator()
    {
        TestStore ts;  // messages; the new store goes to a folder of its own
        QTemporaryDir shop;
        // A fresh folder means db.mdb does not exist yet, and the backup folder is made inside it.
        setAppDir(shop.path());
        const QString path = appDir() + QStringLiteral("db.mdb");
        backdesk::TnewShopDialog dlg(path);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *shopEdit = dlg.findChild<QLineEdit *>(QStringLiteral("shopEdit"));
        auto *pass = dlg.findChild<QLineEdit *>(QStringLiteral("passEdit"));
        // Focus starts on the shop name; each Return moves it to the next box, and Return in the
        // repeat box asks for the store to be made.
        QCOMPARE(QApplication::focusWidget(), shopEdit);
        typeText(QApplication::focusWidget(), QStringLiteral("康宁大药房"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeText(QApplication::focusWidget(), QStringLiteral("店长"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), pass);
        typeText(pass, QStringLiteral("s3cret"));
        QTest::keyClick(pass, Qt::Key_Return);
        // The repeat differs only by the case of the last letter.
        typeText(QApplication::focusWidget(), QStringLiteral("s3creT"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        // Typed differently: said so, both boxes empty again, nothing written.
        QCOMPARE(ts.msgs.texts().value(0), QStringLiteral("两次输入的密码不一致，请重新输入"));
        QVERIFY(!QFile::exists(path));
        // After the mismatch, focus is back on the password box, ready for a second try.
        QCOMPARE(QApplication::focusWidget(), pass);
        QVERIFY(pass->text().isEmpty());
        typeText(pass, QStringLiteral("s3cret"));
        QTest::keyClick(pass, Qt::Key_Return);
        typeText(QApplication::focusWidget(), QStringLiteral("s3cret"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        // Accepted only after the second, matching pair; the backup folder is made together with
        // the store.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo(store::backupFolder()).isDir());
        QCOMPARE(scalarIn(path, QStringLiteral("select shop_name from shop_info")).toString(), QStringLiteral("康宁大药房"));
        // Exactly one seller exists, the administrator chosen in the dialog, and CheckPassword
        // matches the typed password against what is stored; goods and members stay empty.
        QCOMPARE(scalarIn(path, QStringLiteral("select count(*) from seller")).toInt(), 1);
        QVERIFY(CheckPassword(QStringLiteral("s3cret"),
                              scalarIn(path, QStringLiteral("select pass from seller where seller='店长' and admin=1")).toString()));
        QCOMPARE(scalarIn(path, QStringLiteral("select count(*) from goods")).toInt(), 0);
        QCOMPARE(scalarIn(path, QStringLiteral("select count(*) from member")).toInt(), 0);
        // appDir goes back to the TestStore folder before the shop folder is deleted.
        setAppDir(ts.dir());
    }

    void dialogMakesADemoStore()
    {
        TestStore ts;
        QTemporaryDir shop;
        setAppDir(shop.path());
        const QString path = appDir() + QStringLiteral("db.mdb");
        backdesk::TnewShopDialog dlg(path);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Choosing the demo shows its note label.
        dlg.findChild<QRadioButton *>(QStringLiteral("demoRb"))->click();
        QVERIFY(dlg.findChild<QWidget *>(QStringLiteral("demoNoteLbl"))->isVisible());
        // Boxes are filled by object name, without Return navigation, and creation is started with
        // the button instead.
        for (const char *box : {"shopEdit", "adminEdit", "passEdit", "repeatEdit"})
            typeText(dlg.findChild<QLineEdit *>(QString::fromLatin1(box)),
                     QString::fromLatin1(box) == u"shopEdit" ? QStringLiteral("试用药房")
                     : QString::fromLatin1(box) == u"adminEdit" ? QStringLiteral("boss")
                                                                : QStringLiteral("pw1"));
        dlg.findChild<QPushButton *>(QStringLiteral("createBtn"))->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(scalarIn(path, QStringLiteral("select shop_name from shop_info")).toString(), QStringLiteral("试用药房"));
        // More than 100 goods marks the demo content.
        QVERIFY(scalarIn(path, QStringLiteral("select count(*) from goods")).toInt() > 100);
        // No built-in password: both demo accounts take the one chosen here.
        QVERIFY(CheckPassword(QStringLiteral("pw1"),
                              scalarIn(path, QStringLiteral("select pass from seller where seller='boss' and admin=1")).toString()));
        // The second demo account, a non-administrator, takes the same password as the
        // administrator.
        QVERIFY(CheckPassword(QStringLiteral("pw1"),
                              scalarIn(path, QStringLiteral("select pass from seller where seller='收银员' and admin=0")).toString()));
        setAppDir(ts.dir());
    }

    void commandLineMakesTheStoreWithThePasswordFromOutside()
    {
        TestStore ts;
        QTemporaryDir shop;
        setAppDir(shop.path());
        const QString path = appDir() + QStringLiteral("db.mdb");
        const QStringList args{QStringLiteral("backdesk"), QStringLiteral("--new-store"), QStringLiteral("--shop-name"),
                               QStringLiteral("脚本药房"), QStringLiteral("--admin"), QStringLiteral("店长")};
        // run feeds stdinText as standard input, keeps the error text when errText is given,
        // closes all three files and returns the command's exit code.
        auto run = [&](const QStringList &a, const QByteArray &stdinText, QString *errText = nullptr) {
            std::FILE *in = input(stdinText), *out = std::tmpfile(), *err = std::tmpfile();
            const int code = newshop::runNewStoreCommand(a, in, out, err);
            if (errText)
                *errText = readAll(err);
            std::fclose(in);
            std::fclose(out);
            std::fclose(err);
            return code;
        };
        QString err;
        // args.mid(0, 3) ends with --shop-name and no value: a malformed command line gives 2,
        // unlike 1 for a request that fails its checks.
        QCOMPARE(run(args.mid(0, 3), "pw\n"), 2);  // --shop-name without a value
        // mid(0, 4) has the shop name but no --admin, so the request check reports the missing
        // administrator.
        QCOMPARE(run(args.mid(0, 4), "pw\n", &err), 1);  // no administrator
        QCOMPARE(err.trimmed(), QStringLiteral("管理员名称没有填写"));
        // The password comes from standard input; an empty line is an empty password.
        QCOMPARE(run(args, "\n", &err), 1);         // an empty password
        QCOMPARE(err.trimmed(), QStringLiteral("请设定管理员密码"));
        // None of the failed runs wrote a store.
        QVERIFY(!QFile::exists(path));

        // Only the first line is read and its \r\n is dropped, so the stored password is exactly
        // "from stdin".
        QCOMPARE(run(args, "from stdin\r\nnext line\n"), 0);
        QVERIFY(CheckPassword(QStringLiteral("from stdin"),
                              scalarIn(path, QStringLiteral("select pass from seller where seller='店长'")).toString()));
        QVERIFY(QFileInfo(store::backupFolder()).isDir());

        // An existing store is never replaced.
        qputenv("PHARMACY_ADMIN_PASSWORD", "from env");
        // The store from the run above exists, so the run fails with 1 and the error names its
        // path.
        QCOMPARE(run(args, "", &err), 1);
        QVERIFY(err.contains(path));
        QVERIFY(QFile::remove(path));
        // After the store is removed, the run succeeds; the password is the environment's (checked
        // below), not "ignored", and --demo fills in the goods.
        QCOMPARE(run(args + QStringList{QStringLiteral("--demo")}, "ignored\n"), 0);
        qunsetenv("PHARMACY_ADMIN_PASSWORD");
        QVERIFY(CheckPassword(QStringLiteral("from env"),
                              scalarIn(path, QStringLiteral("select pass from seller where seller='店长'")).toString()));
        QVERIFY(scalarIn(path, QStringLiteral("select count(*) from goods")).toInt() > 100);
        setAppDir(ts.dir());
    }

    void counterWithoutAStoreNamesTheShopFolder()
    {
        TestStore ts;
        QTemporaryDir shop;
        setAppDir(shop.path());
        // With no db.mdb, DataModuleCreate fails, shows exactly one message whose text is
        // kNoStoreText filled with the store path and the folder, and creates no store.
        QVERIFY(!DataModuleCreate());
        QCOMPARE(ts.msgs.shown.size(), 1);
        QCOMPARE(ts.msgs.shown[0].caption, QStringLiteral("启动错误！"));
        QCOMPARE(ts.msgs.shown[0].text, kNoStoreText.arg(appDir() + QStringLiteral("db.mdb"), appDir()));
        QVERIFY(!QFile::exists(appDir() + QStringLiteral("db.mdb")));
        setAppDir(ts.dir());
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
