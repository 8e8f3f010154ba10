/*
 * Holds the parts of Engine that both engines share: name quoting, reading the catalog, the
 * CHECK-bounded column spellings and the legacy-table test. It also picks the engine, from a
 * location's URI scheme or from an open connection's Qt driver name. catalog() merges the three
 * name statements that each engine supplies into one query.
 */
#include "store/engine.h"

#include <algorithm>

namespace store {

// The two engines that engineAt and engineOf below choose between.
const Engine &sqliteEngine();
const Engine &postgresEngine();

// Double-quoted, so the name keeps its case and may be a reserved word.
QString Engine::quoted(const QString &name) const
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

namespace {

// Takes the first column of each row as text.
QStringList namesOf(const QSqlDatabase &db, const QString &statement)
{
    QStringList out;
    forEachRow(db, statement, {}, [&](const RowView &r) { out << r.value(0).toString(); });
    return out;
}

}  // namespace

QStringList Engine::tables(const QSqlDatabase &db) const
{
    return namesOf(db, tableNamesStatement() + QStringLiteral(" ORDER BY 1"));
}

Catalog Engine::catalog(const QSqlDatabase &db) const
{
    Catalog out;
    QSet<QString> *const into[] = {&out.tables, &out.indexes, &out.triggers};
    // Each name statement must return one column; the tag 0, 1 or 2 in front of it picks the set.
    // Example: the row (2, "TR_A") lands in triggers as "tr_a".
    const QString statement = QStringLiteral("SELECT 0, a.* FROM (%1) AS a UNION ALL SELECT 1, b.* FROM (%2) AS b"
                                             " UNION ALL SELECT 2, c.* FROM (%3) AS c")
                                  .arg(tableNamesStatement(), indexNamesStatement(), triggerNamesStatement());
    ::forEachRow(db, statement, {}, [&](const RowView &r) {
        const qint64 kind = r.integer(0);
        // Any other tag is skipped rather than indexing past the three sets.
        if (kind >= 0 && kind < 3)
            into[kind]->insert(r.value(1).toString().toLower());
    });
    return out;
}

bool Catalog::hasAll(const QSet<QString> &in, const QStringList &names) const
{
    // Wanted names are lower-cased to match the stored ones. An empty list is always satisfied.
    return std::all_of(names.cbegin(), names.cend(), [&](const QString &n) { return in.contains(n.toLower()); });
}

QString Engine::textColumn(const QString &col, int width, bool notNull) const
{
    const QString c = quoted(col);
    // The two-argument arg fills %1 and %2, and the next fills %3. textColumn("name", 40, true)
    // gives "name" TEXT NOT NULL CHECK(length("name")<=40), with name in quotes.
    return QStringLiteral("%1 TEXT%2 CHECK(length(%1)<=%3)")
        .arg(c, notNull ? QStringLiteral(" NOT NULL") : QString())
        .arg(width);
}

QString Engine::shortIntColumn(const QString &col, const QString &def) const
{
    const QString c = quoted(col);
    // An empty def adds no DEFAULT clause. Values outside the signed 16-bit range are refused.
    return QStringLiteral("%1 INTEGER%2 CHECK(%1 BETWEEN -32768 AND 32767)")
        .arg(c, def.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + def);
}

QString Engine::longIntColumn(const QString &col, const QString &def) const
{
    const QString c = quoted(col);
    return QStringLiteral("%1 INTEGER%2 CHECK(%1 BETWEEN -2147483648 AND 2147483647)")
        .arg(c, def.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + def);
}

QString Engine::yesNoColumn(const QString &col, bool def) const
{
    const QString c = quoted(col);
    return QStringLiteral("%1 INTEGER NOT NULL DEFAULT %2 CHECK(%1 IN (0,1))").arg(c).arg(def ? 1 : 0);
}

const QStringList kLegacyTables{QStringLiteral("goods"),    QStringLiteral("class"),    QStringLiteral("orderlist"),
                                QStringLiteral("order_detail"), QStringLiteral("member"), QStringLiteral("discount"),
                                QStringLiteral("seller"),   QStringLiteral("setting"),  QStringLiteral("shop_info")};

QByteArray countLegacyTablesSql()
{
    // Nine names go into the IN list. A count of 9 means the file holds every one of them.
    return "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('" + kLegacyTables.join(QStringLiteral("','")).toLatin1()
        + "')";
}

bool isServerLocation(const QString &location)
{
    return location.startsWith(u"postgresql://", Qt::CaseInsensitive)
        || location.startsWith(u"postgres://", Qt::CaseInsensitive);
}

const Engine &engineAt(const QString &location)
{
    return isServerLocation(location) ? postgresEngine() : sqliteEngine();
}

const Engine &engineOf(const QSqlDatabase &db)
{
    // Every driver other than QPSQL is treated as SQLite.
    return db.driverName() == u"QPSQL" ? postgresEngine() : sqliteEngine();
}

}  // namespace store
