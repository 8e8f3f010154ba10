#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The Chinese lunar calendar from 1900-01-01 to the last day of lunar year
// 2056, walked from the packed tables. Days are counted as day numbers:
// days from 1899-12-31, so 1900-01-01 is 1.
namespace lunar {

struct LunarDay {
    int year = 0;   // 1899 for the month before lunar 1900
    int month = 0;  // 1 to 12; a leap month carries the month it repeats
    int day = 0;    // 1 to 30
    bool leap = false;
    bool operator==(const LunarDay &) const = default;
};

int dayNumber(QDate date);
QDate dateOfDayNumber(int n);

// The month lunar year `year` repeats as its leap month, 0 when none
// (also outside the tables).
int leapMonth(int year);
// Days of month `month` of `year`, of its leap month when `leap` and that
// month is the year's leap month. Outside the tables every month has 30.
int monthDays(int year, int month, bool leap = false);
// Days of the whole lunar year, leap month included; 0 outside the tables.
int yearDays(int year);

// First and last day numbers the tables cover.
int firstDayNumber();
int lastDayNumber();
bool inRange(QDate date);

// Gregorian to lunar. Outside the covered days the result is not a real
// lunar date, but the walk always ends.
LunarDay toLunar(int n);
// Lunar to Gregorian, the exact inverse of toLunar within the tables.
int toDayNumber(const LunarDay &d);

// Sexagenary name (stem and branch) of cycle position k.
QString stemBranch(int k);
QString animalOfBranch(int branch);

// Name of the solar term falling on the date, empty when none or outside the
// tables. firstTermDay: the day of the first term of a Gregorian month, 0
// outside the tables.
QString solarTerm(QDate date);
int firstTermDay(int year, int month);

// The lunar festival of a lunar day (month and day only, not the leap flag),
// with New Year's Eve on the last day of month 12 and 清明节 on that term.
QString lunarFestival(int month, int day, int monthLength, const QString &term);

// Easter by the lunar rule: the first Sunday after the full moon (15th lunar
// day) on or after the spring equinox. Null when the year lies outside the
// tables.
QDate easter(int year);
// The Gregorian observances of the date: Easter, weekday rules, fixed dates.
QString feast(QDate date);
// Western zodiac sign of the date.
QString constellation(QDate date);

}  // namespace lunar
