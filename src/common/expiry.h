#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Expiry dates of goods at the counter and in the back office.
namespace expiry {

enum class State { None, Near, Expired };

// Expired: the date is before today. Near: it falls within the next
// `nearDays` days (today included). Goods without a date are never flagged.
State stateOf(QDate youxiaoqi, QDate today, int nearDays);

struct Settings {
    bool refuse = false;  // expired goods are refused; otherwise sold after a Yes
    int nearDays = 60;    // the near-expiry window
};
inline constexpr int kMaxNearDays = 3650;
// The first setting row; a store without the columns or the row reads the
// defaults. Throws StoreError.
Settings load(const QSqlDatabase &db);

// The counter's texts.
QString expiredWarning(const QString &name, QDate youxiaoqi);  // ends with the question when sold after a Yes
QString refusedText(const QString &name, QDate youxiaoqi);
inline const QString kExpiredMark = QStringLiteral("【过期】");
inline const QString kNearMark = QStringLiteral("【近效期】");

}  // namespace expiry
