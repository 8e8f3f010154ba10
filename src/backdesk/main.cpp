#include "common/appdir.h"
#include "common/messages.h"
#include "common/ui/boxmessages.h"
#include "store/store.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BoxMessages boxes;
    setMessages(&boxes);
    try {
        store::dataModuleCreate(appDir() + QStringLiteral("db.mdb"));
    } catch (const StoreError &) {
        messages().warn(store::kOpenErrorText, store::kOpenErrorCaption);
        return 1;
    }
    QLabel w(QStringLiteral("收银系统后台管理"));
    w.show();
    return app.exec();
}
