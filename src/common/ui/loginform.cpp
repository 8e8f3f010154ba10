/*
 * Builds the sign-in dialog for both programs and runs it. The cashier form lists cashiers; the
 * back-office form lists administrators and shows the initial-password hint on a store with fewer
 * than four goods. fillAccounts is called before exec so that the list is filled. On 确定 the dialog
 * checks the chosen account through signin::check, accepts on a match and rejects after the third
 * wrong password. signInCashier and signInAdministrator return the signed-in name, or nothing when
 * the dialog did not accept.
 */
#include "common/ui/loginform.h"

#include "common/messages.h"
#include "common/signin.h"
#include "store/store.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A small key-and-cross picture for the dialog's corner.
QPixmap signInPicture()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(100, 139, 203));
    p.drawRoundedRect(4, 4, 56, 56, 10, 10);
    p.setBrush(Qt::white);
    p.drawRect(26, 14, 12, 36);
    p.drawRect(14, 26, 36, 12);
    return pm;
}

const QString kInitialPasswordHint =
    QStringLiteral("新数据库：请用建库时设定的初始管理员密码登录（见安装说明），登录后请立即修改。");

}  // namespace

TloginForm::TloginForm(Variant variant, QWidget *parent) : QDialog(parent), m_variant(variant)
{
    const bool cash = variant == Variant::Cash;
    setObjectName(QStringLiteral("loginForm"));
    setWindowTitle(cash ? QStringLiteral("登录") : QStringLiteral("收银系统后台管理登录"));
    // CustomizeWindowHint with only the title and close hints leaves the window without minimize
    // or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setFixedSize(64, 64);
    image->setPixmap(signInPicture());

    auto *nameLabel = new QLabel(cash ? QStringLiteral("收银员：") : QStringLiteral("管理员："), this);
    nameLabel->setObjectName(QStringLiteral("Label2"));
    m_users = new QComboBox(this);
    m_users->setObjectName(QStringLiteral("UserCbx"));
    m_users->setEditable(false);
    m_users->setMinimumWidth(160);

    auto *passLabel = new QLabel(QStringLiteral("密  码："), this);
    passLabel->setObjectName(QStringLiteral("Label1"));
    m_pass = new QLineEdit(this);
    m_pass->setObjectName(QStringLiteral("Edit1"));
    m_pass->setEchoMode(QLineEdit::Password);
    m_pass->setMinimumWidth(160);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("Label3"));
    m_message->setStyleSheet(QStringLiteral("color: red;"));
    m_message->setWordWrap(true);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    // ok is the default button, so Enter in the password field signs in; cancel is kept from
    // becoming the default when it has focus.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TloginForm::BitBtn1Click);
    connect(cancel, &QPushButton::clicked, this, &TloginForm::BitBtn2Click);

    auto *fields = new QGridLayout;
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(m_users, 0, 1);
    fields->addWidget(passLabel, 1, 0);
    fields->addWidget(m_pass, 1, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(fields);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_message);
    layout->addLayout(buttons);

    if (!cash) {
        m_pass->setToolTip(QStringLiteral("初始管理员密码由建库时设定（见安装说明）"));
        try {
            // A store with fewer than 4 goods counts as newly set up, so the hint about the
            // initial administrator password is shown.
            if (signin::goodsCount(store::db()) < 4)
                m_message->setText(kInitialPasswordHint);
        } catch (const StoreError &) {
            // No hint when the goods cannot be counted.
        }
    }
    m_pass->setFocus();
    // The size is fixed from the layout's hint but at least 340 pixels wide. The back-office form
    // is then centred on the primary screen's available area; the cashier form keeps its default
    // placement.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
    if (!cash && QGuiApplication::primaryScreen())
        move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
}

void TloginForm::fillAccounts()
{
    m_users->clear();
    try {
        m_users->addItems(signin::accounts(store::db(), m_variant == Variant::Backdesk));
    } catch (const StoreError &) {
        // An unreadable list is an empty one; the dialog says so on 确定.
    }
    if (m_users->count() > 0)
        m_users->setCurrentIndex(0);
}

void TloginForm::BitBtn1Click()
{
    // Only the cashier form stops at an empty list; an empty back-office list still goes to check,
    // with an empty name.
    if (m_variant == Variant::Cash && m_users->count() == 0) {
        messages().inform(kNoCashierText);
        return;
    }
    // The attempt is counted before the check so that the wrong-password text can show its number.
    ++m_attempts;
    const QString name = m_users->currentText();
    bool ok = false;
    try {
        ok = signin::check(store::db(), name, m_pass->text(), m_variant == Variant::Backdesk);
    } catch (const StoreError &) {
        // The store did not answer: not a wrong password, so no attempt is spent.
        --m_attempts;
        messages().warn(QStringLiteral("无法读取帐号，请检查数据库后重试。"));
        return;
    }
    if (ok) {
        m_signedIn = true;
        m_name = name;
        accept();
        return;
    }
    // Example: the third wrong password makes m_attempts 3, the text shows 3, and BitBtn2Click
    // rejects the dialog, so the caller gets no name.
    m_message->setText(kWrongPasswordText.arg(m_attempts));
    if (m_attempts < 3) {
        m_pass->clear();
        m_pass->setFocus();
    } else {
        BitBtn2Click();
    }
}

void TloginForm::BitBtn2Click()
{
    reject();
}

namespace {

// The dialog lives on the stack for one exec. signedIn is set only by a successful check, so 取消 or
// closing the window gives nullopt.
std::optional<QString> runSignIn(TloginForm::Variant variant, QWidget *parent)
{
    TloginForm dialog(variant, parent);
    dialog.fillAccounts();
    dialog.exec();
    if (!dialog.signedIn())
        return std::nullopt;
    return dialog.operatorName();
}

}  // namespace

std::optional<QString> signInCashier(QWidget *parent)
{
    return runSignIn(TloginForm::Variant::Cash, parent);
}

std::optional<QString> signInAdministrator(QWidget *parent)
{
    return runSignIn(TloginForm::Variant::Backdesk, parent);
}
