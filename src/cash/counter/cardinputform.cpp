/*
 * Builds a modal dialog with a search field, a two-column member table and a confirm button, and
 * turns what the cashier types into a member. Enter in the field is caught by the event filter and
 * runs the lookup. The lookup offers to register an unknown card, then fills the table and stores
 * the member. 确认, or Enter while it has the focus, records whether a member was found and accepts
 * the dialog; Esc rejects it. member() reads the m_member and m_confirmed pair that these handlers
 * set.
 */
#include "cash/counter/cardinputform.h"

#include "cash/counter/memberlookup.h"
#include "common/messages.h"
#include "store/store.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TcardinputForm::TcardinputForm(bool discountPolicy, QWidget *parent) : QDialog(parent), m_discountPolicy(discountPolicy)
{
    setObjectName(QStringLiteral("cardinputForm"));
    setWindowTitle(QStringLiteral("输入会员卡"));
    auto *label = new QLabel(QStringLiteral("会员卡号/姓名/电话："), this);
    m_card = new QLineEdit(this);
    m_card->setObjectName(QStringLiteral("cardNoEdit"));
    m_card->setMaxLength(30);
    m_ok = new QPushButton(QStringLiteral("确认"), this);
    m_ok->setObjectName(QStringLiteral("Okbtn"));
    // With auto-default off, the button does not handle Enter itself. The key reaches
    // keyPressEvent, which confirms only while the button has the focus.
    m_ok->setAutoDefault(false);

    auto *group = new QGroupBox(QStringLiteral("会员信息"), this);
    group->setObjectName(QStringLiteral("memberGroup"));
    m_info = new QTreeWidget(group);
    m_info->setObjectName(QStringLiteral("memberInfoList"));
    m_info->setColumnCount(2);
    m_info->setHeaderHidden(true);
    m_info->setRootIsDecorated(false);
    m_info->setFocusPolicy(Qt::NoFocus);
    m_info->setSelectionMode(QAbstractItemView::NoSelection);
    // The four rows are created once, in this order. show() fills column 1 by row index, so its
    // value list must keep the same order.
    for (const QString &caption : {QStringLiteral("姓名"), QStringLiteral("积分"), QStringLiteral("类型"), QStringLiteral("折扣")})
        new QTreeWidgetItem(m_info, {caption, QString()});
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_info);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_card, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(group);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
    resize(380, 240);

    // Enter in the card field goes to eventFilter before the line edit or the dialog sees it.
    m_card->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, &TcardinputForm::OkbtnClick);
    m_card->setFocus();
}

void TcardinputForm::show(const MemberCard &m)
{
    const QStringList values{m.name, QString::number(m.points), m.mtype, QString::number(m.discount)};
    for (int i = 0; i < 4; ++i)
        m_info->topLevelItem(i)->setText(1, values[i]);
}

void TcardinputForm::cardNoEditKeyPress()
{
    const QString k = m_card->text().trimmed();
    // Blank or whitespace-only input does nothing and keeps any member already found.
    if (k.isEmpty())
        return;
    try {
        std::optional<MemberRow> row = FindMember(store::db(), k);
        if (!row) {
            // Declining keeps the member from an earlier lookup, if there was one.
            if (!messages().askYesNo(kRegisterCardQuestion, QStringLiteral("提示")))
                return;
            RegisterCard(store::db(), k);
            messages().inform(kCardRegisteredText, QStringLiteral("提示"));
            // The new row as the store made it: no points, no type, its default discount.
            row = FindMember(store::db(), k);
            // If the new card still cannot be read back, no member is set.
            if (!row)
                return;
        }
        MemberCard m;
        m.cardId = row->cardId;
        m.name = row->name;
        m.points = row->points();
        m.mtype = row->mtype;
        m.discount = m_discountPolicy ? DiscountForPoints(store::db(), m.points) : row->discount;
        // A later successful lookup replaces the earlier member; the table shows only the latest
        // one.
        m_member = m;
        show(m);
        // Focus on 确认 lets a second Enter confirm through keyPressEvent.
        m_ok->setFocus();
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("会员资料读写失败：") + store::failureReason(e), QStringLiteral("提示"));
    }
}

void TcardinputForm::OkbtnClick()
{
    // Confirming before any successful lookup still closes the dialog, but member() then returns
    // nothing.
    m_confirmed = m_member.has_value();
    accept();
}

bool TcardinputForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_card && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cardNoEditKeyPress();
            // Returning true consumes the key, so neither the line edit nor the dialog handles it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TcardinputForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        m_confirmed = false;
        reject();
        return;
    }
    // Enter on "确认" confirms, as on the old counter.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == m_ok) {
        OkbtnClick();
        return;
    }
    QDialog::keyPressEvent(e);
}
