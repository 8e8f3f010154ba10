#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The bare engine on its own connection to the same store, running the
// statements the core runs: SQLite's C API on a file, libpq (PQexecParams)
// on a server. Statements are written with "?" (or "?1") for their values,
// which are bound as text.
class Bare {
public:
    virtual ~Bare() = default;
    static std::unique_ptr<Bare> open(const QString &location);

    virtual const char *name() const = 0;  // "SQLite", "PostgreSQL"
    virtual void exec(const char *sql) = 0;
    // Runs a statement and reads every column of every row; returns the rows.
    virtual qint64 query(const char *sql, const std::vector<std::string> &values = {}) = 0;
    // Runs a statement and hands each row's cells to `row`, as text (a null
    // cell is a null view).
    virtual void forEach(const char *sql, const std::vector<std::string> &values,
                         const std::function<void(const std::vector<std::string_view> &)> &row) = 0;
    // The first `n` values of the first column, as whole numbers.
    virtual std::vector<qint64> firstIds(const char *sql, const std::vector<std::string> &values, int n) = 0;
    // Runs a statement with whole-number values and reads every row.
    virtual void queryIds(const char *sql, const std::vector<qint64> &ids) = 0;
    // Prepares a statement once and runs it `n` times with valuesOf(i).
    virtual void repeat(const char *sql, int n, const std::function<std::vector<std::string>(int)> &valuesOf) = 0;
    // The writing transaction the core's actions take on this engine.
    virtual void beginAction() = 0;
    // A new connection as a program's start makes it, with its probes.
    virtual void openAgain() = 0;
    // Drops what the connection keeps cached (a cold run).
    virtual void releaseMemory() {}
};

// One timed operation: through the core, and the same statements on the bare engine.
struct Op {
    QString name;
    int reps;
    std::function<void()> core;
    std::function<void()> bare;  // empty when there is no bare equivalent
    std::function<void()> before = {};  // untimed, before every run of either
};


class QAbstractItemModel;
// What a grid shows on opening: the text of every cell of its first rows.
void readFirstScreen(const QAbstractItemModel &model, int rows = 40);
// The bare engine reading a block of rows by their ids, as a grid does: the
// first `n` ids of `idQuery`, then those rows by `rowsByIds` ("... IN (%1)").
void bareFirstBlock(Bare &bare, const std::string &idQuery, const std::string &rowsByIds, int n = 64,
                    const std::vector<std::string> &values = {});

// Operations of each area on the store open as store::db(); `dir` is its
// program folder.
void addCounterOps(QList<Op> &ops, Bare &bare, const QString &dir);
void addAnalysisOps(QList<Op> &ops, Bare &bare);
void addBackOfficeOps(QList<Op> &ops, Bare &bare, const QString &dir);
void addGoodsOps(QList<Op> &ops, Bare &bare);
void addMemberOps(QList<Op> &ops, Bare &bare, const QString &dir);

struct RunOptions {
    QString only;       // only the operations whose name contains it
    QString skip;       // not the operations whose name contains it
    bool cold = false;  // the store dropped from the page cache before every run
};
// Times every operation on the store at `location` (a file or a server
// URI; its program folder `dir`) and prints a Markdown table. Returns the
// process exit code.
int runBenchmarks(const QString &dir, const QString &location, const RunOptions &options);
