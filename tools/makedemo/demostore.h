#pragma once

#include <QString>

// Fills a new store with a small pharmacy: categories, about 200 goods,
// members, discount tiers, operators, salespersons and some weeks of sales
// and returns ending yesterday.
struct DemoAccounts {
    QString adminName = QStringLiteral("admin");
    QString adminPassword = QStringLiteral("admin");
    QString cashierName = QStringLiteral("收银员");
    QString cashierPassword = QStringLiteral("1234");
};
void makeDemoStore(const QString &path, const DemoAccounts &accounts, unsigned seed = 20261212);
