// Each day's receipts, takings, cost and units sold, kept in sales_day by
// triggers on the receipts and their lines, so that month and year sums read
// a row a day instead of every receipt of ten years. Every writer (the
// counter, a tool, another program's version) keeps it right without knowing.
#include "store/store.h"

#include "store/engine.h"

namespace store {

namespace {

const QString kTable = QStringLiteral("sales_day");

// Units sold on a day are those of the join receipts ⋈ lines by serial, as the
// reports count them: a line of a serial that two receipts share counts for
// each of them.
const QString kLinesOfOld = QStringLiteral("(SELECT coalesce(sum(amount),0) FROM order_detail WHERE order_id=OLD.order_id)");
const QString kLinesOfNew = QStringLiteral("(SELECT coalesce(sum(amount),0) FROM order_detail WHERE order_id=NEW.order_id)");

QString receiptOut()
{
    return QStringLiteral("UPDATE sales_day SET receipts=receipts-1, takings=takings-coalesce(OLD.total_money,0),"
                          " cost=cost-coalesce(OLD.total_cost,0), quantity=quantity-%1 WHERE date=OLD.date")
        .arg(kLinesOfOld);
}

QStringList receiptIn()
{
    return {QStringLiteral("INSERT INTO sales_day(date) SELECT NEW.date WHERE NEW.date IS NOT NULL"
                           " AND NOT EXISTS(SELECT 1 FROM sales_day WHERE date=NEW.date)"),
            QStringLiteral("UPDATE sales_day SET receipts=receipts+1, takings=takings+coalesce(NEW.total_money,0),"
                           " cost=cost+coalesce(NEW.total_cost,0), quantity=quantity+%1 WHERE date=NEW.date")
                .arg(kLinesOfNew)};
}

QString line(const char *row, char sign)
{
    const QString r = QString::fromLatin1(row);
    return QStringLiteral("UPDATE sales_day SET quantity=quantity%1coalesce(%2.amount,0)*"
                          "(SELECT count(*) FROM orderlist o WHERE o.order_id=%2.order_id AND o.date=sales_day.date)"
                          " WHERE date IN (SELECT date FROM orderlist WHERE order_id=%2.order_id)")
        .arg(QLatin1Char(sign))
        .arg(r);
}

struct Trigger {
    QString name;
    QString table;
    QString event;
    QStringList body;
};

QList<Trigger> triggers()
{
    const QString receiptChange = QStringLiteral("UPDATE OF order_id, date, total_money, total_cost");
    return {
        {QStringLiteral("tr_sales_day_receipt_insert"), QStringLiteral("orderlist"), QStringLiteral("INSERT"), receiptIn()},
        {QStringLiteral("tr_sales_day_receipt_delete"), QStringLiteral("orderlist"), QStringLiteral("DELETE"), {receiptOut()}},
        {QStringLiteral("tr_sales_day_receipt_update"), QStringLiteral("orderlist"), receiptChange, QStringList{receiptOut()} + receiptIn()},
        {QStringLiteral("tr_sales_day_line_insert"), QStringLiteral("order_detail"), QStringLiteral("INSERT"), {line("NEW", '+')}},
        {QStringLiteral("tr_sales_day_line_delete"), QStringLiteral("order_detail"), QStringLiteral("DELETE"), {line("OLD", '-')}},
        {QStringLiteral("tr_sales_day_line_update"), QStringLiteral("order_detail"), QStringLiteral("UPDATE OF order_id, amount"),
         {line("OLD", '-'), line("NEW", '+')}},
        // Where the engine empties a table without row triggers.
        {QStringLiteral("tr_sales_day_receipts_truncate"), QStringLiteral("orderlist"), QStringLiteral("TRUNCATE"),
         {QStringLiteral("DELETE FROM sales_day")}},
        {QStringLiteral("tr_sales_day_lines_truncate"), QStringLiteral("order_detail"), QStringLiteral("TRUNCATE"),
         {QStringLiteral("UPDATE sales_day SET quantity=0")}},
    };
}

// The triggers this engine has an event for (SQLite has no TRUNCATE).
QList<Trigger> triggersOf(const Engine &e)
{
    QList<Trigger> out;
    for (const Trigger &t : triggers()) {
        if (!e.createTrigger(t.name, t.table, t.event, t.body).isEmpty())
            out << t;
    }
    return out;
}

void fill(const QSqlDatabase &db)
{
    Sql::run(db, QStringLiteral("DELETE FROM sales_day"));
    Sql::run(db, QStringLiteral("INSERT INTO sales_day(date,receipts,takings,cost,quantity)"
                                " SELECT o.date, count(*), coalesce(sum(o.total_money),0), coalesce(sum(o.total_cost),0),"
                                " coalesce(sum(l.q),0)"
                                " FROM orderlist o LEFT JOIN (SELECT order_id, sum(amount) AS q FROM order_detail GROUP BY order_id) l"
                                " ON l.order_id=o.order_id WHERE o.date IS NOT NULL GROUP BY o.date"));
}

bool daySumsIn(const Engine &e, const Catalog &now)
{
    QStringList wanted;
    for (const Trigger &t : triggersOf(e))
        wanted << t.name;
    return now.tables.contains(kTable) && now.hasAll(now.triggers, wanted);
}

}  // namespace

bool daySumsInPlace(const QSqlDatabase &db)
{
    return daySumsIn(engineOf(db), engineOf(db).catalog(db));
}

void rebuildDaySums(const QSqlDatabase &db)
{
    const Engine &e = engineOf(db);
    // In one action: no receipt is written between the fill and the triggers.
    runInAction(db, [&] {
        if (!e.hasTable(db, kTable))
            Sql::run(db, e.createTable(kTable,
                                       {QStringLiteral("date TEXT NOT NULL PRIMARY KEY"),
                                        QStringLiteral("receipts BIGINT NOT NULL DEFAULT 0"),
                                        QStringLiteral("takings BIGINT NOT NULL DEFAULT 0"),
                                        QStringLiteral("cost BIGINT NOT NULL DEFAULT 0"),
                                        QStringLiteral("quantity BIGINT NOT NULL DEFAULT 0")},
                                       QString()));
        for (const Trigger &t : triggersOf(e)) {
            for (const QString &s : e.createTrigger(t.name, t.table, t.event, t.body))
                Sql::run(db, s);
        }
        fill(db);
    });
}

void ensureDaySums(const QSqlDatabase &db, const Catalog &now)
{
    try {
        if (daySumsIn(engineOf(db), now))
            return;
        // Another program may be making them at this moment: look again
        // inside the action.
        runInAction(db, [&] {
            if (!daySumsInPlace(db))
                rebuildDaySums(db);
        });
    } catch (const StoreError &e) {
        if (e.kind() == StoreError::Kind::Unreachable)
            throw;
        qWarning("store: day sums not made: %s", qPrintable(e.storeText()));
    }
}

void dropDaySumTriggers(const QSqlDatabase &db)
{
    const Engine &e = engineOf(db);
    for (const Trigger &t : triggersOf(e))
        Sql::run(db, e.dropTrigger(t.name, t.table));
}

}  // namespace store
