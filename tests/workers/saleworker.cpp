// A counter ringing up sales as fast as it can, for the tests of several
// counters on one store: saleworker LOCATION SALES. Each sale sells one whole
// unit of goods "W1" and two split units of "S1" to member "M1". Exits 0
// when every sale was recorded.
#include "cash/counter/checkout.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    try {
        store::open(args.at(1));
        const int sales = args.at(2).toInt();
        SaleRecord sale;
        SaleLine whole;
        whole.barcode = QStringLiteral("W1");
        whole.unit = QStringLiteral("盒");
        whole.lineTotal = Money::fromRaw(100000);
        SaleLine split = whole;
        split.barcode = QStringLiteral("S1");
        split.split = true;
        split.quantity = 2;
        split.unit = QStringLiteral("片");
        sale.lines = {whole, split};
        sale.cardNo = QStringLiteral("M1");
        sale.realMoney = Money::fromRaw(200000);
        sale.seller = QStringLiteral("收银员");
        sale.salesId = 1;
        for (int i = 0; i < sales; ++i)
            RecordSale(store::db(), sale, QDateTime::currentDateTime());
        store::close();
    } catch (const StoreError &e) {
        std::fprintf(stderr, "saleworker: %s\n", qPrintable(e.storeText()));
        return 1;
    }
    return 0;
}
