#include "backdesk/shell/backdeskini.h"

#include "common/appdir.h"
#include "common/inifile.h"

namespace backdesk {

QString backdeskDataPath()
{
    // Read as cash.ini is: backslashes as written, UTF-8 or GBK.
    const IniFile ini(appDir() + QStringLiteral("backdesk.ini"));
    const QString path = ini.value(QStringLiteral("backdesk"), QStringLiteral("datapath"), QString()).trimmed();
    return path.isEmpty() ? appDir() + QStringLiteral("db.mdb") : path;
}

}  // namespace backdesk
