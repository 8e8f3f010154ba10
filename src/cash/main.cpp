#include "common/appdir.h"
#include "common/messages.h"
#include "common/ui/boxmessages.h"
#include "store/store.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("收银台"));
    BoxMessages boxes;
    setMessages(&boxes);

    QSettings ini(appDir() + QStringLiteral("cash.ini"), QSettings::IniFormat);
    const QString path = ini.value(QStringLiteral("cash/datapath"), appDir() + QStringLiteral("db.mdb")).toString();
    try {
        store::open(path);
    } catch (const StoreError &) {
        messages().warn(store::kOpenErrorText, store::kOpenErrorCaption);
        return 1;
    }
    QLabel w(QStringLiteral("收银台"));
    w.show();
    return app.exec();
}
