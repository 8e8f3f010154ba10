#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

// Salespersons credited with a sale at the counter (table sales).
struct Salesperson {
    qint64 id = -1;
    QString name;
};

// The first salesperson whose number is `number` trimmed of blanks; nothing
// for an empty or unknown number. Throws StoreError.
std::optional<Salesperson> findSalesperson(const QSqlDatabase &db, const QString &number);
