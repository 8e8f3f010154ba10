#pragma once

#include "backdesk/analysis/datarow.h"
#include "store/money.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <optional>

// The back office's sales statistics: the receipts of a day, a range and a
// year, their totals, and the rows of the statistics reports. Money values in
// rows are whole ten-thousandths of a yuan; dates are "yyyy-MM-dd" texts.
// Every function throws StoreError when a statement fails.
namespace analysis {

using Row = DataRow;
using Rows = QList<Row>;

// The rows of a grid statement, with the captions of its columns.
struct Table {
    QStringList captions;
    QList<QVariantList> rows;
    QSet<int> moneyColumns;
    int column(const QString &caption) const { return int(captions.indexOf(caption)); }
};

// A grid of statement rows; money columns show as "￥#.00" ("￥.50"), the
// edit role gives the raw values.
class StatTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setTable(Table t);
    const Table &table() const { return m_t; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    Table m_t;
};

// The operator list of the statistics pages: "所有收银员", then every
// operator (administrators included) in the table's order.
inline const QString kAllOperators = QStringLiteral("所有收银员");
QStringList operatorChoices(const QSqlDatabase &db);

struct Totals {
    Money takings;  // sum of total_money; 0 when there are no receipts
    Money profit;   // takings minus the sum of total_cost
};

// The receipts of one day: 流水号, 会员卡, 销售额, 毛利润, 收银员. An empty
// operator (or kAllOperators) lists every operator's receipts.
Table dayReceipts(const QSqlDatabase &db, QDate day, const QString &seller);
// The whole day, whatever operator the grid shows.
Totals dayTotals(const QSqlDatabase &db, QDate day);

// The receipts from `from` to `to`, both included: 流水号, 销售额, 收银员.
Table rangeReceipts(const QSqlDatabase &db, QDate from, QDate to, const QString &seller);
// Sum of one money column of a table, at the store's precision.
Money columnSum(const Table &t, const QString &caption);
Totals rangeTotals(const QSqlDatabase &db, QDate from, QDate to);

// Receipts dated within the calendar year.
Totals yearTotals(const QSqlDatabase &db, int year);

// Report rows.
// Whole orderlist rows of a day (order_id, date, total_money, total_cost,
// seller, card_id, Sales_id), by receipt serial.
Rows dayReportReceipts(const QSqlDatabase &db, QDate day);
// The lines of those receipts by receipt serial: barcode, gname (the goods
// name, Null when the item was deleted), amount, unit, subtotal.
QHash<QString, Rows> dayReportLines(const QSqlDatabase &db, QDate day);
// Quantities sold on the day / in the range / in the year (0 without lines).
qint64 dayQuantity(const QSqlDatabase &db, QDate day);
qint64 rangeQuantity(const QSqlDatabase &db, QDate from, QDate to);
qint64 yearQuantity(const QSqlDatabase &db, int year);
// One row per day with receipts: sum1 takings, sum2 gross profit, date.
Rows monthReportRows(const QSqlDatabase &db, QDate from, QDate to);
// One row per goods item sold in the range on receipts with a cost above
// zero, best-selling first: goods_no, name, class_name, price, sum3
// (quantity, whole and split units alike). Lines of deleted goods drop out.
Rows rankingRows(const QSqlDatabase &db, QDate from, QDate to);
// One row per month of the year with receipts: yue (1..12), sum1, sum2.
Rows yearReportRows(const QSqlDatabase &db, int year);

// The low-stock report's goods: every item whose stock is at or below the
// threshold (all goods columns, size included).
Rows lowStockRows(const QSqlDatabase &db, int threshold);
// setting.low_warning, or 3 when it is empty.
int lowStockThreshold(const QSqlDatabase &db);

// The reports' `month` text: "2012年03月" when both dates lie in one month,
// else "2012年03月-2012年04月".
QString monthLabel(QDate from, QDate to);
// The year of the yearly page's list: "本年度" is the year of `today`; any
// other entry must be a whole number.
inline const QString kThisYear = QStringLiteral("本年度");
std::optional<int> yearOfEntry(const QString &entry, QDate today);
inline const QString kYearError = QStringLiteral("年份必须为4位数字");

}  // namespace analysis
