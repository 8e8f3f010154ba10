#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

// A member row as the card dialog shows it.
struct MemberRow {
    QString cardId;
    QString name;
    int addup = 0;     // points earned (empty reads 0)
    int exchange = 0;  // points redeemed
    int discount = 100;
    QString mtype;
    int points() const { return addup - exchange; }
};

// Looks the text up as a card number, then a name, then a telephone; the
// first row in store order wins. Throws StoreError.
std::optional<MemberRow> FindMember(const QSqlDatabase &db, const QString &key);
// Registers a new card holding the card number alone.
void RegisterCard(const QSqlDatabase &db, const QString &cardId);

// The discount of the points tiers for this many points: 100, or the rate of
// the last tier in table order whose threshold is at most the points. A store
// failure part-way keeps what the tiers read so far gave.
int DiscountForPoints(const QSqlDatabase &db, int points);
