#pragma once

#include "store/sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Backups of the store file. A backup is itself a store (same tables), taken
// by the engine as one consistent, compacted snapshot even while counters
// keep writing, and put in place by a rename: a backup file is either the
// old one or the complete new one, never half written.
namespace store {

// Writes a snapshot of the store file behind `db` to `target`, replacing an
// existing file. The target's folder must exist. Part files that killed
// backups left in that folder, untouched for a minute, are removed. Throws
// StoreError.
void snapshot(const QSqlDatabase &db, const QString &target);
// The same for a store given by its file path.
void snapshotFile(const QString &storePath, const QString &target);
// The same for any engine: the store copied out of one consistent snapshot
// into a new store file, which then replaces `target`.
void snapshotByCopy(const QSqlDatabase &db, const QString &target);

// Whether the file is a readable, undamaged store with at least the tables of
// the oldest layout (a backup, or a store of another installation). The
// engine's full integrity check runs: it reads the whole file.
bool isStoreFile(const QString &path);

// Replaces the content of the store at `storePath` with the store file
// `source`, in one transaction of the engine: if anything fails the old
// content stays whole. Connections that have the store open see the new
// content at their next statement. A source that is not a store is refused.
// Throws StoreError.
void restore(const QString &source, const QString &storePath);

// Replaces the content of the open store `db` (either engine) with the store
// file `source`: on a file as restore() does; on a server in one writing
// action that empties and refills every table. Refused (InUse) while other
// programs have the store open, and for a source that is not a whole store
// (NotAStore). Throws StoreError; the store is then as it was.
void restoreInto(const QSqlDatabase &db, const QString &source);

// appDir + "数据库备份/": the folder of all backups of both programs.
QString backupFolder();
// The day's backup file: backupFolder() + "yyyy-MM-dd.sBAK". One per day.
QString dailyBackupPath(QDate day);

}  // namespace store
