// Another program with the store open: storeholder LOCATION STOPFILE opens
// the store and keeps it open until the stop file appears.
#include "store/store.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    try {
        store::open(args.at(1));
    } catch (const StoreError &e) {
        std::fprintf(stderr, "storeholder: %s\n", qPrintable(e.storeText()));
        return 1;
    }
    for (int i = 0; i < 3000 && !QFile::exists(args.at(2)); ++i)
        QThread::msleep(20);
    store::close();
    return 0;
}
