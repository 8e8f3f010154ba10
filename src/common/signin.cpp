#include "common/signin.h"

#include "common/password.h"
#include "store/sql.h"

namespace signin {

QStringList accounts(const QSqlDatabase &db, bool admin)
{
    Sql q(db, QStringLiteral("SELECT seller FROM seller WHERE admin=:a ORDER BY rowid"));
    q.bind(QStringLiteral(":a"), admin ? 1 : 0).exec();
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

bool check(const QSqlDatabase &db, const QString &name, const QString &typed, bool admin)
{
    // Names match without regard to case, the very text first; the right is
    // checked here, not only by the list the window offers.
    Sql q(db, QStringLiteral("SELECT rowid,pass FROM seller WHERE upper(seller)=upper(:n) AND admin=:a"
                             " ORDER BY CASE WHEN seller=:same THEN 0 ELSE 1 END, rowid LIMIT 1"));
    q.bind(QStringLiteral(":n"), name).bind(QStringLiteral(":same"), name).bind(QStringLiteral(":a"), admin ? 1 : 0).exec();
    // An account that vanished after the list was filled cannot sign in.
    if (!q.next())
        return false;
    const qint64 rowid = q.value(0).toLongLong();
    const QString stored = q.value(1).toString();
    if (!CheckPassword(typed, stored))
        return false;
    if (NeedsRehash(stored)) {
        try {
            Sql(db, QStringLiteral("UPDATE seller SET pass=:h WHERE rowid=:id AND pass=:old"))
                .bind(QStringLiteral(":h"), HashPassword(typed))
                .bind(QStringLiteral(":id"), rowid)
                .bind(QStringLiteral(":old"), stored)
                .exec();
        } catch (const StoreError &) {
            // The old form keeps working; the hash is written at a later sign-in.
        }
    }
    return true;
}

int goodsCount(const QSqlDatabase &db)
{
    Sql q(db, QStringLiteral("SELECT count(*) FROM goods"));
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

}  // namespace signin
