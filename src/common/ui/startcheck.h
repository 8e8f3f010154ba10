#pragma once

#include "common/messages.h"

#include <QObject>

// `--check-start`: the program starts as usual, but when its sign-in window
// (or the new-shop window) shows, the window's title and accounts go to
// standard output and the window is closed, which ends the program. Every
// message box is written to standard error instead and answered No. For
// checking an installation without anybody at the screen.
class StartCheck : public QObject, public Messages {
    Q_OBJECT
public:
    StartCheck();
    // Whether a sign-in window was reached.
    bool reached() const { return m_reached; }

    void inform(const QString &text, const QString &caption) override;
    void warn(const QString &text, const QString &caption) override;
    bool askYesNo(const QString &text, const QString &caption) override;
    Answer askYesNoCancel(const QString &text, const QString &caption) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_reached = false;
};
