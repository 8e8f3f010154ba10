/*
 * Reads and writes the member table through the Sql wrapper. The kColumns table maps each Column
 * index to its store name, caption and list width, and every statement that names member columns
 * builds those names from it, so the table must follow the enum's order. Lists are read in two
 * shapes that share listTail for their condition and order: whole rows through listMembers, or
 * rowids through listMemberIds and then rows through readMembers. Card numbers are compared
 * case-insensitively in the search, the existence checks and the batch insert. A batch runs first
 * as one pass that ends at any refusal, and only after such a refusal again card by card.
 */
#include "backdesk/members/memberstore.h"
#include "common/ansitext.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

namespace backdesk::members {

namespace {

// One entry per Column: the store's column name, the UTF-8 caption shown to users and the list
// width in characters.
struct ColumnInfo {
    const char *name;
    const char *caption;
    int width;
};

// Indexed by Column, so the entries must stay in the enum's order; selectList and readRow use this
// same order to place values.
const ColumnInfo kColumns[ColumnCount] = {
    {"card_id", "卡号", 8},       {"name", "姓名", 9},          {"addup", "积分", 9},
    {"tel", "电话", 12},          {"discount", "折扣", 5},      {"buy_times", "消费次数", 9},
    {"exchange", "已兑积分", 9},  {"mtype", "会员类型", 9},     {"status", "状态", 4},
    {"fromdate", "开始日期", 10}, {"enddate", "有效日期", 10},  {"birthday", "生日", 10},
    {"lunar", "农历生日", 9},     {"addr", "地址", 12},         {"email", "邮箱", 14},
    {"remark", "备注", 6},
};

// Builds "SELECT rowid,card_id,name,... FROM member" with rowid first, so readRow and listMembers
// can take it off and leave the values in Column order.
QString selectList()
{
    QStringList cols;
    for (const ColumnInfo &c : kColumns)
        cols << QString::fromLatin1(c.name);
    return QStringLiteral("SELECT rowid,") + cols.join(QLatin1Char(',')) + QStringLiteral(" FROM member");
}

MemberRow readRow(const Sql &q)
{
    MemberRow r;
    r.rowid = q.value(0).toLongLong();
    r.values.reserve(ColumnCount);
    for (int c = 0; c < ColumnCount; ++c)
        r.values << q.value(c + 1);
    return r;
}

// Only card_id is compared case-insensitively, with upper on both sides, so "ab1" finds "AB1"; any
// other column compares exactly. The column name is pasted into the statement text, and the
// callers in this file pass only fixed names.
bool anyMember(const QSqlDatabase &db, const QString &column, const QString &value)
{
    Sql q(db, column == QLatin1String("card_id") ? QStringLiteral("SELECT 1 FROM member WHERE upper(card_id)=upper(:v) LIMIT 1")
                                                 : QStringLiteral("SELECT 1 FROM member WHERE %1=:v LIMIT 1").arg(column));
    q.bind(QStringLiteral(":v"), value).exec();
    // True as soon as one row comes back; LIMIT 1 ends the scan at the first match.
    return q.next();
}

void checkColumn(int column)
{
    // Guards insert and update, where each key becomes a column name in the statement text; a key
    // out of range throws before any statement is built.
    if (column < 0 || column >= ColumnCount)
        throw StoreError(StoreError::Kind::Other, QStringLiteral("no member column %1").arg(column));
}

}  // namespace

QString columnName(int column)
{
    // A column out of range gives an empty string instead of throwing; checkColumn is the throwing
    // counterpart.
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[column].name) : QString();
}

QString columnCaption(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(kColumns[column].caption) : QString();
}

int columnWidthChars(int column)
{
    return column >= 0 && column < ColumnCount ? kColumns[column].width : 0;
}

// Tries the card and then the telephone, each with an existence query, so a text that is both a
// card and someone's number filters by card. The name is the fallback and is not checked, so an
// unknown text gives an empty list, not the whole register.
Filter searchFilter(const QSqlDatabase &db, const QString &text)
{
    if (text.isEmpty())
        return {};
    if (anyMember(db, QStringLiteral("card_id"), text))
        return {Filter::ByCard, text};
    if (anyMember(db, QStringLiteral("tel"), text))
        return {Filter::ByTel, text};
    return {Filter::ByName, text};
}

// The list's condition and order, its values in `values`.
static QString listTail(const Filter &filter, QVariantList &values)
{
    QString tail;
    // Each condition holds one positional mark, and its value is appended to `values`, which the
    // caller passes on with the statement.
    switch (filter.field) {
    case Filter::None: break;
    case Filter::ByCard: tail = QStringLiteral(" WHERE upper(card_id)=upper(?)"); break;
    case Filter::ByTel: tail = QStringLiteral(" WHERE tel=?"); break;
    case Filter::ByName: tail = QStringLiteral(" WHERE name=?"); break;
    }
    // None adds no mark, so no value is pushed either; the marks and the values must stay equal in
    // number.
    if (filter.field != Filter::None)
        values << filter.value;
    // Ordering by rowid gives listMembers and listMemberIds the same order, which the header
    // promises for the ids.
    return tail + QStringLiteral(" ORDER BY rowid");
}

QList<qint64> listMemberIds(const QSqlDatabase &db, const Filter &filter)
{
    QVariantList values;
    const QString statement = QStringLiteral("SELECT rowid FROM member") + listTail(filter, values);
    QList<qint64> ids;
    // Collects column 0, the rowid, of each result row.
    forEachRow(db, statement, values, [&](const RowView &r) { ids << r.integer(0); });
    return ids;
}

QList<QVariantList> readMembers(const QSqlDatabase &db, const QList<qint64> &ids)
{
    // No statement is run for an empty id list.
    if (ids.isEmpty())
        return {};
    QVariantList values;
    for (qint64 id : ids)
        values << id;
    // One mark per id: three ids give "?,?,?," and chopped gives "?,?,?".
    const QString marks = QStringLiteral("?,").repeated(ids.size()).chopped(1);
    // The statement sets no order; each row carries its rowid first, so it can be told apart.
    return readRows(db, selectList() + QStringLiteral(" WHERE rowid IN (%1)").arg(marks), values);
}

QList<MemberRow> listMembers(const QSqlDatabase &db, const Filter &filter)
{
    QVariantList values;
    const QString statement = selectList() + listTail(filter, values);
    QList<MemberRow> rows;
    QList<QVariantList> read = readRows(db, statement, values);
    rows.reserve(read.size());
    for (QVariantList &r : read) {
        // takeFirst removes the leading rowid, so the list that remains holds exactly the
        // Column-ordered values, and it is moved into the row.
        const qint64 rowid = r.takeFirst().toLongLong();
        rows.append(MemberRow{rowid, std::move(r)});
    }
    return rows;
}

MemberRow memberByRowid(const QSqlDatabase &db, qint64 rowid)
{
    Sql q(db, selectList() + QStringLiteral(" WHERE rowid=:id"));
    q.bind(QStringLiteral(":id"), rowid).exec();
    // An unknown rowid gives a default MemberRow: rowid 0 and no values.
    if (!q.next())
        return {};
    return readRow(q);
}

qint64 insertMember(const QSqlDatabase &db, const QMap<int, QVariant> &values)
{
    QStringList cols, marks;
    // QMap iterates its keys in ascending order, and the columns, marks and binds all follow that
    // order. Each mark is named after its key, so Addup (key 2) is bound as ":v2".
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Every key is checked before a statement exists, so a bad key throws before anything is
        // written.
        checkColumn(it.key());
        cols << columnName(it.key());
        marks << QStringLiteral(":v%1").arg(it.key());
    }
    // An empty map inserts a row made only of the store's defaults.
    Sql q(db, cols.isEmpty() ? QStringLiteral("INSERT INTO member DEFAULT VALUES RETURNING rowid")
                             : QStringLiteral("INSERT INTO member(%1) VALUES(%2) RETURNING rowid")
                                   .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bind(QStringLiteral(":v%1").arg(it.key()), it.value());
    q.exec();
    // RETURNING hands back the new rowid; 0 is returned when no row comes back.
    return q.next() ? q.value(0).toLongLong() : 0;
}

void updateMember(const QSqlDatabase &db, qint64 rowid, const QMap<int, QVariant> &values)
{
    // An empty map returns without running anything, since "SET" with no pairs would be malformed.
    if (values.isEmpty())
        return;
    QStringList sets;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        checkColumn(it.key());
        // For keys {1,3} this builds "UPDATE member SET name=:v1,tel=:v3 WHERE rowid=:id".
        sets << QStringLiteral("%1=:v%2").arg(columnName(it.key())).arg(it.key());
    }
    Sql q(db, QStringLiteral("UPDATE member SET %1 WHERE rowid=:id").arg(sets.join(QLatin1Char(','))));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bind(QStringLiteral(":v%1").arg(it.key()), it.value());
    // The rowid is bound last, and exec runs on the same chained query.
    q.bind(QStringLiteral(":id"), rowid).exec();
}

void deleteMember(const QSqlDatabase &db, qint64 rowid)
{
    Sql(db, QStringLiteral("DELETE FROM member WHERE rowid=:id")).bind(QStringLiteral(":id"), rowid).exec();
}

Totals totals(const QSqlDatabase &db)
{
    Sql q(db, QStringLiteral("SELECT sum(addup),sum(buy_times),sum(exchange) FROM member"));
    q.exec();
    Totals t;
    if (q.next()) {
        t.addup = q.value(0).toDouble();
        t.buyTimes = q.value(1).toLongLong();
        t.exchange = q.value(2).toLongLong();
    }
    return t;
}

QString addupTotalText(double addup)
{
    // The value is narrowed to float before printing, so a sum of 16777217 shows as 16777216; %.0f
    // then drops the decimals.
    return QString::asprintf("%.0f", double(float(addup)));
}

void toggleAllStatus(const QSqlDatabase &db)
{
    // 1-status swaps 0 and 1 in every row with one statement, whatever the list filter.
    Sql::run(db, QStringLiteral("UPDATE member SET status=1-status"));
}

bool cardExists(const QSqlDatabase &db, const QString &card)
{
    // Case-insensitive, because anyMember compares card_id with upper on both sides.
    return anyMember(db, QStringLiteral("card_id"), card);
}

QStringList memberTypes(const QSqlDatabase &db)
{
    // GROUP BY gives each type once; the WHERE drops empty strings, and Null also fails the <>
    // test.
    Sql q(db, QStringLiteral("SELECT mtype FROM member WHERE mtype<>'' GROUP BY mtype ORDER BY mtype"));
    q.exec();
    QStringList types;
    while (q.next())
        types << q.value(0).toString();
    return types;
}

QString birthdayText(const QString &month, const QString &day)
{
    return month + QStringLiteral("月") + day + QStringLiteral("日");
}

int discountOrFull(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are trimmed first: " 85 " gives 85, while "" or "8.5" fail toInt and give
    // 100.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 100;
}

namespace {
// Empty text is stored as Null, as the old grids did.
QVariant textOrNull(const QString &s)
{
    // Control characters never go into a stored text.
    const QString t = ansi::withoutControls(s);
    // Text that is empty once the controls are removed is stored as Null too.
    return t.isEmpty() ? QVariant() : QVariant(t);
}
}  // namespace

void addMember(const QSqlDatabase &db, const NewMember &m)
{
    Sql q(db, QStringLiteral("INSERT INTO member(card_id,fromdate,enddate,discount,name,tel,birthday,lunar,addr,email,"
                             "remark,mtype,status) VALUES(:card,:from,:end,:disc,:name,:tel,:birth,:lunar,:addr,"
                             ":email,:remark,:mtype,:status)"));
    // The card, the dates and the discount are bound as they come; the free texts go through
    // textOrNull, and the two flags become 0 or 1.
    q.bind(QStringLiteral(":card"), m.card)
        .bind(QStringLiteral(":from"), m.fromdate)
        .bind(QStringLiteral(":end"), m.enddate)
        .bind(QStringLiteral(":disc"), m.discount)
        .bind(QStringLiteral(":name"), textOrNull(m.name))
        .bind(QStringLiteral(":tel"), textOrNull(m.tel))
        .bind(QStringLiteral(":birth"), textOrNull(m.birthday))
        .bind(QStringLiteral(":lunar"), m.lunar ? 1 : 0)
        .bind(QStringLiteral(":addr"), textOrNull(m.addr))
        .bind(QStringLiteral(":email"), textOrNull(m.email))
        .bind(QStringLiteral(":remark"), textOrNull(m.remark))
        .bind(QStringLiteral(":mtype"), textOrNull(m.mtype))
        .bind(QStringLiteral(":status"), m.status ? 1 : 0)
        .exec();
}

QString batchCardNumber(const QString &prefix, qint64 n, int width)
{
    // The sign is placed before the padding: prefix "A", n -7 and width 3 give "A-007". A negative
    // width counts as 0, and a number longer than the width is never cut.
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(qMax(width, 0), QLatin1Char('0'));
    return prefix + (n < 0 ? QStringLiteral("-") : QString()) + digits;
}

QString exampleCardText(const QString &prefix, int length, int r)
{
    // The padding width is the whole length minus the prefix: prefix "VIP", length 6 and r 4 give
    // "例:VIP004".
    return QStringLiteral("例:") + batchCardNumber(prefix, r, length - int(prefix.size()));
}

namespace {

// One pass of the batch. With Refused::EndAction the first refused card
// ends the pass (the caller then runs it again card by card).
BatchResult batchPass(const QSqlDatabase &db, const Batch &batch, Transaction::Refused refused,
                      const std::function<void(const QString &card)> &failed)
{
    BatchResult result;
    // The digits left after the prefix; with a prefix longer than the length this is negative, and
    // batchCardNumber treats it as 0.
    const int width = batch.length - int(batch.prefix.size());
    // The Refused mode decides what a refused statement does to the transaction. The commit comes
    // only after the loop, so an exception thrown out of the loop never reaches it.
    Transaction tx(db, refused);
    // One statement checks and adds: a registered number adds no row.
    Sql insert(db, QStringLiteral("INSERT INTO member(card_id,discount,enddate,fromdate,remark,mtype,status)"
                                  " SELECT :card,:disc,:end,:from,:remark,:mtype,:status"
                                  " WHERE NOT EXISTS(SELECT 1 FROM member WHERE upper(card_id)=upper(:same))"));
    // Every value except the card is the same for each card, so it is bound once before the loop.
    insert.bind(QStringLiteral(":disc"), batch.discount)
        .bind(QStringLiteral(":end"), batch.enddate)
        .bind(QStringLiteral(":from"), batch.today)
        .bind(QStringLiteral(":remark"), textOrNull(batch.remark))
        .bind(QStringLiteral(":mtype"), textOrNull(batch.mtype))
        .bind(QStringLiteral(":status"), batch.status ? 1 : 0);
    for (qint64 n = batch.first; n <= batch.last; ++n) {
        const QString card = batchCardNumber(batch.prefix, n, width);
        // The card is bound twice: once as the inserted value and once for the NOT EXISTS check.
        insert.bind(QStringLiteral(":card"), card).bind(QStringLiteral(":same"), card);
        try {
            insert.exec();
        } catch (const StoreError &e) {
            // In the first pass every refusal is rethrown for makeBatch to handle; Busy and Other
            // are rethrown in either pass.
            if (refused == Transaction::Refused::EndAction || e.kind() == StoreError::Kind::Busy
                || e.kind() == StoreError::Kind::Other)
                throw;
            // A Unique refusal is treated like a registered number and stops the batch.
            if (e.kind() == StoreError::Kind::Unique) {
                result.duplicate = card;
                break;
            }
            // Any other refusal in the card-by-card pass is reported, and the loop goes on with
            // the next number.
            if (failed)
                failed(card);
            continue;
        }
        // Zero affected rows means NOT EXISTS found the number, so that card is recorded as the
        // duplicate and the loop ends.
        if (insert.numRowsAffected() == 0) {
            result.duplicate = card;
            break;
        }
        ++result.made;
    }
    // Also reached after a break, so the cards made before the duplicate are committed.
    tx.commit();
    return result;
}

}  // namespace

BatchResult makeBatch(const QSqlDatabase &db, const Batch &batch,
                      const std::function<void(const QString &card)> &failed)
{
    // Equal first and last also count as no batch.
    if (batch.first >= batch.last)
        return BatchResult();
    // All cards in one go first: on a server, a card that may be refused
    // alone costs a savepoint (two more round trips) each. Only when the
    // store refuses one is the batch made again, card by card.
    try {
        // The fast pass; a refusal of any kind not rethrown below falls through to the slower
        // pass.
        return batchPass(db, batch, Transaction::Refused::EndAction, failed);
    } catch (const StoreError &e) {
        if (e.kind() == StoreError::Kind::Busy || e.kind() == StoreError::Kind::Other
            || e.kind() == StoreError::Kind::Unreachable)
            throw;
    }
    // The second pass starts again from batch.first, with each refused statement undone alone.
    return batchPass(db, batch, Transaction::Refused::UndoStatement, failed);
}

QString refusalText(const StoreError &e)
{
    if (e.kind() == StoreError::Kind::Unique)
        return QStringLiteral("此会员卡编号已存在！");
    if (e.kind() == StoreError::Kind::Busy)
        return QStringLiteral("数据库正忙，请稍后再试。");
    // Any kind other than Unique, Busy and Constraint shows the store's own text after a general
    // prefix.
    if (e.kind() != StoreError::Kind::Constraint)
        return QStringLiteral("保存失败：") + e.storeText();
    const QString &t = e.storeText();
    // Either spelling of a not-null failure is taken as the empty-card message.
    if (t.contains(u"NOT NULL") || t.contains(u"not-null"))
        return QStringLiteral("会员卡编号不能为空！");
    // The store names the column whose width or range check failed (the
    // server names the check, which is called after its column).
    const QString failed = t.contains(u"failed:") ? t.section(QStringLiteral("failed:"), 1)
                                                  : t.section(QStringLiteral("constraint"), 1);
    for (int c = 0; c < ColumnCount; ++c) {
        // Matches whole words only, so "tel" is not found inside a longer word; columns are tried
        // in Column order and the first match wins.
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(columnName(c)));
        if (failed.contains(word))
            return QStringLiteral("“%1”超出了允许的长度或范围，请检查后重新填写。").arg(columnCaption(c));
    }
    // Used when no column name is found in the refusal.
    return QStringLiteral("输入的内容超出了允许的长度或范围，请检查后重新填写。");
}

}  // namespace backdesk::members
