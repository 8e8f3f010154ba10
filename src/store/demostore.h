#pragma once

#include <QString>

// Fills a new store with a small pharmacy: categories, about 200 goods,
// members, discount tiers, operators, salespersons and some weeks of sales
// and returns ending yesterday. The passwords are the caller's: the demo
// maker's command line or the back office's new-shop dialog.
struct DemoAccounts {
    QString adminName = QStringLiteral("admin");
    QString adminPassword;
    QString cashierName = QStringLiteral("收银员");
    QString cashierPassword;
};
void makeDemoStore(const QString &path, const DemoAccounts &accounts, unsigned seed = 20261212);
