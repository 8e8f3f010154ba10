#pragma once

#include "store/money.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantList>

// The day's takings at the counter: the receipts of one day for all
// cashiers or one, with their sum, count and goods units. Returns are
// receipts with negative figures and net out.
namespace takings {

inline const QString kAllCashiers = QStringLiteral("所有收银员");

// Every operator name in table order, administrators included. Throws StoreError.
QStringList cashierNames(const QSqlDatabase &db);

class ReceiptList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { OrderId, TotalMoney, CardId, SalesId, Seller, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    // The receipts of `day`, of `cashier` only unless it is empty or
    // kAllCashiers. Throws StoreError.
    void query(const QSqlDatabase &db, QDate day, const QString &cashier);

    Money total() const { return m_total; }
    int count() const { return int(m_rows.size()); }
    // Whole and split units alike; empty when the receipts have no lines.
    QString goodsCount() const { return m_goodsCount; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QVariantList> m_rows;
    Money m_total;
    QString m_goodsCount;
};

// The printed day summary ("日统计.txt") in the shop's ANSI text, each line
// ended by CR LF. The figures are passed as the window shows them; `money`
// loses a leading "￥".
QByteArray summary(QDate day, QTime now, const QString &cashier, const QString &count,
                   const QString &goodsCount, const QString &money);

}  // namespace takings
