// bench [--dir DIR] [--store URI] [--reuse] [--small] [--scale N] [--cold] [--only TEXT] [--skip TEXT]
// Builds a store of years of trading in DIR (default /tmp/pharmacy-bench)
// and times the programs' operations through the core beside the bare
// engine running the same statements on the same store. The built store
// (DIR/store.mdb) is never written: every run times a fresh copy of it
// (DIR/db.mdb), so checkouts, stock-ins and renames of one run do not change
// the next. --scale N multiplies goods, members and receipts per day.
// --store names a PostgreSQL database instead: an empty one is filled with a
// copy of the built store first; each run times a copy made on the server
// (CREATE DATABASE ... TEMPLATE, dropped afterwards).
#include "bench.h"
#include "bigstore.h"

#include "store/engine.h"
#include "store/store.h"
#include "store/storecopy.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <memory>
#include <stdexcept>
#include <string>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct Finished {
    void operator()(PGconn *c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, Finished>;

// A connection to another database of the server the URI names.
Connection connectTo(const QString &uri, const char *dbname)
{
    const QByteArray u = uri.toUtf8();
    const char *keys[] = {"dbname", "dbname", nullptr};
    const char *values[] = {u.constData(), dbname, nullptr};
    Connection c(PQconnectdbParams(keys, values, 1));
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(c.get()));
    return c;
}

std::string databaseOf(const QString &uri)
{
    Connection c = connectTo(uri, nullptr);
    return PQdb(c.get());
}

void run(PGconn *c, const std::string &sql)
{
    PGresult *r = PQexec(c, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const std::string error = ok ? std::string() : PQresultErrorMessage(r);
    PQclear(r);
    if (!ok)
        throw std::runtime_error(sql + ": " + error);
}

std::string identifier(PGconn *c, const std::string &name)
{
    char *q = PQescapeIdentifier(c, name.data(), name.size());
    std::string out = q ? q : "";
    PQfreemem(q);
    return out;
}

bool serverIsEmpty(const QString &uri)
{
    Connection c = connectTo(uri, nullptr);
    PGresult *r = PQexec(c.get(), "SELECT 1 FROM pg_tables WHERE schemaname=current_schema() LIMIT 1");
    const bool empty = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 0;
    PQclear(r);
    return empty;
}

// The URI with another database name (the query part keeps host and user).
QString withDatabase(const QString &uri, const std::string &dbname)
{
    QUrl url(uri);
    url.setPath(QLatin1Char('/') + QString::fromStdString(dbname));
    return url.toString();
}

int runOnServer(const QString &dir, const QString &file, const QString &uri, const RunOptions &options)
{
    try {
        if (serverIsEmpty(uri)) {
            QElapsedTimer t;
            t.start();
            store::copyStore(file, uri);
            // The planner's statistics, as the file's ANALYZE gave them.
            Connection c = connectTo(uri, nullptr);
            run(c.get(), "ANALYZE");
            std::printf("store copied to the server in %.1f s\n", double(t.elapsed()) / 1000.0);
            std::fflush(stdout);
        }
        // Timed on a copy made by the server, so that the store stays as built.
        const std::string source = databaseOf(uri);
        const std::string copy = source + "_benchrun";
        Connection admin = connectTo(uri, "postgres");
        run(admin.get(), "DROP DATABASE IF EXISTS " + identifier(admin.get(), copy));
        run(admin.get(), "CREATE DATABASE " + identifier(admin.get(), copy) + " TEMPLATE "
                             + identifier(admin.get(), source));
        const int rc = runBenchmarks(dir, withDatabase(uri, copy), options);
        store::close();
        QSqlDatabase::removeDatabase(QStringLiteral("bench-open"));
        run(admin.get(), "DROP DATABASE IF EXISTS " + identifier(admin.get(), copy) + " WITH (FORCE)");
        return rc;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

}  // namespace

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
    const int storeAt = int(args.indexOf(QStringLiteral("--store")));
    const QString server = storeAt > 0 && storeAt + 1 < args.size() ? args[storeAt + 1] : QString();
    if (!server.isEmpty() && !store::isServerLocation(server)) {
        std::fprintf(stderr, "--store takes a PostgreSQL URI (postgresql://...)\n");
        return 2;
    }
    if (!server.isEmpty() && options.cold) {
        std::fprintf(stderr, "--cold drops a store file from the page cache: not for a server\n");
        return 2;
    }
    if ((!reuse || !QFile::exists(built)) && (server.isEmpty() || serverIsEmpty(server))) {
        removeStore(built);
        QElapsedTimer t;
        t.start();
        const BigStoreCounts c = makeBigStore(built, size);
        std::printf("store built: %d goods, %d members, %lld receipts, %lld lines in %.1f s\n", size.goods,
                    size.members, c.receipts, c.lines, double(t.elapsed()) / 1000.0);
    }
    if (reuse && QFile::exists(built)) {
        // A store built by an older version gets what the current layout
        // adds (the day sums) once, here, not in a timed run's copy.
        QSqlDatabase d = store::connect(built, QStringLiteral("bigstore"));
        if (!store::daySumsInPlace(d)) {
            QElapsedTimer t;
            t.start();
            store::ensureIndexes(d);
            std::printf("store brought up to date in %.1f s\n", double(t.elapsed()) / 1000.0);
        }
        d = QSqlDatabase();
        store::close(QStringLiteral("bigstore"));
    }
    removeStore(path);
    if (!QFile::copy(built, path)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(built), qPrintable(path));
        return 2;
    }
    // Written out before timing: the kernel writing back gigabytes of the
    // copy would otherwise share the cores with the first timed runs.
    if (const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    if (!server.isEmpty())
        return runOnServer(dir, path, server, options);
    return runBenchmarks(dir, path, options);
}
