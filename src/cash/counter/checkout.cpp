#include "cash/counter/checkout.h"

#include "common/moneytext.h"
#include "store/journal.h"
#include "store/sql.h"

CostAndPoints SaleCostAndPoints(const QList<SaleLine> &lines, int pointsRate)
{
    const qint64 perPoint = qint64(qMax(1, pointsRate)) * Money::kScale;
    CostAndPoints out;
    for (const SaleLine &l : lines) {
        out.cost += l.costTotal;
        if (l.ifaddup)
            out.points += int(l.lineTotal.raw() / perPoint);
    }
    return out;
}

SplitStock SplitUnitStock(int q, int btos, int samount)
{
    SplitStock s;
    s.opened = q / btos;
    const int rest = q % btos;
    if (samount - rest < 0)
        s.opened += 1;
    s.samount = s.opened * btos + samount - q;
    return s;
}

namespace {

QString freeSerial(const QSqlDatabase &db, const QDateTime &now)
{
    return FirstFreeOrderId(db, now, [](const QDateTime &t) { return SaleSerial(t); });
}

// The statements that lower the stock of a sale's lines, prepared once.
struct StockStatements {
    explicit StockStatements(const QSqlDatabase &db)
        : whole(db, QStringLiteral("UPDATE goods SET bamount=bamount-:q,sold=sold+:q WHERE barcode=:b")),
          read(db, QStringLiteral("SELECT samount,btos FROM goods WHERE barcode=:b ORDER BY rowid LIMIT 1")),
          split(db, QStringLiteral("UPDATE goods SET bamount=bamount-:x,samount=:s,sold=sold+:x WHERE barcode=:b"))
    {
    }
    Sql whole;
    Sql read;
    Sql split;
};

void lowerStock(StockStatements &st, const SaleLine &l)
{
    if (!l.split) {
        st.whole.bind(QStringLiteral(":q"), l.quantity).bind(QStringLiteral(":b"), l.barcode).exec();
        return;
    }
    st.read.bind(QStringLiteral(":b"), l.barcode).exec();
    if (!st.read.next())
        return;  // the goods were deleted meanwhile: no stock to lower
    const int samount = st.read.value(0).toInt();
    const int btos = st.read.value(1).toInt();
    if (btos <= 0)
        throw StoreError(StoreError::Kind::Constraint, QStringLiteral("商品 %1 没有拆零数量，不能按拆零单位销售").arg(l.barcode));
    const SplitStock s = SplitUnitStock(l.quantity, btos, samount);
    st.split.bind(QStringLiteral(":x"), s.opened).bind(QStringLiteral(":s"), s.samount).bind(QStringLiteral(":b"), l.barcode).exec();
}

}  // namespace

QString FirstFreeOrderId(const QSqlDatabase &db, const QDateTime &now,
                         const std::function<QString(const QDateTime &)> &idOf)
{
    constexpr int kBatch = 4096;
    QDateTime t = now;
    QString id = idOf(t);
    const QString from = id;
    // Bounded above by the id a batch ahead: ids of other lengths sort in
    // between (a return's "2026..." lies below every sale serial "3..."
    // to "9..."), and without a bound the walk crossed all of them.
    Sql taken(db, QStringLiteral("SELECT order_id FROM orderlist WHERE order_id>=:from AND order_id<=:to"
                                 " AND length(order_id)=:len ORDER BY order_id LIMIT :n"));
    for (;;) {
        const QString ahead = idOf(t.addSecs(kBatch));
        // Across the wrap of a one-digit year the bound is the highest id.
        const QString to = ahead > id ? ahead : QString(id.size(), QLatin1Char('9'));
        taken.bind(QStringLiteral(":from"), id)
            .bind(QStringLiteral(":to"), to)
            .bind(QStringLiteral(":len"), int(id.size()))
            .bind(QStringLiteral(":n"), kBatch)
            .exec();
        int rows = 0;
        bool gap = false;
        while (taken.next()) {
            ++rows;
            const QString used = taken.value(0).toString();
            if (used < id)
                continue;
            if (used > id) {
                gap = true;
                break;
            }
            t = t.addSecs(1);
            id = idOf(t);
            // Ids of the one-digit year wrap around every ten years: past
            // that point the order of the text is no longer that of time.
            if (id < from)
                break;
        }
        taken.finish();
        if (gap || rows < kBatch || id < from)
            break;
    }
    if (id >= from)
        return id;
    Sql one(db, QStringLiteral("SELECT 1 FROM orderlist WHERE order_id=:id"));
    for (;; t = t.addSecs(1), id = idOf(t)) {
        one.bind(QStringLiteral(":id"), id).exec();
        if (!one.next())
            return id;
        one.finish();
    }
}

RecordedSale RecordSale(const QSqlDatabase &db, const SaleRecord &sale, const QDateTime &now)
{
    // Only a return is stored below zero.
    for (const SaleLine &l : sale.lines)
        if (l.lineTotal < Money())
            throw StoreError(StoreError::Kind::Constraint, kNegativeLineText.arg(l.barcode));
    if (sale.realMoney < Money())
        throw StoreError(StoreError::Kind::Constraint, kNegativeSaleText);
    const CostAndPoints cp = SaleCostAndPoints(sale.lines, sale.pointsRate);
    RecordedSale out;
    out.totalCost = cp.cost;
    out.points = cp.points;

    // Any refused statement ends the sale: nothing of it is kept.
    Transaction tx(db, Transaction::Refused::EndAction);
    out.serial = freeSerial(db, now);
    Sql(db, QStringLiteral("INSERT INTO orderlist(order_id,card_id,total_cost,total_money,seller,Sales_id,date)"
                           " VALUES(:id,:card,:cost,:money,:seller,:sales,:date)"))
        .bind(QStringLiteral(":id"), out.serial)
        .bind(QStringLiteral(":card"), sale.cardNo)
        .bind(QStringLiteral(":cost"), cp.cost)
        .bind(QStringLiteral(":money"), sale.realMoney)
        .bind(QStringLiteral(":seller"), sale.seller)
        .bind(QStringLiteral(":sales"), sale.salesId)
        .bind(QStringLiteral(":date"), now.date())
        .exec();
    Sql detail(db, QStringLiteral("INSERT INTO order_detail(order_id,barcode,amount,unit,subtotal)"
                                  " VALUES(:id,:b,:q,:u,:t)"));
    for (const SaleLine &l : sale.lines) {
        detail.bind(QStringLiteral(":id"), out.serial)
            .bind(QStringLiteral(":b"), l.barcode)
            .bind(QStringLiteral(":q"), l.quantity)
            .bind(QStringLiteral(":u"), l.unit)
            .bind(QStringLiteral(":t"), l.lineTotal)
            .exec();
    }
    // Runs without a member too (empty card number), as the counter always did.
    Sql(db, QStringLiteral("UPDATE member SET addup=CASE WHEN addup IS NULL THEN :p ELSE addup+:p END,"
                           "buy_times=buy_times+1,discount=:d WHERE card_id=:c"))
        .bind(QStringLiteral(":p"), cp.points)
        .bind(QStringLiteral(":d"), sale.memberDiscount)
        .bind(QStringLiteral(":c"), sale.cardNo)
        .exec();
    if (sale.salesId > 0) {
        Sql(db, QStringLiteral("UPDATE sales SET amount=coalesce(amount,0)+:m WHERE sales_id=:id"))
            .bind(QStringLiteral(":m"), sale.realMoney)
            .bind(QStringLiteral(":id"), sale.salesId)
            .exec();
    }
    StockStatements stock(db);
    for (const SaleLine &l : sale.lines)
        lowerStock(stock, l);
    // Expired goods reach a sale only after the cashier confirmed them.
    for (const SaleLine &l : sale.lines) {
        if (!l.youxiaoqi.isValid() || l.youxiaoqi >= now.date())
            continue;
        journal::record(db,
                        {journal::kExpiredSale,
                         QStringLiteral("%1 %2，有效期至%3").arg(l.barcode, l.name, sqlDate(l.youxiaoqi)),
                         QString(),
                         QStringLiteral("售出%1%2，金额%3").arg(l.quantity).arg(l.unit, moneyPlain(l.lineTotal)),
                         out.serial},
                        now);
    }
    tx.commit();
    return out;
}
