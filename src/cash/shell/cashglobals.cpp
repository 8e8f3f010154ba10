/*
 * The one program-wide CashGlobals value; resetting replaces it with a default-constructed one.
 */
#include "cash/shell/cashglobals.h"

namespace {
CashGlobals g_globals;
}

CashGlobals &cashGlobals()
{
    return g_globals;
}

void resetCashGlobals()
{
    g_globals = CashGlobals();
}
