#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace backdesk {

// Keyboard rules of the entry forms: Enter moves to the next control of a
// fixed order (hidden and disabled ones are passed over) and presses a
// button; some boxes take only certain characters, pick-only lists take none.
class EnterChain : public QObject {
    Q_OBJECT
public:
    explicit EnterChain(QObject *parent = nullptr);

    void setOrder(const QList<QWidget *> &order);
    // Enter in `from` goes to `to` instead of the next in order.
    void setJump(QWidget *from, QWidget *to);
    // Only these characters (Backspace and Enter always pass); other keys
    // that type nothing, such as the arrows, still work.
    void allowOnly(QWidget *w, const QString &chars);
    // A list whose entry can only be picked: no typed character reaches it.
    void pickOnly(QWidget *w);

    // The control after `w` in the order that can take the focus.
    QWidget *nextAfter(QWidget *w) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *w);
    QList<QPointer<QWidget>> m_order;
    QHash<QWidget *, QPointer<QWidget>> m_jumps;
    QHash<QWidget *, QString> m_allowed;
};

// Digits, and the decimal point for money boxes.
inline const QString kDigits = QStringLiteral("0123456789");
inline const QString kMoneyChars = QStringLiteral("0123456789.");

}  // namespace backdesk
