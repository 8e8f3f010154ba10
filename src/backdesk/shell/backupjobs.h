#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// The back office's backups, restore and data reset, over the store's
// snapshot and restore (store/backup.h).
namespace backdesk {

// The day's backup when the back office closes: creates the backup folder
// when missing; a second one on the same day replaces the first. False on
// any failure (the store is unchanged either way).
bool closingBackup(const QSqlDatabase &db, QDate today);
// A backup to a file the administrator chose; an existing file is replaced.
bool manualBackup(const QSqlDatabase &db, const QString &target);
// The copy taken before a data reset, under the day's backup name. Made only
// when the backup folder exists; its outcome is not reported.
void safetyCopy(const QSqlDatabase &db, QDate today);

// Replaces the store with a backup (or another installation's store) and
// brings it up to the current tables. Failed, with the store as it was, when
// the file is not a whole store or cannot be read; InUse, untouched, while
// other programs (a counter) have the store open.
enum class RestoreOutcome { Restored, Failed, InUse };
RestoreOutcome restoreStore(const QSqlDatabase &db, const QString &source);
// What the back office says when other programs hold the store.
inline const QString kRestoreInUseText =
    QStringLiteral("收银台或其他程序正在使用数据库，不能恢复。请先关闭所有收银台和其他后台程序，再重新操作。");

// The groups of data a reset can empty, in the order they are emptied.
enum class ResetBox { Sales, Goods, Classes, Members, Discounts };
// Empties one group in one transaction. Throws StoreError, leaving the group
// as it was.
void resetData(const QSqlDatabase &db, ResetBox box);
// "所有销售数据已清空" and the others.
QString resetMessage(ResetBox box);

}  // namespace backdesk
