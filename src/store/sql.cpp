#include "store/sql.h"

#include "store/engine.h"

#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <atomic>
#include <exception>
#include <thread>

StoreError::Kind storeErrorKind(const QString &code, const QString &text)
{
    using K = StoreError::Kind;
    // SQLSTATE codes of the server; SQLite's codes are plain numbers.
    if (code == u"23505")
        return K::Unique;
    if (code == u"23514" || code == u"23502" || code == u"22001" || code == u"22003" || code == u"22P02")
        return K::Constraint;
    if (code == u"55P03" || code == u"40001" || code == u"40P01")
        return K::Busy;
    if (code.startsWith(u"08") || code == u"57P01" || code == u"57P02" || code == u"57P03")
        return K::Unreachable;
    if (text.contains(u"UNIQUE constraint"))
        return K::Unique;
    if (text.contains(u"constraint failed"))
        return K::Constraint;
    if (text.contains(u"database is locked") || text.contains(u"database is busy"))
        return K::Busy;
    if (text.contains(u"file is not a database"))
        return K::NotAStore;
    if (text.contains(u"server closed the connection") || text.contains(u"no connection to the server")
        || text.contains(u"could not send data to server") || text.contains(u"terminating connection"))
        return K::Unreachable;
    return K::Other;
}

void throwStoreError(const QSqlError &err)
{
    QString text = err.databaseText().isEmpty() ? err.text() : err.databaseText();
    const StoreError::Kind kind = storeErrorKind(err.nativeErrorCode(), text);
    // The server's report: "ERROR:  what\nDETAIL: ...\n(SQLSTATE)"; keep
    // what went wrong, as SQLite words it.
    if (text.startsWith(u"ERROR:  ") || text.startsWith(u"FATAL:  "))
        text = text.mid(8).section(QLatin1Char('\n'), 0, 0);
    throw StoreError(kind, text);
}

namespace {

// Connections inside a user action: a lost connection is not silently
// opened again there, or the rest of the action would run outside its
// transaction.
QSet<QString> &inAction()
{
    // Per thread, as connections are: the counter's start backup runs on a
    // thread of its own.
    thread_local QSet<QString> names;
    return names;
}

// Actions whose statements each run under a savepoint, by their driver.
QHash<const QSqlDriver *, QSqlDatabase> &savepointed()
{
    thread_local QHash<const QSqlDriver *, QSqlDatabase> actions;
    return actions;
}

}  // namespace

Sql::Sql(const QSqlDatabase &db, const QString &statement) : m_q(db), m_statement(statement)
{
    const store::Engine &e = store::engineOf(db);
    // A read may run again on a connection opened anew; a write outside an
    // action keeps the driver's path, where a lost connection shows before
    // anything ran.
    if ((inAction().contains(db.connectionName()) || statement.trimmed().startsWith(u"SELECT", Qt::CaseInsensitive))
        && (m_direct = e.directStatement(db, statement))) {
        m_db = db;
        return;
    }
    m_q.setForwardOnly(e.streamsRows());
    if (m_q.prepare(statement))
        return;
    // A server connection lost between actions is opened again once.
    if (!inAction().contains(db.connectionName()) && e.reconnect(db)) {
        m_q = QSqlQuery(db);
        m_q.setForwardOnly(e.streamsRows());
        if (m_q.prepare(statement))
            return;
    }
    throwStoreError(m_q.lastError());
}

Sql::~Sql() = default;

Sql &Sql::bind(const QString &placeholder, const QVariant &value)
{
    if (m_direct)
        m_direct->bind(placeholder, value);
    else
        m_q.bindValue(placeholder, value);
    return *this;
}

Sql &Sql::bind(const QString &placeholder, QDate value)
{
    return bind(placeholder, value.isValid() ? QVariant(sqlDate(value)) : QVariant());
}

bool Sql::next()
{
    return m_direct ? m_direct->next() : m_q.next();
}

QVariant Sql::value(const QString &column) const
{
    return m_direct ? m_direct->value(column) : m_q.value(column);
}

QVariant Sql::value(int column) const
{
    return m_direct ? m_direct->value(column) : m_q.value(column);
}

int Sql::numRowsAffected() const
{
    return m_direct ? m_direct->numRowsAffected() : m_q.numRowsAffected();
}

void Sql::finish()
{
    if (m_direct)
        m_direct->finish();
    else
        m_q.finish();
}

Sql &Sql::exec()
{
    const auto action = savepointed().constFind(m_q.driver());
    const auto run = [this] {
        if (!m_direct) {
            if (!m_q.exec())
                throwStoreError(m_q.lastError());
            return;
        }
        const bool inside = inAction().contains(m_db.connectionName());
        const store::Engine &e = store::engineOf(m_db);
        if (!inside && e.reconnect(m_db))
            m_direct->useConnection(m_db);
        try {
            m_direct->exec();
        } catch (const StoreError &err) {
            // A read outside an action, lost before its answer: read again
            // on a new connection.
            if (inside || err.kind() != StoreError::Kind::Unreachable || !e.reconnect(m_db))
                throw;
            m_direct->useConnection(m_db);
            m_direct->exec();
        }
    };
    if (action == savepointed().cend()) {
        run();
        return *this;
    }
    const QSqlDatabase db = action.value();
    Sql::run(db, QStringLiteral("SAVEPOINT statement"));
    try {
        run();
    } catch (const StoreError &) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO SAVEPOINT statement"));
        throw;
    }
    Sql::run(db, QStringLiteral("RELEASE SAVEPOINT statement"));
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
    const store::Engine &e = store::engineOf(db);
    if (inAction().contains(db.connectionName())) {
        e.forEachRow(db, statement, values, row, columns);
        return;
    }
    e.reconnect(db);
    try {
        e.forEachRow(db, statement, values, row, columns);
    } catch (const StoreError &err) {
        // Lost before its first row: read again on a new connection.
        if (err.kind() != StoreError::Kind::Unreachable || !e.reconnect(db))
            throw;
        e.forEachRow(db, statement, values, row, columns);
    }
}

struct SideRead::State {
    QSqlDatabase db;
    std::function<void(const QSqlDatabase &)> work;
    std::thread thread;
    bool ranAside = false;  // set by the thread: its connection opened and the work ran there
    std::exception_ptr error;
};

SideRead::SideRead(const QSqlDatabase &db, std::function<void(const QSqlDatabase &)> work)
    : m_state(new State{db, std::move(work), {}, false, {}})
{
    if (inAction().contains(db.connectionName()))
        return;
    static std::atomic<quint64> serial{0};
    const QString own = db.connectionName() + QStringLiteral("-side-%1").arg(++serial);
    State *s = m_state.get();
    s->thread = std::thread([s, name = db.connectionName(), own] {
        {
            // A connection belongs to the thread that opened it.
            QSqlDatabase side = QSqlDatabase::cloneDatabase(name, own);
            if (side.open()) {
                s->ranAside = true;
                try {
                    s->work(side);
                } catch (...) {
                    s->error = std::current_exception();
                }
            }
            side.close();
        }
        QSqlDatabase::removeDatabase(own);
    });
}

SideRead::~SideRead()
{
    if (m_state && m_state->thread.joinable())
        m_state->thread.join();
}

void SideRead::wait()
{
    if (m_state->thread.joinable())
        m_state->thread.join();
    if (m_state->error)
        std::rethrow_exception(std::exchange(m_state->error, nullptr));
    if (!m_state->ranAside) {
        m_state->ranAside = true;  // once
        m_state->work(m_state->db);
    }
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

Transaction::Transaction(const QSqlDatabase &db, Refused refused) : m_db(db)
{
    const store::Engine &e = store::engineOf(m_db);
    try {
        e.reconnect(m_db);
        e.beginAction(m_db);
    } catch (const StoreError &err) {
        // The server dropped the connection since the last action: nothing
        // of this one ran yet, so begin it on a new connection.
        if (err.kind() != StoreError::Kind::Unreachable || !e.reconnect(m_db))
            throw;
        e.beginAction(m_db);
    }
    m_open = true;
    inAction().insert(m_db.connectionName());
    if (e.failedStatementSpoilsAction() && refused == Refused::UndoStatement)
        savepointed().insert(m_db.driver(), m_db);
}

Transaction::~Transaction()
{
    if (m_open) {
        inAction().remove(m_db.connectionName());
        savepointed().remove(m_db.driver());
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

bool Transaction::isOpen(const QSqlDatabase &db)
{
    return inAction().contains(db.connectionName());
}

void Transaction::commit()
{
    Sql::run(m_db, QStringLiteral("COMMIT"));
    m_open = false;
    inAction().remove(m_db.connectionName());
    savepointed().remove(m_db.driver());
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
