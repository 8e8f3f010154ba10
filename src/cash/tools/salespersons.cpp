/*
 * Looks up a salesperson in table sales by trimmed number. When several share the number, the
 * lowest sales_id is taken.
 */
#include "cash/tools/salespersons.h"

#include "store/sql.h"

std::optional<Salesperson> findSalesperson(const QSqlDatabase &db, const QString &number)
{
    const QString no = number.trimmed();
    // Blank input skips the query.
    if (no.isEmpty())
        return std::nullopt;
    Sql q(db, QStringLiteral("SELECT sales_id, sales_name FROM sales WHERE sales_No=:n ORDER BY sales_id LIMIT 1"));
    q.bind(QStringLiteral(":n"), no).exec();
    if (!q.next())
        return std::nullopt;
    return Salesperson{q.value(0).toLongLong(), q.value(1).toString()};
}
