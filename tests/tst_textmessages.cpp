/*
 * Drives the text-message window through Qt Test, acting as a user by clicking keys on named child
 * controls, then checking labels, the message boxes TestStore records, the dx table and the send
 * log. Gateway starts a simulator process and writes its port into MDP.ini, so each test that
 * needs it builds the Gateway before the Window. init() clears the shared sms::connection() so no
 * handle or login carries over between tests. The gateway library loaded in initTestCase stays
 * bound until missingLibraryLeavesTheWindowUsable, which unbinds it and so has to run last.
 */
#include "backdesk/members/msgform.h"
#include "backdesk/members/psweditform.h"
#include "backdesk/members/smsgateway.h"
#include "backdesk/members/textmessages.h"
#include "common/ansitext.h"
#include "common/appdir.h"
#include "common/sealedsecret.h"
#include "support/testsupport.h"
#include "support/typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using backdesk::TmsgForm;

namespace {

// The gateway simulator on a free loopback port: account "shop" with the
// password "pw1" and a balance of 1234; numbers from 1390000 are refused and
// the word 发票 is not allowed in a text.
class Gateway {
public:
    Gateway()
    {
        // The simulator binary is looked up next to the test executable, the same directory
        // initTestCase loads the gateway library from.
        m_proc.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/smsgateway"));
        // Port 0 makes the simulator choose a free port and report it on its first output line,
        // which the lines below parse.
        m_proc.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--account"),
                             QStringLiteral("shop:pw1:1234"), QStringLiteral("--refuse"), QStringLiteral("1390000"),
                             QStringLiteral("--forbid"), QStringLiteral("发票")});
        m_proc.start();
        // A simulator that never starts aborts the whole run here, so the gateway tests do not
        // each fail later on timeouts of their own.
        if (!m_proc.waitForStarted() || !m_proc.waitForReadyRead(10000))
            qFatal("gateway simulator did not start");
        const QByteArray line = m_proc.readLine().trimmed();
        // The port is the text after the last space, so a first line ending in " 53127" gives
        // 53127. A line with no space is read whole, and text that is not a number gives 0.
        port = line.mid(line.lastIndexOf(' ') + 1).toInt();
        // The form reads its gateway server and port from this file
        // (unreachableGatewayAtOpeningIsSilent points it at port 1 the same way), so it connects
        // to the simulator.
        QSettings ini(appDir() + QStringLiteral("MDP.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("gateway/server"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("gateway/port"), port);
    }
    ~Gateway()
    {
        // Waiting after the kill reaps the process before the next test starts a new simulator.
        m_proc.kill();
        m_proc.waitForFinished();
    }
    // Connections open at the simulator (this question's own included).
    int openConnections() const
    {
        // This socket counts itself as one connection, so a result of 1 means nothing else is
        // connected to the simulator.
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        // -1 never equals an expected count, so a QTRY_COMPARE keeps polling and then fails with a
        // visible value.
        if (!s.waitForConnected(5000))
            return -1;
        s.write("STATS\n");
        // The empty loop waits until a whole reply line has arrived, or until 5 s pass with no
        // data.
        while (!s.canReadLine() && s.waitForReadyRead(5000)) {
        }
        // The count is the third space-separated field of the reply. A shorter reply makes
        // value(2) empty, and that reads as 0.
        return s.readLine().trimmed().split(' ').value(2).toInt();
    }
    int port = 0;

private:
    QProcess m_proc;
};

// Owns one TmsgForm for the length of a test. Every helper finds its control by objectName and
// aborts the run when the name or type is missing.
struct Window {
    TmsgForm form;
    Window()
    {
        form.show();
        // Key clicks reach the focus widget of the active window, so the form is made active and
        // the wait confirms it before any typing.
        QApplication::setActiveWindow(&form);
        if (!QTest::qWaitForWindowActive(&form))
            qFatal("window not active");
    }
    template <class T>
    T *get(const char *name)
    {
        // findChild matches on both name and type, so a control of the wrong class counts as
        // missing too.
        T *c = form.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    QString text(const char *label) { return get<QLabel>(label)->text(); }
    void press(const char *name)
    {
        // QAbstractButton covers push buttons and check boxes alike. Space on the focused button
        // clicks it the way a user's key would.
        auto *b = get<QAbstractButton>(name);
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
    }
    void type(const char *name, const QString &text)
    {
        auto *e = get<QLineEdit>(name);
        e->setFocus();
        // Select-all then Backspace clears old text through key events, so the edit's change
        // signals fire as they do for a user.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        typeText(e, text);
    }
    void typeLines(const char *memo, const QStringList &lines)
    {
        auto *m = get<QPlainTextEdit>(memo);
        m->setFocus();
        m->selectAll();
        // With an empty list the memo is left empty, which sendingAndItsLog uses for its
        // nothing-to-send case.
        QTest::keyClick(m, Qt::Key_Delete);
        for (int i = 0; i < lines.size(); ++i) {
            // Lines are joined by Return with none after the last, so {a, b} becomes "a\nb".
            if (i > 0)
                QTest::keyClick(m, Qt::Key_Return);
            typeText(m, lines[i]);
        }
    }
    // There is no wait after OKbtn: the tests check status labels right after this returns, so
    // they rely on the login finishing inside the press.
    void login(const QString &user, const QString &password)
    {
        type("UserNameEdt", user);
        type("PwdMsk", password);
        press("OKbtn");
    }
};

QString logText()
{
    // A missing log reads as "<no log>", so comparing with an empty string tells an emptied log
    // apart from a missing one.
    return sms::readLog().value_or(QStringLiteral("<no log>"));
}

}  // namespace

class TestTextMessages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The library is loaded once for the whole run, from the directory the test binary is in.
        QVERIFY(sms::loadGateway(QCoreApplication::applicationDirPath()));
    }

    void init()
    {
        // The connection is shared state outside the form; resetting it keeps a handle or loggedIn
        // from an earlier test out of this one.
        sms::connection() = {};
    }

    void numberRule_data()
    {
        // The valid rows are 11 digits starting 13, 15 or 18. Second digits 2 and 4, ten or twelve
        // digits, a letter, a leading 0 and an empty string are all rejected.
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("138") << QStringLiteral("13812345678") << true;
        QTest::newRow("150") << QStringLiteral("15012345678") << true;
        QTest::newRow("186") << QStringLiteral("18612345678") << true;
        QTest::newRow("second digit 2") << QStringLiteral("12812345678") << false;
        QTest::newRow("second digit 4") << QStringLiteral("14712345678") << false;
        QTest::newRow("ten digits") << QStringLiteral("1381234567") << false;
        QTest::newRow("twelve digits") << QStringLiteral("138123456789") << false;
        QTest::newRow("a letter") << QStringLiteral("1381234567a") << false;
        QTest::newRow("leading 0") << QStringLiteral("01381234567") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void numberRule()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QCOMPARE(sms::isMobileNumber(number), valid);
    }

    void textLengthHint_data()
    {
        // The expected values fit a 120-byte budget, a Han character counting 2 bytes, halved and
        // truncated toward zero. "a" gives 119/2 = 59; 60 characters give 0; one more letter gives
        // -1/2 = 0; 62 characters give -4/2 = -2.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("left");
        QTest::newRow("empty") << QString() << 60;
        QTest::newRow("one letter") << QStringLiteral("a") << 59;
        QTest::newRow("60 characters") << QString(60, QChar(0x836F)) << 0;
        QTest::newRow("121 bytes") << QString(60, QChar(0x836F)) + QLatin1Char('a') << 0;
        QTest::newRow("124 bytes") << QString(62, QChar(0x836F)) << -2;
    }
    void textLengthHint()
    {
        QFETCH(QString, text);
        QFETCH(int, left);
        QCOMPARE(sms::chineseCharsLeft(text), left);
    }

    void windowShowsTheHintWhileTyping()
    {
        TestStore s;
        Window w;
        // Before anything is typed, the hint label shows the full 60.
        QCOMPARE(w.text("Label7"), QStringLiteral("还可以输入60个汉字"));
        w.typeLines("neirongMemo", {QString(62, QChar(0x836F))});
        // The hint is updated as keys arrive, and it shows a negative count once the text runs
        // over.
        QCOMPARE(w.text("Label7"), QStringLiteral("还可以输入-2个汉字"));
    }

    void memberListAndTicking()
    {
        TestStore s;
        // Five members, of whom three should be left out: 8002 has status 0, 8003 has a ten-digit
        // number and 8004's number starts with 0. 8005 has a null addup.
        s.exec(QStringLiteral("insert into member(card_id,name,tel,status,addup,exchange,discount,buy_times) values"
                              "('8001','张三','13812345678',1,150.6,50,95,3),"
                              "('8002','停用','13912345678',0,0,0,100,0),"
                              "('8003','短号','1381234567',1,0,0,100,0),"
                              "('8004','座机','02012345678',1,0,0,100,0),"
                              "('8005','李四','18612345678',1,null,0,100,1)"));
        Window w;
        auto *list = w.get<QTreeWidget>("memListView");
        // Only 8001 and 8005 are listed, so a null addup does not exclude a member.
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("8001"));
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("101"));
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("18612345678"));
        // The tab widget opens on page 0, the member list.
        QCOMPARE(w.form.findChild<QTabWidget *>(QStringLiteral("page"))->currentIndex(), 0);

        // One row ticked with the space key.
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(1));
        // Space toggles the check box of the current row, and infoLabel counts the ticked rows.
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Checked);
        QCOMPARE(w.text("infoLabel"), QStringLiteral("共:1"));

        // checkall ticks both rows here and unticks them when pressed again below, so it toggles.
        w.press("checkall");
        QCOMPARE(w.text("infoLabel"), QStringLiteral("共:2"));
        // This button copies the ticked rows' numbers into haomaMemo one per line, switches to
        // page 1 and puts the count in Label5.
        w.press("bsSkinButton6");
        QCOMPARE(w.get<QPlainTextEdit>("haomaMemo")->toPlainText(), QStringLiteral("13812345678\n18612345678"));
        QCOMPARE(w.form.findChild<QTabWidget *>(QStringLiteral("page"))->currentIndex(), 1);
        QCOMPARE(w.text("Label5"), QStringLiteral("共:2个手机号"));
        w.press("checkall");
        QCOMPARE(w.text("infoLabel"), QStringLiteral("共:0"));
    }

    void numberCheckStopsAtTheFirstBadLine()
    {
        TestStore s;
        Window w;
        // With an empty memo, the check only asks for numbers.
        w.press("bsSkinButton7");
        QCOMPARE(s.msgs.last(), QStringLiteral("请输入手机号"));
        w.typeLines("haomaMemo", {QStringLiteral("13812345678"), QStringLiteral("12812345678"), QStringLiteral("1381234567")});
        w.press("bsSkinButton7");
        // Only the first bad line is named. The ten-digit number after it is never reported.
        QCOMPARE(s.msgs.last(), QStringLiteral("发现非法手机号:12812345678"));
        auto *memo = w.get<QPlainTextEdit>("haomaMemo");
        // The bad number is also selected and the memo focused, so the user can type over it at
        // once.
        QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("12812345678"));
        QCOMPARE(QApplication::focusWidget(), memo);
        w.typeLines("haomaMemo", {QStringLiteral("13812345678"), QStringLiteral("15912345678")});
        w.press("bsSkinButton7");
        QCOMPARE(s.msgs.last(), QStringLiteral("检查完成，所有手机号合法"));
    }

    void loginRefusedThenLogoutClosesTheConnection()
    {
        TestStore s;
        Gateway g;
        Window w;
        w.login(QStringLiteral("shop"), QStringLiteral("wrong"));
        // A refused login leaves the status empty and loggedIn false, but the handle stays
        // non-zero: the connection is still open.
        QCOMPARE(s.msgs.last(), QStringLiteral("网络错误或是用户名、密码错误"));
        QCOMPARE(w.text("status1"), QStringLiteral("登录状态："));
        QVERIFY(!sms::connection().loggedIn);
        QVERIFY(sms::connection().handle != 0);
        // The form's open connection plus the STATS query's make 2. QTRY polls because the
        // simulator may count it a little later.
        QTRY_COMPARE(g.openConnections(), 2);
        // A failed login stores no account row.
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from dx")).toInt(), 0);

        // bsSkinButton1 logs out: the handle returns to 0 and the simulator drops back to the
        // query's own connection.
        w.press("bsSkinButton1");
        QCOMPARE(sms::connection().handle, 0);
        QTRY_COMPARE(g.openConnections(), 1);

        w.press("bsSkinButton2");
        // Balance and send check for a login first, each with its own message.
        QCOMPARE(s.msgs.last(), QStringLiteral("请先登录再查询余额"));
        w.press("bsSkinButton9");
        QCOMPARE(s.msgs.last(), QStringLiteral("请先登录，然后再发短信"));
        w.typeLines("neirongMemo", {QStringLiteral("你好")});
        w.press("bsSkinButton8");
        // The text check, by contrast, reports that no connection exists.
        QCOMPARE(s.msgs.last(), QStringLiteral("账号未建立连接"));
    }

    void loginStoresTheAccountSealedAndTheNextWindowLogsInByItself()
    {
        TestStore s;
        Gateway g;
        {
            Window w;
            w.login(QStringLiteral("shop"), QStringLiteral("pw1"));
            // A good login shows no message box at all.
            QVERIFY(s.msgs.shown.isEmpty());
            QCOMPARE(w.text("status1"), QStringLiteral("登录状态：已登录"));
            QCOMPARE(w.text("status2"), QStringLiteral("账号：shop"));
            w.press("bsSkinButton2");
            // After bsSkinButton2 queries the balance, the result is shown in status3.
            QCOMPARE(w.text("status3"), QStringLiteral("剩余条数：123"));
            const QString stored = s.scalar(QStringLiteral("select pass from dx")).toString();
            // The dx row holds the password sealed, not as typed.
            QVERIFY(!stored.contains(QStringLiteral("pw1")));
            QVERIFY(isSealed(stored));
            w.form.close();
            // Closing the form logs out, setting the handle back to 0.
            QCOMPARE(sms::connection().handle, 0);
            QTRY_COMPARE(g.openConnections(), 1);
        }
        // A new window fills in the stored user, opens the sealed password and logs in with no
        // typing and no message.
        Window again;
        QCOMPARE(again.get<QLineEdit>("UserNameEdt")->text(), QStringLiteral("shop"));
        QCOMPARE(again.text("status1"), QStringLiteral("登录状态：已登录"));
        QCOMPARE(again.text("status3"), QStringLiteral("剩余条数：123"));
        QVERIFY(s.msgs.shown.isEmpty());
    }

    // The key file gone (or the store restored on another machine): the
    // window says so, never logs in with an empty password, and takes the
    // password typed again.
    void unreadablePasswordIsAskedForAgain()
    {
        TestStore s;
        Gateway g;
        {
            Window w;
            w.login(QStringLiteral("shop"), QStringLiteral("pw1"));
            QCOMPARE(w.text("status1"), QStringLiteral("登录状态：已登录"));
            w.form.close();
        }
        QTRY_COMPARE(g.openConnections(), 1);
        // Without the key file the stored sealed password cannot be opened. The next seal writes a
        // new key, as sealedSecrets checks.
        QVERIFY(QFile::remove(appDir() + QStringLiteral("secret.key")));
        const QString unread = QStringLiteral("保存的短信账号密码无法读取（本机的密钥文件 secret.key 丢失，"
                                              "或数据库是从另一台电脑恢复的），请重新输入登录密码，然后登录。");

        Window w;
        // The warning is polled rather than checked once, since it may appear after the window has
        // opened.
        QTRY_COMPARE(s.msgs.shown.size(), 1);
        QCOMPARE(s.msgs.last(), unread);
        QCOMPARE(w.get<QLineEdit>("UserNameEdt")->text(), QStringLiteral("shop"));
        QVERIFY(w.get<QLineEdit>("PwdMsk")->text().isEmpty());
        QCOMPARE(w.text("Status4"), QStringLiteral("密码无法读取，请重新输入"));
        QCOMPARE(w.text("status1"), QStringLiteral("登录状态："));
        // The window opened without contacting the gateway, so the count is still just the query's
        // own connection.
        QCOMPARE(g.openConnections(), 1);  // nothing was sent to the gateway

        // Neither a login nor a password change goes out without it.
        w.press("OKbtn");
        // With the password field empty, OKbtn repeats the same warning instead of logging in with
        // no password.
        QCOMPARE(s.msgs.shown.size(), 2);
        QCOMPARE(s.msgs.last(), unread);
        w.press("bsSkinButton3");
        QCOMPARE(s.msgs.last(), unread);
        // bsSkinButton3 (password change) shows the warning and opens no dialog.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(g.openConnections(), 1);

        w.type("PwdMsk", QStringLiteral("pw1"));
        w.press("OKbtn");
        QCOMPARE(w.text("status1"), QStringLiteral("登录状态：已登录"));
        // A successful login clears the Status4 warning.
        QVERIFY(w.text("Status4").isEmpty());
        // Sealed again with this installation's new key.
        QCOMPARE(*openSecret(s.scalar(QStringLiteral("select pass from dx")).toString()), QStringLiteral("pw1"));
    }

    // A damaged key file is told in Chinese, at the opening and at saving.
    void damagedKeyFileIsToldInChinese()
    {
        TestStore s;
        Gateway g;
        {
            Window w;
            w.login(QStringLiteral("shop"), QStringLiteral("pw1"));
            QVERIFY(s.msgs.shown.isEmpty());
            w.form.close();
        }
        QFile key(appDir() + QStringLiteral("secret.key"));
        // The key file is truncated and three bytes written: present but damaged, unlike the
        // removed file above.
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write("bad");
        key.close();
        {
            Window w;
            // Opening gives the same warning that begins with the unreadable-password text.
            QTRY_VERIFY(!s.msgs.shown.isEmpty());
            QVERIFY(s.msgs.last().startsWith(QStringLiteral("保存的短信账号密码无法读取")));
            w.login(QStringLiteral("shop"), QStringLiteral("pw1"));
            // After this login, saving the password fails on the damaged key and reports
            // sms::kSecretKeyFailedText.
            QCOMPARE(s.msgs.last(), sms::kSecretKeyFailedText);
            w.form.close();
        }
    }

    void unreachableGatewayAtOpeningIsSilent()
    {
        TestStore s;
        // openSecret returns a string that is not sealed unchanged (see sealedSecrets), so this
        // clear row still fills the password field.
        s.exec(QStringLiteral("insert into dx(\"user\",pass) values('shop','pw1')"));  // an older store's clear row
        // No Gateway is running and nothing listens on port 1, so the gateway cannot be reached.
        QSettings(appDir() + QStringLiteral("MDP.ini"), QSettings::IniFormat).setValue(QStringLiteral("gateway/port"), 1);
        Window w;
        // An automatic login that fails at opening shows nothing.
        QVERIFY(s.msgs.shown.isEmpty());
        QCOMPARE(w.get<QLineEdit>("PwdMsk")->text(), QStringLiteral("pw1"));
        QCOMPARE(w.text("status1"), QStringLiteral("登录状态："));
        w.press("OKbtn");
        // The same failure, when the user presses OKbtn, does show the network error.
        QCOMPARE(s.msgs.last(), QStringLiteral("网络错误或是用户名、密码错误"));
    }

    void sendingAndItsLog()
    {
        TestStore s;
        Gateway g;
        Window w;
        w.login(QStringLiteral("shop"), QStringLiteral("pw1"));
        // Ctrl+Tab moves the tab widget on to page 1.
        QTest::keyClick(w.get<QTabWidget>("page"), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.get<QTabWidget>("page")->currentIndex(), 1);
        w.typeLines("haomaMemo", {QStringLiteral("13812345678"), QStringLiteral("15912345678")});
        // The leading and trailing spaces are kept: the log below records the content exactly as
        // typed.
        w.typeLines("neirongMemo", {QStringLiteral("  本店周末会员日，全场九折  ")});
        w.press("bsSkinButton9");
        QCOMPARE(w.text("Status4"), QStringLiteral("发送返回状态码：0,发送成功"));
        // Panel3 shows the result lists after a send, and bsSkinButton10 hides it again.
        QVERIFY(w.get<QWidget>("Panel3")->isVisible());
        QCOMPARE(w.get<QPlainTextEdit>("SuccessListMmo")->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("13812345678"), QStringLiteral("15912345678")}));
        QVERIFY(w.get<QPlainTextEdit>("FailureListMmo")->toPlainText().trimmed().isEmpty());
        w.press("bsSkinButton2");
        // The balance goes from 123 to 121 after the two numbers were sent.
        QCOMPARE(w.text("status3"), QStringLiteral("剩余条数：121"));
        w.press("bsSkinButton10");
        QVERIFY(!w.get<QWidget>("Panel3")->isVisible());

        // Refused numbers: 7061, listed as failed and logged.
        w.typeLines("haomaMemo", {QStringLiteral("13900001111"), QStringLiteral("13812345678")});
        w.press("bsSkinButton9");
        QCOMPARE(w.text("Status4"), QStringLiteral("发送返回状态码：7061,部分号码或全部号码群发被拒绝"));
        QCOMPARE(w.get<QPlainTextEdit>("FailureListMmo")->toPlainText().trimmed(), QStringLiteral("13900001111"));
        QCOMPARE(w.get<QPlainTextEdit>("SuccessListMmo")->toPlainText().trimmed(), QStringLiteral("13812345678"));

        QFile raw(sms::logPath());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // The log file uses CRLF line ends and is read through ansi::decode, not as UTF-8.
        QVERIFY(bytes.contains("\r\n"));
        const QStringList lines = ansi::decode(bytes).split(QStringLiteral("\r\n"));
        // Newest first.
        QVERIFY(lines[0].startsWith(QStringLiteral("发送时间：")));
        // mid(5) skips the five characters of the "发送时间：" prefix before the date is parsed.
        QVERIFY(QDateTime::fromString(lines[0].mid(5), QStringLiteral("yyyy-MM-dd,hh:mm:ss")).isValid());
        QCOMPARE(lines.mid(1, 8), (QStringList{QStringLiteral("发送账号：shop"),
                                              QStringLiteral("发送内容：  本店周末会员日，全场九折  "),
                                              QStringLiteral("发送状态：发送返回状态码：7061,部分号码或全部号码群发被拒绝"),
                                              QStringLiteral("发送成功号码："), QStringLiteral("13812345678"),
                                              QStringLiteral("发送失败号码："), QStringLiteral("13900001111"),
                                              QString(36, QLatin1Char('-'))}));
        QCOMPARE(lines[12], QStringLiteral("发送状态：发送返回状态码：0,发送成功"));

        // Nothing to send: -2.
        w.typeLines("haomaMemo", {});
        w.press("bsSkinButton9");
        // An empty number memo is refused with -2 before anything reaches the gateway.
        QCOMPARE(w.text("Status4"), QStringLiteral("发送返回状态码：-2,号码为空或发送内容为空"));
        // A refused text: 7001.
        w.typeLines("haomaMemo", {QStringLiteral("13812345678")});
        // "开发票" contains the forbidden word, which the gateway rejects with 7001 on sending.
        w.typeLines("neirongMemo", {QStringLiteral("开发票")});
        w.press("bsSkinButton9");
        QCOMPARE(w.text("Status4"), QStringLiteral("发送返回状态码：7001,数据校验错误"));
    }

    void textCheck()
    {
        TestStore s;
        Gateway g;
        Window w;
        w.login(QStringLiteral("shop"), QStringLiteral("pw1"));
        w.typeLines("neirongMemo", {QStringLiteral("   ")});
        w.press("bsSkinButton8");
        // Content of only spaces counts as empty, and focus goes back to the memo.
        QCOMPARE(s.msgs.last(), QStringLiteral("请填写短信内容"));
        QCOMPARE(QApplication::focusWidget(), w.get<QPlainTextEdit>("neirongMemo"));
        w.typeLines("neirongMemo", {QStringLiteral("可以开发票")});
        w.press("bsSkinButton8");
        // The check names the offending word after code 7005, unlike the 7001 status a send gives.
        QCOMPARE(s.msgs.last(), QStringLiteral("7005短信内容含有非法字符：发票"));
        w.typeLines("neirongMemo", {QStringLiteral("欢迎光临")});
        w.press("bsSkinButton8");
        QCOMPARE(s.msgs.last(), QStringLiteral("短信内容合法"));
    }

    void passwordChange()
    {
        TestStore s;
        Gateway g;
        Window w;
        w.login(QStringLiteral("shop"), QStringLiteral("pw1"));
        // Each try: old, new, confirm; then the message it gives.
        const struct {
            const char *old, *fresh, *confirm, *message;
        } tries[] = {
            {"pw1", "new1", "new2", "两次输入的密码不相同，请重新输入"},
            {"bad", "new1", "new1", "原密码不正确，请重新输入"},
            {"pw1", "", "", "新密码不能为空，请重新输入"},
        };
        for (const auto &t : tries) {
            bool stayedOpen = false;
            // press below blocks while the dialog is modal, so this zero timer fires inside the
            // dialog's event loop and fills it in.
            QTimer::singleShot(0, [&] {
                // If no dialog is modal the lambda does nothing, stayedOpen stays false and the
                // QVERIFY below fails.
                auto *dlg = qobject_cast<backdesk::TpsweditForm *>(QApplication::activeModalWidget());
                if (!dlg)
                    return;
                QApplication::setActiveWindow(dlg);
                auto *e1 = dlg->findChild<QLineEdit *>(QStringLiteral("Edit1"));
                e1->setFocus();
                typeText(e1, QString::fromLatin1(t.old));
                QTest::keyClick(e1, Qt::Key_Return);  // moves on, does not confirm
                typeText(QApplication::focusWidget(), QString::fromLatin1(t.fresh));
                // Return here moves focus on to the confirm field, the same as Return in Edit1.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                typeText(QApplication::focusWidget(), QString::fromLatin1(t.confirm));
                dlg->findChild<QPushButton *>(QStringLiteral("OKbtn"))->click();
                // A refused change leaves the dialog open. That is recorded, and bsSkinButton1
                // then closes it so press can return.
                stayedOpen = dlg->isVisible();
                dlg->findChild<QPushButton *>(QStringLiteral("bsSkinButton1"))->click();
            });
            w.press("bsSkinButton3");
            QCOMPARE(s.msgs.last(), QString::fromUtf8(t.message));
            QVERIFY(stayedOpen);
        }
        // None of the three refused tries changed the stored password.
        QVERIFY(*openSecret(s.scalar(QStringLiteral("select pass from dx")).toString()) == QStringLiteral("pw1"));

        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<backdesk::TpsweditForm *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // Here the fields are set directly, not typed, and OKbtn closes the dialog itself.
            for (auto [name, text] : {std::pair{"Edit1", "pw1"}, {"Edit2", "neu9"}, {"Edit3", "neu9"}})
                dlg->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(QString::fromLatin1(text));
            dlg->findChild<QPushButton *>(QStringLiteral("OKbtn"))->click();
        });
        w.press("bsSkinButton3");
        // The new password is stored sealed.
        QCOMPARE(*openSecret(s.scalar(QStringLiteral("select pass from dx")).toString()), QStringLiteral("neu9"));
        // The gateway took it: the next login uses the new password.
        w.press("bsSkinButton1");
        w.login(QStringLiteral("shop"), QStringLiteral("neu9"));
        QCOMPARE(w.text("status1"), QStringLiteral("登录状态：已登录"));
    }

    void sendLogPage()
    {
        TestStore s;
        Gateway g;
        Window w;
        // Before any send the log page cannot be opened, and a message says so.
        w.press("bsSkinButton11");
        QVERIFY(s.msgs.last().startsWith(QStringLiteral("无法打开文件：")));
        w.login(QStringLiteral("shop"), QStringLiteral("pw1"));
        w.typeLines("haomaMemo", {QStringLiteral("13812345678")});
        w.typeLines("neirongMemo", {QStringLiteral("第一条")});
        w.press("bsSkinButton9");
        w.press("bsSkinButton11");
        // bsSkinButton11 loads the log into Memo1.
        QVERIFY(w.get<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("发送内容：第一条")));
        w.press("bsSkinButton12");
        // bsSkinButton12 clears the page and also the log file.
        QVERIFY(w.get<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
        // Empty rather than "<no log>": the log file still exists but holds nothing.
        QCOMPARE(logText(), QString());
        w.typeLines("neirongMemo", {QStringLiteral("第二条")});
        w.press("bsSkinButton9");
        QVERIFY(logText().startsWith(QStringLiteral("发送时间：")));
        // The next send starts a log without the cleared entry.
        QVERIFY(!logText().contains(QStringLiteral("第一条")));
    }

    void sealedSecrets()
    {
        TestStore s;
        const QString sealed = sealSecret(QStringLiteral("密码pw"));
        QVERIFY(isSealed(sealed));
        // A sealed value stays within 200 characters.
        QVERIFY(sealed.size() <= 200);
        QCOMPARE(openSecret(sealed), std::optional<QString>(QStringLiteral("密码pw")));
        QVERIFY(sealSecret(QStringLiteral("密码pw")) != sealed);  // a fresh nonce each time
        QCOMPARE(openSecret(QStringLiteral("clear")), std::optional<QString>(QStringLiteral("clear")));
        // Another installation's key does not open it.
        QVERIFY(QFile::remove(appDir() + QStringLiteral("secret.key")));
        // Sealing with no key file writes a new one; the sealed result itself is not needed.
        sealSecret(QStringLiteral("x"));
        QCOMPARE(openSecret(sealed), std::nullopt);
        // The new key file is readable by its owner but not by others.
        QVERIFY(QFile(appDir() + QStringLiteral("secret.key")).permissions().testFlag(QFileDevice::ReadOwner));
        QVERIFY(!QFile(appDir() + QStringLiteral("secret.key")).permissions().testFlag(QFileDevice::ReadOther));
    }

    // Last: unbinds the library for the rest of the run.
    void missingLibraryLeavesTheWindowUsable()
    {
        TestStore s;
        QTemporaryDir empty;
        // Loading from an empty directory fails and leaves the library unbound for every later use
        // in this run.
        QVERIFY(!sms::loadGateway(empty.path()));
        QVERIFY(!sms::gatewayLoaded());
        Window w;
        w.login(QStringLiteral("shop"), QStringLiteral("pw1"));
        // Login and the text check report the missing library with a message naming MDP.
        QVERIFY(s.msgs.last().contains(QStringLiteral("MDP")));
        w.press("bsSkinButton2");
        // The balance button still only asks for a login.
        QCOMPARE(s.msgs.last(), QStringLiteral("请先登录再查询余额"));
        w.typeLines("neirongMemo", {QStringLiteral("你好")});
        w.press("bsSkinButton8");
        QVERIFY(s.msgs.last().contains(QStringLiteral("MDP")));
        w.typeLines("haomaMemo", {QStringLiteral("13812345678")});
        w.press("bsSkinButton7");
        // The number check runs without the library.
        QCOMPARE(s.msgs.last(), QStringLiteral("检查完成，所有手机号合法"));
        // The form is closed before the TestStore goes out of scope.
        w.form.close();
    }
};

// QTEST_MAIN creates the QApplication, and Qt Test runs the private slots in the order they are
// declared.
QTEST_MAIN(TestTextMessages)
#include "tst_textmessages.moc"
