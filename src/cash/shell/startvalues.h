#pragma once

#include "common/expiry.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Shop details and shared settings the counter reads once at its start; a
// change made in the back office takes effect at the next start.
struct StartValues {
    QString shopName;       // shop_info.shop_name, "禾青药店收银系统" when empty
    QString shopAddr;       // shop_info.addr
    QString receiptTitle;   // shop_info.print_title, the shop name when empty
    QString receiptFooter;  // shop_info.welcome_str, "欢迎惠顾" when empty
    int minDiscount = 0;    // shop_info.discount: lowest discount percentage allowed (Null: 0)
    int backupEvery = 0;    // setting.backup_every: 0 every start, 1 Mondays, 2 first of the month
    bool discountPolicy = false;  // setting.discount_policy: member discount from the points tiers
    bool zeroMsg = false;         // setting.zeromsg: warn when adding goods out of stock
    int pointsRate = 1;           // setting.add_rate, 0 read as 1: money per point
    expiry::Settings expiry;      // setting.expired_refuse, setting.near_expiry_days
};

inline const QString kDefaultShopName = QStringLiteral("禾青药店收银系统");
inline const QString kDefaultReceiptFooter = QStringLiteral("欢迎惠顾");

// Reads shop_info and setting (their first rows). Throws StoreError.
StartValues readStartValues(const QSqlDatabase &db);

// Whether the automatic backup runs at a start on `today`.
bool backupDue(int backupEvery, QDate today);
