// The counter's start: cash.ini, the values read at start, sign-in, the main
// window and its keyboard map, the help window.
#include "cash/shell/cashglobals.h"
#include "cash/shell/cashini.h"
#include "common/inifile.h"
#include "cash/shell/helpform.h"
#include "cash/shell/keycodes.h"
#include "cash/shell/mainform.h"
#include "cash/shell/startvalues.h"
#include "cash/shell/ui/cashstart.h"
#include "common/password.h"
#include "common/signin.h"
#include "common/ui/loginform.h"
#include "store/store.h"
#include "support/modal.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <optional>

namespace {

// Writes each pair into the "cash" section of the settings file and saves it, recording a failed
// save through QVERIFY.
void writeIni(const QList<QPair<QString, QString>> &keys)
{
    IniFile s(CashIni::path());
    for (const auto &k : keys)
        s.setValue(QStringLiteral("cash"), k.first, k.second);
    QVERIFY(s.save());
}

// Inserts a seller with the password text stored exactly as given, so tests choose a hash, the
// older scrambled form or an empty string; admin is stored as 1 or 0.
void addSeller(const TestStore &s, const QString &name, bool admin, const QString &storedPass)
{
    Sql(s.db(), QStringLiteral("insert into seller(seller,admin,pass) values(:n,:a,:p)"))
        .bind(QStringLiteral(":n"), name)
        .bind(QStringLiteral(":a"), admin ? 1 : 0)
        .bind(QStringLiteral(":p"), storedPass)
        .exec();
}

// Same lookup as in the settings tests: a missing control stops the program through qFatal.
template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Types a password and presses Enter, as the cashier does.
void typePassword(TloginForm &dlg, const QString &password)
{
    // Edit1 is the password field; Return submits it, as Enter does at the counter.
    QLineEdit *pass = child<QLineEdit>(&dlg, "Edit1");
    QTest::keyClicks(pass, password);
    QTest::keyClick(pass, Qt::Key_Return);
}

// Appends a line holding only a barcode straight to the sale and redraws the list, without going
// through barcode entry or the goods table.
void addLine(TmainForm &w, const QString &barcode)
{
    SaleLine line;
    line.barcode = barcode;
    w.sale().lines.append(line);
    w.showSale();
}

}  // namespace

class TstCashShell : public QObject {
    Q_OBJECT
private slots:
    // Clears cashGlobals before every test, since sign-in and the main window write the operator's
    // name, the entry stage and the ini flags there.
    void init() { resetCashGlobals(); }

    // Without cash.ini, loadForRun gives these defaults: key texts "-", "+" and "*" with codes
    // 109, 107 and 106, the keypad values in virtualKeys; LPT1, com 0, bianju 3, colour 0, every
    // flag off, and db.mdb and bg.bmp in the store folder.
    void iniDefaultsWithoutFile()
    {
        TestStore s;
        const CashIni c = CashIni::loadForRun();
        QCOMPARE(c.datapath, s.dir() + QStringLiteral("db.mdb"));
        QCOMPARE(KeyCodeFromText(c.dazheK), 109);
        QCOMPARE(KeyCodeFromText(c.jifenK), 107);
        QCOMPARE(KeyCodeFromText(c.shuliangK), 106);
        QCOMPARE(c.dazhe + c.jifen + c.shuliang, QStringLiteral("-+*"));
        QCOMPARE(c.printerPort, QStringLiteral("LPT1"));
        QVERIFY(!c.dayin && !c.guxian && !c.beijing && !c.printC && !c.opt1 && !c.opt2 && !c.bigtitle);
        QCOMPARE(c.com, 0);
        QCOMPARE(c.bianju, 3);
        QCOMPARE(c.color, 0);
        QCOMPARE(c.pic, s.dir() + QStringLiteral("bg.bmp"));
        QVERIFY2(!QFile::exists(CashIni::path()), "reading must not create cash.ini");
    }

    void iniValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("printC");
        QTest::addColumn<bool>("bigtitle");
        // print 0 to 2 give LPT1 to LPT3; 3 gives no port and turns printC and bigtitle on; 7
        // leaves the port empty and the flags off.
        QTest::newRow("print 0") << "print" << "0" << "LPT1" << false << false;
        QTest::newRow("print 1") << "print" << "1" << "LPT2" << false << false;
        QTest::newRow("print 2") << "print" << "2" << "LPT3" << false << false;
        QTest::newRow("print 3 forces the helper library and big title") << "print" << "3" << "" << true << true;
        QTest::newRow("print out of range changes nothing") << "print" << "7" << "" << false << false;
        // printC and bigtitle read any non-zero integer as true and text that is not a number as
        // false.
        QTest::newRow("any non-zero integer is true") << "printC" << "-1" << "LPT1" << true << false;
        QTest::newRow("not a number is false") << "bigtitle" << "yes" << "LPT1" << false << false;
    }
    void iniValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, port);
        QFETCH(bool, printC);
        QFETCH(bool, bigtitle);
        TestStore s;
        // printC is always written, with the row's value when it is the key under test and "0"
        // otherwise, so the forcing in the print 3 row can only come from print.
        writeIni({{key, stored}, {QStringLiteral("printC"), key == u"printC" ? stored : QStringLiteral("0")}});
        const CashIni run = CashIni::loadForRun();
        QCOMPARE(run.printerPort, port);
        QCOMPARE(run.printC, printC);
        QCOMPARE(run.bigtitle, bigtitle);
        // The run-time flags never go back into the file.
        QCOMPARE(CashIni::load().printC, key == u"printC");
        QCOMPARE(IniFile(CashIni::path()).value(QStringLiteral("cash"), QStringLiteral("printC"), QString()),
                 key == u"printC" ? stored : QStringLiteral("0"));
    }

    // Booleans are written as 1 and 0 and integers as digits under [cash], and load reads them
    // back.
    void iniWritesOneAndZero()
    {
        TestStore s;
        CashIni::writeBool(QStringLiteral("dayin"), true);
        CashIni::writeBool(QStringLiteral("opt1"), false);
        CashIni::writeInt(QStringLiteral("bianju"), 5);
        QFile f(CashIni::path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("[cash]"));
        QVERIFY(text.contains("dayin=1"));
        QVERIFY(text.contains("opt1=0"));
        QVERIFY(text.contains("bianju=5"));
        const CashIni c = CashIni::load();
        QVERIFY(c.dayin);
        QCOMPARE(c.bianju, 5);
    }

    void keyCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("number") << "109" << 109;
        // Blanks around a number are ignored; text that is not a number, and empty text, both give
        // 254.
        QTest::newRow("blanks around") << " 120 " << 120;
        QTest::newRow("letters") << "F9" << 254;
        QTest::newRow("empty") << "" << 254;
    }
    void keyCodes()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QCOMPARE(KeyCodeFromText(text), code);
    }

    void virtualKeys()
    {
        // The keypad flag matters for minus: 109 on the keypad, 189 on the main keyboard; Enter
        // gives 13 and A gives 65 as the calls here pass them.
        QCOMPARE(virtualKeyCode(Qt::Key_Minus, true), 109);
        QCOMPARE(virtualKeyCode(Qt::Key_Minus, false), 189);
        QCOMPARE(virtualKeyCode(Qt::Key_Plus, true), 107);
        QCOMPARE(virtualKeyCode(Qt::Key_Asterisk, true), 106);
        QCOMPARE(virtualKeyCode(Qt::Key_Slash, true), 111);
        QCOMPARE(virtualKeyCode(Qt::Key_F9, false), 120);
        QCOMPARE(virtualKeyCode(Qt::Key_Enter, true), 13);
        QCOMPARE(virtualKeyCode(Qt::Key_A, false), 65);
        // functionKeyName gives "F9" for 120 and an empty string for 115.
        QCOMPARE(functionKeyName(120), QStringLiteral("F9"));
        QCOMPARE(functionKeyName(115), QString());
    }

    void startValues_data()
    {
        QTest::addColumn<QString>("shopName");
        QTest::addColumn<QString>("printTitle");
        QTest::addColumn<QString>("welcome");
        QTest::addColumn<int>("addRate");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<int>("rate");
        // The second row shows an empty receipt title falling back to the shop name; the third,
        // with everything empty and rate 0, falls back to 禾青药店收银系统 for name and title, 欢迎惠顾 for
        // the footer and 1 for the rate.
        QTest::newRow("all set") << "康宁药房" << "康宁药房欢迎您" << "谢谢" << 5 << "康宁药房欢迎您" << "谢谢" << 5;
        QTest::newRow("empty title takes the shop name") << "康宁药房" << "" << "谢谢" << 2 << "康宁药房" << "谢谢" << 2;
        QTest::newRow("empty shop name and footer") << "" << "" << "" << 0 << "禾青药店收银系统" << "欢迎惠顾" << 1;
    }
    void startValues()
    {
        QFETCH(QString, shopName);
        QFETCH(QString, printTitle);
        QFETCH(QString, welcome);
        QFETCH(int, addRate);
        QFETCH(QString, title);
        QFETCH(QString, footer);
        QFETCH(int, rate);
        TestStore s;
        // The other columns get fixed values to check that discount, address, backup day and the
        // two flags pass through unchanged.
        Sql(s.db(), QStringLiteral("update shop_info set shop_name=:n, print_title=:t, welcome_str=:w, discount=85, addr='东街1号'"))
            .bind(QStringLiteral(":n"), shopName)
            .bind(QStringLiteral(":t"), printTitle)
            .bind(QStringLiteral(":w"), welcome)
            .exec();
        Sql(s.db(), QStringLiteral("update setting set add_rate=:r, backup_every=2, discount_policy=1, zeromsg=1"))
            .bind(QStringLiteral(":r"), addRate)
            .exec();
        const StartValues v = readStartValues(s.db());
        QCOMPARE(v.shopName, shopName.isEmpty() ? QStringLiteral("禾青药店收银系统") : shopName);
        QCOMPARE(v.receiptTitle, title);
        QCOMPARE(v.receiptFooter, footer);
        QCOMPARE(v.pointsRate, rate);
        QCOMPARE(v.minDiscount, 85);
        QCOMPARE(v.backupEvery, 2);
        QVERIFY(v.discountPolicy && v.zeroMsg);
        QCOMPARE(v.shopAddr, QStringLiteral("东街1号"));
    }

    void backupDays_data()
    {
        QTest::addColumn<int>("every");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("due");
        const QDate monday(2024, 4, 1);  // a Monday and the first of a month
        const QDate tuesday(2024, 4, 2);
        // 2024-09-01 is a Sunday and a first of the month, so it tells the Monday rule apart from
        // the first-of-month rule.
        const QDate firstSunday(2024, 9, 1);
        // backupDue: 0 is due at every start, 1 on Mondays, 2 on the first of the month, and any
        // other value, negative included, never.
        QTest::newRow("every start") << 0 << tuesday << true;
        QTest::newRow("Mondays, on a Monday") << 1 << monday << true;
        QTest::newRow("Mondays, on a Tuesday") << 1 << tuesday << false;
        QTest::newRow("Mondays, on a Sunday the first") << 1 << firstSunday << false;
        QTest::newRow("first of month, on the first") << 2 << firstSunday << true;
        QTest::newRow("first of month, on the second") << 2 << tuesday << false;
        QTest::newRow("other value never") << 3 << monday << false;
        QTest::newRow("negative never") << -1 << monday << false;
    }
    void backupDays()
    {
        QFETCH(int, every);
        QFETCH(QDate, day);
        QFETCH(bool, due);
        QCOMPARE(backupDue(every, day), due);
    }

    // Sign-in.

    void signInListsOnlyItsAccounts()
    {
        // The cash variant lists only non-admin sellers, with 张三 first and selected, leaving out
        // the store's own admin; the back-office variant lists only admin and changes the title
        // and label.
        TestStore s;
        addSeller(s, QStringLiteral("张三"), false, HashPassword(QStringLiteral("1")));
        addSeller(s, QStringLiteral("李四"), false, HashPassword(QStringLiteral("2")));
        TloginForm cash(TloginForm::Variant::Cash);
        cash.fillAccounts();
        auto *users = child<QComboBox>(&cash, "UserCbx");
        QCOMPARE(users->count(), 2);
        QCOMPARE(users->itemText(0), QStringLiteral("张三"));
        QCOMPARE(users->currentIndex(), 0);
        QCOMPARE(cash.windowTitle(), QStringLiteral("登录"));
        QCOMPARE(child<QLabel>(&cash, "Label2")->text(), QStringLiteral("收银员："));
        TloginForm back(TloginForm::Variant::Backdesk);
        back.fillAccounts();
        QCOMPARE(child<QComboBox>(&back, "UserCbx")->count(), 1);
        QCOMPARE(child<QComboBox>(&back, "UserCbx")->itemText(0), QStringLiteral("admin"));
        QCOMPARE(back.windowTitle(), QStringLiteral("收银系统后台管理登录"));
        QCOMPARE(child<QLabel>(&back, "Label2")->text(), QStringLiteral("管理员："));
    }

    // Operator names match without regard to case; an older password form
    // is replaced on the account that signed in.
    void signInNameInAnyCase()
    {
        TestStore s;
        addSeller(s, QStringLiteral("Lily"), false, ScramblePassword(QStringLiteral("1234")));
        addSeller(s, QStringLiteral("Bob"), false, ScramblePassword(QStringLiteral("1234")));
        // A wrong password fails although the name matches; "Lil" below fails because the whole
        // name must match.
        QVERIFY(!signin::check(s.db(), QStringLiteral("LILY"), QStringLiteral("12345"), false));
        QVERIFY(signin::check(s.db(), QStringLiteral("LILY"), QStringLiteral("1234"), false));
        // After LILY signed in, Lily's stored form is a hash, while Bob, who never signed in,
        // keeps the scrambled form.
        QVERIFY(!NeedsRehash(s.scalar(QStringLiteral("select pass from seller where seller='Lily'")).toString()));
        QVERIFY(NeedsRehash(s.scalar(QStringLiteral("select pass from seller where seller='Bob'")).toString()));
        QVERIFY(signin::check(s.db(), QStringLiteral("lily"), QStringLiteral("1234"), false));
        QVERIFY(!signin::check(s.db(), QStringLiteral("Lil"), QStringLiteral("1234"), false));
    }

    void signInPasswords_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        // Passwords compare with case; an empty stored password accepts only empty input; the
        // older scrambled form is still accepted.
        QTest::newRow("right password") << HashPassword(QStringLiteral("Abc1")) << "Abc1" << true;
        QTest::newRow("letter case differs") << HashPassword(QStringLiteral("Abc1")) << "abc1" << false;
        QTest::newRow("empty stored, empty typed") << "" << "" << true;
        QTest::newRow("empty stored, something typed") << "" << "x" << false;
        QTest::newRow("older store's scrambled form") << ScramblePassword(QStringLiteral("1234")) << "1234" << true;
    }
    void signInPasswords()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        TestStore s;
        addSeller(s, QStringLiteral("张三"), false, stored);
        TloginForm dlg(TloginForm::Variant::Cash);
        dlg.fillAccounts();
        dlg.show();
        typePassword(dlg, typed);
        QCOMPARE(dlg.signedIn(), ok);
        // On failure the dialog stays open, so result() still holds QDialog's initial Rejected
        // value.
        QCOMPARE(dlg.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(dlg.isVisible(), !ok);
        if (ok) {
            QCOMPARE(dlg.operatorName(), QStringLiteral("张三"));
            // An older form is replaced by a hash at sign-in.
            QVERIFY(!NeedsRehash(s.scalar(QStringLiteral("select pass from seller where seller='张三'")).toString()));
        } else {
            QCOMPARE(child<QLabel>(&dlg, "Label3")->text(), QStringLiteral("密码错误第1次，请重新输入"));
            // A wrong try counts itself in Label3 and empties the field for the next one.
            QCOMPARE(child<QLineEdit>(&dlg, "Edit1")->text(), QString());
        }
    }

    void signInThreeTries()
    {
        TestStore s;
        addSeller(s, QStringLiteral("张三"), false, HashPassword(QStringLiteral("1234")));
        {
            // Two wrong, then right: signed in, the second message still shown.
            TloginForm dlg(TloginForm::Variant::Cash);
            dlg.fillAccounts();
            dlg.show();
            // Two wrong tries leave the dialog open; after the right password signs in, the label
            // keeps the second message.
            typePassword(dlg, QStringLiteral("1"));
            typePassword(dlg, QStringLiteral("2"));
            QVERIFY(dlg.isVisible());
            typePassword(dlg, QStringLiteral("1234"));
            QVERIFY(dlg.signedIn());
            QCOMPARE(child<QLabel>(&dlg, "Label3")->text(), QStringLiteral("密码错误第2次，请重新输入"));
        }
        {
            TloginForm dlg(TloginForm::Variant::Cash);
            dlg.fillAccounts();
            dlg.show();
            // The third wrong try closes the dialog as rejected, with the count 3 shown.
            for (int i = 0; i < 3; ++i)
                typePassword(dlg, QStringLiteral("bad"));
            QVERIFY(!dlg.signedIn());
            QVERIFY(!dlg.isVisible());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QCOMPARE(child<QLabel>(&dlg, "Label3")->text(), QStringLiteral("密码错误第3次，请重新输入"));
        }
    }

    void signInEmptyCashierList()
    {
        TestStore s;  // only the administrator
        TloginForm dlg(TloginForm::Variant::Cash);
        dlg.fillAccounts();
        dlg.show();
        // With no cashier accounts the cash list is empty, so Enter shows the message instead of
        // checking a password and attempts stays 0; the dialog stays open until Esc closes it
        // without a sign-in.
        typePassword(dlg, QStringLiteral("admin"));
        QCOMPARE(s.msgs.last(), QStringLiteral("系统不存在收银员帐号，请进入后台管理添加。"));
        QCOMPARE(dlg.attempts(), 0);
        QVERIFY(dlg.isVisible());
        QVERIFY(!dlg.signedIn());
        QTest::keyClick(child<QLineEdit>(&dlg, "Edit1"), Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.signedIn());
    }

    void signInAccountGoneAfterListFilled()
    {
        TestStore s;
        addSeller(s, QStringLiteral("张三"), false, QString());
        TloginForm dlg(TloginForm::Variant::Cash);
        dlg.fillAccounts();
        dlg.show();
        // The seller is deleted after the list was filled; the empty password then counts as a
        // wrong try, not as a missing account.
        s.exec(QStringLiteral("delete from seller where seller='张三'"));
        typePassword(dlg, QString());
        QVERIFY(!dlg.signedIn());
        QCOMPARE(child<QLabel>(&dlg, "Label3")->text(), QStringLiteral("密码错误第1次，请重新输入"));
    }

    void backOfficeSignIn()
    {
        TestStore s;
        {
            TloginForm dlg(TloginForm::Variant::Backdesk);
            // On a store without goods, Label3 shows a hint and Edit1 a tooltip, and the hint does
            // not contain the admin name.
            QVERIFY2(!child<QLabel>(&dlg, "Label3")->text().isEmpty(), "a new store shows the initial-password hint");
            QVERIFY(!child<QLineEdit>(&dlg, "Edit1")->toolTip().isEmpty());
            QVERIFY(!child<QLabel>(&dlg, "Label3")->text().contains(QStringLiteral("admin")));
        }
        // Once the goods table has rows, Label3 is empty.
        for (int i = 0; i < 4; ++i)
            s.exec(QStringLiteral("insert into goods(barcode) values('%1')").arg(i));
        TloginForm dlg(TloginForm::Variant::Backdesk);
        QCOMPARE(child<QLabel>(&dlg, "Label3")->text(), QString());
        // signInAdministrator shows its own modal; the handler types into it, and the call returns
        // the signed-in name.
        onNextModal([](QWidget *w) {
            QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("Edit1")), QStringLiteral("admin"));
            QTest::keyClick(w->findChild<QLineEdit *>(QStringLiteral("Edit1")), Qt::Key_Return);
        });
        QCOMPARE(signInAdministrator(), std::optional<QString>(QStringLiteral("admin")));
    }

    // Start-up.

    void startUpStoreMissing()
    {
        TestStore s;
        // The fixture's store is closed first so DataModuleCreate opens from the datapath written
        // below, which points into a missing folder; it fails with one message under the
        // start-error caption.
        store::close();
        writeIni({{QStringLiteral("datapath"), s.dir() + QStringLiteral("nowhere/db.mdb")}});
        QVERIFY(!DataModuleCreate());
        QCOMPARE(s.msgs.shown.size(), 1);
        QCOMPARE(s.msgs.shown[0].text, QStringLiteral("无法打开数据文件！请检查文件或寻求技术支持！"));
        QCOMPARE(s.msgs.shown[0].caption, QStringLiteral("启动错误！"));
    }

    // A counter pointed at a server store that cannot be used says why at
    // start, in Chinese, and does not start.
    void startUpServerRefused_data()
    {
        // Each row makes the server connection fail in a different way and expects its own
        // message: nothing at the socket, a password file with the wrong password, an unknown
        // database, and a schema holding only an unrelated table.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("passwords");
        QTest::addColumn<QString>("message");
        const QString dir = TestStore::serverDir();
        QTest::newRow("server down") << QStringLiteral("postgresql:///pharmacy_tests?host=/nonexistent/socket&user=postgres")
                                     << QString() << QStringLiteral("无法连接数据库服务器！请检查网络连接和服务器是否已开启。");
        QTest::newRow("wrong password") << QStringLiteral("postgresql://pwuser@/pharmacy_tests?host=%1").arg(dir)
                                        << QStringLiteral("*:*:*:pwuser:wrong\n")
                                        << QStringLiteral("数据库服务器拒绝登录！请检查用户名和密码文件（.pgpass）。");
        QTest::newRow("no such database") << QStringLiteral("postgresql:///no_such_db?host=%1&user=postgres").arg(dir)
                                          << QString() << QStringLiteral("数据库服务器上没有指定的数据库！请检查数据路径。");
        QTest::newRow("not a store") << TestStore::serverLocation(QStringLiteral("cash_not_a_store")) << QString()
                                     << QStringLiteral("指定的数据库不是本系统的数据库！请检查数据路径。");
    }
    void startUpServerRefused()
    {
        if (!TestStore::onServer())
            QSKIP("about a store on a server");
        QFETCH(QString, location);
        QFETCH(QString, passwords);
        QFETCH(QString, message);
        TestStore s;
        // The schema is built fresh for every row and holds one table that does not belong to the
        // store.
        TestStore::serverExec(QStringLiteral("DROP SCHEMA IF EXISTS cash_not_a_store CASCADE"));
        TestStore::serverExec(QStringLiteral("CREATE SCHEMA cash_not_a_store"));
        TestStore::serverExec(QStringLiteral("CREATE TABLE cash_not_a_store.other(x int)"));
        // The optional lets the ServerPasswords object end right after DataModuleCreate, before
        // the schema is dropped.
        std::optional<ServerPasswords> pass(std::in_place, passwords.toUtf8());
        store::close();
        // The default connection is closed and datapath set to the row's location, so
        // DataModuleCreate tries only that.
        writeIni({{QStringLiteral("datapath"), location}});
        const bool started = DataModuleCreate();
        pass.reset();
        TestStore::serverExec(QStringLiteral("DROP SCHEMA cash_not_a_store CASCADE"));
        QVERIFY(!started);
        QCOMPARE(s.msgs.shown.size(), 1);
        QCOMPARE(s.msgs.shown[0].text, message);
        QCOMPARE(s.msgs.shown[0].caption, QStringLiteral("启动错误！"));
        // A refused start leaves no default connection behind.
        QVERIFY(!QSqlDatabase::contains(store::kDefaultConnection));
        store::open(s.location());  // for the fixture's own close
    }

    void startUpSignIn()
    {
        TestStore s;
        addSeller(s, QStringLiteral("张三"), false, HashPassword(QStringLiteral("1234")));
        store::close();
        // On a file store the default datapath already names the fixture's db.mdb, as
        // iniDefaultsWithoutFile shows; a server store needs its location written.
        if (TestStore::onServer())
            writeIni({{QStringLiteral("datapath"), s.location()}});
        // The store named in cash.ini, signed in with the right password, in
        // a dialog of the counter's light blue.
        QColor dialogColour;
        onNextModal([&dialogColour](QWidget *w) {
            dialogColour = w->palette().color(QPalette::Window);
            auto *pass = w->findChild<QLineEdit *>(QStringLiteral("Edit1"));
            QTest::keyClicks(pass, QStringLiteral("1234"));
            QTest::keyClick(pass, Qt::Key_Return);
        });
        // DataModuleCreate opens the store, runs the sign-in modal and puts the operator's name
        // into cashGlobals.
        QVERIFY(DataModuleCreate());
        QCOMPARE(cashGlobals().operatorName, QStringLiteral("张三"));
        QCOMPARE(dialogColour, QApplication::palette().color(QPalette::Window));  // the main window's
        QVERIFY(dialogColour.blue() > dialogColour.red() + 20);  // light blue, not the style's grey
        // Closes what DataModuleCreate opened, before the second start.
        DataModuleDestroy();

        // Three wrong passwords: the counter does not start.
        resetCashGlobals();
        onNextModal([](QWidget *w) {
            auto *pass = w->findChild<QLineEdit *>(QStringLiteral("Edit1"));
            for (int i = 0; i < 3; ++i) {
                QTest::keyClicks(pass, QStringLiteral("12345"));
                QTest::keyClick(pass, Qt::Key_Return);
            }
        });
        // The operator's name was cleared before this start, so the empty name checked below
        // belongs to it; three wrong passwords end the sign-in, the start fails and removes its
        // connection.
        QVERIFY(!DataModuleCreate());
        QCOMPARE(cashGlobals().operatorName, QString());
        QVERIFY(!QSqlDatabase::contains(store::kDefaultConnection));
        store::open(s.location());  // for the fixture's own close
    }

    // The main window.

    void mainWindowControls()
    {
        TestStore s;
        s.exec(QStringLiteral("update shop_info set shop_name='康宁药房', addr='东街1号'"));
        // No start backup: its outcome (on its own thread) would take the
        // hint's place whenever it is done, before or after the check.
        s.exec(QStringLiteral("update setting set backup_every=3"));
        cashGlobals().operatorName = QStringLiteral("张三");
        TmainForm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // 792 by 562 is the normal size that the settings tests' frame check relies on.
        QCOMPARE(w.size(), QSize(792, 562));
        QCOMPARE(w.windowTitle(), QStringLiteral("康宁药房"));
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&w, "barcodeinputEdit"));
        // Panel 0 joins shop name and address with '|'; panel 2 names the operator set in
        // cashGlobals before the window was built.
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("康宁药房|东街1号"));
        QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("提示：请使用键盘操作"));
        QCOMPARE(w.statusPanel(2)->text(), QStringLiteral("收银员：张三"));
        QCOMPARE(w.statusPanel(3)->text(), QStringLiteral("销售:"));
        const QList<QPair<const char *, QString>> buttons = {
            {"sSpeedButton1", QStringLiteral("会员卡")}, {"DiscountBtn", QStringLiteral("打折")},
            {"printBtn", QStringLiteral("结算打印")},   {"sButton1", QStringLiteral("打印上一单")},
            {"refundBtn", QStringLiteral("退货")},      {"settingBtn", QStringLiteral("设置")},
            {"helpBtn", QStringLiteral("帮助")}};
        for (const auto &b : buttons)
            QCOMPARE(child<QPushButton>(&w, b.first)->text(), b.second);
        QCOMPARE(child<QLabel>(&w, "totalMoneyLbl")->text(), QStringLiteral("共：0.00元"));
        QCOMPARE(child<QLabel>(&w, "liushuiLbl")->text(), QStringLiteral("小票流水号：00000000000"));
        QCOMPARE(child<QLineEdit>(&w, "realmoneyEdit")->text(), QStringLiteral("0.00"));
        QVERIFY(child<QLineEdit>(&w, "realmoneyEdit")->isReadOnly());
        QVERIFY(!child<QLineEdit>(&w, "cardNoEdit")->isEnabled());
        QVERIFY(!child<QLineEdit>(&w, "changeMoneyEdit")->isEnabled());
        QVERIFY(child<QLineEdit>(&w, "totalMoneyEdit")->isHidden());
        QCOMPARE(child<QTreeView>(&w, "ListView")->model()->columnCount(), 8);
        // The clock label's text must parse with kClockFormat.
        QVERIFY(QDateTime::fromString(child<QLabel>(&w, "timeLbl")->text(), kClockFormat).isValid());
        // A new window starts at entry stage 1, with the all-zero serial and a sales id of -1.
        QCOMPARE(cashGlobals().EntryStage, 1);
        QCOMPARE(cashGlobals().SaleSerial, QStringLiteral("00000000000"));
        QCOMPARE(cashGlobals().salesId, qint64(-1));
        // The footer read at start is 欢迎惠顾, the fallback startValues shows for empty welcome text.
        QCOMPARE(cashGlobals().shop.receiptFooter, QStringLiteral("欢迎惠顾"));
    }

    void keyMapNavigation()
    {
        TestStore s;
        QFile(s.dir() + QStringLiteral("output.txt")).open(QIODevice::WriteOnly);
        TmainForm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *barcode = child<QLineEdit>(&w, "barcodeinputEdit");
        QTest::keyClick(barcode, Qt::Key_Down);
        QCOMPARE(w.selectedLine(), -1);  // nothing to select
        for (const QString &code : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
            addLine(w, code);
        QTest::keyClick(barcode, Qt::Key_Down);
        QCOMPARE(w.selectedLine(), 0);  // no selection: the first line
        QTest::keyClick(barcode, Qt::Key_Down);
        QTest::keyClick(barcode, Qt::Key_Down);
        QTest::keyClick(barcode, Qt::Key_Down);
        QCOMPARE(w.selectedLine(), 2);  // stays on the last
        QTest::keyClick(barcode, Qt::Key_Up);
        QTest::keyClick(barcode, Qt::Key_Up);
        QTest::keyClick(barcode, Qt::Key_Up);
        QCOMPARE(w.selectedLine(), 0);
        // In the list itself the key moves the selection once, not twice.
        auto *list = child<QTreeView>(&w, "ListView");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(w.selectedLine(), 1);

        // Enter while taking payment moves to the tendered cash.
        barcode->setFocus();
        // Stage 2 is set directly; Enter in the barcode field then moves focus to the tendered
        // cash.
        cashGlobals().EntryStage = 2;
        QTest::keyClick(barcode, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&w, "receivemoneyEdit"));

        // Keys the map does not use are typed as usual; keys it uses are not
        // (the discount key opens its dialog, whose Esc empties the field).
        barcode->setFocus();
        QTest::keyClicks(barcode, QStringLiteral("69"));
        // Keypad 5 is not in the map and is typed like any digit.
        QTest::keyClick(barcode, Qt::Key_5, Qt::KeypadModifier);
        QCOMPARE(barcode->text(), QStringLiteral("695"));
        QString opened;
        onNextModal([&opened](QWidget *m) {
            opened = m->windowTitle();
            QTest::keyClick(m, Qt::Key_Escape);
        });
        // Keypad minus gives code 109, the default discount key, so it opens the whole-sale
        // discount dialog instead of being typed.
        QTest::keyClick(barcode, Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(opened, QStringLiteral("折扣[整单]"));
        QCOMPARE(barcode->text(), QString());
    }

    void keyMapHoldQuestion()
    {
        TestStore s;
        QFile(s.dir() + QStringLiteral("output.txt")).open(QIODevice::WriteOnly);
        TmainForm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *barcode = child<QLineEdit>(&w, "barcodeinputEdit");
        // F11 asks about holding the sale only when there are lines.
        QTest::keyClick(barcode, Qt::Key_F11);
        QVERIFY2(s.msgs.shown.isEmpty(), "no question without lines");
        addLine(w, QStringLiteral("1"));
        // The No answer leaves the single line in place.
        s.msgs.answers = {Messages::Answer::No};
        QTest::keyClick(barcode, Qt::Key_F11);
        QCOMPARE(s.msgs.shown.size(), 1);
        QCOMPARE(s.msgs.last(), QStringLiteral("是否进行挂单操作？"));
        QCOMPARE(s.msgs.shown[0].caption, QStringLiteral("提示"));
        QCOMPARE(w.lineCount(), 1);
    }

    void configurableKeys()
    {
        TestStore s;
        QFile(s.dir() + QStringLiteral("output.txt")).open(QIODevice::WriteOnly);
        // dazheK "120" gives 120, jifenK "x" gives 254 as in keyCodes, and shuliang "Q" sets only
        // the shown name: the quantity code still comes from the default shuliangK, 106.
        writeIni({{QStringLiteral("dazheK"), QStringLiteral("120")}, {QStringLiteral("jifenK"), QStringLiteral("x")},
                  {QStringLiteral("shuliang"), QStringLiteral("Q")}});
        TmainForm w;
        QCOMPARE(w.dazheKey(), 120);
        QCOMPARE(w.jifenKey(), 254);
        QCOMPARE(w.shuliangKey(), 106);
        // A re-read after the file changed takes the new codes.
        writeIni({{QStringLiteral("dazheK"), QStringLiteral("109")}});
        w.LoadIniSettings();
        QCOMPARE(w.dazheKey(), 109);
        // A configurable key set to F1 still opens the help as F1 does.
        writeIni({{QStringLiteral("shuliangK"), QStringLiteral("112")}});
        w.LoadIniSettings();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QString shown;
        onNextModal([&shown](QWidget *m) {
            shown = QString::fromLatin1(m->metaObject()->className());
            QTest::keyClick(m, Qt::Key_Escape);
        });
        QTest::keyClick(child<QLineEdit>(&w, "barcodeinputEdit"), Qt::Key_F1);
        QCOMPARE(shown, QStringLiteral("ThelpForm"));
    }

    void helpWindowShowsStoredKeyNames()
    {
        TestStore s;
        QFile(s.dir() + QStringLiteral("output.txt")).open(QIODevice::WriteOnly);
        // Only key names are stored; the help shows those names, and jifen keeps its default "+".
        writeIni({{QStringLiteral("dazhe"), QStringLiteral("F9")}, {QStringLiteral("shuliang"), QStringLiteral("Q")}});
        TmainForm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QStringList keys;
        QString title;
        onNextModal([&](QWidget *m) {
            title = m->windowTitle();
            auto *grid = m->findChild<QTableWidget *>(QStringLiteral("helpGrid"));
            for (int r = 0; r < grid->rowCount(); ++r)
                keys << grid->item(r, 0)->text() + QLatin1Char('=') + grid->item(r, 1)->text();
            QTest::keyClick(m, Qt::Key_Return);  // Enter closes it
        });
        QTest::keyClick(child<QLineEdit>(&w, "barcodeinputEdit"), Qt::Key_F1);
        QCOMPARE(title, QStringLiteral("帮助"));
        // Fifteen rows in all; the first four are the three configurable keys in this order, then
        // Delete.
        QCOMPARE(keys.size(), 15);
        QCOMPARE(keys.mid(0, 4), (QStringList{QStringLiteral("更改数量=Q"), QStringLiteral("整单折扣=F9"),
                                              QStringLiteral("会员积分=+"), QStringLiteral("删除商品=Delete")}));
        QVERIFY(keys.contains(QStringLiteral("单品打折=/")));
        QVERIFY(keys.contains(QStringLiteral("拆零销售=F6")));
        // Enter closed the help, and no modal remains.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void firstRunHelp()
    {
        TestStore s;
        {
            // No receipt ever written: the help opens by itself, once.
            TmainForm w;
            w.show();
            // Timer3 runs once a second after show; with no output.txt in the store folder it
            // opens the help window once and then stops.
            auto *timer = w.findChild<QTimer *>(QStringLiteral("Timer3"));
            QVERIFY(timer->isActive());
            QCOMPARE(timer->interval(), 1000);
            int shown = 0;
            onNextModal([&shown](QWidget *m) {
                if (qobject_cast<ThelpForm *>(m))
                    ++shown;
                QTest::keyClick(m, Qt::Key_Escape);
            });
            QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 4000);
            QVERIFY(!timer->isActive());
        }
        {
            // With output.txt present, a direct Timer3Timer call opens nothing and leaves the
            // timer running.
            QFile(s.dir() + QStringLiteral("output.txt")).open(QIODevice::WriteOnly);
            TmainForm w;
            w.show();
            w.Timer3Timer();
            QVERIFY(!QApplication::activeModalWidget());
            QVERIFY(w.findChild<QTimer *>(QStringLiteral("Timer3"))->isActive());
        }
    }

    void closingQuestion()
    {
        TestStore s;
        QFile(s.dir() + QStringLiteral("output.txt")).open(QIODevice::WriteOnly);
        TmainForm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        addLine(w, QStringLiteral("1"));
        // No keeps the window open with its line; Yes then lets close() go ahead.
        s.msgs.answers = {Messages::Answer::No};
        QVERIFY(!w.close());
        QCOMPARE(s.msgs.last(), QStringLiteral("是否确认要退出收银台？"));
        QVERIFY(w.isVisible());
        QCOMPARE(w.lineCount(), 1);
        s.msgs.answers = {Messages::Answer::Yes};
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
    }
};

// QTEST_MAIN builds the application the widgets need and runs the private slots as tests, with
// init before each.
QTEST_MAIN(TstCashShell)
#include "tst_cashshell.moc"
