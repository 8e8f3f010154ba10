#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class TTransDate;

// One day in the Chinese lunar calendar with its traditional names. Change it
// through the setters: each accepted change recomputes the names and raises
// OnChange, and the owning TTransDate follows with its Gregorian date.
class TLunarDate : public QObject {
    Q_OBJECT
    Q_PROPERTY(int lYear READ lYear WRITE setLYear)
    Q_PROPERTY(int lMonth READ lMonth WRITE setLMonth)
    Q_PROPERTY(int lDay READ lDay WRITE setLDay)
    Q_PROPERTY(bool FlagLeapMonth READ FlagLeapMonth WRITE setFlagLeapMonth)
    Q_PROPERTY(int MaxMonthDays READ MaxMonthDays)
    Q_PROPERTY(QString cYear READ cYear)
    Q_PROPERTY(QString cMonth READ cMonth)
    Q_PROPERTY(QString cDay READ cDay)
    Q_PROPERTY(QString AnimalYear READ AnimalYear)
    Q_PROPERTY(QString SolarTerm READ SolarTerm)
    Q_PROPERTY(QString FeastOfLunar READ FeastOfLunar)

public:
    int lYear() const { return m_year; }
    int lMonth() const { return m_month; }
    int lDay() const { return m_day; }
    bool FlagLeapMonth() const { return m_leap; }
    int MaxMonthDays() const { return m_maxDays; }
    QString cYear() const { return m_cYear; }
    QString cMonth() const { return m_cMonth; }
    QString cDay() const { return m_cDay; }
    QString AnimalYear() const { return m_animal; }
    QString SolarTerm() const { return m_term; }
    QString FeastOfLunar() const { return m_feast; }

    // Years outside 1900 to 2056, months outside 1 to 12 and values equal to
    // the current one are ignored. A day outside 1 to MaxMonthDays leaves the
    // day as it was (the record is still recomputed and OnChange raised).
    void setLYear(int year);
    void setLMonth(int month);
    void setLDay(int day);
    void setFlagLeapMonth(bool leap);

    // The Gregorian date of this lunar day (its day number walked from the tables).
    QDate gregorian() const;

signals:
    void OnChange();

private:
    friend class TTransDate;
    explicit TLunarDate(QObject *parent);
    void recompute();
    void changed();

    int m_year = 0, m_month = 0, m_day = 0;
    bool m_leap = false;
    bool m_bookOfChanges = false;
    int m_maxDays = 30;
    QString m_cYear, m_cMonth, m_cDay, m_animal, m_term, m_feast;
};

// A Gregorian date and the same day in the lunar calendar, kept in step
// whichever side changes. Covers 1900-01-01 to the last day of lunar 2056;
// Date refuses days outside that range and keeps the day it had.
class TTransDate : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime Date READ Date WRITE setDate)
    Q_PROPERTY(bool BookOfChanges READ BookOfChanges WRITE setBookOfChanges)
    Q_PROPERTY(bool ISO8601 READ ISO8601 WRITE setISO8601)
    Q_PROPERTY(bool LeapMonth READ LeapMonth WRITE setLeapMonth)
    Q_PROPERTY(int MaxMonthDays READ MaxMonthDays)
    Q_PROPERTY(int Week READ Week)
    Q_PROPERTY(QString Feast READ Feast)
    Q_PROPERTY(QString Constellation READ Constellation)

public:
    // Starts on `today` (date part only); the default is the system's today.
    explicit TTransDate(QObject *parent = nullptr, QDate today = QDate::currentDate());

    QDateTime Date() const { return m_date; }
    TLunarDate *LunarDate() const { return m_lunar; }
    bool BookOfChanges() const { return m_bookOfChanges; }
    bool ISO8601() const { return m_iso; }
    bool LeapMonth() const { return m_leapWish; }
    int MaxMonthDays() const { return m_maxDays; }
    // 1 Sunday to 7 Saturday; with ISO8601 1 Monday to 7 Sunday.
    int Week() const;
    QString Feast() const { return m_feast; }
    QString Constellation() const;

    void setDate(const QDateTime &date);
    void setDate(QDate date) { setDate(QDateTime(date, QTime(0, 0))); }
    void setBookOfChanges(bool on);
    void setISO8601(bool on);
    // Moves the date between the regular month and its leap month (same day)
    // when the lunar month is the year's leap month.
    void setLeapMonth(bool on);

signals:
    void OnChange();

private:
    void lunarChanged();
    void recomputeGregorian();

    QDateTime m_date;
    TLunarDate *m_lunar;
    bool m_bookOfChanges = false;
    bool m_iso = false;
    bool m_leapWish = false;
    int m_maxDays = 0;
    QString m_feast;
};
