#include "common/appdir.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString g_appDir;
}

QString appDir()
{
    if (g_appDir.isEmpty())
        g_appDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    return g_appDir;
}

void setAppDir(const QString &dir)
{
    g_appDir = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}
