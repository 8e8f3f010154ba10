#pragma once

#include "store/sql.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

// What differs between the engines that can hold a store: an SQLite file for
// a shop on one PC, a PostgreSQL database for a shop on several. Everything
// else (every rule, every statement of the programs) is written once in the
// SQL both engines share and runs unchanged on either.
//
// A location names a store: a file path, or a PostgreSQL connection URI
// ("postgresql://user@host:port/dbname?sslmode=require", libpq's rules; the
// password comes from ~/.pgpass or PGPASSFILE, never from the location).
namespace store {

// A statement run straight through the engine's client library (see
// Engine::directStatement). Values are bound by their ":name".
class DirectStatement {
public:
    virtual ~DirectStatement() = default;
    virtual void bind(const QString &placeholder, const QVariant &value) = 0;
    virtual void exec() = 0;  // throws StoreError
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
    virtual QVariant value(const QString &column) const = 0;
    virtual int numRowsAffected() const = 0;
    virtual void finish() = 0;
    // After the connection was opened again.
    virtual void useConnection(const QSqlDatabase &db) = 0;
};

// The names (lower case) of a store's tables, indexes and triggers, read in
// one statement: opening checks what must be there against them and asks the
// store again only about what is missing (on a server each question is a
// round trip, at every program's start).
struct Catalog {
    QSet<QString> tables;
    QSet<QString> indexes;
    QSet<QString> triggers;
    bool hasAll(const QSet<QString> &in, const QStringList &names) const;
};

class Engine {
public:
    virtual ~Engine() = default;

    // The Qt driver's name ("QSQLITE", "QPSQL").
    virtual QString driver() const = 0;

    // Opens an existing store location as the named connection, with the
    // engine's session settings. A missing location is an error (NotAStore).
    virtual QSqlDatabase connect(const QString &location, const QString &connection) const = 0;
    // Opens a location that must not hold a store yet, for store::create.
    // Throws StoreError when it already holds one.
    virtual QSqlDatabase connectEmpty(const QString &location, const QString &connection) const = 0;
    // Undoes connectEmpty after a failed create (removes a half-made file).
    virtual void discardEmpty(const QString &location) const = 0;

    // A table or column name as the DDL writes it.
    virtual QString quoted(const QString &name) const;
    // Whether stores of older layouts are brought up to date on open (files
    // only: a server store is always made in the current layout).
    virtual bool upgradable() const { return true; }

    // Column spellings of the DDL, so that the one list of tables has the same
    // meaning on every engine: text widths, 16- and 32-bit ranges and money
    // (whole ten-thousandths) are refused by the engine itself; yes/no is 0/1.
    virtual QString textColumn(const QString &col, int width, bool notNull) const;
    virtual QString shortIntColumn(const QString &col, const QString &def) const;
    virtual QString longIntColumn(const QString &col, const QString &def) const;
    virtual QString moneyColumn(const QString &col, const QString &def) const = 0;
    virtual QString yesNoColumn(const QString &col, bool def) const;
    virtual QString realColumn(const QString &col) const = 0;
    // The generated key of a table (AutoNumber); also its `rowid`.
    virtual QString autoIdColumn(const QString &col) const = 0;
    // CREATE TABLE; every table answers to `rowid` (ORDER BY rowid, WHERE
    // rowid=:id) on every engine. `autoId` names the table's generated key,
    // if it has one.
    virtual QString createTable(const QString &name, const QStringList &cols, const QString &autoId) const = 0;

    // The goods key token (table goods_keys and what renews it, with the log
    // of changed items) and its one row; run at every open, cheap when all is
    // in place (`now` is the store's catalog as opening read it).
    virtual void ensureGoodsKeys(const QSqlDatabase &db, const Catalog &now) const = 0;
    // A trigger running the statements `body` (with NEW and OLD) after each
    // row's `event` ("INSERT", "DELETE", "UPDATE OF a, b") on `table`, or
    // once after "TRUNCATE"; no statements where the engine has no such
    // event (SQLite empties a table with triggers row by row).
    virtual QStringList createTrigger(const QString &name, const QString &table, const QString &event,
                                      const QStringList &body) const = 0;
    virtual QString dropTrigger(const QString &name, const QString &table) const = 0;
    // Whether the database behind `db` holds a table of this name.
    virtual bool hasTable(const QSqlDatabase &db, const QString &name) const = 0;
    // Whether it holds an index of this name.
    virtual bool hasIndex(const QSqlDatabase &db, const QString &name) const = 0;
    // Its catalog, in one statement.
    Catalog catalog(const QSqlDatabase &db) const;
    // The statements that list the names of the store's tables, indexes and
    // triggers.
    virtual QString tableNamesStatement() const = 0;
    virtual QString indexNamesStatement() const = 0;
    virtual QString triggerNamesStatement() const = 0;

    // Starts the one transaction of a user action that writes: writing
    // actions on the store run one at a time, readers never wait.
    virtual void beginAction(const QSqlDatabase &db) const = 0;

    // Opens a server connection again when it was lost; returns whether it
    // did. Throws StoreError (Unreachable) when the server still does not
    // answer. A file connection is never lost.
    virtual bool reconnect(const QSqlDatabase &) const { return false; }

    // Whether one failed statement spoils the whole transaction (the server
    // does; SQLite undoes the statement only). Then each statement of an
    // action runs under a savepoint, so that an action may go on past a
    // refused row as it does on SQLite.
    virtual bool failedStatementSpoilsAction() const { return false; }

    // Whether Sql reads a result row by row as it is stepped. The server's
    // driver then streams it on the connection, and the next statement there
    // (a savepoint's release, a write inside the loop over the rows) drops
    // the rows not yet read: on the server a read takes its whole result.
    virtual bool streamsRows() const { return true; }

    // Statements run without the Qt driver's own preparing where that costs
    // round trips to a server (Qt's server driver makes every statement
    // PREPARE, EXECUTE, DEALLOCATE: three for one). Null where the driver
    // does as well.
    virtual std::unique_ptr<DirectStatement> directStatement(const QSqlDatabase &, const QString &) const { return {}; }

    // See ::forEachRow.
    virtual void forEachRow(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
                            const std::function<void(const RowView &)> &row, QStringList *columns) const = 0;

    // The store's tables, by the names the engine keeps, in order.
    QStringList tables(const QSqlDatabase &db) const;
    // The generated key of a table (its `rowid`), empty when it has none.
    virtual QString keyColumn(const QSqlDatabase &db, const QString &table) const = 0;
    // Sets the table's key counters past its largest key, after rows were
    // written with explicit keys (the server's identity sequences do not
    // follow those; SQLite's do).
    virtual void resetKeys(const QSqlDatabase &, const QString &) const {}
    // Starts a read-only transaction that sees the store as one moment, so
    // that a copy read in many statements is consistent while others write.
    // End it with ROLLBACK.
    virtual void beginSnapshot(const QSqlDatabase &db) const = 0;
    // Opens a store location to be read whole (a copy, a restore), writing
    // nothing into a file: no journal switch, a folder that cannot be
    // written is fine. Throws as connect() does.
    virtual QSqlDatabase connectForReading(const QString &location, const QString &connection) const
    {
        return connect(location, connection);
    }
    // Whether another program has the store behind `db` open. False when the
    // engine cannot tell.
    virtual bool othersHold(const QSqlDatabase &db) const = 0;

    // A consistent copy of the whole store as a store file at `target`
    // (written beside it, then renamed), taken while others write.
    virtual void snapshot(const QSqlDatabase &db, const QString &target) const = 0;
};

// The engine of an open connection, by its driver.
const Engine &engineOf(const QSqlDatabase &db);
// The engine a location names.
const Engine &engineAt(const QString &location);
// Whether the location names a database server rather than a file.
bool isServerLocation(const QString &location);

// Tables of the oldest layout: what makes a location a store at all.
extern const QStringList kLegacyTables;
// The statement counting them in an SQLite file (all of them: a store).
QByteArray countLegacyTablesSql();

}  // namespace store
