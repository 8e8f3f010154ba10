// Snapshots and restores through the engine itself (VACUUM INTO and the
// online backup API), never a byte copy of a file another connection may be
// writing.
#include "store/backup.h"

#include "common/appdir.h"
#include "store/store.h"
#include "store/engine.h"
#include "store/storecopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace store {

namespace {

struct Closer {
    void operator()(sqlite3 *h) const { sqlite3_close_v2(h); }
};
using Handle = std::unique_ptr<sqlite3, Closer>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

StoreError::Kind kindOf(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreError::Kind::Busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return StoreError::Kind::NotAStore;
    default:
        return StoreError::Kind::Other;
    }
}

[[noreturn]] void fail(sqlite3 *h, int rc, const QString &what)
{
    const char *msg = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
    throw StoreError(kindOf(rc), what + QStringLiteral(": ") + QString::fromUtf8(msg));
}

Handle openFile(const QString &path, int flags)
{
    if (!QFileInfo(path).isFile())
        throw StoreError(StoreError::Kind::NotAStore, QStringLiteral("no such file: ") + path);
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    Handle h(raw);
    if (rc != SQLITE_OK)
        fail(h.get(), rc, path);
    sqlite3_busy_timeout(h.get(), 10000);
    return h;
}

// Files of another installation may sit in a folder we cannot write; a WAL
// store there still reads.
Handle openForReading(const QString &path)
{
    try {
        return openFile(path, SQLITE_OPEN_READWRITE);
    } catch (const StoreError &) {
        return openFile(path, SQLITE_OPEN_READONLY);
    }
}

Stmt prepare(sqlite3 *h, const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v2(h, sql, -1, &raw, nullptr);
    Stmt s(raw);
    if (rc != SQLITE_OK)
        fail(h, rc, QString::fromLatin1(sql));
    return s;
}

// The engine does not flush the VACUUM INTO output; do it before the rename
// makes the file the backup.
bool flushToDisk(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
#ifdef Q_OS_WIN
    return _commit(f.handle()) == 0;
#else
    return ::fsync(f.handle()) == 0;
#endif
}

void flushFolder([[maybe_unused]] const QString &dir)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

// A backup killed mid-way leaves its part file; the next backup into the
// folder clears those no backup has written to for a minute.
void clearStaleParts(const QString &folder)
{
    static const QRegularExpression partName(QStringLiteral("^.+\\.[A-Za-z0-9]{6}\\.part$"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList parts = QDir(folder).entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &fi : parts) {
        if (partName.match(fi.fileName()).hasMatch() && fi.lastModified().toUTC() < before)
            QFile::remove(fi.absoluteFilePath());
    }
}

}  // namespace

namespace {

// A new, unused part file name beside the target; the unique part keeps two
// backups running at once apart.
QString newPartPath(const QFileInfo &target, bool keepFile)
{
    QTemporaryFile part(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        throw StoreError(StoreError::Kind::Other, QStringLiteral("cannot create ") + part.fileTemplate());
    const QString path = part.fileName();
    part.close();
    if (keepFile)
        part.setAutoRemove(false);
    return path;
}

// Puts a finished part file in place of the target, flushed first.
void placePart(const QString &partPath, const QFileInfo &target)
{
    if (!flushToDisk(partPath)) {
        QFile::remove(partPath);
        throw StoreError(StoreError::Kind::Other, QStringLiteral("cannot write ") + partPath);
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(partPath.toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), ec);
    if (ec) {
        QFile::remove(partPath);
        throw StoreError(StoreError::Kind::Other, QStringLiteral("cannot replace ") + target.filePath() + QStringLiteral(": ")
                                                      + QString::fromStdString(ec.message()));
    }
    flushFolder(target.absolutePath());
}

QString requireFolderOf(const QFileInfo &target)
{
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        throw StoreError(StoreError::Kind::Other, QStringLiteral("no such folder: ") + folder);
    return folder;
}

}  // namespace

void snapshotFile(const QString &storePath, const QString &target)
{
    const QFileInfo ti(target);
    const QString folder = requireFolderOf(ti);

    Handle src = openFile(storePath, SQLITE_OPEN_READWRITE);
    clearStaleParts(folder);

    // VACUUM INTO accepts an existing empty file.
    const QString partPath = newPartPath(ti, true);
    Stmt vacuum = prepare(src.get(), "VACUUM INTO ?1");
    const QByteArray partName = partPath.toUtf8();
    sqlite3_bind_text(vacuum.get(), 1, partName.constData(), int(partName.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(vacuum.get());
    if (rc != SQLITE_DONE) {
        QFile::remove(partPath);
        fail(src.get(), rc, QStringLiteral("snapshot of ") + storePath);
    }
    vacuum.reset();
    src.reset();
    placePart(partPath, ti);
}

void snapshotByCopy(const QSqlDatabase &db, const QString &target)
{
    const QFileInfo ti(target);
    clearStaleParts(requireFolderOf(ti));
    // The copy makes the file itself: it must not exist yet.
    const QString partPath = newPartPath(ti, false);
    copyStore(db, partPath);
    placePart(partPath, ti);
}

void snapshot(const QSqlDatabase &db, const QString &target)
{
    engineOf(db).snapshot(db, target);
}

bool isStoreFile(const QString &path)
{
    try {
        Handle h = openForReading(path);
        {
            // The full check: quick_check does not compare the indexes with
            // their tables, and a torn copy may pass it with a goods item
            // that its barcode no longer finds.
            Stmt check = prepare(h.get(), "PRAGMA integrity_check");
            if (sqlite3_step(check.get()) != SQLITE_ROW)
                return false;
            const auto *first = reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0));
            if (!first || qstrcmp(first, "ok") != 0)
                return false;
        }
        Stmt tables = prepare(h.get(), countLegacyTablesSql().constData());
        return sqlite3_step(tables.get()) == SQLITE_ROW && sqlite3_column_int(tables.get(), 0) == kLegacyTables.size();
    } catch (const StoreError &) {
        return false;
    }
}

void restore(const QString &source, const QString &storePath)
{
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(storePath).canonicalFilePath()
        && QFileInfo::exists(source))
        return;  // the store itself: nothing to replace
    if (!isStoreFile(source))
        throw StoreError(StoreError::Kind::NotAStore, QStringLiteral("not a store: ") + source);

    Handle src = openForReading(source);
    Handle dst = openFile(storePath, SQLITE_OPEN_READWRITE);
    sqlite3_backup *b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
    if (!b)
        fail(dst.get(), sqlite3_errcode(dst.get()), QStringLiteral("restore into ") + storePath);
    // All pages in one step: the destination is written in a single
    // transaction, so a failure leaves it as it was.
    int rc = SQLITE_OK;
    for (int tries = 0; tries < 200; ++tries) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        QThread::msleep(50);
    }
    const int finish = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        fail(nullptr, rc == SQLITE_OK ? finish : rc, QStringLiteral("restore into ") + storePath);
    if (finish != SQLITE_OK)
        fail(dst.get(), finish, QStringLiteral("restore into ") + storePath);
}

void restoreInto(const QSqlDatabase &db, const QString &source)
{
    const Engine &e = engineOf(db);
    if (e.othersHold(db))
        throw StoreError(StoreError::Kind::InUse, QStringLiteral("other programs have the store open"));
    if (e.driver() == u"QSQLITE") {
        restore(source, db.databaseName());
        return;
    }
    if (!isStoreFile(source))
        throw StoreError(StoreError::Kind::NotAStore, QStringLiteral("not a store: ") + source);
    const QString conn = QStringLiteral("restore-source");
    {
        const QSqlDatabase src = engineAt(source).connectForReading(source, conn);
        try {
            replaceContent(src, db);
        } catch (...) {
            close(conn);
            throw;
        }
    }
    close(conn);
}

QString backupFolder()
{
    return appDir() + QStringLiteral("数据库备份/");
}

QString dailyBackupPath(QDate day)
{
    return backupFolder() + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".sBAK");
}

}  // namespace store
