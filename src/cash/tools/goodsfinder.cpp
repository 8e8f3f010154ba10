#include "cash/tools/goodsfinder.h"

#include "common/moneytext.h"
#include "store/sql.h"

#include <QSqlRecord>

namespace goodsfinder {

namespace {

const char *const kColumns[] = {"barcode", "goods_no", "name", "size", "class_name", "price", "price2",
                                "bamount", "sold", "bunit", "sunit", "samount", "sprice", "btos", "pihao",
                                "piwen", "youxiaoqi", "changjia", "ifaddup", "ifdis", "in_date", "remark"};
const char *const kCaptions[] = {"条码", "货号", "名称", "规格", "类别", "零售价", "会员价", "库存数量",
                                 "已售出", "单位", "拆零单位", "拆零库存", "拆零价格", "拆零X", "批号",
                                 "批文", "有效期", "生产厂家", "参与积分", "参与打折", "更新日期", "备注"};
static_assert(std::size(kColumns) == GoodsList::ColumnCount && std::size(kCaptions) == GoodsList::ColumnCount);

// The three searches, one per column; the column names are fixed here.
const QString kFuzzy[] = {
    QStringLiteral("SELECT * FROM goods WHERE barcode LIKE :p ESCAPE '\\' ORDER BY rowid"),
    QStringLiteral("SELECT * FROM goods WHERE goods_no LIKE :p ESCAPE '\\' ORDER BY rowid"),
    QStringLiteral("SELECT * FROM goods WHERE name LIKE :p ESCAPE '\\' ORDER BY rowid"),
};
const QString kExact[] = {
    QStringLiteral("SELECT * FROM goods WHERE barcode=:p ORDER BY rowid"),
    QStringLiteral("SELECT * FROM goods WHERE goods_no=:p ORDER BY rowid"),
    QStringLiteral("SELECT * FROM goods WHERE name=:p ORDER BY rowid"),
};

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
    const QString value = fuzzy ? likeContaining(text) : text;
    QList<QVariantList> rows;
    for (const QString &statement : fuzzy ? kFuzzy : kExact) {
        Sql q(db, statement);
        q.bind(QStringLiteral(":p"), value).exec();
        const QSqlRecord rec = q.query().record();
        while (q.next()) {
            QVariantList row;
            for (const char *col : kColumns) {
                // An older store may lack a column: it shows empty.
                const int i = rec.indexOf(QString::fromLatin1(col));
                row << (i < 0 ? QVariant() : q.value(i));
            }
            rows << row;
        }
        if (!rows.isEmpty())
            break;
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
