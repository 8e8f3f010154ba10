// makedemo FOLDER [--admin-password P] [--cashier-password P]
// Writes FOLDER/db.mdb, a ready demo store, unless one is there already.
#include "store/demostore.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    DemoAccounts acc;
    // The demo's documented accounts; a real shop starts from backdesk --new-store.
    acc.adminPassword = QStringLiteral("admin");
    acc.cashierPassword = QStringLiteral("1234");
    QString folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--admin-password") && i + 1 < args.size())
            acc.adminPassword = args[++i];
        else if (args[i] == QStringLiteral("--cashier-password") && i + 1 < args.size())
            acc.cashierPassword = args[++i];
        else
            folder = args[i];
    }
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: makedemo FOLDER [--admin-password P] [--cashier-password P]\n");
        return 2;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("db.mdb"));
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "%s exists; left unchanged\n", qPrintable(path));
        return 0;
    }
    try {
        makeDemoStore(path, acc);
    } catch (const StoreError &e) {
        std::fprintf(stderr, "makedemo: %s\n", e.what());
        return 1;
    }
    std::printf("demo store written to %s\n", qPrintable(path));
    return 0;
}
