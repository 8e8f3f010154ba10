// The server engine: a PostgreSQL database for a shop whose counters and
// office sit on several PCs. The same tables as the file, with the same
// checks refused by the server; every table answers to `rowid`.
//
// A writing action runs READ COMMITTED and first takes one store-wide
// transaction lock, so that writing actions run one at a time exactly as
// under SQLite's BEGIN IMMEDIATE: an action that reads a row and then writes
// it (the receipt serial, split-unit stock, a member's points) sees every
// action committed before it and is never interleaved with another writer.
// No action is retried and none deadlocks; readers never wait. The actions
// are short, a few milliseconds at most.
#include "store/backup.h"
#include "store/engine.h"
#include "store/sql.h"
#include "store/store.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVarLengthArray>
#include <libpq-fe.h>

#include <atomic>
#include <memory>

namespace store {

namespace {

// The key of the store-wide writing lock (advisory locks are per database).
constexpr qint64 kActionLock = 0x5048524d41435931;  // any constant

PGconn *engineHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.constData());
}

struct ResultFree {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

struct OptionsFree {
    void operator()(PQconninfoOption *o) const { PQconninfoFree(o); }
};

// libpq's conninfo quoting: single quotes, backslash escapes.
QString quoteValue(const QString &v)
{
    QString out = v;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// The location as libpq connection keywords, without a password: that comes
// from ~/.pgpass or PGPASSFILE, never from a settings file.
QString conninfoOf(const QString &location)
{
    char *err = nullptr;
    std::unique_ptr<PQconninfoOption, OptionsFree> opts(PQconninfoParse(location.toUtf8().constData(), &err));
    if (!opts) {
        const QString text = err ? QString::fromUtf8(err).trimmed() : QStringLiteral("bad location");
        PQfreemem(err);
        throw StoreError(StoreError::Kind::Location, text);
    }
    QStringList parts;
    bool timeout = false;
    for (const PQconninfoOption *o = opts.get(); o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString key = QString::fromLatin1(o->keyword);
        if (key == u"password")
            throw StoreError(StoreError::Kind::Location,
                             QStringLiteral("the location must not carry a password; put it in ~/.pgpass"));
        if (key == u"connect_timeout")
            timeout = true;
        parts << key + QLatin1Char('=') + quoteValue(QString::fromUtf8(o->val));
    }
    // A server that does not answer must not freeze the counter for minutes.
    if (!timeout)
        parts << QStringLiteral("connect_timeout=5");
    return parts.join(QLatin1Char(' '));
}

// Why a connection could not be made, without relying on the wording of the
// server's (translated) messages: no answer at all, the database missing
// (another database of the same server lets us in), or the login refused.
StoreError::Kind whyRefused(const QString &conninfo)
{
    const QByteArray ci = conninfo.toUtf8();
    if (PQping(ci.constData()) != PQPING_OK)
        return StoreError::Kind::Unreachable;
    const QByteArray other = (conninfo + QStringLiteral(" dbname='template1'")).toUtf8();
    PGconn *c = PQconnectdb(other.constData());
    const bool in = PQstatus(c) == CONNECTION_OK;
    PQfinish(c);
    return in ? StoreError::Kind::NoDatabase : StoreError::Kind::Login;
}

// Each program holds this shared lock on its store while it has it open, so
// that a restore can tell whether others have it open. Stores are told apart
// by their schema (advisory locks are per database already).
const QString kHolderKey = QStringLiteral("('x'||substr(md5(coalesce(current_schema(),'')),1,16))::bit(64)::bigint");

// The schema the store lives in, by oid (a cast of its name to regnamespace
// would fold a mixed-case name).
const QString kSchemaOid = QStringLiteral("(SELECT oid FROM pg_namespace WHERE nspname=current_schema())");

// Sets the session up; returns whether the store's schema holds any table.
bool applySession(const QSqlDatabase &db)
{
    // Waits for another counter's action as SQLite's busy timeout does, then
    // gives up with a busy error rather than freezing the window.
    // One round trip: the settings (as SET would make them), the lock, and
    // whether there is a store at all.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT set_config('lock_timeout','10s',false),"
                               " set_config('client_min_messages','warning',false), pg_advisory_lock_shared(%1),"
                               " EXISTS(SELECT 1 FROM pg_class WHERE relnamespace=%2 AND relkind IN ('r','p'))")
                    .arg(kHolderKey, kSchemaOid)))
        throwStoreError(q.lastError());
    return q.next() && q.value(3).toBool();
}

QSqlDatabase openServer(const QString &location, const QString &connection, bool *anyTable)
{
    const QString conninfo = conninfoOf(location);
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    d.setConnectOptions(conninfo);
    if (!d.open()) {
        const QString text = d.lastError().text();
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
        throw StoreError(whyRefused(conninfo), text);
    }
    try {
        *anyTable = applySession(d);
    } catch (...) {
        d = QSqlDatabase();
        close(connection);
        throw;
    }
    return d;
}

// Values become libpq's $1, $2, ...: positional "?" in order, a numbered
// "?N" (one value used several times) keeping its number, and, when
// `names` is given, named ":name" values one number per name in order of
// first use. Casts ("::"), quoted text and names are left alone.
QByteArray numberedPlaceholders(const QString &statement, QStringList *names = nullptr)
{
    QString out;
    out.reserve(statement.size() + 8);
    int n = 0;
    QChar quote;
    const auto at = [&](qsizetype i) { return i < statement.size() ? statement.at(i) : QChar(); };
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += QLatin1Char('$');
            if (!at(i + 1).isDigit())
                out += QString::number(++n);
            continue;
        } else if (c == u':' && at(i + 1) == u':') {
            out += QStringLiteral("::");
            ++i;
            continue;
        } else if (c == u':' && names && (at(i + 1).isLetter() || at(i + 1) == u'_')) {
            qsizetype end = i + 1;
            while (at(end).isLetterOrNumber() || at(end) == u'_')
                ++end;
            const QString name = statement.mid(i, end - i);
            qsizetype k = names->indexOf(name);
            if (k < 0) {
                *names << name;
                k = names->size() - 1;
            }
            out += QLatin1Char('$') + QString::number(k + 1);
            i = end - 1;
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

QByteArray paramText(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate: return sqlDate(v.toDate()).toUtf8();
    default: return v.toString().toUtf8();
    }
}

// Type ids of the server's catalog for the results we read.
enum : Oid { kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700 };

// Values as libpq takes them: text, or a null pointer for Null.
struct ParamTexts {
    explicit ParamTexts(const QVariantList &values) : texts(values.size())
    {
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (!values[i].isNull())
                texts[i] = paramText(values[i]);
            pointers.append(values[i].isNull() ? nullptr : texts[i].constData());
        }
    }
    int count() const { return int(pointers.size()); }
    const char *const *data() const { return pointers.data(); }

    QList<QByteArray> texts;
    QVarLengthArray<const char *, 16> pointers;
};

class PgRow final : public RowView {
public:
    explicit PgRow(const PGresult *r) : m_r(r) {}
    void setRow(int row) { m_row = row; }
    int count() const override { return PQnfields(m_r); }
    qint64 integer(int column) const override
    {
        if (PQgetisnull(m_r, m_row, column))
            return 0;
        return QByteArrayView(PQgetvalue(m_r, m_row, column)).toLongLong();
    }
    bool isNull(int column) const override { return PQgetisnull(m_r, m_row, column) != 0; }
    QByteArrayView utf8(int column) const override
    {
        if (PQgetisnull(m_r, m_row, column))
            return {};
        return QByteArrayView(PQgetvalue(m_r, m_row, column), PQgetlength(m_r, m_row, column));
    }
    QVariant value(int column) const override
    {
        if (PQgetisnull(m_r, m_row, column))
            return {};
        const QByteArrayView t(PQgetvalue(m_r, m_row, column), PQgetlength(m_r, m_row, column));
        switch (PQftype(m_r, column)) {
        case kInt2:
        case kInt4:
        case kInt8: return t.toLongLong();
        case kBool: return qint64(t == "t" ? 1 : 0);
        case kFloat4:
        case kFloat8: return t.toDouble();
        case kNumeric: {
            // Sums of whole numbers come back as numeric: keep them whole.
            bool ok = false;
            const qint64 whole = t.toLongLong(&ok);
            return ok ? QVariant(whole) : QVariant(t.toDouble());
        }
        default: return QString::fromUtf8(t);
        }
    }

private:
    const PGresult *m_r;
    int m_row = 0;
};

const char *const kGoodsKeys[] = {
    // A token that changes whenever a goods item's barcode, number or name
    // changes, by whichever program or tool wrote it: the counter's finder
    // keeps those keys in memory while the token stands. Each changed item
    // is logged with the token it left, so that a finder can read again
    // only the items changed since; the log keeps its newest entries.
    // The token is renewed once per transaction (a row per item would
    // chain row versions of the one token row: a minute for 50,000 goods),
    // and before the entries are numbered: holding its row lock, a writer
    // numbers its entries after every earlier writer committed, so that a
    // reader never meets a gap filled later.
    "CREATE TABLE IF NOT EXISTS goods_keys(version BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS goods_key_log(seq BIGSERIAL PRIMARY KEY, item BIGINT NOT NULL, version BIGINT NOT NULL)",
    "DROP TRIGGER IF EXISTS tr_goods_keys_change ON goods",
    "DROP TRIGGER IF EXISTS tr_goods_keys_update ON goods",
    "CREATE OR REPLACE FUNCTION goods_keys_renew() RETURNS trigger LANGUAGE plpgsql AS"
    " $$BEGIN UPDATE goods_keys SET version=floor(random()*9007199254740991)::bigint; RETURN NULL; END$$",
    "CREATE OR REPLACE FUNCTION goods_key_log_write() RETURNS trigger LANGUAGE plpgsql AS $$"
    " DECLARE v BIGINT;"
    " BEGIN"
    "  IF current_setting('pharmacy.goods_keys_xact', true) IS DISTINCT FROM pg_current_xact_id()::text THEN"
    "   UPDATE goods_keys SET version=floor(random()*9007199254740991)::bigint;"
    "   PERFORM set_config('pharmacy.goods_keys_xact', pg_current_xact_id()::text, true);"
    "   DELETE FROM goods_key_log WHERE seq<=(SELECT max(seq) FROM goods_key_log)-4096;"
    "  END IF;"
    "  SELECT version INTO v FROM goods_keys;"
    "  IF v IS NOT NULL THEN"
    "   IF TG_OP<>'INSERT' THEN INSERT INTO goods_key_log(item, version) VALUES(OLD.rowid, v); END IF;"
    "   IF TG_OP='INSERT' OR (TG_OP='UPDATE' AND NEW.rowid<>OLD.rowid) THEN"
    "    INSERT INTO goods_key_log(item, version) VALUES(NEW.rowid, v);"
    "   END IF;"
    "  END IF;"
    "  RETURN NULL;"
    " END$$",
    "CREATE OR REPLACE TRIGGER tr_goods_key_log_change AFTER INSERT OR DELETE ON goods"
    " FOR EACH ROW EXECUTE FUNCTION goods_key_log_write()",
    "CREATE OR REPLACE TRIGGER tr_goods_key_log_update AFTER UPDATE OF barcode, goods_no, name ON goods FOR EACH ROW"
    " WHEN (OLD.barcode IS DISTINCT FROM NEW.barcode OR OLD.goods_no IS DISTINCT FROM NEW.goods_no"
    " OR OLD.name IS DISTINCT FROM NEW.name) EXECUTE FUNCTION goods_key_log_write()",
    // Emptied at once: the token changes and nothing is logged, so every
    // finder reads its keys again.
    "CREATE OR REPLACE TRIGGER tr_goods_keys_truncate AFTER TRUNCATE ON goods"
    " FOR EACH STATEMENT EXECUTE FUNCTION goods_keys_renew()",
    "INSERT INTO goods_keys(version) SELECT floor(random()*9007199254740991)::bigint"
    " WHERE NOT EXISTS(SELECT 1 FROM goods_keys)",
};

[[noreturn]] void throwResultError(PGconn *c, const PGresult *r)
{
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const char *primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const QString text = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(c)).trimmed();
    StoreError::Kind kind = storeErrorKind(QString::fromLatin1(state ? state : ""), text);
    if (PQstatus(c) != CONNECTION_OK)
        kind = StoreError::Kind::Unreachable;
    throw StoreError(kind, text);
}

// One statement, one round trip (PQexecParams), its whole result kept.
class PgDirect final : public DirectStatement {
public:
    PgDirect(PGconn *c, const QString &statement) : m_c(c), m_sql(numberedPlaceholders(statement, &m_names))
    {
        m_values.resize(m_names.size());
    }
    void bind(const QString &placeholder, const QVariant &value) override
    {
        const qsizetype i = m_names.indexOf(placeholder);
        if (i >= 0)
            m_values[i] = value;
    }
    void exec() override
    {
        const ParamTexts params(m_values);
        m_row = -1;
        // Run again (the lines of a sale, a batch of cards): parsed and
        // planned once, as a prepared statement of the session.
        if (++m_runs == 2 && m_prepared.isEmpty()) {
            static std::atomic<quint64> serial{0};
            const QByteArray name = "pharmacy_direct_" + QByteArray::number(++serial);
            const Result p(PQprepare(m_c, name.constData(), m_sql.constData(), params.count(), nullptr));
            if (PQresultStatus(p.get()) == PGRES_COMMAND_OK)
                m_prepared = name;
        }
        if (m_prepared.isEmpty())
            m_r.reset(PQexecParams(m_c, m_sql.constData(), params.count(), nullptr, params.data(), nullptr, nullptr, 0));
        else
            m_r.reset(PQexecPrepared(m_c, m_prepared.constData(), params.count(), params.data(), nullptr, nullptr, 0));
        const ExecStatusType st = PQresultStatus(m_r.get());
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            const Result failed = std::move(m_r);
            throwResultError(m_c, failed.get());
        }
    }
    bool next() override
    {
        if (!m_r || m_row + 1 >= PQntuples(m_r.get()))
            return false;
        ++m_row;
        return true;
    }
    QVariant value(int column) const override
    {
        if (!m_r || m_row < 0 || column < 0 || column >= PQnfields(m_r.get()))
            return {};
        PgRow view(m_r.get());
        view.setRow(m_row);
        return view.value(column);
    }
    QVariant value(const QString &column) const override
    {
        return m_r ? value(PQfnumber(m_r.get(), column.toUtf8().constData())) : QVariant();
    }
    int numRowsAffected() const override
    {
        return m_r ? QByteArrayView(PQcmdTuples(m_r.get())).toInt() : -1;
    }
    void finish() override
    {
        m_r.reset();
        m_row = -1;
    }
    void useConnection(const QSqlDatabase &db) override
    {
        m_c = engineHandle(db);
        m_prepared.clear();
        m_runs = 0;
    }
    ~PgDirect() override
    {
        // A session keeps its prepared statements until told (or closed).
        if (!m_prepared.isEmpty() && m_c && PQstatus(m_c) == CONNECTION_OK)
            Result(PQexec(m_c, QByteArray("DEALLOCATE " + m_prepared).constData()));
    }

private:
    PGconn *m_c;
    QStringList m_names;
    QByteArray m_sql;
    QVariantList m_values;
    Result m_r;
    int m_row = -1;
    int m_runs = 0;
    QByteArray m_prepared;
};

class PostgresEngine final : public Engine {
public:
    QString driver() const override { return QStringLiteral("QPSQL"); }
    bool upgradable() const override { return false; }
    bool failedStatementSpoilsAction() const override { return true; }
    bool streamsRows() const override { return false; }

    QSqlDatabase connect(const QString &location, const QString &connection) const override
    {
        bool any = false;
        QSqlDatabase d = openServer(location, connection, &any);
        // An empty database is a store still to be made; anything else that
        // lacks the store's tables is not a store.
        if (!any) {
            d = QSqlDatabase();
            close(connection);
            throw StoreError(StoreError::Kind::EmptyStore, QStringLiteral("the database holds no tables"));
        }
        return d;
    }

    QSqlDatabase connectEmpty(const QString &location, const QString &connection) const override
    {
        bool any = true;
        QSqlDatabase d = openServer(location, connection, &any);
        if (any) {
            d = QSqlDatabase();
            close(connection);
            throw StoreError(StoreError::Kind::Occupied, QStringLiteral("the database is not empty: ") + location);
        }
        return d;
    }

    // The whole make runs in one transaction of the server: a failure leaves
    // the database empty.
    void discardEmpty(const QString &) const override {}

    // Names fold to lower case on the server; the shared statements write
    // them in any case, unquoted.
    QString quoted(const QString &name) const override { return Engine::quoted(name.toLower()); }
    // Each check is named after its column, so that the server's refusal
    // names the column as SQLite's does.
    QString textColumn(const QString &col, int width, bool notNull) const override
    {
        return named(col, Engine::textColumn(col, width, notNull));
    }
    QString shortIntColumn(const QString &col, const QString &def) const override
    {
        return named(col, Engine::shortIntColumn(col, def));
    }
    QString longIntColumn(const QString &col, const QString &def) const override
    {
        return named(col, Engine::longIntColumn(col, def));
    }
    QString yesNoColumn(const QString &col, bool def) const override { return named(col, Engine::yesNoColumn(col, def)); }
    QString moneyColumn(const QString &col, const QString &def) const override
    {
        return quoted(col) + QStringLiteral(" BIGINT") + (def.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + def);
    }
    QString realColumn(const QString &col) const override { return quoted(col) + QStringLiteral(" DOUBLE PRECISION"); }
    QString autoIdColumn(const QString &col) const override
    {
        return quoted(col) + QStringLiteral(" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }
    // `rowid`: the generated key where the table has one (as on SQLite, where
    // it is an alias of it), else an identity column of its own.
    QString createTable(const QString &name, const QStringList &cols, const QString &autoId) const override
    {
        // Last, so that an INSERT without a column list fills the table's
        // own columns as on SQLite.
        QStringList all = cols;
        if (autoId.isEmpty())
            all << QStringLiteral("rowid BIGINT GENERATED BY DEFAULT AS IDENTITY UNIQUE");
        else
            all << QStringLiteral("rowid BIGINT GENERATED ALWAYS AS (%1) STORED UNIQUE").arg(quoted(autoId));
        return QStringLiteral("CREATE TABLE %1(%2)").arg(quoted(name), all.join(QLatin1Char(',')));
    }

    void ensureGoodsKeys(const QSqlDatabase &db, const Catalog &now) const override
    {
        // DDL takes table locks: run it only when something is missing or an
        // older version's triggers remain, not at every counter's start.
        if (now.hasAll(now.triggers, {QStringLiteral("tr_goods_key_log_change"), QStringLiteral("tr_goods_key_log_update"),
                                      QStringLiteral("tr_goods_keys_truncate")})
            && !now.triggers.contains(QStringLiteral("tr_goods_keys_change"))
            && !now.triggers.contains(QStringLiteral("tr_goods_keys_update"))
            && now.hasAll(now.tables, {QStringLiteral("goods_keys"), QStringLiteral("goods_key_log")})) {
            Sql row(db, QStringLiteral("SELECT 1 FROM goods_keys"));
            if (row.exec().next())
                return;
        }
        // In one action: no rename slips between the old triggers and the new.
        runInAction(db, [&] {
            for (const char *s : kGoodsKeys)
                Sql::run(db, QString::fromLatin1(s));
        });
    }

    bool hasTable(const QSqlDatabase &db, const QString &name) const override
    {
        Sql q(db, QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname=current_schema() AND tablename=:n"));
        q.bind(QStringLiteral(":n"), name.toLower()).exec();
        return q.next();
    }

    bool hasIndex(const QSqlDatabase &db, const QString &name) const override
    {
        Sql q(db, QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname=current_schema() AND indexname=:n"));
        q.bind(QStringLiteral(":n"), name.toLower()).exec();
        return q.next();
    }

    // Straight from pg_class: the pg_tables and pg_indexes views cost a new
    // session a few milliseconds more to plan, at every program's start.
    QString tableNamesStatement() const override
    {
        return QStringLiteral("SELECT relname::text FROM pg_class WHERE relnamespace=%1 AND relkind IN ('r','p')").arg(kSchemaOid);
    }
    QString indexNamesStatement() const override
    {
        return QStringLiteral("SELECT relname::text FROM pg_class WHERE relnamespace=%1 AND relkind IN ('i','I')").arg(kSchemaOid);
    }
    QString triggerNamesStatement() const override
    {
        return QStringLiteral("SELECT t.tgname::text FROM pg_trigger t JOIN pg_class c ON c.oid=t.tgrelid"
                              " WHERE c.relnamespace=%1 AND NOT t.tgisinternal")
            .arg(kSchemaOid);
    }

    QStringList createTrigger(const QString &name, const QString &table, const QString &event,
                              const QStringList &body) const override
    {
        const QString fn = name + QStringLiteral("_fn");
        const bool once = event == u"TRUNCATE";
        return {QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS"
                               " $$BEGIN %2; RETURN NULL; END$$")
                    .arg(fn, body.join(QStringLiteral("; "))),
                QStringLiteral("CREATE OR REPLACE TRIGGER %1 AFTER %2 ON %3 FOR EACH %4 EXECUTE FUNCTION %5()")
                    .arg(name, event, table, once ? QStringLiteral("STATEMENT") : QStringLiteral("ROW"), fn)};
    }
    QString dropTrigger(const QString &name, const QString &table) const override
    {
        return QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, table);
    }

    void beginAction(const QSqlDatabase &db) const override
    {
        Sql::run(db, QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
        try {
            Sql::run(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kActionLock));
        } catch (...) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }

    void forEachRow(const QSqlDatabase &db, const QString &statement, const QVariantList &values,
                    const std::function<void(const RowView &)> &row, QStringList *columns) const override
    {
        PGconn *c = engineHandle(db);
        if (!c)
            throw StoreError(StoreError::Kind::Other, QStringLiteral("not a connection of the PostgreSQL driver"));
        const QByteArray sql = numberedPlaceholders(statement);
        const ParamTexts params(values);
        Result r(PQexecParams(c, sql.constData(), params.count(), nullptr, params.data(), nullptr, nullptr, 0));
        const ExecStatusType st = PQresultStatus(r.get());
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
            throwResultError(c, r.get());
        if (columns) {
            columns->clear();
            for (int i = 0; i < PQnfields(r.get()); ++i)
                *columns << QString::fromUtf8(PQfname(r.get(), i));
        }
        PgRow view(r.get());
        const int n = PQntuples(r.get());
        for (int i = 0; i < n; ++i) {
            view.setRow(i);
            row(view);
        }
    }

    std::unique_ptr<DirectStatement> directStatement(const QSqlDatabase &db, const QString &statement) const override
    {
        PGconn *c = engineHandle(db);
        if (!c)
            return {};
        return std::make_unique<PgDirect>(c, statement);
    }

    // A complete store file, copied out of one snapshot of the server.
    void snapshot(const QSqlDatabase &db, const QString &target) const override { snapshotByCopy(db, target); }

    // The identity column other than `rowid` (which is then computed from it).
    QString keyColumn(const QSqlDatabase &db, const QString &table) const override
    {
        const QList<QVariantList> k = readRows(db, QStringLiteral("SELECT attname::text FROM pg_attribute WHERE attrelid=to_regclass(?)"
                                                                  " AND attidentity<>'' AND attname<>'rowid' AND NOT attisdropped"),
                                               {table.toLower()});
        return k.size() == 1 ? k[0].value(0).toString() : QString();
    }

    void resetKeys(const QSqlDatabase &db, const QString &table) const override
    {
        const QString t = table.toLower();
        for (const QVariantList &r : readRows(db, QStringLiteral("SELECT attname::text FROM pg_attribute WHERE attrelid=to_regclass(?)"
                                                                 " AND attidentity<>'' AND NOT attisdropped"),
                                              {t})) {
            const QString col = r.value(0).toString();
            // Names from the catalog, quoted; the next key is one past the largest.
            readRows(db,
                     QStringLiteral("SELECT setval(pg_get_serial_sequence(?,?), coalesce((SELECT max(%1) FROM %2),0)+1, false)")
                         .arg(quoted(col), quoted(t)),
                     {quoted(t), col});
        }
    }

    void beginSnapshot(const QSqlDatabase &db) const override
    {
        Sql::run(db, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    }

    // Other sessions of the same database that hold this store's holder lock.
    // A program that has just closed its connection leaves its server session
    // (and the lock) behind for a moment: a holder must stay a second and a half.
    bool othersHold(const QSqlDatabase &db) const override
    {
        const QString statement =
            QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype='advisory' AND granted AND pid<>pg_backend_pid()"
                           " AND database=(SELECT oid FROM pg_database WHERE datname=current_database()) AND objsubid=1"
                           " AND ((classid::bigint<<32)|objid::bigint)=%1")
                .arg(kHolderKey);
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const QList<QVariantList> r = readRows(db, statement);
            if (r.isEmpty() || r[0].value(0).toLongLong() == 0)
                return false;
            if (waited.elapsed() >= 1500)
                return true;
            QThread::msleep(100);
        }
    }

    bool reconnect(const QSqlDatabase &db) const override
    {
        PGconn *c = engineHandle(db);
        if (c && PQstatus(c) == CONNECTION_OK)
            return false;
        QSqlDatabase d = db;
        d.close();
        if (!d.open())
            throw StoreError(StoreError::Kind::Unreachable, d.lastError().text());
        applySession(d);  // the store was there before the connection was lost
        return true;
    }

private:
    QString named(const QString &col, const QString &definition) const
    {
        QString out = definition;
        const qsizetype at = out.lastIndexOf(QStringLiteral(" CHECK("));
        if (at >= 0)
            out.insert(at, QStringLiteral(" CONSTRAINT ") + quoted(col));
        return out;
    }
};

}  // namespace

const Engine &postgresEngine()
{
    static const PostgresEngine e;
    return e;
}

}  // namespace store
