#pragma once

#include "store/money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

namespace store {
class DirectStatement;
}

// A failing store statement. Windows turn it into the Chinese message their
// page calls for; `storeText` keeps the engine's own text for the details.
class StoreError : public std::runtime_error {
public:
    // ReadOnly: a store file the program may read but not write.
    // Unreachable: no server answers, or the connection was lost. Login: the
    // server refused the user or password. NoDatabase: the server has no
    // such database. EmptyStore: a database without any tables, a store
    // still to be made. Location: a location that cannot be used as given.
    // Occupied: a new store's location already holds a file or tables.
    // InUse: other programs have the store open (a restore waits for them).
    enum class Kind { Other, Constraint, Unique, Busy, NotAStore, ReadOnly, Unreachable, Login, NoDatabase, EmptyStore, Location,
                      Occupied, InUse };
    StoreError(Kind kind, const QString &storeText)
        : std::runtime_error(storeText.toStdString()), m_kind(kind), m_text(storeText) {}
    Kind kind() const { return m_kind; }
    const QString &storeText() const { return m_text; }

private:
    Kind m_kind;
    QString m_text;
};

// A prepared statement with bound values that throws StoreError on failure.
//   Sql q(db, u"select name from goods where barcode=:b"_s);
//   q.bind(u":b"_s, code).exec();
class Sql {
public:
    Sql(const QSqlDatabase &db, const QString &statement);
    ~Sql();
    Sql &bind(const QString &placeholder, const QVariant &value);
    Sql &bind(const QString &placeholder, Money value) { return bind(placeholder, QVariant(value.raw())); }
    Sql &bind(const QString &placeholder, QDate value);
    Sql &exec();
    bool next();
    QVariant value(const QString &column) const;
    QVariant value(int column) const;
    Money money(const QString &column) const { return Money::fromRaw(value(column).toLongLong()); }
    Money money(int column) const { return Money::fromRaw(value(column).toLongLong()); }
    int numRowsAffected() const;
    // Lets go of the rows read, so that the statement can run again.
    void finish();

    // Runs one statement without values.
    static void run(const QSqlDatabase &db, const QString &statement);

private:
    QSqlQuery m_q;
    QString m_statement;
    // On a server, the statements of a writing action and every read go
    // without Qt's driver (see store::Engine::directStatement).
    std::unique_ptr<store::DirectStatement> m_direct;
    QSqlDatabase m_db;
};

[[noreturn]] void throwStoreError(const QSqlError &err);
// The kind of a failure from the engine's error code (SQLSTATE on the
// server) or, failing that, its text.
StoreError::Kind storeErrorKind(const QString &code, const QString &text);

// One row of forEachRow, valid during the call only; each engine steps its
// own statement behind it.
class RowView {
public:
    virtual ~RowView() = default;
    virtual int count() const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual QByteArrayView utf8(int column) const = 0;  // the stored text as it is; empty for Null
    virtual bool isNull(int column) const = 0;
    // Whole numbers as qint64, reals as double, text as QString, Null as a
    // null QVariant.
    virtual QVariant value(int column) const = 0;
};
// Calls `row` for every row of a read (positional "?" values, in order),
// stepping the engine's own statement on the connection; `columns`, when
// given, receives the column names. Large reads use it (or readRows): it is
// several times faster than reading row by row through the driver, and a
// caller that keeps only some columns makes no value for the others.
// Throws StoreError.
void forEachRow(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
                const std::function<void(const RowView &)> &row, QStringList *columns = nullptr);
// Every row of a read, each row its columns as RowView::value gives them.
QList<QVariantList> readRows(const QSqlDatabase &db, const QString &statement, const QVariantList &values = {},
                             QStringList *columns = nullptr);

// Reads on a connection of its own to the same store, in a thread of its
// own, while the caller reads something else on its connection: a report
// that needs two large reads takes the longer of the two instead of both
// (the engine works on one core per connection). Where no second
// connection helps or can be opened (an action open on `db`, whose writes
// only it sees; the store out of reach), `work` runs on `db` in wait().
// `work` may throw StoreError; wait() throws it on.
class SideRead {
public:
    SideRead(const QSqlDatabase &db, std::function<void(const QSqlDatabase &)> work);
    ~SideRead();
    SideRead(const SideRead &) = delete;
    SideRead &operator=(const SideRead &) = delete;
    void wait();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// One user action that writes several rows: the engine's writing transaction
// at construction (BEGIN IMMEDIATE on SQLite), ROLLBACK in the destructor
// unless commit() ran.
class Transaction {
public:
    // What a refused statement does to the action. By default it is undone
    // alone and the action may go on, as on SQLite (the server then runs
    // each statement under a savepoint: two more round trips each). An
    // action that ends at any refused statement (a sale) says so and saves
    // those trips.
    enum class Refused { UndoStatement, EndAction };
    explicit Transaction(const QSqlDatabase &db, Refused refused = Refused::UndoStatement);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    // Whether a writing action is open on this connection (in this thread).
    static bool isOpen(const QSqlDatabase &db);

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// Runs `work` inside a writing action: the one already open on `db`, or one
// of its own, committed when `work` returns.
template <typename F>
void runInAction(const QSqlDatabase &db, F work)
{
    if (Transaction::isOpen(db)) {
        work();
        return;
    }
    Transaction tx(db);
    work();
    tx.commit();
}

// Dates go into the store as text; these keep the one form.
QString sqlDate(QDate d);                   // yyyy-MM-dd
QString sqlDateTime(const QDateTime &dt);  // yyyy-MM-dd hh:mm:ss
QDate dateFromSql(const QVariant &v);
