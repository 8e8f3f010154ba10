/*
 * Copies every table of one store into another, of any engine, inside one target transaction, then
 * checks the copy by comparing figures. planOf pairs each target table with the source table of
 * the same name, ignoring case, and maps their columns. fillFrom reads each source table in
 * rowid-ordered blocks under a snapshot and hands the rows to an Inserter, which batches them into
 * multi-row INSERTs. It then rebuilds the derived tables and compares row counts and column sums
 * taken on both sides. copyInto and the copyStore overloads add target creation, cleanup and, for
 * files, a temporary name renamed into place; copyErrorText turns the resulting CopyError into the
 * user's message.
 */
#include "store/storecopy.h"

#include "store/engine.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

namespace store {

namespace {

// Rows read from the source at a time, and the most values one INSERT binds.
constexpr int kBlockRows = 1000;
// Example: a table with 7 copied columns plus an explicit rowid binds 8 values per row, so each
// full INSERT carries 600/8 = 75 rows.
constexpr int kValuesPerInsert = 600;
// The goods key token and its log are the target's own, kept by its own
// triggers; the day sums are made again from the copied receipts.
const QString kToken = QStringLiteral("goods_keys");
const QString kKeyLog = QStringLiteral("goods_key_log");
const QString kDaySums = QStringLiteral("sales_day");

// Each call gives a connection name not used before in the process, such as "storecopy-target-3".
// The atomic counter keeps the names distinct even when copies run on several threads at once.
QString uniqueName(const char *what)
{
    static std::atomic<int> n{0};
    return QStringLiteral("storecopy-%1-%2").arg(QString::fromLatin1(what)).arg(++n);
}

// Pairs a source column with the target column of the same name. kind decides how the column is
// checked: Whole gets a sum, Text a sum of lengths, and Other is not checked.
struct Column {
    QString src;
    QString dst;
    enum Kind { Whole, Text, Other } kind = Other;
};

// Describes one target table's copy. src stays empty when the source has no table of that name;
// cols is then empty too, and the table is only emptied.
struct Plan {
    QString src;
    QString dst;
    QList<Column> cols;
    bool explicitRowid = false;  // no generated key: the rowid is written as such
};

// Judges only by the type the driver reports for the field; floating point, text and every other
// type count as not whole.
bool isWhole(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

// A query that can match no row still carries the column names and types, so the layout is read
// without fetching any data.
QSqlRecord shapeOf(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(engineOf(db).quoted(table))))
        throwStoreError(q.lastError());
    return q.record();
}

void exec(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        throwStoreError(q.lastError());
}

// Walks the target's tables rather than the source's, so the target's layout decides what is
// copied, and the three derived tables are skipped. Each target column found in the source becomes
// a Column. Any source column the target lacks, other than rowid, aborts the copy with a
// Source-stage NotAStore error naming the table and the column.
QList<Plan> planOf(const QSqlDatabase &src, const QSqlDatabase &dst)
{
    const Engine &se = engineOf(src);
    const Engine &de = engineOf(dst);
    QStringList srcTables = se.tables(src);
    QList<Plan> plans;
    for (const QString &t : de.tables(dst)) {
        if (t.compare(kToken, Qt::CaseInsensitive) == 0 || t.compare(kKeyLog, Qt::CaseInsensitive) == 0
            || t.compare(kDaySums, Qt::CaseInsensitive) == 0)
            continue;
        Plan p;
        p.dst = t;
        for (const QString &s : srcTables) {
            if (s.compare(t, Qt::CaseInsensitive) == 0)
                p.src = s;
        }
        if (p.src.isEmpty()) {
            plans << p;  // an older layout: the table stays empty
            continue;
        }
        // Removing the matched name stops a later target table whose name differs only in case
        // from pairing with the same source table.
        srcTables.removeAll(p.src);
        const QSqlRecord sr = shapeOf(src, p.src);
        const QSqlRecord dr = shapeOf(dst, p.dst);
        QStringList placed;
        for (int i = 0; i < dr.count(); ++i) {
            const QString name = dr.fieldName(i);
            // rowid is never a copied column: it is read separately and written only when
            // explicitRowid is set.
            if (name.compare(u"rowid", Qt::CaseInsensitive) == 0)
                continue;
            const int j = sr.indexOf(name);
            if (j < 0)
                continue;  // an older layout: the column takes its default
            Column c{sr.fieldName(j), name};
            // Whole applies if either side reports a whole-number type; Text applies only when
            // both sides report strings; anything else stays Other and is left out of the check.
            if (isWhole(sr.field(j)) || isWhole(dr.field(i)))
                c.kind = Column::Whole;
            else if (sr.field(j).metaType().id() == QMetaType::QString && dr.field(i).metaType().id() == QMetaType::QString)
                c.kind = Column::Text;
            p.cols << c;
            // Names are stored lower-cased so that the loop below compares them without regard to
            // case.
            placed << sr.fieldName(j).toLower();
        }
        // A column the target has no place for would be lost.
        for (int j = 0; j < sr.count(); ++j) {
            const QString name = sr.fieldName(j).toLower();
            if (name != u"rowid" && !placed.contains(name))
                throw CopyError(CopyError::Stage::Source, StoreError::Kind::NotAStore,
                                QStringLiteral("源数据库的表 %1 有目标没有的列 %2").arg(p.src, sr.fieldName(j)));
        }
        // An empty keyColumn means the target generates no key, so the source rowid is appended as
        // one more value to keep each row's identity.
        p.explicitRowid = de.keyColumn(dst, p.dst).isEmpty();
        plans << p;
    }
    return plans;
}

// Row count, then the sum of each whole-number column and of the text
// lengths of each text column: the figures both sides must agree on.
QList<qint64> figuresOf(const QSqlDatabase &db, const Plan &p, bool source)
{
    const Engine &e = engineOf(db);
    // Figures follow the order of p.cols and skip Other columns, and figureName depends on that
    // same order. Example: columns (qty Whole, name Text, price Other) give count(*), sum(qty),
    // sum(length(name)).
    QStringList parts{QStringLiteral("count(*)")};
    for (const Column &c : p.cols) {
        // The source and target may spell a column in different case, so each side's own name is
        // used.
        const QString col = e.quoted(source ? c.src : c.dst);
        if (c.kind == Column::Whole)
            parts << QStringLiteral("sum(%1)").arg(col);
        else if (c.kind == Column::Text)
            parts << QStringLiteral("sum(length(%1))").arg(col);
    }
    QList<qint64> out;
    // An aggregate without GROUP BY yields exactly one row, so out ends up with one value per
    // part, in the same order as the parts.
    e.forEachRow(db, QStringLiteral("SELECT %1 FROM %2").arg(parts.join(QLatin1Char(',')), e.quoted(source ? p.src : p.dst)), {},
                 [&](const RowView &r) {
                     for (int i = 0; i < r.count(); ++i)
                         out << r.value(i).toLongLong();
                 },
                 nullptr);
    return out;
}

// Maps a figure index back to a label. Index 0 is the row count, and index i names the i-th column
// that is not Other, mirroring figuresOf. Example: for (Whole a, Other b, Text c), i=2 names the
// text length of c. An index past the columns falls back to the bare number.
QString figureName(const Plan &p, int i)
{
    if (i == 0)
        return QStringLiteral("行数");
    int n = 0;
    for (const Column &c : p.cols) {
        if (c.kind == Column::Other)
            continue;
        if (++n == i)
            return c.kind == Column::Whole ? QStringLiteral("列 %1 的合计").arg(c.dst) : QStringLiteral("列 %1 的文字长度").arg(c.dst);
    }
    return QString::number(i);
}

// Buffers the rows of one target table and writes them as INSERTs of m_perInsert rows each. Full
// batches reuse one prepared statement; a shorter batch prepares a statement of its own. Each row
// must hold its values in m_names order, with the rowid last when the plan writes it. Rows still
// buffered are written only by flush, since nothing else writes them.
class Inserter {
public:
    Inserter(const QSqlDatabase &db, const Plan &p) : m_db(db)
    {
        const Engine &e = engineOf(db);
        for (const Column &c : p.cols)
            m_names << e.quoted(c.dst);
        if (p.explicitRowid)
            m_names << QStringLiteral("rowid");
        m_table = e.quoted(p.dst);
        // qMax keeps at least one row per statement even when a table has more than 600 columns.
        m_perInsert = qMax(1, kValuesPerInsert / int(m_names.size()));
    }

    void add(QVariantList row)
    {
        m_rows << std::move(row);
        if (m_rows.size() == m_perInsert)
            flush();
    }

    void flush()
    {
        if (m_rows.isEmpty())
            return;
        // A full batch uses the cached m_full. A partial batch rebuilds m_part every time, because
        // its row count can differ from the previous partial batch.
        QSqlQuery &q = m_rows.size() == m_perInsert ? m_full : m_part;
        if (m_rows.size() != m_perInsert || !m_fullReady) {
            q = QSqlQuery(m_db);
            const QString one = QLatin1Char('(') + QStringList(m_names.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
            const QString st = QStringLiteral("INSERT INTO %1(%2) VALUES %3")
                                   .arg(m_table, m_names.join(QLatin1Char(',')),
                                        QStringList(m_rows.size(), one).join(QLatin1Char(',')));
            if (!q.prepare(st))
                throwStoreError(q.lastError());
            if (m_rows.size() == m_perInsert)
                m_fullReady = true;
        }
        int i = 0;
        // Binds positionally, row after row and column after column, matching the placeholder
        // groups built above.
        for (const QVariantList &row : std::as_const(m_rows)) {
            for (const QVariant &v : row)
                q.bindValue(i++, v);
        }
        if (!q.exec())
            throwStoreError(q.lastError());
        m_rows.clear();
    }

private:
    QSqlDatabase m_db;
    QStringList m_names;
    QString m_table;
    int m_perInsert = 1;
    QList<QVariantList> m_rows;
    QSqlQuery m_full;
    QSqlQuery m_part;
    bool m_fullReady = false;
};

// Ends the source's snapshot whatever happens.
struct Snapshot {
    // Opens the read snapshot on the source connection. The destructor ends it even when fillFrom
    // throws, and it ignores ROLLBACK's result, since a destructor running during exception
    // unwinding must not throw.
    explicit Snapshot(const QSqlDatabase &db) : db(db) { engineOf(db).beginSnapshot(db); }
    ~Snapshot() { QSqlQuery(db).exec(QStringLiteral("ROLLBACK")); }
    QSqlDatabase db;
};

// Everything but the target's transaction: empties every table of the target
// and fills it from the source's snapshot, then checks.
void fillFrom(const QSqlDatabase &src, const QSqlDatabase &dst, const CopyProgress &progress)
{
    const Engine &se = engineOf(src);
    const Engine &de = engineOf(dst);
    Snapshot snap(src);
    QList<Plan> plans;
    QList<QList<qint64>> before;
    qint64 total = 0;
    try {
        plans = planOf(src, dst);
        for (const Plan &p : std::as_const(plans)) {
            // A table without a source gets an empty figure list, which keeps before index-aligned
            // with plans; its value(0) adds 0 to total.
            before << (p.src.isEmpty() ? QList<qint64>() : figuresOf(src, p, true));
            total += before.last().value(0);
        }
        for (const QString &name : uniqueIndexes()) {
            // Rows that refuse a unique index stay as they were; the index
            // is tried again when the store is next opened.
            if (de.hasIndex(dst, name) && !se.hasIndex(src, name)) {
                // A unique index the source lacks could reject source rows partway through, so it
                // is dropped before any row is written.
                exec(dst, QStringLiteral("DROP INDEX ") + name);
                // When the source had the plain index in its place, the plain one is created so
                // that order_id stays indexed on the target.
                if (name == u"ux_orderlist_id" && se.hasIndex(src, QStringLiteral("ix_orderlist_id")))
                    exec(dst, QStringLiteral("CREATE INDEX ix_orderlist_id ON orderlist(order_id)"));
            }
        }
    } catch (const CopyError &) {
        // A CopyError already carries its stage and passes through unchanged. Because CopyError
        // derives from StoreError, the next handler would otherwise relabel it as Source.
        throw;
    } catch (const StoreError &e) {
        throw CopyError(CopyError::Stage::Source, e.kind(), e.storeText());
    }

    qint64 done = 0;
    // The first report has an empty table name and 0 done, so a caller can show the total before
    // any row is copied.
    if (progress)
        progress(QString(), 0, total);
    // Summed once at the end, not row by row as the rows go in.
    dropDaySumTriggers(dst);
    // Each target table is emptied even when no source table matches it, so the target keeps none
    // of its former rows.
    for (const Plan &p : std::as_const(plans)) {
        exec(dst, QStringLiteral("DELETE FROM ") + de.quoted(p.dst));
        if (p.src.isEmpty())
            continue;
        QStringList cols{QStringLiteral("rowid")};
        for (const Column &c : p.cols)
            cols << se.quoted(c.src);
        // Reads in key-ordered pages: each block starts after the last rowid seen, so memory stays
        // bounded and no row is read twice or skipped. rowid is column 0 of every row read.
        const QString read = QStringLiteral("SELECT %1 FROM %2 WHERE rowid>? ORDER BY rowid LIMIT %3")
                                 .arg(cols.join(QLatin1Char(',')), se.quoted(p.src))
                                 .arg(kBlockRows);
        Inserter out(dst, p);
        // Starting below every possible rowid makes the first block include all rows, negative
        // rowids too.
        qint64 last = std::numeric_limits<qint64>::min();
        for (;;) {
            int got = 0;
            try {
                se.forEachRow(src, read, {last}, [&](const RowView &r) {
                    ++got;
                    last = r.integer(0);
                    QVariantList row;
                    row.reserve(r.count());
                    // Values start at column 1, which skips rowid, and follow p.cols order, the
                    // same order as the Inserter's column list.
                    for (int i = 1; i < r.count(); ++i)
                        row << r.value(i);
                    if (p.explicitRowid)
                        row << last;
                    out.add(std::move(row));
                }, nullptr);
            } catch (const StoreError &e) {
                throw CopyError(CopyError::Stage::Source, e.kind(), e.storeText());
            }
            // Flushing after every block writes the leftover partial batch, so the Inserter never
            // carries rows from one block into the next read.
            out.flush();
            done += got;
            if (progress)
                progress(p.dst, done, total);
            // A short block means the table is exhausted. Example: a table of exactly 2000 rows
            // takes a third, empty read before the loop ends.
            if (got < kBlockRows)
                break;
        }
        // Runs after the table's last block, so it sees every copied key.
        de.resetKeys(dst, p.dst);
    }
    // Rows the layout starts with (the journal's head) for the tables an
    // older source lacks.
    ensureJournalTables(dst);
    rebuildDaySums(dst);

    // The check runs after the derived tables and journal rows are written but before the caller
    // commits, so a mismatch throws and the whole transaction is rolled back.
    for (qsizetype i = 0; i < plans.size(); ++i) {
        const Plan &p = plans[i];
        if (p.src.isEmpty())
            continue;
        const QList<qint64> after = figuresOf(dst, p, false);
        for (qsizetype k = 0; k < before[i].size(); ++k) {
            // after.value(k) yields 0 for a missing index, so a short result still compares. Any
            // difference throws a Check-stage error naming the table and the figure, with both
            // values. Example: 120 source rows against 119 target rows fails at k=0.
            if (after.value(k) != before[i][k])
                throw CopyError(CopyError::Stage::Check, StoreError::Kind::Other,
                                QStringLiteral("表 %1 的%2不符：源 %3，目标 %4")
                                    .arg(p.dst, figureName(p, int(k)))
                                    .arg(before[i][k])
                                    .arg(after.value(k)));
        }
    }
}

// The source counts as a store only if every name in kLegacyTables exists; the first missing table
// returns false.
bool holdsLegacyTables(const QSqlDatabase &db)
{
    const Engine &e = engineOf(db);
    for (const QString &t : kLegacyTables) {
        if (!e.hasTable(db, t))
            return false;
    }
    return true;
}

}  // namespace

namespace {

// Connects to an empty target under a fresh connection name, builds the layout with makeStore, and
// fills it in one transaction. On any failure, discard closes the connection, drops its
// registration and calls discardEmpty; StoreErrors are relabelled Target. On success the
// connection is closed and removed too, and d is cleared first so that no live handle remains when
// removeDatabase runs.
void copyInto(const QSqlDatabase &source, const QString &to, const CopyProgress &progress)
{
    const Engine &de = engineAt(to);
    const QString conn = uniqueName("target");
    QSqlDatabase d;
    try {
        d = de.connectEmpty(to, conn);
    } catch (const StoreError &e) {
        throw CopyError(CopyError::Stage::Target, e.kind(), e.storeText());
    }
    const auto discard = [&] {
        d.close();
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(conn);
        de.discardEmpty(to);
    };
    try {
        // tx goes out of scope before either handler runs, so discard closes the connection only
        // after the Transaction object is gone.
        Transaction tx(d);
        makeStore(d, NewStore{});
        fillFrom(source, d, progress);
        tx.commit();
    } catch (const CopyError &) {
        discard();
        throw;
    } catch (const StoreError &e) {
        discard();
        throw CopyError(CopyError::Stage::Target, e.kind(), e.storeText());
    }
    d.close();
    d = QSqlDatabase();
    QSqlDatabase::removeDatabase(conn);
}

}  // namespace

// Server locations are filled directly. For a file, a unique sibling name ending in .part is
// reserved with QTemporaryFile; that file is removed automatically when the block ends, leaving
// only the name for copyInto to create.
void copyStore(const QSqlDatabase &source, const QString &to, const CopyProgress &progress)
{
    if (isServerLocation(to)) {
        copyInto(source, to, progress);
        return;
    }
    // A file is written beside the target and renamed into place when
    // whole, so that a copy killed half way leaves no store at the target.
    const QFileInfo target(to);
    // isSymLink is checked as well because exists() follows links, and a dangling link reports
    // false.
    if (target.exists() || target.isSymLink())
        throw CopyError(CopyError::Stage::Target, StoreError::Kind::Occupied, QStringLiteral("file exists: ") + to);
    QString part;
    {
        QTemporaryFile t(target.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
        if (!t.open())
            throw CopyError(CopyError::Stage::Target, StoreError::Kind::Other, QStringLiteral("cannot create ") + t.fileTemplate());
        part = t.fileName();
    }
    copyInto(source, part, progress);
    // Never over a file that appeared meanwhile.
    if (!QFile::rename(part, target.absoluteFilePath())) {
        // QFile::rename does not replace an existing file, so a target that appeared meanwhile
        // makes it fail. The finished copy is then deleted, and the error is Occupied if the
        // target now exists, Other otherwise.
        QFile::remove(part);
        throw CopyError(CopyError::Stage::Target, QFileInfo::exists(to) ? StoreError::Kind::Occupied : StoreError::Kind::Other,
                        QStringLiteral("cannot put the copy in place: ") + to);
    }
}

// Opens the source for reading under its own connection name and requires the legacy tables. An
// EmptyStore report is passed on as NotAStore. On every path, s is cleared before close(conn); the
// inner block ends s's scope before the final close.
void copyStore(const QString &from, const QString &to, const CopyProgress &progress)
{
    const QString conn = uniqueName("source");
    {
        QSqlDatabase s;
        try {
            s = engineAt(from).connectForReading(from, conn);
            if (!holdsLegacyTables(s))
                throw StoreError(StoreError::Kind::NotAStore, QStringLiteral("not a store: ") + from);
        } catch (const StoreError &e) {
            s = QSqlDatabase();
            close(conn);
            throw CopyError(CopyError::Stage::Source,
                            e.kind() == StoreError::Kind::EmptyStore ? StoreError::Kind::NotAStore : e.kind(), e.storeText());
        }
        try {
            copyStore(s, to, progress);
        } catch (...) {
            s = QSqlDatabase();
            close(conn);
            throw;
        }
    }
    close(conn);
}

// Unlike copyInto, this keeps the target's layout: there is no makeStore, and fillFrom empties and
// refills the existing tables inside one Transaction. StoreErrors are relabelled Target, while
// CopyErrors keep their stage.
void replaceContent(const QSqlDatabase &source, const QSqlDatabase &target, const CopyProgress &progress)
{
    try {
        Transaction tx(target);
        fillFrom(source, target, progress);
        tx.commit();
    } catch (const CopyError &) {
        throw;
    } catch (const StoreError &e) {
        throw CopyError(CopyError::Stage::Target, e.kind(), e.storeText());
    }
}

// An error that is not a CopyError is treated as a Target failure. Source errors are explained
// through openErrorText; Check errors say the target is unchanged. Target errors are split by kind
// into occupied, cannot-open and other. Server locations are shown as given, and file paths with
// native separators.
QString copyErrorText(const StoreError &error, const QString &from, const QString &to)
{
    const auto *c = dynamic_cast<const CopyError *>(&error);
    const CopyError::Stage stage = c ? c->stage() : CopyError::Stage::Target;
    const auto shown = [](const QString &location) {
        return isServerLocation(location) ? location : QDir::toNativeSeparators(location);
    };
    switch (stage) {
    case CopyError::Stage::Source:
        // Recognises planOf's missing-column message by its kind and its text prefix and shows it
        // as it is; changing either message's opening words breaks this match.
        if (error.kind() == StoreError::Kind::NotAStore && error.storeText().startsWith(u"源数据库"))
            return error.storeText();
        return QStringLiteral("无法读取源数据库 %1：%2").arg(shown(from), openErrorText(error, from));
    case CopyError::Stage::Check:
        return QStringLiteral("复制后核对不符，目标未作改动。%1").arg(error.storeText());
    case CopyError::Stage::Target:
        break;
    }
    switch (error.kind()) {
    case StoreError::Kind::Occupied:
        return QStringLiteral("目标位置已有数据库或文件，为免覆盖，未作任何改动：%1").arg(shown(to));
    case StoreError::Kind::Unreachable:
    case StoreError::Kind::Login:
    case StoreError::Kind::NoDatabase:
    case StoreError::Kind::Location:
    case StoreError::Kind::ReadOnly:
        return QStringLiteral("无法打开目标数据库 %1：%2").arg(shown(to), openErrorText(error, to));
    default:
        return QStringLiteral("复制到 %1 失败，目标未作改动：%2").arg(shown(to), error.storeText());
    }
}

}  // namespace store
