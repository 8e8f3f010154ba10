#include "backdesk/shell/backdeskini.h"

#include "common/appdir.h"

#include <QSettings>

namespace backdesk {

QString backdeskDataPath()
{
    const QSettings s(appDir() + QStringLiteral("backdesk.ini"), QSettings::IniFormat);
    const QString path = s.value(QStringLiteral("backdesk/datapath")).toString().trimmed();
    return path.isEmpty() ? appDir() + QStringLiteral("db.mdb") : path;
}

}  // namespace backdesk
