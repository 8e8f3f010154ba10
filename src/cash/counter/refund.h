#pragma once

#include "store/money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// Returns: goods taken back, recorded as a receipt of their own with negative
// figures. The sale they came from is left as it was.

// One return candidate of the returns dialog.
struct RefundRow {
    QString barcode;
    QString goodsNo;
    QString name;
    int quantity = 0;  // whole number, in the unit it was sold in
    Money money;       // the refund for the row, two decimals as listed
    bool ticked = false;
    bool split = false;  // sold in the split unit: quantity counts split units
};

struct ReceiptLines {
    // Unticked, in store order; lines of deleted goods are left out. A line
    // sold in the goods' split unit is marked split.
    QList<RefundRow> rows;
    QString cardId;         // the receipt's member card, empty when none
};
// The lines of the receipt with this serial (used as typed, as a value).
// Nothing when no line of it is found. Throws StoreError.
std::optional<ReceiptLines> FindReceiptLines(const QSqlDatabase &db, const QString &serial);

struct RefundTotals {
    int quantity = 0;
    Money money;
    bool anyTicked = false;
};
RefundTotals RefundTotalsOf(const QList<RefundRow> &rows);

struct ReturnRecord {
    QList<RefundRow> rows;  // only ticked rows are returned
    Money refund;           // orderlist.total_money is minus this
    QString cardId;         // points are taken back from this card; may be empty
    QString seller;
    int pointsRate = 1;     // money per point; below 1 counts as 1
};

struct RecordedReturn {
    QString orderId;  // fourteen digits: yyyyMMddhhmmss
    Money totalCost;  // positive; stored negated
    double points = 0;  // taken from the card
};

// Writes the return dated now.date() in one transaction: the orderlist row,
// one order_detail row per ticked row (negative amount and subtotal), the
// stock of each ticked row back up, the card's points down by
// refund / pointsRate and its visits up by one. Split units go back into the
// loose split stock, whole units made up of them into bamount; their cost is
// costprice / btos each. The order_id is now as
// yyyyMMddhhmmss, or of the next second that no receipt uses yet. Throws
// StoreError; then nothing was written. A negative or oversized refund, or a
// ticked row with a negative amount or a quantity outside 1..kMaxQuantity, is
// refused (Kind::Constraint) before anything is written.
RecordedReturn RecordReturn(const QSqlDatabase &db, const ReturnRecord &r, const QDateTime &now);

// Largest quantity a row may carry: what order_detail.amount and the stock
// columns hold.
inline constexpr int kMaxQuantity = 32767;
