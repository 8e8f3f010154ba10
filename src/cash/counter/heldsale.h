#pragma once

#include "cash/counter/heldindex.h"
#include "cash/counter/sale.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>

// Holding and recalling the sale on the counter (files in the program folder).

// Every field of every line, in order; readLines restores them exactly.
QJsonArray writeLines(const QList<SaleLine> &lines);
// Throws held::Error when the array is not a list of sale lines.
QList<SaleLine> readLines(const QJsonArray &lines);

// Writes the sale's lines to a line file of their own and lists them in
// hlist.xml under a free serial for `now`. Returns the index entry. Throws
// held::Error; then nothing was written. The counter is left to the caller.
held::Entry HoldSale(const QString &dir, const Sale &sale, const QString &operatorName, const QDateTime &now);

// The lines of a held sale. Throws held::Error when its line file is missing
// or unreadable (the held sale stays as it is).
QList<SaleLine> RecallSale(const QString &dir, const QString &serial);
