/*
 * Implements the Messages interface with QMessageBox dialogs. Each dialog is modal and parented to
 * QApplication::activeWindow(), so it opens over the window in front.
 */
#include "common/ui/boxmessages.h"

#include <QApplication>
#include <QMessageBox>

void BoxMessages::inform(const QString &text, const QString &caption)
{
    QMessageBox::information(QApplication::activeWindow(), caption, text);
}

void BoxMessages::warn(const QString &text, const QString &caption)
{
    QMessageBox::warning(QApplication::activeWindow(), caption, text);
}

void BoxMessages::warnDetails(const QString &text, const QString &details, const QString &caption)
{
    // The box is built by hand because the static helpers take no detailed text; setDetailedText
    // adds the button that reveals the details.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setDetailedText(details);
    box.exec();
}

bool BoxMessages::askYesNo(const QString &text, const QString &caption)
{
    return QMessageBox::question(QApplication::activeWindow(), caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
           == QMessageBox::Yes;
}

Messages::Answer BoxMessages::askYesNoCancel(const QString &text, const QString &caption)
{
    switch (QMessageBox::question(QApplication::activeWindow(), caption, text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Any result other than Yes or No, including closing the box, counts as Cancel.
    default:
        return Answer::Cancel;
    }
}
