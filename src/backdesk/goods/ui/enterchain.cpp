/*
 * An event filter that gives Enter its meaning on entry forms and restricts which characters boxes
 * accept. The order list, the jumps and the allowed-character sets are stored separately. Each of
 * the three setters calls watch, so a widget is filtered as soon as any rule names it. The order
 * list and the jump targets are held through QPointer, so a deleted widget reads as null and is
 * passed over.
 */
#include "backdesk/goods/ui/enterchain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace backdesk {

EnterChain::EnterChain(QObject *parent) : QObject(parent) {}

void EnterChain::watch(QWidget *w)
{
    // Removing before installing keeps one registration of this filter per widget, even when
    // several setters name it.
    w->removeEventFilter(this);
    w->installEventFilter(this);
}

void EnterChain::setOrder(const QList<QWidget *> &order)
{
    // Replaces the previous order; widgets from the old order keep the filter.
    m_order.clear();
    for (QWidget *w : order) {
        m_order << w;
        watch(w);
    }
}

void EnterChain::setJump(QWidget *from, QWidget *to)
{
    m_jumps.insert(from, to);
    watch(from);
}

void EnterChain::allowOnly(QWidget *w, const QString &chars)
{
    m_allowed.insert(w, chars);
    watch(w);
}

void EnterChain::pickOnly(QWidget *w)
{
    allowOnly(w, QString());
}

QWidget *EnterChain::nextAfter(QWidget *w) const
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_order.size(); ++i)
        if (m_order.at(i) == w)
            at = i;
    if (at < 0)
        return nullptr;
    // Walks at most size steps and wraps around, so Enter on the last control goes to the first.
    // With order A, B, C and B hidden, the control after A is C, and after C it is A.
    for (qsizetype step = 1; step <= m_order.size(); ++step) {
        QWidget *n = m_order.at((at + step) % m_order.size());
        // Visibility is checked within the window, so a control on a hidden page of the same
        // window is skipped.
        if (n && n->isVisibleTo(n->window()) && n->isEnabled() && n->focusPolicy() != Qt::NoFocus)
            return n;
    }
    return nullptr;
}

bool EnterChain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Only a plain Enter is handled here. With a modifier held, the key goes to the default
    // handling below.
    if (enter && key->modifiers() == Qt::NoModifier) {
        // An open list takes Enter as its pick.
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->view() && combo->view()->isVisible())
            return false;
        // A non-checkable button with no jump is clicked. Checkable buttons, and buttons given a
        // jump, move the focus instead.
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && !m_jumps.contains(w)
            && !qobject_cast<QAbstractButton *>(w)->isCheckable()) {
            button->click();
            return true;
        }
        QWidget *next = m_jumps.value(w);
        // A jump overrides the order. If the jump target was deleted it reads as null, and the
        // order is used.
        if (!next)
            next = nextAfter(w);
        if (next) {
            next->setFocus(Qt::TabFocusReason);
            if (auto *edit = qobject_cast<QLineEdit *>(next))
                edit->selectAll();
        }
        // Enter is consumed even when no next control exists, so the widget never receives it.
        return true;
    }
    const auto allowed = m_allowed.constFind(w);
    if (allowed != m_allowed.constEnd() && !enter && key->key() != Qt::Key_Backspace) {
        const QString text = key->text();
        // Only printable text typed without Ctrl or Alt is checked, so shortcuts and the arrow
        // keys pass. With an empty set, as pickOnly gives, every printable key is refused.
        const bool typesSomething = !text.isEmpty() && text.at(0).isPrint()
                                    && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typesSomething) {
            for (const QChar c : text)
                if (!allowed->contains(c))
                    return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace backdesk
