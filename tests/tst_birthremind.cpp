/*
 * Tests the member-birthday reminder: the date texts built for a day, which members a day matches,
 * the grid's columns, and how the window opens at start-up, on F2 and from the counter form. init
 * gives each test a fresh TestStore seeded with members whose birthdays are month-day text plus a
 * lunar flag. The form reads the current day through the clock installed with
 * TbirthRemindForm::setClock, so each test assigns the today field before RefreshBirthdays,
 * FormCreate or showForKey runs. cleanup removes that clock and drops the store, so no test
 * depends on another's data.
 */
#include "calendar/transdate.h"
#include "cash/tools/birthdays.h"
#include "cash/tools/birthremindform.h"
#include "cash/shell/cashglobals.h"
#include "cash/shell/mainform.h"
#include "store/sql.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestBirthRemind : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> store;
    // Returned by the installed clock; the lambda reads the field on each call, so reassigning it
    // between two refreshes changes the day the form sees.
    QDate today;

    // Each member's name equals its card id, and buy_times and exchange are zero; an empty enddate
    // is stored as NULL. The "expired" member passes status 0 and an old end date, yet the matches
    // rows still list it on 4-26.
    void addMember(const QString &card, const QString &birthday, bool lunar, int status = 1,
                   const QString &enddate = QString())
    {
        Sql q(store->db(), u"insert into member(card_id,name,birthday,lunar,status,enddate,buy_times,exchange)"
                           " values(:c,:n,:b,:l,:s,:e,0,0)"_s);
        q.bind(u":c"_s, card).bind(u":n"_s, card).bind(u":b"_s, birthday).bind(u":l"_s, lunar ? 1 : 0);
        q.bind(u":s"_s, status).bind(u":e"_s, enddate.isEmpty() ? QVariant() : QVariant(enddate)).exec();
    }

    // Sorts the card ids so the comparison does not depend on the model's row order; the want
    // lists in matches_data are written already sorted, e.g. "expired" before "g426".
    static QStringList cards(const QAbstractItemModel *m)
    {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, birthdays::MemberList::CardId).data().toString();
        out.sort();
        return out;
    }

private slots:
    void init()
    {
        store = std::make_unique<TestStore>();
        setMessages(&store->msgs);
        addMember(u"g426"_s, u"4月26日"_s, false);
        addMember(u"l426"_s, u"4月26日"_s, true);
        addMember(u"l410"_s, u"4月10日"_s, true);
        addMember(u"l1230"_s, u"12月30日"_s, true);
        addMember(u"g229"_s, u"2月29日"_s, false);
        // The zero-padded texts here and on the next line are never listed in any matches row,
        // even on 2026-04-26, whose lunar text is 3月10日.
        addMember(u"zero"_s, u"04月26日"_s, false);
        addMember(u"zerolunar"_s, u"03月10日"_s, true);
        addMember(u"expired"_s, u"4月26日"_s, false, 0, u"2001-01-01"_s);
        // The lambda captures this, so it must be removed in cleanup before the fixture's state is
        // reset.
        TbirthRemindForm::setClock([this] { return today; });
    }
    void cleanup()
    {
        TbirthRemindForm::setClock({});
        store.reset();
    }

    void todayTexts_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("gregorian");
        QTest::addColumn<QString>("lunar");
        // 2023-03-22 is the first day of leap month 2, and its lunar text carries no leap marker;
        // 2060 lies past the lunar tables, so only the Gregorian text is produced.
        QTest::newRow("plain numbers") << QDate(2026, 4, 26) << u"4月26日"_s << u"3月10日"_s;
        QTest::newRow("leap month written as its month") << QDate(2023, 3, 22) << u"3月22日"_s << u"2月1日"_s;
        QTest::newRow("past the calendar") << QDate(2060, 1, 5) << u"1月5日"_s << QString();
    }
    void todayTexts()
    {
        QFETCH(QDate, date);
        QFETCH(QString, gregorian);
        QFETCH(QString, lunar);
        TTransDate cal(nullptr, QDate(2010, 1, 1));
        const birthdays::Today t = birthdays::today(cal, date);
        QCOMPARE(t.gregorian, gregorian);
        QCOMPARE(t.lunar, lunar);
        // With an empty lunar text the brackets stay in the line with nothing between them.
        QCOMPARE(t.dayLine, u"今日日期:公历"_s + gregorian + u"（农历"_s + lunar + u"）以下会员生日："_s);
    }

    void matches_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QStringList>("want");
        // The other rows: 2020 has a leap 4th month, so a lunar 4-10 birthday matches twice that
        // year; a lunar 12-30 birthday is not moved to the 29th of a 29-day 12th month, and a
        // Gregorian 2-29 is not moved to 2-28 or 3-1 in a common year.
        QTest::newRow("gregorian 4-26, active or not") << QDate(2026, 4, 26) << QStringList{u"expired"_s, u"g426"_s};
        QTest::newRow("lunar 4-26") << QDate(2026, 6, 11) << QStringList{u"l426"_s};
        QTest::newRow("lunar 4-10 in the regular month") << QDate(2020, 5, 2) << QStringList{u"l410"_s};
        QTest::newRow("lunar 4-10 again in the leap month") << QDate(2020, 6, 1) << QStringList{u"l410"_s};
        QTest::newRow("lunar 12-30 in a 30-day month") << QDate(2024, 2, 9) << QStringList{u"l1230"_s};
        QTest::newRow("last day of a 29-day 12th month") << QDate(2025, 1, 28) << QStringList{};
        QTest::newRow("2-29 in a leap year") << QDate(2024, 2, 29) << QStringList{u"g229"_s};
        QTest::newRow("no 2-29 on 2-28") << QDate(2023, 2, 28) << QStringList{};
        QTest::newRow("no 2-29 on 3-1") << QDate(2023, 3, 1) << QStringList{};
        QTest::newRow("past the calendar: gregorian only") << QDate(2060, 4, 26)
                                                           << QStringList{u"expired"_s, u"g426"_s};
    }
    void matches()
    {
        QFETCH(QDate, date);
        QFETCH(QStringList, want);
        today = date;
        TbirthRemindForm form;
        QSignalSpy line(&form, &TbirthRemindForm::messageLine);
        // RefreshBirthdays returns whether anyone matched, and messageLine fires only when someone
        // did, with the count in the text; e.g. two cards give 今日2位会员过生日.
        QCOMPARE(form.RefreshBirthdays(), !want.isEmpty());
        auto *grid = form.findChild<QTableView *>(u"memberGrid"_s);
        QCOMPARE(cards(grid->model()), want);
        if (want.isEmpty())
            QCOMPARE(line.count(), 0);
        else
            QCOMPARE(line.takeFirst().at(0).toString(), u"今日"_s + QString::number(want.size()) + u"位会员过生日"_s);
    }

    void gridShowsTheColumns()
    {
        // Only l426 matches this day, so row 0 is that member.
        today = QDate(2026, 6, 11);
        TbirthRemindForm form;
        QVERIFY(form.RefreshBirthdays());
        const QAbstractItemModel *m = form.findChild<QTableView *>(u"memberGrid"_s)->model();
        QStringList heads;
        for (int c = 0; c < m->columnCount(); ++c)
            heads << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(heads, (QStringList{u"卡号"_s, u"姓名"_s, u"电话"_s, u"生日"_s, u"农历"_s, u"积分总数"_s,
                                     u"已兑换积分"_s, u"消费次数"_s, u"折扣"_s, u"开始日期"_s, u"有效日期"_s,
                                     u"地址"_s, u"邮箱"_s, u"状态"_s, u"备注"_s}));
        QCOMPARE(m->index(0, birthdays::MemberList::Birthday).data().toString(), u"4月26日"_s);
        QCOMPARE(m->index(0, birthdays::MemberList::Lunar).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The discount column shows 100 although addMember never writes a discount.
        QCOMPARE(m->index(0, birthdays::MemberList::Discount).data().toString(), u"100"_s);
    }

    // At start the window shows itself only when someone has a birthday; the
    // cashier closes it with Enter or Escape.
    void startUp()
    {
        // Both "expired" and "g426" match this day, hence the count of 2.
        today = QDate(2026, 4, 26);
        TbirthRemindForm form;
        QSignalSpy line(&form, &TbirthRemindForm::messageLine);
        form.FormCreate();
        QVERIFY(form.isVisible());
        QVERIFY(!form.isModal());
        QCOMPARE(form.windowTitle(), u"会员生日提醒"_s);
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form.findChild<QLabel *>(u"dayLbl"_s)->text(),
                 u"今日日期:公历4月26日（农历3月10日）以下会员生日："_s);
        QCOMPARE(line.count(), 1);
        QCOMPARE(line.at(0).at(0).toString(), u"今日2位会员过生日"_s);
        auto *ok = form.findChild<QPushButton *>(u"sButton1"_s);
        QCOMPARE(ok->text(), u"确认"_s);
        QCOMPARE(form.focusWidget(), ok);
        QTest::keyClick(form.findChild<QTableView *>(u"memberGrid"_s), Qt::Key_Return);
        QVERIFY(!form.isVisible());

        form.show();
        QTest::keyClick(ok, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }

    void startUpWithNobody()
    {
        // No seeded birthday falls on this day, so FormCreate neither shows the window nor emits a
        // line.
        today = QDate(2026, 1, 2);
        TbirthRemindForm form;
        QSignalSpy line(&form, &TbirthRemindForm::messageLine);
        form.FormCreate();
        QVERIFY(!form.isVisible());
        QCOMPARE(line.count(), 0);
    }

    // F2 shows the window modally even with an empty list, and the next day's
    // refresh replaces the list.
    void keyShowsModally()
    {
        today = QDate(2026, 1, 2);
        TbirthRemindForm form;
        form.FormCreate();
        bool wasModal = false;
        int rows = -1;
        // showForKey runs a modal loop and returns only once the window closes; this zero-delay
        // timer fires inside that loop, records what is on screen and closes it with Escape,
        // without which the test would never return.
        QTimer::singleShot(0, [&] {
            QWidget *w = QApplication::activeModalWidget();
            wasModal = w == &form;
            rows = form.findChild<QTableView *>(u"memberGrid"_s)->model()->rowCount();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        form.showForKey();
        QVERIFY(wasModal);
        QCOMPARE(rows, 0);
        QVERIFY(!form.isVisible());

        // The second F2 must refresh for the new day: only l426 matches 2026-06-11, so the grid
        // has one row.
        today = QDate(2026, 6, 11);
        QTimer::singleShot(0, [&] {
            rows = form.findChild<QTableView *>(u"memberGrid"_s)->model()->rowCount();
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Enter);
        });
        form.showForKey();
        QCOMPARE(rows, 1);
    }

    // The counter: the reminder comes up at start with the count on the
    // message line; F2 refreshes it and shows it modally.
    void fromTheCounter()
    {
        resetCashGlobals();
        today = QDate(2026, 4, 26);
        TmainForm w;
        w.show();
        // The window must be active before key events are sent to its children.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.createBirthRemind();
        auto *remind = w.findChild<TbirthRemindForm *>();
        QVERIFY(remind && remind->isVisible());
        // The form's messageLine text ends up in status panel 1 of the main form.
        QCOMPARE(w.statusPanel(1)->text(), u"今日2位会员过生日"_s);
        QTest::keyClick(remind, Qt::Key_Escape);
        QVERIFY(!remind->isVisible());

        today = QDate(2026, 6, 11);
        bool modal = false;
        // Closes the modal reminder from inside its loop once F2 has opened it.
        QTimer::singleShot(0, [&] {
            modal = QApplication::activeModalWidget() == remind;
            QTest::keyClick(remind, Qt::Key_Return);
        });
        QTest::keyClick(w.findChild<QWidget *>(u"barcodeinputEdit"_s), Qt::Key_F2);
        QVERIFY(modal);
        QCOMPARE(w.statusPanel(1)->text(), u"今日1位会员过生日"_s);
        // F2 reuses the reminder made by createBirthRemind rather than creating a second one.
        QCOMPARE(w.findChildren<TbirthRemindForm *>().size(), 1);
    }

    void nobodyLeavesTheMessageLine()
    {
        resetCashGlobals();
        today = QDate(2026, 1, 2);
        TmainForm w;
        // With nobody matching no messageLine is emitted, so the panel keeps whatever text it had.
        const QString before = w.statusPanel(1)->text();
        w.createBirthRemind();
        QVERIFY(!w.findChild<TbirthRemindForm *>()->isVisible());
        QCOMPARE(w.statusPanel(1)->text(), before);
    }

    // F2 while the start-up window is still open refreshes it in place.
    void keyWhileOpen()
    {
        today = QDate(2026, 4, 26);
        TbirthRemindForm form;
        form.FormCreate();
        QVERIFY(form.isVisible());
        today = QDate(2026, 6, 11);
        form.showForKey();  // returns at once: no second modal loop
        QVERIFY(form.isVisible());
        // The grid now holds the new day's single match instead of the start-up list.
        QCOMPARE(cards(form.findChild<QTableView *>(u"memberGrid"_s)->model()), QStringList{u"l426"_s});
        QVERIFY(form.findChild<QLabel *>(u"dayLbl"_s)->text().contains(u"6月11日"_s));
    }
};

// QTEST_MAIN is used because the tests build widgets and send key events.
QTEST_MAIN(TestBirthRemind)
#include "tst_birthremind.moc"
