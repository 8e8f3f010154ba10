/*
 * Implements the goods grid model and its filters: a filter holds a parameterized condition, and
 * select() lists only the matching rowids, in order. Row values are then read in blocks through
 * RowBlocks as the grid asks for them. Edits live in m_edits, keyed by the row's id (new rows have
 * negative ids), until submitRow writes them with INSERT or UPDATE. Price and stock corrections
 * are journaled in the same transaction as the write. toStore turns edited values into stored
 * forms (raw money units, SQL date text, 0/1), and data() turns them back. setFilter and setSort
 * only take effect at the next select(), which also drops pending edits.
 */
#include "backdesk/goods/goodsmodel.h"
#include "common/ansitext.h"

#include "common/moneytext.h"
#include "store/journal.h"

#include <QSqlError>
#include <QStringList>
#include <optional>

namespace goods {

namespace {

// Corrections the journal keeps: the prices and the stock of a goods row.
QString correctionKind(const char *field)
{
    // Matched by exact column name. Any other column yields an empty kind, which submitRow takes
    // to mean the change is not journaled.
    static const QStringList prices = {QStringLiteral("price"), QStringLiteral("price2"), QStringLiteral("sprice"),
                                       QStringLiteral("costprice")};
    static const QStringList stock = {QStringLiteral("bamount"), QStringLiteral("samount")};
    const QString name = QLatin1String(field);
    if (prices.contains(name))
        return journal::kPriceChange;
    if (stock.contains(name))
        return journal::kStockChange;
    return QString();
}

int fieldIndex(const QString &name)
{
    // Returns the position within every goods field, in goodsFields order, which is how
    // Row::stored and Row::current are laid out; it is not a grid column. It returns -1 for an
    // unknown name.
    const auto fields = goodsFields();
    for (int i = 0; i < int(fields.size()); ++i)
        if (name == QLatin1String(fields[i].name))
            return i;
    return -1;
}

QString allColumns()
{
    // Same order as goodsFields, so after the leading rowid the i-th value of a block read lands
    // at Row index i.
    QStringList names;
    for (const Field &f : goodsFields())
        names << QLatin1String(f.name);
    return names.join(QLatin1Char(','));
}

// LIKE pattern that finds `text` anywhere, its own wildcards taken literally.
QString containsPattern(const QString &text)
{
    QString t = text;
    // The backslash is escaped first; otherwise the backslashes added for % and _ would be
    // doubled. For example, "5%_a" becomes "%5\%\_a%", which matches the ESCAPE '\\' in
    // textSearch.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

// The stored form of an edited value; nothing when it cannot be one.
std::optional<QVariant> toStore(const Field &f, const QVariant &v)
{
    // Returning nothing rejects the edit: setData then returns false and the cell keeps its value.
    switch (f.kind) {
    case FieldKind::Text:
        return QVariant(ansi::withoutControls(v.toString()));
    case FieldKind::Memo:
        return QVariant(ansi::withoutControls(v.toString(), true));
    case FieldKind::Short: {
        bool ok = false;
        // "12" is stored as 12, while "1.5" or an empty text fails toLongLong and is rejected.
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return QVariant(n);
    }
    case FieldKind::Money: {
        const QString t = v.toString().trimmed();
        // A member price may be left without a value.
        if (t.isEmpty() && QLatin1String(f.name) == QLatin1String("price2"))
            return QVariant();
        // Past what a price can mean it would wrap in the stock's value.
        const Money m = MoneyFromText(t);
        if (!m.isInputSized())
            return std::nullopt;
        // Money is kept as its raw integer units.
        return QVariant(m.raw());
    }
    case FieldKind::Date: {
        const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : dateFromSql(v);
        // An unreadable date clears the field instead of rejecting the edit.
        return d.isValid() ? QVariant(sqlDate(d)) : QVariant();
    }
    case FieldKind::YesNo: {
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            // Only "是", "1" or any casing of "true" gives 1; "否", an empty text or anything else
            // gives 0.
            return QVariant(t == u"是" || t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0 ? 1 : 0);
        }
        return QVariant(v.toBool() ? 1 : 0);
    }
    }
    return std::nullopt;
}

}  // namespace

QString moneyEditText(Money m)
{
    // Starts from four decimals and chops zeros while more than two digits follow the point.
    // "5.7500" becomes "5.750" and then "5.75", and stops there because only two digits are left.
    QString t = m.toPlain(4);
    while (t.endsWith(QLatin1Char('0')) && t.indexOf(QLatin1Char('.')) < t.size() - 3)
        t.chop(1);
    return t;
}

GoodsFilter GoodsFilter::browse(Category category, const QString &className, bool lowStock,
                                std::optional<qint64> lowWarning)
{
    GoodsFilter f;
    QStringList parts;
    // Category::All adds no condition. Ungrouped treats a null class name and an empty one alike.
    // If neither condition applies, the where text stays empty and select() lists every item.
    if (category == Category::Ungrouped) {
        parts << QStringLiteral("coalesce(class_name,'')=''");
    } else if (category == Category::Named) {
        parts << QStringLiteral("class_name=?");
        f.m_values << className;
    }
    if (lowStock) {
        parts << QStringLiteral("bamount<=?");
        f.m_values << QVariant(lowWarning.value_or(0));
    }
    f.m_where = parts.join(QStringLiteral(" AND "));
    return f;
}

GoodsFilter GoodsFilter::textSearch(int step, bool partial, const QString &text)
{
    static const char *const columns[] = {"barcode", "goods_no", "name"};
    // qBound keeps the column lookup in range, so a step above 2 searches names; only an exact
    // name match compares case-sensitively.
    const QString col = QLatin1String(columns[qBound(0, step, 2)]);
    GoodsFilter f;
    if (partial) {
        // upper() on both sides: LIKE ignores the case of ASCII letters on
        // SQLite only, and a part of a code is found alike on every engine.
        f.m_where = QStringLiteral("upper(") + col + QStringLiteral(") LIKE upper(?) ESCAPE '\\'");
        f.m_values << containsPattern(text);
    } else if (step < 2) {
        // Codes match without regard to case.
        f.m_where = QStringLiteral("upper(") + col + QStringLiteral(")=upper(?)");
        f.m_values << text;
    } else {
        f.m_where = col + QStringLiteral("=?");
        f.m_values << text;
    }
    return f;
}

GoodsFilter GoodsFilter::updatedBetween(QDate from, QDate to)
{
    GoodsFilter f;
    f.m_where = QStringLiteral("in_date>=? AND in_date<=?");
    // Both bounds are bound as sqlDate text and compared against the stored in_date text.
    f.m_values << sqlDate(from) << sqlDate(to);
    return f;
}

int searchGoodsByText(GoodsModel &model, bool partial, const QString &text)
{
    // Each step selects again. The first step with rows wins, and step 2 returns even when empty,
    // so the model is left showing that empty name result.
    for (int step = 0; step < 3; ++step) {
        model.setFilter(GoodsFilter::textSearch(step, partial, text));
        model.select();
        if (model.rowCount() > 0 || step == 2)
            return step;
    }
    return 2;
}

GoodsModel::GoodsModel(const QSqlDatabase &db, const QList<Column> &columns, QObject *parent)
    : QAbstractTableModel(parent), m_connection(db.connectionName()), m_columns(columns),
      m_blocks([this](const QList<qint64> &ids) {
          QVariantList values;
          for (qint64 id : ids)
              values << id;
          // One mark per id with the trailing comma dropped: three ids give "?,?,?".
          const QString marks = QStringLiteral("?,").repeated(ids.size()).chopped(1);
          return readRows(database(), QStringLiteral("SELECT rowid,%1 FROM goods WHERE rowid IN (%2)").arg(allColumns(), marks),
                          values);
      })
{
    // m_fields parallels m_columns index for index, so a column number picks its Field directly.
    for (const Column &c : m_columns) {
        const Field *f = goodsField(c.field);
        Q_ASSERT_X(f, "GoodsModel", "not a goods column");
        m_fields << f;
    }
}

QSqlDatabase GoodsModel::database() const
{
    // false: the connection is looked up, not opened.
    return QSqlDatabase::database(m_connection, false);
}

void GoodsModel::setSort(int column, bool ascending)
{
    // Only a column of the list above can become part of the statement.
    if (const Field *f = m_fields.value(column))
        m_order = QLatin1String(f->name);
    m_ascending = ascending;
}

void GoodsModel::select()
{
    QString statement = QStringLiteral("SELECT rowid FROM goods");
    if (!m_filter.isEmpty())
        statement += QStringLiteral(" WHERE ") + m_filter.where();
    // Equal values follow the direction too, so that a column's index gives
    // the whole order and nothing is sorted.
    statement += QStringLiteral(" ORDER BY %1 %2, rowid %2").arg(m_order, m_ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    QList<qint64> ids;
    // Only rowids are fetched here; the values come later through m_blocks.
    forEachRow(database(), statement, m_filter.values(), [&](const RowView &r) { ids << r.integer(0); });
    // The reset covers clearing the edits and the ids, so views drop every row, including unsaved
    // new ones.
    beginResetModel();
    m_edits.clear();
    m_blocks.reset(std::move(ids));
    endResetModel();
}

GoodsModel::Row GoodsModel::rowAt(int row) const
{
    const qint64 id = m_blocks.id(row);
    // An edited or new row is served from m_edits before the block cache is consulted.
    if (const auto it = m_edits.constFind(id); it != m_edits.cend())
        return *it;
    Row r;
    r.rowid = id;
    try {
        // On a read failure stored stays empty, which setData later takes as a row that cannot be
        // edited.
        r.stored = m_blocks.values(row);
    } catch (const StoreError &e) {
        qWarning("goods: cannot read rows: %s", e.what());
    }
    r.current = r.stored;
    return r;
}

void GoodsModel::setEditable(bool on)
{
    if (m_editable == on)
        return;
    m_editable = on;
    // Refreshes the whole grid so views pick up the changed editable flags.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GoodsModel::setBarcodeLocked(bool on)
{
    // No signal is emitted here; views see the new flags when they next ask.
    m_barcodeLocked = on;
}

QVariant GoodsModel::fieldValue(const Row &r, const QString &field) const
{
    const int i = fieldIndex(field);
    return i < 0 ? QVariant() : r.current.value(i);
}

QVariant GoodsModel::storeValue(int row, const QString &field) const
{
    if (!validRow(row))
        return QVariant();
    return fieldValue(rowAt(row), field);
}

bool GoodsModel::isLowStock(int row) const
{
    const QVariant stock = storeValue(row, QStringLiteral("bamount"));
    if (stock.isNull())
        return false;
    // A missing stock is never low. Otherwise stock at or below the threshold is low: with a
    // threshold of 5, stock 5 is low and stock 6 is not.
    return m_lowWarning.value_or(0) >= stock.toLongLong();
}

bool GoodsModel::isNearExpiry(int row) const
{
    const QDate expiry = dateFromSql(storeValue(row, QStringLiteral("youxiaoqi")));
    // Without a date the item counts as long expired.
    if (!expiry.isValid())
        return true;
    // A past date gives a negative day count and is near expiry. With 60 days, an expiry 59 days
    // ahead counts and one 60 days ahead does not.
    return m_today.daysTo(expiry) < m_nearDays;
}

int GoodsModel::columnOf(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).field == field)
            return c;
    return -1;
}

bool GoodsModel::isDirty(int row) const
{
    if (!validRow(row))
        return false;
    const auto it = m_edits.constFind(m_blocks.id(row));
    // A new row (rowid 0) is dirty even if unchanged. An existing row is dirty only while its
    // values differ, so an edit changed back by hand clears the marker.
    return it != m_edits.cend() && (it->rowid == 0 || it->current != it->stored);
}

bool GoodsModel::isNew(int row) const
{
    return validRow(row) && m_blocks.id(row) < 0;
}

void GoodsModel::submitRow(int row)
{
    if (!isDirty(row))
        return;
    const qint64 key = m_blocks.id(row);
    // key is the pre-write id, negative for a new row; it is what m_edits and m_blocks know the
    // row by.
    Row r = m_edits.value(key);
    const auto fields = goodsFields();
    QStringList names;
    QVariantList values;
    for (int i = 0; i < int(fields.size()); ++i) {
        // An update writes only changed fields; an insert writes every field, nulls included.
        if (r.rowid != 0 && r.current.at(i) == r.stored.at(i))
            continue;
        names << QLatin1String(fields[i].name);
        values << r.current.at(i);
    }
    QSqlQuery q(database());
    QString statement;
    if (r.rowid == 0) {
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        statement = QStringLiteral("INSERT INTO goods(%1) VALUES(%2) RETURNING rowid").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    } else {
        QStringList sets;
        for (const QString &n : names)
            sets << n + QStringLiteral("=?");
        statement = QStringLiteral("UPDATE goods SET %1 WHERE rowid=?").arg(sets.join(QLatin1Char(',')));
        // rowid is bound last, matching the WHERE placeholder that follows the SET values.
        values << r.rowid;
    }
    // A price or stock corrected on an existing row is journaled with it.
    QList<journal::Event> events;
    if (r.rowid != 0) {
        for (int i = 0; i < int(fields.size()); ++i) {
            if (r.current.at(i) == r.stored.at(i))
                continue;
            const QString kind = correctionKind(fields[i].name);
            if (kind.isEmpty())
                continue;
            const auto text = [&](const QVariant &v) {
                if (v.isNull())
                    return QString();
                return fields[i].kind == FieldKind::Money ? moneyPlain(Money::fromRaw(v.toLongLong())) : v.toString();
            };
            // The description reads "code name：caption". Old and new values are plain money text
            // for money fields and empty when null.
            events.append({kind,
                           QStringLiteral("%1 %2：%3")
                               .arg(fieldValue(r, QStringLiteral("barcode")).toString(),
                                    fieldValue(r, QStringLiteral("name")).toString(), QString::fromUtf16(fields[i].caption)),
                           text(r.stored.at(i)), text(r.current.at(i)), QString()});
        }
    }
    std::optional<Transaction> tx;
    // The row write and its journal entries commit together only when there is something to
    // journal.
    if (!events.isEmpty())
        tx.emplace(database());
    // A throw from here on leaves m_edits untouched, so the edits survive a failed write.
    if (!q.prepare(statement))
        throwStoreError(q.lastError());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throwStoreError(q.lastError());
    const bool inserted = r.rowid == 0;
    // RETURNING rowid supplies the new row's store id.
    if (inserted && q.next())
        r.rowid = q.value(0).toLongLong();
    for (const journal::Event &e : events)
        journal::record(database(), e);
    if (tx)
        tx->commit();
    // The negative placeholder at this position is swapped for the real rowid. put() caches the
    // written values, so the row shows without being read again.
    if (inserted)
        m_blocks.replace(row, r.rowid);
    m_edits.remove(key);
    m_blocks.put(r.rowid, r.current);
    // Lets the vertical header drop its "*" marker.
    emit headerDataChanged(Qt::Vertical, row, row);
}

void GoodsModel::revertRow(int row)
{
    if (!validRow(row))
        return;
    const qint64 id = m_blocks.id(row);
    m_edits.remove(id);
    // A new row has nothing in the store, so reverting removes it from the grid.
    if (id < 0) {
        beginRemoveRows(QModelIndex(), row, row);
        m_blocks.remove(row);
        endRemoveRows();
        return;
    }
    // An existing row now shows its block values again.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void GoodsModel::deleteRow(int row)
{
    if (!validRow(row))
        return;
    const qint64 id = m_blocks.id(row);
    // Only a stored row is deleted from the store. If that delete throws, the row stays in the
    // model because removal comes after it.
    if (id > 0) {
        Sql q(database(), QStringLiteral("DELETE FROM goods WHERE rowid=:id"));
        q.bind(QStringLiteral(":id"), id).exec();
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_edits.remove(id);
    m_blocks.remove(row);
    endRemoveRows();
}

int GoodsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_blocks.size();
}

int GoodsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GoodsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns.size())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return QVariant();
    const Field &f = *m_fields.at(index.column());
    const QVariant v = fieldValue(rowAt(index.row()), QLatin1String(f.name));
    if (role == Qt::DisplayRole) {
        // A missing number shows an empty cell; other kinds show an empty string.
        if (v.isNull())
            return f.kind == FieldKind::Short ? QVariant() : QVariant(QString());
        switch (f.kind) {
        case FieldKind::Money:
            return moneyYuan(Money::fromRaw(v.toLongLong()));
        case FieldKind::Short:
            return v.toLongLong();
        case FieldKind::Date:
            return sqlDate(dateFromSql(v));
        case FieldKind::YesNo:
            return v.toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否");
        case FieldKind::Text:
        case FieldKind::Memo:
            return v.toString();
        }
    }
    if (role == Qt::EditRole) {
        switch (f.kind) {
        // A missing value stays missing (an empty cell in an export).
        case FieldKind::Money:
            return v.isNull() ? QVariant() : QVariant(moneyEditText(Money::fromRaw(v.toLongLong())));
        case FieldKind::Short:
            return v.isNull() ? QVariant() : QVariant(v.toString());
        case FieldKind::Date:
            return v.isNull() ? QVariant() : QVariant(dateFromSql(v));
        case FieldKind::YesNo:
            // A missing yes/no value edits as false.
            return v.toInt() != 0;
        case FieldKind::Text:
        case FieldKind::Memo:
            return v.toString();
        }
    }
    if (role == Qt::TextAlignmentRole) {
        if (f.kind == FieldKind::Money || f.kind == FieldKind::Short)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QVariant();
}

bool GoodsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // flags() covers the read-only model and the locked code column, so both refuse edits here.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const Field &f = *m_fields.at(index.column());
    const std::optional<QVariant> v = toStore(f, value);
    if (!v)
        return false;
    const int i = fieldIndex(QLatin1String(f.name));
    const Row shown = rowAt(index.row());
    // A value equal to the shown one, with the same nullness, records no edit but still reports
    // success.
    if (shown.current.value(i) == *v && shown.current.value(i).isNull() == v->isNull())
        return true;
    if (shown.stored.isEmpty())
        return false;  // the row could not be read
    Row &r = m_edits[m_blocks.id(index.row())];
    // The first edit of a row copies what is shown, so stored keeps the original values that
    // isDirty and submitRow compare against.
    if (r.current.isEmpty())
        r = shown;
    r.current[i] = *v;
    emit dataChanged(index, index);
    return true;
}

QVariant GoodsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_columns.value(section).caption;
    // The record marker: a row not yet written shows "*".
    return isDirty(section) ? QStringLiteral("*") : QString();
}

Qt::ItemFlags GoodsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_editable)
        return fl;
    const bool codeColumn = QLatin1String(m_fields.at(index.column())->name) == QLatin1String("barcode");
    // New rows keep an editable code column so they can still be given one.
    if (codeColumn && m_barcodeLocked && !isNew(index.row()))
        return fl;
    return fl | Qt::ItemIsEditable;
}

bool GoodsModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // row may equal rowCount(), which appends.
    if (parent.isValid() || count < 1 || row < 0 || row > rowCount())
        return false;
    const auto fields = goodsFields();
    Row blank;
    for (const Field &f : fields) {
        QVariant v;
        const QLatin1String name(f.name);
        // Other kinds start at 0, except price2, which starts without a value. in_date starts at
        // the model's today, and the rest start null.
        if (f.kind == FieldKind::YesNo)
            v = 1;  // discountable and earning points, as a stocked-in item starts
        else if (f.kind == FieldKind::Short || (f.kind == FieldKind::Money && name != QLatin1String("price2")))
            v = qlonglong(0);
        else if (name == QLatin1String("in_date"))
            v = sqlDate(m_today);
        blank.current << v;
    }
    blank.stored = blank.current;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        // Ids run -1, -2, and so on. Because each is inserted at the same position, a later row
        // ends up above the earlier ones.
        const qint64 id = m_nextNewId--;
        m_blocks.insert(row, id);
        m_edits.insert(id, blank);
    }
    endInsertRows();
    return true;
}

}  // namespace goods
