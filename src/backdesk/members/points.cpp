/*
 * Converts member points between stored, typed and whole-number form, replaces the discount tiers
 * together with the policy switch, and redeems points. Stored totals pass through wholePoints
 * wherever a whole number is compared, so redeemPoints checks the same rounded figure the pages
 * show. Each write runs in a Transaction that is committed only as its last step.
 */
#include "backdesk/members/points.h"

#include <cmath>

namespace backdesk::members {

namespace {

// Parses through int, so text past int's range is refused rather than widened; surrounding spaces
// are ignored.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

}  // namespace

qint64 wholePoints(const QVariant &stored)
{
    if (stored.isNull())
        return 0;
    const double d = stored.toDouble();
    if (!std::isfinite(d))
        return 0;
    // The bounds are checked on the double before rounding, so 1e12 reads as 99,999,999 and
    // llround never gets a value out of range.
    if (d >= double(kMaxPoints))
        return kMaxPoints;
    if (d <= -double(kMaxPoints))
        return -kMaxPoints;
    // Halves round away from zero: 12.5 gives 13 and -12.5 gives -13.
    return qint64(std::llround(d));
}

std::optional<qint64> pointsFromText(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    // " 42 " gives 42; "100000000" is past the bound and gives nothing, as does any text that is
    // not a whole number.
    if (!ok || n > kMaxPoints || n < -kMaxPoints)
        return std::nullopt;
    return n;
}

QList<Tier> loadTiers(const QSqlDatabase &db)
{
    Sql q(db, QStringLiteral("SELECT jifen,discount_rate FROM discount ORDER BY rowid"));
    q.exec();
    QList<Tier> tiers;
    while (q.next())
        tiers << Tier{q.value(0).toLongLong(), q.value(1).toLongLong()};
    return tiers;
}

bool discountPolicy(const QSqlDatabase &db)
{
    Sql q(db, QStringLiteral("SELECT discount_policy FROM setting LIMIT 1"));
    q.exec();
    return q.next() && q.value(0).toInt() != 0;
}

std::optional<QList<Tier>> tiersFromText(const QStringList &thresholds, const QStringList &rates)
{
    QList<Tier> tiers;
    for (int k = 0; k < thresholds.size(); ++k) {
        if (thresholds.at(k).isEmpty())
            continue;
        const auto jifen = wholeNumber(thresholds.at(k));
        // A rate list shorter than the thresholds gives an empty rate for that row, which fails
        // and refuses the whole set.
        const auto rate = wholeNumber(rates.value(k));
        if (!jifen || !rate)
            return std::nullopt;
        tiers << Tier{*jifen, *rate};
    }
    return tiers;
}

void saveTiers(const QSqlDatabase &db, const QList<Tier> &tiers, bool policy)
{
    Transaction tx(db);
    Sql::run(db, QStringLiteral("DELETE FROM discount"));
    Sql insert(db, QStringLiteral("INSERT INTO discount(jifen,discount_rate) VALUES(:j,:r)"));
    for (const Tier &t : tiers)
        insert.bind(QStringLiteral(":j"), t.jifen).bind(QStringLiteral(":r"), t.rate).exec();
    Sql update(db, QStringLiteral("UPDATE setting SET discount_policy=:p"));
    update.bind(QStringLiteral(":p"), policy ? 1 : 0).exec();
    // A store without its settings row gets it at the first save.
    if (update.numRowsAffected() == 0)
        Sql(db, QStringLiteral("INSERT INTO setting(discount_policy) VALUES(:p)"))
            .bind(QStringLiteral(":p"), policy ? 1 : 0)
            .exec();
    tx.commit();
}

Redeem redeemPoints(const QSqlDatabase &db, const QString &card, qint64 points)
{
    if (points < 0)
        return Redeem::BadPoints;
    Transaction tx(db);
    std::optional<qint64> available;
    {
        Sql q(db, QStringLiteral("SELECT addup,exchange FROM member WHERE card_id=:c ORDER BY rowid LIMIT 1"));
        q.bind(QStringLiteral(":c"), card).exec();
        // Example: addup 150.6 and exchange 50 give 151 - 50 = 101 available; a null exchange
        // reads as 0.
        if (q.next())
            available = wholePoints(q.value(0)) - q.value(1).toLongLong();
    }
    if (!available)
        return Redeem::NoMember;
    // Asking for exactly the available points is allowed; 102 against 101 gives NotEnough and
    // nothing is written. Zero points passes and adds nothing.
    if (*available < points)
        return Redeem::NotEnough;
    Sql(db, QStringLiteral("UPDATE member SET exchange=coalesce(exchange,0)+:thistime WHERE card_id=:c"))
        .bind(QStringLiteral(":thistime"), points)
        .bind(QStringLiteral(":c"), card)
        .exec();
    tx.commit();
    return Redeem::Done;
}

}  // namespace backdesk::members
