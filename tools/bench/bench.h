#pragma once

#include <QList>
#include <QString>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// The bare engine: the C API on its own connection to the same file.
class Bare {
public:
    explicit Bare(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("bare open failed");
        sqlite3_busy_timeout(m_h, 10000);
        exec("PRAGMA synchronous=FULL");
    }
    ~Bare() { sqlite3_close_v2(m_h); }
    sqlite3 *handle() const { return m_h; }
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(m_h));
    }
    // Runs a statement with text/integer values and reads every row.
    qint64 query(const char *sql, const std::vector<std::string> &values = {})
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_h, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(m_h));
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, int(i + 1), values[i].data(), int(values[i].size()), SQLITE_TRANSIENT);
        qint64 rows = 0;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                sqlite3_column_text(s, c);
            ++rows;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(m_h));
        return rows;
    }

private:
    sqlite3 *m_h = nullptr;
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

// Operations of each area; `path` is the store, `dir` its program folder.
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
// Times every operation on the store at `path` (its program folder `dir`)
// and prints a Markdown table. Returns the process exit code.
int runBenchmarks(const QString &dir, const QString &path, const RunOptions &options);
