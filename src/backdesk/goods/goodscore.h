#pragma once

#include "store/money.h"
#include "store/sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// Goods on file, stock-in and the rules around them. Every function throws
// StoreError when the store refuses a statement.
namespace goods {

// One goods row as the back office reads it.
struct GoodsItem {
    QString barcode;
    QString goodsNo;
    QString name;
    QString size;
    QString className;
    Money price;
    std::optional<Money> price2;  // may be Null
    Money costprice;
    QString bunit;
    QString sunit;
    Money sprice;
    int btos = 0;
    int bamount = 0;
    int samount = 0;
    int sold = 0;
    QString pihao;
    QString piwen;
    QDate youxiaoqi;
    QString changjia;
    bool ifaddup = true;
    bool ifdis = true;
    QDate inDate;
    QString remark;
};

// The item whose code is `code` with its leading and trailing blanks removed;
// nothing for an empty code or a code not on file.
std::optional<GoodsItem> findGoods(const QSqlDatabase &db, const QString &code);

// The cost of the stock after a delivery of `quantity` at `cost` joins
// `onHand` units at `onHandCost`, in ten-thousandths of a yuan, an exact half
// going to the even unit. A negative stock on hand counts as none. Nothing
// when no units would be left to average over.
std::optional<Money> weightedAverageCost(int onHand, Money onHandCost, qint64 quantity, Money cost);

// What the stock-in form saves.
struct StockInEntry {
    QString barcode;  // as typed, blanks kept
    QString name;
    QString goodsNo;
    QString changjia;
    QString className;
    QString piwen;
    QString pihao;
    QDate youxiaoqi;
    QString size;
    QString bunit;
    QString sunit;
    qint64 btos = 0;
    Money sprice;
    Money costprice;
    Money price;
    Money price2;
    qint64 quantity = 0;
    QString remark;
    bool ifdis = true;
    bool ifaddup = true;
};

// Registers a new item with its first delivery (stock := quantity).
void insertGoods(const QSqlDatabase &db, const StockInEntry &e, QDate today);
// Restocks the item on file under `storedBarcode`: its details are replaced by
// the entry's and the quantity is added to its stock. Throws StoreError when
// no such item is on file any more.
void restockGoods(const QSqlDatabase &db, const QString &storedBarcode, const StockInEntry &e, QDate today);

// The categories in the table's order.
QStringList categoryNames(const QSqlDatabase &db);

// Whether any receipt is on file (codes referenced by sales stay as they are).
bool anySaleExists(const QSqlDatabase &db);

// setting.low_warning; nothing when the setting row or the value is missing.
std::optional<qint64> lowWarning(const QSqlDatabase &db);

// Sets every item's whole-unit stock to 0. Split stock, sold counts and stock
// changes stay as they are.
void clearStock(const QSqlDatabase &db);

// Why the store refused a goods row, in Chinese: the cause in the
// user's words (duplicate code, a value too long or out of range, a busy
// store). `barcode` names the code of the row when known.
QString goodsErrorText(const StoreError &e, const QString &barcode = QString());

}  // namespace goods
