#pragma once

#include "cash/counter/goodslookup.h"
#include "store/money.h"

#include <QDate>
#include <QString>
#include <QStringList>

// One line of the sale on the counter: the eight columns the list shows and
// the seven hidden fields. Money fields hold what the list shows, so every
// computation works on the displayed value: prices and totals in whole fen
// (two decimals), unitCost at the store's four decimals.
struct SaleLine {
    enum Column { Barcode, Name, Price, MemberPrice, DiscountPercent, Unit, Quantity, LineTotal, ColumnCount };

    QString barcode;          // the key of the line
    QString name;
    Money price;              // goods.price, or goods.sprice on a split-unit line
    Money memberPrice;        // goods.price2 of a whole-unit line; 0 shows empty
    QString discountPercent;  // whole-number text or empty; empty means full price
    QString unit;             // bunit, or sunit on a split-unit line
    int quantity = 1;
    Money lineTotal;          // the money charged for the line

    // hidden
    Money unitCost;           // costprice, or costprice / btos on a split-unit line
    Money costTotal;          // unitCost x quantity, two decimals
    bool split = false;       // shown as the mark "chailing"
    QString pihao;
    QDate youxiaoqi;
    bool ifaddup = true;      // earns member points
    bool ifdis = true;        // may be discounted

    // A new line of quantity 1 for the goods row (lineTotal is left to the caller).
    static SaleLine fromGoods(const GoodsRow &g, bool splitUnit);

    QString splitMark() const;
    bool hasMemberPrice() const { return memberPrice > Money(); }
    // The member price applies: a member is attached and the line has one.
    bool memberPriceApplies(bool memberAttached) const { return memberAttached && hasMemberPrice(); }
    // memberPrice when it applies, else price.
    Money chargedUnitPrice(bool memberAttached) const;
    // The text a column shows.
    QString columnText(int column) const;
};

inline const QString kSplitMark = QStringLiteral("chailing");

// "￥1,234.50": unit and member prices, in the shop's (Chinese) currency format.
QString unitPriceText(Money m);
// "￥12.30": line totals.
QString lineTotalText(Money m);
// The expiry date as lines and receipts show it.
QString expiryText(QDate d);
// Column captions; the price that applies is in brackets.
QStringList saleColumnCaptions(bool memberAttached);
