#include "backdesk/shell/newshop.h"
#include "backdesk/shell/ui/backdeskstart.h"
#include "common/messages.h"
#include "common/ui/boxmessages.h"
#include "common/ui/qttranslations.h"
#include "common/ui/startcheck.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    // A scripted set-up needs no screen.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--new-store") {
            QCoreApplication app(argc, argv);
            return newshop::runNewStoreCommand(app.arguments(), stdin, stdout, stderr);
        }
    }
    QApplication app(argc, argv);
    installQtChinese();
    // Ties the windows to the menu entry (name and icon in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("pharmacy-backdesk"));
    BoxMessages boxes;
    setMessages(&boxes);
    if (app.arguments().contains(QStringLiteral("--check-start"))) {
        StartCheck check;
        setMessages(&check);
        backdesk::runBackdesk();
        return check.reached() ? 0 : 1;
    }
    return backdesk::runBackdesk();
}
