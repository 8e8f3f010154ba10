#include "cash/tools/goodsfinder.h"

#include "common/moneytext.h"
#include "store/sql.h"


namespace goodsfinder {

namespace {

const char *const kColumns[] = {"barcode", "goods_no", "name", "size", "class_name", "price", "price2",
                                "bamount", "sold", "bunit", "sunit", "samount", "sprice", "btos", "pihao",
                                "piwen", "youxiaoqi", "changjia", "ifaddup", "ifdis", "in_date", "remark"};
const char *const kCaptions[] = {"条码", "货号", "名称", "规格", "类别", "零售价", "会员价", "库存数量",
                                 "已售出", "单位", "拆零单位", "拆零库存", "拆零价格", "拆零X", "批号",
                                 "批文", "有效期", "生产厂家", "参与积分", "参与打折", "更新日期", "备注"};
static_assert(std::size(kColumns) == GoodsList::ColumnCount && std::size(kCaptions) == GoodsList::ColumnCount);

// The fuzzy search reads the table once: every row that holds the text in
// any of the three columns, with a mark per column (LIKE '%…%' cannot use an
// index, so three passes would read 50,000 rows three times). The exact one
// looks up each column's index in turn.
const QString kFuzzy = QStringLiteral(
    "SELECT *, barcode LIKE ?1 ESCAPE '\\', goods_no LIKE ?1 ESCAPE '\\', name LIKE ?1 ESCAPE '\\' FROM goods"
    " WHERE barcode LIKE ?1 ESCAPE '\\' OR goods_no LIKE ?1 ESCAPE '\\' OR name LIKE ?1 ESCAPE '\\'"
    " ORDER BY rowid");
const QString kExact[] = {
    QStringLiteral("SELECT * FROM goods WHERE barcode=? ORDER BY rowid"),
    QStringLiteral("SELECT * FROM goods WHERE goods_no=? ORDER BY rowid"),
    QStringLiteral("SELECT * FROM goods WHERE name=? ORDER BY rowid"),
};

// The list's columns out of a row of the goods table (an older store may
// lack a column: it shows empty).
QVariantList listRow(const QVariantList &row, const QList<int> &at)
{
    QVariantList out;
    out.reserve(at.size());
    for (int i : at)
        out << (i < 0 ? QVariant() : row.at(i));
    return out;
}

QList<int> columnPositions(const QStringList &names)
{
    QList<int> at;
    for (const char *col : kColumns)
        at << int(names.indexOf(QString::fromLatin1(col)));
    return at;
}

QString likeContaining(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

}  // namespace

int GoodsList::search(const QSqlDatabase &db, const QString &text, bool fuzzy)
{
    if (text.trimmed().isEmpty())
        return -1;
    QList<QVariantList> rows;
    QStringList names;
    if (fuzzy) {
        const QList<QVariantList> read = readRows(db, kFuzzy, {likeContaining(text)}, &names);
        const QList<int> at = columnPositions(names);
        const qsizetype marks = names.size() - 3;  // barcode, goods_no, name
        // The first column in that order that holds the text decides.
        for (int step = 0; step < 3 && rows.isEmpty(); ++step)
            for (const QVariantList &r : read)
                if (r.at(marks + step).toInt() != 0)
                    rows << listRow(r, at);
    } else {
        for (const QString &statement : kExact) {
            const QList<QVariantList> read = readRows(db, statement, {text}, &names);
            const QList<int> at = columnPositions(names);
            for (const QVariantList &r : read)
                rows << listRow(r, at);
            if (!rows.isEmpty())
                break;
        }
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
    return int(m_rows.size());
}

void GoodsList::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString GoodsList::barcodeAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row][Barcode].toString() : QString();
}

int GoodsList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GoodsList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GoodsList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QVariant &v = m_rows[index.row()][index.column()];
    if (role == Qt::UserRole)
        return v;
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case Price: case Price2: case SPrice: case BAmount: case Sold: case SAmount: case BtoS:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Price:
    case Price2:
    case SPrice:
        return v.isNull() ? QString() : moneyYuan(Money::fromRaw(v.toLongLong()));
    case IfAddup:
    case IfDis:
        return v.isNull() ? QString() : v.toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return v.toString();
    }
}

QVariant GoodsList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(kCaptions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString countText(int rows)
{
    return QString::number(rows) + QStringLiteral("项结果符合查询要求");
}

}  // namespace goodsfinder
