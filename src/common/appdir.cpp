/*
 * Finds the shop folder and the program folder once and caches each in a file-level string, each
 * ending in '/'. The setters overwrite the cache, and an empty argument clears it so the next call
 * searches again. findShopDir() prefers the program folder and otherwise uses the environment
 * folder or the data location.
 */
#include "common/appdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString g_appDir;
QString g_programDir;

QString withSlash(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString findShopDir()
{
    const QString program = programDir();
    // programDir() already ends in '/', so this folder is returned as it is.
    if (!QFileInfo::exists(program + kInstalledMarker) && QFileInfo(program).isWritable())
        return program;
    const QString shared = qEnvironmentVariable("PHARMACY_SHOP_DIR");
    const QString dir = !shared.isEmpty()
                            ? QDir(shared).absolutePath()
                            : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                  + QStringLiteral("/pharmacy");
    // A missing folder shows up later as a store or file that cannot be
    // written, with the path in the message.
    QDir().mkpath(dir);
    // absolutePath() gives no trailing separator, so one is added here.
    return withSlash(dir);
}
}  // namespace

QString appDir()
{
    if (g_appDir.isEmpty())
        g_appDir = findShopDir();
    return g_appDir;
}

void setAppDir(const QString &dir)
{
    g_appDir = dir.isEmpty() ? QString() : withSlash(dir);
}

QString programDir()
{
    if (g_programDir.isEmpty())
        g_programDir = withSlash(QDir(QCoreApplication::applicationDirPath()).absolutePath());
    return g_programDir;
}

void setProgramDir(const QString &dir)
{
    g_programDir = dir.isEmpty() ? QString() : withSlash(dir);
}
