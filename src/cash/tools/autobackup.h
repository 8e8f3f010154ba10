#pragma once

#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

class QThread;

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

// The outcome when nothing need be written (today's file exists, or the
// folder is missing); empty when a snapshot must be taken.
std::optional<AutoBackupOutcome> autoBackupSettled(QDate today);

// autoBackup on a thread of its own with its own connection to the store, so
// the counter sells while a large store is copied (seconds). `finished` is
// emitted once, from that thread. Destroying the job waits for the copy.
class AutoBackupJob : public QObject {
    Q_OBJECT
public:
    AutoBackupJob(const QSqlDatabase &db, QDate today, QObject *parent = nullptr);
    ~AutoBackupJob() override;
    void start();
    // Blocks until the copy is done (at close, and in tests).
    void wait();

signals:
    void finished(AutoBackupOutcome outcome);

private:
    QString m_connection;
    QDate m_today;
    std::unique_ptr<QThread> m_thread;
};

inline const QString kBackupDoneText = QStringLiteral("数据库备份成功");
inline const QString kBackupFailedText = QStringLiteral("备份出错，请检查数据库！");
