/*
 * Keeps a Gregorian date and the same lunar day in step, whichever side changes. TLunarDate holds
 * the lunar year, month, day and leap flag. Its recompute derives the month length and the
 * stem-branch, animal, term and festival names. Its setters go through changed, which recomputes
 * and raises OnChange. TTransDate owns one TLunarDate and follows that signal to move its own
 * date. setDate instead writes the lunar fields directly and calls recompute, so a Gregorian
 * change never echoes back through lunarChanged.
 */
#include "calendar/transdate.h"

#include "calendar/lunarcalendar.h"
#include "calendar/lunartables.h"

#include <algorithm>

namespace {

// Day of the month-opening solar term; past the tables the nearest year's
// day stands in (the terms move by a day at most).
int openingTermDay(int year, int month)
{
    return lunar::firstTermDay(std::clamp(year, lunar::kFirstYear, lunar::kLastYear), month);
}

// Sexagenary year name: stem (year + 6) mod 10, branch (year + 8) mod 12.
QString yearName(int year) { return lunar::stemBranch(year - 4); }

}  // namespace

TLunarDate::TLunarDate(QObject *parent) : QObject(parent) {}

void TLunarDate::setLYear(int year)
{
    if (year < lunar::kFirstYear || year > lunar::kLastYear || year == m_year)
        return;
    m_year = year;
    changed();
}

void TLunarDate::setLMonth(int month)
{
    if (month < 1 || month > 12 || month == m_month)
        return;
    m_month = month;
    changed();
}

void TLunarDate::setLDay(int day)
{
    if (day >= 1 && day <= m_maxDays)
        m_day = day;
    changed();
}

void TLunarDate::setFlagLeapMonth(bool leap)
{
    if (leap == m_leap)
        return;
    m_leap = leap;
    changed();
}

QDate TLunarDate::gregorian() const
{
    return lunar::dateOfDayNumber(lunar::toDayNumber({m_year, m_month, m_day, m_leap}));
}

void TLunarDate::changed()
{
    recompute();
    emit OnChange();
}

void TLunarDate::recompute()
{
    const bool inLeap = m_leap && m_month == lunar::leapMonth(m_year);
    m_maxDays = lunar::monthDays(m_year, m_month, inLeap);
    // Clamps the day when the month gets shorter: day 30 moved into a 29-day month becomes 29.
    m_day = std::min(m_day, m_maxDays);

    const int n = lunar::toDayNumber({m_year, m_month, m_day, m_leap});
    const QDate g = lunar::dateOfDayNumber(n);
    m_cDay = lunar::stemBranch(n + 9);

    int year = m_year;
    if (!m_bookOfChanges) {
        m_cMonth = lunar::stemBranch((m_year - 1899) * 12 + m_month + 1);
    } else {
        // Solar months open at the first term of each Gregorian month, the
        // solar year at 立春.
        int y = g.year(), s = g.month();
        // A day before the month's opening term still belongs to the previous solar month, and
        // January wraps to December of the year before.
        if (g.day() < openingTermDay(y, s)) {
            if (--s == 0) {
                s = 12;
                --y;
            }
        }
        m_cMonth = lunar::stemBranch((y - 1899) * 12 + s);
        year = g.year();
        // Before February's opening term the solar year is still the previous one.
        if (g < QDate(g.year(), 2, openingTermDay(g.year(), 2)))
            --year;
    }
    m_cYear = yearName(year);
    m_animal = lunar::animalOfBranch(year + 8);

    m_term = lunar::solarTerm(g);
    m_feast = lunar::lunarFestival(m_month, m_day, m_maxDays, m_term);
}

TTransDate::TTransDate(QObject *parent, QDate today) : QObject(parent), m_lunar(new TLunarDate(this))
{
    // Seeds the lunar fields with the Gregorian numbers so that they hold a value even when
    // setDate refuses an out-of-range today.
    m_lunar->m_year = today.year();
    m_lunar->m_month = today.month();
    m_lunar->m_day = today.day();
    m_iso = false;
    setDate(today);
    // The connection is made before setBookOfChanges, whose changed() round trip then sets m_date
    // from the lunar side and raises OnChange.
    connect(m_lunar, &TLunarDate::OnChange, this, &TTransDate::lunarChanged);
    setBookOfChanges(false);
}

void TTransDate::setDate(const QDateTime &date)
{
    if (date == m_date || !lunar::inRange(date.date()))
        return;
    m_date = date;
    const lunar::LunarDay l = lunar::toLunar(lunar::dayNumber(date.date()));
    m_lunar->m_year = l.year;
    m_lunar->m_month = l.month;
    m_lunar->m_day = l.day;
    m_lunar->m_leap = l.leap;
    // Calls recompute rather than changed so that the lunar OnChange stays silent and lunarChanged
    // does not rewrite m_date.
    m_lunar->recompute();
    recomputeGregorian();
    emit OnChange();
}

void TTransDate::setBookOfChanges(bool on)
{
    m_bookOfChanges = on;
    m_lunar->m_bookOfChanges = on;
    m_lunar->changed();
}

void TTransDate::setISO8601(bool on) { m_iso = on; }

void TTransDate::setLeapMonth(bool on)
{
    m_leapWish = on;
    // The wish is stored either way, but the flag flips only while the lunar month is the year's
    // leap month.
    if (m_lunar->lMonth() == lunar::leapMonth(m_lunar->lYear()) && m_lunar->FlagLeapMonth() != on)
        m_lunar->setFlagLeapMonth(on);
}

int TTransDate::Week() const
{
    const int dow = m_date.date().dayOfWeek();
    if (dow <= 0)
        return 0;
    // Qt counts Monday as 1 and Sunday as 7; dow % 7 + 1 turns Sunday 7 into 1 and Monday 1 into
    // 2.
    return m_iso ? dow : dow % 7 + 1;
}

QString TTransDate::Constellation() const { return lunar::constellation(m_date.date()); }

void TTransDate::lunarChanged()
{
    // Only the date part comes from the lunar side; the time of day is kept.
    m_date = QDateTime(m_lunar->gregorian(), m_date.time());
    recomputeGregorian();
    emit OnChange();
}

void TTransDate::recomputeGregorian()
{
    m_maxDays = m_date.date().daysInMonth();
    m_feast = lunar::feast(m_date.date());
}
