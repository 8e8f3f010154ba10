#pragma once

#include "store/money.h"
#include "store/sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Opening, creating and upgrading the shared store. A location is the store
// file (an SQLite database that keeps the name db.mdb) or a PostgreSQL
// connection URI (see store/engine.h). Several counters and the back office
// open the same store; one transaction per user action.
namespace store {

struct Catalog;

inline const QString kDefaultConnection = QStringLiteral("store");

// The connection every window and core function of a program uses.
QSqlDatabase db();

// Opens an existing store file and makes it the named connection. Throws
// StoreError when the file is missing, not a database, or lacks the tables
// that the programs open at start (that is "OpenStore"). A file is first
// looked at read-only: one without the oldest layout's tables is refused
// (NotAStore) before anything is written into it; a file or folder the
// program cannot write is refused as ReadOnly.
QSqlDatabase open(const QString &path, const QString &connection = kDefaultConnection);
// Opens the file only (pragmas set), without probing the tables; for the
// upgrade, which must run before the probe.
QSqlDatabase connect(const QString &path, const QString &connection = kDefaultConnection);
// Probes every table the programs keep open during a run; throws on the first
// that cannot be read.
void probeTables(const QSqlDatabase &db);
void close(const QString &connection = kDefaultConnection);

// Brings an older store up to the current tables and columns. Does nothing
// when the table dx exists. Each step that fails is skipped silently; the
// member block stops at its first failing statement. Returns whether it ran.
bool upgradeSchema(const QSqlDatabase &db);
// Indexes for every look-up the programs make; missing columns are skipped.
void ensureIndexes(const QSqlDatabase &db);
// The audit journal's tables (journal, journal_head) and the expiry settings
// (setting.expired_refuse, setting.near_expiry_days), created when missing;
// ensureIndexes runs it.
void ensureJournalTables(const QSqlDatabase &db);
void ensureJournalTables(const QSqlDatabase &db, const Catalog &now);

// Each day's receipts, takings, cost and units sold (table sales_day, kept by
// triggers on orderlist and order_detail), for the month and year sums.
// ensureDaySums makes and fills it when anything of it is missing (an older
// store: one pass over every receipt); ensureIndexes runs it.
void ensureDaySums(const QSqlDatabase &db, const Catalog &now);
bool daySumsInPlace(const QSqlDatabase &db);
// Writers of whole tables (a copy, a reset) drop the triggers, write, then
// rebuild, which puts the triggers back and fills the sums from the receipts.
void dropDaySumTriggers(const QSqlDatabase &db);
void rebuildDaySums(const QSqlDatabase &db);

// The unique indexes ensureIndexes makes; a store of another origin may lack
// some (its rows would refuse them).
QStringList uniqueIndexes();

// Whether the store keeps receipt serials unique (its unique index stands).
bool receiptSerialsUnique(const QSqlDatabase &db);
struct DuplicateSerials {
    qint64 serials = 0;   // serials held by more than one receipt
    qint64 receipts = 0;  // the receipts holding them
    QStringList sample;   // the first few, in order
};
// Serials held by more than one receipt, found when the unique index could
// not be built. When none are left, the unique index is built now.
DuplicateSerials duplicateReceiptSerials(const QSqlDatabase &db);
// What the back office tells its user about them.
QString duplicateSerialsText(const DuplicateSerials &d);

// Tables as an older store has them, before any upgrade (tests, restore).
void createLegacyTables(const QSqlDatabase &db);

struct NewStore {
    QString adminName = QStringLiteral("admin");
    QString adminPassword;  // clear text; stored as a salted hash
    QString shopName;
};
// Writes a new store with all tables, its one setting and shop_info row and
// the initial administrator. Throws StoreError; an existing file, or a server
// database that holds any table, is refused.
void create(const QString &path, const NewStore &options);
// The same into an empty database opened with Engine::connectEmpty, inside
// the caller's transaction.
void makeStore(const QSqlDatabase &db, const NewStore &options);

// The back office's start: connect, upgrade (files only), open. A server
// database without tables is refused as EmptyStore (by open() too): a new
// shop's store is made by create(), with the administrator the shop chose.
// Throws StoreError.
QSqlDatabase dataModuleCreate(const QString &path, const QString &connection = kDefaultConnection);

// The running total of one salesperson over the calendar month of `month`:
// receipts dated from its first day up to, not including, the first day of
// the next month.
Money salesMonthTotal(const QSqlDatabase &db, qint64 salesId, QDate month);

// The stock-change remark as the grid shows it: its first 30 single-byte
// positions in the shop's ANSI text (15 Chinese characters).
QString stockChangeRemarkText(const QString &remark);

// The text Start-up shows when the store cannot be opened.
inline const QString kOpenErrorText = QStringLiteral("无法打开数据文件！请检查文件或寻求技术支持！");
inline const QString kOpenErrorCaption = QStringLiteral("启动错误！");
// A store the program may read but not write (StoreError::Kind::ReadOnly).
inline const QString kReadOnlyText = QStringLiteral(
    "数据文件是只读的（或它所在的文件夹不能写入），程序无法保存销售和任何修改。请检查数据文件和文件夹的权限后再启动。");
// The text of the start-up box for a store that could not be opened.
inline QString openErrorText(const StoreError &e)
{
    return e.kind() == StoreError::Kind::ReadOnly ? kReadOnlyText : kOpenErrorText;
}
// What Start-up says when `location` cannot be opened: for a file always
// kOpenErrorText; for a server why (no answer, login refused, no such
// database, not a store).
QString openErrorText(const StoreError &error, const QString &location);
// Why an action failed, for the end of a window's message: the server gone
// in Chinese, else the engine's own text.
inline QString failureReason(const StoreError &e)
{
    return e.kind() == StoreError::Kind::Unreachable
               ? QStringLiteral("与数据库服务器的连接已断开，请检查网络连接和服务器后重试。")
               : e.storeText();
}

}  // namespace store
