#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs `act` on the next modal window once it is shown (a dialog run with
// exec() blocks the test, so the action is queued before the key that opens
// it). Gives up after `timeoutMs`. Checks inside `act` must not return early
// (QVERIFY): record what is seen and compare after the dialog closed.
inline void onNextModal(std::function<void(QWidget *)> act, int timeoutMs = 5000)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, clock, timeoutMs, poll]() {
        QWidget *w = QApplication::activeModalWidget();
        // Acted on once it has the focus, as a cashier sees it.
        if (w && w->isVisible() && w->isActiveWindow()) {
            act(w);
            *poll = nullptr;  // breaks the self-reference
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}
