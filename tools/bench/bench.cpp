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

double medianMs(const std::function<void()> &f, int reps, const std::function<void()> &before)
{
    if (before)
        before();
    f();  // warm the page cache and statement caches
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int runBenchmarks(const QString &dir, const QString &path, const QString &only)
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

    addCounterOps(ops, bare, dir);
    addAnalysisOps(ops, bare);
    addBackOfficeOps(ops, bare, dir);
    addGoodsOps(ops, bare);
    addMemberOps(ops, bare, dir);

    std::printf("\n| 操作 | 核心 (ms) | 裸 SQLite (ms) | 比值 |\n|---|---:|---:|---:|\n");
    int slow = 0;
    for (const Op &op : ops) {
        if (!only.isEmpty() && !op.name.contains(only))
            continue;
        try {
            const double c = medianMs(op.core, op.reps, op.before);
            if (op.bare) {
                const double b = medianMs(op.bare, op.reps, op.before);
                std::printf("| %s | %.3f | %.3f | %.2f |\n", qPrintable(op.name), c, b, b > 0 ? c / b : 0.0);
            } else {
                std::printf("| %s | %.3f | – | – |\n", qPrintable(op.name), c);
            }
        } catch (const std::exception &e) {
            std::printf("| %s | failed: %s | | |\n", qPrintable(op.name), e.what());
            sqlite3_exec(bare.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            ++slow;
        }
        std::fflush(stdout);
    }
    for (const Op &op : ops)
        if (op.before)
            op.before();  // leave the store as it was built
    ops.clear();
    store::close();
    return slow == 0 ? 0 : 1;
}
