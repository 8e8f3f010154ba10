#pragma once

#include "store/sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// Points of the member register: the discount tiers the counter grants by
// points, the policy switch, and redemption of points. Functions throw
// StoreError when the store refuses.
namespace backdesk::members {

// The most points a member's total may carry, either sign.
inline constexpr qint64 kMaxPoints = 99'999'999;

// Stored points (a floating-point column) as the whole number the pages show.
// Null, NaN and infinities read as 0; totals past kMaxPoints read as the bound.
qint64 wholePoints(const QVariant &stored);

// Typed points: a whole number within kMaxPoints, else nothing.
std::optional<qint64> pointsFromText(const QString &text);

// One tier: from `jifen` points on the member pays `rate` percent.
struct Tier {
    qint64 jifen = 0;
    qint64 rate = 0;
};

// The tiers in stored order (the order the counter walks them).
QList<Tier> loadTiers(const QSqlDatabase &db);
bool discountPolicy(const QSqlDatabase &db);

// Reads up to four typed tiers. A row whose threshold box is empty is
// skipped whatever its rate holds, so no threshold at all gives no tier; a
// filled threshold or its rate that is not a whole number gives nothing.
std::optional<QList<Tier>> tiersFromText(const QStringList &thresholds, const QStringList &rates);

// Replaces every tier and stores the policy switch in one transaction: a
// failed save leaves both as they were.
void saveTiers(const QSqlDatabase &db, const QList<Tier> &tiers, bool policy);

enum class Redeem { Done, NotEnough, NoMember, BadPoints };
// Adds `points` to the member's redeemed points when that many are available
// (points earned, rounded, less those redeemed), checked and written in one
// transaction against the stored figures. The page finds the member with the
// counter's FindMember. A negative number of points gives BadPoints and
// changes nothing: a redemption never gives points.
Redeem redeemPoints(const QSqlDatabase &db, const QString &card, qint64 points);

}  // namespace backdesk::members
