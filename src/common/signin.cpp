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

bool check(const QSqlDatabase &db, const QString &name, const QString &typed)
{
    Sql q(db, QStringLiteral("SELECT pass FROM seller WHERE seller=:n ORDER BY rowid LIMIT 1"));
    q.bind(QStringLiteral(":n"), name).exec();
    // An account that vanished after the list was filled cannot sign in.
    if (!q.next())
        return false;
    const QString stored = q.value(0).toString();
    if (!CheckPassword(typed, stored))
        return false;
    if (NeedsRehash(stored)) {
        try {
            Sql(db, QStringLiteral("UPDATE seller SET pass=:h WHERE seller=:n AND pass=:old"))
                .bind(QStringLiteral(":h"), HashPassword(typed))
                .bind(QStringLiteral(":n"), name)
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
