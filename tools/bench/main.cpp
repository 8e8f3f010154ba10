// bench [--dir DIR] [--reuse] [--small] [--scale N] [--cold] [--only TEXT] [--skip TEXT]
// Builds a store of years of trading in DIR (default /tmp/pharmacy-bench)
// and times the programs' operations through the core beside the bare
// SQLite engine running the same statements on the same file. The built
// store (DIR/store.mdb) is never written: every run times a fresh copy of it
// (DIR/db.mdb), so checkouts, stock-ins and renames of one run do not change
// the next. --scale N multiplies goods, members and receipts per day.
#include "bench.h"
#include "bigstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString dir = QStringLiteral("/tmp/pharmacy-bench");
    const int at = int(args.indexOf(QStringLiteral("--dir")));
    if (at > 0 && at + 1 < args.size())
        dir = args[at + 1];
    const bool reuse = args.contains(QStringLiteral("--reuse"));
    const int onlyAt = int(args.indexOf(QStringLiteral("--only")));
    RunOptions options;
    options.only = onlyAt > 0 && onlyAt + 1 < args.size() ? args[onlyAt + 1] : QString();
    options.cold = args.contains(QStringLiteral("--cold"));
    const int skipAt = int(args.indexOf(QStringLiteral("--skip")));
    if (skipAt > 0 && skipAt + 1 < args.size())
        options.skip = args[skipAt + 1];
    BigStoreSize size;
    if (args.contains(QStringLiteral("--small"))) {
        size.goods = 2000;
        size.members = 5000;
        size.years = 1;
        size.receiptsPerDay = 50;
    }
    const int scaleAt = int(args.indexOf(QStringLiteral("--scale")));
    if (scaleAt > 0 && scaleAt + 1 < args.size()) {
        const int n = qMax(1, args[scaleAt + 1].toInt());
        size.goods *= n;
        size.members *= n;
        size.receiptsPerDay *= n;
    }
    QDir().mkpath(dir);
    const QString built = QDir(dir).filePath(QStringLiteral("store.mdb"));
    const QString path = QDir(dir).filePath(QStringLiteral("db.mdb"));
    const auto removeStore = [](const QString &p) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(p + suffix);
    };
    if (!reuse || !QFile::exists(built)) {
        removeStore(built);
        QElapsedTimer t;
        t.start();
        const BigStoreCounts c = makeBigStore(built, size);
        std::printf("store built: %d goods, %d members, %lld receipts, %lld lines in %.1f s\n", size.goods,
                    size.members, c.receipts, c.lines, double(t.elapsed()) / 1000.0);
    }
    removeStore(path);
    if (!QFile::copy(built, path)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(built), qPrintable(path));
        return 2;
    }
    return runBenchmarks(dir, path, options);
}
