/*
 * Takes the day's backup of the store, either on the caller's connection or on a worker thread
 * through AutoBackupJob. autoBackupSettled decides first whether anything needs writing, and
 * autoBackup then snapshots, turning a StoreError into Failed. The job clones the caller's
 * connection under a name unique to the job, runs autoBackup on the clone, removes the clone and
 * emits finished. Its destructor waits for that thread.
 */
#include "cash/tools/autobackup.h"

#include "store/backup.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

std::optional<AutoBackupOutcome> autoBackupSettled(QDate today)
{
    if (QFileInfo::exists(store::dailyBackupPath(today)))
        return AutoBackupOutcome::AlreadyMade;
    if (!QFileInfo(store::backupFolder()).isDir())
        return AutoBackupOutcome::Failed;
    return std::nullopt;
}

AutoBackupOutcome autoBackup(const QSqlDatabase &db, QDate today)
{
    if (auto settled = autoBackupSettled(today))
        return *settled;
    try {
        store::snapshot(db, store::dailyBackupPath(today));
    } catch (const StoreError &) {
        return AutoBackupOutcome::Failed;
    }
    return AutoBackupOutcome::Made;
}

AutoBackupJob::AutoBackupJob(const QSqlDatabase &db, QDate today, QObject *parent)
    : QObject(parent), m_connection(db.connectionName()), m_today(today)
{
}

AutoBackupJob::~AutoBackupJob()
{
    wait();
}

void AutoBackupJob::start()
{
    // A second start is ignored, so each job runs at most one copy and emits finished at most
    // once.
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] {
        // A connection belongs to the thread that opened it.
        const QString own = m_connection + QStringLiteral("-backup-%1").arg(quintptr(this), 0, 16);
        AutoBackupOutcome outcome = AutoBackupOutcome::Failed;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(m_connection, own);
            if (db.open())
                outcome = autoBackup(db, m_today);
            db.close();
        }
        // Called after the block above has ended, so no QSqlDatabase handle on the cloned
        // connection is still alive when it is removed.
        QSqlDatabase::removeDatabase(own);
        emit finished(outcome);
    }));
    m_thread->setObjectName(QStringLiteral("autobackup"));
    m_thread->start(QThread::LowPriority);
}

void AutoBackupJob::wait()
{
    if (m_thread)
        m_thread->wait();
}
