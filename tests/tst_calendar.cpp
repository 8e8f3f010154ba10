/*
 * Tests the lunar calendar: the TTransDate converter, its TLunarDate record, and the lunar
 * namespace functions that convert day numbers, read the month and solar-term tables and compute
 * Easter. Most day checks read converter and record values by name through QObject::property, so
 * renaming a property breaks them. The tables cover lunar 1900 to 2056, whose last day is
 * 2057-02-03; the converter keeps its current date when given a date outside that range. Record
 * setters clamp or ignore values that do not fit the month, and OnChange fires only when something
 * is assigned. The round-trip tests walk every day number and sample the converter in both
 * directions.
 */
#include "calendar/lunarcalendar.h"
#include "calendar/lunartables.h"
#include "calendar/transdate.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCalendar : public QObject {
    Q_OBJECT
private slots:
    // Properties of the converter (plain names) and of its lunar record
    // ("l." prefix) for one Gregorian day.
    void day_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("bookOfChanges");
        QTest::addColumn<QVariantMap>("want");
        // book defaults to false; rows that pass true check the solar-year naming, where the year
        // and month names switch at the solar terms, e.g. 2008-02-03 still belongs to 丁亥 and
        // 2008-02-04 to 戊子.
        auto row = [](const char *name, QDate d, QVariantMap want, bool book = false) {
            QTest::newRow(name) << d << book << want;
        };
        // Lunar 1900 starts on 1900-01-31, so January 1900 up to the 30th falls in the 12th month
        // of 1899.
        row("1900-01-01 month before lunar 1900", QDate(1900, 1, 1),
            {{u"l.lYear"_s, 1899}, {u"l.lMonth"_s, 12}, {u"l.lDay"_s, 1}, {u"l.cDay"_s, u"甲戌"_s}});
        row("1900-01-30", QDate(1900, 1, 30), {{u"l.lYear"_s, 1899}, {u"l.lMonth"_s, 12}, {u"l.lDay"_s, 30}});
        row("1900-01-31 lunar new year", QDate(1900, 1, 31),
            {{u"l.lYear"_s, 1900}, {u"l.lMonth"_s, 1}, {u"l.lDay"_s, 1}, {u"l.cYear"_s, u"庚子"_s},
             {u"l.AnimalYear"_s, u"鼠"_s}, {u"l.cMonth"_s, u"戊寅"_s}, {u"l.FeastOfLunar"_s, u"春节"_s}});
        row("2000-01-01", QDate(2000, 1, 1),
            {{u"l.lYear"_s, 1999}, {u"l.lMonth"_s, 11}, {u"l.lDay"_s, 25}, {u"l.cDay"_s, u"戊午"_s}});
        row("2008-02-27", QDate(2008, 2, 27),
            {{u"l.lYear"_s, 2008}, {u"l.lMonth"_s, 1}, {u"l.lDay"_s, 21}, {u"l.FlagLeapMonth"_s, false},
             {u"l.cYear"_s, u"戊子"_s}, {u"l.cMonth"_s, u"甲寅"_s}, {u"Week"_s, 4}, {u"MaxMonthDays"_s, 29},
             {u"Feast"_s, QString()}, {u"l.SolarTerm"_s, QString()}});
        row("2008-01-15 laba", QDate(2008, 1, 15),
            {{u"l.lYear"_s, 2007}, {u"l.lMonth"_s, 12}, {u"l.lDay"_s, 8}, {u"l.FeastOfLunar"_s, u"腊八节"_s}});
        row("2008-02-04 start of spring", QDate(2008, 2, 4), {{u"l.SolarTerm"_s, u"立春"_s}});
        row("2008-02-06 new year's eve", QDate(2008, 2, 6),
            {{u"l.lDay"_s, 30}, {u"l.FeastOfLunar"_s, u"除夕"_s}});
        // On Qingming the term and the lunar feast are both set on the same day.
        row("2008-04-04 qingming replaces", QDate(2008, 4, 4),
            {{u"l.SolarTerm"_s, u"清明"_s}, {u"l.FeastOfLunar"_s, u"清明节"_s}});
        row("2023-03-21 last day before leap", QDate(2023, 3, 21),
            {{u"l.lYear"_s, 2023}, {u"l.lMonth"_s, 2}, {u"l.lDay"_s, 30}, {u"l.FlagLeapMonth"_s, false},
             {u"l.SolarTerm"_s, u"春分"_s}});
        row("2023-03-22 leap month 2 begins", QDate(2023, 3, 22),
            {{u"l.lMonth"_s, 2}, {u"l.lDay"_s, 1}, {u"l.FlagLeapMonth"_s, true}, {u"l.MaxMonthDays"_s, 29},
             {u"l.cMonth"_s, u"乙卯"_s}});
        row("2023-04-19 leap month ends", QDate(2023, 4, 19),
            {{u"l.lMonth"_s, 2}, {u"l.lDay"_s, 29}, {u"l.FlagLeapMonth"_s, true}});
        row("2023-04-20 month 3", QDate(2023, 4, 20),
            {{u"l.lMonth"_s, 3}, {u"l.lDay"_s, 1}, {u"l.FlagLeapMonth"_s, false}});
        row("2033-12-22 leap month 11", QDate(2033, 12, 22),
            {{u"l.lYear"_s, 2033}, {u"l.lMonth"_s, 11}, {u"l.lDay"_s, 1}, {u"l.FlagLeapMonth"_s, true}});
        // Months whose start the new moon decides within hours of midnight.
        row("1933-07-22 last day of leap month 5", QDate(1933, 7, 22),
            {{u"l.lYear"_s, 1933}, {u"l.lMonth"_s, 5}, {u"l.lDay"_s, 30}, {u"l.FlagLeapMonth"_s, true},
             {u"l.MaxMonthDays"_s, 30}});
        row("1933-07-23 month 6 begins", QDate(1933, 7, 23),
            {{u"l.lMonth"_s, 6}, {u"l.lDay"_s, 1}, {u"l.FlagLeapMonth"_s, false}, {u"l.MaxMonthDays"_s, 29}});
        row("1954-11-25 month 11 begins", QDate(1954, 11, 25),
            {{u"l.lYear"_s, 1954}, {u"l.lMonth"_s, 11}, {u"l.lDay"_s, 1}, {u"l.MaxMonthDays"_s, 30}});
        row("1956-12-02 month 11 begins", QDate(1956, 12, 2),
            {{u"l.lYear"_s, 1956}, {u"l.lMonth"_s, 11}, {u"l.lDay"_s, 1}, {u"l.MaxMonthDays"_s, 30}});
        row("1956-12-31 mid month 11", QDate(1956, 12, 31), {{u"l.lMonth"_s, 11}, {u"l.lDay"_s, 30}});
        row("1978-09-02 last day of month 7", QDate(1978, 9, 2),
            {{u"l.lYear"_s, 1978}, {u"l.lMonth"_s, 7}, {u"l.lDay"_s, 30}});
        row("1978-09-03 month 8 begins", QDate(1978, 9, 3),
            {{u"l.lMonth"_s, 8}, {u"l.lDay"_s, 1}, {u"l.MaxMonthDays"_s, 29}, {u"l.FeastOfLunar"_s, QString()}});
        row("1978-09-17 mid-autumn", QDate(1978, 9, 17), {{u"l.FeastOfLunar"_s, u"中秋节"_s}});
        row("year of the rabbit", QDate(2023, 3, 21), {{u"l.cYear"_s, u"癸卯"_s}, {u"l.AnimalYear"_s, u"兔"_s}});
        row("solar year before lichun", QDate(2008, 2, 3), {{u"l.cYear"_s, u"丁亥"_s}, {u"l.AnimalYear"_s, u"猪"_s}}, true);
        row("solar year from lichun", QDate(2008, 2, 4),
            {{u"l.cYear"_s, u"戊子"_s}, {u"l.cMonth"_s, u"甲寅"_s}}, true);
        row("solar month before lichun", QDate(2008, 2, 2), {{u"l.cMonth"_s, u"癸丑"_s}}, true);
        row("solar month before xiaohan", QDate(2008, 1, 5), {{u"l.cMonth"_s, u"壬子"_s}}, true);
        // Feast joins each rule that applies to the day, and the expected text keeps each rule's
        // exact spacing, including trailing blanks, so these strings must match character for
        // character.
        row("easter and a fixed date", QDate(2008, 3, 23), {{u"Feast"_s, u"复活节 Easter Sunday世界气象日"_s}});
        row("mother's day keeps its blank", QDate(2008, 5, 11), {{u"Feast"_s, u"母亲节 救助贫困母亲日 "_s}});
        row("thanksgiving keeps its blank", QDate(2008, 11, 27),
            {{u"Feast"_s, u"感恩节(United States) Thanksgiving Day "_s}});
        row("christmas", QDate(2008, 12, 25), {{u"Feast"_s, u"圣诞节"_s}});
        row("last sunday of january and a weekday rule", QDate(2009, 1, 25), {{u"Feast"_s, u"世界麻风日 "_s}});
        row("weekday rule then a fixed date", QDate(2008, 9, 16),
            {{u"Feast"_s, u"国际和平日(2002年前) 国际臭氧层保护日"_s}});
        row("easter 2019", QDate(2019, 3, 24), {{u"Feast"_s, u"复活节 Easter Sunday世界防治结核病日"_s}});
        row("not easter 2019 a week later", QDate(2019, 3, 31), {{u"Feast"_s, u"安全教育日"_s}});
        row("easter 2025", QDate(2025, 4, 13), {{u"Feast"_s, u"复活节 Easter Sunday"_s}});
        // These rows pin the first and last day of each sign around its boundary dates.
        row("aries from 03-21", QDate(2001, 3, 21), {{u"Constellation"_s, u"白羊座"_s}});
        row("capricorn from 12-22", QDate(2001, 12, 22), {{u"Constellation"_s, u"摩羯座"_s}});
        row("capricorn to 01-19", QDate(2001, 1, 19), {{u"Constellation"_s, u"摩羯座"_s}});
        row("aquarius from 01-20", QDate(2001, 1, 20), {{u"Constellation"_s, u"水瓶座"_s}});
        row("pisces from 02-19", QDate(2001, 2, 19), {{u"Constellation"_s, u"双鱼座"_s}});
    }
    void day()
    {
        QFETCH(QDate, date);
        QFETCH(bool, bookOfChanges);
        QFETCH(QVariantMap, want);
        // Each row starts from 2010-06-01, and the solar-year flag is set before the date so the
        // names are computed under that mode.
        TTransDate t(nullptr, QDate(2010, 6, 1));
        t.setBookOfChanges(bookOfChanges);
        t.setDate(date);
        QCOMPARE(t.Date().date(), date);
        for (auto it = want.cbegin(); it != want.cend(); ++it) {
            const bool onRecord = it.key().startsWith(u"l."_s);
            const QObject *o = onRecord ? static_cast<QObject *>(t.LunarDate()) : &t;
            const QString name = onRecord ? it.key().mid(2) : it.key();
            // Properties are compared as QVariant, so the type matters as well as the value: ints
            // for numbers, bool for the leap flag, QString for names.
            const QVariant got = o->property(name.toLatin1().constData());
            QVERIFY2(got.isValid(), qPrintable(name));
            QVERIFY2(got == it.value(),
                     qPrintable(name + u": "_s + got.toString() + u" != "_s + it.value().toString()));
        }
    }

    void easterByTheLunarRule()
    {
        // These three dates match the Easter rows in day_data; 1899 lies before the tables, so no
        // date is returned.
        QCOMPARE(lunar::easter(2019), QDate(2019, 3, 24));
        QCOMPARE(lunar::easter(2025), QDate(2025, 4, 13));
        QCOMPARE(lunar::easter(2008), QDate(2008, 3, 23));
        QVERIFY(!lunar::easter(1899).isValid());
    }

    void weekNumbering()
    {
        // Week is the day of the week: the plain numbering counts Sunday as 1, so this Wednesday
        // is 4; with ISO 8601 Monday is 1, giving 3, and Sunday becomes 7.
        TTransDate t(nullptr, QDate(2008, 2, 27));  // a Wednesday
        QCOMPARE(t.Week(), 4);
        t.setISO8601(true);
        QCOMPARE(t.Week(), 3);
        t.setDate(QDate(2008, 3, 2));  // a Sunday
        QCOMPARE(t.Week(), 7);
        t.setISO8601(false);
        QCOMPARE(t.Week(), 1);
    }

    void recordSetters()
    {
        TTransDate t(nullptr, QDate(2023, 4, 19));  // leap 2nd month, day 29 of 29
        TLunarDate *l = t.LunarDate();
        QSignalSpy changes(&t, &TTransDate::OnChange);

        // 30 exceeds the leap month's 29 days and is cut to 29, so the date does not move, yet the
        // OnChange count below still includes this assignment.
        l->setLDay(30);
        QCOMPARE(l->lDay(), 29);
        QCOMPARE(t.Date().date(), QDate(2023, 4, 19));

        // Month 13 and the years 1899 and 2057 lie outside the tables and are ignored without a
        // signal.
        l->setLMonth(13);
        l->setLYear(1899);
        l->setLYear(2057);
        l->setLMonth(2);  // same month: nothing
        QCOMPARE(changes.count(), 1);  // the day assignment only
        QCOMPARE(l->lYear(), 2023);
        QCOMPARE(l->lMonth(), 2);

        // Leaving the leap month moves the date back to the regular month.
        t.setLeapMonth(false);
        QCOMPARE(l->FlagLeapMonth(), false);
        // The regular 2nd month of 2023 has 30 days, so day 29 of it is 2023-03-20, one day before
        // its day 30 on 2023-03-21.
        QCOMPARE(l->MaxMonthDays(), 30);
        QCOMPARE(t.Date().date(), QDate(2023, 3, 20));
        t.setLeapMonth(true);
        QCOMPARE(t.Date().date(), QDate(2023, 4, 19));

        l->setLMonth(3);  // day 29 fits month 3
        QCOMPARE(t.Date().date(), QDate(2023, 5, 18));
        // Year is set before month and day; the result is lunar 1900-1-1, the 1900 new year on
        // 1900-01-31.
        l->setLYear(1900);
        l->setLMonth(1);
        l->setLDay(1);
        QCOMPARE(t.Date().date(), QDate(1900, 1, 31));

        // A longer month's last day is cut to the new month's length.
        t.setDate(QDate(2023, 3, 21));  // 2nd month, day 30
        // The leap 2nd month has 29 days, so day 30 of the regular month becomes day 29, which is
        // 2023-04-19.
        t.setLeapMonth(true);
        QCOMPARE(l->lDay(), 29);
        QCOMPARE(t.Date().date(), QDate(2023, 4, 19));
    }

    void monthBeforeLunar1900()
    {
        TTransDate t(nullptr, QDate(1900, 1, 15));
        // setLYear rejects 1899, yet a date can still land in that year's last month, and setting
        // its day works there.
        QCOMPARE(t.LunarDate()->lYear(), 1899);
        QCOMPARE(t.LunarDate()->cMonth(), u"丁丑"_s);
        t.LunarDate()->setLDay(1);
        QCOMPARE(t.Date().date(), QDate(1900, 1, 1));
    }

    void dateSetterKeepsTimeAndIgnoresSameValue()
    {
        TTransDate t(nullptr, QDate(2010, 6, 1));
        QSignalSpy changes(&t, &TTransDate::OnChange);
        // The same day at midnight counts as no change.
        t.setDate(QDateTime(QDate(2010, 6, 1), QTime(0, 0)));
        QCOMPARE(changes.count(), 0);
        t.setDate(QDateTime(QDate(2008, 2, 27), QTime(15, 30)));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(t.LunarDate()->lDay(), 21);
        t.LunarDate()->setLDay(22);
        // Changing the lunar day keeps the time of day from the previous setDate.
        QCOMPARE(t.Date(), QDateTime(QDate(2008, 2, 28), QTime(15, 30)));
        QCOMPARE(changes.count(), 2);
        t.setBookOfChanges(true);
        // Switching the solar-year mode also emits OnChange.
        QCOMPARE(changes.count(), 3);
    }

    void outsideTheTables()
    {
        TTransDate t(nullptr, QDate(2010, 6, 1));
        const QDate last = lunar::dateOfDayNumber(lunar::lastDayNumber());
        // The last day number converts to lunar 2056-12-30; one day more still converts, into year
        // 2057, so toLunar itself does not reject days beyond the tables.
        QCOMPARE(lunar::toLunar(lunar::lastDayNumber()), (lunar::LunarDay{2056, 12, 30, false}));
        QCOMPARE(lunar::toLunar(lunar::lastDayNumber() + 1).year, 2057);
        // Dates before 1900, after the last day, far beyond it, and an invalid QDate are all
        // ignored by setDate.
        for (QDate d : {QDate(1899, 12, 31), last.addDays(1), QDate(2200, 1, 1), QDate()}) {
            t.setDate(d);
            QCOMPARE(t.Date().date(), QDate(2010, 6, 1));
        }
        t.setDate(last);
        QCOMPARE(t.Date().date(), last);
        QCOMPARE(lunar::toLunar(-100).year, 1899);  // ends, no walk
        // Solar terms are not given beyond the tables either.
        QVERIFY(lunar::solarTerm(QDate(2057, 1, 5)).isEmpty());
    }

    // Tables: month words and leap months as published, read back through the
    // month lengths.
    void tables_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("leap");
        QTest::newRow("1900") << 1900 << 0x4B68 << 8;
        QTest::newRow("1901") << 1901 << 0x4AE0 << 0;
        QTest::newRow("1903") << 1903 << 0x5268 << 5;
        QTest::newRow("1906") << 1906 << 0x6AA8 << 4;
        QTest::newRow("2008") << 2008 << 0x92D0 << 0;
        QTest::newRow("2023") << 2023 << 0x4DA8 << 2;
        QTest::newRow("2033") << 2033 << 0x4AE8 << 11;
        QTest::newRow("2056") << 2056 << 0xEA50 << 0;
    }
    void tables()
    {
        QFETCH(int, year);
        QFETCH(int, word);
        QFETCH(int, leap);
        // kMonthWords is indexed by year minus 1900, and leapMonth returns 0 for a year with no
        // leap month.
        QCOMPARE(int(lunar::kMonthWords[year - 1900]), word);
        QCOMPARE(lunar::leapMonth(year), leap);
    }

    void monthLengthsOf1900()
    {
        QList<int> got;
        for (int m = 1; m <= 12; ++m) {
            // The leap month follows its regular month of the same number: 1900 has leap month 8,
            // so 13 lengths come back, summing to 384 as yearDays reports.
            got << lunar::monthDays(1900, m);
            if (m == lunar::leapMonth(1900))
                got << lunar::monthDays(1900, m, true);
        }
        QCOMPARE(got, (QList<int>{29, 30, 29, 29, 30, 29, 30, 30, 29, 30, 30, 29, 30}));
        QCOMPARE(lunar::yearDays(1900), 384);
        // yearDays gives 0 beyond the tables while monthDays still gives a length for 2057.
        QCOMPARE(lunar::yearDays(2057), 0);
        QCOMPARE(lunar::monthDays(2057, 1), 30);
    }

    // Solar-term days: the early years exactly as published in the old
    // tables, the later ones on the day China's calendar gives them.
    void solarTermDays()
    {
        const quint8 y1900[] = {0x95, 0xB4, 0x96, 0xA5, 0x96, 0x97, 0x88, 0x78, 0x78, 0x69, 0x78, 0x87};
        const quint8 y1906[] = {0x96, 0xA4, 0x96, 0x96, 0x97, 0x97, 0x79, 0x79, 0x79, 0x69, 0x78, 0x78};
        for (int m = 0; m < 12; ++m) {
            // kTermBytes is indexed by year minus 1900, so rows 0 and 6 hold 1900 and 1906.
            QCOMPARE(lunar::kTermBytes[0][m], y1900[m]);
            QCOMPARE(lunar::kTermBytes[6][m], y1906[m]);
        }
        QCOMPARE(lunar::solarTerm(QDate(1900, 1, 6)), u"小寒"_s);
        QCOMPARE(lunar::solarTerm(QDate(1900, 1, 20)), u"大寒"_s);
        QCOMPARE(lunar::solarTerm(QDate(2008, 1, 21)), u"大寒"_s);
        QCOMPARE(lunar::solarTerm(QDate(2008, 9, 22)), u"秋分"_s);
        QCOMPARE(lunar::solarTerm(QDate(2023, 6, 21)), u"夏至"_s);
        QCOMPARE(lunar::solarTerm(QDate(2023, 11, 8)), u"立冬"_s);
        QCOMPARE(lunar::solarTerm(QDate(2033, 12, 21)), u"冬至"_s);
        // Every month of the tables has exactly its two terms.
        for (QDate d(1900, 1, 1); d.year() <= 2056; d = d.addMonths(1)) {
            int terms = 0;
            for (int i = 0; i < d.daysInMonth(); ++i)
                terms += !lunar::solarTerm(d.addDays(i)).isEmpty();
            QVERIFY2(terms == 2, qPrintable(d.toString(Qt::ISODate)));
        }
    }

    // Every day of the range converts to a lunar day and back to itself, and
    // consecutive days step through the lunar months without a gap.
    void roundTripEveryDay()
    {
        // Day number 1 is the start; the loop checks every later day against the one before it.
        lunar::LunarDay prev = lunar::toLunar(1);
        QCOMPARE(lunar::toDayNumber(prev), 1);
        int months = 0;
        for (int n = 2; n <= lunar::lastDayNumber(); ++n) {
            const lunar::LunarDay l = lunar::toLunar(n);
            if (lunar::toDayNumber(l) != n)
                QFAIL(qPrintable(u"round trip of "_s + lunar::dateOfDayNumber(n).toString(Qt::ISODate)));
            // A new month may only begin after the previous one reached its full length.
            if (l.day == 1) {
                ++months;
                if (prev.day != lunar::monthDays(prev.year, prev.month, prev.leap))
                    QFAIL(qPrintable(u"short month before "_s + lunar::dateOfDayNumber(n).toString(Qt::ISODate)));
            } else if (l.day != prev.day + 1 || l.month != prev.month || l.leap != prev.leap) {
                QFAIL(qPrintable(u"gap at "_s + lunar::dateOfDayNumber(n).toString(Qt::ISODate)));
            }
            prev = l;
        }
        // 157 years of 12 months and the leap months among them
        int leaps = 0;
        for (int y = 1900; y <= 2056; ++y)
            leaps += lunar::leapMonth(y) > 0;
        // The month of day number 1 is not counted because the loop starts from day 2, so the
        // count covers the months of lunar 1900 to 2056.
        QCOMPARE(months, 157 * 12 + leaps);
        QCOMPARE(lunar::dateOfDayNumber(lunar::lastDayNumber()), QDate(2057, 2, 3));
    }

    // The converter's two directions agree: a date set through Date and the
    // same lunar day set through the record land on the same day.
    void converterRoundTrip()
    {
        TTransDate a(nullptr, QDate(2010, 6, 1)), b(nullptr, QDate(2010, 6, 1));
        // A 37-day step lands on different lunar days of successive months.
        for (QDate d(1900, 1, 31); d.year() <= 2056; d = d.addDays(37)) {
            a.setDate(d);
            const TLunarDate *l = a.LunarDate();
            // The day is set to 1 first so changing year, month and leap flag never meets a day
            // longer than the target month, which would be cut; the real day is set last.
            b.LunarDate()->setLDay(1);
            b.LunarDate()->setLYear(l->lYear());
            b.LunarDate()->setLMonth(l->lMonth());
            b.setLeapMonth(l->FlagLeapMonth());
            b.LunarDate()->setLDay(l->lDay());
            QCOMPARE(b.Date().date(), d);
            // The day's name for the same day must agree too.
            QCOMPARE(b.LunarDate()->cDay(), l->cDay());
        }
    }
};

// QTEST_GUILESS_MAIN is used because no test here builds widgets.
QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_calendar.moc"
