#pragma once

#include "store/money.h"
#include "store/sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// Every goods line sold on one member's card. Lines of goods items that no
// longer exist are neither listed nor counted.
namespace backdesk::members {

struct PurchaseLine {
    QString orderId;
    QString goodsNo;
    QString goodsName;
    qint64 quantity = 0;
    std::optional<Money> amount;  // Null on lines recorded before amounts were kept
    QDate date;
};
QList<PurchaseLine> purchaseHistory(const QSqlDatabase &db, const QString &card);

struct PurchaseTotals {
    qint64 quantity = 0;  // split units count like whole ones
    Money amount;
};
PurchaseTotals purchaseTotals(const QSqlDatabase &db, const QString &card);

// The member line above the list: "会员信息：[卡号… 姓名:… 会员类型:… 积分：…]".
QString purchaseMemberLine(const QString &card, const QString &name, const QString &mtype, const QVariant &addup);

}  // namespace backdesk::members
