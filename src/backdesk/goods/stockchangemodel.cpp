/*
 * Loads every stock-change record, joined with its goods name, into memory and serves the records
 * as a six-column read-only table. select reads the whole result before it touches the model, then
 * swaps the rows in between beginResetModel and endResetModel. A query that throws therefore
 * leaves the previous rows and the views unchanged. changeId maps a grid row back to the record
 * key, for deletion.
 */
#include "backdesk/goods/stockchangemodel.h"

#include "store/sql.h"
#include "store/store.h"

namespace goods {

StockChangeModel::StockChangeModel(const QSqlDatabase &db, QObject *parent) : QAbstractTableModel(parent), m_connection(db.connectionName()) {}

void StockChangeModel::select()
{
    // The connection is fetched by name without being opened. The left join keeps records whose
    // code has no goods row; their name comes back Null and reads as empty.
    Sql q(QSqlDatabase::database(m_connection, false), QStringLiteral("SELECT c.change_id,c.barcode,g.name,c.amount,c.reason,c.change_date,c.remark"
                               " FROM goodschange c LEFT JOIN goods g ON g.barcode=c.barcode ORDER BY c.change_id"));
    q.exec();
    QList<Row> rows;
    while (q.next()) {
        Row r;
        r.id = q.value(0).toLongLong();
        r.barcode = q.value(1).toString();
        // The looked-up name holds 30 characters.
        r.name = q.value(2).toString().left(30);
        // The amount is kept as the QVariant read, so it is displayed as stored.
        r.amount = q.value(3);
        r.reason = q.value(4).toString();
        r.date = dateFromSql(q.value(5));
        // The stored remark goes through store::stockChangeRemarkText before it is shown.
        r.remark = store::stockChangeRemarkText(q.value(6).toString());
        rows << r;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

qint64 StockChangeModel::changeId(int row) const
{
    // Rows out of range, including -1 when nothing is selected, give 0.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : 0;
}

int StockChangeModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StockChangeModel::columnCount(const QModelIndex &parent) const
{
    // Six shown columns; the record id is held in Row but is not a column.
    return parent.isValid() ? 0 : 6;
}

QVariant StockChangeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &r = m_rows.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return r.barcode;
        case 1: return r.name;
        case 2: return r.amount;
        case 3: return r.reason;
        // An invalid or Null date shows as empty text.
        case 4: return r.date.isValid() ? sqlDate(r.date) : QString();
        case 5: return r.remark;
        }
    }
    // Only the amount column is right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() == 2)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant StockChangeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char16_t *const captions[] = {u"条形码", u"名称", u"数量", u"异动原因", u"异动日期", u"备注"};
    // Other roles, the vertical header and out-of-range sections go to the base class.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= 6)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf16(captions[section]);
}

}  // namespace goods
