// makedemo FOLDER [--store LOCATION] [--admin-password P] [--cashier-password P]
// Writes FOLDER/db.mdb, a ready demo store, unless one is there already.
// With --store the demo store is made at LOCATION (a store file or a
// PostgreSQL URI) instead, and FOLDER's cash.ini and backdesk.ini get its
// `datapath`, so that the programs in FOLDER open it.
#include "common/inifile.h"
#include "store/demostore.h"
#include "store/engine.h"
#include "store/sql.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

bool pointAt(const QString &file, const QString &section, const QString &location)
{
    IniFile ini(file);
    if (ini.value(section, QStringLiteral("datapath")) == location)
        return true;
    ini.setValue(section, QStringLiteral("datapath"), location);
    if (ini.save())
        return true;
    std::fprintf(stderr, "makedemo: cannot write %s\n", qPrintable(file));
    return false;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    DemoAccounts acc;
    // The demo's documented accounts; a real shop starts from backdesk --new-store.
    acc.adminPassword = QStringLiteral("admin");
    acc.cashierPassword = QStringLiteral("1234");
    QString folder;
    QString location;
    bool bad = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--admin-password") && i + 1 < args.size())
            acc.adminPassword = args[++i];
        else if (args[i] == QStringLiteral("--cashier-password") && i + 1 < args.size())
            acc.cashierPassword = args[++i];
        else if (args[i] == QStringLiteral("--store") && i + 1 < args.size())
            location = args[++i];
        else if (args[i].startsWith(u'-') || !folder.isEmpty())
            bad = true;
        else
            folder = args[i];
    }
    if (folder.isEmpty() || bad) {
        std::fprintf(stderr, "usage: makedemo FOLDER [--store LOCATION] [--admin-password P] [--cashier-password P]\n");
        return 2;
    }
    const bool elsewhere = !location.isEmpty();
    if (!elsewhere)
        location = QDir(folder).filePath(QStringLiteral("db.mdb"));
    else if (!store::isServerLocation(location))
        location = QFileInfo(location).absoluteFilePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "makedemo: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    bool made = false;
    if (!store::isServerLocation(location) && QFileInfo::exists(location)) {
        std::fprintf(stderr, "%s exists; left unchanged\n", qPrintable(location));
    } else {
        try {
            makeDemoStore(location, acc);
            made = true;
        } catch (const StoreError &e) {
            if (e.kind() != StoreError::Kind::Occupied) {
                std::fprintf(stderr, "makedemo: %s\n", qPrintable(e.storeText()));
                if (store::isServerLocation(location))
                    std::fprintf(stderr, "%s\n", qPrintable(store::openErrorText(e, location)));
                return 1;
            }
            std::fprintf(stderr, "%s already holds tables; left unchanged\n", qPrintable(location));
        }
    }
    if (made)
        std::printf("demo store written to %s\n", qPrintable(location));
    if (elsewhere) {
        // The counter backs up only into a folder that exists.
        QDir().mkpath(QDir(folder).filePath(QStringLiteral("数据库备份")));
        if (!pointAt(QDir(folder).filePath(QStringLiteral("cash.ini")), QStringLiteral("cash"), location)
            || !pointAt(QDir(folder).filePath(QStringLiteral("backdesk.ini")), QStringLiteral("backdesk"), location))
            return 1;
        std::printf("cash.ini and backdesk.ini in %s point at it\n", qPrintable(folder));
    }
    return 0;
}
