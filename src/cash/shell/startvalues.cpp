/*
 * Reads the first row of shop_info and of setting into a StartValues, filling in defaults where a
 * value is empty, null or zero. Also decides from backup_every whether a backup is due today.
 */
#include "cash/shell/startvalues.h"

#include "store/sql.h"

StartValues readStartValues(const QSqlDatabase &db)
{
    StartValues v;
    Sql shop(db, QStringLiteral("SELECT shop_name, addr, print_title, welcome_str, discount FROM shop_info LIMIT 1"));
    shop.exec();
    if (shop.next()) {
        v.shopName = shop.value(0).toString();
        v.shopAddr = shop.value(1).toString();
        v.receiptTitle = shop.value(2).toString();
        v.receiptFooter = shop.value(3).toString();
        // Only a non-null discount replaces the default 0.
        if (!shop.value(4).isNull())
            v.minDiscount = shop.value(4).toInt();
    }
    // The order matters: the name gets its default before the title is checked, so a store with
    // neither gets kDefaultShopName as its receipt title. A missing shop_info row takes the same
    // defaults.
    if (v.shopName.isEmpty())
        v.shopName = kDefaultShopName;
    if (v.receiptTitle.isEmpty())
        v.receiptTitle = v.shopName;
    if (v.receiptFooter.isEmpty())
        v.receiptFooter = kDefaultReceiptFooter;

    Sql setting(db, QStringLiteral("SELECT * FROM setting LIMIT 1"));
    setting.exec();
    if (setting.next()) {
        v.backupEvery = setting.value(QStringLiteral("backup_every")).toInt();
        v.discountPolicy = setting.value(QStringLiteral("discount_policy")).toInt() != 0;
        // An older store without these columns reads them as unset.
        v.zeroMsg = setting.value(QStringLiteral("zeromsg")).toInt() != 0;
        v.pointsRate = setting.value(QStringLiteral("add_rate")).toInt();
    }
    // A zero from the column, or from a missing setting row, becomes 1.
    if (v.pointsRate == 0)
        v.pointsRate = 1;
    v.expiry = expiry::load(db);
    return v;
}

// For example, 1 returns true on a Monday and false on a Tuesday, and 2 returns true only on the
// 1st. Any value other than 0, 1 or 2 never backs up.
bool backupDue(int backupEvery, QDate today)
{
    switch (backupEvery) {
    case 0: return true;
    case 1: return today.dayOfWeek() == Qt::Monday;
    case 2: return today.day() == 1;
    default: return false;
    }
}
