/*
 * Serves the member register as an editable table. m_rows holds the id of every listed member and
 * fetches their values in blocks through readMembers. Edits go to a single pending row: a copy of
 * the stored row plus the set of columns changed. Moving to another row, inserting, removing or
 * calling submitPending writes just those columns with insertMember or updateMember, then reads
 * the row back. A refused write leaves the row pending and emits refused. select and revertPending
 * drop the pending edits, and read-only mode removes the edit flags and makes setData refuse.
 */
#include "backdesk/members/membermodel.h"
#include "common/ansitext.h"
#include "backdesk/members/points.h"

#include <cmath>

namespace backdesk::members {

namespace {

// Column groups that choose how a cell is shown, edited and parsed.
bool isYesNo(int c) { return c == Status || c == Lunar; }
bool isWhole(int c) { return c == Discount || c == BuyTimes || c == Exchange; }
bool isDate(int c) { return c == Fromdate || c == Enddate; }

QVariantList blankRow()
{
    // Every column starts Null; the defaults below only fill the display, since insertMember
    // receives just the columns actually edited.
    QVariantList v;
    for (int c = 0; c < ColumnCount; ++c)
        v << QVariant();
    // What the store gives a new member, shown before it is posted.
    v[Discount] = 100;
    v[Status] = 1;
    v[Lunar] = 0;
    v[Exchange] = 0;
    v[BuyTimes] = 0;
    return v;
}

}  // namespace

// m_rows is given a reader that fetches member values for a list of ids from m_db.
MemberTableModel::MemberTableModel(const QSqlDatabase &db, QObject *parent)
    : QAbstractTableModel(parent), m_db(db), m_rows([this](const QList<qint64> &ids) { return readMembers(m_db, ids); })
{
}

void MemberTableModel::select()
{
    // The rows kept so far go first, so two lists are never held at once.
    m_rows.clearKept();
    // listMemberIds runs before beginResetModel, so if it throws, the views never see a reset.
    QList<qint64> ids = listMemberIds(m_db, m_filter);
    beginResetModel();
    // Pending edits are dropped, not written.
    clearPending();
    m_rows.reset(std::move(ids));
    endResetModel();
}

std::optional<MemberRow> MemberTableModel::readAt(int row) const
{
    // The pending row comes from its edited copy, so views show unsaved values, and a new row with
    // no stored id is never read.
    if (row == m_pending)
        return m_pendingRow;
    try {
        QVariantList values = m_rows.values(row);
        // A result of the wrong width counts as unreadable.
        if (values.size() == ColumnCount)
            return MemberRow{m_rows.id(row), std::move(values)};
    } catch (const StoreError &e) {
        // A read failure is only logged, so no exception escapes from a view's data call.
        qWarning("members: cannot read rows: %s", e.what());
    }
    return std::nullopt;
}

MemberRow MemberTableModel::memberAt(int row) const
{
    if (std::optional<MemberRow> r = readAt(row))
        return *r;
    // An unreadable row is shown as all-Null cells.
    return MemberRow{m_rows.id(row), QVariantList(ColumnCount)};
}

void MemberTableModel::setReadOnly(bool on)
{
    if (m_readOnly == on)
        return;
    m_readOnly = on;
    // An empty role list means every role of every cell, so views refresh after the edit mode
    // changes.
    if (m_rows.size() > 0)
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, ColumnCount - 1), {});
}

QString MemberTableModel::cardAt(int row) const
{
    // A row out of range gives an empty string without reaching m_rows.
    return row >= 0 && row < m_rows.size() ? memberAt(row).values.at(CardId).toString() : QString();
}

int MemberTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int MemberTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MemberTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // Other roles return before memberAt, so a font or tooltip query never reads the store.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole && role != Qt::TextAlignmentRole)
        return {};
    const int c = index.column();
    const QVariant v = memberAt(index.row()).values.at(c);
    switch (role) {
    case Qt::DisplayRole:
        // Yes/no columns show only their check box, with no text.
        if (isYesNo(c) || v.isNull())
            return {};
        if (c == Addup)
            return QString::number(wholePoints(v));
        if (isDate(c))
            return v.toString().left(10);
        return v.toString();
    case Qt::EditRole:
        // Null stays Null: the export writes an empty cell for it.
        if (v.isNull())
            return {};
        if (c == Addup)
            return v.toDouble();
        if (isWhole(c))
            return v.toInt();
        if (isDate(c))
            return dateFromSql(v);
        if (isYesNo(c))
            return v.toInt() != 0;
        return v.toString();
    case Qt::CheckStateRole:
        if (isYesNo(c))
            return v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (c == Addup || isWhole(c))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant MemberTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnCaption(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags MemberTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Read-only keeps the base flags, so cells stay selectable but cannot be edited or checked.
    if (!index.isValid() || m_readOnly)
        return f;
    // Yes/no cells toggle through the check box instead of an editor.
    return f | (isYesNo(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool MemberTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || m_readOnly)
        return false;
    const int c = index.column();
    QVariant stored;
    if (isYesNo(c)) {
        if (role != Qt::CheckStateRole && role != Qt::EditRole)
            return false;
        // A check box sends a Qt::CheckState number, while an editor or paste sends something
        // convertible to bool. Both end up as 0 or 1.
        stored = role == Qt::CheckStateRole ? int(value.toInt() == Qt::Checked) : int(value.toBool());
    } else {
        if (role != Qt::EditRole)
            return false;
        const QString text = value.toString().trimmed();
        // Blank text clears a column to Null, except the card number, which is handled below.
        if (text.isEmpty() && c != CardId) {
            stored = QVariant();
        } else if (c == Addup || isWhole(c)) {
            bool ok = false;
            if (c == Addup) {
                // Whole points within range: toDouble took "inf", "nan" and 1e300.
                const std::optional<qint64> n = pointsFromText(text);
                ok = n.has_value();
                stored = double(n.value_or(0));
            } else {
                // toInt refuses text such as "12.5" or "3e2" for the whole-number columns.
                const int n = value.toString().trimmed().toInt(&ok);
                stored = n;
            }
            if (!ok && c == Addup) {
                emit refused(QStringLiteral("“%1”须填写%2到%3之间的整数。")
                                 .arg(columnCaption(c)).arg(-kMaxPoints).arg(kMaxPoints));
                return false;
            }
            if (!ok) {
                emit refused(QStringLiteral("“%1”须填写数字。").arg(columnCaption(c)));
                return false;
            }
        } else if (isDate(c)) {
            // A QDate from a date editor is used as is, and anything else goes through
            // dateFromSql. Blank text has already become Null above.
            const QDate d = value.metaType().id() == QMetaType::QDate ? value.toDate() : dateFromSql(value);
            if (!d.isValid()) {
                emit refused(QStringLiteral("“%1”须填写日期，如 2024-12-31。").arg(columnCaption(c)));
                return false;
            }
            stored = sqlDate(d);
        } else if (c == CardId) {
            // Card numbers are kept in capitals; an empty one is refused at posting.
            stored = text.isEmpty() ? QVariant() : QVariant(ansi::withoutControls(text).toUpper());
        } else {
            // Other text columns take the value untrimmed, passed through ansi::withoutControls.
            stored = ansi::withoutControls(value.toString());
        }
    }
    // Editing another row first posts the pending one. If the store refuses, this edit is dropped
    // and the old row stays pending.
    if (!leavePendingFor(index.row()))
        return false;
    // The first edit of a row copies its current values as the base; a row that cannot be read
    // takes no edits.
    if (m_pending < 0) {
        const std::optional<MemberRow> shown = readAt(index.row());
        if (!shown)
            return false;  // the row could not be read
        m_original = *shown;
        m_pending = index.row();
        m_pendingNew = false;
        m_pendingRow = m_original;
        m_changed.clear();
    }
    m_pendingRow.values[c] = stored;
    // Only the columns in m_changed reach the store in submitPending.
    m_changed.insert(c);
    emit dataChanged(index, index);
    return true;
}

bool MemberTableModel::leavePendingFor(int row)
{
    if (m_pending < 0 || m_pending == row)
        return true;
    return submitPending();
}

bool MemberTableModel::submitPending()
{
    if (m_pending < 0)
        return true;
    MemberRow &r = m_pendingRow;
    QMap<int, QVariant> changed;
    for (int c : std::as_const(m_changed))
        changed.insert(c, r.values.at(c));
    try {
        // A new row gets its id from insertMember, and that id is then used to read it back.
        if (m_pendingNew)
            r.rowid = insertMember(m_db, changed);
        else
            updateMember(m_db, r.rowid, changed);
        // The row read back brings in what the store fills in or changes. When the rowid returned
        // differs, the edited values are kept.
        const MemberRow fresh = memberByRowid(m_db, r.rowid);
        if (fresh.rowid == r.rowid)
            r = fresh;
    } catch (const StoreError &e) {
        emit refused(refusalText(e));
        return false;
    }
    // m_rows takes the new id and the fresh values, so the next display of the row needs no store
    // read.
    const int row = m_pending;
    m_rows.replace(row, r.rowid);
    m_rows.put(r.rowid, r.values);
    clearPending();
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return true;
}

void MemberTableModel::revertPending()
{
    if (m_pending < 0)
        return;
    const int row = m_pending;
    // An unposted new row has nothing in the store, so reverting removes it from the list.
    if (m_pendingNew) {
        beginRemoveRows({}, row, row);
        m_rows.remove(row);
        clearPending();
        endRemoveRows();
        return;
    }
    clearPending();
    // A stored row simply shows its stored values again.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

bool MemberTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // Only one row at a time, because there is a single pending slot.
    if (parent.isValid() || count != 1 || row < 0 || row > m_rows.size())
        return false;
    // The current pending row is posted first; if that is refused, no row is added.
    if (!submitPending())
        return false;
    beginInsertRows({}, row, row);
    // The new row has no store id until submitPending replaces it with the one from insertMember.
    m_rows.insert(row, 0);
    m_pendingRow = MemberRow{0, blankRow()};
    m_pending = row;
    m_pendingNew = true;
    m_changed.clear();
    endInsertRows();
    return true;
}

bool MemberTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > m_rows.size())
        return false;
    // A pending row outside the range is stored first; one inside goes with it.
    if (m_pending >= 0 && (m_pending < row || m_pending >= row + count) && !submitPending())
        return false;
    try {
        // The deletions share one Transaction, committed only after all of them have run.
        Transaction tx(m_db);
        for (int i = row; i < row + count; ++i)
            if (!(i == m_pending && m_pendingNew))
                deleteMember(m_db, m_rows.id(i));
        tx.commit();
    } catch (const StoreError &e) {
        emit refused(refusalText(e));
        return false;
    }
    beginRemoveRows({}, row, row + count - 1);
    // Each removal at the same index shifts the rest up, so count removals drop the whole range.
    for (int i = 0; i < count; ++i)
        m_rows.remove(row);
    // A pending row outside the range was posted above, so any pending row left lies inside the
    // range and goes with it.
    clearPending();
    endRemoveRows();
    return true;
}

void MemberTableModel::clearPending()
{
    // -1 is the value that every "m_pending < 0" test reads as nothing pending.
    m_pending = -1;
    m_pendingNew = false;
    m_changed.clear();
    m_original = {};
    m_pendingRow = {};
}

}  // namespace backdesk::members
