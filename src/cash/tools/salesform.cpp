/*
 * A small dialog that finds a salesperson by number and then confirms the choice. Enter in the
 * number field, caught by the event filter, runs salesNoEditKeyPress. That function queries
 * findSalesperson, shows the name and moves focus to 确认. 确认 sets m_confirmed and accepts, and
 * confirmed() returns the last salesperson found only in that case.
 */
#include "cash/tools/salesform.h"

#include "common/messages.h"
#include "store/store.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TsalesForm::TsalesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("salesForm"));
    setWindowTitle(QStringLiteral("销售人员"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *prompt = new QLabel(QStringLiteral("输入销售人员代码："), this);
    prompt->setObjectName(QStringLiteral("Label1"));
    m_no = new QLineEdit(this);
    m_no->setObjectName(QStringLiteral("salesNoEdit"));
    m_name = new QLabel(QStringLiteral("输入销售人员姓名："), this);
    m_name->setObjectName(QStringLiteral("Label2"));
    m_ok = new QPushButton(QStringLiteral("确认"), this);
    m_ok->setObjectName(QStringLiteral("Okbtn"));
    // Auto-default, so once focus has moved to the button, Enter confirms.
    m_ok->setAutoDefault(true);

    // Enter in the number field looks up; it must not press "确认" as well.
    m_no->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, &TsalesForm::OkbtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_no);
    layout->addWidget(m_name);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
    setFixedSize(300, sizeHint().height());
    m_no->setFocus();
}

void TsalesForm::salesNoEditKeyPress()
{
    // An empty field runs no query and shows no message.
    if (m_no->text().isEmpty())
        return;
    std::optional<Salesperson> found;
    try {
        found = findSalesperson(store::db(), m_no->text());
    } catch (const StoreError &) {
        messages().warn(QStringLiteral("查询出错，请检查数据库！"));
        // After a database error the warning is shown and any earlier find is kept.
        return;
    }
    if (!found) {
        messages().inform(kUnknownSalesperson);
        // An unknown number clears the field but leaves m_found as it was.
        m_no->clear();
        return;
    }
    m_found = found;
    m_name->setText(QStringLiteral("销售人员姓名：") + found->name);
    m_ok->setFocus();
}

void TsalesForm::OkbtnClick()
{
    // This is set even when nothing was found, in which case confirmed() still returns nothing.
    m_confirmed = true;
    accept();
}

bool TsalesForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_no && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            salesNoEditKeyPress();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
