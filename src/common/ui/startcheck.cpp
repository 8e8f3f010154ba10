/*
 * Lets the program run with nobody at the screen. An event filter on the whole application notices
 * when the sign-in or new-shop dialog is shown, prints its title to standard output (for sign-in,
 * also the entries of UserCbx) and rejects the dialog. Every message box goes to standard error as
 * "caption: text", and each question is answered no. reached() tells whether the sign-in dialog
 * appeared.
 */
#include "common/ui/startcheck.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace {
void say(std::FILE *to, const QString &line)
{
    std::fprintf(to, "%s\n", line.toUtf8().constData());
    std::fflush(to);
}
}  // namespace

StartCheck::StartCheck()
{
    // A filter on the application sees the events of every object, so dialogs created after this
    // point are caught too.
    qApp->installEventFilter(this);
}

bool StartCheck::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *dlg = qobject_cast<QDialog *>(watched);
        const QString name = watched->objectName();
        if (dlg && (name == QStringLiteral("loginForm") || name == QStringLiteral("newShopForm"))) {
            if (name == QStringLiteral("loginForm")) {
                m_reached = true;
                QStringList accounts;
                if (auto *users = dlg->findChild<QComboBox *>(QStringLiteral("UserCbx")))
                    for (int i = 0; i < users->count(); ++i)
                        accounts << users->itemText(i);
                say(stdout, QStringLiteral("sign-in window: %1 | accounts: %2")
                                .arg(dlg->windowTitle(), accounts.join(QStringLiteral(", "))));
            } else {
                say(stdout, QStringLiteral("new-shop window: %1").arg(dlg->windowTitle()));
            }
            // The reject runs on the next event-loop turn, after the show has finished, so the
            // dialog's exec returns as if it had been cancelled.
            QTimer::singleShot(0, dlg, &QDialog::reject);
        }
    }
    return QObject::eventFilter(watched, event);
}

void StartCheck::inform(const QString &text, const QString &caption)
{
    say(stderr, caption + QStringLiteral(": ") + text);
}

void StartCheck::warn(const QString &text, const QString &caption)
{
    say(stderr, caption + QStringLiteral(": ") + text);
}

bool StartCheck::askYesNo(const QString &text, const QString &caption)
{
    say(stderr, caption + QStringLiteral(": ") + text);
    return false;
}

Messages::Answer StartCheck::askYesNoCancel(const QString &text, const QString &caption)
{
    say(stderr, caption + QStringLiteral(": ") + text);
    return Answer::No;
}
