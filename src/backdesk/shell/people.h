#pragma once

#include "store/money.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The accounts that sign in (table seller) and the salespersons credited
// with sales (table sales), as the back office administers them.
namespace backdesk {

struct Operator {
    qint64 id = 0;  // the row's rowid
    QString name;
    bool admin = false;
};

// In the table's order. Throws StoreError.
QList<Operator> listOperators(const QSqlDatabase &db);

// Adds (no id) or changes an account. A password, when given, is stored as
// its salted hash; without one a changed account keeps its password and a
// new one gets the empty password. An administrator stays one. Returns the
// row's id. Throws StoreError (an empty or duplicate name among others).
qint64 saveOperator(const QSqlDatabase &db, std::optional<qint64> id, const QString &name, bool admin,
                    const std::optional<QString> &password);

enum class DeleteResult { Deleted, LastAdministrator };
// Deletes an account unless it is the only administrator (checked and
// deleted in one transaction). Throws StoreError.
DeleteResult deleteOperator(const QSqlDatabase &db, qint64 id);

struct Salesperson {
    qint64 id = 0;
    QString number;
    QString name;
    Money amount;     // running total kept by the counter
    Money monthTotal; // sales credited within the chosen month
    QString remark;
};

// Every salesperson with the total of the calendar month of `month`
// (receipts from its first day up to, not including, the next month's).
QList<Salesperson> listSalespersons(const QSqlDatabase &db, QDate month);
// Adds (no id) or changes number and name; amount and remark are left as
// they are. Returns the row's id. Throws StoreError.
qint64 saveSalesperson(const QSqlDatabase &db, std::optional<qint64> id, const QString &number, const QString &name);
void deleteSalesperson(const QSqlDatabase &db, qint64 id);

}  // namespace backdesk
