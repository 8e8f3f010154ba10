#pragma once

#include "cash/shell/cashini.h"
#include "cash/shell/startvalues.h"

#include <QString>

// The counter's program-wide values, set during start-up and read by every
// part of the counter.
struct CashGlobals {
    QString operatorName;  // the signed-in cashier
    StartValues shop;      // shop_info and setting as read at start
    CashIni ini;           // cash.ini as the counter runs with it (print rule applied)
    QString SaleSerial = QStringLiteral("00000000000");  // last recorded or held sale
    int EntryStage = 1;    // 1 entering goods, 2 taking payment, 3 ready to record
    qint64 salesId = -1;   // attached salesperson, -1 when none
};

CashGlobals &cashGlobals();
// Back to the values of a fresh start (tests, and each start of the counter).
void resetCashGlobals();
