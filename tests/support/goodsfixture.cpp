/*
 * Inserts one goods row or one member row from a spec struct, binding each column by name through
 * Sql so tests can set up counter data in a single call. Money given in fen is converted with
 * Money::fromFen, and optional fields become NULL when they are empty or zero.
 */
#include "support/goodsfixture.h"

#include "store/sql.h"

// sold always starts at 0. A memberPriceFen of 0 or less binds NULL, otherwise the raw Money
// value, while the other prices bind the Money object itself; the flags bind as 1 or 0.
void insertGoods(const QSqlDatabase &db, const GoodsSpec &g)
{
    Sql(db, QStringLiteral("INSERT INTO goods(barcode,goods_no,name,price,price2,costprice,bunit,sunit,sprice,btos,"
                           "bamount,samount,sold,pihao,youxiaoqi,ifaddup,ifdis)"
                           " VALUES(:b,:no,:n,:p,:p2,:c,:bu,:su,:sp,:btos,:ba,:sa,0,:ph,:yx,:ia,:id)"))
        .bind(QStringLiteral(":b"), g.barcode)
        .bind(QStringLiteral(":no"), g.goodsNo)
        .bind(QStringLiteral(":n"), g.name)
        .bind(QStringLiteral(":p"), Money::fromFen(g.priceFen))
        .bind(QStringLiteral(":p2"), g.memberPriceFen > 0 ? QVariant(Money::fromFen(g.memberPriceFen).raw()) : QVariant())
        .bind(QStringLiteral(":c"), Money::fromFen(g.costFen))
        .bind(QStringLiteral(":bu"), g.bunit)
        .bind(QStringLiteral(":su"), g.sunit)
        .bind(QStringLiteral(":sp"), Money::fromFen(g.spriceFen))
        .bind(QStringLiteral(":btos"), g.btos)
        .bind(QStringLiteral(":ba"), g.bamount)
        .bind(QStringLiteral(":sa"), g.samount)
        .bind(QStringLiteral(":ph"), g.pihao)
        .bind(QStringLiteral(":yx"), g.youxiaoqi)
        .bind(QStringLiteral(":ia"), g.ifaddup ? 1 : 0)
        .bind(QStringLiteral(":id"), g.ifdis ? 1 : 0)
        .exec();
}

// Empty name, tel and mtype bind NULL rather than empty text, buy_times always starts at 0, and
// addup is bound exactly as given.
void insertMember(const QSqlDatabase &db, const MemberSpec &m)
{
    Sql(db, QStringLiteral("INSERT INTO member(card_id,name,tel,addup,exchange,buy_times,discount,mtype)"
                           " VALUES(:c,:n,:t,:a,:e,0,:d,:m)"))
        .bind(QStringLiteral(":c"), m.cardId)
        .bind(QStringLiteral(":n"), m.name.isEmpty() ? QVariant() : QVariant(m.name))
        .bind(QStringLiteral(":t"), m.tel.isEmpty() ? QVariant() : QVariant(m.tel))
        .bind(QStringLiteral(":a"), m.addup)
        .bind(QStringLiteral(":e"), m.exchange)
        .bind(QStringLiteral(":d"), m.discount)
        .bind(QStringLiteral(":m"), m.mtype.isEmpty() ? QVariant() : QVariant(m.mtype))
        .exec();
}
