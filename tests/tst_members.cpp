/*
 * Tests the back-desk member register from the store functions up to the windows built on them:
 * batch and single card entry, search, totals, status toggling, the editable member table model,
 * discount tiers, point redemption, purchase history and export. Each test opens its own
 * TestStore, seeds it with SQL, and checks both what a call returns and what the tables hold
 * afterwards. Windows are driven with key and mouse events through the helpers below, so the
 * boxes' input filters and focus moves are met as a cashier meets them. Message texts are read
 * back from the store's msgs log, and answers to questions are preset there.
 */
#include "backdesk/members/jifensheetpage.h"
#include "backdesk/members/membermodel.h"
#include "backdesk/members/membersheetpage.h"
#include "backdesk/members/memviewform.h"
#include "backdesk/members/memberstore.h"
#include "backdesk/members/points.h"
#include "backdesk/members/purchasehistory.h"
#include "backdesk/shell/mainform.h"
#include "cash/counter/memberlookup.h"
#include "common/ansitext.h"
#include "common/moneytext.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QtEndian>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include "common/ui/footergrid.h"
#include <QSignalSpy>
#include <QTest>

using namespace backdesk::members;
using namespace Qt::StringLiterals;

namespace {

// Returns card numbers in insertion order, so a test can see which cards a batch made and where
// they fall among cards already present.
QStringList cards(const TestStore &s)
{
    QSqlQuery q(s.db());
    q.exec(QStringLiteral("SELECT card_id FROM member ORDER BY rowid"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Goes through addMember, the path single entry uses, so its checks apply: a taken number or an
// overlong name throws StoreError. The start and end dates are fixed.
void addCard(const TestStore &s, const QString &card, const QString &name = {}, const QString &tel = {})
{
    NewMember m;
    m.card = card;
    m.name = name;
    m.tel = tel;
    m.fromdate = QDate(2024, 3, 1);
    m.enddate = QDate(2026, 12, 31);
    addMember(s.db(), m);
}

}  // namespace

// Looks a control up by object name on a widget reference; an absent control ends the run with
// qFatal.
template <typename T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Clicks 5 pixels right of the column's left edge and 5 pixels down, in the header viewport's
// coordinates. sectionViewportPosition already allows for horizontal scrolling, so the click lands
// on that column's title.
void clickTitle(QTableView *v, int column)
{
    const QHeaderView *h = v->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, 5));
}

// Key presses for the text; Chinese characters come as typed text, as from
// an input method.
void typeText(QWidget *box, const QString &text)
{
    // ASCII characters go through keyClick, so the widget gets a real key code and its key filters
    // react. Other characters arrive as text with no key code.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(box, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types the text into the box as a cashier would, replacing what it held.
void retype(QWidget *box, const QString &text)
{
    // Ctrl+A and Backspace empty the box through key events, and the new text then passes the
    // box's filters and upper-casing, which setText would skip.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, text);
}

class TestMembers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set once, before any window exists, for every test in the class.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }

    void batchNumbers_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("expected");  // first and last card, or none
        QTest::addColumn<int>("count");
        // A card is the prefix plus the number padded with zeros to the full length: A at length 5
        // makes A0001, and AB at length 5 makes AB001.
        QTest::newRow("A 1..90") << u"A"_s << 5 << 1 << 90 << QStringList{u"A0001"_s, u"A0090"_s} << 90;
        QTest::newRow("AB 1..90") << u"AB"_s << 5 << 1 << 90 << QStringList{u"AB001"_s, u"AB090"_s} << 90;
        // A number wider than the padding is not cut: 99..123 gives A99 to A123, which is 123 − 99
        // + 1 = 25 cards.
        QTest::newRow("longer than width") << u"A"_s << 3 << 99 << 123 << QStringList{u"A99"_s, u"A123"_s} << 25;
        // Equal bounds make nothing, so first has to be strictly below last.
        QTest::newRow("equal bounds") << u"A"_s << 5 << 7 << 7 << QStringList{} << 0;
        QTest::newRow("first above last") << u"A"_s << 5 << 9 << 3 << QStringList{} << 0;
        QTest::newRow("ten thousand") << u"C"_s << 6 << 1 << 10000 << QStringList{u"C00001"_s, u"C10000"_s} << 10000;
    }
    void batchNumbers()
    {
        QFETCH(QString, prefix);
        QFETCH(int, length);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QStringList, expected);
        QFETCH(int, count);
        TestStore s;
        Batch b;
        b.prefix = prefix;
        b.length = length;
        b.first = first;
        b.last = last;
        // These are the batch's settings. The query below checks that each card made carries them,
        // with fromdate taken from today, lunar 0 and no name.
        b.discount = 95;
        b.enddate = QDate(2027, 6, 30);
        b.remark = QStringLiteral("新卡");
        b.mtype = QStringLiteral("普通会员");
        b.status = false;
        b.today = QDate(2025, 1, 2);
        const BatchResult r = makeBatch(s.db(), b);
        QCOMPARE(r.made, count);
        QVERIFY(r.duplicate.isEmpty());
        const QStringList made = cards(s);
        QCOMPARE(made.size(), count);
        if (!expected.isEmpty()) {
            QCOMPARE(made.first(), expected.first());
            QCOMPARE(made.last(), expected.last());
            QCOMPARE(s.scalar(QStringLiteral("SELECT count(*) FROM member WHERE discount=95 AND enddate='2027-06-30'"
                                             " AND fromdate='2025-01-02' AND remark='新卡' AND mtype='普通会员'"
                                             " AND status=0 AND lunar=0 AND name IS NULL")).toInt(),
                     count);
        }
    }

    void batchStopsAtRegisteredNumber()
    {
        TestStore s;
        // Card numbers compare without regard to case, so A0005 collides with this card. The batch
        // stops there after four cards, names the colliding number, and keeps the four it made.
        addCard(s, QStringLiteral("a0005"));  // registered in lower case: the same number
        Batch b;
        b.prefix = QStringLiteral("A");
        b.first = 1;
        b.last = 10;
        b.today = QDate(2025, 1, 2);
        const BatchResult r = makeBatch(s.db(), b);
        QCOMPARE(r.made, 4);
        QCOMPARE(r.duplicate, QStringLiteral("A0005"));
        QCOMPARE(cards(s), (QStringList{u"a0005"_s, u"A0001"_s, u"A0002"_s, u"A0003"_s, u"A0004"_s}));
    }

    void batchGoesOnPastRefusedCards()
    {
        TestStore s;
        Batch b;
        b.prefix = QStringLiteral("AB");
        // With a two-character prefix, the number is padded to 20 digits. Each card the store
        // refuses goes to the callback and the batch moves on, so there are three refusals and
        // nothing is made.
        b.length = 22;  // card numbers of 22 characters do not fit
        b.first = 1;
        b.last = 3;
        QStringList failed;
        const BatchResult r = makeBatch(s.db(), b, [&](const QString &c) { failed << c; });
        QCOMPARE(r.made, 0);
        QCOMPARE(failed.size(), 3);
        QCOMPARE(failed.first(), QStringLiteral("AB") + QStringLiteral("1").rightJustified(20, QLatin1Char('0')));
    }

    void exampleAndBirthday()
    {
        // The example number is padded the same way: 8 at length 5 gives A0008, while 10 with AB
        // at length 3 is not cut and gives AB10.
        QCOMPARE(exampleCardText(QStringLiteral("A"), 5, 8), QStringLiteral("例:A0008"));
        QCOMPARE(exampleCardText(QStringLiteral("AB"), 3, 10), QStringLiteral("例:AB10"));
        QCOMPARE(birthdayText(QStringLiteral("5"), QStringLiteral("8")), QStringLiteral("5月8日"));
        // The discount text is trimmed before it is read, and empty text means 100, the full
        // price.
        QCOMPARE(discountOrFull(QStringLiteral(" 85 ")), 85);
        QCOMPARE(discountOrFull(QString()), 100);
    }

    void search()
    {
        TestStore s;
        addCard(s, QStringLiteral("8001"), QStringLiteral("王芳"), QStringLiteral("13800000001"));
        // This card number is the first card's telephone, and 8001 is also the telephone of 8003,
        // so each search below can show which field wins.
        addCard(s, QStringLiteral("13800000001"), QStringLiteral("李四"), QStringLiteral("13900000002"));
        addCard(s, QStringLiteral("8003"), QStringLiteral("O'Neil"), QStringLiteral("8001"));
        addCard(s, QStringLiteral("8004"), QStringLiteral("王芳"));

        struct Case {
            QString text;
            Filter::Field field;
            QStringList found;
        };
        // searchFilter picks one field: a matching card number first, then a telephone, else a
        // name. Names match whole, and quotes are taken literally, so the last text finds nobody.
        const Case cases[] = {
            // a card number wins over a telephone that equals it
            {QStringLiteral("13800000001"), Filter::ByCard, {QStringLiteral("13800000001")}},
            {QStringLiteral("8001"), Filter::ByCard, {QStringLiteral("8001")}},
            {QStringLiteral("13900000002"), Filter::ByTel, {QStringLiteral("13800000001")}},
            {QStringLiteral("王芳"), Filter::ByName, {QStringLiteral("8001"), QStringLiteral("8004")}},
            {QStringLiteral("O'Neil"), Filter::ByName, {QStringLiteral("8003")}},
            {QStringLiteral("王"), Filter::ByName, {}},  // exact, not a part
            {QStringLiteral("nobody' OR '1'='1"), Filter::ByName, {}},
        };
        for (const Case &c : cases) {
            const Filter f = searchFilter(s.db(), c.text);
            QCOMPARE(f.field, c.field);
            QStringList found;
            for (const auto &r : listMembers(s.db(), f))
                found << r.values.at(CardId).toString();
            QCOMPARE(found, c.found);
        }
        // Empty text gives no filter, and a default Filter lists the whole register.
        QCOMPARE(searchFilter(s.db(), QString()).field, Filter::None);
        QCOMPARE(listMembers(s.db(), {}).size(), 4);
    }

    void totalsCoverTheWholeRegister()
    {
        TestStore s;
        // An empty register totals to 0.
        QCOMPARE(addupTotalText(totals(s.db()).addup), QStringLiteral("0"));
        s.exec(QStringLiteral("INSERT INTO member(card_id,addup,buy_times,exchange) VALUES('1',1200.4,3,100),('2',NULL,2,0),"
                              "('3',0.3,1,5)"));
        const Totals t = totals(s.db());
        // A NULL counts as nothing: 1200.4 + 0.3 = 1200.7, shown rounded as 1201. Buy times are 3
        // + 2 + 1 = 6 and exchange is 100 + 0 + 5 = 105. Below, 16777217 is 2^24 + 1, which single
        // precision cannot hold, so it shows as 16777216.
        QCOMPARE(addupTotalText(t.addup), QStringLiteral("1201"));
        QCOMPARE(t.buyTimes, 6);
        QCOMPARE(t.exchange, 105);
        // single precision, as the footer always showed it
        QCOMPARE(addupTotalText(16777217.0), QStringLiteral("16777216"));
    }

    void statusToggledTwiceIsUnchanged()
    {
        TestStore s;
        s.exec(QStringLiteral("INSERT INTO member(card_id,status) VALUES('1',1),('2',0),('3',1)"));
        // Each row's status is flipped on its own rather than all set to one value, so two toggles
        // restore the original.
        toggleAllStatus(s.db());
        QCOMPARE(s.joined(QStringLiteral("SELECT status FROM member ORDER BY rowid")), QStringLiteral("0,1,0"));
        toggleAllStatus(s.db());
        QCOMPARE(s.joined(QStringLiteral("SELECT status FROM member ORDER BY rowid")), QStringLiteral("1,0,1"));
    }

    void singleEntryAndTypes()
    {
        TestStore s;
        NewMember m;
        m.card = QStringLiteral("VIP01");
        m.name = QStringLiteral("张三");
        m.birthday = birthdayText(QStringLiteral("5"), QStringLiteral("8"));
        m.lunar = true;
        m.mtype = QStringLiteral("金卡");
        m.discount = 90;
        m.fromdate = QDate(2025, 2, 3);
        // An end date before the start date is stored as given.
        m.enddate = QDate(2012, 12, 31);
        addMember(s.db(), m);
        addCard(s, QStringLiteral("VIP02"));  // no type
        s.exec(QStringLiteral("INSERT INTO member(card_id,mtype) VALUES('VIP03','金卡'),('VIP04','银卡'),('VIP05','')"));
        QVERIFY(cardExists(s.db(), QStringLiteral("VIP01")));
        QVERIFY(cardExists(s.db(), QStringLiteral("vip01")));  // card numbers in any case
        // The whole number must match: VIP0 is not a card, even though VIP01 starts with it.
        QVERIFY(!cardExists(s.db(), QStringLiteral("VIP0")));
        // Only distinct, non-empty types are listed: VIP02's NULL and VIP05's empty text are left
        // out, and 金卡 appears once though two cards hold it.
        QCOMPARE(memberTypes(s.db()), (QStringList{u"金卡"_s, u"银卡"_s}));
        // A card entered without a type stores NULL rather than empty text.
        QVERIFY(s.scalar(QStringLiteral("SELECT mtype IS NULL FROM member WHERE card_id='VIP02'")).toBool());
        // Without a filter, listMembers returns rows in stored order, so the first is VIP01, with
        // its fields as addMember wrote them.
        const auto r = listMembers(s.db()).first();
        QCOMPARE(r.values.at(Birthday).toString(), QStringLiteral("5月8日"));
        QCOMPARE(r.values.at(Lunar).toInt(), 1);
        QCOMPARE(r.values.at(Fromdate).toString(), QStringLiteral("2025-02-03"));
        QCOMPARE(r.values.at(Enddate).toString(), QStringLiteral("2012-12-31"));

        try {
            addCard(s, QStringLiteral("VIP01"));
            QFAIL("a second VIP01 was stored");
        } catch (const StoreError &e) {
            // refusalText turns the store's error into the register's own message, here the
            // duplicate-number one.
            QCOMPARE(refusalText(e), QStringLiteral("此会员卡编号已存在！"));
        }
        try {
            addCard(s, QStringLiteral("VIP09"), QStringLiteral("一二三四五六七八九十一"));
            QFAIL("a name of 11 characters was stored");
        } catch (const StoreError &e) {
            // Ten characters is the name's limit; an eleventh gets the length-or-range message
            // naming the field.
            QCOMPARE(refusalText(e), QStringLiteral("“姓名”超出了允许的长度或范围，请检查后重新填写。"));
        }
    }

    void gridEditsInPlace()
    {
        TestStore s;
        s.exec(QStringLiteral("INSERT INTO member(card_id,name,addup,exchange) VALUES('A1','甲',10,0),('A2','乙',20,0)"));
        MemberTableModel model(s.db());
        // QAbstractItemModelTester checks every signal and index the model produces while the test
        // edits it.
        QAbstractItemModelTester tester(&model);
        QSignalSpy refused(&model, &MemberTableModel::refused);
        model.select();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.headerData(Status, Qt::Horizontal).toString(), QStringLiteral("状态"));

        // An edit waits for the row to be left; the counter's points meanwhile survive.
        QVERIFY(model.setData(model.index(0, Name), QStringLiteral("甲乙")));
        // setData only holds the edit in the model; the store keeps 甲 until the row is left or
        // submitted. The UPDATE stands for the counter adding points in the meantime.
        QCOMPARE(s.scalar(QStringLiteral("SELECT name FROM member WHERE card_id='A1'")).toString(), QStringLiteral("甲"));
        s.exec(QStringLiteral("UPDATE member SET addup=15 WHERE card_id='A1'"));
        QVERIFY(model.setData(model.index(0, Status), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(model.setData(model.index(1, Tel), QStringLiteral("139")));  // leaves row 0
        // Leaving the row writes name and status but not addup, so the counter's 15 survives. The
        // model then shows 15, read back from the store.
        QCOMPARE(readRows(s.db(), QStringLiteral("SELECT name,status,addup FROM member WHERE card_id='A1'")),
                 (QList<QVariantList>{{QStringLiteral("甲乙"), qint64(0), 15.0}}));
        QCOMPARE(model.data(model.index(0, Addup)).toString(), QStringLiteral("15"));

        // A duplicate card number is refused with the register's message and stays pending.
        QVERIFY(model.setData(model.index(1, CardId), QStringLiteral("a1")));
        // The card number is upper-cased as it is set, and A1 then collides with the existing card
        // A1 on submit.
        QCOMPARE(model.data(model.index(1, CardId)).toString(), QStringLiteral("A1"));
        QVERIFY(!model.submitPending());
        QCOMPARE(refused.last().first().toString(), QStringLiteral("此会员卡编号已存在！"));
        // A refused row stays pending with its edits, and the refusal text goes out through the
        // refused signal. revertPending then restores the stored values.
        QCOMPARE(model.pendingRow(), 1);
        model.revertPending();
        QCOMPARE(model.data(model.index(1, CardId)).toString(), QStringLiteral("A2"));
        // A discount that is not a number is turned down by setData itself, before any store call.
        QVERIFY(!model.setData(model.index(1, Discount), QStringLiteral("九十")));

        // A range the store refuses, then a new row posted and one cancelled.
        QVERIFY(model.setData(model.index(1, Exchange), 40000));
        // The model accepts 40000, but the store refuses it, and its range message names the
        // exchange column.
        QVERIFY(!model.submitPending());
        QCOMPARE(refused.last().first().toString(), QStringLiteral("“已兑积分”超出了允许的长度或范围，请检查后重新填写。"));
        model.revertPending();
        // A new row with no card number cannot be stored. Given " b7 ", it is trimmed and
        // upper-cased to B7, and stored with the end date 2026-01-31, discount 100 and status 1.
        QVERIFY(model.insertRows(2, 1));
        QVERIFY(!model.submitPending());
        QCOMPARE(refused.last().first().toString(), QStringLiteral("会员卡编号不能为空！"));
        QVERIFY(model.setData(model.index(2, CardId), QStringLiteral(" b7 ")));
        QVERIFY(model.setData(model.index(2, Enddate), QDate(2026, 1, 31)));
        QVERIFY(model.submitPending());
        QCOMPARE(s.scalar(QStringLiteral("SELECT enddate||discount||status FROM member WHERE card_id='B7'")).toString(),
                 QStringLiteral("2026-01-311001"));
        // Reverting a new row that was never stored removes it again, so the count stays at 3.
        QVERIFY(model.insertRows(3, 1));
        model.revertPending();
        QCOMPARE(model.rowCount(), 3);

        // Removing a row deletes the member from the store at once.
        QVERIFY(model.removeRows(0, 1));
        QCOMPARE(cards(s), (QStringList{u"A2"_s, u"B7"_s}));

        // Read-only mode clears the editable flag and makes setData fail.
        model.setReadOnly(true);
        QVERIFY(!(model.flags(model.index(0, Name)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, Name), QStringLiteral("x")));
    }

    // A long register is read in blocks as rows are shown; the row being
    // edited keeps its edits while the rest of the list is read and dropped.
    void longRegisterReadInBlocks()
    {
        TestStore s;
        // Makes cards C0001 to C3000: the last four characters of '000'||i pad i to four digits.
        // Each row's name and addup follow i.
        s.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000)"
               " INSERT INTO member(card_id,name,addup,exchange) SELECT 'C'||substr('000'||i,length('000'||i)-3),'会员'||i,i,0 FROM n"_s);
        MemberTableModel model(s.db());
        QAbstractItemModelTester tester(&model);
        model.select();
        QCOMPARE(model.rowCount(), 3000);
        QVERIFY(model.setData(model.index(3, Name), u"改名"_s));
        // Reading every card from the end back to the start makes the model read blocks out of
        // order and drop others, and row 3's pending name must come through unchanged.
        for (int r = 2999; r >= 0; --r)
            QCOMPARE(model.cardAt(r), u"C%1"_s.arg(r + 1, 4, 10, QLatin1Char('0')));
        QCOMPARE(model.data(model.index(3, Name)).toString(), u"改名"_s);
        // Row 2000 is C2001, whose addup was set to 2001.
        QCOMPARE(model.memberAt(2000).values.at(Addup).toInt(), 2001);
        // Editing row 2500 leaves row 3, which stores its name. The new edit then waits until
        // submitPending.
        QVERIFY(model.setData(model.index(2500, Tel), u"139"_s));  // leaves row 3
        QCOMPARE(s.scalar(u"SELECT name FROM member WHERE card_id='C0004'"_s).toString(), u"改名"_s);
        QVERIFY(model.submitPending());
        QCOMPARE(s.scalar(u"SELECT tel FROM member WHERE card_id='C2501'"_s).toString(), u"139"_s);
        // Removing two rows at 1000 deletes C1001 and C1002, so C1003 moves up into row 1000 and
        // the register holds 2998.
        QVERIFY(model.removeRows(1000, 2));
        QCOMPARE(model.cardAt(1000), u"C1003"_s);
        QCOMPARE(s.scalar(u"SELECT count(*) FROM member"_s).toInt(), 2998);
    }

    void tiersFromTyping()
    {
        const QStringList rates{u"90"_s, u"80"_s, u"70"_s, u"60"_s};
        // Thresholds pair with rates slot by slot. Blank thresholds are skipped and " 500 " is
        // trimmed, giving two tiers.
        QCOMPARE(tiersFromText({u"100"_s, u" 500 "_s, u""_s, u""_s}, rates)->size(), 2);
        // A gap does not shift the pairing: 900 in the fourth slot takes the fourth rate, 60.
        QCOMPARE(tiersFromText({u"100"_s, u""_s, u""_s, u"900"_s}, rates)->last().rate, 60);
        // No threshold at all: no tier, whatever the rates hold.
        QCOMPARE(tiersFromText({u""_s, u""_s, u""_s, u""_s}, {u"1x"_s, u""_s, u""_s, u""_s})->size(), 0);
        // A threshold that is not a whole number, 2OO with letters, fails the whole set.
        QCOMPARE(tiersFromText({u"100"_s, u"2OO"_s, u""_s, u""_s}, rates), std::nullopt);
        // A threshold with a blank rate also fails the whole set.
        QCOMPARE(tiersFromText({u"100"_s, u""_s, u""_s, u""_s}, {u""_s, u""_s, u""_s, u""_s}), std::nullopt);
    }

    void tiersSaveWholeOrNothing()
    {
        TestStore s;
        // The tiers are saved as given, with the policy switched on.
        saveTiers(s.db(), {{1000, 80}, {500, 90}}, true);
        QCOMPARE(loadTiers(s.db()).size(), 2);
        QCOMPARE(loadTiers(s.db()).first().jifen, 1000);  // stored order, not sorted
        QVERIFY(discountPolicy(s.db()));
        // The counter walks them in that order: 1200 points reach both, the last wins.
        QCOMPARE(DiscountForPoints(s.db(), 1200), 90);
        // 700 reaches only the 500 tier and gets 90; 499 reaches none and gets 100, the full
        // price.
        QCOMPARE(DiscountForPoints(s.db(), 700), 90);
        QCOMPARE(DiscountForPoints(s.db(), 499), 100);

        // A store failure half-way leaves the tiers and the policy as they were.
        s.refuseRows(QStringLiteral("BEFORE INSERT ON discount"), QStringLiteral("refused"), QStringLiteral("NEW.jifen=666"));
        QVERIFY_THROWS_EXCEPTION(StoreError, saveTiers(s.db(), {{100, 95}, {666, 50}}, false));
        QCOMPARE(loadTiers(s.db()).size(), 2);
        QCOMPARE(loadTiers(s.db()).last().rate, 90);
        QVERIFY(discountPolicy(s.db()));

        // A store without its settings row gets one.
        s.exec(QStringLiteral("DELETE FROM setting"));
        // Saving inserts a settings row when there is none, so exactly one exists afterwards.
        saveTiers(s.db(), {{200, 95}}, true);
        QVERIFY(discountPolicy(s.db()));
        QCOMPARE(s.scalar(QStringLiteral("SELECT count(*) FROM setting")).toInt(), 1);
    }

    void redemption()
    {
        TestStore s;
        s.exec(u"INSERT INTO member(card_id,addup,exchange) VALUES('C1',300.4,100),('C2',NULL,0)"_s);
        // Points left are addup − exchange = 300.4 − 100 = 200.4. So 201 is too many, and 200 is
        // deducted by raising exchange to 300; that leaves 0.4, so 1 is then too many.
        QCOMPARE(redeemPoints(s.db(), u"C1"_s, 201), Redeem::NotEnough);
        QCOMPARE(redeemPoints(s.db(), u"C1"_s, 200), Redeem::Done);
        QCOMPARE(redeemPoints(s.db(), u"C1"_s, 1), Redeem::NotEnough);
        QCOMPARE(s.scalar(u"SELECT exchange FROM member WHERE card_id='C1'"_s).toInt(), 300);
        // A NULL addup counts as 0, so only a redemption of 0 goes through.
        QCOMPARE(redeemPoints(s.db(), u"C2"_s, 1), Redeem::NotEnough);
        QCOMPARE(redeemPoints(s.db(), u"C2"_s, 0), Redeem::Done);
        QCOMPARE(redeemPoints(s.db(), u"C9"_s, 1), Redeem::NoMember);
        // A negative redemption would give points.
        QCOMPARE(redeemPoints(s.db(), u"C1"_s, -500), Redeem::BadPoints);
        QCOMPARE(s.scalar(u"SELECT exchange FROM member WHERE card_id='C1'"_s).toInt(), 300);
        // The store's 16-bit range is kept.
        s.exec(u"UPDATE member SET addup=50000 WHERE card_id='C2'"_s);
        // An addup of 50000 lets 40000 pass the points check, but an exchange of 40000 is outside
        // the store's range, so the store's error comes out as an exception.
        QVERIFY_THROWS_EXCEPTION(StoreError, redeemPoints(s.db(), u"C2"_s, 40000));
    }

    // The points column takes whole numbers in range only; a damaged total
    // in the store shows as a number, never as the 64-bit minimum.
    void gridPointsColumn()
    {
        TestStore s;
        // The values 1e300 and −1e300 stand for damaged totals; the grid shows them capped at plus
        // and minus kMaxPoints.
        s.exec(u"INSERT INTO member(card_id,addup) VALUES('P1',10),('P2',1e300),('P3',-1e300)"_s);
        MemberTableModel model(s.db());
        QSignalSpy refused(&model, &MemberTableModel::refused);
        model.select();
        QCOMPARE(model.data(model.index(1, Addup)).toString(), QString::number(kMaxPoints));
        QCOMPARE(model.data(model.index(2, Addup)).toString(), QString::number(-kMaxPoints));
        // Infinite, not-a-number, out-of-range and fractional texts are each refused by setData,
        // with the same range message through the refused signal.
        for (const QString &bad : {u"inf"_s, u"nan"_s, u"1e300"_s, u"-1e20"_s, u"12.5"_s, u"100000000"_s}) {
            QVERIFY2(!model.setData(model.index(0, Addup), bad), qPrintable(bad));
            QCOMPARE(refused.last().first().toString(), u"“积分”须填写-99999999到99999999之间的整数。"_s);
        }
        // A negative whole number in range is accepted and stored as typed.
        QVERIFY(model.setData(model.index(0, Addup), u"-120"_s));
        QVERIFY(model.submitPending());
        QCOMPARE(s.scalar(u"SELECT addup FROM member WHERE card_id='P1'"_s).toDouble(), -120.0);
    }

    void purchases()
    {
        TestStore s;
        s.exec(QStringLiteral("INSERT INTO member(card_id,name,mtype,addup) VALUES('M1','钱','金卡',88.6),('M2','孙',NULL,NULL)"));
        s.exec(QStringLiteral("INSERT INTO goods(barcode,goods_no,name) VALUES('g1','H001','感冒灵'),('g2','H002','维C')"));
        s.exec(QStringLiteral("INSERT INTO orderlist(order_id,date,card_id) VALUES('25010211111','2025-01-02','M1'),"
                              "('25010322222','2025-01-03','M1'),('25010333333','2025-01-03','')"));
        // 12.50 yuan, a split-unit line of 6 strips, a deleted item, a line without amount, another card
        s.exec(QStringLiteral("INSERT INTO order_detail(order_id,barcode,amount,unit,subtotal) VALUES"
                              "('25010211111','g1',2,'盒',125000),('25010211111','g2',6,'片',31000),"
                              "('25010322222','gone',1,'盒',990000),('25010322222','g1',1,'盒',NULL),"
                              "('25010333333','g1',5,'盒',10000)"));
        // M1's lines come back in order. The line whose barcode has no goods row is left out, and
        // the third order belongs to no member, which leaves g1, g2 and the g1 line without a
        // subtotal.
        const QList<PurchaseLine> lines = purchaseHistory(s.db(), QStringLiteral("M1"));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.first().orderId, QStringLiteral("25010211111"));
        QCOMPARE(lines.first().goodsNo, QStringLiteral("H001"));
        QCOMPARE(lines.first().goodsName, QStringLiteral("感冒灵"));
        QCOMPARE(lines.first().date, QDate(2025, 1, 2));
        // A stored subtotal of 125000 becomes 1250 fen, or 12.50 yuan: a hundredth of the stored
        // number.
        QCOMPARE(*lines.first().amount, Money::fromFen(1250));
        // A NULL subtotal gives no amount rather than zero.
        QVERIFY(!lines.last().amount);
        const PurchaseTotals t = purchaseTotals(s.db(), QStringLiteral("M1"));
        // The quantity 2 + 6 + 1 = 9 counts the line without a subtotal; the amount 12.50 + 3.10 =
        // 15.60 leaves it out.
        QCOMPARE(t.quantity, 9);
        QCOMPARE(t.amount, Money::fromFen(1560));

        // A member without purchases gets an empty list and zero totals.
        QVERIFY(purchaseHistory(s.db(), QStringLiteral("M2")).isEmpty());
        QCOMPARE(purchaseTotals(s.db(), QStringLiteral("M2")).quantity, 0);
        QCOMPARE(purchaseTotals(s.db(), QStringLiteral("M2")).amount, Money());

        // Points are rounded, 88.6 to 89. A missing type shows blank, and missing points show 0.
        QCOMPARE(purchaseMemberLine(QStringLiteral("M1"), QStringLiteral("钱"), QStringLiteral("金卡"), 88.6),
                 QStringLiteral("会员信息：[卡号M1 姓名:钱 会员类型:金卡 积分：89]"));
        QCOMPARE(purchaseMemberLine(QStringLiteral("M2"), QStringLiteral("孙"), QString(), QVariant()),
                 QStringLiteral("会员信息：[卡号M2 姓名:孙 会员类型: 积分：0]"));
    }

    void memberListWindow()
    {
        TestStore s;
        s.exec(u"INSERT INTO member(card_id,name,tel,addup,buy_times,exchange,status,mtype) VALUES"
               "('K1','周','13911112222',100.4,2,10,1,'金卡'),('K2','吴','13933334444',50,1,0,0,NULL),"
               "('K3','郑',NULL,NULL,0,0,1,NULL)"_s);
        s.exec(u"INSERT INTO goods(barcode,goods_no,name) VALUES('g1','H001','感冒灵')"_s);
        s.exec(u"INSERT INTO orderlist(order_id,date,card_id) VALUES('25010211111','2025-01-02','K1')"_s);
        s.exec(u"INSERT INTO order_detail(order_id,barcode,amount,unit,subtotal) VALUES('25010211111','g1',3,'盒',60000),"
               "('25010211111','gone',1,'盒',10000)"_s);
        backdesk::MemberSheet w(s.db());
        w.resize(1000, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *grid = child<FooterGrid>(w, "memberGrid");
        QTableView *v = grid->view();
        auto *model = w.memberModel();
        QCOMPARE(model->columnCount(), 16);
        QStringList captions;
        for (int c = 0; c < 16; ++c)
            captions << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(captions, (QStringList{u"卡号"_s, u"姓名"_s, u"积分"_s, u"电话"_s, u"折扣"_s, u"消费次数"_s, u"已兑积分"_s,
                                        u"会员类型"_s, u"状态"_s, u"开始日期"_s, u"有效日期"_s, u"生日"_s, u"农历生日"_s,
                                        u"地址"_s, u"邮箱"_s, u"备注"_s}));
        // The e-mail column is laid out wide and the status check column narrow.
        QVERIFY(v->columnWidth(Email) > 2 * v->columnWidth(Status));
        // Each column shows what it is sized for whole, and its whole title:
        // 8-character cards, 12-digit telephones, dates.
        const QFontMetrics fm = v->fontMetrics();
        const std::pair<int, QString> fits[] = {
            {CardId, u"AB001234"_s}, {Tel, u"013912345678"_s}, {Fromdate, u"2024-05-08"_s}, {Enddate, u"2024-12-31"_s}};
        // Each sample must fit with 6 pixels of margin.
        for (const auto &[column, text] : fits)
            QVERIFY2(v->columnWidth(column) >= fm.horizontalAdvance(text) + 6, qPrintable(text));
        // No column may be narrower than its title needs.
        for (int c = 0; c < ColumnCount; ++c)
            QVERIFY2(v->columnWidth(c) >= v->horizontalHeader()->sectionSizeHint(c), qPrintable(captions.at(c)));
        // The sums come once the first screen is up.
        QTRY_COMPARE(grid->footerText(u"积分"_s), u"150"_s);
        QCOMPARE(grid->footerText(u"卡号"_s), u"合计:"_s);
        QCOMPARE(grid->footerText(u"已兑积分"_s), u"10"_s);

        // Search by telephone, then a text nobody has: the totals stay those of the register.
        auto *query = child<QLineEdit>(w, "memqryEdit");
        retype(query, u"13933334444"_s);
        QTest::keyClick(query, Qt::Key_Return);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->cardAt(0), u"K2"_s);
        // A successful search empties the box for the next one.
        QVERIFY(query->text().isEmpty());
        typeText(query, u"k1"_s);  // card numbers in any case
        QTest::keyClick(query, Qt::Key_Return);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->cardAt(0), u"K1"_s);
        typeText(query, u"无此人"_s);
        QTest::keyClick(query, Qt::Key_Return);
        QCOMPARE(model->rowCount(), 0);
        // With nobody found, the footers still total the whole register: buy times 2 + 1 + 0 = 3.
        QCOMPARE(grid->footerText(u"消费次数"_s), u"3"_s);
        // This button lists the whole register again.
        QTest::mouseClick(child<QPushButton>(w, "bsSkinSpeedButton21"), Qt::LeftButton);
        QCOMPARE(model->rowCount(), 3);

        // The status title toggles every card after the question; No changes nothing.
        s.msgs.answers = {Messages::Answer::No};
        clickTitle(v, Status);
        QCOMPARE(s.msgs.last(), u"是否全部改变状态？"_s);
        QCOMPARE(s.joined(u"SELECT status FROM member ORDER BY rowid"_s), u"1,0,1"_s);
        // Other titles ask nothing, so the log still holds the single question.
        clickTitle(v, Name);
        QCOMPARE(s.msgs.shown.size(), 1);
        clickTitle(v, Status);
        QCOMPARE(s.joined(u"SELECT status FROM member ORDER BY rowid"_s), u"0,1,0"_s);
        // After the toggle, the grid's check state follows the stored status.
        QCOMPARE(model->data(model->index(0, Status), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        clickTitle(v, Status);
        QCOMPARE(s.joined(u"SELECT status FROM member ORDER BY rowid"_s), u"1,0,1"_s);

        // Read-only until switched; then typing into a cell edits it and leaving the row stores it.
        v->setFocus();
        v->setCurrentIndex(model->index(1, Name));
        // While the list is read-only, typing into a cell opens no editor and leaves nothing
        // pending.
        typeText(v->viewport(), u"x"_s);
        QCOMPARE(model->hasPending(), false);
        // This button switches the grid to editing.
        QTest::mouseClick(child<QToolButton>(w, "edit2Btn"), Qt::LeftButton);
        v->setFocus();
        v->setCurrentIndex(model->index(1, Name));
        // The key opens the cell editor holding w, and Return commits it to the model only. The
        // store keeps the old name until Down leaves the row.
        QTest::keyClick(v, Qt::Key_W);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(s.scalar(u"SELECT name FROM member WHERE card_id='K2'"_s).toString(), u"吴"_s);
        QTest::keyClick(v, Qt::Key_Down);
        QCOMPARE(s.scalar(u"SELECT name FROM member WHERE card_id='K2'"_s).toString(), u"w"_s);

        // A card number typed twice is refused with the register's message, and the cursor stays.
        v->setCurrentIndex(model->index(2, CardId));
        // The editor opens holding k, and the 1 makes k1. That is upper-cased to K1, which is
        // already registered.
        QTest::keyClick(v, Qt::Key_K);  // opens the cell editor
        typeText(QApplication::focusWidget(), u"1"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Posting stores the pending row; the refusal shows the register's message, and Cancel
        // then brings back K3.
        QTest::mouseClick(child<QPushButton>(w, "nbPost"), Qt::LeftButton);
        QCOMPARE(s.msgs.last(), u"此会员卡编号已存在！"_s);
        QTest::mouseClick(child<QPushButton>(w, "nbCancel"), Qt::LeftButton);
        QCOMPARE(model->cardAt(2), u"K3"_s);

        // The purchase history of the member the list stands on.
        v->setCurrentIndex(model->index(0, Name));
        QString line, quantity, amount;
        int rows = -1;
        // The purchase window is modal, so the click below does not return while it is open. A
        // zero-delay timer therefore reads the window from inside its event loop and closes it
        // with Space on OK.
        QTimer::singleShot(0, [&] {
            auto *f = qobject_cast<backdesk::TmemviewForm *>(QApplication::activeModalWidget());
            if (!f)
                return;
            line = f->findChild<QLabel *>(u"Label1"_s)->text();
            auto *g = f->findChild<FooterGrid *>(u"memviewDBGrid"_s);
            rows = g->model()->rowCount();
            quantity = g->footerText(u"数量"_s);
            amount = g->footerText(u"销售价"_s);
            QTest::keyClick(f->findChild<QPushButton *>(u"OKbtn"_s), Qt::Key_Space);
        });
        QTest::mouseClick(child<QPushButton>(w, "bsSkinSpeedButton22"), Qt::LeftButton);
        // The points 100.4 are rounded to 100. The line with no goods row is left out, leaving one
        // row of quantity 3 whose subtotal of 60000 is 6.00 yuan.
        QCOMPARE(line, u"会员信息：[卡号K1 姓名:周 会员类型:金卡 积分：100]"_s);
        QCOMPARE(rows, 1);
        QCOMPARE(quantity, u"3"_s);
        QCOMPARE(amount, u"￥6.00"_s);
    }

    void purchaseWindowOfMemberWithoutPurchases()
    {
        TestStore s;
        s.exec(u"INSERT INTO member(card_id) VALUES('P1')"_s);
        // Opened directly on a member with no orders, the footers still show the total label and
        // zeros.
        backdesk::TmemviewForm f(s.db(), u"P1"_s);
        QCOMPARE(f.windowTitle(), u"会员购买记录"_s);
        auto *g = child<FooterGrid>(f, "memviewDBGrid");
        QCOMPARE(g->model()->rowCount(), 0);
        QCOMPARE(g->model()->columnCount(), 6);
        QCOMPARE(g->model()->headerData(4, Qt::Horizontal).toString(), u"销售价"_s);
        QCOMPARE(g->footerText(u"流水号"_s), u"合计:"_s);
        QCOMPARE(g->footerText(u"数量"_s), u"0"_s);
        QCOMPARE(g->footerText(u"销售价"_s), u"￥0.00"_s);
    }

    void singleEntryWindow()
    {
        TestStore s;
        s.exec(u"INSERT INTO member(card_id,mtype) VALUES('OLD1','银卡')"_s);
        backdesk::MemberSheet w(s.db());
        // setToday fixes the date that new cards start from.
        w.setToday(QDate(2025, 4, 5));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        child<QTabWidget>(w, "MemberPage")->setCurrentIndex(1);
        auto *type = child<QComboBox>(w, "mtypeCbx");
        // The type boxes list the types already in the register, here only 银卡.
        QCOMPARE(type->count(), 1);
        QCOMPARE(child<QComboBox>(w, "mtypeCbx2")->itemText(0), u"银卡"_s);

        auto *card = child<QLineEdit>(w, "mNoEdit");
        // A registered number is refused on leaving the box.
        retype(card, u"old1"_s);
        // The card box upper-cases as typed. Leaving it with Return checks the number; a
        // registered one is refused and cleared, and the box keeps focus.
        QCOMPARE(card->text(), u"OLD1"_s);
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(s.msgs.last(), u"此会员卡编号已存在！"_s);
        QVERIFY(card->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), card);

        typeText(card, u"vip7"_s);
        // Each Return moves on one box: card, name, telephone, then the birthday month.
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "mNameEdit"));
        typeText(QApplication::focusWidget(), u"李雷"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeText(QApplication::focusWidget(), u"13512345678"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto *month = child<QComboBox>(w, "yueCbx");
        QCOMPARE(QApplication::focusWidget(), month);
        // The month box drops letters, and on leaving turns a month above 12 into 1.
        retype(month, u"1x3"_s);  // letters are dropped
        QCOMPARE(month->currentText(), u"13"_s);
        QTest::keyClick(month, Qt::Key_Return);
        QCOMPARE(month->currentText(), u"1"_s);  // no 13th month
        retype(month, u"5"_s);
        QTest::keyClick(month, Qt::Key_Return);
        retype(QApplication::focusWidget(), u"8"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The next focus target is the lunar box, and Space checks it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // 农历
        QVERIFY(child<QCheckBox>(w, "lunarChk")->isChecked());
        retype(child<QLineEdit>(w, "mdiccountEdit"), u"9a5"_s);
        QCOMPARE(child<QLineEdit>(w, "mdiccountEdit")->text(), u"95"_s);
        retype(child<QLineEdit>(w, "mRemarkEdit"), u"老客户"_s);
        retype(type, u"金卡"_s);
        QTest::mouseClick(child<QPushButton>(w, "bsSkinButton12"), Qt::LeftButton);

        // This joins name, telephone, birthday 5月8日, lunar 1, discount 95, remark, type, status 1,
        // the start date (today) and the end date 2012-12-31. The end date is the box's default,
        // since nothing was typed there.
        QCOMPARE(s.scalar(u"SELECT name||tel||birthday||lunar||discount||remark||mtype||status||fromdate||enddate"
                          " FROM member WHERE card_id='VIP7'"_s).toString(),
                 u"李雷135123456785月8日195老客户金卡12025-04-052012-12-31"_s);
        QVERIFY(w.memberModel()->rowCount() == 2);  // the list shows the new member
        // Ready for the next card: who and where are emptied, the card's terms are kept.
        QVERIFY(card->text().isEmpty());
        QVERIFY(child<QLineEdit>(w, "mNameEdit")->text().isEmpty());
        QCOMPARE(month->currentText(), u"1"_s);
        QVERIFY(!child<QCheckBox>(w, "lunarChk")->isChecked());
        QCOMPARE(child<QLineEdit>(w, "mdiccountEdit")->text(), u"95"_s);
        QCOMPARE(type->currentText(), u"金卡"_s);
        QCOMPARE(QApplication::focusWidget(), card);

        // An empty card number saves nothing and says nothing.
        s.msgs.clear();
        // With no card number, the button saves nothing and shows no message.
        QTest::mouseClick(child<QPushButton>(w, "bsSkinButton12"), Qt::LeftButton);
        QVERIFY(s.msgs.shown.isEmpty());
        QCOMPARE(s.scalar(u"SELECT count(*) FROM member"_s).toInt(), 2);
    }

    void batchWindow()
    {
        TestStore s;
        backdesk::MemberSheet w(s.db());
        w.setToday(QDate(2025, 4, 5));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        child<QTabWidget>(w, "MemberPage")->setCurrentIndex(1);
        child<QTabWidget>(w, "m_in_page")->setCurrentIndex(1);
        // Before any prefix is typed, the example reads A0008.
        QCOMPARE(child<QLabel>(w, "exmpLbl")->text(), u"例：A0008"_s);
        auto *prefix = child<QLineEdit>(w, "preEdit");
        // The prefix box upper-cases as typed.
        retype(prefix, u"ab"_s);
        QCOMPARE(prefix->text(), u"AB"_s);
        // After the prefix changes, the example number is only known to lie in 1..10, so the
        // pattern checks the form and the range.
        const QRegularExpressionMatch m =
            QRegularExpression(u"^例:AB0(\\d\\d)$"_s).match(child<QLabel>(w, "exmpLbl")->text());
        QVERIFY(m.hasMatch());
        QVERIFY(m.captured(1).toInt() >= 1 && m.captured(1).toInt() <= 10);

        auto *make = child<QPushButton>(w, "cardmakeBtn");
        // With the default bounds and length, this makes AB001 to AB090, 90 cards, and the list
        // shows them.
        QTest::mouseClick(make, Qt::LeftButton);
        QCOMPARE(s.msgs.last(), u"成功批量录入"_s);
        QCOMPARE(s.scalar(u"SELECT min(card_id)||max(card_id)||count(*) FROM member"_s).toString(), u"AB001AB09090"_s);
        QCOMPARE(w.memberModel()->rowCount(), 90);

        // The letter O in the last bound is not a digit, so the whole batch is refused.
        retype(child<QLineEdit>(w, "Edit3"), u"9O"_s);
        QTest::mouseClick(make, Qt::LeftButton);
        QCOMPARE(s.msgs.last(), u"填写不正确，请重新填写。"_s);

        // Reaching registered numbers stops the batch; the cards before stay.
        retype(child<QLineEdit>(w, "Edit2"), u"85"_s);
        retype(child<QLineEdit>(w, "Edit3"), u"95"_s);
        retype(prefix, u"AB"_s);
        // Up moves the length from 5 to 4, so the cards run from AB85 to AB95, none of them
        // registered before AB88 is inserted.
        QTest::keyClick(child<QComboBox>(w, "weishuCbx"), Qt::Key_Up);  // length 4: AB85.. are new
        QCOMPARE(child<QComboBox>(w, "weishuCbx")->currentText(), u"4"_s);
        s.exec(u"INSERT INTO member(card_id) VALUES('AB88')"_s);
        s.msgs.clear();
        QTest::mouseClick(make, Qt::LeftButton);
        // Only the duplicate message shows, with no success message, and AB85 to AB87 are kept
        // behind the AB88 inserted above.
        QCOMPARE(s.msgs.texts(), QStringList{u"编号重复，请重新设置"_s});
        QCOMPARE(s.joined(u"SELECT card_id FROM member WHERE length(card_id)=4 ORDER BY rowid"_s),
                 u"AB88,AB85,AB86,AB87"_s);
    }

    void tierGroupWindow()
    {
        TestStore s;
        backdesk::MemberSheet w(s.db());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        child<QTabWidget>(w, "MemberPage")->setCurrentIndex(1);
        // No stored tier: all eight boxes are empty once the page has been shown.
        QVERIFY(child<QLineEdit>(w, "disrate1")->text().isEmpty());
        retype(child<QLineEdit>(w, "disEdit1"), u"100"_s);
        // The rate box drops the letter, leaving 95.
        retype(child<QLineEdit>(w, "disrate1"), u"9x5"_s);
        retype(child<QLineEdit>(w, "disEdit2"), u" 500 "_s);
        retype(child<QLineEdit>(w, "disrate2"), u"90"_s);
        retype(child<QLineEdit>(w, "disrate3"), u"70"_s);  // no threshold: skipped
        child<QCheckBox>(w, "bsSkinDBCheckRadioBox1")->setFocus();
        // Space checks the policy box, so the policy is stored as on.
        QTest::keyClick(child<QCheckBox>(w, "bsSkinDBCheckRadioBox1"), Qt::Key_Space);
        QTest::mouseClick(child<QPushButton>(w, "bsSkinSpeedButton10"), Qt::LeftButton);
        QCOMPARE(s.msgs.last(), u"设置保存成功"_s);
        // Tiers are stored in box order; the third rate is dropped because it has no threshold.
        QCOMPARE(s.joined(u"SELECT jifen||':'||discount_rate FROM discount ORDER BY rowid"_s), u"100:95,500:90"_s);
        QCOMPARE(s.scalar(u"SELECT discount_policy FROM setting"_s).toInt(), 1);

        // Showing the window again returns the outer tabs to their first page and reloads the
        // boxes from the store, trimmed.
        w.hide();
        w.show();
        QCOMPARE(child<QTabWidget>(w, "MemberPage")->currentIndex(), 0);
        QCOMPARE(child<QLineEdit>(w, "disEdit2")->text(), u"500"_s);
        QVERIFY(child<QLineEdit>(w, "disEdit3")->text().isEmpty());
        QVERIFY(child<QLineEdit>(w, "disrate3")->text().isEmpty());
        QVERIFY(child<QCheckBox>(w, "bsSkinDBCheckRadioBox1")->isChecked());

        // An entry that is not a whole number changes nothing.
        auto *policy = child<QCheckBox>(w, "bsSkinDBCheckRadioBox1");
        child<QLineEdit>(w, "disEdit1")->clear();
        // 5O0 holds the letter O, so the whole save fails. The tiers and the stored policy stay as
        // they were, although the check box was cleared.
        retype(child<QLineEdit>(w, "disEdit2"), u"5O0"_s);
        policy->setFocus();
        QTest::keyClick(policy, Qt::Key_Space);
        QVERIFY(!policy->isChecked());
        QTest::mouseClick(child<QPushButton>(w, "bsSkinSpeedButton10"), Qt::LeftButton);
        QCOMPARE(s.msgs.last(), u"无法设置，请检查是否填写规范"_s);
        QCOMPARE(s.scalar(u"SELECT count(*) FROM discount"_s).toInt(), 2);
        QCOMPARE(s.scalar(u"SELECT discount_policy FROM setting"_s).toInt(), 1);

        // No threshold at all: the tiers go and the switch is stored, so the
        // shop can give the policy up.
        child<QLineEdit>(w, "disEdit2")->setFocus();
        QTest::keyClick(child<QLineEdit>(w, "disEdit2"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(child<QLineEdit>(w, "disEdit2"), Qt::Key_Backspace);
        child<QPushButton>(w, "bsSkinSpeedButton10")->setFocus();
        // Return on the focused button saves. With every threshold empty, the tiers are deleted
        // and the unchecked policy is stored as 0.
        QTest::keyClick(child<QPushButton>(w, "bsSkinSpeedButton10"), Qt::Key_Return);
        QCOMPARE(s.msgs.last(), u"设置保存成功"_s);
        QCOMPARE(s.scalar(u"SELECT count(*) FROM discount"_s).toInt(), 0);
        QCOMPARE(s.scalar(u"SELECT discount_policy FROM setting"_s).toInt(), 0);
        w.hide();
        w.show();
        child<QTabWidget>(w, "MemberPage")->setCurrentIndex(1);
        // A later show reloads every box empty and the policy box unchecked.
        for (const char *box : {"disEdit1", "disEdit2", "disEdit3", "disEdit4", "disrate1", "disrate4"})
            QVERIFY2(child<QLineEdit>(w, box)->text().isEmpty(), box);
        QVERIFY(!policy->isChecked());
    }

    void redemptionWindow()
    {
        TestStore s;
        s.exec(u"INSERT INTO member(card_id,name,tel,addup,exchange) VALUES"
               "('R1','冯','13800001111',120,20),('R2','陈','13800002222',30,0)"_s);
        backdesk::JifenSheet w(s.db());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *query = child<QLineEdit>(w, "mcardNoEdit");
        auto *points = child<QLineEdit>(w, "koujianEdit");
        auto *deduct = child<QPushButton>(w, "exchangeBtn");
        // Deducting is disabled until a member has been found.
        QVERIFY(!deduct->isEnabled());
        // The box takes a telephone as well as a card number.
        retype(query, u"13800001111"_s);
        QTest::keyClick(query, Qt::Key_Return);
        QCOMPARE(child<QLabel>(w, "cardidLbl")->text(), u"R1"_s);
        QCOMPARE(child<QLabel>(w, "totaljifenLbl")->text(), u"总消费积分：120"_s);
        QCOMPARE(child<QLabel>(w, "exchangedLbl")->text(), u"已兑换积分：20"_s);
        // Redeemable points are the total minus those exchanged: 120 − 20 = 100.
        QCOMPARE(child<QLabel>(w, "remainjifenLbl")->text(), u"可兑换积分：100"_s);
        QVERIFY(deduct->isEnabled());

        // A failed look-up keeps the member found before; deducting acts on that card.
        retype(query, u"r9"_s);
        // An unknown card gives a message and empties the box, but the member found before stays,
        // so the labels and a later deduction stay on R1.
        QTest::keyClick(query, Qt::Key_Return);
        QCOMPARE(s.msgs.last(), u"无此会员卡编号"_s);
        QVERIFY(query->text().isEmpty());
        QCOMPARE(child<QLabel>(w, "cardidLbl")->text(), u"R1"_s);

        // The letter is dropped, leaving 101, one more than the 100 available.
        retype(points, u"1o01"_s);
        QCOMPARE(points->text(), u"101"_s);
        QTest::mouseClick(deduct, Qt::LeftButton);
        QCOMPARE(s.msgs.last(), u"可兑换积分不足"_s);
        QCOMPARE(s.scalar(u"SELECT exchange FROM member WHERE card_id='R1'"_s).toInt(), 20);
        retype(points, u"100"_s);
        // Deducting 100 raises exchange from 20 to 120, leaves 0 redeemable and empties the box.
        QTest::mouseClick(deduct, Qt::LeftButton);
        QCOMPARE(s.scalar(u"SELECT exchange FROM member WHERE card_id='R1'"_s).toInt(), 120);
        QCOMPARE(child<QLabel>(w, "remainjifenLbl")->text(), u"可兑换积分：0"_s);
        QVERIFY(points->text().isEmpty());
        // An empty box is refused with the invalid-points message, quoting the empty text.
        QTest::mouseClick(deduct, Qt::LeftButton);  // empty box
        QCOMPARE(s.scalar(u"SELECT exchange FROM member WHERE card_id='R1'"_s).toInt(), 120);
        QCOMPARE(s.msgs.last(), u"“”不是有效的积分数。"_s);
        // A pasted negative number gets past the key filter; it gives no points.
        QGuiApplication::clipboard()->setText(u"-500"_s);
        // Pasting gets past the per-key filter, so the minus sign reaches the box; the deduction
        // itself then refuses the value.
        points->setFocus();
        QTest::keyClick(points, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(points->text(), u"-500"_s);
        QTest::mouseClick(deduct, Qt::LeftButton);
        QCOMPARE(s.msgs.last(), u"“-500”不是有效的积分数。"_s);
        QCOMPARE(s.scalar(u"SELECT exchange FROM member WHERE card_id='R1'"_s).toInt(), 120);

        // A card stored in lower case (registered at the counter) is found by
        // the upper-cased search box.
        s.exec(u"INSERT INTO member(card_id,addup,exchange) VALUES('r3',50,0)"_s);
        retype(query, u"r3"_s);
        // The box upper-cases r3 to R3, yet the look-up still finds r3 and shows the number as
        // stored.
        QCOMPARE(query->text(), u"R3"_s);
        QTest::keyClick(query, Qt::Key_Return);
        QCOMPARE(child<QLabel>(w, "cardidLbl")->text(), u"r3"_s);
        QCOMPARE(child<QLabel>(w, "remainjifenLbl")->text(), u"可兑换积分：50"_s);
        retype(points, u"20"_s);
        QTest::mouseClick(deduct, Qt::LeftButton);
        // 20 of r3's 50 points are deducted on the lower-case card.
        QCOMPARE(s.scalar(u"SELECT exchange FROM member WHERE card_id='r3'"_s).toInt(), 20);
    }

    void pagesInTheMainWindow()
    {
        TestStore s;
        s.exec(u"INSERT INTO member(card_id) VALUES('N1')"_s);
        backdesk::TmainForm main(u"admin"_s);
        main.show();
        // The button-bar click handlers are called directly, to choose the member page here and
        // the redemption page below.
        main.bsSkinButtonsBar1Sections1Items0Click();
        auto *sheet = qobject_cast<backdesk::MemberSheet *>(main.currentSheet());
        QVERIFY(sheet);
        QCOMPARE(sheet->memberModel()->rowCount(), 1);
        auto *inner = sheet->findChild<QTabWidget *>(u"MemberPage"_s);
        inner->setCurrentIndex(1);
        // A card added meanwhile shows when the page is chosen again, on its first inner page.
        s.exec(u"INSERT INTO member(card_id) VALUES('N2')"_s);
        // Choosing another page and then the member page again reloads the list and returns its
        // inner tabs to the first page.
        main.bsSkinButtonsBar1Sections1Items1Click();
        QVERIFY(qobject_cast<backdesk::JifenSheet *>(main.currentSheet()));
        main.bsSkinButtonsBar1Sections1Items0Click();
        QCOMPARE(inner->currentIndex(), 0);
        QCOMPARE(sheet->memberModel()->rowCount(), 2);

        // An edit not yet stored is stored when another page is chosen.
        auto *editSwitch = sheet->findChild<QToolButton *>(u"edit2Btn"_s);
        QTest::mouseClick(editSwitch, Qt::LeftButton);
        QVERIFY(sheet->memberModel()->setData(sheet->memberModel()->index(0, Remark), u"常客"_s));
        // Leaving the member page stores the pending remark before the redemption page shows.
        main.bsSkinButtonsBar1Sections1Items1Click();
        QCOMPARE(s.scalar(u"SELECT remark FROM member WHERE card_id='N1'"_s).toString(), u"常客"_s);
    }

    void exportMembersInView()
    {
        TestStore s;
        s.exec(u"INSERT INTO member(card_id,name,addup,buy_times,exchange,status,discount,fromdate) VALUES"
               "('E1','甲',1000,2,0,1,100,'2025-01-02'),('E2','乙',NULL,1,0,0,90,NULL)"_s);
        backdesk::MemberSheet w(s.db());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // askExportFile supplies the chosen path; the export adds .xls to this path, which has no
        // extension.
        const QString path = s.dir() + u"会员"_s;
        w.askExportFile = [&] { return path; };
        // A search by name leaves only E2 in view, and only the rows in view are exported.
        retype(child<QLineEdit>(w, "memqryEdit"), u"乙"_s);
        QTest::keyClick(child<QLineEdit>(w, "memqryEdit"), Qt::Key_Return);
        QTest::mouseClick(child<QPushButton>(w, "bsSkinSpeedButton20"), Qt::LeftButton);
        QCOMPARE(s.msgs.last(), u"数据已成功导出"_s);

        // Read the cells back: record type, row, column and what the cell holds.
        QFile f(path + u".xls"_s);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        // Reads a little-endian 16-bit word at a byte offset.
        auto word = [&](int at) { return int(quint8(b[at])) | int(quint8(b[at + 1])) << 8; };
        QMap<QPair<int, int>, QString> cells;
        int maxRow = 0;
        // The file is read as a chain of records, each a type word and a length word followed by
        // that many bytes. at moves 4 + len to reach the next record.
        for (int at = 0; at + 4 <= b.size();) {
            const int type = word(at), len = word(at + 2);
            // The row and column words are read for every record but used only for the cell types
            // below.
            const int row = word(at + 4), col = word(at + 6);
            // One record type holds text, with its byte length at offset 10 and its bytes from
            // offset 12. Another holds a 32-bit number at offset 10, whose value is taken shifted
            // right by two. A third is an empty cell, shown with its word at offset 8 in hex.
            if (type == 0x0204)
                cells[{row, col}] = ansi::decode(b.mid(at + 12, word(at + 10)));
            else if (type == 0x027E)
                cells[{row, col}] = QString::number(qFromLittleEndian<qint32>(b.constData() + at + 10) >> 2);
            else if (type == 0x0201)
                cells[{row, col}] = u"(empty %1)"_s.arg(word(at + 8), 0, 16);
            // maxRow covers these cell types plus 0x0203, so a cell of any of them beyond row 1
            // fails the check below.
            if (type == 0x0204 || type == 0x027E || type == 0x0201 || type == 0x0203)
                maxRow = qMax(maxRow, row);
            at += 4 + len;
        }
        QCOMPARE(maxRow, 1);  // the title row and the one member in view
        QCOMPARE(cells.value({0, 0}), u"卡号"_s);
        QCOMPARE(cells.value({0, 15}), u"备注"_s);
        QCOMPARE(cells.value({1, 0}), u"E2"_s);
        // A NULL addup and fromdate are written as empty cells, and the status column as the text
        // False.
        QCOMPARE(cells.value({1, Addup}), u"(empty 17)"_s);
        QCOMPARE(cells.value({1, Discount}), u"90"_s);
        QCOMPARE(cells.value({1, Status}), u"False"_s);
        QCOMPARE(cells.value({1, Fromdate}), u"(empty 17)"_s);

        // A path in a folder that does not exist gives a failure message.
        w.askExportFile = [&] { return s.dir() + u"no/such/folder/x.xls"_s; };
        QTest::mouseClick(child<QPushButton>(w, "bsSkinSpeedButton20"), Qt::LeftButton);
        QVERIFY(s.msgs.last().startsWith(u"导出失败："_s));
        // An empty path exports nothing and shows no message.
        w.askExportFile = [] { return QString(); };
        s.msgs.clear();
        QTest::mouseClick(child<QPushButton>(w, "bsSkinSpeedButton20"), Qt::LeftButton);
        QVERIFY(s.msgs.shown.isEmpty());
    }
};

QTEST_MAIN(TestMembers)
#include "tst_members.moc"
