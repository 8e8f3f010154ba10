/*
 * Wraps the store's snapshot and restore calls for the back office, turning StoreError from them
 * into boolean or three-way results. resetData instead lets StoreError through to its caller.
 * After a successful restore, the schema is upgraded, the indexes are ensured and a journal entry
 * is written, in that order.
 */
#include "backdesk/shell/backupjobs.h"

#include "store/backup.h"
#include "store/journal.h"
#include "store/store.h"

#include <QDir>
#include <QFileInfo>

namespace backdesk {

bool closingBackup(const QSqlDatabase &db, QDate today)
{
    // mkpath also succeeds when the folder already exists, so the backup stops only when the
    // folder cannot be made.
    if (!QDir().mkpath(store::backupFolder()))
        return false;
    try {
        store::snapshot(db, store::dailyBackupPath(today));
        return true;
    } catch (const StoreError &) {
        return false;
    }
}

bool manualBackup(const QSqlDatabase &db, const QString &target)
{
    try {
        store::snapshot(db, target);
        return true;
    } catch (const StoreError &) {
        return false;
    }
}

void safetyCopy(const QSqlDatabase &db, QDate today)
{
    // Unlike the closing backup, a missing folder is not created and the copy is simply skipped; a
    // failed snapshot is swallowed, so the caller never sees an error from it.
    if (!QDir(store::backupFolder()).exists())
        return;
    try {
        store::snapshot(db, store::dailyBackupPath(today));
    } catch (const StoreError &) {
    }
}

RestoreOutcome restoreStore(const QSqlDatabase &db, const QString &source)
{
    try {
        store::restoreInto(db, source);
    } catch (const StoreError &e) {
        // Only the InUse kind is told apart; every other StoreError becomes Failed.
        return e.kind() == StoreError::Kind::InUse ? RestoreOutcome::InUse : RestoreOutcome::Failed;
    }
    // The restored file may come from an older version of the programs.
    store::upgradeSchema(db);
    store::ensureIndexes(db);
    // Journaled in the restored store, so its chain shows that older content
    // came back. The restore itself stands even when this fails.
    try {
        journal::recordAlone(db, {journal::kRestore, QStringLiteral("从备份恢复：") + QFileInfo(source).fileName(),
                                  QString(), QString(), QString()});
    } catch (const StoreError &) {
    }
    return RestoreOutcome::Restored;
}

void resetData(const QSqlDatabase &db, ResetBox box)
{
    // commit is reached only when every statement succeeded; a throw leaves the transaction
    // uncommitted.
    Transaction tx(db);
    switch (box) {
    case ResetBox::Sales:
        // Without the day sums' triggers, which would run for every row.
        store::dropDaySumTriggers(db);
        Sql::run(db, QStringLiteral("DELETE FROM order_detail"));
        Sql::run(db, QStringLiteral("DELETE FROM orderlist"));
        // Recomputes the day sums after the deletions, so they match the emptied sales tables.
        store::rebuildDaySums(db);
        break;
    case ResetBox::Goods:
        Sql::run(db, QStringLiteral("DELETE FROM goods"));
        break;
    case ResetBox::Classes:
        Sql::run(db, QStringLiteral("DELETE FROM class"));
        break;
    case ResetBox::Members:
        Sql::run(db, QStringLiteral("DELETE FROM member"));
        break;
    case ResetBox::Discounts:
        Sql::run(db, QStringLiteral("DELETE FROM discount"));
        break;
    }
    tx.commit();
}

QString resetMessage(ResetBox box)
{
    switch (box) {
    case ResetBox::Sales:
        return QStringLiteral("所有销售数据已清空");
    case ResetBox::Goods:
        return QStringLiteral("所有商品数据已清空");
    case ResetBox::Classes:
        return QStringLiteral("所有商品类别已清空");
    case ResetBox::Members:
        return QStringLiteral("所有会员数据已清空");
    case ResetBox::Discounts:
        return QStringLiteral("折扣设置信息已清空");
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

}  // namespace backdesk
