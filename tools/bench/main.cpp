// bench [--dir DIR] [--reuse] [--small] [--only TEXT]
// Builds a store of years of trading in DIR (default /tmp/pharmacy-bench)
// and times the programs' operations through the core beside the bare
// SQLite engine running the same statements on the same file.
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
    const QString only = onlyAt > 0 && onlyAt + 1 < args.size() ? args[onlyAt + 1] : QString();
    BigStoreSize size;
    if (args.contains(QStringLiteral("--small"))) {
        size.goods = 2000;
        size.members = 5000;
        size.years = 1;
        size.receiptsPerDay = 50;
    }
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("db.mdb"));
    if (!reuse || !QFile::exists(path)) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QElapsedTimer t;
        t.start();
        const BigStoreCounts c = makeBigStore(path, size);
        std::printf("store built: %d goods, %d members, %lld receipts, %lld lines in %.1f s\n", size.goods,
                    size.members, c.receipts, c.lines, double(t.elapsed()) / 1000.0);
    }
    return runBenchmarks(dir, path, only);
}
