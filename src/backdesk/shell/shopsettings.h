#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The shop details and the settings both programs share (one row each of
// shop_info and setting), as the back office edits them.
namespace backdesk {

struct ShopInfo {
    QString shopName;    // at most 32 characters on the page
    QString printTitle;  // receipt title
    QString welcome;     // receipt closing line
    int discount = 100;  // lowest discount a cashier may grant, 5..100
};

struct StoreSettings {
    int backupEvery = 0;  // 0 every start, 1 Mondays, 2 first of the month
    int lowWarning = 0;
    bool autorun = false;
    bool zeromsg = false;
    int addRate = 1;  // yuan per point
    bool expiredRefuse = false;  // the counter refuses expired goods (else sells them after a Yes)
    int nearExpiryDays = 60;     // the near-expiry window of the counter and the list
    bool discountPolicy = false;  // points discount tiers in force at the counter
};

// Missing rows read as the defaults. Throw StoreError.
ShopInfo loadShopInfo(const QSqlDatabase &db);
StoreSettings loadSettings(const QSqlDatabase &db);
// Write the columns this page owns, creating the row when the store has
// none; other columns of the row are left as they are. Throw StoreError.
void saveShopInfo(const QSqlDatabase &db, const ShopInfo &info);
void saveSettings(const QSqlDatabase &db, const StoreSettings &s);
// Both in one transaction ("保存修改" of the cash-register page).
void saveShopAndSettings(const QSqlDatabase &db, const ShopInfo &info, const StoreSettings &s);
void saveBackupEvery(const QSqlDatabase &db, int every);

// appDir + "小票自定义.txt": the lines the counter appends to every receipt,
// in the shop's ANSI text with CR LF line ends.
QString customReceiptPath();
QStringList loadCustomReceipt();
// Replaces the file as a whole (never half written). False on failure.
bool saveCustomReceipt(const QStringList &lines);

// The sample receipt of "小票打印测试", byte for byte as it goes to the
// printer: 32 columns of ANSI text, CR LF line ends, ending with the
// drawer pulse. `locale` gives the cash line's money format.
QByteArray testReceipt(const QString &operatorName, const QDateTime &now, const QLocale &locale);

}  // namespace backdesk
