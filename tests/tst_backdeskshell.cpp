/*
 * Drives the back office's start-up and main window through Qt Test, with each test building a
 * TestStore and pointing the application folder or backdesk.ini at it. backdesk::runBackdesk
 * blocks inside modal dialogs, so the checks for start-up run from zero-delay timers or
 * onNextModal callbacks set up before the call, and these close whatever is open. Messages shown
 * are recorded in s.msgs, and its answers list replies in order to questions such as the backup
 * prompt on closing. Window tests build a TmainForm directly, move through it with choose, and
 * read sheet object names and the file each help browser shows. Tests that change the application
 * folder set it back to the store's folder before they end.
 */
#include "backdesk/shell/aboutform.h"
#include "backdesk/shell/mainform.h"
#include "backdesk/shell/ui/backdeskstart.h"
#include "common/appdir.h"
#include "common/ui/loginform.h"
#include "store/backup.h"
#include "store/store.h"

#include <QSqlQuery>
#include "support/modal.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QToolBox>

using backdesk::TmainForm;
using namespace Qt::StringLiterals;

namespace {

// Copies every help page from the source tree into toDir/help so the browsers have files to show.
// toDir must end in a separator, because names are appended to it directly.
void copyHelp(const QString &toDir)
{
    const QDir src(QStringLiteral(FIXTURES_DIR "/../../help"));
    QDir().mkpath(toDir + QStringLiteral("help"));
    for (const QString &f : src.entryList(QDir::Files))
        QFile::copy(src.filePath(f), toDir + QStringLiteral("help/") + f);
}

// Returns only the file name the named browser shows, such as "M.htm". The lookup result is not
// checked, so the browser must exist.
QString helpFile(const TmainForm &w, const char *browser)
{
    return w.findChild<QTextBrowser *>(QString::fromLatin1(browser))->source().fileName();
}

// Opens a section of the navigation bar and chooses an item with the keys.
void choose(TmainForm &w, int section, int row)
{
    auto *bar = w.findChild<QToolBox *>(QStringLiteral("ButtonsBar"));
    bar->setCurrentIndex(section);
    auto *list = qobject_cast<QListWidget *>(bar->widget(section));
    list->setFocus();
    // Starting from row 0 means row Down presses land on the wanted item: row 2 gives two presses.
    // Return then opens the item the way a user would.
    list->setCurrentRow(0);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
}

// The back office finds a server store through backdesk.ini; a file store
// as db.mdb beside itself.
void pointBackdeskAt(const TestStore &s)
{
    // A file store needs nothing written here. For a server store, the store's location is written
    // under backdesk/datapath, replacing any value already there.
    if (!TestStore::onServer())
        return;
    QSettings ini(appDir() + QStringLiteral("backdesk.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("backdesk/datapath"), s.location());
}

}  // namespace

// Each private slot is one test. QTEST_MAIN runs them in order in one process, so state such as
// the application folder carries over from one test to the next.
class TestBackdeskShell : public QObject {
    Q_OBJECT
private slots:
    void storeThatCannotBeOpenedEndsTheStart()
    {
        TestStore s;
        QTemporaryDir empty;
        // With the application folder empty, the only store start-up can find is the damaged
        // db.mdb written next.
        setAppDir(empty.path());
        QFile damaged(appDir() + QStringLiteral("db.mdb"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a store");
        damaged.close();
        // Return code 1 means start-up ended, and exactly one message was shown before it ended.
        QCOMPARE(backdesk::runBackdesk(), 1);
        QCOMPARE(s.msgs.shown.size(), 1);
        QCOMPARE(s.msgs.last(), QStringLiteral("无法打开数据文件！请检查文件或寻求技术支持！"));
        QCOMPARE(s.msgs.shown.last().caption, QStringLiteral("启动错误！"));
        // Sets the application folder back; otherwise later tests would look in the temporary
        // folder, which is deleted at the end of this scope.
        setAppDir(s.dir());
    }

    // A server location that holds no store of this shop ends the start with
    // what is wrong, in the start's own words.
    void serverThatCannotBeOpenedEndsTheStart_data()
    {
        // "what" chooses how the location is wrong, and "text" is the exact message expected for
        // it.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        QTest::newRow("no such database") << u"database"_s << u"数据库服务器上没有指定的数据库！请检查数据路径。"_s;
        QTest::newRow("another program's tables") << u"foreign"_s << u"指定的数据库不是本系统的数据库！请检查数据路径。"_s;
    }
    void serverThatCannotBeOpenedEndsTheStart()
    {
        // Both rows build their location from a server URL or schema, so neither applies to a file
        // store.
        if (!TestStore::onServer())
            QSKIP("about a store on a server");
        QFETCH(QString, what);
        QFETCH(QString, text);
        TestStore s;
        QString location, schema;
        if (what == u"database") {
            // Uses the same server and credentials as the test store, but a database path that
            // does not exist.
            QUrl url(qEnvironmentVariable("PHARMACY_TEST_PG"));
            url.setPath(u"/no_such_store"_s);
            location = url.toString();
        } else {
            // The process id in the schema name keeps concurrent runs apart. The schema is
            // recreated holding one unrelated table, so the location opens but has none of the
            // shop's tables.
            schema = u"foreign_%1"_s.arg(QCoreApplication::applicationPid());
            TestStore::serverExec(u"DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1; CREATE TABLE %1.notes(x text)"_s.arg(schema));
            location = TestStore::serverLocation(schema);
        }
        // The temporary QSettings is destroyed at the end of the statement, which writes the value
        // to the file before runBackdesk reads it.
        QSettings(appDir() + u"backdesk.ini"_s, QSettings::IniFormat).setValue(u"backdesk/datapath"_s, location);
        QCOMPARE(backdesk::runBackdesk(), 1);
        // The whole list must equal the one text, so no second message may follow it.
        QCOMPARE(s.msgs.texts(), QStringList{text});
        QCOMPARE(s.msgs.shown.last().caption, u"启动错误！"_s);
        // Only the foreign row made a schema. DROP SCHEMA IF EXISTS at the start of that row
        // clears one left by an earlier run that stopped before reaching this line.
        if (!schema.isEmpty())
            TestStore::serverExec(u"DROP SCHEMA "_s + schema + u" CASCADE"_s);
    }

    void withoutAStoreTheNewShopWindowIsOffered()
    {
        TestStore s;
        QTemporaryDir empty;
        setAppDir(empty.path());
        QString title, where;
        // Registered before runBackdesk because that call does not return while the dialog is
        // open. The callback reads the title and the path label, then Escape dismisses the dialog,
        // and start-up returns 0.
        onNextModal([&](QWidget *w) {
            title = w->windowTitle();
            where = w->findChild<QLabel *>(QStringLiteral("pathLbl"))->text();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QCOMPARE(backdesk::runBackdesk(), 0);
        QCOMPARE(title, QStringLiteral("新建店铺 - 后台管理"));
        // Uses contains, not equality, because the label may hold text around the path.
        QVERIFY(where.contains(appDir() + QStringLiteral("db.mdb")));
        QVERIFY(s.msgs.shown.isEmpty());
        // Dismissing the dialog must leave no store file behind.
        QVERIFY(!QFile::exists(appDir() + QStringLiteral("db.mdb")));
        setAppDir(s.dir());
    }

    void signInOpensTheMainWindowUntilItCloses()
    {
        TestStore s;
        // A server store is found through the ini. A file store already lies in the application
        // folder.
        pointBackdeskAt(s);
        // An older store is upgraded on the way in (files only).
        if (!TestStore::onServer())
            s.exec(QStringLiteral("drop table dx"));
        // Adds a non-admin account. The expected account list at the end holds only admin, so this
        // row must not appear in the login choices.
        s.exec(QStringLiteral("insert into seller(seller,admin,pass) values('收银员',0,'')"));
        QStringList accounts;
        bool mainShown = false;
        // The outer timer fires once runBackdesk is in the login dialog's event loop. The inner
        // one, queued after Return, fires once the main window is up. A failing QVERIFY in a
        // lambda only leaves the lambda, so mainShown stays false and the checks after runBackdesk
        // report it.
        QTimer::singleShot(0, [&] {
            auto *login = qobject_cast<TloginForm *>(QApplication::activeModalWidget());
            QVERIFY(login);
            QCOMPARE(login->windowTitle(), QStringLiteral("收银系统后台管理登录"));
            auto *users = login->findChild<QComboBox *>(QStringLiteral("UserCbx"));
            for (int i = 0; i < users->count(); ++i)
                accounts << users->itemText(i);
            auto *pass = login->findChild<QLineEdit *>(QStringLiteral("Edit1"));
            QTest::keyClicks(pass, QStringLiteral("admin"));
            QTest::keyClick(pass, Qt::Key_Return);
            QTimer::singleShot(0, [&] {
                TmainForm *w = nullptr;
                // Keeps the first TmainForm among the top-level widgets and skips the others.
                for (QWidget *top : QApplication::topLevelWidgets())
                    w = w ? w : qobject_cast<TmainForm *>(top);
                QVERIFY(w);
                mainShown = w->isVisible() && w->windowState().testFlag(Qt::WindowMaximized);
                QCOMPARE(w->operatorName(), QStringLiteral("admin"));
                // Answers No to the backup question asked on closing, so the window closes without
                // a backup.
                s.msgs.answers = {Messages::Answer::No};
                w->close();
            });
        });
        // runBackdesk returns only after the main window has closed.
        QCOMPARE(backdesk::runBackdesk(), 0);
        QCOMPARE(accounts, QStringList{QStringLiteral("admin")});
        QVERIFY(mainShown);
        QCOMPARE(s.msgs.last(), QStringLiteral("是否备份数据库？"));
        store::open(s.location());
        // dx being present shows that the table dropped above was recreated during start-up.
        QVERIFY(s.db().tables().join(u',').contains(QStringLiteral("dx")));
    }

    // Receipts sharing a serial (an import): the back office still starts and
    // says what it found once its main window is up.
    void duplicateSerialsAreReported()
    {
        TestStore s;
        pointBackdeskAt(s);
        // Without this unique index, three receipts can share one serial.
        s.exec(QStringLiteral("drop index ux_orderlist_id"));
        for (int i = 0; i < 3; ++i)
            s.exec(QStringLiteral("insert into orderlist(order_id,total_money,date) values('24010100001',1,'2024-01-01')"));
        // Closes the test's connection so start-up opens the store on its own.
        store::close();
        bool mainShown = false;
        QTimer::singleShot(0, [&] {
            auto *pass = QApplication::activeModalWidget()->findChild<QLineEdit *>(QStringLiteral("Edit1"));
            QTest::keyClicks(pass, QStringLiteral("admin"));
            QTest::keyClick(pass, Qt::Key_Return);
            QTimer::singleShot(0, [&] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *w = qobject_cast<TmainForm *>(top)) {
                        mainShown = w->isVisible();
                        s.msgs.answers = {Messages::Answer::No};
                        w->close();
                    }
            });
        });
        QCOMPARE(backdesk::runBackdesk(), 0);
        QVERIFY(mainShown);
        // Two messages are expected: the duplicate report, then the backup question asked on
        // closing.
        QCOMPARE(s.msgs.shown.size(), 2);
        QCOMPARE(s.msgs.shown.at(0).text,
                 QStringLiteral("数据库中有 1 个小票流水号重复，共涉及 3 张小票（例如 24010100001）。\n"
                                "程序照常运行，但按流水号查找小票（如退货）时，这些小票无法区分。请核对这些小票，或寻求技术支持。"));
        // Opens the store again, because start-up has run against it.
        store::open(s.location());
    }

    void startsOnTheWelcomePage()
    {
        TestStore s;
        copyHelp(s.dir());
        TmainForm w(QStringLiteral("admin"));
        QCOMPARE(w.windowTitle(), QStringLiteral("禾青药店收银系统"));
        QCOMPARE(w.currentSheet()->objectName(), QStringLiteral("browersheet"));
        // The page tabs stay hidden, so pages change only through the navigation bar.
        QVERIFY(!w.findChild<QTabWidget *>(QStringLiteral("pages"))->tabBar()->isVisible());
        QCOMPARE(helpFile(w, "helpbrowser"), QStringLiteral("M.htm"));
        QCOMPARE(helpFile(w, "WebBrowser"), QStringLiteral("first.htm"));
        QVERIFY(w.findChild<QTextBrowser *>(QStringLiteral("WebBrowser"))->toPlainText().contains(QStringLiteral("欢迎")));
        QCOMPARE(w.findChild<QToolBox *>(QStringLiteral("ButtonsBar"))->currentIndex(), 0);
        // Timer1 is found by object name, and its interval is checked in milliseconds.
        QCOMPARE(w.findChild<QTimer *>(QStringLiteral("Timer1"))->interval(), 2000);
    }

    // Every item of the navigation bar draws its icon at the bar's size.
    void navigationIconsAllOneSize()
    {
        TestStore s;
        TmainForm w(QStringLiteral("admin"));
        const QList<QListWidget *> lists = w.findChild<QToolBox *>(QStringLiteral("ButtonsBar"))->findChildren<QListWidget *>();
        QVERIFY(!lists.isEmpty());
        for (const QListWidget *list : lists)
            for (int i = 0; i < list->count(); ++i)
                QVERIFY2(list->item(i)->icon().pixmap(list->iconSize()).size() == list->iconSize(),
                         qPrintable(list->item(i)->text()));
    }

    // Each row gives a bar section, a row within that section, the object name of the sheet
    // expected, and the help file expected. Rows are named after their sheet.
    void navigationShowsEveryPage_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("help");
        const struct {
            int section, row;
            const char *sheet, *help;
        } rows[] = {
            {0, 0, "GoodsInsheet", "A.htm"},    {0, 1, "Goodsbrwsheet", "B.htm"},   {0, 2, "goodsquerysheet", "N.htm"},
            {0, 3, "yidongSheet", "p.htm"},     {1, 0, "memberSheet", "D.htm"},     {1, 1, "jifensheet", "E.htm"},
            {2, 0, "sellerSheet", "F.htm"},     {2, 1, "SalesSheet", "O.htm"},      {3, 0, "ritongjisheet", "G.htm"},
            {3, 1, "yuetongjiSheet", "H.htm"},  {3, 2, "niantongjiSheet", "I.htm"}, {3, 3, "kucunSheet", "J.htm"},
            {4, 0, "settingSheet", "K.htm"},    {4, 1, "cashsetSheet", "L.htm"},
        };
        for (const auto &r : rows)
            QTest::newRow(r.sheet) << r.section << r.row << QString::fromLatin1(r.sheet) << QString::fromLatin1(r.help);
    }
    void navigationShowsEveryPage()
    {
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(QString, sheet);
        QFETCH(QString, help);
        TestStore s;
        copyHelp(s.dir());
        TmainForm w(QStringLiteral("admin"));
        // The window is shown so that the current sheet can report itself visible.
        w.show();
        choose(w, section, row);
        QCOMPARE(w.currentSheet()->objectName(), sheet);
        QVERIFY(w.currentSheet()->isVisible());
        QCOMPARE(helpFile(w, "helpbrowser"), help);
        // Every page has a real help text.
        QVERIFY(!w.findChild<QTextBrowser *>(QStringLiteral("helpbrowser"))->toPlainText().trimmed().isEmpty());
    }

    void helpItemReturnsToTheContents()
    {
        TestStore s;
        copyHelp(s.dir());
        TmainForm w(QStringLiteral("admin"));
        w.show();
        choose(w, 3, 1);
        QCOMPARE(helpFile(w, "helpbrowser"), QStringLiteral("H.htm"));
        // Section 5, row 0 leaves the statistics page for the welcome sheet, with the contents
        // page in WebBrowser and the main help in helpbrowser.
        choose(w, 5, 0);
        QCOMPARE(w.currentSheet()->objectName(), QStringLiteral("browersheet"));
        QCOMPARE(helpFile(w, "WebBrowser"), QStringLiteral("help_index.htm"));
        QCOMPARE(helpFile(w, "helpbrowser"), QStringLiteral("M.htm"));
        // The contents link to the page help files.
        QVERIFY(w.findChild<QTextBrowser *>(QStringLiteral("WebBrowser"))->toHtml().contains(QStringLiteral("A.htm")));
    }

    void aboutBoxOpensAndCloses()
    {
        TestStore s;
        TmainForm w(QStringLiteral("admin"));
        w.show();
        QString version;
        // Queued before choose, because choosing the about item opens a modal dialog and choose
        // does not return until the dialog closes. The callback records the version label, then
        // Return closes the dialog.
        QTimer::singleShot(0, [&] {
            auto *about = qobject_cast<backdesk::TaboutForm *>(QApplication::activeModalWidget());
            QVERIFY(about);
            QCOMPARE(about->windowTitle(), QStringLiteral("关于软件"));
            version = about->findChild<QLabel *>(QStringLiteral("VerLabel"))->text();
            QTest::keyClick(about, Qt::Key_Return);
        });
        choose(w, 5, 1);
        QCOMPARE(version, QStringLiteral("版本：V2.5"));
        // No modal window may remain open after the dialog closes.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void cancelOnClosingKeepsEverything()
    {
        TestStore s;
        TmainForm w(QStringLiteral("admin"));
        w.show();
        choose(w, 2, 1);
        // Cancel, given as the answer to the backup question, must stop the close.
        s.msgs.answers = {Messages::Answer::Cancel};
        QVERIFY(!w.close());
        QCOMPARE(s.msgs.last(), QStringLiteral("是否备份数据库？"));
        QVERIFY(w.isVisible());
        QCOMPARE(w.currentSheet()->objectName(), QStringLiteral("SalesSheet"));
        // Cancel must not create the backup folder.
        QVERIFY(!QDir(store::backupFolder()).exists());

        // No closes the window, and still no backup is made.
        s.msgs.answers = {Messages::Answer::No};
        QVERIFY(w.close());
        QVERIFY(!QDir(store::backupFolder()).exists());
    }

    void closingBackupsOfOneDayLeaveTheLaterState()
    {
        TestStore s;
        for (const char *id : {"first", "second"}) {
            s.exec(QStringLiteral("insert into orderlist(order_id,date,total_money) values('%1','2024-05-08',100)")
                       .arg(QString::fromLatin1(id)));
            TmainForm w(QStringLiteral("admin"));
            // Fixes today's date for both windows, so both backups go to the same daily file.
            w.setFixedToday(QDate(2024, 5, 8));
            w.show();
            s.msgs.answers = {Messages::Answer::Yes};
            QVERIFY(w.close());
            QCOMPARE(s.msgs.last(), QStringLiteral("数据库备份成功！"));
        }
        // A single file for the day shows that the second backup replaced the first.
        QCOMPARE(QDir(store::backupFolder()).entryList(QDir::Files), QStringList{QStringLiteral("2024-05-08.sBAK")});
        // Opens the backup under its own connection name, "bak", apart from the test store's
        // connection.
        QSqlDatabase b = store::open(store::dailyBackupPath(QDate(2024, 5, 8)), QStringLiteral("bak"));
        QSqlQuery q(b);
        QVERIFY(q.exec(QStringLiteral("select count(*) from orderlist")) && q.next());
        // Two receipts means the file holds the state of the later close.
        QCOMPARE(q.value(0).toInt(), 2);
        // The query and the database handle are released before the connection is removed;
        // otherwise Qt warns that the connection is still in use.
        q = QSqlQuery();
        b = QSqlDatabase();
        store::close(QStringLiteral("bak"));
    }
};

// QTEST_MAIN creates the QApplication that the widget tests need and runs every slot.
QTEST_MAIN(TestBackdeskShell)
#include "tst_backdeskshell.moc"
