/*
 * Asks for the old password once and the new one twice, and keeps the new one only after every
 * check passes; the caller reads it through newPassword. Enter in any box moves focus to the next
 * box instead of pressing a button.
 */
#include "backdesk/members/psweditform.h"

#include "common/messages.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace backdesk {

TpsweditForm::TpsweditForm(const QString &oldPassword, QWidget *parent) : QDialog(parent), m_old(oldPassword)
{
    setObjectName(QStringLiteral("psweditForm"));
    setWindowTitle(QStringLiteral("修改密码"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *grid = new QGridLayout(this);
    const char16_t *labels[] = {u"原密码:", u"新密码:", u"确认密码:"};
    for (int i = 0; i < 3; ++i) {
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        // Each box holds at most 30 characters and shows none of what is typed.
        m_edits[i]->setMaxLength(30);
        m_edits[i]->setEchoMode(QLineEdit::Password);
        m_edits[i]->installEventFilter(this);
        grid->addWidget(new QLabel(QString::fromUtf16(labels[i]), this), i, 0);
        grid->addWidget(m_edits[i], i, 1);
    }
    auto *ok = new QPushButton(QStringLiteral("确认修改"), this);
    ok->setObjectName(QStringLiteral("OKbtn"));
    // Neither button becomes the default, so Enter alone never confirms or leaves the dialog.
    ok->setAutoDefault(false);
    auto *leave = new QPushButton(QStringLiteral("退出"), this);
    leave->setObjectName(QStringLiteral("bsSkinButton1"));
    leave->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TpsweditForm::OKbtnClick);
    connect(leave, &QPushButton::clicked, this, &TpsweditForm::bsSkinButton1Click);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(leave);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

bool TpsweditForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on and goes no further.
            focusNextChild();
            // Returning true keeps the key from the line edit and from the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TpsweditForm::OKbtnClick()
{
    QLineEdit *oldEdit = m_edits[0], *newEdit = m_edits[1], *confirmEdit = m_edits[2];
    // Checks run in this order: mismatch, then the old password, then emptiness, so two empty new
    // boxes pass the first check and are refused only once the old password matches.
    if (newEdit->text() != confirmEdit->text()) {
        messages().warn(QStringLiteral("两次输入的密码不相同，请重新输入"));
        newEdit->selectAll();
        newEdit->setFocus();
        return;
    }
    if (oldEdit->text() != m_old) {
        messages().warn(QStringLiteral("原密码不正确，请重新输入"));
        oldEdit->selectAll();
        oldEdit->setFocus();
        return;
    }
    if (newEdit->text().isEmpty()) {
        messages().warn(QStringLiteral("新密码不能为空，请重新输入"));
        newEdit->setFocus();
        return;
    }
    m_new = newEdit->text();
    accept();
}

void TpsweditForm::bsSkinButton1Click()
{
    // Cleared so a cancelled dialog reports no new password even if one was confirmed before.
    m_new.clear();
    reject();
}

}  // namespace backdesk
