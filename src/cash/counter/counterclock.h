#pragma once

#include <QDateTime>
#include <functional>

// The moment the counter stamps a sale or a receipt with. Tests pin it so
// that nothing depends on the day they run.
QDateTime counterNow();
// An empty function goes back to the system clock.
void setCounterClock(std::function<QDateTime()> clock);
