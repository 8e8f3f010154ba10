#include "bench.h"

#include "common/appdir.h"
#include "store/store.h"

#include <QElapsedTimer>
#include <QList>
#include <QSqlDatabase>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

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

struct Op {
    QString name;
    int reps;
    std::function<void()> core;
    std::function<void()> bare;  // empty when there is no bare equivalent
};

double medianMs(const std::function<void()> &f, int reps)
{
    f();  // warm the page cache and statement caches
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int runBenchmarks(const QString &dir, const QString &path)
{
    setAppDir(dir);
    store::open(path);
    Bare bare(path);
    QList<Op> ops;

    ops.append({QStringLiteral("打开数据库（含升级探测）"), 20,
                [&] {
                    store::dataModuleCreate(path, QStringLiteral("bench-open"));
                    store::close(QStringLiteral("bench-open"));
                },
                [&] {
                    Bare b(path);
                    b.query("PRAGMA journal_mode=WAL");
                    b.query("SELECT * FROM dx");
                    for (const char *t : {"shop_info", "seller", "orderlist", "order_detail", "goods", "class",
                                          "member", "setting", "discount", "goodschange"})
                        b.query((std::string("SELECT * FROM \"") + t + "\" LIMIT 0").c_str());
                }});

    std::printf("\n| 操作 | 核心 (ms) | 裸 SQLite (ms) | 比值 |\n|---|---:|---:|---:|\n");
    int slow = 0;
    for (const Op &op : ops) {
        try {
            const double c = medianMs(op.core, op.reps);
            if (op.bare) {
                const double b = medianMs(op.bare, op.reps);
                std::printf("| %s | %.3f | %.3f | %.2f |\n", qPrintable(op.name), c, b, b > 0 ? c / b : 0.0);
            } else {
                std::printf("| %s | %.3f | – | – |\n", qPrintable(op.name), c);
            }
        } catch (const std::exception &e) {
            std::printf("| %s | failed: %s | | |\n", qPrintable(op.name), e.what());
            ++slow;
        }
        std::fflush(stdout);
    }
    store::close();
    return slow == 0 ? 0 : 1;
}
