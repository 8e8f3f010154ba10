#include "store/sql.h"

#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>
#include <memory>

void throwStoreError(const QSqlError &err)
{
    const QString text = err.databaseText().isEmpty() ? err.text() : err.databaseText();
    StoreError::Kind kind = StoreError::Kind::Other;
    if (text.contains(u"UNIQUE constraint"))
        kind = StoreError::Kind::Unique;
    else if (text.contains(u"constraint failed"))
        kind = StoreError::Kind::Constraint;
    else if (text.contains(u"database is locked") || text.contains(u"database is busy"))
        kind = StoreError::Kind::Busy;
    else if (text.contains(u"file is not a database"))
        kind = StoreError::Kind::NotAStore;
    throw StoreError(kind, text);
}

Sql::Sql(const QSqlDatabase &db, const QString &statement) : m_q(db), m_statement(statement)
{
    m_q.setForwardOnly(true);
    if (!m_q.prepare(statement))
        throwStoreError(m_q.lastError());
}

Sql &Sql::bind(const QString &placeholder, const QVariant &value)
{
    m_q.bindValue(placeholder, value);
    return *this;
}

Sql &Sql::bind(const QString &placeholder, QDate value)
{
    m_q.bindValue(placeholder, value.isValid() ? QVariant(sqlDate(value)) : QVariant());
    return *this;
}

Sql &Sql::exec()
{
    if (!m_q.exec())
        throwStoreError(m_q.lastError());
    return *this;
}

void Sql::run(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        throwStoreError(q.lastError());
}

namespace {

// The engine's handle of a connection; null when the driver is not the
// SQLite one.
sqlite3 *engineHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

[[noreturn]] void throwEngineError(sqlite3 *h, int rc)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(h));
    StoreError::Kind kind = StoreError::Kind::Other;
    switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
        kind = (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) ? StoreError::Kind::Unique
                                                                                     : StoreError::Kind::Constraint;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: kind = StoreError::Kind::Busy; break;
    case SQLITE_NOTADB: kind = StoreError::Kind::NotAStore; break;
    default: break;
    }
    throw StoreError(kind, text);
}

void bindValue(sqlite3 *h, sqlite3_stmt *st, int i, const QVariant &v)
{
    int rc;
    if (v.isNull()) {
        rc = sqlite3_bind_null(st, i);
    } else {
        switch (v.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(st, i, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob64(st, i, b.constData(), quint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            const QByteArray t = sqlDate(v.toDate()).toUtf8();
            rc = sqlite3_bind_text64(st, i, t.constData(), quint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text64(st, i, t.constData(), quint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        throwEngineError(h, rc);
}

struct Finalize {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};

}  // namespace

int RowView::count() const
{
    return sqlite3_column_count(static_cast<sqlite3_stmt *>(m_st));
}

qint64 RowView::integer(int column) const
{
    return sqlite3_column_int64(static_cast<sqlite3_stmt *>(m_st), column);
}

QByteArrayView RowView::utf8(int column) const
{
    auto *st = static_cast<sqlite3_stmt *>(m_st);
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    return t ? QByteArrayView(t, sqlite3_column_bytes(st, column)) : QByteArrayView();
}

QVariant RowView::value(int column) const
{
    auto *st = static_cast<sqlite3_stmt *>(m_st);
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT: return sqlite3_column_double(st, column);
    case SQLITE_NULL: return {};
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, column)), sqlite3_column_bytes(st, column));
    default: return QString::fromUtf8(utf8(column));
    }
}

void forEachRow(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
                const std::function<void(const RowView &)> &row, QStringList *columns)
{
    sqlite3 *h = engineHandle(db);
    if (!h)
        throw StoreError(StoreError::Kind::Other, QStringLiteral("not a connection of the SQLite driver"));
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, Finalize> st(raw);
    if (rc != SQLITE_OK)
        throwEngineError(h, rc);
    for (int i = 0; i < values.size(); ++i)
        bindValue(h, raw, i + 1, values.at(i));
    if (columns) {
        columns->clear();
        for (int c = 0; c < sqlite3_column_count(raw); ++c)
            *columns << QString::fromUtf8(sqlite3_column_name(raw, c));
    }
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        row(RowView(raw));
    if (rc != SQLITE_DONE)
        throwEngineError(h, rc);
}

QList<QVariantList> readRows(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
                             QStringList *columns)
{
    QList<QVariantList> rows;
    forEachRow(
        db, statement, values,
        [&rows](const RowView &r) {
            const int n = r.count();
            QVariantList row;
            row.reserve(n);
            for (int c = 0; c < n; ++c)
                row.append(r.value(c));
            rows << std::move(row);
        },
        columns);
    return rows;
}

Transaction::Transaction(const QSqlDatabase &db) : m_db(db)
{
    Sql::run(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

void Transaction::commit()
{
    Sql::run(m_db, QStringLiteral("COMMIT"));
    m_open = false;
}

QString sqlDate(QDate d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString sqlDateTime(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QDate dateFromSql(const QVariant &v)
{
    const QString s = v.toString();
    // The ISO form parses without a format parser: this runs per cell.
    return QDate::fromString(s.left(10), Qt::ISODate);
}
