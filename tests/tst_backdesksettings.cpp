/*
 * Drives the back-office settings pages with keystrokes and checks the store, files written in the
 * program folder and the autostart entry. Desk opens the general settings page (SettingRow) or the
 * till page (CashSetRow) from the fifth button bar group on a fixed day, 8 May 2024. Tests cover
 * shop details and receipt text, which edits stay pending until which save, the lowest-discount
 * box, autostart, the test receipt and its printing, backup and restore, including one refused
 * while another process holds the store, and the reset after a safety copy. File dialogs are
 * answered by a timer queued before the press that opens them.
 */
#include "backdesk/shell/backupjobs.h"
#include "backdesk/shell/mainform.h"
#include "backdesk/shell/shopsettings.h"
#include "common/ansitext.h"
#include "common/appdir.h"
#include "platform/autostart.h"
#include "platform/printerport.h"
#include "store/backup.h"
#include "store/engine.h"
#include "store/store.h"
#include "support/testsupport.h"
#include "support/typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QListWidget>

using backdesk::TmainForm;

namespace {

// A main window on the given settings page, as the administrator reaches it.
struct Desk {
    TmainForm w{QStringLiteral("admin")};
    explicit Desk(int row)
    {
        // The fixed day names the daily backup file the reset tests look for, dailyBackupPath for
        // 2024-05-08.
        w.setFixedToday(QDate(2024, 5, 8));
        w.show();
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowActive(&w))
            qFatal("main window not active");
        auto *bar = w.findChild<QToolBox *>(QStringLiteral("ButtonsBar"));
        // Index 4 of the button bar holds the settings pages; the list row picks the page and
        // Return opens it.
        bar->setCurrentIndex(4);
        auto *list = qobject_cast<QListWidget *>(bar->widget(4));
        list->setFocus();
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Return);
    }
    template <class T>
    T *get(const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    void type(const char *name, const QString &text)
    {
        auto *e = get<QLineEdit>(name);
        e->setFocus();
        e->selectAll();
        // Unlike the people tests' helper, this one clears the box first, so the typed text
        // replaces the stored value; with an empty text it only empties the box.
        QTest::keyClick(e, Qt::Key_Backspace);
        typeText(e, text);
    }
    void press(const char *name)
    {
        auto *b = get<QAbstractButton>(name);
        b->setFocus();
        // Space on a focused button or check box clicks it, as a user's key press would.
        QTest::keyClick(b, Qt::Key_Space);
    }
};

// Rows of the settings list: 0 the general settings page, 1 the till page.
enum { SettingRow = 0, CashSetRow = 1 };

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An absent or unreadable file gives empty bytes, so comparisons fail instead of aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the next file dialog with `path`, or cancels it when empty.
void answerFileDialog(const QString &path)
{
    // A zero-delay timer fires when the event loop next runs, which is inside the modal dialog the
    // following press opens, so it finds that dialog as the active modal widget.
    QTimer::singleShot(0, [path] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            qFatal("no file dialog");
        if (path.isEmpty()) {
            dlg->reject();
            return;
        }
        dlg->selectFile(path);
        // accept is invoked by name through the meta-object system after selectFile, so the dialog
        // returns the chosen path as if typed and confirmed.
        QMetaObject::invokeMethod(dlg, "accept");
    });
}

int count(const TestStore &s, const char *table)
{
    // The table name is spliced into the SQL text, so callers pass only fixed literal names.
    return s.scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))).toInt();
}

// One row in each of seven tables, so reset and restore tests can see which tables a step emptied
// or kept.
void fillSomeData(const TestStore &s)
{
    s.exec(QStringLiteral("insert into orderlist(order_id,date,total_money) values('R1','2024-05-01',10000)"));
    s.exec(QStringLiteral("insert into order_detail(order_id,barcode,amount) values('R1','690',1)"));
    s.exec(QStringLiteral("insert into goods(barcode,name) values('690','板蓝根')"));
    s.exec(QStringLiteral("insert into class(class_name) values('感冒药')"));
    s.exec(QStringLiteral("insert into member(card_id) values('8001')"));
    s.exec(QStringLiteral("insert into discount(jifen,discount_rate) values(100,95)"));
    s.exec(QStringLiteral("insert into sales(sales_No,sales_name,amount) values('01','张三',10000)"));
}

}  // namespace

class TestBackdeskSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    // m_config lives as long as the test object, so the folder serves every test and goes away at
    // the end.
    void initTestCase()
    {
        // The autostart entry goes to a folder of the test's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void cashPageSavesShopDetailsAndReceiptText()
    {
        TestStore s;
        Desk d(CashSetRow);
        d.type("DBEdit1", QStringLiteral("康宁大药房"));
        // Return in the shop name box moves focus to DBEdit4, and two more Returns walk through
        // the next box to the save button, bsSkinButton2.
        QTest::keyClick(d.get<QLineEdit>("DBEdit1"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.get<QLineEdit>("DBEdit4"));
        typeText(QApplication::focusWidget(), QStringLiteral("欢迎光临"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeText(QApplication::focusWidget(), QStringLiteral("谢谢惠顾"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("bsSkinButton2"));
        d.get<QPlainTextEdit>("usertxt")->setPlainText(QStringLiteral("电话：1234\n地址：东街1号"));
        d.press("bsSkinButton2");

        QCOMPARE(s.msgs.last(), QStringLiteral("保存成功"));
        QSqlQuery q(s.db());
        QVERIFY(q.exec(QStringLiteral("select shop_name,print_title,welcome_str from shop_info")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("康宁大药房"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("欢迎光临"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("谢谢惠顾"));
        // The receipt text file is in the ANSI encoding with every line ended by \r\n, the last
        // included: "a\nb" becomes "a\r\nb\r\n".
        QCOMPARE(fileBytes(appDir() + QStringLiteral("小票自定义.txt")),
                 ansi::encode(QStringLiteral("电话：1234\r\n地址：东街1号\r\n")));
        // The next start shows the saved text again.
        TmainForm again(QStringLiteral("admin"));
        // Reading it back drops the final line end, giving the text exactly as it was set.
        QCOMPARE(again.findChild<QPlainTextEdit *>(QStringLiteral("usertxt"))->toPlainText(),
                 QStringLiteral("电话：1234\n地址：东街1号"));
    }

    void emptyShopNameSavesNothing()
    {
        TestStore s;
        s.exec(QStringLiteral("update shop_info set shop_name='测试药房',print_title='旧标题'"));
        Desk d(CashSetRow);
        // An empty shop name, with other edits that must not be saved either.
        d.type("DBEdit1", QString());
        d.type("DBEdit4", QStringLiteral("新标题"));
        d.get<QPlainTextEdit>("usertxt")->setPlainText(QStringLiteral("新文字"));
        d.press("bsSkinButton2");
        QCOMPARE(s.msgs.last(), QStringLiteral("店铺名称没有填写"));
        QVERIFY(!QFile::exists(appDir() + QStringLiteral("小票自定义.txt")));
        // The refusal writes neither the receipt text file nor any shop_info column.
        QCOMPARE(s.scalar(QStringLiteral("select shop_name||print_title from shop_info")).toString(), QStringLiteral("测试药房旧标题"));
    }

    void lowestDiscountInStepsOfFive_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        // Typed values end on a multiple of five from 5 to 100: 93 becomes 95, 2 is raised to 5,
        // and 85 and 100 stay.
        QTest::newRow("93 snaps to 95") << QStringLiteral("93") << 95;
        QTest::newRow("85 kept") << QStringLiteral("85") << 85;
        QTest::newRow("below 5") << QStringLiteral("2") << 5;
        QTest::newRow("100 kept") << QStringLiteral("100") << 100;
    }
    void lowestDiscountInStepsOfFive()
    {
        QFETCH(QString, typed);
        QFETCH(int, value);
        TestStore s;
        s.exec(QStringLiteral("update shop_info set shop_name='测试药房'"));
        Desk d(CashSetRow);
        auto *spin = d.get<QSpinBox>("wwDBSpinEdit1");
        spin->setFocus();
        // Ctrl+A selects the box's text so the typed digits replace it; Return commits them.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, typed);
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(spin->value(), value);
        QTest::keyClick(spin, Qt::Key_Up);
        // Up adds one step of five but never passes 100: 95 goes to 100, and 100 stays 100.
        QCOMPARE(spin->value(), qMin(100, value + 5));
        d.press("bsSkinButton2");
        // The save stores the stepped value, e.g. 85 typed plus one Up gives 90.
        QCOMPARE(s.scalar(QStringLiteral("select discount from shop_info")).toInt(), qMin(100, value + 5));
    }

    void autostartFollowsTheClickAndTheColumnTheSave()
    {
        TestStore s;
        s.exec(QStringLiteral("update shop_info set shop_name='测试药房'"));
        Desk d(CashSetRow);
        // The location lies under the XDG_CONFIG_HOME folder set in initTestCase.
        const QString entry = platform::autostartLocation();
        QVERIFY(entry.startsWith(m_config.path()));
        // Ticking runchk writes the entry at once, with the cash program in the program folder as
        // its command, while the autorun column waits for the save.
        d.press("runchk");
        QVERIFY(QFile::exists(entry));
        QCOMPARE(platform::autostartCommand(), programDir() + QStringLiteral("cash"));
        QCOMPARE(s.scalar(QStringLiteral("select autorun from setting")).toInt(), 0);

        // The other box rewrites the entry by the state of runchk.
        QFile::remove(entry);
        // With runchk still ticked, pressing fukucunChk writes the removed entry back.
        d.press("fukucunChk");
        QVERIFY(QFile::exists(entry));

        // Unticking runchk removes the entry, and fukucunChk then does not bring it back.
        d.press("runchk");
        QVERIFY(!QFile::exists(entry));
        d.press("fukucunChk");
        QVERIFY(!QFile::exists(entry));
        QCOMPARE(s.scalar(QStringLiteral("select autorun from setting")).toInt(), 0);

        d.press("runchk");
        // After ticking again, the save stores autorun 1 and zeromsg 0.
        d.press("bsSkinButton2");
        QCOMPARE(s.scalar(QStringLiteral("select autorun from setting")).toInt(), 1);
        QCOMPARE(s.scalar(QStringLiteral("select zeromsg from setting")).toInt(), 0);
        // Unticking at the end removes the entry, so none is left behind.
        d.press("runchk");
    }

    void autostartKeepsOddFoldersOneArgument_data()
    {
        QTest::addColumn<QString>("folder");
        // Folders with a space, with shell-special characters, and with percent and backslash.
        QTest::newRow("spaces") << QStringLiteral("/opt/my shop/");
        QTest::newRow("quotes and dollars") << QStringLiteral("/opt/a\"b$HOME`x`/");
        QTest::newRow("percent and backslash") << QStringLiteral("/opt/100%\\f/");
    }
    void autostartKeepsOddFoldersOneArgument()
    {
        QFETCH(QString, folder);
        const QString before = programDir();
        // The program folder is put back right after the entry is written, so autostartCommand
        // below must take the folder from the entry itself.
        setProgramDir(folder);
        QVERIFY(platform::setAutostart(true, platform::cashExecutablePath()));
        const QByteArray text = fileBytes(platform::autostartLocation());
        setProgramDir(before);
        QCOMPARE(platform::autostartCommand(), folder + QStringLiteral("cash"));
        // The Exec value: the text after "Exec=" up to the line end.
        const QByteArray exec = text.mid(text.indexOf("Exec=") + 5).split('\n').first();
        QVERIFY(exec.startsWith("\"") && exec.endsWith("\""));
        // The command is one quoted argument, and the raw special sequences never appear in it
        // unescaped.
        QVERIFY(!exec.contains("$HOME`") && !exec.contains("100%\\"));
        // Turning autostart off leaves no command to read.
        QVERIFY(platform::setAutostart(false, QString()));
        QVERIFY(platform::autostartCommand().isEmpty());
    }

    void editsOnBothPagesStayPendingUntilASave()
    {
        TestStore s;
        Desk d(CashSetRow);
        d.type("DBEdit1", QStringLiteral("待保存药房"));

        // The alias is the same window; the page switch below happens in it, not in a second Desk.
        Desk &sameWindow = d;
        auto *bar = sameWindow.get<QToolBox>("ButtonsBar");
        auto *list = qobject_cast<QListWidget *>(bar->widget(4));
        // Switches to the general page while the typed shop name is still unsaved.
        list->setCurrentRow(SettingRow);
        QTest::keyClick(list, Qt::Key_Return);
        auto *low = d.get<QSpinBox>("lowWarningEdit");
        low->setFocus();
        QTest::keyClick(low, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(low, QStringLiteral("7"));
        auto *rate = d.get<QSpinBox>("DBEdit6");
        rate->setFocus();
        QTest::keyClick(rate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(rate, QStringLiteral("2"));
        // bsSkinSpeedButton12 is this page's save.
        d.press("bsSkinSpeedButton12");
        QCOMPARE(s.msgs.last(), QStringLiteral("保存成功"));
        QCOMPARE(s.scalar(QStringLiteral("select low_warning from setting")).toInt(), 7);
        QCOMPARE(s.scalar(QStringLiteral("select add_rate from setting")).toInt(), 2);
        // "保存设置" stores the settings only; the shop name is still pending.
        QVERIFY(s.scalar(QStringLiteral("select coalesce(shop_name,'') from shop_info")).toString() != QStringLiteral("待保存药房"));

        // Back on the till page the typed name is still in its box.
        list->setCurrentRow(CashSetRow);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(d.get<QLineEdit>("DBEdit1")->text(), QStringLiteral("待保存药房"));
        d.press("bsSkinButton2");
        QCOMPARE(s.scalar(QStringLiteral("select shop_name from shop_info")).toString(), QStringLiteral("待保存药房"));
    }

    // The points policy box of the member page edits the same setting row:
    // either settings page's save stores it.
    void everySaveOfTheSettingsStoresThePointsPolicy()
    {
        TestStore s;
        s.exec(QStringLiteral("update setting set discount_policy=1"));
        Desk d(SettingRow);
        d.w.showSheet(QStringLiteral("memberSheet"), QString());
        d.get<QTabWidget>("MemberPage")->setCurrentIndex(1);
        auto *policy = d.get<QCheckBox>("bsSkinDBCheckRadioBox1");
        QVERIFY(policy->isChecked());
        // Unticking the box changes nothing in the store until a save.
        d.press("bsSkinDBCheckRadioBox1");
        QVERIFY(!policy->isChecked());
        QCOMPARE(s.scalar(QStringLiteral("select discount_policy from setting")).toInt(), 1);

        d.w.showSheet(QStringLiteral("settingSheet"), QString());
        // The general page's save writes the unticked state, 0.
        d.press("bsSkinSpeedButton12");
        QCOMPARE(s.msgs.last(), QStringLiteral("保存成功"));
        QCOMPARE(s.scalar(QStringLiteral("select discount_policy from setting")).toInt(), 0);

        d.w.showSheet(QStringLiteral("memberSheet"), QString());
        d.get<QTabWidget>("MemberPage")->setCurrentIndex(1);
        QVERIFY(!policy->isChecked());
        // Ticked again, then saved from the till page, which writes 1.
        d.press("bsSkinDBCheckRadioBox1");
        d.w.showSheet(QStringLiteral("cashsetSheet"), QString());
        d.type("DBEdit1", QStringLiteral("药房"));
        d.press("bsSkinButton2");
        QCOMPARE(s.msgs.last(), QStringLiteral("保存成功"));
        QCOMPARE(s.scalar(QStringLiteral("select discount_policy from setting")).toInt(), 1);
    }

    void settingsSaveFailureIsReported()
    {
        TestStore s;
        Desk d(SettingRow);
        // Makes the store reject updates of setting with the given reason, so the save fails.
        s.refuseRows(QStringLiteral("BEFORE UPDATE ON setting"), QStringLiteral("damaged"));
        d.press("bsSkinSpeedButton12");
        QCOMPARE(s.msgs.last(), QStringLiteral("保存失败，请检查数据库是否损坏"));
    }

    void backupRuleIsStoredAtOnce()
    {
        TestStore s;
        s.exec(QStringLiteral("update setting set backup_every=2"));
        Desk d(SettingRow);
        auto *box = d.get<QComboBox>("bakupeveryCbx");
        // The box's index is the stored backup_every value: 2 selects the third item.
        QCOMPARE(box->currentIndex(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("每天开机备份"));
        box->setFocus();
        // Up moves to index 1, and the choice is written at once without a save.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(s.scalar(QStringLiteral("select backup_every from setting")).toInt(), 1);
    }

    void testReceiptLayout()
    {
        // The receipt is built from operator, time and locale alone; no store is needed.
        const QByteArray bytes = backdesk::testReceipt(QStringLiteral("admin"), QDateTime(QDate(2024, 5, 8), QTime(9, 5, 7)),
                                                      QLocale(QLocale::Chinese, QLocale::China));
        const QList<QByteArray> lines = bytes.split('\n');
        const QStringList expected = {
            QStringLiteral("            购物清单"),
            QStringLiteral("--------------------------------"),
            QStringLiteral("收银员:admin 单号:10000000000000"),
            QStringLiteral("日期:2024-05-08   时间:09:05:07"),
            QStringLiteral("--------------------------------"),
            QStringLiteral("商品名称        数量  单价  金额"),
            QStringLiteral("测试打印           1  1.00  1.00"),
            QStringLiteral("测试打印2          2 10.00 20.00"),
            QStringLiteral("--------------------------------"),
            QStringLiteral("合计:  ￥21.00"),
            QStringLiteral("实收:        0   会员卡:        "),
            QStringLiteral("现金:   ￥0.00   找补:     0.00"),
            QStringLiteral(" "),
        };
        // The expected text lines, then one raw control line, then the empty piece after the final
        // '\n'.
        QCOMPARE(lines.size(), expected.size() + 2);
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(lines[i].endsWith('\r'), qPrintable(expected[i]));
            // Each text line decodes from ANSI bytes to exactly the expected layout, leading
            // spaces included.
            QCOMPARE(ansi::decode(lines[i].chopped(1)), expected[i]);
        }
        // The raw line is compared byte for byte, its '\r' included.
        QCOMPARE(lines[expected.size()], QByteArray("\x1b\x70\x00\x3c\xff\r", 6));
        QVERIFY(lines.last().isEmpty());
        // A long operator name is written whole.
        QVERIFY(ansi::decode(backdesk::testReceipt(QStringLiteral("王大夫药剂师"), QDateTime(QDate(2024, 1, 1), QTime()), QLocale()))
                    .contains(QStringLiteral("收银员:王大夫药剂师单号:")));
    }

    void testPrintWritesTheFileAndThePort()
    {
        TestStore s;
        const QString port = s.dir() + QStringLiteral("lp0");
        QFile(port).open(QIODevice::WriteOnly);
        // LPT1 is mapped to a file the test created, so what reaches the port can be read back.
        printerport::setDevicePath(QStringLiteral("LPT1"), port);
        Desk d(SettingRow);
        // bsSkinSpeedButton8 prints the test receipt: the same bytes go to output.txt in the
        // program folder and to the port, with no message.
        d.press("bsSkinSpeedButton8");
        const QByteArray out = fileBytes(appDir() + QStringLiteral("output.txt"));
        QVERIFY(out.startsWith(ansi::encode(QStringLiteral("            购物清单\r\n"))));
        QVERIFY(out.contains(ansi::encode(QStringLiteral("收银员:admin 单号:"))));
        QCOMPARE(fileBytes(port), out);
        QVERIFY(s.msgs.shown.isEmpty());

        // No printer: the file is written all the same.
        QFile::remove(appDir() + QStringLiteral("output.txt"));
        // LPT1 now maps to a path whose folder does not exist.
        printerport::setDevicePath(QStringLiteral("LPT1"), s.dir() + QStringLiteral("missing/lp0"));
        d.press("bsSkinSpeedButton8");
        QCOMPARE(s.msgs.last(), QStringLiteral("错误：打印机未连接好！"));
        QVERIFY(fileBytes(appDir() + QStringLiteral("output.txt")).startsWith(ansi::encode(QStringLiteral("            购物清单"))));
        // The empty path removes the mapping again.
        printerport::setDevicePath(QStringLiteral("LPT1"), QString());
    }

    void manualBackup()
    {
        TestStore s;
        fillSomeData(s);
        Desk d(SettingRow);
        const QString target = s.dir() + QStringLiteral("我的备份.sBAK");
        QFile(target).open(QIODevice::WriteOnly);  // replaced without asking
        answerFileDialog(target);
        // bsSkinSpeedButton5 is the manual backup; the result is a store file even though a file
        // stood at the target.
        d.press("bsSkinSpeedButton5");
        QCOMPARE(s.msgs.last(), QStringLiteral("数据库备份成功！"));
        QVERIFY(store::isStoreFile(target));

        // A path in a missing folder makes the backup fail with the permission message.
        answerFileDialog(s.dir() + QStringLiteral("no/such/folder/x.sBAK"));
        d.press("bsSkinSpeedButton5");
        QCOMPARE(s.msgs.last(), QStringLiteral("备份出错，请检查权限！"));

        s.msgs.clear();
        answerFileDialog(QString());
        d.press("bsSkinSpeedButton5");
        // A cancelled dialog shows no message at all.
        QVERIFY(s.msgs.shown.isEmpty());
        // The store stays in use after a backup.
        QCOMPARE(count(s, "goods"), 1);
    }

    void restoreOfAnOlderStoreUpgradesIt()
    {
        TestStore s;
        const QString old = s.dir() + QStringLiteral("旧店.sBAK");
        {
            // A separate connection builds an old-layout store with one operator, shop and setting
            // row, closed and removed before the desk opens so no connection holds the file.
            QSqlDatabase o = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            o.setDatabaseName(old);
            QVERIFY(o.open());
            store::createLegacyTables(o);
            Sql::run(o, QStringLiteral("insert into seller(seller,admin,pass) values('老板',1,'')"));
            Sql::run(o, QStringLiteral("insert into shop_info(shop_name,discount) values('老店',90)"));
            Sql::run(o, QStringLiteral("insert into setting(backup_every,low_warning) values(0,3)"));
            o.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        Desk d(SettingRow);

        // No to the warning abandons the restore before any dialog.
        s.msgs.answers = {Messages::Answer::No};
        // No dialog answer is queued here, so the test relies on no dialog opening after the No.
        d.press("bsSkinSpeedButton6");
        QCOMPARE(s.msgs.last(), QStringLiteral("进行数据恢复之前，请先确定收银台已关闭！"));
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from seller where seller='老板'")).toInt(), 0);

        answerFileDialog(old);
        d.press("bsSkinSpeedButton6");
        QCOMPARE(s.msgs.last(), QStringLiteral("数据库恢复成功！"));
        QCOMPARE(s.scalar(QStringLiteral("select seller from seller")).toString(), QStringLiteral("老板"));
        // The restore upgraded the old layout: the dx table and the member tel column exist after
        // it.
        QVERIFY(store::engineOf(s.db()).hasTable(s.db(), QStringLiteral("dx")));
        QVERIFY(s.db().record(QStringLiteral("member")).contains(QStringLiteral("tel")));
        // The pages show the restored store.
        QCOMPARE(d.get<QSpinBox>("lowWarningEdit")->value(), 3);
    }

    void failedRestoreKeepsTheStore()
    {
        TestStore s;
        fillSomeData(s);
        const QString bad = s.dir() + QStringLiteral("坏.sBAK");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' are not a store file.
        f.write(QByteArray(8192, 'x'));
        f.close();
        Desk d(SettingRow);
        answerFileDialog(bad);
        d.press("bsSkinSpeedButton6");
        QCOMPARE(s.msgs.last(), QStringLiteral("恢复出错，请重新尝试操作！"));
        QCOMPARE(count(s, "goods"), 1);
        QCOMPARE(count(s, "orderlist"), 1);
    }

    // A counter still running keeps the restore from replacing its store.
    void restoreRefusedWhileACounterHasTheStoreOpen()
    {
        TestStore s;
        fillSomeData(s);
        const QString backup = s.dir() + QStringLiteral("早.sBAK");
        // The backup is taken before the 692 row, so a successful restore brings goods from two
        // back to one.
        QVERIFY(backdesk::manualBackup(s.db(), backup));
        s.exec(QStringLiteral("insert into goods(barcode,name) values('692','后来的')"));
        const QString stop = s.dir() + QStringLiteral("stop");
        QProcess counter;
        // storeholder opens the store; creating the stop file ends it, as the wait for its finish
        // below relies on, and the test first waits up to 20 seconds until the engine sees it as a
        // holder.
        counter.start(QCoreApplication::applicationDirPath() + QStringLiteral("/storeholder"), {s.location(), stop});
        QVERIFY(counter.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(store::engineOf(s.db()).othersHold(s.db()), 20000);
        Desk d(SettingRow);
        answerFileDialog(backup);
        d.press("bsSkinSpeedButton6");
        // The refusal message comes from kRestoreInUseText, and both goods remain.
        QCOMPARE(s.msgs.last(), backdesk::kRestoreInUseText);
        QCOMPARE(count(s, "goods"), 2);

        QFile(stop).open(QIODevice::WriteOnly);
        QVERIFY(counter.waitForFinished(20000));
        answerFileDialog(backup);
        d.press("bsSkinSpeedButton6");
        QCOMPARE(s.msgs.last(), QStringLiteral("数据库恢复成功！"));
        QCOMPARE(count(s, "goods"), 1);
    }

    void resetWithoutBoxesStillTakesTheSafetyCopy()
    {
        TestStore s;
        fillSomeData(s);
        // The backup folder must exist for the safety copy; resetStopsAtARefusedStatement shows
        // none is taken without it.
        QDir().mkpath(store::backupFolder());
        Desk d(SettingRow);
        QVERIFY(d.get<QGroupBox>("delallbox")->isHidden());
        // bsSkinSpeedButton4 shows delallbox, and bsSkinSpeedButton7 runs the reset.
        d.press("bsSkinSpeedButton4");
        QVERIFY(d.get<QGroupBox>("delallbox")->isVisible());
        d.press("bsSkinSpeedButton7");
        // With no box ticked only the completion message appears, yet the safety copy for the
        // fixed day is written and goods stay.
        QCOMPARE(s.msgs.texts(), QStringList{QStringLiteral("已按照要求完成数据初始化")});
        QVERIFY(d.get<QGroupBox>("delallbox")->isHidden());
        QVERIFY(store::isStoreFile(store::dailyBackupPath(QDate(2024, 5, 8))));
        QCOMPARE(count(s, "goods"), 1);
    }

    void resetEmptiesTheTickedGroupsInOrder()
    {
        TestStore s;
        fillSomeData(s);
        QDir().mkpath(store::backupFolder());
        QVERIFY(backdesk::closingBackup(s.db(), QDate(2024, 5, 8)));  // the day's earlier backup
        s.exec(QStringLiteral("insert into goods(barcode,name) values('691','感冒灵')"));
        Desk d(SettingRow);
        d.press("bsSkinSpeedButton4");
        // CheckBox1, CheckBox4 and CheckBox6 empty sales, members and discounts, as the counts
        // below show; their messages follow that order, then the completion one.
        for (const char *box : {"CheckBox1", "CheckBox4", "CheckBox6"})
            d.press(box);
        d.press("bsSkinSpeedButton7");
        QCOMPARE(s.msgs.texts(), (QStringList{QStringLiteral("所有销售数据已清空"), QStringLiteral("所有会员数据已清空"),
                                              QStringLiteral("折扣设置信息已清空"), QStringLiteral("已按照要求完成数据初始化")}));
        QCOMPARE(count(s, "orderlist"), 0);
        QCOMPARE(count(s, "order_detail"), 0);
        // The day sums went with the receipts, and still follow new ones.
        QCOMPARE(count(s, "sales_day"), 0);
        QVERIFY(store::daySumsInPlace(s.db()));
        QCOMPARE(count(s, "member"), 0);
        QCOMPARE(count(s, "discount"), 0);
        QCOMPARE(count(s, "goods"), 2);
        QCOMPARE(count(s, "class"), 1);
        QCOMPARE(count(s, "sales"), 1);
        QCOMPARE(count(s, "seller"), 1);
        // The safety copy replaced the day's backup with the state just before.
        QSqlDatabase b = store::open(store::dailyBackupPath(QDate(2024, 5, 8)), QStringLiteral("bak"));
        QSqlQuery q(b);
        QVERIFY(q.exec(QStringLiteral("select (select count(*) from goods),(select count(*) from member)")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(1).toInt(), 1);
        // The query and handle are released first so the named connection has no users when
        // store::close drops it.
        q = QSqlQuery();
        b = QSqlDatabase();
        store::close(QStringLiteral("bak"));
        // The boxes keep their ticks for the next reset.
        QVERIFY(d.get<QCheckBox>("CheckBox1")->isChecked());
    }

    void resetStopsAtARefusedStatement()
    {
        TestStore s;
        fillSomeData(s);
        s.exec(QStringLiteral("insert into goods(barcode,name) values('691','感冒灵')"));
        // Only deleting goods row 691 is refused, with the reason "in use".
        s.refuseRows(QStringLiteral("BEFORE DELETE ON goods"), QStringLiteral("in use"), QStringLiteral("OLD.barcode='691'"));
        Desk d(SettingRow);
        d.press("bsSkinSpeedButton4");
        // CheckBox2 empties goods, as the count below shows for the refused case.
        for (const char *box : {"CheckBox1", "CheckBox2", "CheckBox4"})
            d.press(box);
        d.press("bsSkinSpeedButton7");
        QCOMPARE(s.msgs.shown.first().text, QStringLiteral("所有销售数据已清空"));
        // The first message reports the sales cleared, and the last carries the refusal reason.
        QVERIFY(s.msgs.last().contains(QStringLiteral("in use")));
        QCOMPARE(count(s, "orderlist"), 0);
        QCOMPARE(count(s, "goods"), 2);  // the whole box or nothing
        QCOMPARE(count(s, "member"), 1);  // later boxes are not processed
        // No safety copy without a backup folder.
        QVERIFY(!QDir(store::backupFolder()).exists());
    }
};

QTEST_MAIN(TestBackdeskSettings)
#include "tst_backdesksettings.moc"
