#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

// Types text into a widget as a user would: Chinese characters arrive from
// the input method as committed text, everything else as key presses.
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(w, &commit);
        }
    }
}
