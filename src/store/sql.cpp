#include "store/sql.h"

#include "store/engine.h"

#include <QSqlError>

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

void forEachRow(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
                const std::function<void(const RowView &)> &row, QStringList *columns)
{
    store::engineOf(db).forEachRow(db, statement, values, row, columns);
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
    store::engineOf(m_db).beginAction(m_db);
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
