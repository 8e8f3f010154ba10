/*
 * Reads a past receipt's lines for the returns dialog, totals the ticked ones, and records a
 * return. FindReceiptLines joins order_detail to goods and works out from the units which lines
 * were sold split. RefundTotalsOf sums the ticked rows for the dialog's fields. RecordReturn
 * validates first, then, in one transaction, works out the cost, writes negative orderlist and
 * order_detail rows, puts the stock back, lowers the card's points and adds a journal entry. It
 * commits only at the end.
 */
#include "cash/counter/refund.h"
#include "cash/counter/checkout.h"

#include "common/moneytext.h"
#include "store/journal.h"
#include "store/sql.h"

#include <QStringList>

std::optional<ReceiptLines> FindReceiptLines(const QSqlDatabase &db, const QString &serial)
{
    Sql q(db, QStringLiteral("SELECT goods.barcode AS goods_code,goods_no,name,order_detail.amount AS goods_amount,"
                             "subtotal,order_detail.unit,goods.sunit,goods.bunit,goods.btos"
                             " FROM order_detail INNER JOIN goods ON goods.barcode=order_detail.barcode"
                             " WHERE order_id=:id ORDER BY detail_id"));
    q.bind(QStringLiteral(":id"), serial).exec();
    ReceiptLines out;
    while (q.next()) {
        RefundRow r;
        r.barcode = q.value(0).toString();
        r.goodsNo = q.value(1).toString();
        r.name = q.value(2).toString();
        r.quantity = q.value(3).toInt();
        r.money = q.money(4).toCents();
        const QString unit = q.value(5).toString();
        // A line counts as split when its unit is the goods' sunit, is not its bunit, and btos is
        // positive. With sunit 'pc', bunit 'box', btos 10 and unit 'pc', the line is split; goods
        // whose sunit equals bunit never are.
        r.split = !unit.isEmpty() && unit == q.value(6).toString() && unit != q.value(7).toString()
                  && q.value(8).toInt() > 0;
        out.rows << r;
    }
    // With no lines, nothing is returned and the card lookup is skipped.
    if (out.rows.isEmpty())
        return std::nullopt;
    Sql card(db, QStringLiteral("SELECT card_id FROM orderlist WHERE order_id=:id"));
    card.bind(QStringLiteral(":id"), serial).exec();
    if (card.next())
        out.cardId = card.value(0).toString();
    return out;
}

RefundTotals RefundTotalsOf(const QList<RefundRow> &rows)
{
    RefundTotals t;
    for (const RefundRow &r : rows) {
        if (!r.ticked)
            continue;
        // anyTicked tells a ticked list whose totals are zero from no tick at all. Quantities add
        // as they stand, whatever their unit.
        t.anyTicked = true;
        t.quantity += r.quantity;
        t.money += r.money;
    }
    return t;
}

namespace {

QString freeReturnId(const QSqlDatabase &db, const QDateTime &now)
{
    return FirstFreeOrderId(db, now, [](const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMddhhmmss")); });
}

}  // namespace

RecordedReturn RecordReturn(const QSqlDatabase &db, const ReturnRecord &r, const QDateTime &now)
{
    // A negative refund would be stored as money paid in and give the card
    // points; a return only ever pays out.
    if (r.refund < Money() || !r.refund.isInputSized())
        throw StoreError(StoreError::Kind::Constraint, QStringLiteral("退款金额须在0到%1元之间")
                                                           .arg(Money::fromRaw(Money::kMaxInputRaw).toPlain()));
    for (const RefundRow &row : r.rows) {
        if (row.ticked && (row.money < Money() || !row.money.isInputSized() || row.quantity < 1 || row.quantity > kMaxQuantity))
            throw StoreError(StoreError::Kind::Constraint, QStringLiteral("退货数量或金额不对：") + row.name);
    }
    RecordedReturn out;
    const int rate = qMax(1, r.pointsRate);
    // Points are unrounded: a 25.00 refund at rate 10 takes 2.5 points. The floor of 1 on the rate
    // also keeps the division away from zero.
    out.points = double(r.refund.raw()) / double(Money::kScale) / rate;

    // Any refused statement ends the return: nothing of it is kept.
    Transaction tx(db, Transaction::Refused::EndAction);
    // Prepared once and reused in both loops; finish releases each result before the next bind.
    Sql goods(db, QStringLiteral("SELECT costprice,btos,samount FROM goods WHERE barcode=:b ORDER BY rowid LIMIT 1"));
    for (const RefundRow &row : r.rows) {
        if (!row.ticked)
            continue;
        goods.bind(QStringLiteral(":b"), row.barcode).exec();
        if (goods.next()) {
            const int btos = goods.value(1).toInt();
            // Split units cost costprice times quantity over btos, so costprice 12.00 with 5 units
            // and btos 10 gives 6.00. A barcode no longer in goods adds no cost.
            out.totalCost += row.split && btos > 0 ? goods.money(0).mulDiv(row.quantity, btos)
                                                   : goods.money(0) * row.quantity;
        }
        goods.finish();
    }

    out.orderId = freeReturnId(db, now);
    // Cost and money are stored negated, so a return subtracts from any sum taken over orderlist.
    Sql(db, QStringLiteral("INSERT INTO orderlist(order_id,card_id,total_cost,total_money,seller,date)"
                           " VALUES(:id,:card,:cost,:money,:seller,:date)"))
        .bind(QStringLiteral(":id"), out.orderId)
        .bind(QStringLiteral(":card"), r.cardId)
        .bind(QStringLiteral(":cost"), -out.totalCost)
        .bind(QStringLiteral(":money"), -r.refund)
        .bind(QStringLiteral(":seller"), r.seller)
        .bind(QStringLiteral(":date"), now.date())
        .exec();
    Sql detail(db, QStringLiteral("INSERT INTO order_detail(order_id,barcode,amount,subtotal) VALUES(:id,:b,:q,:t)"));
    Sql whole(db, QStringLiteral("UPDATE goods SET bamount=bamount+:q WHERE barcode=:b"));
    Sql split(db, QStringLiteral("UPDATE goods SET bamount=bamount+:q,samount=:s WHERE barcode=:b"));
    for (const RefundRow &row : r.rows) {
        if (!row.ticked)
            continue;
        detail.bind(QStringLiteral(":id"), out.orderId)
            .bind(QStringLiteral(":b"), row.barcode)
            .bind(QStringLiteral(":q"), -row.quantity)
            .bind(QStringLiteral(":t"), -row.money)
            .exec();
        int btos = 0, loose = 0;
        if (row.split) {
            goods.bind(QStringLiteral(":b"), row.barcode).exec();
            if (goods.next()) {
                btos = goods.value(1).toInt();
                // samount is set, not added to, so the new value is built from the one read here.
                // samount 7 with 5 units back and btos 10 gives loose 12, so bamount rises by 1
                // and samount becomes 2.
                loose = goods.value(2).toInt() + row.quantity;
            }
            goods.finish();
        }
        // A split row whose goods are gone or have no btos falls to the whole-unit update, which
        // adds its quantity to bamount.
        if (btos > 0) {
            // Loose units go back to the split stock; full boxes of them to bamount.
            split.bind(QStringLiteral(":q"), loose / btos)
                .bind(QStringLiteral(":s"), loose % btos)
                .bind(QStringLiteral(":b"), row.barcode)
                .exec();
        } else {
            whole.bind(QStringLiteral(":q"), row.quantity).bind(QStringLiteral(":b"), row.barcode).exec();
        }
    }
    // Runs for every return; an empty card number matches no member.
    Sql(db, QStringLiteral("UPDATE member SET addup=addup-:p,buy_times=buy_times+1 WHERE card_id=:c"))
        .bind(QStringLiteral(":p"), out.points)
        .bind(QStringLiteral(":c"), r.cardId)
        .exec();
    QStringList what;
    for (const RefundRow &row : r.rows) {
        if (row.ticked)
            what << QStringLiteral("%1 %2 ×%3 %4").arg(row.barcode, row.name).arg(row.quantity).arg(moneyPlain(row.money));
    }
    journal::record(db,
                    {journal::kReturn, what.join(QStringLiteral("；")), QString(),
                     QStringLiteral("退款%1").arg(moneyPlain(r.refund)) +
                         (r.cardId.isEmpty() ? QString() : QStringLiteral("，会员卡%1").arg(r.cardId)),
                     out.orderId},
                    now);
    // Commit comes only after every write, the journal record included; a throw from any of them
    // leaves the transaction uncommitted.
    tx.commit();
    return out;
}
