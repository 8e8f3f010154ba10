/*
 * Installs a key filter on an entry box that turns Enter into a Tab press, so the focus follows
 * the window's tab order. In digit mode the filter also swallows printable non-digit keys before
 * the box sees them. The filter is made a child of the box, so it is deleted with it. The
 * validator upper-cases the whole text on every edit and accepts any text.
 */
#include "backdesk/members/ui/entrykeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace backdesk {

namespace {

bool isEnter(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

void focusNext(QWidget *box)
{
    // A Tab sent to the box moves the focus as the window's tab order says.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &tab);
}

class KeyRule : public QObject {
public:
    KeyRule(QWidget *box, bool digits) : QObject(box), m_digits(digits) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(event);
        if (isEnter(k)) {
            focusNext(static_cast<QWidget *>(watched));
            return true;
        }
        // Control, Alt and Meta combinations pass, so shortcuts such as Ctrl+C still reach the
        // box; keys that type no text, such as the arrows, pass too.
        if (!m_digits || k->key() == Qt::Key_Backspace || k->text().isEmpty()
            || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        // Keys that type something other than a digit are dropped.
        const QChar c = k->text().front();
        // True means the key is eaten: "a" is printable and not a digit, so it is dropped, while
        // "7" passes.
        return !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c.isPrint();
    }

private:
    bool m_digits;
};

}  // namespace

void enterMovesOn(QWidget *box)
{
    box->installEventFilter(new KeyRule(box, false));
}

void digitsOnly(QWidget *box)
{
    box->installEventFilter(new KeyRule(box, true));
}

QValidator::State UpperCaseValidator::validate(QString &input, int &) const
{
    input = input.toUpper();
    return Acceptable;
}

}  // namespace backdesk
