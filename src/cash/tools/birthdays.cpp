/*
 * Builds the birthday reminder's texts and its table model. today() fills the Gregorian text,
 * fills the lunar one only when lunar::inRange accepts the date, and joins both into the heading.
 * MemberList::refresh matches both texts against the member table in one query and resets the
 * model with the rows. The column order is kColumns, tied to the Column enum by the
 * static_asserts. data shows the Lunar and Status columns as check boxes and the rest as text.
 */
#include "cash/tools/birthdays.h"

#include "calendar/lunarcalendar.h"
#include "calendar/transdate.h"
#include "store/sql.h"

namespace birthdays {

namespace {

// Same order as the Column enum: the select reads these names in this order, so a value's index in
// a row equals its Column.
const char *const kColumns[] = {"card_id", "name", "tel", "birthday", "lunar", "addup", "exchange",
                                "buy_times", "discount", "fromdate", "enddate", "addr", "email",
                                "status", "remark"};
const char16_t *const kCaptions[] = {u"卡号", u"姓名", u"电话", u"生日", u"农历", u"积分总数",
                                     u"已兑换积分", u"消费次数", u"折扣", u"开始日期", u"有效日期",
                                     u"地址", u"邮箱", u"状态", u"备注"};
static_assert(std::size(kColumns) == MemberList::ColumnCount);
static_assert(std::size(kCaptions) == MemberList::ColumnCount);

// These two columns hold flags (nonzero means set) and are shown only as a check state, never as
// text.
bool isTick(int column) { return column == MemberList::Lunar || column == MemberList::Status; }

}  // namespace

QString dayText(int month, int day)
{
    return QString::number(month) + QStringLiteral("月") + QString::number(day) + QStringLiteral("日");
}

Today today(TTransDate &calendar, QDate date)
{
    Today t;
    t.gregorian = dayText(date.month(), date.day());
    // The calendar must hold the date before LunarDate() is read on the next line.
    calendar.setDate(date);
    if (lunar::inRange(date))
        t.lunar = dayText(calendar.LunarDate()->lMonth(), calendar.LunarDate()->lDay());
    t.dayLine = QStringLiteral("今日日期:公历") + t.gregorian + QStringLiteral("（农历") + t.lunar
                + QStringLiteral("）以下会员生日：");
    return t;
}

QString countMessage(int members)
{
    return QStringLiteral("今日") + QString::number(members) + QStringLiteral("位会员过生日");
}

int MemberList::refresh(const QSqlDatabase &db, const QString &gregorian, const QString &lunar)
{
    // Joins the names with commas, e.g. "card_id,name,tel,…"; the first name sees an empty string
    // and gets no leading comma.
    QString columns;
    for (const char *c : kColumns)
        columns += (columns.isEmpty() ? QString() : QStringLiteral(",")) + QLatin1String(c);
    // A null text equals nothing: no lunar birthday matches then.
    QList<QVariantList> rows = readRows(db,
                                        QStringLiteral("select ") + columns
                                            + QStringLiteral(" from member where (birthday=? and coalesce(lunar,0)=0)"
                                                             " or (birthday=? and lunar<>0)"),
                                        {gregorian, lunar.isEmpty() ? QVariant() : QVariant(lunar)});
    // The rows are read before the reset begins, so a StoreError from readRows leaves the model
    // and its views as they were.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    return int(m_rows.size());
}

void MemberList::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int MemberList::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int MemberList::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant MemberList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // Each row holds exactly ColumnCount values because the select lists kColumns, so the column
    // index is always in range.
    const QVariant v = m_rows.at(index.row()).at(index.column());
    if (isTick(index.column())) {
        if (role == Qt::CheckStateRole)
            return v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole)
        return v.isNull() ? QVariant() : QVariant(v.toString());
    return {};
}

QVariant MemberList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf16(kCaptions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace birthdays
