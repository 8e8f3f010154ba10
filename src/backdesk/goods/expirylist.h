#pragma once

#include "store/money.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace goods {

// One goods item that has expired or expires soon, with stock on hand.
struct ExpiryRow {
    QString barcode;
    QString goodsNo;
    QString name;
    QString size;
    QString pihao;
    QDate youxiaoqi;
    int daysLeft = 0;   // negative: expired that many days ago
    int bamount = 0;    // whole units
    int samount = 0;    // loose split units
    QString bunit;
    QString sunit;
    Money costPrice;    // per whole unit
    Money costValue;    // bamount x costprice + samount x costprice / btos
};

// Goods whose expiry date is before today + `days` (expired ones included)
// and that have whole or loose stock, by date, then barcode. Goods without
// a date are not listed. Throws StoreError.
QList<ExpiryRow> nearExpiryGoods(const QSqlDatabase &db, QDate today, int days);

}  // namespace goods
