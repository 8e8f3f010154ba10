#include "backdesk/analysis/salesstats.h"

#include "common/moneytext.h"
#include "store/sql.h"

#include <QMap>
#include <algorithm>
#include <limits>
#include <string>
#include <thread>
#include <vector>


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
    // Straight into one block of values, without a list per row.
    QStringList names;
    QVariantList cells;
    forEachRow(db, statement, values, [&](const RowView &v) {
        for (int c = 0; c < names.size(); ++c)
            cells << v.value(c);
    }, &names);
    return dataRows(names, std::move(cells));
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

namespace {

// Units sold by barcode: an open-addressed table over the barcodes as the
// store holds them. A month's ranking at a big shop looks up 200,000 goods
// among 100,000 barcodes sold; a node-based map spends most of it on misses.
class SoldByBarcode {
public:
    void add(QByteArrayView barcode, qint64 units)
    {
        if ((m_keys.size() + 1) * 2 > m_slots.size())
            grow();
        const size_t hash = hashOf(barcode);
        const size_t at = slotOf(barcode, hash);
        if (m_slots[at] == kEmpty) {
            m_slots[at] = (quint64(quint32(hash)) << 32) | quint32(m_keys.size());
            m_keys.emplace_back(barcode.data(), size_t(barcode.size()));
            m_units.push_back(units);
        } else {
            m_units[quint32(m_slots[at])] += units;
        }
    }
    // Units sold of `barcode`, or nothing when none of it was sold.
    const qint64 *find(QByteArrayView barcode) const
    {
        if (m_keys.empty())
            return nullptr;
        const quint64 slot = m_slots[slotOf(barcode, hashOf(barcode))];
        return slot == kEmpty ? nullptr : &m_units[quint32(slot)];
    }
    bool empty() const { return m_keys.empty(); }
    size_t size() const { return m_keys.size(); }

private:
    // A slot holds the key's hash (high half), so that a probe past another
    // key rarely reads that key, and its index (low half).
    static constexpr quint64 kEmpty = ~quint64(0);

    static size_t hashOf(QByteArrayView key) { return size_t(qHashBits(key.data(), size_t(key.size()))); }
    size_t slotOf(QByteArrayView key, size_t hash) const
    {
        const size_t mask = m_slots.size() - 1;
        const quint32 tag = quint32(hash);
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const quint64 slot = m_slots[at];
            if (slot == kEmpty)
                return at;
            if (quint32(slot >> 32) == tag) {
                const std::string &k = m_keys[quint32(slot)];
                if (QByteArrayView(k.data(), qsizetype(k.size())) == key)
                    return at;
            }
        }
    }
    void grow()
    {
        m_slots.assign(qMax<size_t>(1024, m_slots.size() * 2), kEmpty);
        const size_t mask = m_slots.size() - 1;
        for (quint32 i = 0; i < m_keys.size(); ++i) {
            const size_t hash = hashOf(QByteArrayView(m_keys[i].data(), qsizetype(m_keys[i].size())));
            size_t at = hash & mask;
            while (m_slots[at] != kEmpty)
                at = (at + 1) & mask;
            m_slots[at] = (quint64(quint32(hash)) << 32) | i;
        }
    }

    std::vector<quint64> m_slots;
    std::vector<std::string> m_keys;
    std::vector<qint64> m_units;
};

// The goods' barcode, goods_no, name and class_name as the store holds
// them, one text for all, and their prices: read on a connection of its own
// while the lines are read, then looked up by the barcodes sold.
class GoodsTexts {
public:
    static constexpr int kTexts = 4;  // barcode, goods_no, name, class_name

    void read(const QSqlDatabase &db)
    {
        forEachRow(db, QStringLiteral("SELECT barcode, goods_no, name, class_name, price FROM goods"), {},
                   [&](const RowView &r) {
                       Row row;
                       for (int c = 0; c < kTexts; ++c) {
                           row.at[c] = qsizetype(m_bytes.size());
                           if (r.isNull(c)) {
                               row.length[c] = -1;
                           } else {
                               const QByteArrayView v = r.utf8(c);
                               row.length[c] = int(v.size());
                               m_bytes.append(v.data(), size_t(v.size()));
                           }
                       }
                       m_rows.push_back(row);
                       m_prices.push_back(r.value(kTexts));
                   });
    }
    size_t size() const { return m_rows.size(); }
    bool isNull(size_t item, int c) const { return m_rows[item].length[c] < 0; }
    QByteArrayView text(size_t item, int c) const
    {
        const Row &row = m_rows[item];
        return row.length[c] < 0 ? QByteArrayView() : QByteArrayView(m_bytes.data() + row.at[c], row.length[c]);
    }
    const QVariant &price(size_t item) const { return m_prices[item]; }

private:
    struct Row {
        qsizetype at[kTexts];
        int length[kTexts];  // -1: Null
    };
    std::string m_bytes;
    std::vector<Row> m_rows;
    std::vector<QVariant> m_prices;
};

}  // namespace

Rows rankingRows(const QSqlDatabase &db, QDate from, QDate to)
{
    // Added up here rather than by the engine, whose grouping sorts every
    // line of the range by barcode and then every item again by its four
    // columns (twice as slow on a month of 130,000 lines). The groups are
    // the same: lines of receipts with a cost above zero summed by barcode,
    // joined with goods by barcode, summed by goods_no, name, class_name and
    // price. Every goods item is read once (a scan costs less than a look-up
    // per item sold), beside the lines.
    GoodsTexts goods;
    SideRead goodsRead(db, [&goods](const QSqlDatabase &side) { goods.read(side); });
    SoldByBarcode sold;
    forEachRow(db,
               QStringLiteral("SELECT d.barcode, d.amount FROM orderlist o JOIN order_detail d ON d.order_id=o.order_id "
                              "WHERE o.total_cost>0 AND o.date>=? AND o.date<=? AND d.barcode IS NOT NULL"),
               {from, to}, [&](const RowView &r) { sold.add(r.utf8(0), r.integer(1)); });
    goodsRead.wait();
    if (sold.empty())
        return {};

    struct Item {
        size_t hash;
        qint64 units;
        size_t goods;  // its row in `goods`
    };
    std::vector<Item> items;
    items.reserve(sold.size());
    for (size_t g = 0; g < goods.size(); ++g) {
        const qint64 *units = sold.find(goods.text(g, 0));
        if (!units)
            continue;
        size_t h = 0;
        for (int c = 1; c < GoodsTexts::kTexts; ++c) {
            const QByteArrayView text = goods.text(g, c);
            h = qHashMulti(h, goods.isNull(g, c), qHashBits(text.data(), size_t(text.size())));
        }
        const QVariant &price = goods.price(g);
        h = qHashMulti(h, price.isNull(), price.toLongLong());
        items.push_back({h, *units, g});
    }
    const auto sameValues = [&](const Item &a, const Item &b) {
        for (int c = 1; c < GoodsTexts::kTexts; ++c) {
            if (goods.isNull(a.goods, c) != goods.isNull(b.goods, c) || goods.text(a.goods, c) != goods.text(b.goods, c))
                return false;
        }
        return goods.price(a.goods) == goods.price(b.goods);
    };

    // Items of the same four values (two barcodes of one product) are one
    // row, as the engine's GROUP BY makes them.
    constexpr qint64 kMerged = std::numeric_limits<qint64>::min();
    std::vector<quint32> byHash(items.size());
    for (quint32 i = 0; i < byHash.size(); ++i)
        byHash[i] = i;
    std::sort(byHash.begin(), byHash.end(), [&](quint32 a, quint32 b) {
        return items[a].hash != items[b].hash ? items[a].hash < items[b].hash : a < b;
    });
    for (size_t k = 0; k < byHash.size();) {
        size_t end = k + 1;
        while (end < byHash.size() && items[byHash[end]].hash == items[byHash[k]].hash)
            ++end;
        for (size_t a = k; a < end; ++a) {
            Item &first = items[byHash[a]];
            for (size_t b = a + 1; first.units != kMerged && b < end; ++b) {
                Item &other = items[byHash[b]];
                if (other.units != kMerged && sameValues(first, other)) {
                    first.units += other.units;
                    other.units = kMerged;
                }
            }
        }
        k = end;
    }
    // Best-selling first; equal ones in the goods' order.
    std::vector<std::pair<qint64, quint32>> ranked;
    ranked.reserve(items.size());
    for (quint32 i = 0; i < items.size(); ++i) {
        if (items[i].units != kMerged)
            ranked.emplace_back(-items[i].units, i);
    }
    std::sort(ranked.begin(), ranked.end());
    // The cells in two halves at once: a hundred thousand items' texts made
    // in the order of their rank are mostly misses in the cache.
    constexpr qsizetype kColumns = 5;  // goods_no, name, class_name, price, units
    QVariantList cells(qsizetype(ranked.size()) * kColumns);
    QVariant *const out = cells.data();
    const auto fill = [&](size_t from, size_t to) {
        // A shop has a few dozen classes: one text each, shared by its items.
        QHash<QByteArray, QVariant> classes;
        const auto classOf = [&](QByteArrayView v) {
            const auto known = classes.constFind(QByteArray::fromRawData(v.data(), v.size()));
            if (known != classes.constEnd())
                return *known;
            return *classes.insert(v.toByteArray(), QString::fromUtf8(v));
        };
        for (size_t r = from; r < to; ++r) {
            const Item &item = items[ranked[r].second];
            QVariant *cell = out + r * kColumns;
            for (int c = 1; c <= 3; ++c) {
                const QByteArrayView text = goods.text(item.goods, c);
                *cell++ = goods.isNull(item.goods, c) ? QVariant() : c == 3 ? classOf(text) : QVariant(QString::fromUtf8(text));
            }
            *cell++ = goods.price(item.goods);
            *cell = QVariant(item.units);
        }
    };
    if (ranked.size() < 10000) {
        fill(0, ranked.size());
    } else {
        const size_t half = ranked.size() / 2;
        std::thread other(fill, half, ranked.size());
        fill(0, half);
        other.join();
    }
    return dataRows({QStringLiteral("goods_no"), QStringLiteral("name"), QStringLiteral("class_name"), QStringLiteral("price"),
                     QStringLiteral("sum3")},
                    std::move(cells));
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
