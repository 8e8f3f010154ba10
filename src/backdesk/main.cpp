#include "backdesk/shell/ui/backdeskstart.h"
#include "common/messages.h"
#include "common/ui/boxmessages.h"
#include "common/ui/qttranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installQtChinese();
    BoxMessages boxes;
    setMessages(&boxes);
    return backdesk::runBackdesk();
}
