#pragma once

#include "store/sql.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The audit journal: the events an owner wants to see (voids, discounts
// below the usual, the drawer opened without a sale, returns, reprints,
// corrections of price or stock, restores, expired goods sold). Each entry
// carries a SHA-256 hash of its own fields and of the previous entry's hash,
// so a row changed, removed or put out of order by hand breaks the chain at
// that row. The programs only ever append; nothing edits or deletes entries.
namespace journal {

// What happened, as the journal page shows and filters it.
inline const QString kVoid = QStringLiteral("删除商品");
inline const QString kLowDiscount = QStringLiteral("低于常规折扣");
inline const QString kDrawer = QStringLiteral("无销售开钱箱");
inline const QString kReturn = QStringLiteral("退货");
inline const QString kReprint = QStringLiteral("重打小票");
inline const QString kPriceChange = QStringLiteral("修改价格");
inline const QString kStockChange = QStringLiteral("修改库存");
inline const QString kRestore = QStringLiteral("恢复数据库");
inline const QString kExpiredSale = QStringLiteral("销售过期商品");
QStringList kinds();

// Who writes: the program ("收银台", "后台") and the signed-in operator.
// Each program sets it once after sign-in.
void setActor(const QString &program, const QString &operatorName);
QString actorProgram();
QString actorOperator();
inline const QString kCashProgram = QStringLiteral("收银台");
inline const QString kBackdeskProgram = QStringLiteral("后台");

struct Event {
    QString kind;
    QString detail;  // what, in words: goods, line, reason
    QString before;  // the figures before, as text
    QString after;   // and after
    QString serial;  // the receipt's serial when there is one
};

struct Entry {
    qint64 seq = 0;
    QString time;  // yyyy-MM-dd hh:mm:ss
    QString program;
    QString operatorName;
    QString kind;
    QString detail;
    QString before;
    QString after;
    QString serial;
    QString prevHash;
    QString hash;
};

// The hash an entry must carry: hex SHA-256 over its fields (seq included)
// and the previous hash, each length-prefixed so no two entries encode alike.
QString entryHash(const Entry &e);
// The previous hash of the first entry.
inline const QString kGenesisHash = QString(64, QLatin1Char('0'));

// Appends one entry by the current actor, stamped `now`. Must run inside the
// transaction of the action it records, so both land or neither does: the
// head row it updates serialises writers on every engine. Throws StoreError.
Entry record(const QSqlDatabase &db, const Event &event, const QDateTime &now = QDateTime::currentDateTime());
// The same in a transaction of its own, for actions that write nothing else
// (a void on the counter, the drawer, a reprint).
Entry recordAlone(const QSqlDatabase &db, const Event &event, const QDateTime &now = QDateTime::currentDateTime());

struct Filter {
    QDate day;             // invalid: every day
    QString operatorName;  // empty: everyone
    QString kind;          // empty: every kind
};
// Entries in the order they were written. Throws StoreError.
QList<Entry> read(const QSqlDatabase &db, const Filter &filter = {});
QStringList operators(const QSqlDatabase &db);

struct Verdict {
    enum class Problem { None, Changed, Removed, OutOfOrder, Inserted };
    Problem problem = Problem::None;
    qint64 seq = 0;    // the first entry concerned
    int checked = 0;   // entries walked
    QString text;      // in Chinese, for the page
    bool ok() const { return problem == Problem::None; }
};
// Walks the chain from the first entry; names the first entry that was
// changed, removed, inserted or moved out of its place. Throws StoreError.
Verdict verify(const QSqlDatabase &db);

}  // namespace journal
