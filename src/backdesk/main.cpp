#include "backdesk/shell/ui/backdeskstart.h"
#include "common/messages.h"
#include "common/ui/boxmessages.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BoxMessages boxes;
    setMessages(&boxes);
    return backdesk::runBackdesk();
}
