/*
 * Reads, in one query, the goods that have stock and an expiry date before a cutoff. Each result
 * row becomes an ExpiryRow that carries its days left and the cost of its stock. Rows whose stored
 * date dateFromSql cannot read are dropped.
 */
#include "backdesk/goods/expirylist.h"

#include "store/sql.h"

namespace goods {

QList<ExpiryRow> nearExpiryGoods(const QSqlDatabase &db, QDate today, int days)
{
    // The cutoff is exclusive. With days 60 the bound is today plus 60, so an item that expires
    // exactly on that day is not listed.
    const QList<QVariantList> rows = readRows(
        db,
        QStringLiteral("SELECT barcode,goods_no,name,size,pihao,youxiaoqi,bamount,samount,bunit,sunit,costprice,btos"
                       " FROM goods WHERE youxiaoqi IS NOT NULL AND youxiaoqi<>'' AND youxiaoqi<?"
                       " AND (bamount>0 OR samount>0) ORDER BY youxiaoqi,barcode"),
        {sqlDate(today.addDays(days))});
    QList<ExpiryRow> out;
    out.reserve(rows.size());
    for (const QVariantList &r : rows) {
        ExpiryRow e;
        e.barcode = r.value(0).toString();
        e.goodsNo = r.value(1).toString();
        e.name = r.value(2).toString();
        e.size = r.value(3).toString();
        e.pihao = r.value(4).toString();
        e.youxiaoqi = dateFromSql(r.value(5));
        if (!e.youxiaoqi.isValid())
            continue;  // not a date the programs can read
        e.daysLeft = int(today.daysTo(e.youxiaoqi));
        e.bamount = r.value(6).toInt();
        e.samount = r.value(7).toInt();
        e.bunit = r.value(8).toString();
        e.sunit = r.value(9).toString();
        e.costPrice = Money::fromRaw(r.value(10).toLongLong());
        const int btos = r.value(11).toInt();
        // Loose units are priced as a share of a whole unit. With costprice 12.00, bamount 3,
        // samount 5 and btos 10, the value is 36.00 + 6.00 = 42.00. With btos 0 the loose stock
        // adds nothing, and a negative bamount counts as zero.
        e.costValue = e.costPrice * qMax(0, e.bamount);
        if (btos > 0 && e.samount > 0)
            e.costValue += e.costPrice.mulDiv(e.samount, btos);
        out << e;
    }
    return out;
}

}  // namespace goods
