/*
 * Lists and totals one member's purchase lines from the order tables. Both queries share one FROM
 * clause, so the list and the totals cover the same lines: the inner joins drop lines whose order
 * or goods row is missing.
 */
#include "backdesk/members/purchasehistory.h"
#include "backdesk/members/points.h"

#include <cmath>

namespace backdesk::members {

namespace {
const QString kFrom = QStringLiteral(
    " FROM order_detail INNER JOIN orderlist ON order_detail.order_id=orderlist.order_id"
    " INNER JOIN goods ON order_detail.barcode=goods.barcode WHERE orderlist.card_id=:card");
}

QList<PurchaseLine> purchaseHistory(const QSqlDatabase &db, const QString &card)
{
    Sql q(db, QStringLiteral("SELECT order_detail.order_id,goods.goods_no,goods.name,order_detail.amount,"
                             "order_detail.subtotal,orderlist.date")
                  + kFrom + QStringLiteral(" ORDER BY order_detail.detail_id"));
    q.bind(QStringLiteral(":card"), card).exec();
    QList<PurchaseLine> lines;
    while (q.next()) {
        PurchaseLine l;
        l.orderId = q.value(0).toString();
        l.goodsNo = q.value(1).toString();
        l.goodsName = q.value(2).toString();
        l.quantity = q.value(3).toLongLong();
        // A null subtotal stays empty rather than reading as zero money.
        if (!q.value(4).isNull())
            l.amount = q.money(4);
        l.date = dateFromSql(q.value(5));
        lines << l;
    }
    return lines;
}

PurchaseTotals purchaseTotals(const QSqlDatabase &db, const QString &card)
{
    // coalesce gives a member with no purchases totals of 0 and 0 instead of null.
    Sql q(db, QStringLiteral("SELECT coalesce(sum(order_detail.amount),0),coalesce(sum(order_detail.subtotal),0)") + kFrom);
    q.bind(QStringLiteral(":card"), card).exec();
    PurchaseTotals t;
    if (q.next()) {
        t.quantity = q.value(0).toLongLong();
        t.amount = q.money(1);
    }
    return t;
}

QString purchaseMemberLine(const QString &card, const QString &name, const QString &mtype, const QVariant &addup)
{
    // Points go through wholePoints, so 150.6 stored shows as 151, as on the other pages.
    const qint64 points = wholePoints(addup);
    return QStringLiteral("会员信息：[卡号") + card + QStringLiteral(" 姓名:") + name + QStringLiteral(" 会员类型:") + mtype
           + QStringLiteral(" 积分：") + QString::number(points) + QStringLiteral("]");
}

}  // namespace backdesk::members
