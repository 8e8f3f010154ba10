/*
 * Reads member cards and point tiers from the member and discount tables, and adds bare cards.
 * FindMember tries the card number, then the name, then the telephone, each through one query
 * helper. That helper returns the first matching row, mapped to MemberRow. DiscountForPoints scans
 * the tiers in table order.
 */
#include "cash/counter/memberlookup.h"

#include <cmath>

#include "store/sql.h"

#include <QtMath>

namespace {

std::optional<MemberRow> firstWhere(const QSqlDatabase &db, const QString &column, const QString &value)
{
    // column comes from FindMember below, never from outside. A card
    // number matches without regard to case, the very text first.
    const bool code = column == QLatin1String("card_id");
    // For card numbers, :same puts an exact match ahead of rows that match only without regard to
    // case, and rowid breaks ties. For example, the key abc finds the row ABC only when no row abc
    // exists.
    Sql q(db, code ? QStringLiteral("SELECT card_id,name,addup,exchange,discount,mtype FROM member"
                                    " WHERE upper(card_id)=upper(:v)"
                                    " ORDER BY CASE WHEN card_id=:same THEN 0 ELSE 1 END, rowid LIMIT 1")
                   : QStringLiteral("SELECT card_id,name,addup,exchange,discount,mtype FROM member WHERE %1=:v"
                                    " ORDER BY rowid LIMIT 1").arg(column));
    q.bind(QStringLiteral(":v"), value);
    if (code)
        q.bind(QStringLiteral(":same"), value);
    q.exec();
    if (!q.next())
        return std::nullopt;
    MemberRow m;
    m.cardId = q.value(0).toString();
    m.name = q.value(1).toString();
    // A damaged total (NaN, infinity, past 32 bits) counts as none.
    const double addup = q.value(2).toDouble();
    // The 2e9 bound keeps the rounded value inside int range.
    m.addup = std::isfinite(addup) && std::fabs(addup) < 2e9 ? int(qRound64(addup)) : 0;
    m.exchange = q.value(3).toInt();
    // A null discount reads as 100, the same value DiscountForPoints starts from.
    m.discount = q.value(4).isNull() ? 100 : q.value(4).toInt();
    m.mtype = q.value(5).toString();
    return m;
}

}  // namespace

std::optional<MemberRow> FindMember(const QSqlDatabase &db, const QString &key)
{
    for (const char *column : {"card_id", "name", "tel"}) {
        if (auto m = firstWhere(db, QString::fromLatin1(column), key))
            return m;
    }
    return std::nullopt;
}

void RegisterCard(const QSqlDatabase &db, const QString &cardId)
{
    Sql(db, QStringLiteral("INSERT INTO member(card_id) VALUES(:c)")).bind(QStringLiteral(":c"), cardId).exec();
}

int DiscountForPoints(const QSqlDatabase &db, int points)
{
    int rate = 100;
    try {
        Sql q(db, QStringLiteral("SELECT jifen,discount_rate FROM discount ORDER BY rowid"));
        q.exec();
        // Every tier at or below the points overwrites rate, so the last such row wins, not the
        // highest threshold. Tiers (100,95),(500,90) give 90 for 600 points and 95 for 300; a
        // later (200,98) row would give 98 for 600.
        while (q.next()) {
            if (q.value(0).toInt() <= points)
                rate = q.value(1).toInt();
        }
    } catch (const StoreError &) {
        // The tiers read so far stand.
    }
    return rate;
}
