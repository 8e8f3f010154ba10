#pragma once

#include "cash/counter/saleline.h"
#include "store/money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Recording a sale: the orderlist row, one order_detail row per line, the
// member's points, visits and discount, the salesperson's total and the stock,
// all in one transaction.

struct CostAndPoints {
    Money cost;      // sum of the lines' costTotal
    int points = 0;  // sum over point-earning lines of lineTotal / pointsRate, each truncated
};
// pointsRate below 1 counts as 1.
CostAndPoints SaleCostAndPoints(const QList<SaleLine> &lines, int pointsRate);

struct SaleRecord {
    QList<SaleLine> lines;
    QString cardNo;            // empty without member
    int memberDiscount = 100;  // the discount the counter used; the member keeps it
    Money realMoney;           // orderlist.total_money
    QString seller;            // the signed-in operator
    qint64 salesId = -1;       // salesperson, -1 for none
    int pointsRate = 1;        // money per point
};

struct RecordedSale {
    QString serial;  // orderlist.order_id
    Money totalCost;
    int points = 0;
};

// Writes the sale dated now.date(). A line or a real money below zero is
// refused (kNegativeLineText, kNegativeSaleText) before anything is written. The serial is SaleSerial(now), or of the
// next second that no receipt uses yet, so counters recording in the same
// second get distinct receipts. Stock is read and written inside the
// transaction, so sales of other counters are never lost. Throws StoreError;
// then nothing at all was written.
RecordedSale RecordSale(const QSqlDatabase &db, const SaleRecord &sale, const QDateTime &now);
inline const QString kNegativeLineText = QStringLiteral("商品 %1 的金额小于零，不能结算，请修改折扣。");
inline const QString kNegativeSaleText = QStringLiteral("实收金额小于零，不能结算，请修改折扣。");

// The id of the first second from `now` on that no orderlist row uses, where
// idOf(t) gives a second's id and ids of one length sort as their seconds do.
// The ids taken from now on are read in one statement (in batches when
// thousands run ahead), not one look-up per second. Throws StoreError.
QString FirstFreeOrderId(const QSqlDatabase &db, const QDateTime &now,
                         const std::function<QString(const QDateTime &)> &idOf);

// New stock after selling q split units: whole units opened and loose units
// left. btos > 0.
struct SplitStock {
    int opened = 0;   // whole units taken from bamount (and counted in sold)
    int samount = 0;  // loose units afterwards
};
SplitStock SplitUnitStock(int q, int btos, int samount);
