/*
 * Keeps the audit journal as a hash chain in the journal table, with a one-row journal_head (id 1)
 * holding the last seq and hash. record reads the head under its row lock and fills an entry with
 * the actor last stored by setActor. It hashes the entry with entryHash, inserts it and moves the
 * head on; recordAlone wraps that in a transaction of its own. read and operators only query,
 * while verify walks every entry in seq order, rechecking hashes and links, then compares the head
 * with the last entry.
 */
#include "store/journal.h"

#include <QCryptographicHash>

namespace journal {

namespace {

// Shared by every call of record in the process; only setActor writes them.
QString g_program;
QString g_operator;

// entryOf reads columns by position, so this order, entryOf's indices and the VALUES list in
// record must stay in step.
const QString kColumns = QStringLiteral(
    "seq,logged_at,program,operator_name,kind,detail,before_text,after_text,serial,prev_hash,hash");

Entry entryOf(const QVariantList &r)
{
    Entry e;
    e.seq = r.value(0).toLongLong();
    e.time = r.value(1).toString();
    e.program = r.value(2).toString();
    e.operatorName = r.value(3).toString();
    e.kind = r.value(4).toString();
    e.detail = r.value(5).toString();
    e.before = r.value(6).toString();
    e.after = r.value(7).toString();
    e.serial = r.value(8).toString();
    e.prevHash = r.value(9).toString();
    e.hash = r.value(10).toString();
    return e;
}

// The byte-length prefix keeps field boundaries in the hash: "a","bc" feeds "1:a;2:bc;" while
// "ab","c" feeds "2:ab;1:c;".
void addField(QCryptographicHash &h, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    h.addData(QByteArray::number(bytes.size()));
    h.addData(QByteArrayView(":"));
    h.addData(bytes);
    h.addData(QByteArrayView(";"));
}

}  // namespace

QStringList kinds()
{
    return {kVoid, kLowDiscount, kDrawer, kReturn, kReprint, kPriceChange, kStockChange, kRestore, kExpiredSale};
}

void setActor(const QString &program, const QString &operatorName)
{
    g_program = program;
    g_operator = operatorName;
}

QString actorProgram()
{
    return g_program;
}

QString actorOperator()
{
    return g_operator;
}

// The stored hash itself is left out; changing the field order here would make verify reject every
// existing entry.
QString entryHash(const Entry &e)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    addField(h, QString::number(e.seq));
    for (const QString *f : {&e.time, &e.program, &e.operatorName, &e.kind, &e.detail, &e.before, &e.after,
                             &e.serial, &e.prevHash})
        addField(h, *f);
    return QString::fromLatin1(h.result().toHex());
}

Entry record(const QSqlDatabase &db, const Event &event, const QDateTime &now)
{
    // Touching the head first takes its row lock, so concurrent writers
    // chain one after the other.
    Sql touch(db, QStringLiteral("UPDATE journal_head SET last_seq=last_seq WHERE id=1"));
    touch.exec();
    Entry e;
    // A row affected means the head exists and is now locked for the rest of the transaction.
    if (touch.numRowsAffected() > 0) {
        Sql head(db, QStringLiteral("SELECT last_seq,last_hash FROM journal_head WHERE id=1"));
        head.exec();
        head.next();
        // Example: a head of last_seq 41 gives this entry seq 42, linked to the head's last_hash.
        e.seq = head.value(0).toLongLong() + 1;
        e.prevHash = head.value(1).toString();
    } else {
        // The head row is gone (removed by hand): carry on from the last
        // entry; verify still reports the damage.
        Sql last(db, QStringLiteral("SELECT seq,hash FROM journal ORDER BY seq DESC LIMIT 1"));
        last.exec();
        if (last.next()) {
            e.seq = last.value(0).toLongLong() + 1;
            e.prevHash = last.value(1).toString();
        } else {
            e.seq = 1;
            // Matches the prevHash verify starts from, so the first entry of an empty journal
            // checks out.
            e.prevHash = kGenesisHash;
        }
        // The head is recreated one step behind this entry; the update after the insert then
        // brings it level.
        Sql(db, QStringLiteral("INSERT INTO journal_head(id,last_seq,last_hash) VALUES(1,:s,:h)"))
            .bind(QStringLiteral(":s"), e.seq - 1)
            .bind(QStringLiteral(":h"), e.prevHash)
            .exec();
    }
    e.time = sqlDateTime(now);
    e.program = g_program;
    e.operatorName = g_operator;
    e.kind = event.kind;
    e.detail = event.detail;
    e.before = event.before;
    e.after = event.after;
    e.serial = event.serial;
    // Must follow every field assignment above, since each of them is hashed.
    e.hash = entryHash(e);
    Sql(db, QStringLiteral("INSERT INTO journal(%1) VALUES(:seq,:t,:p,:o,:k,:d,:b,:a,:s,:ph,:h)").arg(kColumns))
        .bind(QStringLiteral(":seq"), e.seq)
        .bind(QStringLiteral(":t"), e.time)
        .bind(QStringLiteral(":p"), e.program)
        .bind(QStringLiteral(":o"), e.operatorName)
        .bind(QStringLiteral(":k"), e.kind)
        .bind(QStringLiteral(":d"), e.detail)
        .bind(QStringLiteral(":b"), e.before)
        .bind(QStringLiteral(":a"), e.after)
        .bind(QStringLiteral(":s"), e.serial)
        .bind(QStringLiteral(":ph"), e.prevHash)
        .bind(QStringLiteral(":h"), e.hash)
        .exec();
    // The head is moved only after the insert, in the same transaction, so it names the entry just
    // written.
    Sql(db, QStringLiteral("UPDATE journal_head SET last_seq=:s,last_hash=:h WHERE id=1"))
        .bind(QStringLiteral(":s"), e.seq)
        .bind(QStringLiteral(":h"), e.hash)
        .exec();
    return e;
}

Entry recordAlone(const QSqlDatabase &db, const Event &event, const QDateTime &now)
{
    Transaction tx(db);
    const Entry e = record(db, event, now);
    // Commits only once record has returned.
    tx.commit();
    return e;
}

QList<Entry> read(const QSqlDatabase &db, const Filter &filter)
{
    QStringList where;
    QVariantList values;
    // The day is a half-open range, from that day's start up to the next day's start.
    if (filter.day.isValid()) {
        where << QStringLiteral("logged_at>=? AND logged_at<?");
        values << sqlDate(filter.day) << sqlDate(filter.day.addDays(1));
    }
    if (!filter.operatorName.isEmpty()) {
        where << QStringLiteral("operator_name=?");
        values << filter.operatorName;
    }
    if (!filter.kind.isEmpty()) {
        where << QStringLiteral("kind=?");
        values << filter.kind;
    }
    QString statement = QStringLiteral("SELECT %1 FROM journal").arg(kColumns);
    if (!where.isEmpty())
        statement += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    statement += QStringLiteral(" ORDER BY seq");
    QList<Entry> out;
    for (const QVariantList &r : readRows(db, statement, values))
        out << entryOf(r);
    return out;
}

QStringList operators(const QSqlDatabase &db)
{
    QStringList out;
    for (const QVariantList &r : readRows(db, QStringLiteral("SELECT DISTINCT operator_name FROM journal ORDER BY operator_name")))
        out << r.value(0).toString();
    return out;
}

Verdict verify(const QSqlDatabase &db)
{
    Verdict v;
    // Fills v with the problem and seq, puts seq into the text's %1, and returns a copy.
    auto fail = [&v](Verdict::Problem p, qint64 seq, const QString &text) {
        v.problem = p;
        v.seq = seq;
        v.text = text.arg(seq);
        return v;
    };
    qint64 prevSeq = 0;
    QString prevHash = kGenesisHash;
    for (const QVariantList &r : readRows(db, QStringLiteral("SELECT %1 FROM journal ORDER BY seq").arg(kColumns))) {
        const Entry e = entryOf(r);
        // Example: after entry 3, a row numbered 5 reports entry 4 as removed.
        if (e.seq > prevSeq + 1)
            return fail(Verdict::Problem::Removed, prevSeq + 1, QStringLiteral("第%1条记录已被删除。"));
        if (e.seq <= prevSeq)
            return fail(Verdict::Problem::Inserted, e.seq, QStringLiteral("第%1条记录是插入的，编号不在顺序中。"));
        // A rewritten entry whose hash was recomputed still breaks here, at the entry after it.
        if (e.prevHash != prevHash)
            return fail(Verdict::Problem::OutOfOrder, e.seq,
                        QStringLiteral("第%1条记录与前一条接不上：记录被插入、调换了顺序，或前一条被改写。"));
        if (entryHash(e) != e.hash)
            return fail(Verdict::Problem::Changed, e.seq, QStringLiteral("第%1条记录已被修改。"));
        prevSeq = e.seq;
        prevHash = e.hash;
        ++v.checked;
    }
    // Checks the end of the chain: a head at 10 with 8 entries walked reports entry 9 removed, and
    // a head at 8 with 10 walked reports entry 9 inserted. A missing head counts as seq 0 with the
    // genesis hash.
    const QList<QVariantList> head = readRows(db, QStringLiteral("SELECT last_seq,last_hash FROM journal_head WHERE id=1"));
    const qint64 headSeq = head.isEmpty() ? 0 : head.first().value(0).toLongLong();
    const QString headHash = head.isEmpty() ? kGenesisHash : head.first().value(1).toString();
    if (headSeq > prevSeq)
        return fail(Verdict::Problem::Removed, prevSeq + 1, QStringLiteral("第%1条记录已被删除。"));
    if (headSeq < prevSeq)
        return fail(Verdict::Problem::Inserted, headSeq + 1, QStringLiteral("第%1条记录是后来插入的。"));
    if (headHash != prevHash)
        return fail(Verdict::Problem::Changed, prevSeq, QStringLiteral("第%1条记录已被修改。"));
    v.text = QStringLiteral("日志完整，共%1条记录，未发现改动。").arg(v.checked);
    return v;
}

}  // namespace journal
