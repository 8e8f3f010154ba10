/*
 * Redeems member points. The search text goes to FindMember, and a found member fills the card and
 * points labels and enables the deduction field and button. A deduction reads the card number back
 * from its label, not from the search box, and passes it to redeemPoints. Each refusal becomes a
 * warning; success shows that card again with its new figures. Every store call uses m_db, which
 * is given at construction or taken from store::db().
 */
#include "backdesk/members/jifensheetpage.h"

#include "backdesk/members/memberstore.h"
#include "backdesk/members/points.h"
#include "backdesk/members/ui/entrykeys.h"
#include "cash/counter/memberlookup.h"
#include "common/messages.h"
#include "store/store.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace backdesk {

using members::Redeem;

namespace {
// Each label gets an object name, so it can be found with findChild.
QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
}  // namespace

JifenSheet::JifenSheet(QWidget *parent) : JifenSheet(store::db(), parent) {}

JifenSheet::JifenSheet(const QSqlDatabase &db, QWidget *parent)
    : QWidget(parent), m_db(db), m_mcardNoEdit(new QLineEdit(this)),
      m_cardidLbl(label("cardidLbl", QString(), this)),
      m_totaljifenLbl(label("totaljifenLbl", QStringLiteral("总消费积分："), this)),
      m_exchangedLbl(label("exchangedLbl", QStringLiteral("已兑换积分："), this)),
      m_remainjifenLbl(label("remainjifenLbl", QStringLiteral("可兑换积分："), this)),
      m_koujianEdit(new QLineEdit(this)), m_exchangeBtn(new QPushButton(QStringLiteral("扣减积分"), this))
{
    setObjectName(QStringLiteral("jifensheet"));
    m_mcardNoEdit->setObjectName(QStringLiteral("mcardNoEdit"));
    m_mcardNoEdit->setValidator(new UpperCaseValidator(m_mcardNoEdit));
    connect(m_mcardNoEdit, &QLineEdit::returnPressed, this, &JifenSheet::queryjifenBtnClick);
    auto *query = new QPushButton(QStringLiteral("查询"), this);
    query->setObjectName(QStringLiteral("queryjifenBtn"));
    connect(query, &QPushButton::clicked, this, &JifenSheet::queryjifenBtnClick);

    m_koujianEdit->setObjectName(QStringLiteral("koujianEdit"));
    digitsOnly(m_koujianEdit);
    // The deduction stays off until showMember finds a member and turns it on.
    m_koujianEdit->setEnabled(false);
    m_exchangeBtn->setObjectName(QStringLiteral("exchangeBtn"));
    m_exchangeBtn->setEnabled(false);
    // With autoDefault, Enter on the focused button presses it.
    m_exchangeBtn->setAutoDefault(true);
    connect(m_exchangeBtn, &QPushButton::clicked, this, &JifenSheet::exchangeBtnClick);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label("Label27", QStringLiteral("输入会员卡编号/姓名/电话："), this), 0, 0);
    grid->addWidget(m_mcardNoEdit, 0, 1);
    grid->addWidget(query, 0, 2);
    grid->addWidget(label("Label17", QStringLiteral("会员卡编号："), this), 1, 0);
    grid->addWidget(m_cardidLbl, 1, 1);
    grid->addWidget(m_totaljifenLbl, 2, 0, 1, 2);
    grid->addWidget(m_exchangedLbl, 3, 0, 1, 2);
    grid->addWidget(m_remainjifenLbl, 4, 0, 1, 2);
    grid->addWidget(label("Label31", QStringLiteral("本次兑换积分："), this), 5, 0);
    grid->addWidget(m_koujianEdit, 5, 1);
    grid->addWidget(m_exchangeBtn, 5, 2);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(6, 1);
    // Tab runs search box, search button, points field, deduct button.
    setTabOrder(m_mcardNoEdit, query);
    setTabOrder(query, m_koujianEdit);
    setTabOrder(m_koujianEdit, m_exchangeBtn);
}

bool JifenSheet::showMember(const QString &text)
{
    // Returns false without touching the labels both when nobody matches and when the store fails.
    // Only the store failure warns here; the caller warns for no match.
    std::optional<MemberRow> card;
    try {
        card = FindMember(m_db, text);
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("无法查询会员：") + e.storeText());
        return false;
    }
    if (!card)
        return false;
    m_cardidLbl->setText(card->cardId);
    m_totaljifenLbl->setText(QStringLiteral("总消费积分：") + QString::number(card->addup));
    m_exchangedLbl->setText(QStringLiteral("已兑换积分：") + QString::number(card->exchange));
    m_remainjifenLbl->setText(QStringLiteral("可兑换积分：") + QString::number(card->points()));
    // Once a member is found, both controls stay enabled, even after a later search finds nobody,
    // because the earlier card stays in its label.
    m_koujianEdit->setEnabled(true);
    m_exchangeBtn->setEnabled(true);
    return true;
}

void JifenSheet::queryjifenBtnClick()
{
    const QString text = m_mcardNoEdit->text().trimmed();
    if (text.isEmpty())
        return;
    if (showMember(text))
        return;
    // The member found before stays on display.
    messages().warn(QStringLiteral("无此会员卡编号"));
    // Only the search box is emptied; the labels still show the earlier member.
    m_mcardNoEdit->clear();
}

void JifenSheet::exchangeBtnClick()
{
    // The card is the one from the last successful search, and empty until then.
    const QString card = m_cardidLbl->text();
    if (card.isEmpty())
        return;
    bool ok = false;
    // toInt fails on text that is no whole number or does not fit an int, such as a pasted
    // 99999999999.
    const int points = m_koujianEdit->text().trimmed().toInt(&ok);
    // A pasted "-500" passes the key filter; it would give points.
    if (!ok || points < 0) {
        messages().warn(QStringLiteral("“%1”不是有效的积分数。").arg(m_koujianEdit->text()));
        return;
    }
    // NoMember is only the starting value; redeemPoints' result replaces it whenever the call
    // returns.
    Redeem r = Redeem::NoMember;
    try {
        r = members::redeemPoints(m_db, card, points);
    } catch (const StoreError &e) {
        // A store failure gets the warning text that refusalText builds from the error.
        messages().warn(members::refusalText(e));
        return;
    }
    // Any result other than these three refusals counts as a completed deduction.
    if (r == Redeem::NotEnough) {
        messages().warn(QStringLiteral("可兑换积分不足"));
        return;
    }
    if (r == Redeem::BadPoints) {
        messages().warn(QStringLiteral("“%1”不是有效的积分数。").arg(m_koujianEdit->text()));
        return;
    }
    if (r == Redeem::NoMember) {
        messages().warn(QStringLiteral("无此会员卡编号"));
        return;
    }
    m_koujianEdit->clear();
    // The figures of the card just deducted, whatever the search box holds now.
    showMember(card);
}

}  // namespace backdesk
