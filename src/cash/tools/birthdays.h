#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class TTransDate;

// Members whose birthday is today, in the Gregorian or the lunar calendar.
// Birthdays are stored as month and day in plain numbers ("5月8日").
namespace birthdays {

// "4月26日": no leading zeros.
QString dayText(int month, int day);

struct Today {
    QString gregorian;  // today's Gregorian month and day
    QString lunar;      // today's lunar month and day; empty outside the calendar's range
    QString dayLine;    // the reminder's heading
};
// Sets the calendar to `today` and reads both texts from it (a leap month is
// written with the number of the month it repeats).
Today today(TTransDate &calendar, QDate today);

// "今日n位会员过生日"
QString countMessage(int members);

// The members found by the last refresh, columns as the reminder shows them.
class MemberList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CardId, Name, Tel, Birthday, Lunar, Addup, Exchange, BuyTimes, Discount,
                  FromDate, EndDate, Addr, Email, Status, Remark, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    // Members with birthday `gregorian` kept in the Gregorian calendar or
    // `lunar` kept in the lunar one; an empty `lunar` matches nobody. Active
    // or not, expired or not. Throws StoreError. Returns the number found.
    int refresh(const QSqlDatabase &db, const QString &gregorian, const QString &lunar);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QVariantList> m_rows;
};

}  // namespace birthdays
