#pragma once

#include "cash/counter/sale.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;
class QTreeWidget;

// "输入会员卡": looks a member up by card number, name or telephone, offers
// to register an unknown card, and on "确认" hands back the member to attach.
class TcardinputForm : public QDialog {
    Q_OBJECT
public:
    // discountPolicy: the member discount comes from the points tiers.
    TcardinputForm(bool discountPolicy, QWidget *parent = nullptr);

    // The member to attach after "确认"; nothing after Esc or without a member.
    std::optional<MemberCard> member() const { return m_confirmed ? m_member : std::nullopt; }

public slots:
    void cardNoEditKeyPress();  // Enter in the card field
    void OkbtnClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;  // FormKeyDown: Esc
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const MemberCard &m);

    bool m_discountPolicy;
    QLineEdit *m_card = nullptr;
    QPushButton *m_ok = nullptr;
    QTreeWidget *m_info = nullptr;
    std::optional<MemberCard> m_member;
    bool m_confirmed = false;
};

inline const QString kRegisterCardQuestion = QStringLiteral("此会员卡尚未录入到数据库中，是否现在录入？");
inline const QString kCardRegisteredText = QStringLiteral("已成功添加到数据库中");
