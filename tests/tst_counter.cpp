// The sale on the counter, rung up through the real main window with the
// keys a cashier presses.
#include "cash/counter/counterclock.h"
#include "cash/counter/heldindex.h"
#include "cash/counter/saleline.h"
#include "cash/shell/cashglobals.h"
#include "cash/shell/cashini.h"
#include "common/inifile.h"
#include "cash/shell/mainform.h"
#include "common/appdir.h"
#include "platform/poledisplay.h"
#include "platform/printerport.h"
#include "store/sql.h"
#include "store/store.h"
#include "support/goodsfixture.h"
#include "support/modal.h"
#include "support/pty.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringEncoder>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTableWidget>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

template <class T = QLineEdit>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeIni(const QList<QPair<QString, QString>> &keys)
{
    IniFile s(CashIni::path());
    for (const auto &k : keys)
        s.setValue(u"cash"_s, k.first, k.second);
    QVERIFY(s.save());
}

// Runs `act` on the next modal dialog once it is the active window, as it
// is for a cashier (focus changes, and the handlers on them, need that).
void onDialog(std::function<void(QWidget *)> act)
{
    onNextModal([act](QWidget *m) {
        m->activateWindow();
        if (!QTest::qWaitFor([m] { return QApplication::activeWindow() == m; }))
            qWarning("dialog not active");
        act(m);
    });
}

// A counter with a store of a few goods and members, its printer on a file.
struct Counter {
    TestStore ts;
    std::unique_ptr<TmainForm> w;
    QString port;

    explicit Counter(const QList<QPair<QString, QString>> &ini = {})
    {
        resetCashGlobals();
        cashGlobals().operatorName = u"小王"_s;
        setCounterClock([] { return kNow; });
        // A receipt was printed before: no first-run help.
        QFile(ts.dir() + u"output.txt"_s).open(QIODevice::WriteOnly);
        port = ts.dir() + u"lpt2"_s;
        QFile(port).open(QIODevice::WriteOnly);
        printerport::setDevicePath(u"LPT2"_s, port);
        writeIni(QList<QPair<QString, QString>>{{u"print"_s, u"1"_s}} + ini);
        insertGoods(ts.db(), {.barcode = u"6901"_s, .name = u"感冒灵"_s, .priceFen = 1000});
        insertGoods(ts.db(), {.barcode = u"6903"_s, .name = u"按货号"_s, .goodsNo = u"A7"_s, .priceFen = 500});
        insertGoods(ts.db(), {.barcode = u"M"_s, .name = u"会员价"_s, .priceFen = 1000, .memberPriceFen = 800});
        insertGoods(ts.db(), {.barcode = u"N"_s, .name = u"不打折"_s, .priceFen = 1000, .ifdis = false});
        insertGoods(ts.db(), {.barcode = u"R1"_s, .priceFen = 1234});
        insertGoods(ts.db(), {.barcode = u"R2"_s, .priceFen = 1235});
        insertGoods(ts.db(), {.barcode = u"R3"_s, .priceFen = 1290});
        insertGoods(ts.db(), {.barcode = u"P1"_s, .priceFen = 1234});
        insertGoods(ts.db(), {.barcode = u"P2"_s, .priceFen = 567});
        insertGoods(ts.db(), {.barcode = u"T"_s, .priceFen = 4860});
        insertGoods(ts.db(), {.barcode = u"Z"_s, .priceFen = 100, .bamount = 0});
        insertMember(ts.db(), {.cardId = u"8001"_s, .name = u"李四"_s, .tel = u"13800000001"_s, .addup = 700,
                               .exchange = 100, .discount = 95, .mtype = u"金卡"_s});
        insertMember(ts.db(), {.cardId = u"8002"_s, .name = u"王五"_s, .addup = 10, .discount = 90});
        insertMember(ts.db(), {.cardId = u"8100"_s, .name = u"无折扣"_s, .discount = 100});
    }
    ~Counter()
    {
        w.reset();
        setCounterClock({});
        printerport::setDevicePath(u"LPT2"_s, QString());
    }

    TmainForm &open()
    {
        w = std::make_unique<TmainForm>();
        w->show();
        if (!QTest::qWaitForWindowActive(w.get()))
            qFatal("the counter did not come up");
        return *w;
    }

    // The control that has the focus in the counter window (active again
    // once a dialog has closed).
    QWidget *focus()
    {
        if (QApplication::activeWindow() != w.get()) {
            w->activateWindow();
            QTest::qWaitFor([this] { return QApplication::activeWindow() == w.get(); });
        }
        return QApplication::focusWidget();
    }
    QLineEdit *barcode() { return child(w.get(), u"barcodeinputEdit"_s); }
    QLineEdit *receive() { return child(w.get(), u"receivemoneyEdit"_s); }
    QString text(const char *name) { return child(w.get(), QString::fromLatin1(name))->text(); }
    QString label(const char *name) { return child<QLabel>(w.get(), QString::fromLatin1(name))->text(); }
    QTreeView *list() { return child<QTreeView>(w.get(), u"ListView"_s); }

    void scan(const QString &code)
    {
        focus();
        barcode()->setFocus();
        QTest::keyClicks(barcode(), code);
        QTest::keyClick(barcode(), Qt::Key_Return);
    }
    // The lines as "barcode|discount|quantity|total".
    QStringList lines()
    {
        QStringList out;
        QAbstractItemModel *m = list()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            auto cell = [&](int c) { return m->index(r, c).data().toString(); };
            out << QStringList{cell(SaleLine::Barcode), cell(SaleLine::DiscountPercent), cell(SaleLine::Quantity),
                               cell(SaleLine::LineTotal)}
                       .join(u'|');
        }
        return out;
    }
    // The member key (numeric-pad plus), a look-up and "确认".
    void attach(const QString &key)
    {
        onDialog([key](QWidget *m) {
            auto *card = child(m, u"cardNoEdit"_s);
            QTest::keyClicks(card, key);
            QTest::keyClick(card, Qt::Key_Return);
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);  // "确认" has the focus now
        });
        QTest::keyClick(barcode(), Qt::Key_Plus, Qt::KeypadModifier);
    }
    void tender(const QString &cash)
    {
        focus();
        receive()->setFocus();
        receive()->clear();
        QTest::keyClicks(receive(), cash);
        QTest::keyClick(receive(), Qt::Key_Return);
    }
    QVariant scalar(const QString &sql) { return ts.scalar(sql); }
};

}  // namespace

class TestCounter : public QObject {
    Q_OBJECT

private slots:
    void ringUp_data()
    {
        QTest::addColumn<QString>("opts");   // opt1 opt2 as "00".."11"
        QTest::addColumn<QString>("member"); // card to attach first, or empty
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("real");
        QTest::newRow("three scans make one line of 3")
            << u"00"_s << QString() << QStringList{u"6901"_s, u"6901"_s, u"6901"_s} << QStringList{u"6901||3|￥30.00"_s}
            << u"30.00"_s;
        QTest::newRow("goods number finds the goods under its barcode")
            << u"00"_s << QString() << QStringList{u"A7"_s} << QStringList{u"6903||1|￥5.00"_s} << u"5.00"_s;
        QTest::newRow("member price wins over the member discount")
            << u"00"_s << u"8001"_s << QStringList{u"M"_s, u"M"_s} << QStringList{u"M|95|2|￥16.00"_s} << u"16.00"_s;
        QTest::newRow("no discount on an ifdis False line, the rate shown")
            << u"00"_s << u"8002"_s << QStringList{u"N"_s, u"6901"_s}
            << QStringList{u"N|90|1|￥10.00"_s, u"6901|90|1|￥9.00"_s} << u"19.00"_s;
        QTest::newRow("12.34 rounds half up to 12.30")
            << u"10"_s << QString() << QStringList{u"R1"_s} << QStringList{u"R1||1|￥12.30"_s} << u"12.30"_s;
        QTest::newRow("12.35 rounds half up to 12.40")
            << u"10"_s << QString() << QStringList{u"R2"_s} << QStringList{u"R2||1|￥12.40"_s} << u"12.40"_s;
        QTest::newRow("12.90 drops its small change")
            << u"01"_s << QString() << QStringList{u"R3"_s} << QStringList{u"R3||1|￥12.00"_s} << u"12.00"_s;
    }
    void ringUp()
    {
        QFETCH(QString, opts);
        QFETCH(QString, member);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, expected);
        QFETCH(QString, real);
        Counter c({{u"opt1"_s, opts.left(1)}, {u"opt2"_s, opts.mid(1)}});
        c.open();
        if (!member.isEmpty())
            c.attach(member);
        for (const QString &code : codes)
            c.scan(code);
        QCOMPARE(c.lines(), expected);
        QCOMPARE(c.text("realmoneyEdit"), real);
        QCOMPARE(c.barcode()->text(), QString());
        QCOMPARE(c.focus(), c.barcode());
        QVERIFY(c.ts.msgs.shown.isEmpty());
    }

    // Codes typed in another case find what is on file: barcode, goods
    // number and card number.
    void codesInAnyCase()
    {
        Counter c;
        insertMember(c.ts.db(), {.cardId = u"VIP7"_s, .name = u"赵六"_s, .addup = 0, .discount = 90});
        c.open();
        c.attach(u"vip7"_s);
        QCOMPARE(c.text("cardNoEdit"), u"VIP7"_s);
        c.scan(u"n"_s);
        c.scan(u"a7"_s);
        QCOMPARE(c.lines(), (QStringList{u"N|90|1|￥10.00"_s, u"6903|90|1|￥4.50"_s}));
        QVERIFY(c.ts.msgs.shown.isEmpty());
    }

    void totalsAndCaptions()
    {
        Counter c;
        TmainForm &w = c.open();
        c.scan(u"6901"_s);
        c.scan(u"M"_s);
        QCOMPARE(c.label("totalMoneyLbl"), u"共:20.00元"_s);
        QCOMPARE(c.label("goodscountLbl"), u"2"_s);
        QCOMPARE(c.text("totalMoneyEdit"), u"20.00"_s);
        QAbstractItemModel *m = c.list()->model();
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), u"[单价]"_s);
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), u"会员价"_s);
        QCOMPARE(m->index(1, SaleLine::Price).data().toString(), u"￥10.00"_s);
        QCOMPARE(m->index(1, SaleLine::MemberPrice).data().toString(), u"￥8.00"_s);
        c.attach(u"8100"_s);
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), u"单价"_s);
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), u"[会员价]"_s);
        QCOMPARE(c.text("totalMoneyEdit"), u"18.00"_s);
        QCOMPARE(c.label("totalMoneyLbl"), u"共:20.00元"_s);
        QCOMPARE(c.text("cardNoEdit"), u"8100"_s);
        QCOMPARE(c.text("disRateEdit"), u"100"_s);
        // Deleting every line leaves nothing to pay.
        c.list()->setFocus();
        w.selectLine(0);
        QTest::keyClick(c.list(), Qt::Key_Delete);
        w.selectLine(0);
        QTest::keyClick(c.list(), Qt::Key_Delete);
        QCOMPARE(c.lines(), QStringList());
        QCOMPARE(c.label("totalMoneyLbl"), u"共:0.00元"_s);
        QCOMPARE(c.text("realmoneyEdit"), u"0.00"_s);
        QCOMPARE(c.label("goodscountLbl"), u"0"_s);
        QTest::keyClick(c.list(), Qt::Key_Delete);  // nothing selected: nothing happens
    }

    void codeEntry()
    {
        Counter c;
        c.open();
        const QString started = c.ts.dir() + u"backdesk-started"_s;
        QFile script(c.ts.dir() + u"backdesk"_s);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch \"$0-started\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // Enter on an empty field without lines: nothing. A space there is swallowed.
        QTest::keyClick(c.barcode(), Qt::Key_Space);
        QTest::keyClick(c.barcode(), Qt::Key_Return);
        QCOMPARE(c.barcode()->text(), QString());
        QCOMPARE(c.focus(), c.barcode());
        QCOMPARE(cashGlobals().EntryStage, 1);

        // Unknown codes, quotes and SQL included: the question, the field emptied.
        c.ts.msgs.answers = {Messages::Answer::No, Messages::Answer::No};
        c.scan(u"nope"_s);
        c.scan(u"x' OR '1'='1"_s);
        QCOMPARE(c.ts.msgs.texts(), QStringList(2, u"未找到此编号的商品，是否马上到后台录入？"_s));
        QCOMPARE(c.ts.msgs.shown[0].caption, u"提示"_s);
        QCOMPARE(c.barcode()->text(), QString());
        QVERIFY(c.lines().isEmpty());
        QVERIFY(!QFile::exists(started));
        // Yes starts the back office and does not wait for it.
        c.ts.msgs.answers = {Messages::Answer::Yes};
        c.scan(u"9999"_s);
        QTRY_VERIFY(QFile::exists(started));

        // A code with blanks around it; then Enter on the empty field moves to payment.
        c.scan(u"  6901 "_s);
        QCOMPARE(c.lines(), QStringList{u"6901||1|￥10.00"_s});
        QTest::keyClick(c.barcode(), Qt::Key_Return);
        QCOMPARE(c.focus(), c.receive());
        QCOMPARE(cashGlobals().EntryStage, 2);
        // Leaving the field with lines on the counter also means payment.
        c.scan(u"6901"_s);
        QCOMPARE(cashGlobals().EntryStage, 1);
        c.list()->setFocus();
        QCOMPARE(cashGlobals().EntryStage, 2);
    }

    void negativeStock()
    {
        Counter c;
        c.ts.exec(u"UPDATE setting SET zeromsg=1"_s);
        TmainForm &w = c.open();
        c.scan(u"Z"_s);
        c.scan(u"Z"_s);
        QCOMPARE(c.ts.msgs.texts(), QStringList(2, u"提示：此商品库存为0,请及时补充库存"_s));
        QCOMPARE(w.statusPanel(1)->text(), u"Z负库存！"_s);
        QCOMPARE(c.lines(), QStringList{u"Z||2|￥2.00"_s});
    }

    void listControls()
    {
        Counter c;
        TmainForm &w = c.open();
        auto *menu = w.findChild<QMenu *>(u"PopupMenu1"_s);
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 3);
        auto popup = [&] {
            emit c.list()->customContextMenuRequested(QPoint(5, 5));
            QStringList enabled;
            for (QAction *a : actions)
                enabled << (a->isEnabled() ? u"1"_s : u"0"_s);
            menu->hide();
            return enabled.join(QString());
        };
        QCOMPARE(popup(), u"000"_s);
        c.scan(u"6901"_s);
        c.scan(u"6903"_s);
        c.list()->clearSelection();
        QCOMPARE(popup(), u"000"_s);
        w.selectLine(0);
        QCOMPARE(popup(), u"111"_s);
        actions[2]->trigger();  // "删除此商品"
        QCOMPARE(c.lines(), QStringList{u"6903||1|￥5.00"_s});
        // Enter in the list moves to the tendered cash.
        c.list()->setFocus();
        QTest::keyClick(c.list(), Qt::Key_Return);
        QCOMPARE(c.focus(), c.receive());

        // The selected line is painted white on blue; grid lines; whole rows.
        w.selectLine(0);
        QVERIFY(!c.list()->header()->sectionsClickable());
        QCOMPARE(c.list()->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(c.list()->editTriggers(), QAbstractItemView::NoEditTriggers);
        const QRect r = c.list()->visualRect(c.list()->model()->index(0, SaleLine::Name));
        const QImage shot = c.list()->viewport()->grab().toImage();
        QCOMPARE(shot.pixelColor(r.right() - 4, r.center().y()), QColor(100, 139, 203));
    }

    void memberCard()
    {
        Counter c;
        c.open();
        c.scan(u"6901"_s);
        // Found by telephone: the card number attached is the member's.
        c.attach(u"13800000001"_s);
        QCOMPARE(c.text("cardNoEdit"), u"8001"_s);
        QCOMPARE(c.text("addupEdit"), u"600"_s);
        QCOMPARE(c.text("disRateEdit"), u"95"_s);
        QCOMPARE(c.lines(), QStringList{u"6901|95|1|￥9.50"_s});
        QCOMPARE(c.focus(), c.receive());

        // Esc attaches nothing and empties the entry field.
        c.barcode()->setText(u"12"_s);
        onDialog([](QWidget *m) { QTest::keyClick(m, Qt::Key_Escape); });
        QTest::keyClick(c.barcode(), Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(c.barcode()->text(), QString());
        QCOMPARE(c.text("cardNoEdit"), u"8001"_s);

        // An unknown card is registered on Yes and attached.
        QStringList shown;
        onDialog([&shown](QWidget *m) {
            auto *card = child(m, u"cardNoEdit"_s);
            QTest::keyClicks(card, u"NEW1"_s);
            QTest::keyClick(card, Qt::Key_Return);
            for (QTreeWidgetItem *it = child<QTreeWidget>(m, u"memberInfoList"_s)->topLevelItem(0); it;
                 it = child<QTreeWidget>(m, u"memberInfoList"_s)->itemBelow(it))
                shown << it->text(0) + u'=' + it->text(1);
            QTest::mouseClick(child<QPushButton>(m, u"Okbtn"_s), Qt::LeftButton);
        });
        QTest::keyClick(c.barcode(), Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(c.ts.msgs.texts(), (QStringList{u"此会员卡尚未录入到数据库中，是否现在录入？"_s, u"已成功添加到数据库中"_s}));
        QCOMPARE(shown, (QStringList{u"姓名="_s, u"积分=0"_s, u"类型="_s, u"折扣=100"_s}));
        QCOMPARE(c.text("cardNoEdit"), u"NEW1"_s);
        QCOMPARE(c.scalar(u"SELECT count(*) FROM member WHERE card_id='NEW1' AND addup IS NULL"_s).toInt(), 1);
        QCOMPARE(c.lines(), QStringList{u"6901|100|1|￥10.00"_s});
    }

    void pointsTiers()
    {
        Counter c;
        c.ts.exec(u"UPDATE setting SET discount_policy=1"_s);
        c.ts.exec(u"INSERT INTO discount(jifen,discount_rate) VALUES(100,95),(500,90)"_s);
        c.open();
        c.scan(u"6901"_s);
        c.attach(u"8001"_s);  // 700 - 100 points: the 500 tier
        QCOMPARE(c.text("disRateEdit"), u"90"_s);
        QCOMPARE(c.lines(), QStringList{u"6901|90|1|￥9.00"_s});
        // The discount dialog opens with that rate and says why.
        QString rate, info;
        onDialog([&](QWidget *m) {
            rate = child(m, u"discountEdit"_s)->text();
            info = child<QLabel>(m, u"infoLbl"_s)->text();
            QTest::keyClick(m, Qt::Key_Escape);
        });
        QTest::keyClick(c.barcode(), Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(rate, u"90"_s);
        QCOMPARE(info, u"说明：已根据积分政策自动设置折扣率"_s);
    }

    void spreadOnAttach()
    {
        Counter c;
        c.open();
        c.scan(u"P1"_s);
        c.scan(u"P2"_s);
        QCOMPARE(c.text("realmoneyEdit"), u"18.01"_s);
        c.attach(u"8100"_s);
        QCOMPARE(c.lines(), (QStringList{u"P1|100|1|￥12.31"_s, u"P2|100|1|￥5.70"_s}));
        QCOMPARE(c.text("realmoneyEdit"), u"18.01"_s);
    }

    void wholeSaleDiscount()
    {
        Counter c;
        c.open();
        for (int i = 0; i < 6; ++i)
            c.scan(u"6901"_s);
        for (int i = 0; i < 8; ++i)
            c.scan(u"6903"_s);
        QString amount, real, title;
        onDialog([&](QWidget *m) {
            title = m->windowTitle();
            auto *rate = child(m, u"discountEdit"_s);
            QTest::keyClicks(rate, u"90"_s);
            QTest::keyClick(rate, Qt::Key_Return);
            amount = child(m, u"disEdit2"_s)->text();
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);
            real = child(m, u"realMoneyEdit"_s)->text();
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(c.barcode(), Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(title, u"折扣[整单]"_s);
        QCOMPARE(amount, u"10.00"_s);
        QCOMPARE(real, u"90.00"_s);
        QCOMPARE(c.lines(), (QStringList{u"6901|90|6|￥54.00"_s, u"6903|90|8|￥36.00"_s}));
        QCOMPARE(c.text("realmoneyEdit"), u"90.00"_s);
        QCOMPARE(c.focus(), c.receive());
        // The boxes went to cash.ini on confirming.
        QCOMPARE(IniFile(CashIni::path()).value(u"cash"_s, u"opt1"_s, QString()), u"0"_s);
    }

    void minimumDiscount()
    {
        Counter c;
        c.ts.exec(u"UPDATE shop_info SET discount=88"_s);
        c.open();
        c.scan(u"6901"_s);
        QStringList after;
        onDialog([&](QWidget *m) {
            auto *rate = child(m, u"discountEdit"_s);
            QTest::keyClicks(rate, u"85"_s);
            after << rate->text() + u'/' + child(m, u"disEdit2"_s)->text();
            rate->clear();
            QTest::keyClicks(rate, u"8"_s);  // one digit: not checked while typing
            after << rate->text() + u'/' + child(m, u"disEdit2"_s)->text();
            // Real money typed directly below the limit: refused, emptied.
            child<QCheckBox>(m, u"s4r5Chk"_s)->click();
            auto *real = child(m, u"realMoneyEdit"_s);
            real->setFocus();
            QTest::keyClicks(real, u"8.5"_s);
            child(m, u"disEdit2"_s)->setFocus();
            after << real->text();
            QTest::keyClick(m, Qt::Key_Escape);
        });
        QTest::keyClick(c.barcode(), Qt::Key_Minus, Qt::KeypadModifier);
        // A one-digit rate shows its amount; it is checked on confirming.
        QCOMPARE(after, (QStringList{u"/"_s, u"8/9.20"_s, QString()}));
        QCOMPARE(c.ts.msgs.texts(), QStringList(2, u"折扣过低，系统不允许，请修改"_s));
        QCOMPARE(c.lines(), QStringList{u"6901||1|￥10.00"_s});
        // Esc applies nothing, not even the box.
        QVERIFY(!IniFile(CashIni::path()).contains(u"cash"_s, u"opt1"_s));
    }

    // The payment field: what it shows when it gets the focus is selected,
    // so the cash typed replaces it, on the first sale after start and on
    // every later one, however the focus comes there.
    void paymentFieldSelectedOnFocus()
    {
        Counter c;
        c.open();
        QCOMPARE(c.receive()->text(), u"0"_s);
        c.scan(u"T"_s);
        QTest::keyClick(c.barcode(), Qt::Key_Return);  // Enter on the empty code field
        QCOMPARE(c.focus(), c.receive());
        QTest::keyClicks(c.receive(), u"100"_s);
        QCOMPARE(c.receive()->text(), u"100"_s);
        QTest::keyClick(c.receive(), Qt::Key_Return);
        QCOMPARE(c.text("changeMoneyEdit"), u"51.40"_s);
        QTest::keyClick(c.focus(), Qt::Key_Return);  // 结算打印
        QCOMPARE(c.scalar(u"SELECT count(*) FROM orderlist"_s).toInt(), 1);

        // The next sale: whatever the field shows is replaced, here after
        // Enter in the list.
        c.scan(u"6901"_s);
        c.receive()->setText(u"50"_s);
        c.list()->setFocus();
        QTest::keyClick(c.list(), Qt::Key_Return);
        QCOMPARE(c.focus(), c.receive());
        QTest::keyClicks(c.receive(), u"20"_s);
        QCOMPARE(c.receive()->text(), u"20"_s);
        QTest::keyClick(c.receive(), Qt::Key_Return);
        QCOMPARE(c.text("changeMoneyEdit"), u"10.00"_s);
        QTest::keyClick(c.focus(), Qt::Key_Return);
        QCOMPARE(c.scalar(u"SELECT count(*) FROM orderlist"_s).toInt(), 2);

        // Short cash empties the field; the next amount goes into it.
        c.scan(u"T"_s);
        QTest::keyClick(c.barcode(), Qt::Key_Return);
        QTest::keyClicks(c.focus(), u"30"_s);
        QTest::keyClick(c.focus(), Qt::Key_Return);
        QCOMPARE(c.ts.msgs.last(), u"金额不够，请确认是否是输入错误！"_s);
        QTest::keyClicks(c.focus(), u"60"_s);
        QCOMPARE(c.receive()->text(), u"60"_s);

        // The same in a window that is not active (no window manager to make
        // it so): no focus event comes, the field is selected all the same.
        c.tender(u"60"_s);
        QTest::keyClick(c.focus(), Qt::Key_Return);
        c.ts.exec(u"DELETE FROM orderlist"_s);
        {
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitFor([&] { return !c.w->isActiveWindow(); }));
            QTest::keyClicks(c.barcode(), u"6901"_s);
            QTest::keyClick(c.barcode(), Qt::Key_Return);
            c.receive()->setText(u"0"_s);
            QTest::keyClick(c.barcode(), Qt::Key_Return);
            QCOMPARE(c.w->focusWidget(), c.receive());
            QTest::keyClicks(c.receive(), u"15"_s);
            QCOMPARE(c.receive()->text(), u"15"_s);
            QTest::keyClick(c.receive(), Qt::Key_Return);
            QCOMPARE(c.text("changeMoneyEdit"), u"5.00"_s);
        }
        c.scan(u"T"_s);
        c.tender(u"60"_s);

        // After the member card dialog the focus comes back to the field
        // once the counter is active again: selected all the same.
        c.attach(u"8100"_s);
        QCOMPARE(c.focus(), c.receive());
        QCOMPARE(c.receive()->text(), u"60"_s);
        QCOMPARE(c.receive()->selectedText(), u"60"_s);
        QTest::keyClicks(c.receive(), u"70"_s);
        QCOMPARE(c.receive()->text(), u"70"_s);
    }

    // A member without discount (100) under the points policy: the dialog
    // opens with 100, the release of the key that opened it is no typing,
    // no message comes, and confirming keeps the full price.
    void memberAtHundredOpensDiscount()
    {
        Counter c;
        c.ts.exec(u"UPDATE setting SET discount_policy=1"_s);
        c.ts.exec(u"UPDATE shop_info SET discount=80"_s);
        c.open();
        c.scan(u"6901"_s);
        c.scan(u"6903"_s);
        c.attach(u"8100"_s);
        QCOMPARE(c.text("disRateEdit"), u"100"_s);
        QString rate, amount, real;
        QStringList shown;
        onDialog([&](QWidget *m) {
            // The numeric-pad minus that opened the dialog is let go in it.
            QTest::keyRelease(m->focusWidget(), Qt::Key_Minus, Qt::KeypadModifier);
            rate = child(m, u"discountEdit"_s)->text();
            amount = child(m, u"disEdit2"_s)->text();
            real = child(m, u"realMoneyEdit"_s)->text();
            shown = c.ts.msgs.texts();
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);
        });
        QTest::keyPress(c.barcode(), Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(rate, u"100"_s);
        QCOMPARE(amount, u"0.00"_s);
        QCOMPARE(real, u"15.00"_s);
        QCOMPARE(shown, QStringList());
        QCOMPARE(c.ts.msgs.texts(), QStringList());
        QCOMPARE(c.lines(), (QStringList{u"6901|100|1|￥10.00"_s, u"6903|100|1|￥5.00"_s}));
        QCOMPARE(c.text("realmoneyEdit"), u"15.00"_s);

        // 100 is typed whole (its "10" on the way is not refused); over 100
        // is not taken.
        QString typed;
        onDialog([&](QWidget *m) {
            auto *r = child(m, u"discountEdit"_s);
            r->selectAll();
            QTest::keyClicks(r, u"1005"_s);
            typed = r->text();
            QTest::keyClick(m, Qt::Key_Escape);
        });
        QTest::keyClick(c.barcode(), Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(typed, u"100"_s);
        QCOMPARE(c.ts.msgs.texts(), QStringList());
    }

    // The lowest discount holds whichever way the dialog is confirmed: "确认"
    // or Enter, after a rate, a discount amount or the real money.
    void minimumHoldsWhenConfirmed()
    {
        Counter c;
        c.ts.exec(u"UPDATE shop_info SET discount=80"_s);
        c.open();
        c.scan(u"6901"_s);
        const QString tooLow = u"折扣过低，系统不允许，请修改"_s;
        struct Way {
            const char *what;
            std::function<void(QWidget *)> type;
        };
        auto viaAmount = [](const QString &amount, bool click) {
            return [amount, click](QWidget *m) {
                QTest::keyClick(child(m, u"discountEdit"_s), Qt::Key_Return);  // no rate: an amount
                QTest::keyClicks(child(m, u"disEdit2"_s), amount);
                if (click) {
                    QTest::mouseClick(child<QPushButton>(m, u"OKBtn"_s), Qt::LeftButton);
                } else {
                    QTest::keyClick(m->focusWidget(), Qt::Key_Return);
                    QTest::keyClick(m->focusWidget(), Qt::Key_Return);
                }
            };
        };
        const Way refused[] = {
            {"amount 5.00 of 10.00, 确认", viaAmount(u"5"_s, true)},
            {"amount 5.00 of 10.00, Enter", viaAmount(u"5"_s, false)},
            {"one-digit rate, Enter", [](QWidget *m) {
                 QTest::keyClicks(child(m, u"discountEdit"_s), u"5"_s);
                 for (int i = 0; i < 3; ++i)
                     QTest::keyClick(m->focusWidget(), Qt::Key_Return);
             }},
            {"real money typed, 确认", [](QWidget *m) {
                 QTest::keyClicks(child(m, u"discountEdit"_s), u"90"_s);
                 auto *real = child(m, u"realMoneyEdit"_s);
                 real->setFocus();
                 real->selectAll();
                 QTest::keyClicks(real, u"7.5"_s);
                 QTest::mouseClick(child<QPushButton>(m, u"OKBtn"_s), Qt::LeftButton);
             }},
            {"real money typed, Enter", [](QWidget *m) {
                 QTest::keyClicks(child(m, u"discountEdit"_s), u"90"_s);
                 QTest::keyClick(child(m, u"discountEdit"_s), Qt::Key_Return);
                 QTest::keyClick(child(m, u"disEdit2"_s), Qt::Key_Return);
                 auto *real = child(m, u"realMoneyEdit"_s);
                 real->selectAll();
                 QTest::keyClicks(real, u"5"_s);
                 QTest::keyClick(real, Qt::Key_Return);
             }},
        };
        for (const Way &w : refused) {
            c.ts.msgs.clear();
            bool stillOpen = false;
            onDialog([&](QWidget *m) {
                w.type(m);
                stillOpen = m->isVisible();
                QTest::keyClick(m, Qt::Key_Escape);
            });
            QTest::keyClick(c.barcode(), Qt::Key_Minus, Qt::KeypadModifier);
            QVERIFY2(stillOpen, w.what);
            QVERIFY2(c.ts.msgs.texts() == QStringList{tooLow}, w.what);
            QCOMPARE(c.lines(), QStringList{u"6901||1|￥10.00"_s});
        }
        // At the limit it is taken, also as an amount.
        onDialog(viaAmount(u"2"_s, false));
        QTest::keyClick(c.barcode(), Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(c.lines(), QStringList{u"6901|80|1|￥8.00"_s});
    }

    // No lowest discount (shop_info.discount Null): every rate from 0 is
    // taken, yet a discount never exceeds its base and no sale line is ever
    // stored below zero.
    void discountNeverExceedsBase()
    {
        Counter c;
        c.ts.exec(u"UPDATE shop_info SET discount=NULL"_s);
        c.open();
        c.scan(u"6901"_s);  // 10.00, discountable
        c.scan(u"N"_s);     // 10.00, not: the fixed part
        QString afterAmount, afterRate;
        onDialog([&](QWidget *m) {
            QTest::keyClick(child(m, u"discountEdit"_s), Qt::Key_Return);
            auto *amount = child(m, u"disEdit2"_s);
            QTest::keyClicks(amount, u"15"_s);  // more than the 10.00 it applies to: emptied
            afterAmount = amount->text() + u'/' + child(m, u"realMoneyEdit"_s)->text();
            QTest::keyClicks(amount, u"1"_s);
            QTest::keyClick(amount, Qt::Key_Return);
            auto *real = child(m, u"realMoneyEdit"_s);
            real->selectAll();
            QTest::keyClicks(real, u"7.8"_s);  // 10.00 of it fixed: a rate of -22
            QTest::keyClick(real, Qt::Key_Return);
            afterRate = real->text();
            QTest::keyClick(m, Qt::Key_Escape);
        });
        QTest::keyClick(c.barcode(), Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(afterAmount, u"/20"_s);
        QCOMPARE(afterRate, QString());
        QCOMPARE(c.ts.msgs.texts(), QStringList{u"折扣过低，系统不允许，请修改"_s});
        QCOMPARE(c.lines(), (QStringList{u"6901||1|￥10.00"_s, u"N||1|￥10.00"_s}));

        // Rate 5 is taken without a lowest discount.
        onDialog([](QWidget *m) {
            QTest::keyClicks(child(m, u"discountEdit"_s), u"5"_s);
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(m->focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(c.barcode(), Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(c.lines(), (QStringList{u"6901|5|1|￥0.50"_s, u"N|100|1|￥10.00"_s}));
        c.tender(u"20"_s);
        QTest::keyClick(c.focus(), Qt::Key_Return);
        QCOMPARE(c.scalar(u"SELECT count(*) FROM order_detail WHERE subtotal<0"_s).toInt(), 0);
        QCOMPARE(c.scalar(u"SELECT total_money FROM orderlist"_s).toLongLong(), 105000);
    }

    // A 13-digit barcode and a line's money are shown whole.
    void longBarcodeNotClipped()
    {
        Counter c;
        insertGoods(c.ts.db(), {.barcode = u"6901234567892"_s, .priceFen = 1234500});
        c.open();
        c.scan(u"6901234567892"_s);
        QTreeView *l = c.list();
        QVERIFY(l->columnWidth(SaleLine::Barcode) >= static_cast<QAbstractItemView *>(l)->sizeHintForColumn(SaleLine::Barcode));
        QVERIFY(l->columnWidth(SaleLine::LineTotal) >= static_cast<QAbstractItemView *>(l)->sizeHintForColumn(SaleLine::LineTotal));
    }

    void lineDiscount()
    {
        Counter c;
        TmainForm &w = c.open();
        c.scan(u"6901"_s);
        c.scan(u"N"_s);
        // Not discountable: refused before any dialog.
        w.selectLine(1);
        QTest::keyClick(c.barcode(), Qt::Key_Slash, Qt::KeypadModifier);
        QCOMPARE(c.ts.msgs.last(), u"本商品不打折。"_s);
        QVERIFY(!QApplication::activeModalWidget());
        // Rate 0 gives the line away.
        w.selectLine(0);
        QString title;
        onDialog([&](QWidget *m) {
            title = m->windowTitle();
            QTest::keyClicks(child(m, u"discountEdit"_s), u"0"_s);
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);  // focus went to "确认"
        });
        QTest::keyClick(c.barcode(), Qt::Key_Slash, Qt::KeypadModifier);
        QCOMPARE(title, u"折扣[单品]"_s);
        QCOMPARE(c.lines(), (QStringList{u"6901|0|1|￥0.00"_s, u"N||1|￥10.00"_s}));
        QCOMPARE(c.text("realmoneyEdit"), u"10.00"_s);
        // A later scan keeps the gift.
        c.scan(u"6901"_s);
        QCOMPARE(c.lines().first(), u"6901|0|2|￥0.00"_s);
    }

    void payment()
    {
        Counter c;
        c.open();
        c.scan(u"T"_s);
        c.tender(u"40"_s);
        QCOMPARE(c.ts.msgs.last(), u"金额不够，请确认是否是输入错误！"_s);
        QCOMPARE(c.receive()->text(), QString());
        QCOMPARE(c.focus(), c.receive());
        QCOMPARE(cashGlobals().EntryStage, 2);
        c.tender(u"50"_s);
        QCOMPARE(c.text("changeMoneyEdit"), u"1.40"_s);
        QCOMPARE(cashGlobals().EntryStage, 3);
        QCOMPARE(c.focus(), child<QPushButton>(c.w.get(), u"printBtn"_s));
        // Another item after payment: the change follows, and empties when short.
        c.scan(u"6901"_s);
        QCOMPARE(c.text("changeMoneyEdit"), QString());
        QCOMPARE(c.receive()->text(), QString());
    }

    void checkout()
    {
        Counter c;
        c.open();
        c.scan(u"6901"_s);
        c.scan(u"6901"_s);
        c.attach(u"8002"_s);
        c.tender(u"20"_s);
        QTest::keyClick(c.focus(), Qt::Key_Return);  // on "结算打印"
        QCOMPARE(c.ts.msgs.last(), u"处理完毕，等待下一位顾客"_s);
        QCOMPARE(c.scalar(u"SELECT order_id||'/'||card_id||'/'||total_money||'/'||seller||'/'||date FROM orderlist"_s)
                     .toString(),
                 u"40305140709/8002/180000/小王/2024-03-05"_s);
        QCOMPARE(c.ts.joined(u"SELECT barcode||'x'||amount||'='||subtotal FROM order_detail ORDER BY rowid"_s),
                 u"6901x2=180000"_s);
        QCOMPARE(readRows(c.ts.db(), u"SELECT addup,buy_times,discount FROM member WHERE card_id='8002'"_s),
                 (QList<QVariantList>{{28.0, qint64(1), qint64(90)}}));
        QCOMPARE(c.scalar(u"SELECT bamount||'/'||sold FROM goods WHERE barcode='6901'"_s).toString(), u"48/2"_s);
        // The receipt went to the port, drawer pulse first.
        const QByteArray receipt = readFile(c.ts.dir() + u"output.txt"_s);
        QVERIFY(receipt.startsWith(printerport::drawerPulse()));
        QVERIFY(receipt.contains(ansi("会员:8002    会员类型:")));
        QVERIFY(receipt.contains(ansi("本次积分:18      累计积分：28")));
        QCOMPARE(readFile(c.port), receipt);
        // The counter is ready for the next customer.
        QCOMPARE(c.lines(), QStringList());
        QCOMPARE(c.label("totalMoneyLbl"), u"共:0.00元"_s);
        QCOMPARE(c.label("goodscountLbl"), u"0"_s);
        QCOMPARE(c.text("cardNoEdit") + c.text("addupEdit") + c.text("disRateEdit") + c.receive()->text()
                     + c.text("changeMoneyEdit"),
                 QString());
        QCOMPARE(c.label("liushuiLbl"), u"小票流水号：40305140709"_s);
        QCOMPARE(cashGlobals().EntryStage, 1);
        QCOMPARE(c.focus(), c.barcode());
        QCOMPARE(c.list()->model()->headerData(2, Qt::Horizontal).toString(), u"[单价]"_s);

        // Reprint sends the same file again; Insert opens the drawer alone.
        QFile(c.port).resize(0);
        QTest::mouseClick(child<QPushButton>(c.w.get(), u"sButton1"_s), Qt::LeftButton);
        QCOMPARE(c.ts.msgs.last(), u"已打印上一单小票"_s);
        QCOMPARE(readFile(c.port), receipt);
        QFile(c.port).resize(0);
        QTest::keyClick(c.barcode(), Qt::Key_Insert);
        QCOMPARE(readFile(c.port), printerport::drawerPulse());

        // Nothing tendered: PageDown records nothing.
        c.scan(u"6901"_s);
        QTest::keyClick(c.barcode(), Qt::Key_PageDown);
        QCOMPARE(c.scalar(u"SELECT count(*) FROM orderlist"_s).toInt(), 1);
        QCOMPARE(c.focus(), c.receive());
    }

    void printerMissing()
    {
        Counter c;
        TmainForm &w = c.open();
        QFile::remove(c.port);
        c.scan(u"6901"_s);
        c.tender(u"10"_s);
        QTest::keyClick(c.barcode(), Qt::Key_PageDown);
        // The sale is recorded all the same; the receipt file stays written.
        QCOMPARE(c.ts.msgs.texts(), (QStringList{u"错误：打印机未连接好！"_s, u"处理完毕，等待下一位顾客"_s}));
        QCOMPARE(c.scalar(u"SELECT count(*) FROM orderlist"_s).toInt(), 1);
        QVERIFY(readFile(c.ts.dir() + u"output.txt"_s).startsWith(printerport::drawerPulse()));
        c.ts.msgs.clear();
        QTest::keyClick(c.barcode(), Qt::Key_Insert);
        QCOMPARE(c.ts.msgs.texts(), QStringList{u"错误：打印机未连接好！"_s});
        // Reprint without any receipt says so and prints nothing.
        QFile::remove(c.ts.dir() + u"output.txt"_s);
        w.sButton1Click();
        QCOMPARE(c.ts.msgs.last(), u"找不到上一单小票，无法打印！"_s);
    }

    void noPrinter()
    {
        Counter c({{u"dayin"_s, u"1"_s}});
        c.open();
        c.scan(u"6901"_s);
        c.tender(u"10"_s);
        QTest::keyClick(c.barcode(), Qt::Key_PageDown);
        QCOMPARE(c.ts.msgs.texts(), QStringList{u"处理完毕，等待下一位顾客"_s});
        QVERIFY(readFile(c.ts.dir() + u"output.txt"_s).contains(ansi("实收:10.00")));
        QCOMPARE(readFile(c.port), QByteArray());
        QTest::keyClick(c.barcode(), Qt::Key_Insert);
        QCOMPARE(readFile(c.port), printerport::drawerPulse());
    }

    // A store failure part-way leaves no half sale: the cashier is told, the
    // sale stays on the counter and goes through once the store is fine.
    void checkoutFailure()
    {
        Counter c;
        c.open();
        c.ts.refuseRows(u"BEFORE UPDATE ON goods"_s, u"disk full"_s);
        c.scan(u"6901"_s);
        c.attach(u"8002"_s);
        c.tender(u"10"_s);
        QTest::keyClick(c.barcode(), Qt::Key_PageDown);
        QCOMPARE(c.ts.msgs.last(), u"结算失败，本单没有保存，请重试。\ndisk full"_s);
        QCOMPARE(c.scalar(u"SELECT (SELECT count(*) FROM orderlist)+(SELECT count(*) FROM order_detail)"_s).toInt(), 0);
        QCOMPARE(readRows(c.ts.db(), u"SELECT addup,buy_times FROM member WHERE card_id='8002'"_s),
                 (QList<QVariantList>{{10.0, qint64(0)}}));
        QCOMPARE(c.lines(), QStringList{u"6901|90|1|￥9.00"_s});
        QVERIFY(child<QPushButton>(c.w.get(), u"printBtn"_s)->isEnabled());
        QVERIFY(!QFile::exists(c.ts.dir() + u"output.txt"_s) || readFile(c.ts.dir() + u"output.txt"_s).isEmpty());
        c.ts.stopRefusing(u"BEFORE UPDATE ON goods"_s);
        QTest::keyClick(c.barcode(), Qt::Key_PageDown);
        QCOMPARE(c.ts.msgs.last(), u"处理完毕，等待下一位顾客"_s);
        QCOMPARE(c.scalar(u"SELECT count(*) FROM order_detail"_s).toInt(), 1);
        QCOMPARE(c.scalar(u"SELECT buy_times FROM member WHERE card_id='8002'"_s).toInt(), 1);
    }

    // A counter whose server goes away loses nothing: checkout says so, the
    // sale stays on the screen, nothing is half written, and checkout once
    // the server answers again records the sale once.
    void serverGoneAtCheckout_data()
    {
        QTest::addColumn<bool>("midway");
        QTest::newRow("server down before checkout") << false;
        QTest::newRow("connection lost while the sale is written") << true;
    }
    void serverGoneAtCheckout()
    {
        if (!TestStore::onServer())
            QSKIP("about a store on a server");
        QFETCH(bool, midway);
        Counter c;
        // The counter reaches the server through a link to its socket that
        // the test can take away, as a network can.
        const QString serverDir = TestStore::serverDir();
        QTemporaryDir net;
        const QString link = net.path() + u"/.s.PGSQL.5432"_s;
        QVERIFY(QFile::link(serverDir + u"/.s.PGSQL.5432"_s, link));
        QString location = c.ts.location();
        location.replace(u"host="_s + serverDir, u"host="_s + net.path());
        store::close();
        store::open(location);
        // The office's view of the store, on a connection of its own.
        QSqlDatabase office = store::open(c.ts.location(), u"office"_s);
        const auto count = [&office](const QString &sql) {
            return readRows(office, sql).value(0).value(0).toInt();
        };
        const int stock = count(u"SELECT bamount FROM goods WHERE barcode='6901'"_s);

        c.open();
        c.scan(u"6901"_s);
        c.scan(u"6901"_s);
        c.scan(u"6903"_s);
        c.attach(u"8002"_s);
        const QStringList rung = c.lines();
        QCOMPARE(rung.size(), 2);
        c.tender(u"50"_s);
        if (midway) {
            // The server ends the counter's session once a line of the sale
            // is written.
            QSqlQuery(office).exec(u"CREATE FUNCTION drop_session() RETURNS trigger LANGUAGE plpgsql AS"
                                   " $$BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END$$"_s);
            QVERIFY(QSqlQuery(office).exec(u"CREATE TRIGGER drop_session AFTER INSERT ON order_detail"
                                           " FOR EACH ROW EXECUTE FUNCTION drop_session()"_s));
        } else {
            // The network goes: no new connection, and the one open is cut.
            const int pid = readRows(store::db(), u"SELECT pg_backend_pid()"_s).value(0).value(0).toInt();
            QVERIFY(QFile::remove(link));
            QVERIFY(QSqlQuery(office).exec(u"SELECT pg_terminate_backend(%1)"_s.arg(pid)));
        }
        QTest::keyClick(c.barcode(), Qt::Key_PageDown);
        QCOMPARE(c.ts.msgs.texts(), QStringList{u"与数据库服务器的连接已断开，本单没有保存，商品仍在收银台上。\n"
                                                 "请检查网络连接和服务器，然后再按结算。"_s});
        QCOMPARE(c.lines(), rung);
        QVERIFY(child<QPushButton>(c.w.get(), u"printBtn"_s)->isEnabled());
        QCOMPARE(count(u"SELECT (SELECT count(*) FROM orderlist)+(SELECT count(*) FROM order_detail)"_s), 0);
        QCOMPARE(count(u"SELECT bamount FROM goods WHERE barcode='6901'"_s), stock);
        QCOMPARE(count(u"SELECT buy_times FROM member WHERE card_id='8002'"_s), 0);
        if (!midway) {
            // Nor can goods be looked up meanwhile; the sale stays as it is.
            c.ts.msgs.clear();
            c.scan(u"6901"_s);
            QCOMPARE(c.ts.msgs.texts(),
                     QStringList{u"读取商品资料失败：与数据库服务器的连接已断开，请检查网络连接和服务器后重试。"_s});
            QCOMPARE(c.lines(), rung);
        }

        // The server answers again: the same sale goes through, once.
        if (midway)
            QVERIFY(QSqlQuery(office).exec(u"DROP TRIGGER drop_session ON order_detail"_s));
        else
            QVERIFY(QFile::link(serverDir + u"/.s.PGSQL.5432"_s, link));
        c.ts.msgs.clear();
        QTest::keyClick(c.barcode(), Qt::Key_PageDown);
        QCOMPARE(c.ts.msgs.texts(), QStringList{u"处理完毕，等待下一位顾客"_s});
        QCOMPARE(c.lines(), QStringList());
        QCOMPARE(count(u"SELECT count(*) FROM orderlist"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM order_detail"_s), 2);
        QCOMPARE(count(u"SELECT bamount FROM goods WHERE barcode='6901'"_s), stock - 2);
        QCOMPARE(count(u"SELECT buy_times FROM member WHERE card_id='8002'"_s), 1);
        office = QSqlDatabase();
        store::close(u"office"_s);
    }

    // F11 holds the sale and empties the counter, member included; F12 brings
    // a held sale back in place of the one on the counter, its line discount
    // and totals as they were.
    void holdAndRecall()
    {
        Counter c;
        TmainForm &w = c.open();
        const QString dir = c.ts.dir();
        // An empty sale: F11 asks nothing and holds nothing.
        QTest::keyClick(c.barcode(), Qt::Key_F11);
        QVERIFY(c.ts.msgs.shown.isEmpty());
        QVERIFY(!QFile::exists(held::indexPath(dir)));

        c.scan(u"6901"_s);
        c.scan(u"6901"_s);
        c.scan(u"6903"_s);
        c.attach(u"8002"_s);
        w.selectLine(0);
        onDialog([](QWidget *m) {
            auto *rate = child(m, u"discountEdit"_s);
            rate->selectAll();  // the member's rate stands there
            QTest::keyClicks(rate, u"85"_s);
            QTest::keyClick(rate, Qt::Key_Return);
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);  // the real money
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);  // "确认"
        });
        QTest::keyClick(c.barcode(), Qt::Key_Slash, Qt::KeypadModifier);
        const QStringList held1 = c.lines();
        QCOMPARE(held1, (QStringList{u"6901|85|2|￥17.00"_s, u"6903|90|1|￥4.50"_s}));
        QCOMPARE(c.text("realmoneyEdit"), u"21.50"_s);
        const QString receivable = c.text("totalMoneyEdit");

        c.ts.msgs.answers = {Messages::Answer::No};
        QTest::keyClick(c.barcode(), Qt::Key_F11);
        QCOMPARE(c.ts.msgs.last(), u"是否进行挂单操作？"_s);
        QCOMPARE(c.lines(), held1);  // No keeps the sale

        QTest::keyClick(c.barcode(), Qt::Key_F11);
        QCOMPARE(c.lines(), QStringList());
        QCOMPARE(c.text("cardNoEdit") + c.text("addupEdit") + c.text("disRateEdit"), QString());
        QCOMPARE(c.label("totalMoneyLbl"), u"共:0.00元"_s);
        QCOMPARE(c.label("liushuiLbl"), u"小票流水号：40305140709"_s);
        QCOMPARE(c.focus(), c.barcode());
        const QList<held::Entry> index = held::readIndex(dir).entries;
        QCOMPARE(index.size(), 1);
        QCOMPARE(index.at(0), (held::Entry{u"40305140709"_s, u"2024-03-05 14:07"_s, receivable, u"小王"_s}));
        QCOMPARE(c.scalar(u"SELECT count(*) FROM orderlist"_s).toInt(), 0);

        // Two more holds; the middle one of the three is recalled over a
        // sale that is on the counter.
        setCounterClock([] { return kNow.addSecs(60); });
        c.scan(u"R1"_s);
        QTest::keyClick(c.barcode(), Qt::Key_F11);
        setCounterClock([] { return kNow.addSecs(120); });
        c.scan(u"R2"_s);
        QTest::keyClick(c.barcode(), Qt::Key_F11);
        c.scan(u"T"_s);
        QStringList listed;
        onDialog([&](QWidget *m) {
            auto *l = child<QTreeWidget>(m, u"gdListView"_s);
            for (int i = 0; i < l->topLevelItemCount(); ++i)
                listed << l->topLevelItem(i)->text(0) + u' ' + l->topLevelItem(i)->text(2);
            QTest::keyClick(l, Qt::Key_Down);
            QTest::keyClick(l, Qt::Key_Return);
        });
        QTest::keyClick(c.barcode(), Qt::Key_F12);
        QCOMPARE(listed, (QStringList{u"40305140909 ￥12.35"_s, u"40305140809 ￥12.34"_s, u"40305140709 ￥"_s + receivable}));
        QCOMPARE(c.lines(), QStringList{u"R1||1|￥12.34"_s});
        // The name column takes what the others leave, and never less than
        // eight Chinese characters.
        {
            QTreeView *l = c.list();
            int others = 0;
            for (int col = 0; col < SaleLine::ColumnCount; ++col)
                if (col != SaleLine::Name)
                    others += l->columnWidth(col);
            const int least = QFontMetrics(l->font()).horizontalAdvance(u"药药药药药药药药"_s);
            QVERIFY(l->columnWidth(SaleLine::Name) > least);
            QVERIFY(l->columnWidth(SaleLine::Name) >= l->viewport()->width() - others);
        }
        QCOMPARE(held::readIndex(dir).entries.size(), 2);
        QCOMPARE(c.focus(), c.barcode());

        // The first hold: the line discount and the member's 90 on the line
        // come back; no member is attached.
        onDialog([](QWidget *m) {
            auto *l = child<QTreeWidget>(m, u"gdListView"_s);
            QTest::keyClick(l, Qt::Key_Down);
            QTest::keyClick(l, Qt::Key_Return);
        });
        QTest::keyClick(c.barcode(), Qt::Key_F12);
        QCOMPARE(c.lines(), held1);
        QCOMPARE(c.text("realmoneyEdit"), u"21.50"_s);
        QCOMPARE(c.text("totalMoneyEdit"), receivable);
        QCOMPARE(c.text("cardNoEdit"), QString());
        QCOMPARE(c.label("goodscountLbl"), u"3"_s);
        // and it checks out like any sale
        c.tender(u"50"_s);
        QTest::keyClick(c.focus(), Qt::Key_Return);
        QCOMPARE(c.scalar(u"SELECT total_money FROM orderlist"_s).toLongLong(), 215000);
        QCOMPARE(held::readIndex(dir).entries.size(), 1);
    }

    // A hold that cannot be written leaves the sale on the counter.
    void holdFailureKeepsSale()
    {
        Counter c;
        c.open();
        c.scan(u"6901"_s);
        setAppDir(c.ts.dir() + u"gone/"_s);  // a program folder that cannot be written
        QTest::keyClick(c.barcode(), Qt::Key_F11);
        setAppDir(c.ts.dir());
        QVERIFY(c.ts.msgs.last().startsWith(u"挂单失败，本单仍在收银台上："_s));
        QCOMPARE(c.lines(), QStringList{u"6901||1|￥10.00"_s});

        // A held sale whose line file is gone: the sale on the counter stays
        // and so does the entry.
        QTest::keyClick(c.barcode(), Qt::Key_F11);
        QCOMPARE(c.lines(), QStringList());
        const held::Entry e = held::readIndex(c.ts.dir()).entries.at(0);
        QFile::remove(held::lineFilePath(c.ts.dir(), e.no));
        c.scan(u"6903"_s);
        onDialog([](QWidget *m) { QTest::keyClick(child<QTreeWidget>(m, u"gdListView"_s), Qt::Key_Return); });
        QTest::keyClick(c.barcode(), Qt::Key_F12);
        QVERIFY(c.ts.msgs.last().contains(e.no));
        QCOMPARE(c.lines(), QStringList{u"6903||1|￥5.00"_s});
        QCOMPARE(held::readIndex(c.ts.dir()).entries, QList<held::Entry>{e});
    }

    // F6 sells split units onto the counter; the quantity key and a double
    // click change the selected line's quantity, its discount kept.
    void splitAndQuantity()
    {
        Counter c;
        TmainForm &w = c.open();
        insertGoods(c.ts.db(), {.barcode = u"S1"_s, .name = u"维生素C片"_s, .priceFen = 2000, .costFen = 2000,
                                .sunit = u"片"_s, .spriceFen = 150, .btos = 10});
        onDialog([](QWidget *m) {
            auto *code = child(m, u"barcodeEdit"_s);
            QTest::keyClicks(code, u"S1"_s);
            QTest::keyClick(code, Qt::Key_Return);  // leaving it finds the goods
            QTest::keyClicks(child(m, u"amountEdit"_s), u"6"_s);
            QTest::keyClick(child<QPushButton>(m, u"OKBtn"_s), Qt::Key_Space);
        });
        QTest::keyClick(c.barcode(), Qt::Key_F6);
        QCOMPARE(c.lines(), QStringList{u"S1||6|￥9.00"_s});
        QCOMPARE(c.list()->model()->index(0, SaleLine::Unit).data().toString(), u"片"_s);
        QCOMPARE(c.text("totalMoneyEdit"), u"9.00"_s);
        QCOMPARE(c.label("goodscountLbl"), u"6"_s);
        QCOMPARE(c.focus(), c.barcode());

        // 2 x 10.00 at 90 % is 18.00; 3 of them 27.00.
        c.scan(u"6901"_s);
        c.scan(u"6901"_s);
        w.selectLine(1);
        onDialog([](QWidget *m) {
            auto *rate = child(m, u"discountEdit"_s);
            QTest::keyClicks(rate, u"90"_s);
            QTest::keyClick(rate, Qt::Key_Return);
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);  // the real money
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);  // "确认"
        });
        QTest::keyClick(c.barcode(), Qt::Key_Slash, Qt::KeypadModifier);
        QCOMPARE(c.lines().at(1), u"6901|90|2|￥18.00"_s);
        QString info;
        onDialog([&](QWidget *m) {
            info = child<QLabel>(m, u"goodsinfoLbl"_s)->text();
            auto *num = child(m, u"goodNumEdit"_s);
            QTest::keyClicks(num, u"1.5"_s);
            QTest::keyClick(num, Qt::Key_Return);
            QTest::keyClicks(num, u"3"_s);
            QTest::keyClick(num, Qt::Key_Return);
        });
        QTest::keyClick(c.barcode(), Qt::Key_Asterisk, Qt::KeypadModifier);
        QCOMPARE(info, u"商品：感冒灵\n单价：￥10.00\n数量：2"_s);
        QCOMPARE(c.ts.msgs.last(), u"数量格式不对，请重新填写"_s);
        QCOMPARE(c.lines().at(1), u"6901|90|3|￥27.00"_s);
        QCOMPARE(c.lines(), (QStringList{u"S1||6|￥9.00"_s, u"6901|90|3|￥27.00"_s}));
        QCOMPARE(c.text("realmoneyEdit"), u"36.00"_s);
        QCOMPARE(c.focus(), c.barcode());

        // A double click on the line, 0: the line goes.
        w.selectLine(0);
        onDialog([](QWidget *m) {
            auto *num = child(m, u"goodNumEdit"_s);
            QTest::keyClicks(num, u"0"_s);
            QTest::keyClick(num, Qt::Key_Return);
        });
        const QRect r = c.list()->visualRect(c.list()->model()->index(0, SaleLine::Name));
        QTest::mousePress(c.list()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseRelease(c.list()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(c.list()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(c.lines(), QStringList{u"6901|90|3|￥27.00"_s});
        QCOMPARE(c.label("goodscountLbl"), u"3"_s);
    }

    // The pole display's bytes during a sale and after it, read from a
    // pseudo-terminal standing in for COM2.
    void poleDisplay()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        PoleDisplay::setDevicePath(2, pty.slavePath());
        {
            Counter c({{u"guxian"_s, u"1"_s}, {u"com"_s, u"1"_s}});
            c.open();
            c.scan(u"T"_s);
            QCOMPARE(pty.readAll(), QByteArray("\x1bs2\x1bQA48.60\r"));
            c.tender(u"50"_s);
            QCOMPARE(pty.readAll(), QByteArray("\x1bs3\x1bQA\r"        // emptied before typing
                                               "\x1bs3\x1bQA5\r\x1bs3\x1bQA50\r"
                                               "\x1bs4\x1bQA1.40\r"));
            QTest::keyClick(c.focus(), Qt::Key_Return);
            const QByteArray after = pty.readAll();
            QVERIFY2(after.endsWith("\x0c\x1bQA0.00\r"), after.toHex(' ').constData());
            QVERIFY(after.contains("\x1bs2\x1bQA0.00\r"));
            c.ts.msgs.answers = {Messages::Answer::Yes};
            c.w->close();
            QCOMPARE(pty.readAll(), QByteArray("\x0c"));
        }
        {
            // Display off: not a byte during a whole sale.
            Counter c({{u"com"_s, u"1"_s}});
            c.open();
            c.scan(u"T"_s);
            c.tender(u"50"_s);
            QTest::keyClick(c.focus(), Qt::Key_Return);
            QCOMPARE(c.ts.msgs.last(), u"处理完毕，等待下一位顾客"_s);
            QCOMPARE(pty.readAll(), QByteArray());
        }
        PoleDisplay::setDevicePath(2, QString());
    }

private:
    static QByteArray ansi(const char *utf8);
};

QByteArray TestCounter::ansi(const char *utf8)
{
    return QStringEncoder("GBK").encode(QString::fromUtf8(utf8));
}

QTEST_MAIN(TestCounter)
#include "tst_counter.moc"
