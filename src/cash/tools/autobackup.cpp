#include "cash/tools/autobackup.h"

#include "store/backup.h"

#include <QDir>
#include <QFileInfo>

AutoBackupOutcome autoBackup(const QSqlDatabase &db, QDate today)
{
    const QString target = store::dailyBackupPath(today);
    if (QFileInfo::exists(target))
        return AutoBackupOutcome::AlreadyMade;
    if (!QFileInfo(store::backupFolder()).isDir())
        return AutoBackupOutcome::Failed;
    try {
        store::snapshot(db, target);
    } catch (const StoreError &) {
        return AutoBackupOutcome::Failed;
    }
    return AutoBackupOutcome::Made;
}
