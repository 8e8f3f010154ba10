// The bare engines of the benchmark: SQLite's C API on the store file, or
// libpq on the server, each on a connection of its own.
#include "bench.h"

#include "store/engine.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QUrl>
#include <QUrlQuery>

namespace {

// SQLite's probes at open (the upgrade reads dx), beside the tables'.
void probe(Bare &b)
{
    // LIMIT 0 prepares and runs each read without returning rows, so it checks that each table
    // exists; a missing one makes query throw.
    b.query("SELECT * FROM dx");
    for (const char *t : {"shop_info", "seller", "orderlist", "order_detail", "goods", "class", "member", "setting",
                          "discount", "goodschange"})
        b.query((std::string("SELECT * FROM \"") + t + "\" LIMIT 0").c_str());
}

class SqliteBare final : public Bare {
public:
    explicit SqliteBare(const QString &path)
    {
        // Opened read-write without SQLITE_OPEN_CREATE, so a missing file fails here instead of
        // creating an empty database.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("bare open failed");
        // A locked database is waited on for up to 10 seconds before a statement fails with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(m_h, 10000);
        exec("PRAGMA synchronous=FULL");
        // Kept so openAgain can open a second connection to the same file.
        m_path = path.toStdString();
    }
    ~SqliteBare() override { sqlite3_close_v2(m_h); }

    const char *name() const override { return "SQLite"; }

    void exec(const char *sql) override
    {
        // sqlite3_exec runs every statement in the text; its own error string is not taken, the
        // connection's last error message is read instead.
        if (sqlite3_exec(m_h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(m_h));
    }

    qint64 query(const char *sql, const std::vector<std::string> &values) override
    {
        sqlite3_stmt *s = prepare(sql);
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, int(i + 1), values[i].data(), int(values[i].size()), SQLITE_TRANSIENT);
        return stepAll(s, sql);
    }

    void forEach(const char *sql, const std::vector<std::string> &values,
                 const std::function<void(const std::vector<std::string_view> &)> &row) override
    {
        sqlite3_stmt *s = prepare(sql);
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, int(i + 1), values[i].data(), int(values[i].size()), SQLITE_TRANSIENT);
        // Sized once from the column count; the same vector is refilled for every row.
        std::vector<std::string_view> cells(size_t(sqlite3_column_count(s)));
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (size_t c = 0; c < cells.size(); ++c) {
                // Text is fetched before its byte count, which then gives the length of that text;
                // a null pointer (SQL NULL) becomes a null view. The views point into SQLite's row
                // buffer and are only valid during the callback, so a callback that keeps a cell
                // must copy it.
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, int(c)));
                cells[c] = t ? std::string_view(t, size_t(sqlite3_column_bytes(s, int(c)))) : std::string_view();
            }
            row(cells);
        }
        sqlite3_finalize(s);
    }

    std::vector<qint64> firstIds(const char *sql, const std::vector<std::string> &values, int n) override
    {
        sqlite3_stmt *s = prepare(sql);
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, int(i + 1), values[i].data(), int(values[i].size()), SQLITE_TRANSIENT);
        std::vector<qint64> ids;
        // Steps through every row of the result; only the first n ids are kept.
        while (sqlite3_step(s) == SQLITE_ROW)
            if (int(ids.size()) < n)
                ids.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        return ids;
    }

    void queryIds(const char *sql, const std::vector<qint64> &ids) override
    {
        sqlite3_stmt *s = prepare(sql);
        for (size_t i = 0; i < ids.size(); ++i)
            sqlite3_bind_int64(s, int(i + 1), ids[i]);
        stepAll(s, sql);
    }

    void repeat(const char *sql, int n, const std::function<std::vector<std::string>(int)> &valuesOf) override
    {
        sqlite3_stmt *s = prepare(sql);
        for (int i = 0; i < n; ++i) {
            const std::vector<std::string> values = valuesOf(i);
            for (size_t v = 0; v < values.size(); ++v)
                sqlite3_bind_text(s, int(v + 1), values[v].data(), int(values[v].size()), SQLITE_TRANSIENT);
            // Rows are stepped and discarded. sqlite3_reset keeps the bindings, so a parameter
            // that valuesOf(i) leaves out keeps its value from the previous run.
            while (sqlite3_step(s) == SQLITE_ROW) {
            }
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }

    // IMMEDIATE takes the write lock at BEGIN rather than at the first write.
    void beginAction() override { exec("BEGIN IMMEDIATE"); }

    // The temporary connection is closed by its destructor when this returns. journal_mode=WAL is
    // stored in the file, so it also applies to the store itself.
    void openAgain() override
    {
        SqliteBare b(QString::fromStdString(m_path));
        b.query("PRAGMA journal_mode=WAL", {});
        probe(b);
    }

    void releaseMemory() override { sqlite3_db_release_memory(m_h); }

private:
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_h, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(m_h));
        return s;
    }
    // Every column's text is fetched so the conversion cost is paid as the core pays it. The
    // statement is finalized before rc is checked, so it is freed on error too.
    qint64 stepAll(sqlite3_stmt *s, const char *sql)
    {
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

    sqlite3 *m_h = nullptr;
    std::string m_path;
};

// "?" becomes $1, $2, ...; "?N" becomes $N; quoted text is left alone.
std::string numbered(const char *sql)
{
    // "a=? AND b=?" becomes "a=$1 AND b=$2". A "?N" keeps its number and does not advance the
    // counter, so "?2, ?" becomes "$2, $1". A '?' inside quotes is copied, and a doubled quote
    // closes and reopens the quote, so the state stays right.
    std::string out;
    int n = 0;
    char quote = 0;
    for (const char *p = sql; *p; ++p) {
        if (quote) {
            if (*p == quote)
                quote = 0;
        } else if (*p == '\'' || *p == '"') {
            quote = *p;
        } else if (*p == '?') {
            out += '$';
            if (p[1] >= '0' && p[1] <= '9')
                continue;  // the number follows as written
            out += std::to_string(++n);
            continue;
        }
        out += *p;
    }
    return out;
}

// With this deleter a Result calls PQclear when it goes out of scope, including when check throws.
struct Cleared {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, Cleared>;

class PgBare final : public Bare {
public:
    // The whole location string is the libpq connection string (a key=value list or a URI).
    explicit PgBare(const QString &location) : m_conninfo(location.toStdString())
    {
        m_c = connect(m_conninfo);
    }
    ~PgBare() override { PQfinish(m_c); }

    const char *name() const override { return "PostgreSQL"; }

    // The result is dropped at once; only its status is checked by run.
    void exec(const char *sql) override { run(m_c, sql, {}); }

    qint64 query(const char *sql, const std::vector<std::string> &values) override
    {
        const Result r = run(m_c, numbered(sql), values);
        readAll(r.get());
        return PQntuples(r.get());
    }

    void forEach(const char *sql, const std::vector<std::string> &values,
                 const std::function<void(const std::vector<std::string_view> &)> &row) override
    {
        const Result r = run(m_c, numbered(sql), values);
        // PQgetisnull tells a NULL from an empty string, both of which PQgetvalue gives as "". The
        // views point into the result and end with this call.
        std::vector<std::string_view> cells(size_t(PQnfields(r.get())));
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            for (size_t c = 0; c < cells.size(); ++c)
                cells[c] = PQgetisnull(r.get(), i, int(c))
                               ? std::string_view()
                               : std::string_view(PQgetvalue(r.get(), i, int(c)), size_t(PQgetlength(r.get(), i, int(c))));
            row(cells);
        }
    }

    std::vector<qint64> firstIds(const char *sql, const std::vector<std::string> &values, int n) override
    {
        const Result r = run(m_c, numbered(sql), values);
        std::vector<qint64> ids;
        // The server sends the whole result; only the first n values are parsed, as decimal text.
        for (int i = 0; i < PQntuples(r.get()) && i < n; ++i)
            ids.push_back(std::strtoll(PQgetvalue(r.get(), i, 0), nullptr, 10));
        return ids;
    }

    void queryIds(const char *sql, const std::vector<qint64> &ids) override
    {
        std::vector<std::string> values;
        values.reserve(ids.size());
        for (qint64 id : ids)
            values.push_back(std::to_string(id));
        const Result r = run(m_c, numbered(sql), values);
        readAll(r.get());
    }

    void repeat(const char *sql, int n, const std::function<std::vector<std::string>(int)> &valuesOf) override
    {
        // The named prepared statement lives on this connection until DEALLOCATE, so the name must
        // be free when repeat starts.
        const Result p(PQprepare(m_c, "bench_repeat", numbered(sql).c_str(), 0, nullptr));
        check(p.get(), sql);
        for (int i = 0; i < n; ++i) {
            const std::vector<std::string> values = valuesOf(i);
            std::vector<const char *> params;
            for (const std::string &v : values)
                params.push_back(v.c_str());
            // Null lengths and formats mean text parameters, read up to their terminating NUL; the
            // trailing 0 asks for a text result.
            const Result r(PQexecPrepared(m_c, "bench_repeat", int(params.size()), params.data(), nullptr, nullptr, 0));
            check(r.get(), sql);
        }
        run(m_c, "DEALLOCATE bench_repeat", {});
    }

    void beginAction() override
    {
        // As the core's server engine: one store-wide lock per writing action.
        exec("BEGIN ISOLATION LEVEL READ COMMITTED");
        // A transaction-level advisory lock: held until COMMIT or ROLLBACK, so writers using the
        // same key run one at a time.
        exec("SELECT pg_advisory_xact_lock(5784964213118294321)");
    }

    void openAgain() override
    {
        // A second connection, finished on both the normal and the throwing path.
        PGconn *c = connect(m_conninfo);
        try {
            for (const char *t : {"shop_info", "seller", "orderlist", "order_detail", "goods", "class", "member",
                                  "setting", "discount", "goodschange"})
                run(c, std::string("SELECT * FROM ") + t + " LIMIT 0", {});
        } catch (...) {
            PQfinish(c);
            throw;
        }
        PQfinish(c);
    }

private:
    static PGconn *connect(const std::string &conninfo)
    {
        // PQconnectdb returns a connection object even when it fails, so it is finished before
        // throwing.
        PGconn *c = PQconnectdb(conninfo.c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            const std::string e = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("bare connect failed: " + e);
        }
        // The session the core's server engine sets.
        run(c, "SET lock_timeout='10s'", {});
        run(c, "SET client_min_messages=warning", {});
        return c;
    }
    static void check(const PGresult *r, const std::string &sql)
    {
        const ExecStatusType st = PQresultStatus(r);
        // Only a row result or a completed command counts as success; any other status throws with
        // the server's message.
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
            throw std::runtime_error(sql + ": " + PQresultErrorMessage(r));
    }
    static Result run(PGconn *c, const std::string &sql, const std::vector<std::string> &values)
    {
        std::vector<const char *> params;
        for (const std::string &v : values)
            params.push_back(v.c_str());
        // Null types let the server infer each parameter's type; null lengths and formats send
        // text.
        Result r(PQexecParams(c, sql.c_str(), int(params.size()), nullptr, params.data(), nullptr, nullptr, 0));
        check(r.get(), sql);
        return r;
    }
    static void readAll(const PGresult *r)
    {
        // The volatile sink keeps the reads from being optimized away; a NULL cell gives "", so
        // [0] is always readable.
        volatile char sink = 0;
        for (int i = 0; i < PQntuples(r); ++i)
            for (int c = 0; c < PQnfields(r); ++c)
                sink = sink ^ PQgetvalue(r, i, c)[0];
    }

    std::string m_conninfo;
    PGconn *m_c = nullptr;
};

}  // namespace

// A server location gets the libpq engine; anything else is taken as a SQLite file path.
std::unique_ptr<Bare> Bare::open(const QString &location)
{
    if (store::isServerLocation(location))
        return std::make_unique<PgBare>(location);
    return std::make_unique<SqliteBare>(location);
}

