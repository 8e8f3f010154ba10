/*
 * Builds a counter line from a goods row, either in whole or split units, and turns line values
 * into the texts and captions the list shows.
 */
#include "cash/counter/saleline.h"

#include "common/moneytext.h"

#include <QLocale>

SaleLine SaleLine::fromGoods(const GoodsRow &g, bool splitUnit)
{
    SaleLine l;
    l.barcode = g.barcode;
    l.name = g.name;
    l.split = splitUnit;
    // A split line uses the split price and unit, and never gets a member price. A btos of 0 keeps
    // the whole cost. Example: cost 12.0000 with btos 10 gives unitCost 1.2000 and costTotal 1.20.
    l.price = (splitUnit ? g.sprice : g.price).toCents();
    l.memberPrice = (!splitUnit && g.memberPrice > Money()) ? g.memberPrice.toCents() : Money();
    l.unit = splitUnit ? g.sunit : g.bunit;
    l.quantity = 1;
    l.unitCost = (splitUnit && g.btos != 0) ? g.costPrice.mulDiv(1, g.btos) : g.costPrice;
    l.costTotal = l.unitCost.toCents();
    l.pihao = g.pihao;
    l.youxiaoqi = g.youxiaoqi;
    l.ifaddup = g.ifaddup;
    l.ifdis = g.ifdis;
    return l;
}

QString SaleLine::splitMark() const
{
    return split ? kSplitMark : QString();
}

Money SaleLine::chargedUnitPrice(bool memberAttached) const
{
    return memberPriceApplies(memberAttached) ? memberPrice : price;
}

QString SaleLine::columnText(int column) const
{
    switch (column) {
    case Barcode: return barcode;
    case Name: return name;
    case Price: return unitPriceText(price);
    // A line without a member price shows an empty cell instead of a zero.
    case MemberPrice: return hasMemberPrice() ? unitPriceText(memberPrice) : QString();
    case DiscountPercent: return discountPercent;
    case Unit: return unit;
    case Quantity: return QString::number(quantity);
    case LineTotal: return lineTotalText(lineTotal);
    default: return QString();
    }
}

QString unitPriceText(Money m)
{
    // The locale is built once and reused on later calls.
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    return FormatMoney(m, chinese);
}

QString lineTotalText(Money m)
{
    return moneyYuan(m);
}

QString expiryText(QDate d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// With a member attached, the member price caption is bracketed; without one, the unit price
// caption is.
QStringList saleColumnCaptions(bool memberAttached)
{
    return {QStringLiteral("条码"),
            QStringLiteral("品名"),
            memberAttached ? QStringLiteral("单价") : QStringLiteral("[单价]"),
            memberAttached ? QStringLiteral("[会员价]") : QStringLiteral("会员价"),
            QStringLiteral("折扣%"),
            QStringLiteral("单位"),
            QStringLiteral("数量"),
            QStringLiteral("金额")};
}
