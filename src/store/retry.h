#pragma once

#include "store/sql.h"

#include <QThread>
#include <utility>

// Runs one whole user action (it opens and commits its own Transaction) and,
// when the store was busy (another program held the write lock past the busy
// timeout, or an engine refused the transaction as a conflict that a retry
// may resolve), runs it once more after a short pause, up to `attempts`
// times in all. Any other error, and the last busy one, is thrown. The
// action must write nothing outside its transaction, so a second run starts
// from the same state as the first.
template <class Action>
auto retryWhenBusy(Action &&action, int attempts = 4) -> decltype(action())
{
    for (int attempt = 1;; ++attempt) {
        try {
            return action();
        } catch (const StoreError &e) {
            if (e.kind() != StoreError::Kind::Busy || attempt >= attempts)
                throw;
        }
        QThread::msleep(unsigned(50 * attempt));
    }
}
