#include "backdesk/analysis/salesstats.h"

#include "common/moneytext.h"
#include "store/sql.h"

#include <QMap>


namespace analysis {

void StatTableModel::setTable(Table t)
{
    beginResetModel();
    m_t = std::move(t);
    endResetModel();
}

int StatTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_t.rows.size());
}

int StatTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_t.captions.size());
}

QVariant StatTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_t.rows.size() || index.column() >= m_t.captions.size())
        return {};
    const QVariant &v = m_t.rows[index.row()].value(index.column());
    const bool money = m_t.moneyColumns.contains(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (v.isNull())
            return QString();
        return money ? moneyHash(Money::fromRaw(v.toLongLong())) : v.toString();
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole:
        return money ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant StatTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_t.captions.size())
        return m_t.captions[section];
    return QAbstractTableModel::headerData(section, o, role);
}

namespace {

bool allOperators(const QString &seller)
{
    return seller.isEmpty() || seller == kAllOperators;
}

Table tableOf(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
              const QStringList &captions, const QSet<int> &money)
{
    Table t;
    t.captions = captions;
    t.moneyColumns = money;
    t.rows = readRows(db, statement, values);
    return t;
}

Rows rowsOf(const QSqlDatabase &db, const QString &statement, const QVariantList &values)
{
    // Straight into the rows, without a list of value lists between.
    QStringList names;
    Rows out;
    forEachRow(db, statement, values, [&](const RowView &v) {
        Row r;
        for (int c = 0; c < names.size(); ++c)
            r.insert(names.at(c), v.value(c));
        out << std::move(r);
    }, &names);
    return out;
}

Totals totalsOf(Sql &q)
{
    Totals t;
    if (q.next()) {
        t.takings = q.money(0);
        t.profit = t.takings - q.money(1);
    }
    return t;
}

qint64 wholeOf(Sql &q)
{
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The year as a half-open date range, so that the date index serves it.
QDate yearStart(int year)
{
    return QDate(year, 1, 1);
}

}  // namespace

QStringList operatorChoices(const QSqlDatabase &db)
{
    QStringList out{kAllOperators};
    Sql q(db, QStringLiteral("SELECT seller FROM seller ORDER BY rowid"));
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

Table dayReceipts(const QSqlDatabase &db, QDate day, const QString &seller)
{
    QString s = QStringLiteral(
        "SELECT order_id, card_id, total_money, total_money-total_cost, seller FROM orderlist WHERE date=?");
    QVariantList values{day};
    if (!allOperators(seller)) {
        s += QStringLiteral(" AND seller=?");
        values << seller;
    }
    s += QStringLiteral(" ORDER BY order_id");
    return tableOf(db, s, values,
                   {QStringLiteral("流水号"), QStringLiteral("会员卡"), QStringLiteral("销售额"), QStringLiteral("毛利润"),
                    QStringLiteral("收银员")},
                   {2, 3});
}

Totals dayTotals(const QSqlDatabase &db, QDate day)
{
    Sql q(db, QStringLiteral("SELECT coalesce(sum(total_money),0), coalesce(sum(total_cost),0) FROM orderlist WHERE date=:d"));
    q.bind(QStringLiteral(":d"), day).exec();
    return totalsOf(q);
}

Table rangeReceipts(const QSqlDatabase &db, QDate from, QDate to, const QString &seller)
{
    QString s = QStringLiteral("SELECT order_id, total_money, seller FROM orderlist WHERE date>=? AND date<=?");
    QVariantList values{from, to};
    if (!allOperators(seller)) {
        s += QStringLiteral(" AND seller=?");
        values << seller;
    }
    s += QStringLiteral(" ORDER BY date, order_id");
    return tableOf(db, s, values, {QStringLiteral("流水号"), QStringLiteral("销售额"), QStringLiteral("收银员")}, {1});
}

Money columnSum(const Table &t, const QString &caption)
{
    const int c = t.column(caption);
    Money sum;
    if (c < 0)
        return sum;
    for (const QVariantList &r : t.rows)
        sum += Money::fromRaw(r.value(c).toLongLong());
    return sum;
}

// Sums over more than a day read the day sums the store keeps (a row a day)
// rather than every receipt.
Totals rangeTotals(const QSqlDatabase &db, QDate from, QDate to)
{
    Sql q(db, QStringLiteral("SELECT coalesce(sum(takings),0), coalesce(sum(cost),0) FROM sales_day WHERE date>=:f AND date<=:t"));
    q.bind(QStringLiteral(":f"), from).bind(QStringLiteral(":t"), to).exec();
    return totalsOf(q);
}

Totals yearTotals(const QSqlDatabase &db, int year)
{
    Sql q(db, QStringLiteral("SELECT coalesce(sum(takings),0), coalesce(sum(cost),0) FROM sales_day WHERE date>=:a AND date<:b"));
    q.bind(QStringLiteral(":a"), yearStart(year)).bind(QStringLiteral(":b"), yearStart(year + 1)).exec();
    return totalsOf(q);
}

Rows dayReportReceipts(const QSqlDatabase &db, QDate day)
{
    return rowsOf(db,
                  QStringLiteral("SELECT order_id, date, total_money, total_cost, seller, card_id, Sales_id "
                                 "FROM orderlist WHERE date=? ORDER BY order_id"),
                  {day});
}

QHash<QString, Rows> dayReportLines(const QSqlDatabase &db, QDate day)
{
    const QString statement = QStringLiteral(
        "SELECT d.order_id, d.barcode, g.name AS gname, d.amount, d.unit, d.subtotal "
        "FROM orderlist o JOIN order_detail d ON d.order_id=o.order_id "
        "LEFT JOIN goods g ON g.barcode=d.barcode "
        "WHERE o.date=? ORDER BY d.order_id, d.detail_id");
    QHash<QString, Rows> out;
    for (const Row &r : rowsOf(db, statement, {day}))
        out[r.value(QStringLiteral("order_id")).toString()] << r;
    return out;
}

qint64 dayQuantity(const QSqlDatabase &db, QDate day)
{
    Sql q(db, QStringLiteral("SELECT coalesce(sum(d.amount),0) FROM orderlist o JOIN order_detail d ON d.order_id=o.order_id "
                             "WHERE o.date=:d"));
    q.bind(QStringLiteral(":d"), day).exec();
    return wholeOf(q);
}

qint64 rangeQuantity(const QSqlDatabase &db, QDate from, QDate to)
{
    Sql q(db, QStringLiteral("SELECT coalesce(sum(quantity),0) FROM sales_day WHERE date>=:f AND date<=:t"));
    q.bind(QStringLiteral(":f"), from).bind(QStringLiteral(":t"), to).exec();
    return wholeOf(q);
}

qint64 yearQuantity(const QSqlDatabase &db, int year)
{
    Sql q(db, QStringLiteral("SELECT coalesce(sum(quantity),0) FROM sales_day WHERE date>=:a AND date<:b"));
    q.bind(QStringLiteral(":a"), yearStart(year)).bind(QStringLiteral(":b"), yearStart(year + 1)).exec();
    return wholeOf(q);
}

Rows monthReportRows(const QSqlDatabase &db, QDate from, QDate to)
{
    return rowsOf(db,
                  QStringLiteral("SELECT takings AS sum1, takings-cost AS sum2, date "
                                 "FROM sales_day WHERE date>=? AND date<=? AND receipts>0 ORDER BY date"),
                  {from, to});
}

Rows rankingRows(const QSqlDatabase &db, QDate from, QDate to)
{
    // Lines are added up by barcode first, on short keys, and only then joined
    // with goods: grouping every line by name and class costs twice as much.
    return rowsOf(db,
                  QStringLiteral("SELECT g.goods_no, g.name, g.class_name, g.price, coalesce(sum(s.q),0) AS sum3 "
                                 "FROM (SELECT d.barcode AS barcode, sum(d.amount) AS q "
                                 "FROM orderlist o JOIN order_detail d ON d.order_id=o.order_id "
                                 "WHERE o.total_cost>0 AND o.date>=? AND o.date<=? GROUP BY d.barcode) s "
                                 "JOIN goods g ON g.barcode=s.barcode "
                                 "GROUP BY g.goods_no, g.name, g.class_name, g.price ORDER BY sum3 DESC"),
                  {from, to});
}

Rows yearReportRows(const QSqlDatabase &db, int year)
{
    // The days of a month added up here, from the day sums.
    QMap<int, std::pair<qint64, qint64>> months;  // month -> takings, cost
    forEachRow(db,
               QStringLiteral("SELECT date, takings, cost FROM sales_day WHERE date>=? AND date<? AND receipts>0"),
               {yearStart(year), yearStart(year + 1)}, [&](const RowView &r) {
                   const QByteArrayView date = r.utf8(0);
                   auto &m = months[date.size() >= 7 ? date.sliced(5, 2).toInt() : 0];
                   m.first += r.integer(1);
                   m.second += r.integer(2);
               });
    Rows out;
    for (auto it = months.cbegin(); it != months.cend(); ++it)
        out << Row{{QStringLiteral("yue"), qlonglong(it.key())},
                   {QStringLiteral("sum1"), qlonglong(it->first)},
                   {QStringLiteral("sum2"), qlonglong(it->first - it->second)}};
    return out;
}

Rows lowStockRows(const QSqlDatabase &db, int threshold)
{
    return rowsOf(db, QStringLiteral("SELECT * FROM goods WHERE bamount<=? ORDER BY barcode"), {threshold});
}

int lowStockThreshold(const QSqlDatabase &db)
{
    Sql q(db, QStringLiteral("SELECT low_warning FROM setting LIMIT 1"));
    q.exec();
    if (q.next() && !q.value(0).isNull())
        return q.value(0).toInt();
    return 3;
}

QString monthLabel(QDate from, QDate to)
{
    const QString f = QStringLiteral("yyyy年MM月");
    if (from.year() == to.year() && from.month() == to.month())
        return to.toString(f);
    return from.toString(f) + QLatin1Char('-') + to.toString(f);
}

std::optional<int> yearOfEntry(const QString &entry, QDate today)
{
    if (entry == kThisYear)
        return today.year();
    bool ok = false;
    const int y = entry.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return y;
}

}  // namespace analysis
