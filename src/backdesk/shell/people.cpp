/*
 * Reads and writes the sign-in accounts in table seller and the salespersons in table sales,
 * through Sql statements on the given connection. A save inserts when no id is given and updates
 * otherwise. An update that matches no row throws StoreError, so callers can tell a vanished row
 * from success. Deleting an account guards the last administrator inside a transaction.
 */
#include "backdesk/shell/people.h"

#include "common/password.h"
#include "store/sql.h"

namespace backdesk {

QList<Operator> listOperators(const QSqlDatabase &db)
{
    QList<Operator> out;
    Sql q(db, QStringLiteral("SELECT rowid,seller,admin FROM seller ORDER BY rowid"));
    q.exec();
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toBool()});
    return out;
}

qint64 saveOperator(const QSqlDatabase &db, std::optional<qint64> id, const QString &name, bool admin,
                    const std::optional<QString> &password)
{
    if (name.trimmed().isEmpty())
        throw StoreError(StoreError::Kind::Constraint, QStringLiteral("empty operator name"));
    if (!id) {
        Sql q(db, QStringLiteral("INSERT INTO seller(seller,admin,pass) VALUES(:n,:a,:p) RETURNING rowid"));
        q.bind(QStringLiteral(":n"), name)
            .bind(QStringLiteral(":a"), admin ? 1 : 0)
            .bind(QStringLiteral(":p"), HashPassword(password.value_or(QString())))
            .exec();
        // Returns 0 if RETURNING yields no row.
        return q.next() ? q.value(0).toLongLong() : 0;
    }
    // A right once granted is not taken away here.
    Sql q(db, password ? QStringLiteral("UPDATE seller SET seller=:n,admin=CASE WHEN :a=1 THEN 1 ELSE admin END,pass=:p WHERE rowid=:id")
                       : QStringLiteral("UPDATE seller SET seller=:n,admin=CASE WHEN :a=1 THEN 1 ELSE admin END WHERE rowid=:id"));
    q.bind(QStringLiteral(":n"), name).bind(QStringLiteral(":a"), admin ? 1 : 0).bind(QStringLiteral(":id"), *id);
    if (password)
        q.bind(QStringLiteral(":p"), HashPassword(*password));
    q.exec();
    if (q.numRowsAffected() == 0)
        throw StoreError(StoreError::Kind::Other, QStringLiteral("the account no longer exists"));
    return *id;
}

DeleteResult deleteOperator(const QSqlDatabase &db, qint64 id)
{
    Transaction tx(db);
    // One query reads the account's flag and the number of administrators together. Example: flags
    // 1 and 0 with the administrator chosen give 1 and 1, so the delete is refused; two
    // administrators give a count of 2 and the delete goes ahead.
    Sql who(db, QStringLiteral("SELECT admin,(SELECT count(*) FROM seller WHERE admin=1) FROM seller WHERE rowid=:id"));
    who.bind(QStringLiteral(":id"), id).exec();
    // Both early returns leave without calling commit.
    if (!who.next())
        return DeleteResult::Deleted;  // gone already
    if (who.value(0).toBool() && who.value(1).toInt() <= 1)
        return DeleteResult::LastAdministrator;
    Sql(db, QStringLiteral("DELETE FROM seller WHERE rowid=:id")).bind(QStringLiteral(":id"), id).exec();
    tx.commit();
    return DeleteResult::Deleted;
}

QList<Salesperson> listSalespersons(const QSqlDatabase &db, QDate month)
{
    // Any day of the month gives that month's first day, and addMonths(1) gives the next month's
    // first day, also across a year end. The half-open range keeps every receipt of the last day.
    const QDate from(month.year(), month.month(), 1);
    const QDate to = from.addMonths(1);
    Sql q(db, QStringLiteral("SELECT s.sales_id,s.sales_No,s.sales_name,s.amount,s.remark,"
                             " (SELECT coalesce(sum(o.total_money),0) FROM orderlist o"
                             "  WHERE o.Sales_id=s.sales_id AND o.date>=:from AND o.date<:to)"
                             " FROM sales s ORDER BY s.sales_id"));
    q.bind(QStringLiteral(":from"), from).bind(QStringLiteral(":to"), to).exec();
    QList<Salesperson> out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.money(3), q.money(5),
                    q.value(4).toString()});
    return out;
}

qint64 saveSalesperson(const QSqlDatabase &db, std::optional<qint64> id, const QString &number, const QString &name)
{
    if (!id) {
        Sql q(db, QStringLiteral("INSERT INTO sales(sales_No,sales_name) VALUES(:no,:n) RETURNING sales_id"));
        q.bind(QStringLiteral(":no"), number).bind(QStringLiteral(":n"), name).exec();
        return q.next() ? q.value(0).toLongLong() : 0;
    }
    Sql q(db, QStringLiteral("UPDATE sales SET sales_No=:no,sales_name=:n WHERE sales_id=:id"));
    q.bind(QStringLiteral(":no"), number).bind(QStringLiteral(":n"), name).bind(QStringLiteral(":id"), *id).exec();
    if (q.numRowsAffected() == 0)
        throw StoreError(StoreError::Kind::Other, QStringLiteral("the salesperson no longer exists"));
    return *id;
}

void deleteSalesperson(const QSqlDatabase &db, qint64 id)
{
    // An id that matches no row deletes nothing, and no error is raised for it here.
    Sql(db, QStringLiteral("DELETE FROM sales WHERE sales_id=:id")).bind(QStringLiteral(":id"), id).exec();
}

}  // namespace backdesk
