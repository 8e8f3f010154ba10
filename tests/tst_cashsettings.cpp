// The counter's settings dialog, background window and backup at start.
#include "cash/shell/bgform.h"
#include "cash/shell/cashglobals.h"
#include "cash/shell/cashini.h"
#include "common/inifile.h"
#include "cash/shell/mainform.h"
#include "cash/shell/settingform.h"
#include "cash/shell/ui/skin.h"
#include "cash/tools/autobackup.h"
#include "store/backup.h"
#include "store/store.h"
#include "platform/poledisplay.h"
#include "support/modal.h"
#include "support/pty.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

namespace {

// Looks up a descendant of w by object name and type, and stops the whole test program through
// qFatal when none matches, so a renamed or retyped control fails at once instead of as a null
// pointer later.
template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Reads one key from the "cash" section with a fresh IniFile on each call and gives an empty
// string when the key is absent; the tests compare with QString() to mean the key was never
// written.
QString iniValue(const QString &key)
{
    return IniFile(CashIni::path()).value(QStringLiteral("cash"), key, QString());
}

// The main window on a store where the first-run help stays away.
struct Counter {
    explicit Counter(const TestStore &s)
    {
        // The file must exist before TmainForm is built: firstRunHelp in the shell tests shows
        // that without it Timer3 opens the help window by itself after one second, and that window
        // would be the next modal a test's handler receives.
        QFile(s.dir() + QStringLiteral("output.txt")).open(QIODevice::WriteOnly);
        w.reset(new TmainForm);
        w->show();
        // Key clicks go to the active window's focus widget, so a window that never becomes active
        // stops the run here instead of letting later keys go astray.
        if (!QTest::qWaitForWindowActive(w.get()))
            qFatal("main window not active");
    }
    // Looked up on each call; after start the counter puts focus on this field, as
    // mainWindowControls in the shell tests checks.
    QLineEdit *barcode() { return child<QLineEdit>(w.get(), "barcodeinputEdit"); }
    // Owns the window, which is destroyed when the Counter leaves scope at the end of each test.
    std::unique_ptr<TmainForm> w;
};

// Runs `act` in the settings dialog opened from the counter's button.
void inSettings(Counter &c, std::function<void(TsettingForm *)> act)
{
    // The handler is registered before the click because the click opens the settings dialog as a
    // modal; act must close it with Esc, OK or sBitBtn1 for the click to return, and act receives
    // null if the next modal is not a TsettingForm.
    onNextModal([act](QWidget *m) { act(qobject_cast<TsettingForm *>(m)); });
    QTest::mouseClick(child<QPushButton>(c.w.get(), "settingBtn"), Qt::LeftButton);
}

}  // namespace

class TstCashSettings : public QObject {
    Q_OBJECT
private slots:
    // Clears the shared cashGlobals before every test, since tests here change its ini flags and
    // keys through the dialog and the next test would otherwise start from them.
    void init() { resetCashGlobals(); }

    // With no cash.ini the dialog shows the defaults that CashIni::loadForRun gives in the shell
    // tests: "-" with code 109 for the discount key, LPT1, bianju 3 and db.mdb in the store
    // folder.
    void opensWithStoredValues()
    {
        TestStore s;
        Counter c(s);
        QString dazhe, code, print, bianju, datapath;
        // Starts true so the check below proves the dialog left the box unticked.
        bool maxform = true;
        inSettings(c, [&](TsettingForm *f) {
            dazhe = child<QLineEdit>(f, "dazheEdit")->text();
            code = child<QLabel>(f, "keyLbl1")->text();
            print = child<QComboBox>(f, "PrintCbx")->currentText();
            bianju = child<QComboBox>(f, "bianjuCbx")->currentText();
            datapath = child<QLineEdit>(f, "datapathEdit")->text();
            maxform = child<QCheckBox>(f, "MaxformChk")->isChecked();
            QTest::keyClick(f, Qt::Key_Escape);
        });
        QCOMPARE(dazhe, QStringLiteral("-"));
        QCOMPARE(code, QStringLiteral("109"));
        QCOMPARE(print, QStringLiteral("LPT1(默认并口)"));
        QCOMPARE(bianju, QStringLiteral("3"));
        QCOMPARE(datapath, s.dir() + QStringLiteral("db.mdb"));
        QVERIFY(!maxform);
        // Esc cancels, and the file still not existing shows that neither opening nor cancelling
        // creates it.
        QVERIFY2(!QFile::exists(CashIni::path()), "opening and cancelling writes nothing");
        QCOMPARE(c.w->dazheKey(), 109);
    }

    // F9 in the key field shows its name and code 120, the value virtualKeyCode gives for F9; Q
    // then A in the points field leaves only the last key, "a" with code 65, because each key
    // empties the field first.
    void functionKeyAsDiscountKey()
    {
        TestStore s;
        Counter c(s);
        QString shown, code;
        inSettings(c, [&](TsettingForm *f) {
            auto *field = child<QLineEdit>(f, "dazheEdit");
            field->setFocus();
            QTest::keyClick(field, Qt::Key_F9);
            shown = field->text();
            code = child<QLabel>(f, "keyLbl1")->text();
            // Another key: the field is emptied and shows what the key types.
            auto *jifen = child<QLineEdit>(f, "jifenEdit");
            jifen->setFocus();
            QTest::keyClick(jifen, Qt::Key_Q);
            QTest::keyClick(jifen, Qt::Key_A);
            // Printer entry 3 is stored as "3"; iniValues in the shell tests shows that this value
            // gives an empty port and turns printC and bigtitle on at run time while the file's
            // printC stays as it was.
            child<QComboBox>(f, "PrintCbx")->setCurrentIndex(3);
            QTest::mouseClick(child<QPushButton>(f, "OKbtn"), Qt::LeftButton);
        });
        QCOMPARE(shown, QStringLiteral("F9"));
        QCOMPARE(code, QStringLiteral("120"));
        QCOMPARE(iniValue(QStringLiteral("dazhe")), QStringLiteral("F9"));
        QCOMPARE(iniValue(QStringLiteral("dazheK")), QStringLiteral("120"));
        QCOMPARE(iniValue(QStringLiteral("jifen")), QStringLiteral("a"));
        QCOMPARE(iniValue(QStringLiteral("jifenK")), QStringLiteral("65"));
        QCOMPARE(iniValue(QStringLiteral("print")), QStringLiteral("3"));
        QCOMPARE(iniValue(QStringLiteral("bianju")), QStringLiteral("3"));
        QCOMPARE(iniValue(QStringLiteral("dayin")), QStringLiteral("0"));
        QCOMPARE(iniValue(QStringLiteral("printC")), QString());  // no dialog writes it
        // The counter runs with the new keys at once, and USB forces the
        // helper library with the big title.
        QCOMPARE(c.w->dazheKey(), 120);
        QCOMPARE(c.w->jifenKey(), 65);
        // Both flags come from print=3 once OK was pressed, although the file's printC stays
        // empty.
        QVERIFY(cashGlobals().ini.printC);
        QVERIFY(cashGlobals().ini.bigtitle);
        // The help window names the new keys.
        QString helpText;
        // The help grid's second column holds the key names in row order: the quantity key's
        // default "*", then the new F9 and "a", which is what the prefix check reads.
        onNextModal([&helpText](QWidget *m) {
            auto *grid = child<QTableWidget>(m, "helpGrid");
            for (int r = 0; r < grid->rowCount(); ++r)
                helpText += grid->item(r, 1)->text() + QLatin1Char(' ');
            QTest::keyClick(m, Qt::Key_Escape);
        });
        QTest::keyClick(c.barcode(), Qt::Key_F1);
        QVERIFY2(helpText.startsWith(QStringLiteral("* F9 a ")), qPrintable(helpText));

        // F9 now opens the whole-sale discount dialog; numeric-pad minus no
        // longer does and is typed like any other character.
        QString opened;
        onNextModal([&opened](QWidget *m) {
            opened = QString::fromLatin1(m->metaObject()->className());
            QTest::keyClick(m, Qt::Key_Escape);
        });
        QTest::keyClick(c.barcode(), Qt::Key_F9);
        QCOMPARE(opened, QStringLiteral("TdiscountForm"));
        // After Esc no modal remains, so the keypad minus that follows is judged by the key map
        // alone.
        QVERIFY(!QApplication::activeModalWidget());
        QTest::keyClick(c.barcode(), Qt::Key_Minus, Qt::KeypadModifier);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(c.barcode()->text(), QStringLiteral("-"));
    }

    // Keypad plus in the quantity field gives code 107, the points key's default, so OK shows the
    // conflict message and leaves the dialog open; sBitBtn1 then closes it without writing the
    // file, and the quantity key keeps 106.
    void conflictingKeysRefused()
    {
        TestStore s;
        Counter c(s);
        bool stayed = false;
        inSettings(c, [&](TsettingForm *f) {
            auto *shuliang = child<QLineEdit>(f, "shuliangEdit");
            shuliang->setFocus();
            QTest::keyClick(shuliang, Qt::Key_Plus, Qt::KeypadModifier);  // the member key's "+"
            QTest::mouseClick(child<QPushButton>(f, "OKbtn"), Qt::LeftButton);
            stayed = f->isVisible();
            QTest::mouseClick(child<QPushButton>(f, "sBitBtn1"), Qt::LeftButton);
        });
        QVERIFY(stayed);
        QCOMPARE(s.msgs.texts(), QStringList{QStringLiteral("快捷键冲突，请修改设置")});
        QVERIFY(!QFile::exists(CashIni::path()));
        QCOMPARE(c.w->shuliangKey(), 106);
    }

    void immediateEffects()
    {
        TestStore s;
        Counter c(s);
        // Sets a known starting colour so the Highlight change after the slider move can be seen,
        // and so the stored colour 0 can later be seen to bring it back.
        applySkinHue(0);
        const QColor before = QApplication::palette().color(QPalette::Highlight);
        const QString picture = s.dir() + QStringLiteral("tile.bmp");
        // A solid 7 by 5 picture, so every pixel of the tiled background should read that colour;
        // pixel (15, 11) lies beyond the first tile, in the third column and third row of tiles
        // (15 = 2·7 + 1, 11 = 2·5 + 1).
        QImage tile(7, 5, QImage::Format_RGB32);
        tile.fill(QColor(200, 30, 30));
        QVERIFY(tile.save(picture, "BMP"));
        const QString otherStore = s.dir() + QStringLiteral("other/db.mdb");
        bool fullScreen = false;
        inSettings(c, [&](TsettingForm *f) {
            child<QSlider>(f, "sTrackBar")->setValue(128);
            QTest::mouseClick(child<QCheckBox>(f, "showbgChk"), Qt::LeftButton);
            // Replaces the file chooser: a request for bitmaps gets the picture, any other request
            // the store path, so both label clicks below choose without a file dialog.
            f->chooseFile = [&](bool bitmaps) { return bitmaps ? picture : otherStore; };
            QTest::mouseClick(child<QLabel>(f, "Label9"), Qt::LeftButton);
            QTest::mouseClick(child<QLabel>(f, "Label5"), Qt::LeftButton);
            QTest::mouseClick(child<QCheckBox>(f, "MaxformChk"), Qt::LeftButton);
            // Measured while the dialog is still open, right after the full-screen box was
            // clicked.
            fullScreen = c.w->width() == c.w->screen()->geometry().width();
            // sBitBtn1 closes without OK; the checks after it show what a cancel keeps.
            QTest::mouseClick(child<QPushButton>(f, "sBitBtn1"), Qt::LeftButton);
        });
        // Cancelled: the colour, background and full screen stay for this run,
        // the chosen picture and store path are stored, nothing else is.
        QVERIFY(QApplication::palette().color(QPalette::Highlight) != before);
        QVERIFY(fullScreen);
        auto *bg = c.w->backgroundForm();
        QVERIFY(bg);
        QVERIFY(bg->isVisible());
        // The background is disabled, so it takes no input, and it covers the whole of its screen.
        QVERIFY(!bg->isEnabled());
        QCOMPARE(bg->size(), bg->screen()->geometry().size());
        QCOMPARE(iniValue(QStringLiteral("pic")), picture);
        QCOMPARE(iniValue(QStringLiteral("datapath")), otherStore);
        QCOMPARE(iniValue(QStringLiteral("beijing")), QString());
        QCOMPARE(iniValue(QStringLiteral("color")), QString());
        // Choosing another store path shows the restart message at once, even though the dialog is
        // then cancelled.
        QCOMPARE(s.msgs.texts(), QStringList{QStringLiteral("数据库路径已更改，请重新启动收银台")});
        // The background tiles the chosen picture.
        const QImage shot = bg->grab().toImage();
        QCOMPARE(QColor(shot.pixel(0, 0)), QColor(200, 30, 30));
        QCOMPARE(QColor(shot.pixel(15, 11)), QColor(200, 30, 30));
        // tiledFile is false when the picture file is missing, as missingPictureKeepsBuiltIn
        // shows, so true here means the chosen file is the one drawn.
        QVERIFY(static_cast<TBgForm *>(bg)->tiledFile());

        // Switching the background off and the normal size back. The box
        // shows the stored choice (off), so it is ticked and unticked.
        inSettings(c, [&](TsettingForm *f) {
            QTest::mouseClick(child<QCheckBox>(f, "showbgChk"), Qt::LeftButton);
            QTest::mouseClick(child<QCheckBox>(f, "showbgChk"), Qt::LeftButton);
            QTest::mouseClick(child<QCheckBox>(f, "MaxformChk"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(f, "OKbtn"), Qt::LeftButton);
        });
        QVERIFY(!c.w->backgroundForm());
        // 792 is the window's normal width, as mainWindowControls checks; leaving full screen
        // brings the frame back to at least that.
        QCOMPARE(c.w->frameGeometry().width() >= 792, true);
        QCOMPARE(c.w->width() == c.w->screen()->geometry().width(), false);
        QCOMPARE(iniValue(QStringLiteral("beijing")), QStringLiteral("0"));
        // The dialog opened on the stored colour, so that is what it saved
        // and what the counter shows again.
        QCOMPARE(iniValue(QStringLiteral("color")), QStringLiteral("0"));
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), before);
    }

    void poleDisplayAtStartAndClose()
    {
        TestStore s;
        // setDevicePath points port 2 at the pseudo-terminal's slave side, and pty.readAll returns
        // what the counter has written there since the last read.
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        PoleDisplay::setDevicePath(2, pty.slavePath());
        // guxian on and com 1 are stored before the window is built, so the counter opens the
        // display at start.
        CashIni::writeBool(QStringLiteral("guxian"), true);
        CashIni::writeInt(QStringLiteral("com"), 1);
        Counter c(s);
        QVERIFY(c.w->poleDisplay());
        QVERIFY(c.w->poleDisplay()->isOpen());

        // The settings dialog's display test, on the port chosen there.
        inSettings(c, [](TsettingForm *f) {
            // The box opens ticked from the stored guxian, so it is unticked first and only the
            // second click runs the test.
            auto *box = child<QCheckBox>(f, "NumshowChk");
            QTest::mouseClick(box, Qt::LeftButton);  // untick: no test
            QTest::mouseClick(box, Qt::LeftButton);  // tick: test
            QTest::keyClick(f, Qt::Key_Escape);
        });
        // The pattern is looked for anywhere in what was written since start.
        QVERIFY(pty.readAll().contains("\x1bQA88888888\r"));

        // Queues a Yes for any question close() asks, so closing goes ahead.
        s.msgs.answers = {Messages::Answer::Yes};
        QVERIFY(c.w->close());
        // Closing sends the clearing byte and then lets the display object go.
        QVERIFY(!c.w->poleDisplay());
        QVERIFY(pty.readAll().endsWith("\x0c"));  // the display cleared on closing
        // Resets port 2 so later tests do not reach this pseudo-terminal, which ends with the
        // test.
        PoleDisplay::setDevicePath(2, QString());
    }

    // Turning the display on or off in the dialog takes effect at once.
    void poleDisplaySwitchedAtOnce()
    {
        TestStore s;
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        PoleDisplay::setDevicePath(2, pty.slavePath());
        Counter c(s);
        // Without guxian in cash.ini no display is opened at start.
        QVERIFY(!c.w->poleDisplay());
        inSettings(c, [](TsettingForm *f) {
            // Index 1 picks the same port as com 1 in the previous test, the one redirected to the
            // pseudo-terminal.
            child<QComboBox>(f, "ComCbx")->setCurrentIndex(1);
            QTest::mouseClick(child<QCheckBox>(f, "NumshowChk"), Qt::LeftButton);  // tick: the test pattern
            QTest::mouseClick(child<QPushButton>(f, "OKbtn"), Qt::LeftButton);
        });
        QVERIFY(c.w->poleDisplay());
        QVERIFY(c.w->poleDisplay()->isOpen());
        // Drains the test pattern so the next comparison sees only the bytes for the amount.
        pty.readAll();
        // The next amount goes to the display without a restart.
        auto *real = child<QLineEdit>(c.w.get(), "realmoneyEdit");
        // Setting the amount field's text is enough to send it; the exact bytes written are
        // compared.
        real->setText(QStringLiteral("12.50"));
        QCOMPARE(pty.readAll(), QByteArray("\x1bs2\x1bQA12.50\r"));

        inSettings(c, [](TsettingForm *f) {
            QTest::mouseClick(child<QCheckBox>(f, "NumshowChk"), Qt::LeftButton);  // untick
            QTest::mouseClick(child<QPushButton>(f, "OKbtn"), Qt::LeftButton);
        });
        QVERIFY(!c.w->poleDisplay());
        QCOMPARE(pty.readAll(), QByteArray("\x0c"));  // cleared and let go
        real->setText(QStringLiteral("13.50"));
        // Once unticked, a new amount writes nothing.
        QCOMPARE(pty.readAll(), QByteArray());
        PoleDisplay::setDevicePath(2, QString());
    }

    // A settings file that cannot be written: the cashier is told in
    // Chinese, the dialog stays open and the counter keeps its keys.
    void failedWriteReported()
    {
        TestStore s;
        Counter c(s);
        // A folder with the settings file's name makes the save fail.
        QVERIFY(QDir(s.dir()).mkdir(QStringLiteral("cash.ini")));  // not a file one can write
        bool stayed = false;
        inSettings(c, [&](TsettingForm *f) {
            auto *field = child<QLineEdit>(f, "dazheEdit");
            field->setFocus();
            QTest::keyClick(field, Qt::Key_F9);
            // OK tries to save the F9 change; the failed save leaves one warning, keeps the dialog
            // open and leaves the counter's key at 109.
            QTest::mouseClick(child<QPushButton>(f, "OKbtn"), Qt::LeftButton);
            stayed = f->isVisible();
            QTest::keyClick(f, Qt::Key_Escape);
        });
        QVERIFY(stayed);
        QCOMPARE(s.msgs.shown.size(), 1);
        QCOMPARE(s.msgs.shown[0].kind, QStringLiteral("warn"));
        // The warning names the settings file's path with native separators.
        QCOMPARE(s.msgs.last(), kCashIniWriteFailedText.arg(QDir::toNativeSeparators(CashIni::path())));
        QCOMPARE(c.w->dazheKey(), 109);
    }

    void missingPictureKeepsBuiltIn()
    {
        TestStore s;
        // pic names a file that does not exist; grab paints the form at 50 by 40, after which
        // tiledFile reports that no file is drawn.
        CashIni::writeText(QStringLiteral("pic"), s.dir() + QStringLiteral("none.bmp"));
        TBgForm bg;
        bg.resize(50, 40);
        bg.grab();
        QVERIFY(!bg.tiledFile());
    }

    // Backup at start.

    void backupOncePerDay()
    {
        TestStore s;
        const QDate day(2024, 4, 1);
        // The folder must exist first: backupFolderMissing shows that autoBackup fails without it
        // and does not create it.
        QVERIFY(QDir().mkpath(store::backupFolder()));
        s.exec(QStringLiteral("insert into goods(barcode,name) values('1','阿司匹林')"));
        QCOMPARE(autoBackup(s.db(), day), AutoBackupOutcome::Made);
        // The copy is named after the day as year-month-day with the .sBAK ending, here
        // 2024-04-01.sBAK.
        const QString file = store::backupFolder() + QStringLiteral("2024-04-01.sBAK");
        QVERIFY(QFile::exists(file));
        QVERIFY(store::isStoreFile(file));
        // A second call for the same day makes no copy and reports AlreadyMade; the folder still
        // holds one file.
        QCOMPARE(autoBackup(s.db(), day), AutoBackupOutcome::AlreadyMade);
        QCOMPARE(QDir(store::backupFolder()).entryList(QDir::Files), QStringList{QStringLiteral("2024-04-01.sBAK")});
        // The next day counts as new and makes another copy.
        QCOMPARE(autoBackup(s.db(), day.addDays(1)), AutoBackupOutcome::Made);
        // The live store still works.
        s.exec(QStringLiteral("insert into goods(barcode,name) values('2','布洛芬')"));
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from goods")).toInt(), 2);
    }

    void backupFolderMissing()
    {
        TestStore s;
        // Without the folder autoBackup reports Failed, and the check after shows it did not
        // create the folder.
        QCOMPARE(autoBackup(s.db(), QDate(2024, 4, 1)), AutoBackupOutcome::Failed);
        QVERIFY(!QFileInfo::exists(store::backupFolder()));
    }

    void backupWhileAnotherConnectionWrites()
    {
        TestStore s;
        QVERIFY(QDir().mkpath(store::backupFolder()));
        for (int i = 0; i < 50; ++i)
            s.exec(QStringLiteral("insert into goods(barcode,name) values('%1','药品%1')").arg(i));
        {
            // Another counter is in the middle of writing.
            QSqlDatabase other = store::connect(s.location(), QStringLiteral("other"));
            QSqlQuery q(other);
            // The other connection takes a write transaction and keeps it open: BEGIN IMMEDIATE on
            // a file store, plain BEGIN on a server, then inserts row 'x' without committing.
            QVERIFY(q.exec(TestStore::onServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(q.exec(QStringLiteral("insert into goods(barcode,name) values('x','未提交')")));
            // The backup is made while that transaction is still open.
            QCOMPARE(autoBackup(s.db(), QDate(2024, 4, 2)), AutoBackupOutcome::Made);
            QVERIFY(q.exec(QStringLiteral("COMMIT")));
        }
        // The block has ended, so the QSqlDatabase and QSqlQuery using "other" are gone before the
        // connection is closed.
        store::close(QStringLiteral("other"));
        const QString file = store::dailyBackupPath(QDate(2024, 4, 2));
        QSqlDatabase copy = store::connect(file, QStringLiteral("copy"));
        {
            QSqlQuery q(copy);
            // Counts all rows and the rows with barcode 'x' in the copy.
            QVERIFY(q.exec(QStringLiteral("select count(*), sum(case when barcode='x' then 1 else 0 end) from goods")) && q.next());
            QCOMPARE(q.value(0).toInt(), 50);  // all that was committed, nothing half written
            QCOMPARE(q.value(1).toInt(), 0);
            QVERIFY(q.exec(QStringLiteral("select count(*) from seller")) && q.next());
            // The copy also holds the store's single starting seller account.
            QCOMPARE(q.value(0).toInt(), 1);
        }
        store::close(QStringLiteral("copy"));
        // After COMMIT the live store has the 50 rows plus 'x'.
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from goods")).toInt(), 51);
    }

    void backupAtStart()
    {
        TestStore s;
        QVERIFY(QDir().mkpath(store::backupFolder()));
        // backup_every 0 means a backup at every start, as backupDays in the shell tests shows; 3,
        // set further down, means none.
        s.exec(QStringLiteral("update setting set backup_every=0"));
        {
            // The counter has a backup job right after start; the copy runs on its own thread
            // while the sale below goes on, and QTRY waits for panel 1 to show the success text
            // once it is done.
            Counter c(s);
            // The copy runs beside the counter, which takes a code meanwhile.
            QVERIFY(c.w->backupJob());
            s.exec(QStringLiteral("insert into goods(barcode,name,sprice) values('690','维C',50000)"));
            QTest::keyClicks(c.barcode(), QStringLiteral("690"));
            // Enter on 690 adds the line even while the backup runs; one sale line is checked
            // after.
            QTest::keyClick(c.barcode(), Qt::Key_Return);
            QTRY_COMPARE(c.w->statusPanel(1)->text(), QStringLiteral("数据库备份成功"));
            QCOMPARE(QDir(store::backupFolder()).entryList({QStringLiteral("*.sBAK")}, QDir::Files).size(), 1);
            QVERIFY(store::isStoreFile(store::dailyBackupPath(QDate::currentDate())));
            QCOMPARE(c.w->sale().lines.size(), 1);
        }
        {
            // The second start of the day makes none and keeps the hint.
            Counter c(s);
            // Same day, so no second copy, and panel 1 keeps its keyboard hint.
            QCOMPARE(c.w->statusPanel(1)->text(), QStringLiteral("提示：请使用键盘操作"));
            QCOMPARE(QDir(store::backupFolder()).entryList({QStringLiteral("*.sBAK")}, QDir::Files).size(), 1);
        }
        QVERIFY(QDir(store::backupFolder()).removeRecursively());
        {
            Counter c(s);
            // With the folder removed the start backup fails and panel 1 shows the error, but the
            // store still takes writes.
            QCOMPARE(c.w->statusPanel(1)->text(), QStringLiteral("备份出错，请检查数据库！"));
            s.exec(QStringLiteral("insert into goods(barcode) values('1')"));  // the counter goes on
        }
        s.exec(QStringLiteral("update setting set backup_every=3"));
        QVERIFY(QDir().mkpath(store::backupFolder()));
        {
            Counter c(s);
            QCOMPARE(c.w->statusPanel(1)->text(), QStringLiteral("提示：请使用键盘操作"));
            // backup_every 3 is never due, so no copy is made and the hint stays.
            QVERIFY(QDir(store::backupFolder()).entryList({QStringLiteral("*.sBAK")}, QDir::Files).isEmpty());
        }
    }
};

QTEST_MAIN(TstCashSettings)
#include "tst_cashsettings.moc"
