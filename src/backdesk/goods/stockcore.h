#pragma once

#include "store/money.h"
#include "store/sql.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The stock as a whole: its value per category and the stock changes that
// are not sales. Every function throws StoreError when the store refuses.
namespace goods {

// Average margin in hundredths of a percent: (retail - cost) / retail * 100,
// half away from zero; 0 when the retail value is 0.
qint64 marginHundredths(Money cost, Money retail);

// The margin as the valuation grid shows it: "##0.00%" ("40.00%", "-5.00%").
QString marginText(qint64 hundredths);
// The footer's form: two decimals with the locale's separators, then "%".
QString marginFooterText(qint64 hundredths, const QLocale &locale = QLocale());

// One category of the stock valuation (items with stock above 0 only).
struct ValuationRow {
    QString className;  // as stored; Null reads as the empty text
    qint64 quantity = 0;
    Money cost;    // sum of costprice * bamount
    Money retail;  // sum of price * bamount
    qint64 marginHundredths = 0;
};
QList<ValuationRow> stockValuation(const QSqlDatabase &db);

// The totals of the valuation. `quantity` is nothing when no item has stock.
struct ValuationTotals {
    std::optional<qint64> quantity;
    Money cost;
    Money retail;
    qint64 marginHundredths = 0;
};
ValuationTotals stockValuationTotals(const QSqlDatabase &db);
// Both from one read of the goods.
struct Valuation {
    QList<ValuationRow> rows;
    ValuationTotals totals;
};
Valuation stockValuationWithTotals(const QSqlDatabase &db);

// Records goods taken out of stock (a negative amount puts them back) and
// lowers the item's stock, both or neither. A code not on file changes no
// stock; the record is kept all the same.
struct StockChange {
    QString barcode;
    qint64 amount = 0;
    QString reason;  // empty: none
    QDate date;
    QString remark;
};
void addStockChange(const QSqlDatabase &db, const StockChange &c);
// Deletes the record only; the stock stays as it is.
void deleteStockChange(const QSqlDatabase &db, qint64 changeId);

// The goods name shown beside a typed code; empty when not on file.
QString goodsNameOf(const QSqlDatabase &db, const QString &barcode);

}  // namespace goods
