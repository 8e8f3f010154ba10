/*
 * Shows the discount dialog: a rate field, a discount amount field and a real money field, plus
 * two rounding boxes, working on its own copy of a DiscountCalc. Key, focus and change events on
 * the fields go through eventFilter and the slots, which hand the field texts to m_calc and write
 * back the texts it returns. m_lastTyped follows the field the cashier edited by hand and decides
 * what confirm checks. OkbtnClick then gathers a Result, stores the boxes through CashIni and
 * accepts.
 */
#include "cash/counter/discountform.h"

#include "cash/shell/cashini.h"
#include "common/messages.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {

bool isEnter(QEvent *event)
{
    // The cast to QKeyEvent needs a KeyPress event, which eventFilter checks before every call.
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Leaving a field for another control of the dialog, not for another window.
bool leftWithinDialog(QEvent *event)
{
    const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
    // Focus lost to another window or to a popup does not count, so no exit checks run then.
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

}  // namespace

TdiscountForm::TdiscountForm(const DiscountCalc &calc, const QString &initialRate, bool roundHalfUp,
                             bool dropSmallChange, QWidget *parent)
    : QDialog(parent), m_calc(calc)
{
    setObjectName(QStringLiteral("discountForm"));
    setWindowTitle(calc.isLine() ? QStringLiteral("折扣[单品]") : QStringLiteral("折扣[整单]"));

    m_rate = new QLineEdit(this);
    m_rate->setObjectName(QStringLiteral("discountEdit"));
    // 0 to 100: a member without discount (100) opens the dialog as it is.
    m_rate->setMaxLength(3);
    // Accepts an empty text, one or two digits, or exactly 100, so no rate above 100 can be typed.
    m_rate->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("100|[0-9]{0,2}")), m_rate));
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("disEdit2"));
    // Any mix of digits and dots is accepted; Money::parse decides later whether it is a number.
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), m_amount));
    m_real = new QLineEdit(this);
    m_real->setObjectName(QStringLiteral("realMoneyEdit"));
    m_real->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), m_real));
    m_halfUp = new QCheckBox(QStringLiteral("末位四舍五入"), this);
    m_halfUp->setObjectName(QStringLiteral("s4r5Chk"));
    m_halfUp->setChecked(roundHalfUp);
    m_drop = new QCheckBox(QStringLiteral("自动抹零计算"), this);
    m_drop->setObjectName(QStringLiteral("zeroChk"));
    m_drop->setChecked(dropSmallChange);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("infoLbl"));
    m_info->setStyleSheet(QStringLiteral("color: blue;"));
    m_ok = new QPushButton(QStringLiteral("确认"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setAutoDefault(false);
    // A click confirms without first leaving the field the cashier typed in:
    // the confirmation checks what was typed, once.
    m_ok->setFocusPolicy(Qt::TabFocus);
    auto *status = new QLabel(QStringLiteral("可直接输入折扣金额"), this);
    status->setObjectName(QStringLiteral("StatusBar1"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("输入折扣率："), this), 0, 0);
    grid->addWidget(m_rate, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("折扣金额:￥"), this), 1, 0);
    grid->addWidget(m_amount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("实收金额:￥"), this), 2, 0);
    grid->addWidget(m_real, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_halfUp);
    layout->addWidget(m_drop);
    layout->addWidget(m_info);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
    layout->addWidget(status);

    // The copied calculator needs the initial box states, since setChecked does not emit clicked.
    m_calc.setRounding(roundHalfUp, dropSmallChange);
    if (!initialRate.isEmpty()) {
        // setText does not emit textEdited, so the policy rate does not make Rate the last typed
        // field.
        m_rate->setText(initialRate);
        m_info->setText(kRateFromPolicyText);
    }
    for (QLineEdit *e : {m_rate, m_amount, m_real})
        e->installEventFilter(this);
    // textChanged also fires for texts the dialog writes itself, so an amount derived from the
    // rate also recomputes the real money.
    connect(m_amount, &QLineEdit::textChanged, this, &TdiscountForm::disEdit2Change);
    // textEdited fires only for the cashier's own edits.
    connect(m_rate, &QLineEdit::textEdited, this, [this] { m_lastTyped = DiscountCalc::Field::Rate; });
    connect(m_amount, &QLineEdit::textEdited, this, [this] { m_lastTyped = DiscountCalc::Field::Amount; });
    connect(m_real, &QLineEdit::textEdited, this, [this] { m_lastTyped = DiscountCalc::Field::Real; });
    connect(m_halfUp, &QCheckBox::clicked, this, &TdiscountForm::s4r5ChkClick);
    connect(m_drop, &QCheckBox::clicked, this, &TdiscountForm::s4r5ChkClick);
    connect(m_ok, &QPushButton::clicked, this, &TdiscountForm::OkbtnClick);
    focusField(m_rate);
    m_rate->selectAll();  // a new rate typed replaces the one set on opening
}

// The text of a field the dialog moves to is selected, so that what is typed
// replaces it (also without the focus event of an active window).
void TdiscountForm::focusField(QLineEdit *field)
{
    field->setFocus();
    field->selectAll();
}

void TdiscountForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Later show events keep what the fields already hold.
    if (m_shown)
        return;
    m_shown = true;
    // The rate set on opening counts as typed: its amount and real money are
    // shown at once (a rate below the lowest discount is refused at once).
    if (!m_rate->text().isEmpty()) {
        discountEditKeyUp();
        m_rate->selectAll();
    }
}

bool TdiscountForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    // A field that gets the focus from the keyboard or the program has its
    // text selected, so that what is typed replaces it.
    if (t == QEvent::FocusIn && (watched == m_rate || watched == m_amount || watched == m_real)) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
        if (r != Qt::MouseFocusReason && r != Qt::PopupFocusReason)
            static_cast<QLineEdit *>(watched)->selectAll();
    }
    if (watched == m_rate) {
        if (t == QEvent::KeyPress && isEnter(event)) {
            discountEditKeyPress();
            // Consuming Enter keeps it from being recorded as a rate key or reaching the field or
            // the dialog.
            return true;
        }
        if (t == QEvent::KeyPress)
            m_rateKeysDown.append(static_cast<QKeyEvent *>(event)->key());
        // Only a key whose press this field saw triggers a recompute on release, so the release of
        // an Enter pressed in another field is ignored.
        if (t == QEvent::KeyRelease && m_rateKeysDown.removeOne(static_cast<QKeyEvent *>(event)->key()))
            discountEditKeyUp();
        if (t == QEvent::FocusOut && leftWithinDialog(event))
            discountEditExit();
    } else if (watched == m_amount) {
        if (t == QEvent::KeyPress && isEnter(event)) {
            disEdit2KeyPress();
            return true;
        }
    } else if (watched == m_real) {
        if (t == QEvent::KeyPress && isEnter(event)) {
            realMoneyEditKeyPress();
            return true;
        }
        // No check runs once the dialog is hidden.
        if (t == QEvent::FocusOut && leftWithinDialog(event) && isVisible())
            realMoneyEditExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TdiscountForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter on the OK button, such as after a rate of "0" moved the focus there, confirms.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == m_ok) {
        OkbtnClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TdiscountForm::discountEditKeyPress()
{
    focusField(m_amount);
}

void TdiscountForm::discountEditKeyUp()
{
    const DiscountCalc::RateKeyUp r = m_calc.rateKeyUp(m_rate->text());
    // Clearing the amount runs disEdit2Change on an empty text, which resets the real money to the
    // full base plus fixed part.
    if (r.refused) {
        messages().warn(kRateTooLowText, QStringLiteral("提示"));
        m_rate->clear();
        m_amount->clear();
    }
    // Writing the amount fires textChanged, so the matching real money follows.
    if (r.amountText)
        m_amount->setText(*r.amountText);
    if (r.focusOk)
        m_ok->setFocus();
}

void TdiscountForm::discountEditExit()
{
    // The mode set here decides whether later amounts overwrite the rate.
    m_calc.rateExit(m_rate->text());
}

void TdiscountForm::disEdit2KeyPress()
{
    focusField(m_real);
}

void TdiscountForm::disEdit2Change()
{
    const DiscountCalc::AmountChange c = m_calc.amountChanged(m_amount->text());
    switch (c.action) {
    case DiscountCalc::AmountChange::SetReal:
        m_real->setText(c.realText);
        break;
    case DiscountCalc::AmountChange::ClearAmountAndRate:
        // Clearing the amount enters this slot again with an empty text, which writes the full
        // real money back.
        m_rate->clear();
        m_amount->clear();
        break;
    case DiscountCalc::AmountChange::Unchanged:
        break;
    }
}

void TdiscountForm::s4r5ChkClick()
{
    // Both boxes share this slot; the real money is recomputed from the amount still shown.
    m_calc.setRounding(m_halfUp->isChecked(), m_drop->isChecked());
    if (const std::optional<QString> real = m_calc.roundingToggled(m_amount->text()))
        m_real->setText(*real);
}

void TdiscountForm::realMoneyEditKeyPress()
{
    // Enter confirms at once without the exit check; confirm itself checks a real money typed
    // last.
    OkbtnClick();
}

void TdiscountForm::realMoneyEditExit()
{
    // Only a real money typed by hand is checked here; one worked out from
    // the rate or the amount is checked on confirming.
    if (m_lastTyped != DiscountCalc::Field::Real)
        return;
    const DiscountCalc::RealExit r = m_calc.realExit(m_real->text());
    switch (r.result) {
    case DiscountCalc::RealExit::Empty:
        break;
    case DiscountCalc::RealExit::Ok:
        m_real->setText(r.text);
        break;
    case DiscountCalc::RealExit::NotANumber:
        messages().warn(kRealMoneyInvalidText, QStringLiteral("提示"));
        break;
    case DiscountCalc::RealExit::TooLarge:
        messages().warn(kRealMoneyTooLargeText, QStringLiteral("提示"));
        m_real->clear();
        // The focus is still moving to another control, so it is set back only after that change
        // has finished.
        QTimer::singleShot(0, m_real, [this] { m_real->setFocus(); });
        break;
    case DiscountCalc::RealExit::TooLow:
        messages().warn(kRateTooLowText, QStringLiteral("提示"));
        m_real->clear();
        // Same delay, and the emptied field is selected for retyping.
        QTimer::singleShot(0, m_real, [this] { focusField(m_real); });
        break;
    }
}

void TdiscountForm::OkbtnClick()
{
    Result r;
    r.roundHalfUp = m_halfUp->isChecked();
    r.dropSmallChange = m_drop->isChecked();
    // A click leaves the rate field without a FocusOut, so the mode and rate are set from its text
    // here.
    if (m_rate->hasFocus())
        discountEditExit();  // confirming leaves the rate field
    const DiscountCalc::Confirmation c = m_calc.confirm(m_rate->text(), m_amount->text(), m_real->text(), m_lastTyped);
    switch (c.result) {
    case DiscountCalc::Confirmation::Apply:
        // confirm does not limit the size of the real money, so one too large is refused here.
        if (!c.realMoney.isInputSized()) {
            messages().warn(kRealMoneyTooLargeText, QStringLiteral("提示"));
            focusField(m_real);
            return;
        }
        r.apply = true;
        r.rate = c.rate;
        r.realMoney = c.realMoney;
        break;
    case DiscountCalc::Confirmation::Nothing:
        // An empty amount closes the dialog without setting r.apply, though the boxes are still
        // stored.
        break;
    case DiscountCalc::Confirmation::RealNotANumber:
        // An empty or broken real money would charge nothing: ask again.
        messages().warn(kRealMoneyInvalidText, QStringLiteral("提示"));
        focusField(m_real);
        return;
    case DiscountCalc::Confirmation::AmountNotANumber:
        messages().warn(kAmountInvalidText, QStringLiteral("提示"));
        focusField(m_amount);
        return;
    case DiscountCalc::Confirmation::AmountTooHigh:
        messages().warn(kAmountTooHighText, QStringLiteral("提示"));
        m_amount->clear();
        focusField(m_amount);
        return;
    case DiscountCalc::Confirmation::RateTooLow:
        // The fields of what was typed last are emptied, as while typing.
        messages().warn(kRateTooLowText, QStringLiteral("提示"));
        // A refused rate also loses its amount, which in turn resets the real money.
        switch (m_lastTyped) {
        case DiscountCalc::Field::Rate:
            m_rate->clear();
            m_amount->clear();
            focusField(m_rate);
            break;
        case DiscountCalc::Field::Amount:
            m_amount->clear();
            focusField(m_amount);
            break;
        case DiscountCalc::Field::Real:
            m_real->clear();
            focusField(m_real);
            break;
        }
        return;
    }
    // The boxes are stored on every confirmation; a failed write is told and
    // the discount still applies to this sale.
    CashIni::write({{QStringLiteral("opt1"), CashIni::boolText(r.roundHalfUp)},
                    {QStringLiteral("opt2"), CashIni::boolText(r.dropSmallChange)}});
    // m_result holds the box states and, on Apply, the rate and real money.
    m_result = r;
    accept();
}
