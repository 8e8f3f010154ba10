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
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Leaving a field for another control of the dialog, not for another window.
bool leftWithinDialog(QEvent *event)
{
    const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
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
    m_rate->setMaxLength(2);
    m_rate->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_rate));
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("disEdit2"));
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

    m_calc.setRounding(roundHalfUp, dropSmallChange);
    if (!initialRate.isEmpty()) {
        m_rate->setText(initialRate);
        m_info->setText(kRateFromPolicyText);
    }
    for (QLineEdit *e : {m_rate, m_amount, m_real})
        e->installEventFilter(this);
    connect(m_amount, &QLineEdit::textChanged, this, &TdiscountForm::disEdit2Change);
    connect(m_halfUp, &QCheckBox::clicked, this, &TdiscountForm::s4r5ChkClick);
    connect(m_drop, &QCheckBox::clicked, this, &TdiscountForm::s4r5ChkClick);
    connect(m_ok, &QPushButton::clicked, this, &TdiscountForm::OkbtnClick);
    m_rate->setFocus();
}

bool TdiscountForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    if (watched == m_rate) {
        if (t == QEvent::KeyPress && isEnter(event)) {
            discountEditKeyPress();
            return true;
        }
        if (t == QEvent::KeyRelease)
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
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == m_ok) {
        OkbtnClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TdiscountForm::discountEditKeyPress()
{
    m_amount->setFocus();
}

void TdiscountForm::discountEditKeyUp()
{
    const DiscountCalc::RateKeyUp r = m_calc.rateKeyUp(m_rate->text());
    if (r.refused) {
        messages().warn(kRateTooLowText, QStringLiteral("提示"));
        m_rate->clear();
        m_amount->clear();
    }
    if (r.amountText)
        m_amount->setText(*r.amountText);
    if (r.focusOk)
        m_ok->setFocus();
}

void TdiscountForm::discountEditExit()
{
    m_calc.rateExit(m_rate->text());
}

void TdiscountForm::disEdit2KeyPress()
{
    m_real->setFocus();
}

void TdiscountForm::disEdit2Change()
{
    const DiscountCalc::AmountChange c = m_calc.amountChanged(m_amount->text());
    switch (c.action) {
    case DiscountCalc::AmountChange::SetReal:
        m_real->setText(c.realText);
        break;
    case DiscountCalc::AmountChange::ClearAmountAndRate:
        m_rate->clear();
        m_amount->clear();
        break;
    case DiscountCalc::AmountChange::Unchanged:
        break;
    }
}

void TdiscountForm::s4r5ChkClick()
{
    m_calc.setRounding(m_halfUp->isChecked(), m_drop->isChecked());
    if (const std::optional<QString> real = m_calc.roundingToggled(m_amount->text()))
        m_real->setText(*real);
}

void TdiscountForm::realMoneyEditKeyPress()
{
    OkbtnClick();
}

void TdiscountForm::realMoneyEditExit()
{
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
    case DiscountCalc::RealExit::TooLow:
        messages().warn(kRateTooLowText, QStringLiteral("提示"));
        m_real->clear();
        QTimer::singleShot(0, m_real, [this] { m_real->setFocus(); });
        break;
    }
}

void TdiscountForm::OkbtnClick()
{
    Result r;
    r.roundHalfUp = m_halfUp->isChecked();
    r.dropSmallChange = m_drop->isChecked();
    // One write of the file; a failure is told, the discount still applies.
    CashIni::write({{QStringLiteral("opt1"), CashIni::boolText(r.roundHalfUp)},
                    {QStringLiteral("opt2"), CashIni::boolText(r.dropSmallChange)}});
    if (!m_amount->text().trimmed().isEmpty()) {
        // An empty or broken real money would charge nothing: ask again.
        const std::optional<Money> real = Money::parse(m_real->text().trimmed());
        if (!real) {
            messages().warn(kRealMoneyInvalidText, QStringLiteral("提示"));
            m_real->setFocus();
            return;
        }
        r.apply = true;
        r.rate = m_calc.rate();
        r.realMoney = *real;
    }
    m_result = r;
    accept();
}
