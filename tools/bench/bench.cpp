/*
 * Times each registered operation through the core and, where given, through the bare engine on
 * its own connection, and prints one Markdown row per operation. measure runs an untimed warm-up
 * that also gives the memory growth, then the timed runs, and takes the median. An op's `before`
 * runs before the warm-up and before every timed run, and once more for every op at the end. A
 * cold run drops the store file and its WAL from the page cache and the engines' memory before
 * each timed run. The exit code is 1 if any operation threw.
 */
#include "bench.h"

#include "common/appdir.h"
#include "store/store.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QSqlDatabase>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Resident memory of this process, in kilobytes: now and at its peak.
qint64 statusKb(const char *field)
{
    // Finds the line starting with the field: "VmRSS:   12345 kB" gives 12345. Returns -1 if the
    // file cannot be read or the field is absent.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
// Starts a new peak (Linux: "5" to clear_refs resets VmHWM to the present size).
bool resetPeak()
{
    // Fails where /proc/self/clear_refs is missing; measure then reports no memory figure.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A cold run: the store's files leave the page cache (where the system lets
// us) and the engine's connections drop their page caches. Files only.
void dropCaches(const QString &path, Bare &bare)
{
    // A missing -wal file is skipped. fdatasync comes first because POSIX_FADV_DONTNEED does not
    // drop dirty pages.
    for (const QString &f : {path, path + QStringLiteral("-wal")}) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    bare.releaseMemory();
    Sql::run(store::db(), QStringLiteral("PRAGMA shrink_memory"));
}

struct Timing {
    double medianMs = 0;
    double peakMb = -1;  // growth of resident memory over the first run
};

// `before` runs untimed ahead of the warm-up and each timed run, and `cold`, if set, runs after
// it. The median is t[size/2]: four sorted runs of 1, 2, 3 and 4 ms give 3 ms.
Timing measure(const std::function<void()> &f, int reps, const std::function<void()> &before,
               const std::function<void()> &cold)
{
    Timing out;
    if (before)
        before();
    const qint64 rss = statusKb("VmRSS:");
    const bool peak = resetPeak();
    f();  // warms the page cache and statement caches
    // Growth is the peak after the warm-up minus the resident size before it: 200 MB to a 260 MB
    // peak gives 60.0.
    if (peak && rss >= 0)
        out.peakMb = double(statusKb("VmHWM:") - rss) / 1024.0;
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        if (before)
            before();
        if (cold)
            cold();
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    out.medianMs = t[t.size() / 2];
    return out;
}

}  // namespace

// Asks for each cell's display text in the first `rows` rows, or fewer if the model has fewer; the
// values are discarded.
void readFirstScreen(const QAbstractItemModel &model, int rows)
{
    const int n = std::min(rows, model.rowCount());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            model.index(r, c).data(Qt::DisplayRole);
}

// Three ids give the marks "?,?,?". rowsByIds is a printf format whose %s receives them; the
// result is cut at 4095 bytes.
void bareFirstBlock(Bare &bare, const std::string &idQuery, const std::string &rowsByIds, int n,
                    const std::vector<std::string> &values)
{
    const std::vector<qint64> ids = bare.firstIds(idQuery.c_str(), values, n);
    // No ids means no second query.
    if (ids.empty())
        return;
    std::string marks;
    for (size_t i = 0; i < ids.size(); ++i)
        marks += i ? ",?" : "?";
    char sql[4096];
    std::snprintf(sql, sizeof sql, rowsByIds.c_str(), marks.c_str());
    bare.queryIds(sql, ids);
}

int runBenchmarks(const QString &dir, const QString &path, const RunOptions &options)
{
    const QString &only = options.only;
    setAppDir(dir);
    store::open(path);
    // A second, independent connection to the same store for the bare statements.
    const std::unique_ptr<Bare> barePtr = Bare::open(path);
    Bare &bare = *barePtr;
    QList<Op> ops;

    ops.append({QStringLiteral("打开数据库（含升级探测）"), 20,
                [&] {
                    store::dataModuleCreate(path, QStringLiteral("bench-open"));
                    store::close(QStringLiteral("bench-open"));
                },
                [&] { bare.openAgain(); }});

    addCounterOps(ops, bare, dir);
    addAnalysisOps(ops, bare);
    addBackOfficeOps(ops, bare, dir);
    addGoodsOps(ops, bare);
    addMemberOps(ops, bare, dir);

    const std::function<void()> cold = options.cold ? std::function<void()>([&] { dropCaches(path, bare); })
                                                    : std::function<void()>();
    std::printf("\n%s（%s）\n\n| 操作 | 核心 (ms) | 裸 %s (ms) | 比值 | 内存增量 (MB) |\n|---|---:|---:|---:|---:|\n",
                options.cold ? "冷缓存（每次运行前数据库文件移出页缓存）" : "热缓存", bare.name(), bare.name());
    int slow = 0;
    for (const Op &op : ops) {
        // An empty `only` selects every op; a non-empty `skip` leaves out any name containing it.
        if ((!only.isEmpty() && !op.name.contains(only)) || (!options.skip.isEmpty() && op.name.contains(options.skip)))
            continue;
        try {
            const Timing c = measure(op.core, op.reps, op.before, cold);
            const QString mem = c.peakMb < 0 ? QStringLiteral("–") : QString::number(c.peakMb, 'f', 1);
            if (op.bare) {
                const Timing b = measure(op.bare, op.reps, op.before, cold);
                std::printf("| %s | %.3f | %.3f | %.2f | %s |\n", qPrintable(op.name), c.medianMs, b.medianMs,
                            b.medianMs > 0 ? c.medianMs / b.medianMs : 0.0, qPrintable(mem));
            } else {
                std::printf("| %s | %.3f | – | – | %s |\n", qPrintable(op.name), c.medianMs, qPrintable(mem));
            }
        } catch (const std::exception &e) {
            std::printf("| %s | failed: %s | | | |\n", qPrintable(op.name), e.what());
            try {
                // A failed op may have left a transaction open on the bare connection; rolling it
                // back keeps its lock from blocking the next ops.
                bare.exec("ROLLBACK");
            } catch (const std::exception &) {
                // no transaction was open
            }
            // Counts failed ops; any failure makes the exit code 1.
            ++slow;
        }
        std::fflush(stdout);
    }
    for (const Op &op : ops)
        if (op.before)
            op.before();  // leave the store as it was built
    // The ops' lambdas hold copies of the database handle, so they are destroyed before the store
    // is closed.
    ops.clear();
    store::close();
    return slow == 0 ? 0 : 1;
}
