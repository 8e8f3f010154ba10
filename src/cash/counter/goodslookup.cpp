/*
 * Reads goods rows from the store for the counter. Code lookups go through one query that binds
 * the code as a value, matches it without regard to case, ranks an exact-case match first and then
 * store order, and keeps one row. The split-unit list reads every row that qualifies. rowOf maps
 * columns by position in kColumns, so the list and rowOf must change together.
 */
#include "cash/counter/goodslookup.h"

#include "store/sql.h"

namespace {

// The column order here is the index order rowOf reads; adding, removing or reordering a column
// means changing rowOf as well.
const QString kColumns = QStringLiteral(
    "barcode,goods_no,name,price,price2,costprice,bunit,sunit,sprice,btos,bamount,samount,pihao,youxiaoqi,ifaddup,ifdis");

GoodsRow rowOf(const Sql &q)
{
    GoodsRow g;
    g.barcode = q.value(0).toString();
    g.goodsNo = q.value(1).toString();
    g.name = q.value(2).toString();
    g.price = q.money(3);
    g.memberPrice = q.money(4);
    g.costPrice = q.money(5);
    g.bunit = q.value(6).toString();
    g.sunit = q.value(7).toString();
    g.sprice = q.money(8);
    g.btos = q.value(9).toInt();
    g.bamount = q.value(10).toInt();
    g.samount = q.value(11).toInt();
    g.pihao = q.value(12).toString();
    g.youxiaoqi = dateFromSql(q.value(13));
    g.ifaddup = q.value(14).toInt() != 0;
    g.ifdis = q.value(15).toInt() != 0;
    return g;
}

// Example: for the code "ab12" with rows "AB12" (rowid 3) and "ab12" (rowid 7), both match
// upper(), the exact one sorts 0, so rowid 7 is returned.
std::optional<GoodsRow> firstWhere(const QSqlDatabase &db, const QString &column, const QString &value)
{
    // column comes from the two callers below, never from outside. Codes
    // match without regard to case; a row with the very text comes first.
    Sql q(db, QStringLiteral("SELECT %1 FROM goods WHERE upper(%2)=upper(:v)"
                             " ORDER BY CASE WHEN %2=:same THEN 0 ELSE 1 END, rowid LIMIT 1")
                  .arg(kColumns, column));
    q.bind(QStringLiteral(":v"), value).bind(QStringLiteral(":same"), value).exec();
    if (!q.next())
        return std::nullopt;
    return rowOf(q);
}

}  // namespace

std::optional<GoodsRow> FindGoods(const QSqlDatabase &db, const QString &code)
{
    // The goods number is tried only when no barcode matches, so a code that is one row's barcode
    // and another row's goods number finds the barcode row.
    if (auto g = firstWhere(db, QStringLiteral("barcode"), code))
        return g;
    return firstWhere(db, QStringLiteral("goods_no"), code);
}

std::optional<GoodsRow> GoodsByBarcode(const QSqlDatabase &db, const QString &barcode)
{
    return firstWhere(db, QStringLiteral("barcode"), barcode);
}

QList<GoodsRow> SplitSellableGoods(const QSqlDatabase &db)
{
    // Rows with btos of zero or below, or an empty split unit, are left out.
    Sql q(db, QStringLiteral("SELECT %1 FROM goods WHERE sprice IS NOT NULL AND sunit IS NOT NULL AND sunit<>''"
                             " AND btos>0 ORDER BY rowid").arg(kColumns));
    q.exec();
    QList<GoodsRow> out;
    while (q.next())
        out << rowOf(q);
    return out;
}
