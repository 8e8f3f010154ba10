/*
 * Shows the first-start dialog that creates an empty or a demo store at a given path, and reports
 * whether a store is there afterwards. The constructor lays out the kind choice, four entry boxes
 * and a note shown only for the demo. An event filter turns Enter into moving between boxes. 创建
 * gathers a newshop::Request, validates it with newshop::problem and hands it to newshop::make.
 * offerNewStore skips the dialog when the file already exists and otherwise runs it modally.
 */
#include "backdesk/shell/newshopdialog.h"

#include "backdesk/shell/newshop.h"
#include "common/messages.h"
#include "store/engine.h"
#include "store/sql.h"
#include "store/store.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace backdesk {

TnewShopDialog::TnewShopDialog(const QString &path, QWidget *parent) : QDialog(parent), m_path(path)
{
    setObjectName(QStringLiteral("newShopForm"));
    setWindowTitle(QStringLiteral("新建店铺 - 后台管理"));
    // The fixed-size hint, together with the fixed width set below, keeps the user from resizing
    // the dialog; the height follows adjustSize when the note appears.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *intro = new QLabel(QStringLiteral("还没有店铺数据库。请新建一个空白店铺正式使用，或新建演示店铺试用本系统。"), this);
    intro->setWordWrap(true);
    auto *where = new QLabel(QStringLiteral("数据库位置：%1").arg(QDir::toNativeSeparators(path)), this);
    where->setObjectName(QStringLiteral("pathLbl"));
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_empty = new QRadioButton(QStringLiteral("新建空白店铺（正式使用）"), this);
    m_empty->setObjectName(QStringLiteral("emptyRb"));
    m_empty->setChecked(true);
    m_demo = new QRadioButton(QStringLiteral("新建演示店铺（含示例药品、会员和销售记录）"), this);
    m_demo->setObjectName(QStringLiteral("demoRb"));

    m_shop = new QLineEdit(this);
    m_shop->setObjectName(QStringLiteral("shopEdit"));
    // These limits must stay equal to the 32 and 10 that newshop::problem enforces and that
    // createClick uses to choose which box to refocus.
    m_shop->setMaxLength(32);
    m_admin = new QLineEdit(this);
    m_admin->setObjectName(QStringLiteral("adminEdit"));
    m_admin->setMaxLength(10);
    m_pass = new QLineEdit(this);
    m_pass->setObjectName(QStringLiteral("passEdit"));
    m_pass->setEchoMode(QLineEdit::Password);
    m_repeat = new QLineEdit(this);
    m_repeat->setObjectName(QStringLiteral("repeatEdit"));
    m_repeat->setEchoMode(QLineEdit::Password);
    m_demoNote = new QLabel(QStringLiteral("演示店铺另有收银员帐号“收银员”，密码与管理员相同。"), this);
    m_demoNote->setObjectName(QStringLiteral("demoNoteLbl"));
    m_demoNote->setWordWrap(true);
    m_demoNote->setVisible(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("店铺名称："), m_shop);
    form->addRow(QStringLiteral("管理员名称："), m_admin);
    form->addRow(QStringLiteral("管理员密码："), m_pass);
    form->addRow(QStringLiteral("再输一次密码："), m_repeat);

    auto *create = new QPushButton(QStringLiteral("创建"), this);
    create->setObjectName(QStringLiteral("createBtn"));
    // create is the default button and quit opts out of auto-default, so Enter outside the
    // filtered boxes creates rather than quits.
    create->setDefault(true);
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("quitBtn"));
    quit->setAutoDefault(false);
    connect(create, &QPushButton::clicked, this, &TnewShopDialog::createClick);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // Only m_demo's toggled signal is watched. The two radio buttons share a parent and are
    // exclusive, so choosing either one toggles m_demo.
    connect(m_demo, &QRadioButton::toggled, this, &TnewShopDialog::kindChanged);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(create);
    buttons->addWidget(quit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(intro);
    lay->addWidget(where);
    lay->addWidget(m_empty);
    lay->addWidget(m_demo);
    lay->addLayout(form);
    lay->addWidget(m_demoNote);
    lay->addLayout(buttons);

    // Enter moves on through the boxes; in the last one it creates.
    for (QLineEdit *e : {m_shop, m_admin, m_pass, m_repeat})
        e->installEventFilter(this);
    setFixedWidth(440);
    m_shop->setFocus();
}

bool TnewShopDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_repeat)
                createClick();
            else
                focusNextChild();
            // The key is consumed so it reaches neither the box nor the dialog's default-button
            // handling, which would otherwise create from any box.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TnewShopDialog::kindChanged()
{
    m_demoNote->setVisible(m_demo->isChecked());
    // With the width fixed at 440, adjustSize lets only the height grow or shrink with the note.
    adjustSize();
}

void TnewShopDialog::createClick()
{
    newshop::Request r;
    r.shopName = m_shop->text();
    r.adminName = m_admin->text();
    r.password = m_pass->text();
    r.demo = m_demo->isChecked();
    if (const QString why = newshop::problem(r, m_repeat->text()); !why.isEmpty()) {
        messages().warn(why);
        // Follows the order of checks in newshop::problem to put focus on the box that failed: a
        // bad shop name first, then a bad administrator name, else the password. Example: an empty
        // administrator name with a valid shop name focuses m_admin.
        QLineEdit *back = r.shopName.trimmed().isEmpty() || r.shopName.trimmed().size() > 32 ? m_shop
                          : r.adminName.trimmed().isEmpty() || r.adminName.trimmed().size() > 10 ? m_admin
                                                                                                 : m_pass;
        // After any password problem both boxes are cleared, so the two entries are typed again
        // together.
        if (back == m_pass) {
            m_pass->clear();
            m_repeat->clear();
        }
        back->setFocus();
        return;
    }
    // The cursor is restored on both paths before any message box, so no box appears under the
    // wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        newshop::make(m_path, r);
    } catch (const StoreError &e) {
        QApplication::restoreOverrideCursor();
        // On a server, Occupied means the database already holds data and was left unchanged. For
        // a file, the message names the folder holding it, in native separators, so its write
        // access can be checked.
        if (store::isServerLocation(m_path))
            messages().warn(e.kind() == StoreError::Kind::Occupied
                                ? QStringLiteral("无法新建数据库：服务器上的这个数据库已有数据，未作改动。")
                                : QStringLiteral("无法新建数据库：%1\n%2").arg(store::openErrorText(e, m_path), e.storeText()));
        else
            messages().warn(QStringLiteral("无法新建数据库：%1\n请检查文件夹 %2 是否可写。")
                                .arg(e.storeText(), QDir::toNativeSeparators(QFileInfo(m_path).absolutePath())));
        return;
    }
    QApplication::restoreOverrideCursor();
    messages().inform(QStringLiteral("店铺已建好，请用刚设定的管理员密码登录。"));
    accept();
}

bool offerNewStore(const QString &path, QWidget *parent)
{
    const bool server = store::isServerLocation(path);
    // An existing file needs no dialog. A server location gets no existence check, so for it the
    // dialog always shows and acceptance alone counts as success.
    if (!server && QFileInfo::exists(path))
        return true;
    TnewShopDialog dlg(path, parent);
    // For a file, acceptance counts only if the file is really there afterwards.
    return dlg.exec() == QDialog::Accepted && (server || QFileInfo::exists(path));
}

}  // namespace backdesk
