// The embedded engine: an SQLite file (db.mdb) for a shop on one PC. WAL
// journal so that counters read while another writes, a busy timeout, and
// BEGIN IMMEDIATE for each writing action.
#include "store/backup.h"
#include "store/engine.h"
#include "store/sql.h"
#include "store/store.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>
#include <sqlite3.h>

#ifdef Q_OS_LINUX
#include <QDir>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace store {

namespace {

// The engine's handle of a connection; null when the driver is not the
// SQLite one.
sqlite3 *engineHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

[[noreturn]] void throwEngineError(sqlite3 *h, int rc)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(h));
    StoreError::Kind kind = StoreError::Kind::Other;
    switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
        kind = (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) ? StoreError::Kind::Unique
                                                                                     : StoreError::Kind::Constraint;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: kind = StoreError::Kind::Busy; break;
    case SQLITE_NOTADB: kind = StoreError::Kind::NotAStore; break;
    default: break;
    }
    throw StoreError(kind, text);
}

void bindValue(sqlite3 *h, sqlite3_stmt *st, int i, const QVariant &v)
{
    int rc;
    if (v.isNull()) {
        rc = sqlite3_bind_null(st, i);
    } else {
        switch (v.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(st, i, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob64(st, i, b.constData(), quint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            const QByteArray t = sqlDate(v.toDate()).toUtf8();
            rc = sqlite3_bind_text64(st, i, t.constData(), quint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text64(st, i, t.constData(), quint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        throwEngineError(h, rc);
}

struct Finalize {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};

class SqliteRow final : public RowView {
public:
    explicit SqliteRow(sqlite3_stmt *st) : m_st(st) {}
    int count() const override { return sqlite3_column_count(m_st); }
    qint64 integer(int column) const override { return sqlite3_column_int64(m_st, column); }
    bool isNull(int column) const override { return sqlite3_column_type(m_st, column) == SQLITE_NULL; }
    QByteArrayView utf8(int column) const override
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_st, column));
        return t ? QByteArrayView(t, sqlite3_column_bytes(m_st, column)) : QByteArrayView();
    }
    QVariant value(int column) const override
    {
        switch (sqlite3_column_type(m_st, column)) {
        case SQLITE_INTEGER: return qint64(sqlite3_column_int64(m_st, column));
        case SQLITE_FLOAT: return sqlite3_column_double(m_st, column);
        case SQLITE_NULL: return {};
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_st, column)),
                              sqlite3_column_bytes(m_st, column));
        default: return QString::fromUtf8(utf8(column));
        }
    }

private:
    sqlite3_stmt *m_st;
};

void setPragmas(const QSqlDatabase &db)
{
    // journal_mode answers with the mode in force; WAL lets counters read
    // while another writes.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        throwStoreError(q.lastError());
    if (q.next() && q.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0)
        qWarning("store: WAL journal not available, mode is %s", qPrintable(q.value(0).toString()));
    Sql::run(db, QStringLiteral("PRAGMA synchronous=FULL"));
    Sql::run(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
}

const char *const kGoodsKeys[] = {
    // A token that changes whenever a goods item's barcode, number or name
    // changes, by whichever program or tool wrote it: the counter's finder
    // keeps those keys in memory while the token stands. Each change is
    // logged with the token it left, so that a finder can read again only
    // the items changed since; the log keeps its newest entries.
    "CREATE TABLE IF NOT EXISTS goods_keys(version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS goods_key_log(seq INTEGER PRIMARY KEY, item INTEGER NOT NULL, version INTEGER NOT NULL)",
    "DROP TRIGGER IF EXISTS tr_goods_keys_insert",
    "DROP TRIGGER IF EXISTS tr_goods_keys_delete",
    "DROP TRIGGER IF EXISTS tr_goods_keys_update",
    "CREATE TRIGGER IF NOT EXISTS tr_goods_key_log_insert AFTER INSERT ON goods BEGIN"
    " UPDATE goods_keys SET version=random();"
    " INSERT INTO goods_key_log(item, version) SELECT NEW.rowid, version FROM goods_keys;"
    " DELETE FROM goods_key_log WHERE seq<=(SELECT max(seq) FROM goods_key_log)-4096; END",
    "CREATE TRIGGER IF NOT EXISTS tr_goods_key_log_delete AFTER DELETE ON goods BEGIN"
    " UPDATE goods_keys SET version=random();"
    " INSERT INTO goods_key_log(item, version) SELECT OLD.rowid, version FROM goods_keys;"
    " DELETE FROM goods_key_log WHERE seq<=(SELECT max(seq) FROM goods_key_log)-4096; END",
    "CREATE TRIGGER IF NOT EXISTS tr_goods_key_log_update AFTER UPDATE OF barcode, goods_no, name ON goods"
    " WHEN OLD.barcode IS NOT NEW.barcode OR OLD.goods_no IS NOT NEW.goods_no OR OLD.name IS NOT NEW.name"
    " OR OLD.rowid IS NOT NEW.rowid BEGIN"
    " UPDATE goods_keys SET version=random();"
    " INSERT INTO goods_key_log(item, version) SELECT OLD.rowid, version FROM goods_keys;"
    " INSERT INTO goods_key_log(item, version) SELECT NEW.rowid, version FROM goods_keys WHERE NEW.rowid<>OLD.rowid;"
    " DELETE FROM goods_key_log WHERE seq<=(SELECT max(seq) FROM goods_key_log)-4096; END",
};
const QStringList kGoodsKeyTriggers{QStringLiteral("tr_goods_key_log_insert"), QStringLiteral("tr_goods_key_log_delete"),
                                    QStringLiteral("tr_goods_key_log_update")};
// An older version's, which renewed the token only.
const QSet<QString> kOldGoodsKeyTriggers{QStringLiteral("tr_goods_keys_insert"), QStringLiteral("tr_goods_keys_delete"),
                                         QStringLiteral("tr_goods_keys_update")};

bool tryExec(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    return q.exec(statement);
}

// Looks at the file without writing to it: an empty file or another
// program's database must not be switched to WAL or given our tables.
void requireStoreFile(const QString &path)
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> h(raw, &sqlite3_close_v2);
    if (rc != SQLITE_OK)
        throwEngineError(h.get(), rc);
    sqlite3_busy_timeout(h.get(), 10000);
    sqlite3_stmt *st = nullptr;
    const QByteArray count = countLegacyTablesSql();
    const int prc = sqlite3_prepare_v2(h.get(), count.constData(), -1, &st, nullptr);
    const std::unique_ptr<sqlite3_stmt, Finalize> stmt(st);
    if (prc != SQLITE_OK)
        throwEngineError(h.get(), prc);
    const int src = sqlite3_step(st);
    if (src != SQLITE_ROW)
        throwEngineError(h.get(), src);
    if (sqlite3_column_int(st, 0) != kLegacyTables.size())
        throw StoreError(StoreError::Kind::NotAStore, QStringLiteral("not a store: ") + path);
}

// Both programs write at once (a sale, a stock-in): a store they cannot
// write is said at start, not at the first sale.
void requireWritable(const QString &path)
{
    const QFileInfo fi(path);
    // The WAL journal and its index live beside the file.
    if (!fi.isWritable() || !QFileInfo(fi.absolutePath()).isWritable())
        throw StoreError(StoreError::Kind::ReadOnly, QStringLiteral("read-only: ") + path);
}

#ifdef Q_OS_LINUX
// Every connection to a WAL store holds a read lock on one byte of its
// shared-memory file (the "DMS" byte, 128) while it is open. The test goes
// through the descriptor SQLite itself keeps open: opening and closing one of
// our own would drop this process's locks on the file.
bool othersHoldShm(const QString &storePath)
{
    const QByteArray shm = QFile::encodeName(QFileInfo(storePath).canonicalFilePath() + QStringLiteral("-shm"));
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fd : fds) {
        if (QFile::encodeName(fd.symLinkTarget()) != shm)
            continue;
        struct flock lk {};
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        lk.l_start = 128;
        lk.l_len = 1;
        if (::fcntl(fd.fileName().toInt(), F_GETLK, &lk) == 0)
            return lk.l_type != F_UNLCK;
    }
    return false;
}
#endif

class SqliteEngine final : public Engine {
public:
    QString driver() const override { return QStringLiteral("QSQLITE"); }

    QSqlDatabase connect(const QString &path, const QString &connection) const override
    {
        // QSQLITE would create a missing file; a missing store is an error.
        if (!QFileInfo(path).isFile())
            throw StoreError(StoreError::Kind::NotAStore, QStringLiteral("no such file: ") + path);
        requireWritable(path);
        QSqlDatabase d = QSqlDatabase::addDatabase(driver(), connection);
        d.setDatabaseName(path);
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!d.open()) {
            const QSqlError err = d.lastError();
            close(connection);
            throwStoreError(err);
        }
        try {
            // The first read fails on a file that is not a database, and
            // counts a store's tables: an empty file or another program's
            // database is left as it was (nothing is set before this).
            qsizetype tables = -1;
            forEachRow(d, QString::fromLatin1(countLegacyTablesSql()), {},
                       [&](const RowView &r) { tables = qsizetype(r.integer(0)); }, nullptr);
            if (tables != kLegacyTables.size())
                throw StoreError(StoreError::Kind::NotAStore, QStringLiteral("not a store: ") + path);
            setPragmas(d);
        } catch (...) {
            close(connection);
            throw;
        }
        return d;
    }

    QSqlDatabase connectEmpty(const QString &path, const QString &connection) const override
    {
        if (QFileInfo::exists(path))
            throw StoreError(StoreError::Kind::Occupied, QStringLiteral("file exists: ") + path);
        {
            // Members' details and password hashes: readable by the owner
            // only, whatever the umask, as the backups are. SQLite gives the
            // WAL journal and its index the mode of the file.
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                throw StoreError(StoreError::Kind::Other, QStringLiteral("cannot create ") + path + QStringLiteral(": ")
                                                              + f.errorString());
        }
        QSqlDatabase d = QSqlDatabase::addDatabase(driver(), connection);
        d.setDatabaseName(path);
        if (!d.open()) {
            const QSqlError err = d.lastError();
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            discardEmpty(path);
            throwStoreError(err);
        }
        try {
            setPragmas(d);
        } catch (...) {
            d.close();
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            discardEmpty(path);
            throw;
        }
        return d;
    }

    void discardEmpty(const QString &path) const override { QFile::remove(path); }

    QString moneyColumn(const QString &col, const QString &def) const override
    {
        const QString c = quoted(col);
        return QStringLiteral("%1 INTEGER%2 CHECK(typeof(%1) IN ('integer','null'))")
            .arg(c, def.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + def);
    }
    QString realColumn(const QString &col) const override { return col + QStringLiteral(" REAL"); }
    QString autoIdColumn(const QString &col) const override
    {
        return col + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    // Every SQLite table has its rowid; the generated key is an alias of it.
    QString createTable(const QString &name, const QStringList &cols, const QString &) const override
    {
        return QStringLiteral("CREATE TABLE %1(%2)").arg(quoted(name), cols.join(QLatin1Char(',')));
    }

    void ensureGoodsKeys(const QSqlDatabase &db, const Catalog &now) const override
    {
        // Schema changes wait for a counter's checkout: made only when
        // something is missing or an older version's triggers remain.
        if (!now.hasAll(now.triggers, kGoodsKeyTriggers) || now.triggers.intersects(kOldGoodsKeyTriggers)
            || !now.hasAll(now.tables, {QStringLiteral("goods_keys"), QStringLiteral("goods_key_log")})) {
            // In one action: no rename slips between the old triggers and the new.
            runInAction(db, [&] {
                for (const char *s : kGoodsKeys)
                    tryExec(db, QString::fromLatin1(s));
            });
        }
        // The token's one row; written only when missing, so that opening does
        // not wait for a counter's checkout.
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT 1 FROM goods_keys")) && !q.next())
            tryExec(db, QStringLiteral("INSERT INTO goods_keys(version) SELECT random() WHERE NOT EXISTS(SELECT 1 FROM goods_keys)"));
    }

    bool hasTable(const QSqlDatabase &db, const QString &name) const override
    {
        Sql q(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=:n COLLATE NOCASE"));
        q.bind(QStringLiteral(":n"), name).exec();
        return q.next();
    }
    bool hasIndex(const QSqlDatabase &db, const QString &name) const override
    {
        Sql q(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=:n COLLATE NOCASE"));
        q.bind(QStringLiteral(":n"), name).exec();
        return q.next();
    }

    QString tableNamesStatement() const override
    {
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'");
    }
    QString indexNamesStatement() const override { return QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'"); }
    QString triggerNamesStatement() const override
    {
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type='trigger'");
    }

    QStringList createTrigger(const QString &name, const QString &table, const QString &event,
                              const QStringList &body) const override
    {
        if (event == u"TRUNCATE")
            return {};
        return {QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN %4; END")
                    .arg(name, event, table, body.join(QStringLiteral("; ")))};
    }
    QString dropTrigger(const QString &name, const QString &) const override
    {
        return QStringLiteral("DROP TRIGGER IF EXISTS ") + name;
    }

    // Takes the file's write lock at once, so that a writing action never
    // fails half way for want of it.
    void beginAction(const QSqlDatabase &db) const override { Sql::run(db, QStringLiteral("BEGIN IMMEDIATE")); }

    // Steps SQLite's own statement: several times faster than the driver for
    // thousands of rows.
    void forEachRow(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
                    const std::function<void(const RowView &)> &row, QStringList *columns) const override
    {
        sqlite3 *h = engineHandle(db);
        if (!h)
            throw StoreError(StoreError::Kind::Other, QStringLiteral("not a connection of the SQLite driver"));
        const QByteArray sql = statement.toUtf8();
        sqlite3_stmt *raw = nullptr;
        int rc = sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &raw, nullptr);
        std::unique_ptr<sqlite3_stmt, Finalize> st(raw);
        if (rc != SQLITE_OK)
            throwEngineError(h, rc);
        for (int i = 0; i < values.size(); ++i)
            bindValue(h, raw, i + 1, values.at(i));
        if (columns) {
            columns->clear();
            for (int c = 0; c < sqlite3_column_count(raw); ++c)
                *columns << QString::fromUtf8(sqlite3_column_name(raw, c));
        }
        const SqliteRow view(raw);
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
            row(view);
        if (rc != SQLITE_DONE)
            throwEngineError(h, rc);
    }

    void snapshot(const QSqlDatabase &db, const QString &target) const override
    {
        snapshotFile(db.databaseName(), target);
    }

    // An INTEGER PRIMARY KEY is the rowid itself.
    QString keyColumn(const QSqlDatabase &db, const QString &table) const override
    {
        const QList<QVariantList> pk = readRows(db, QStringLiteral("SELECT name, upper(type) FROM pragma_table_info(?) WHERE pk>0"),
                                                {table});
        return pk.size() == 1 && pk[0].value(1).toString() == u"INTEGER" ? pk[0].value(0).toString() : QString();
    }

    void beginSnapshot(const QSqlDatabase &db) const override
    {
        Sql::run(db, QStringLiteral("BEGIN"));
        // The read fixes the moment the transaction sees.
        Sql::run(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }

    QSqlDatabase connectForReading(const QString &path, const QString &connection) const override
    {
        if (!QFileInfo(path).isFile())
            throw StoreError(StoreError::Kind::NotAStore, QStringLiteral("no such file: ") + path);
        requireStoreFile(path);
        const QFileInfo fi(path);
        const bool writable = fi.isWritable() && QFileInfo(fi.absolutePath()).isWritable();
        QSqlDatabase d = QSqlDatabase::addDatabase(driver(), connection);
        d.setDatabaseName(path);
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000") + (writable ? QString() : QStringLiteral(";QSQLITE_OPEN_READONLY")));
        if (!d.open()) {
            const QSqlError err = d.lastError();
            close(connection);
            throwStoreError(err);
        }
        return d;
    }

    bool othersHold(const QSqlDatabase &db) const override
    {
#ifdef Q_OS_LINUX
        return othersHoldShm(db.databaseName());
#else
        Q_UNUSED(db);
        return false;
#endif
    }
};

}  // namespace

const Engine &sqliteEngine()
{
    static const SqliteEngine e;
    return e;
}

}  // namespace store
