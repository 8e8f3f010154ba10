/*
 * Supplies the day's takings view: the list of cashier names, a table model of one day's receipts
 * with their money total and goods count, and the printable daily summary. ReceiptList::query runs
 * two queries with the same date and optional cashier filter. The first reads the receipt rows and
 * sums total_money; the second sums order_detail amounts. The results are then swapped in under
 * one model reset. summary builds the printed text as ANSI-encoded lines after ESC @ and a CRLF.
 */
#include "cash/tools/takings.h"

#include "common/ansitext.h"
#include "common/moneytext.h"
#include "store/sql.h"

namespace takings {

QStringList cashierNames(const QSqlDatabase &db)
{
    // Ordering by rowid keeps the names in insertion order.
    Sql q(db, QStringLiteral("SELECT seller FROM seller ORDER BY rowid"));
    q.exec();
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void ReceiptList::query(const QSqlDatabase &db, QDate day, const QString &cashier)
{
    // An empty cashier or kAllCashiers means no filter. The same filter text goes into both
    // queries, so the goods count covers exactly the listed receipts.
    const bool all = cashier.isEmpty() || cashier == kAllCashiers;
    const QString filter = all ? QString() : QStringLiteral(" AND o.seller=:s");
    Sql rows(db, QStringLiteral("SELECT o.order_id, o.total_money, o.card_id, o.Sales_id, o.seller FROM orderlist o"
                                " WHERE o.date=:d") + filter + QStringLiteral(" ORDER BY o.rowid"));
    rows.bind(QStringLiteral(":d"), day);
    if (!all)
        rows.bind(QStringLiteral(":s"), cashier);
    rows.exec();
    QList<QVariantList> list;
    Money total;
    while (rows.next()) {
        list << QVariantList{rows.value(0), rows.value(1), rows.value(2), rows.value(3), rows.value(4)};
        // The total is accumulated in Money from column 1 while the rows are read.
        total += rows.money(1);
    }

    Sql units(db, QStringLiteral("SELECT sum(d.amount) FROM order_detail d INNER JOIN orderlist o"
                                 " ON d.order_id=o.order_id WHERE o.date=:d") + filter);
    units.bind(QStringLiteral(":d"), day);
    if (!all)
        units.bind(QStringLiteral(":s"), cashier);
    units.exec();
    // SUM over no rows gives NULL, which is shown as an empty goods count rather than 0.
    const QVariant sum = units.next() ? units.value(0) : QVariant();

    // All three fields change inside one reset, so views never mix old rows with new totals.
    beginResetModel();
    m_rows = list;
    m_total = total;
    m_goodsCount = sum.isNull() ? QString() : QString::number(sum.toLongLong());
    endResetModel();
}

int ReceiptList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReceiptList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReceiptList::data(const QModelIndex &index, int role) const
{
    // A row past the end returns an empty value.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QVariant &v = m_rows[index.row()][index.column()];
    // UserRole returns the raw stored value, for example total_money as its raw integer.
    if (role == Qt::UserRole)
        return v;
    if (role == Qt::TextAlignmentRole && index.column() == TotalMoney)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // total_money is held as raw Money. NULL shows as empty, and any other value is formatted by
    // moneyHash.
    if (index.column() == TotalMoney)
        return v.isNull() ? QString() : moneyHash(Money::fromRaw(v.toLongLong()));
    return v.toString();
}

QVariant ReceiptList::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const captions[] = {"流水号", "销售额", "会员卡", "销售人员", "收银员"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(captions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QByteArray summary(QDate day, QTime now, const QString &cashier, const QString &count,
                   const QString &goodsCount, const QString &money)
{
    // The dividing rule is 32 dashes wide.
    const QString rule(32, QLatin1Char('-'));
    const QString blank(1, QLatin1Char(' '));
    // A leading yuan sign is stripped, so the sales line shows the bare amount.
    const QString amount = money.startsWith(kYuanSign) ? money.mid(1) : money;
    const QStringList lines = {
        QStringLiteral("            日小结"),
        rule,
        QStringLiteral("打印日期:") + day.toString(QStringLiteral("yyyy-MM-dd")),
        QStringLiteral("打印时间:") + now.toString(QStringLiteral("hh:mm:ss")),
        QStringLiteral("收银员:") + cashier,
        rule,
        QStringLiteral("本日销售单数：") + count,
        QStringLiteral("销售商品数量：") + goodsCount,
        QStringLiteral("本日销售额：") + amount,
        blank, blank,
        QStringLiteral("签字："),
        blank, blank, blank, blank,
    };
    // Each line is encoded with ansi::encode and ends with CRLF. The trailing blank lines leave
    // room after 签字.
    QByteArray out("\x1b\x40\r\n");
    for (const QString &line : lines)
        out += ansi::encode(line) + "\r\n";
    return out;
}

}  // namespace takings
