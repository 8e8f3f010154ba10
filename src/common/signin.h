#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Sign-in of both programs against the table seller: cashiers (admin false)
// at the counter, administrators in the back office.
namespace signin {

// Account names in table order. Throws StoreError.
QStringList accounts(const QSqlDatabase &db, bool admin);

// Whether `typed` is the password of the account `name` (exact,
// case-sensitive) and the account has the asked right: `admin` true for the
// back office, false for the counter. A name with no row, or of the other
// kind, is refused. A match against a stored value of an older store
// replaces it with a fresh hash. Throws StoreError.
bool check(const QSqlDatabase &db, const QString &name, const QString &typed, bool admin);

// Rows in goods: a store with fewer than 4 is newly set up.
int goodsCount(const QSqlDatabase &db);

}  // namespace signin
