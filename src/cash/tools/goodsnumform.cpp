/*
 * A fixed-size dialog that shows the selected sale line's goods, price and quantity, and takes a
 * new whole-number quantity for it. The line index is read from sale.current once, in the
 * constructor, and every later step uses that index. Enter or the 确认 button runs OkbtnClick, which
 * passes the typed text to SetLineQuantity and closes the dialog only when the line was changed or
 * removed. Escape rejects the dialog. The event filter, installed on both the edit and the button,
 * also limits typed characters in the edit to digits and the point.
 */
#include "cash/tools/goodsnumform.h"

#include "cash/tools/linequantity.h"
#include "common/messages.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TgoodsNumForm::TgoodsNumForm(Sale &sale, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_sale(sale),
      m_line(sale.current)
{
    setObjectName(QStringLiteral("goodsNumForm"));
    setWindowTitle(QStringLiteral("商品数量"));
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("goodsinfoLbl"));
    auto *label = new QLabel(QStringLiteral("修改数量为："), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_num = new QLineEdit(this);
    m_num->setObjectName(QStringLiteral("goodNumEdit"));
    m_ok = new QPushButton(QStringLiteral("确认"), this);
    m_ok->setObjectName(QStringLiteral("Okbtn"));
    // Not auto-default, so Enter on the button is handled only by the event filter and does not
    // also count as a click.
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TgoodsNumForm::OkbtnClick);
    auto *lay = new QGridLayout(this);
    lay->addWidget(m_info, 0, 0, 1, 3);
    lay->addWidget(label, 1, 0);
    lay->addWidget(m_num, 1, 1);
    lay->addWidget(m_ok, 1, 2);
    setFixedSize(340, 150);
    // Centred over the parent; with no parent the position is left as it is.
    if (parent)
        move(parent->geometry().center() - rect().center());
    // Both widgets are filtered, so Enter and Escape act the same whichever one has focus.
    m_num->installEventFilter(this);
    m_ok->installEventFilter(this);
    FormCreate();
}

void TgoodsNumForm::FormCreate()
{
    // With no valid line, for example sale.current at -1, the label stays empty but the quantity
    // field still gets focus.
    if (m_line >= 0 && m_line < m_sale.lines.size()) {
        // Line breaks as single carriage returns; the label shows them as breaks.
        const QString text = goodsInfoText(m_sale.lines.at(m_line));
        m_info->setProperty("infoText", text);
        m_info->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    }
    m_num->setFocus();
}

void TgoodsNumForm::OkbtnClick()
{
    // Empty leaves the dialog open without a message. This covers both an empty field and a line
    // index that is out of range.
    switch (SetLineQuantity(m_sale, m_line, m_num->text())) {
    case QuantityChange::Empty:
        return;
    case QuantityChange::NotAWholeNumber:
        // Bad text is cleared and focus returns to the field so the cashier can retype at once.
        messages().inform(kBadQuantityText);
        m_num->clear();
        m_num->setFocus();
        return;
    case QuantityChange::TooLarge:
        messages().inform(kQuantityTooLargeText);
        m_num->clear();
        m_num->setFocus();
        return;
    // A quantity of 0 removes the line. Both outcomes close the dialog with accept.
    case QuantityChange::Removed:
    case QuantityChange::Changed:
        accept();
        return;
    }
}

bool TgoodsNumForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *ke = static_cast<QKeyEvent *>(event);
    const int key = ke->key();
    // Escape and Enter are consumed here, so neither reaches the edit or the dialog's own key
    // handling.
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        OkbtnClick();
        return true;
    }
    if (watched == m_num) {
        const QString t = ke->text();
        // A single printable character counts as typing. Keys with no text, such as Backspace or
        // the arrows, pass through. For example, '5' and '.' pass, while 'a' and '-' are
        // swallowed.
        const bool typed = t.size() == 1 && t.at(0).isPrint();
        // Digits and the point only; editing keys pass.
        if (typed && !(t.at(0).isDigit() || t.at(0) == QLatin1Char('.')))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
