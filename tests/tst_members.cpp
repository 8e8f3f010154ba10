#include "backdesk/members/membermodel.h"
#include "backdesk/members/memberstore.h"
#include "backdesk/members/points.h"
#include "backdesk/members/purchasehistory.h"
#include "common/moneytext.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace backdesk::members;
using namespace Qt::StringLiterals;

namespace {

QStringList cards(const TestStore &s)
{
    QSqlQuery q(s.db());
    q.exec(QStringLiteral("SELECT card_id FROM member ORDER BY rowid"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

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

class TestMembers : public QObject {
    Q_OBJECT
private slots:
    void batchNumbers_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("expected");  // first and last card, or none
        QTest::addColumn<int>("count");
        QTest::newRow("A 1..90") << u"A"_s << 5 << 1 << 90 << QStringList{u"A0001"_s, u"A0090"_s} << 90;
        QTest::newRow("AB 1..90") << u"AB"_s << 5 << 1 << 90 << QStringList{u"AB001"_s, u"AB090"_s} << 90;
        QTest::newRow("longer than width") << u"A"_s << 3 << 99 << 123 << QStringList{u"A99"_s, u"A123"_s} << 25;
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
        addCard(s, QStringLiteral("A0005"));
        Batch b;
        b.prefix = QStringLiteral("A");
        b.first = 1;
        b.last = 10;
        b.today = QDate(2025, 1, 2);
        const BatchResult r = makeBatch(s.db(), b);
        QCOMPARE(r.made, 4);
        QCOMPARE(r.duplicate, QStringLiteral("A0005"));
        QCOMPARE(cards(s), (QStringList{u"A0005"_s, u"A0001"_s, u"A0002"_s, u"A0003"_s, u"A0004"_s}));
    }

    void batchGoesOnPastRefusedCards()
    {
        TestStore s;
        Batch b;
        b.prefix = QStringLiteral("AB");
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
        QCOMPARE(exampleCardText(QStringLiteral("A"), 5, 8), QStringLiteral("例:A0008"));
        QCOMPARE(exampleCardText(QStringLiteral("AB"), 3, 10), QStringLiteral("例:AB10"));
        QCOMPARE(birthdayText(QStringLiteral("5"), QStringLiteral("8")), QStringLiteral("5月8日"));
        QCOMPARE(discountOrFull(QStringLiteral(" 85 ")), 85);
        QCOMPARE(discountOrFull(QString()), 100);
    }

    void search()
    {
        TestStore s;
        addCard(s, QStringLiteral("8001"), QStringLiteral("王芳"), QStringLiteral("13800000001"));
        addCard(s, QStringLiteral("13800000001"), QStringLiteral("李四"), QStringLiteral("13900000002"));
        addCard(s, QStringLiteral("8003"), QStringLiteral("O'Neil"), QStringLiteral("8001"));
        addCard(s, QStringLiteral("8004"), QStringLiteral("王芳"));

        struct Case {
            QString text;
            Filter::Field field;
            QStringList found;
        };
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
            for (const MemberRow &r : listMembers(s.db(), f))
                found << r.values.at(CardId).toString();
            QCOMPARE(found, c.found);
        }
        QCOMPARE(searchFilter(s.db(), QString()).field, Filter::None);
        QCOMPARE(listMembers(s.db(), {}).size(), 4);
    }

    void totalsCoverTheWholeRegister()
    {
        TestStore s;
        QCOMPARE(addupTotalText(totals(s.db()).addup), QStringLiteral("0"));
        s.exec(QStringLiteral("INSERT INTO member(card_id,addup,buy_times,exchange) VALUES('1',1200.4,3,100),('2',NULL,2,0),"
                              "('3',0.3,1,5)"));
        const Totals t = totals(s.db());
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
        toggleAllStatus(s.db());
        QCOMPARE(s.scalar(QStringLiteral("SELECT group_concat(status) FROM member")).toString(), QStringLiteral("0,1,0"));
        toggleAllStatus(s.db());
        QCOMPARE(s.scalar(QStringLiteral("SELECT group_concat(status) FROM member")).toString(), QStringLiteral("1,0,1"));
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
        m.enddate = QDate(2012, 12, 31);
        addMember(s.db(), m);
        addCard(s, QStringLiteral("VIP02"));  // no type
        s.exec(QStringLiteral("INSERT INTO member(card_id,mtype) VALUES('VIP03','金卡'),('VIP04','银卡'),('VIP05','')"));
        QVERIFY(cardExists(s.db(), QStringLiteral("VIP01")));
        QVERIFY(!cardExists(s.db(), QStringLiteral("vip01")));
        QCOMPARE(memberTypes(s.db()), (QStringList{u"金卡"_s, u"银卡"_s}));
        QVERIFY(s.scalar(QStringLiteral("SELECT mtype IS NULL FROM member WHERE card_id='VIP02'")).toBool());
        const MemberRow r = listMembers(s.db()).first();
        QCOMPARE(r.values.at(Birthday).toString(), QStringLiteral("5月8日"));
        QCOMPARE(r.values.at(Lunar).toInt(), 1);
        QCOMPARE(r.values.at(Fromdate).toString(), QStringLiteral("2025-02-03"));
        QCOMPARE(r.values.at(Enddate).toString(), QStringLiteral("2012-12-31"));

        try {
            addCard(s, QStringLiteral("VIP01"));
            QFAIL("a second VIP01 was stored");
        } catch (const StoreError &e) {
            QCOMPARE(refusalText(e), QStringLiteral("此会员卡编号已存在！"));
        }
        try {
            addCard(s, QStringLiteral("VIP09"), QStringLiteral("一二三四五六七八九十一"));
            QFAIL("a name of 11 characters was stored");
        } catch (const StoreError &e) {
            QCOMPARE(refusalText(e), QStringLiteral("“姓名”超出了允许的长度或范围，请检查后重新填写。"));
        }
    }

    void gridEditsInPlace()
    {
        TestStore s;
        s.exec(QStringLiteral("INSERT INTO member(card_id,name,addup,exchange) VALUES('A1','甲',10,0),('A2','乙',20,0)"));
        MemberTableModel model(s.db());
        QAbstractItemModelTester tester(&model);
        QSignalSpy refused(&model, &MemberTableModel::refused);
        model.select();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.headerData(Status, Qt::Horizontal).toString(), QStringLiteral("状态"));

        // An edit waits for the row to be left; the counter's points meanwhile survive.
        QVERIFY(model.setData(model.index(0, Name), QStringLiteral("甲乙")));
        QCOMPARE(s.scalar(QStringLiteral("SELECT name FROM member WHERE card_id='A1'")).toString(), QStringLiteral("甲"));
        s.exec(QStringLiteral("UPDATE member SET addup=15 WHERE card_id='A1'"));
        QVERIFY(model.setData(model.index(0, Status), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(model.setData(model.index(1, Tel), QStringLiteral("139")));  // leaves row 0
        QCOMPARE(s.scalar(QStringLiteral("SELECT name||status||addup FROM member WHERE card_id='A1'")).toString(),
                 QStringLiteral("甲乙015.0"));
        QCOMPARE(model.data(model.index(0, Addup)).toString(), QStringLiteral("15"));

        // A duplicate card number is refused with the register's message and stays pending.
        QVERIFY(model.setData(model.index(1, CardId), QStringLiteral("a1")));
        QCOMPARE(model.data(model.index(1, CardId)).toString(), QStringLiteral("A1"));
        QVERIFY(!model.submitPending());
        QCOMPARE(refused.last().first().toString(), QStringLiteral("此会员卡编号已存在！"));
        QCOMPARE(model.pendingRow(), 1);
        model.revertPending();
        QCOMPARE(model.data(model.index(1, CardId)).toString(), QStringLiteral("A2"));
        QVERIFY(!model.setData(model.index(1, Discount), QStringLiteral("九十")));

        // A range the store refuses, then a new row posted and one cancelled.
        QVERIFY(model.setData(model.index(1, Exchange), 40000));
        QVERIFY(!model.submitPending());
        QCOMPARE(refused.last().first().toString(), QStringLiteral("“已兑积分”超出了允许的长度或范围，请检查后重新填写。"));
        model.revertPending();
        QVERIFY(model.insertRows(2, 1));
        QVERIFY(!model.submitPending());
        QCOMPARE(refused.last().first().toString(), QStringLiteral("会员卡编号不能为空！"));
        QVERIFY(model.setData(model.index(2, CardId), QStringLiteral(" b7 ")));
        QVERIFY(model.setData(model.index(2, Enddate), QDate(2026, 1, 31)));
        QVERIFY(model.submitPending());
        QCOMPARE(s.scalar(QStringLiteral("SELECT enddate||discount||status FROM member WHERE card_id='B7'")).toString(),
                 QStringLiteral("2026-01-311001"));
        QVERIFY(model.insertRows(3, 1));
        model.revertPending();
        QCOMPARE(model.rowCount(), 3);

        QVERIFY(model.removeRows(0, 1));
        QCOMPARE(cards(s), (QStringList{u"A2"_s, u"B7"_s}));

        model.setReadOnly(true);
        QVERIFY(!(model.flags(model.index(0, Name)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, Name), QStringLiteral("x")));
    }

    void tiersFromTyping()
    {
        const QStringList rates{u"90"_s, u"80"_s, u"70"_s, u"60"_s};
        QCOMPARE(tiersFromText({u"100"_s, u" 500 "_s, u""_s, u""_s}, rates)->size(), 2);
        QCOMPARE(tiersFromText({u"100"_s, u""_s, u""_s, u"900"_s}, rates)->last().rate, 60);
        QCOMPARE(tiersFromText({u""_s, u""_s, u""_s, u""_s}, {u"1x"_s, u""_s, u""_s, u""_s}), std::nullopt);  // nothing to save
        QCOMPARE(tiersFromText({u"100"_s, u"2OO"_s, u""_s, u""_s}, rates), std::nullopt);
        QCOMPARE(tiersFromText({u"100"_s, u""_s, u""_s, u""_s}, {u""_s, u""_s, u""_s, u""_s}), std::nullopt);
    }

    void tiersSaveWholeOrNothing()
    {
        TestStore s;
        saveTiers(s.db(), {{1000, 80}, {500, 90}}, true);
        QCOMPARE(loadTiers(s.db()).size(), 2);
        QCOMPARE(loadTiers(s.db()).first().jifen, 1000);  // stored order, not sorted
        QVERIFY(discountPolicy(s.db()));

        // A store failure half-way leaves the tiers and the policy as they were.
        s.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON discount WHEN NEW.jifen=666"
                              " BEGIN SELECT RAISE(ABORT,'refused'); END"));
        QVERIFY_THROWS_EXCEPTION(StoreError, saveTiers(s.db(), {{100, 95}, {666, 50}}, false));
        QCOMPARE(loadTiers(s.db()).size(), 2);
        QCOMPARE(loadTiers(s.db()).last().rate, 90);
        QVERIFY(discountPolicy(s.db()));

        // A store without its settings row gets one.
        s.exec(QStringLiteral("DELETE FROM setting"));
        saveTiers(s.db(), {{200, 95}}, true);
        QVERIFY(discountPolicy(s.db()));
        QCOMPARE(s.scalar(QStringLiteral("SELECT count(*) FROM setting")).toInt(), 1);
    }

    void redemption()
    {
        TestStore s;
        s.exec(QStringLiteral("INSERT INTO member(card_id,name,tel,addup,exchange) VALUES"
                              "('C1','赵','13700000000',300.4,100),('C2',NULL,'13600000000',NULL,0),"
                              "('C3','赵','1',50,0)"));
        auto byTel = findPointsCard(s.db(), QStringLiteral("13700000000"));
        QVERIFY(byTel);
        QCOMPARE(byTel->cardId, QStringLiteral("C1"));
        QCOMPARE(byTel->available(), 200);
        QCOMPARE(findPointsCard(s.db(), QStringLiteral("赵"))->cardId, QStringLiteral("C1"));  // first of a name
        QCOMPARE(findPointsCard(s.db(), QStringLiteral("13600000000"))->addup, 0);
        QCOMPARE(findPointsCard(s.db(), QStringLiteral("C9")), std::nullopt);

        QCOMPARE(redeemPoints(s.db(), QStringLiteral("C1"), 201), Redeem::NotEnough);
        QCOMPARE(redeemPoints(s.db(), QStringLiteral("C1"), 200), Redeem::Done);
        QCOMPARE(findPointsCard(s.db(), QStringLiteral("C1"))->available(), 0);
        QCOMPARE(redeemPoints(s.db(), QStringLiteral("C1"), 1), Redeem::NotEnough);
        QCOMPARE(s.scalar(QStringLiteral("SELECT exchange FROM member WHERE card_id='C1'")).toInt(), 300);
        QCOMPARE(redeemPoints(s.db(), QStringLiteral("C9"), 1), Redeem::NoMember);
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
        const QList<PurchaseLine> lines = purchaseHistory(s.db(), QStringLiteral("M1"));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.first().orderId, QStringLiteral("25010211111"));
        QCOMPARE(lines.first().goodsNo, QStringLiteral("H001"));
        QCOMPARE(lines.first().goodsName, QStringLiteral("感冒灵"));
        QCOMPARE(lines.first().date, QDate(2025, 1, 2));
        QCOMPARE(*lines.first().amount, Money::fromFen(1250));
        QVERIFY(!lines.last().amount);
        const PurchaseTotals t = purchaseTotals(s.db(), QStringLiteral("M1"));
        QCOMPARE(t.quantity, 9);
        QCOMPARE(t.amount, Money::fromFen(1560));

        QVERIFY(purchaseHistory(s.db(), QStringLiteral("M2")).isEmpty());
        QCOMPARE(purchaseTotals(s.db(), QStringLiteral("M2")).quantity, 0);
        QCOMPARE(purchaseTotals(s.db(), QStringLiteral("M2")).amount, Money());

        QCOMPARE(purchaseMemberLine(QStringLiteral("M1"), QStringLiteral("钱"), QStringLiteral("金卡"), 88.6),
                 QStringLiteral("会员信息：[卡号M1 姓名:钱 会员类型:金卡 积分：89]"));
        QCOMPARE(purchaseMemberLine(QStringLiteral("M2"), QStringLiteral("孙"), QString(), QVariant()),
                 QStringLiteral("会员信息：[卡号M2 姓名:孙 会员类型: 积分：0]"));
    }
};

QTEST_MAIN(TestMembers)
#include "tst_members.moc"
