#pragma once

#include <QString>

// Writes a store of years of trading through the real schema: goods,
// members, receipts with their lines (returns among them), stock changes.
struct BigStoreSize {
    int goods = 50000;
    int members = 100000;
    int years = 10;
    int receiptsPerDay = 411;  // about 1.5 million in ten years
};
// Returns the number of receipts and lines written. Throws on failure.
struct BigStoreCounts {
    qint64 receipts = 0;
    qint64 lines = 0;
};
BigStoreCounts makeBigStore(const QString &path, const BigStoreSize &size, unsigned seed = 7);
