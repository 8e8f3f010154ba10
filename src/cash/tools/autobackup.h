#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// The counter's daily backup at start: a consistent, compacted snapshot of
// the live store, taken by the engine while other programs keep it open,
// written beside its final name and renamed into place. The live store is
// left as it is.
enum class AutoBackupOutcome {
    Made,         // today's file written
    AlreadyMade,  // today's file was there (this counter or the back office made it)
    Failed,       // backup folder missing, disk full, store unreadable
};

// Backs the store behind `db` up into the backup folder as the file of
// `today`, unless it exists. The folder is not created here.
AutoBackupOutcome autoBackup(const QSqlDatabase &db, QDate today);

inline const QString kBackupDoneText = QStringLiteral("数据库备份成功");
inline const QString kBackupFailedText = QStringLiteral("备份出错，请检查数据库！");
