/*
 * counterNow() returns the pinned function's time when one is set, and otherwise the system clock;
 * setCounterClock() replaces that function.
 */
#include "cash/counter/counterclock.h"

namespace {
std::function<QDateTime()> &pinnedClock()
{
    static std::function<QDateTime()> c;
    return c;
}
}  // namespace

QDateTime counterNow()
{
    return pinnedClock() ? pinnedClock()() : QDateTime::currentDateTime();
}

void setCounterClock(std::function<QDateTime()> c)
{
    pinnedClock() = std::move(c);
}
