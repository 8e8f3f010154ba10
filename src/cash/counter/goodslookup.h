#pragma once

#include "store/money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QList>
#include <optional>

// One goods row as the counter reads it. Money at the store's precision.
struct GoodsRow {
    QString barcode;
    QString goodsNo;
    QString name;
    Money price;        // whole unit
    Money memberPrice;  // price2; 0 when empty
    Money costPrice;    // whole unit
    QString bunit;
    QString sunit;
    Money sprice;       // split unit
    int btos = 0;       // split units per whole unit
    int bamount = 0;    // whole-unit stock
    int samount = 0;    // loose split units
    QString pihao;
    QDate youxiaoqi;
    bool ifaddup = true;
    bool ifdis = true;
};

// Looks the code up as a barcode, then as a goods number; the first row in
// store order wins. Any text is only a value: a code holding quotes or SQL is
// simply not found. Throws StoreError when the store fails.
std::optional<GoodsRow> FindGoods(const QSqlDatabase &db, const QString &code);
// By barcode only (recalled and returned lines).
std::optional<GoodsRow> GoodsByBarcode(const QSqlDatabase &db, const QString &barcode);
// Goods that can be sold in split units (split unit, split price and split
// units per whole unit set), in store order.
QList<GoodsRow> SplitSellableGoods(const QSqlDatabase &db);
