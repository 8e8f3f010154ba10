// A counter or an office PC writing as fast as it can, for the tests of
// several programs on one store: saleworker LOCATION COUNT [KIND]. Every
// action touches goods "W1" (whole units) and "S1" (boxes of ten split
// units) and member "M1":
//   sale     sells one W1 and two split units of S1 (the default)
//   return   takes back one W1 and two split units of S1
//   stockin  stocks in five W1 and three boxes of S1
//   change   takes one W1 out of stock (a stock change)
// Exits 0 when every action was recorded.
#include "backdesk/goods/goodscore.h"
#include "backdesk/goods/stockcore.h"
#include "cash/counter/checkout.h"
#include "cash/counter/refund.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

namespace {

void sell(const QSqlDatabase &db)
{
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
    RecordSale(db, sale, QDateTime::currentDateTime());
}

void takeBack(const QSqlDatabase &db)
{
    ReturnRecord r;
    RefundRow whole;
    whole.barcode = QStringLiteral("W1");
    whole.name = QStringLiteral("整盒");
    whole.quantity = 1;
    whole.money = Money::fromRaw(100000);
    whole.ticked = true;
    RefundRow split = whole;
    split.barcode = QStringLiteral("S1");
    split.name = QStringLiteral("拆零");
    split.quantity = 2;
    split.split = true;
    r.rows = {whole, split};
    r.refund = Money::fromRaw(200000);
    r.cardId = QStringLiteral("M1");
    r.seller = QStringLiteral("收银员");
    RecordReturn(db, r, QDateTime::currentDateTime());
}

void stockIn(const QSqlDatabase &db)
{
    goods::StockInEntry w;
    w.barcode = QStringLiteral("W1");
    w.name = QStringLiteral("整盒");
    w.quantity = 5;
    goods::restockGoods(db, w.barcode, w, QDate::currentDate());
    goods::StockInEntry s;
    s.barcode = QStringLiteral("S1");
    s.name = QStringLiteral("拆零");
    s.btos = 10;
    s.quantity = 3;
    goods::restockGoods(db, s.barcode, s, QDate::currentDate());
}

void change(const QSqlDatabase &db)
{
    goods::addStockChange(db, {QStringLiteral("W1"), 1, QStringLiteral("破损"), QDate::currentDate(), QString()});
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 4)
        return 2;
    const QString kind = args.size() == 4 ? args.at(3) : QStringLiteral("sale");
    void (*action)(const QSqlDatabase &) = kind == u"sale"      ? sell
                                           : kind == u"return"  ? takeBack
                                           : kind == u"stockin" ? stockIn
                                           : kind == u"change"  ? change
                                                                : nullptr;
    if (!action)
        return 2;
    try {
        store::open(args.at(1));
        const int count = args.at(2).toInt();
        for (int i = 0; i < count; ++i)
            action(store::db());
        store::close();
    } catch (const StoreError &e) {
        std::fprintf(stderr, "saleworker %s: %s\n", qPrintable(kind), qPrintable(e.storeText()));
        return 1;
    }
    return 0;
}
