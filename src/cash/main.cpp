#include "cash/shell/ui/cashstart.h"
#include "common/messages.h"
#include "common/ui/boxmessages.h"
#include "common/ui/qttranslations.h"
#include "common/ui/startcheck.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installQtChinese();
    // Ties the windows to the menu entry (name and icon in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("pharmacy-cash"));
    BoxMessages boxes;
    setMessages(&boxes);
    if (app.arguments().contains(QStringLiteral("--check-start"))) {
        StartCheck check;
        setMessages(&check);
        runCash();
        return check.reached() ? 0 : 1;
    }
    return runCash();
}
