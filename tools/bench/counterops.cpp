// The counter's operations: what a cashier waits for.
#include "bench.h"

#include "cash/counter/checkout.h"
#include "cash/counter/goodslookup.h"
#include "cash/counter/heldindex.h"
#include "cash/counter/heldsale.h"
#include "cash/counter/refund.h"
#include "cash/counter/sale.h"
#include "cash/tools/goodsfinder.h"
#include "cash/tools/takings.h"
#include "store/store.h"

#include <QDateTime>
#include <algorithm>
#include <limits>

namespace {

// Codes of the big store: goods i has barcode "69" + 11 digits; every fourth
// one sells in split units.
std::string barcodeOf(int i)
{
    std::string n = std::to_string(1000000000LL + i);
    return "69" + std::string(11 - n.size(), '0') + n;
}
QString qBarcode(int i)
{
    return QString::fromStdString(barcodeOf(i));
}

Sale saleOf(const QSqlDatabase &db, int lines, int from)
{
    Sale s;
    for (int i = 0; i < lines; ++i) {
        const auto g = FindGoods(db, qBarcode(from + i * 7));
        AddGoodsLine(s, *g, g->btos > 0 && i % 3 == 0, true);
    }
    return s;
}

const char *kGoodsColumns =
    "barcode,goods_no,name,price,price2,costprice,bunit,sunit,sprice,btos,bamount,samount,pihao,youxiaoqi,ifaddup,ifdis";

}  // namespace

void addCounterOps(QList<Op> &ops, Bare &bare, const QString &dir)
{
    const QSqlDatabase db = store::db();
    Sql count(db, QStringLiteral("SELECT count(*) FROM goods"));
    count.exec();
    count.next();
    const int goods = count.value(0).toInt();
    auto base = std::make_shared<Sale>(saleOf(db, 29, 100));
    auto next = std::make_shared<int>(0);

    // The bare column does the same work in plain C++: the sale's lines
    // copied, the item looked up, its line added with the goods' values and
    // every line's total and cost worked out again, as the counter does.
    struct BareLine {
        std::string barcode, name, unit, pihao, youxiaoqi;
        qint64 price = 0, memberPrice = 0, unitCost = 0, quantity = 1, lineTotal = 0, costTotal = 0;
        bool split = false, ifaddup = true, ifdis = true;
    };
    auto bareBase = std::make_shared<std::vector<BareLine>>();
    for (const SaleLine &l : base->lines)
        bareBase->push_back({l.barcode.toStdString(), l.name.toStdString(), l.unit.toStdString(), l.pihao.toStdString(),
                             l.youxiaoqi.toString(Qt::ISODate).toStdString(), l.price.raw(), l.memberPrice.raw(),
                             l.unitCost.raw(), l.quantity, l.lineTotal.raw(), l.costTotal.raw(), l.split, l.ifaddup, l.ifdis});
    ops.append({QStringLiteral("录入商品：查找+加行+重算（30 行）"), 200,
                [=] {
                    Sale s = *base;
                    const auto g = FindGoods(db, qBarcode((20000 + (*next)++ % 5000) % goods));
                    AddGoodsLine(s, *g, false, true);
                },
                [&bare, next, goods, bareBase] {
                    // The counter's statement: codes match without regard to case.
                    const std::string sql = std::string("SELECT ") + kGoodsColumns
                                            + " FROM goods WHERE upper(barcode)=upper(?)"
                                              " ORDER BY CASE WHEN barcode=? THEN 0 ELSE 1 END, rowid LIMIT 1";
                    std::vector<BareLine> s = *bareBase;
                    const std::string code = barcodeOf((20000 + (*next)++ % 5000) % goods);
                    const auto number = [](std::string_view v) { return std::strtoll(std::string(v).c_str(), nullptr, 10); };
                    bare.forEach(sql.c_str(), {code, code},
                                 [&](const std::vector<std::string_view> &r) {
                                     const auto same = std::find_if(s.begin(), s.end(),
                                                                    [&](const BareLine &l) { return l.barcode == r[0]; });
                                     if (same != s.end()) {
                                         ++same->quantity;
                                         return;
                                     }
                                     BareLine l;
                                     l.barcode = r[0];
                                     l.name = r[2];
                                     l.price = number(r[3]);
                                     l.memberPrice = number(r[4]);
                                     l.unitCost = number(r[5]);
                                     l.unit = r[6];
                                     l.pihao = r[12];
                                     l.youxiaoqi = r[13];
                                     l.ifaddup = number(r[14]) != 0;
                                     l.ifdis = number(r[15]) != 0;
                                     s.push_back(std::move(l));
                                 });
                    // Money in ten-thousandths; totals to the cent, half away from zero.
                    const auto cents = [](qint64 v) { return (v >= 0 ? v + 50 : v - 50) / 100 * 100; };
                    qint64 total = 0, list = 0;
                    for (BareLine &l : s) {
                        l.lineTotal = cents(l.price * l.quantity);
                        l.costTotal = cents(l.unitCost * l.quantity);
                        total += l.lineTotal;
                        list += l.price * l.quantity;
                    }
                    total += list & 1;
                    if (total == std::numeric_limits<qint64>::min())
                        std::abort();  // keeps the sums from being optimised away
                }});

    // Receipts in the future so that serials never meet the history; a new
    // start of the clock on every run lets a kept store be measured again.
    const QDateTime future = QDateTime::currentDateTime().addYears(3);
    auto clock = std::make_shared<QDateTime>(future);
    auto sale10 = std::make_shared<Sale>(saleOf(db, 10, 300));
    // Three years ahead every item would be past its expiry date and each
    // line would be journaled as an expired sale; an everyday sale has none,
    // and the bare column journals nothing.
    for (SaleLine &l : sale10->lines)
        l.youxiaoqi = QDate();
    ops.append({QStringLiteral("结算：10 行，会员积分、销售员、拆零（一个事务，持久）"), 50,
                [=] {
                    SaleRecord r;
                    r.lines = sale10->lines;
                    r.cardNo = QStringLiteral("M0000042");
                    r.memberDiscount = 95;
                    r.realMoney = sale10->realMoney;
                    r.seller = QStringLiteral("收银员");
                    r.salesId = 3;
                    r.pointsRate = 1;
                    *clock = clock->addSecs(1);
                    RecordSale(db, r, *clock);
                },
                [&bare, clock, sale10] {
                    bare.beginAction();
                    std::string id;
                    do {
                        *clock = clock->addSecs(1);
                        id = clock->toString(QStringLiteral("yyMMddhhmmss")).right(11).toStdString();
                    } while (bare.query("SELECT 1 FROM orderlist WHERE order_id=?", {id}) > 0);
                    const std::string date = clock->date().toString(Qt::ISODate).toStdString();
                    bare.query("INSERT INTO orderlist(order_id,card_id,total_cost,total_money,seller,Sales_id,date)"
                               " VALUES(?,'M0000042',1000,20000,'收银员',3,?)",
                               {id, date});
                    for (const SaleLine &l : sale10->lines)
                        bare.query("INSERT INTO order_detail(order_id,barcode,amount,unit,subtotal) VALUES(?,?,1,?,100)",
                                   {id, l.barcode.toStdString(), l.unit.toStdString()});
                    bare.query("UPDATE member SET addup=CASE WHEN addup IS NULL THEN 5 ELSE addup+5 END,"
                               "buy_times=buy_times+1,discount=95 WHERE card_id='M0000042'");
                    bare.query("UPDATE sales SET amount=coalesce(amount,0)+20000 WHERE sales_id=3");
                    for (const SaleLine &l : sale10->lines) {
                        if (l.split) {
                            bare.query("SELECT samount,btos FROM goods WHERE barcode=? ORDER BY rowid LIMIT 1",
                                       {l.barcode.toStdString()});
                            bare.query("UPDATE goods SET bamount=bamount-1,samount=9,sold=sold+1 WHERE barcode=?",
                                       {l.barcode.toStdString()});
                        } else {
                            bare.query("UPDATE goods SET bamount=bamount-1,sold=sold+1 WHERE barcode=?",
                                       {l.barcode.toStdString()});
                        }
                    }
                    bare.exec("COMMIT");
                }});

    // A receipt of three lines to take back, found by its serial as the
    // returns dialog does.
    QString serial;
    {
        Sale s = saleOf(db, 3, 900);
        SaleRecord r;
        r.lines = s.lines;
        r.realMoney = s.realMoney;
        r.seller = QStringLiteral("收银员");
        serial = RecordSale(db, r, future.addDays(-1)).serial;
    }
    auto returnClock = std::make_shared<QDateTime>(future);
    ops.append({QStringLiteral("退货：查小票 3 行并记录（一个事务）"), 50,
                [=] {
                    auto lines = FindReceiptLines(db, serial);
                    ReturnRecord r;
                    for (RefundRow row : lines->rows) {
                        row.ticked = true;
                        r.rows << row;
                    }
                    r.refund = RefundTotalsOf(r.rows).money;
                    r.cardId = QStringLiteral("M0000043");
                    r.seller = QStringLiteral("收银员");
                    *returnClock = returnClock->addSecs(1);
                    RecordReturn(db, r, *returnClock);
                },
                [&bare, returnClock, serial] {
                    const std::string s = serial.toStdString();
                    bare.query("SELECT goods.barcode,goods_no,name,order_detail.amount,subtotal,order_detail.unit,"
                               "goods.sunit,goods.bunit,goods.btos FROM order_detail INNER JOIN goods ON "
                               "goods.barcode=order_detail.barcode WHERE order_id=? ORDER BY detail_id",
                               {s});
                    bare.query("SELECT card_id FROM orderlist WHERE order_id=?", {s});
                    bare.beginAction();
                    std::string id;
                    do {
                        *returnClock = returnClock->addSecs(1);
                        id = returnClock->toString(QStringLiteral("yyyyMMddhhmmss")).toStdString();
                    } while (bare.query("SELECT 1 FROM orderlist WHERE order_id=?", {id}) > 0);
                    bare.query("INSERT INTO orderlist(order_id,card_id,total_cost,total_money,seller,date)"
                               " VALUES(?,'M0000043',-300,-600,'收银员',?)",
                               {id, returnClock->date().toString(Qt::ISODate).toStdString()});
                    for (int i = 0; i < 3; ++i) {
                        const std::string b = barcodeOf(900 + i * 7);
                        bare.query("SELECT costprice,btos,samount FROM goods WHERE barcode=? ORDER BY rowid LIMIT 1", {b});
                        bare.query("INSERT INTO order_detail(order_id,barcode,amount,subtotal) VALUES(?,?,-1,-200)", {id, b});
                        bare.query("UPDATE goods SET bamount=bamount+1 WHERE barcode=?", {b});
                    }
                    bare.query("UPDATE member SET addup=addup-6,buy_times=buy_times+1 WHERE card_id='M0000043'");
                    bare.exec("COMMIT");
                }});

    auto holdClock = std::make_shared<QDateTime>(future);
    // Holding and recalling are timed apart: the recall takes the sales the
    // holds left, oldest first.
    auto held = std::make_shared<QStringList>();
    ops.append({QStringLiteral("挂单（10 行）"), 50,
                [=] {
                    *holdClock = holdClock->addSecs(1);
                    held->append(HoldSale(dir, *sale10, QStringLiteral("收银员"), *holdClock).no);
                },
                {}});
    ops.append({QStringLiteral("取单（10 行，取后删除挂单）"), 50,
                [=] {
                    const QString no = held->takeFirst();
                    RecallSale(dir, no);
                    held::remove(dir, no);
                },
                {}});

    // The search and the rows the dialog shows first; bare: the one
    // statement that answers the same search.
    auto finder = std::make_shared<goodsfinder::GoodsList>();
    goodsfinder::loadKeys(db);  // as the counter does at start
    const auto find = [=] {
        if (finder->search(db, QStringLiteral("感冒"), true) > 0)
            finder->barcodeAt(0);
    };
    const auto bareFind = [&bare] {
        // The counter's own statement when it has no keys to search.
        bare.query("SELECT *, upper(barcode) LIKE upper(?1) ESCAPE '\\', upper(goods_no) LIKE upper(?1) ESCAPE '\\',"
                   " upper(name) LIKE upper(?1) ESCAPE '\\' FROM goods WHERE upper(barcode) LIKE upper(?1) ESCAPE '\\'"
                   " OR upper(goods_no) LIKE upper(?1) ESCAPE '\\' OR upper(name) LIKE upper(?1) ESCAPE '\\' ORDER BY rowid",
                   {"%感冒%"});
    };
    // The bare engine cannot keep keys in memory between searches: its
    // column is the one statement that answers the search from the store.
    ops.append({QStringLiteral("查找商品：模糊查询“感冒”（核心查内存中的键；裸：一条 LIKE 语句）"), 20, find, bareFind});
    // After the back office renamed an item the counter reads that item's
    // keys again (the log of changed items says which).
    ops.append({QStringLiteral("查找商品：后台改名后的第一次查询（核心补读改过的键；裸：一条 LIKE 语句）"), 20, find, bareFind,
                [&bare] {
                    bare.exec("UPDATE goods SET name=CASE WHEN name LIKE '%#' THEN substr(name,1,length(name)-1)"
                              " ELSE name||'#' END WHERE rowid=1");
                }});
    // A change the log cannot vouch for (another store put in place, the
    // goods emptied at once): all keys are read again.
    ops.append({QStringLiteral("查找商品：换库后的第一次查询（核心重读全部键；裸：一条 LIKE 语句）"), 20, find, bareFind,
                [&bare] { bare.exec("UPDATE goods_keys SET version=version+1"); }});
    const QDate day = QDate::currentDate().addDays(-1);
    const std::string dayText = day.toString(Qt::ISODate).toStdString();
    auto receipts = std::make_shared<takings::ReceiptList>();
    ops.append({QStringLiteral("当日收银统计：一天的小票、合计与件数"), 20,
                [=] { receipts->query(db, day, takings::kAllCashiers); },
                [&bare, dayText] {
                    bare.query("SELECT o.order_id, o.total_money, o.card_id, o.Sales_id, o.seller FROM orderlist o"
                               " WHERE o.date=? ORDER BY o.rowid",
                               {dayText});
                    bare.query("SELECT sum(d.amount) FROM order_detail d INNER JOIN orderlist o ON d.order_id=o.order_id"
                               " WHERE o.date=?",
                               {dayText});
                }});
}
