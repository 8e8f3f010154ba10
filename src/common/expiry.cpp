#include "common/expiry.h"

#include "store/sql.h"

#include <QSqlQuery>

namespace expiry {

State stateOf(QDate youxiaoqi, QDate today, int nearDays)
{
    if (!youxiaoqi.isValid())
        return State::None;
    if (youxiaoqi < today)
        return State::Expired;
    if (today.daysTo(youxiaoqi) < nearDays)
        return State::Near;
    return State::None;
}

Settings load(const QSqlDatabase &db)
{
    Settings s;
    // Probed first: an older store lacks the columns until it is opened once.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT expired_refuse,near_expiry_days FROM setting LIMIT 0")))
        return s;
    probe.finish();
    Sql q(db, QStringLiteral("SELECT expired_refuse,near_expiry_days FROM setting ORDER BY rowid LIMIT 1"));
    q.exec();
    if (q.next()) {
        s.refuse = q.value(0).toInt() != 0;
        if (!q.value(1).isNull())
            s.nearDays = qBound(0, q.value(1).toInt(), kMaxNearDays);
    }
    return s;
}

QString expiredWarning(const QString &name, QDate youxiaoqi)
{
    return QStringLiteral("注意：商品“%1”已过有效期（有效期至%2）。\n确定要继续销售吗？")
        .arg(name, youxiaoqi.toString(QStringLiteral("yyyy-MM-dd")));
}

QString refusedText(const QString &name, QDate youxiaoqi)
{
    return QStringLiteral("商品“%1”已过有效期（有效期至%2），本店设置为不允许销售过期商品。")
        .arg(name, youxiaoqi.toString(QStringLiteral("yyyy-MM-dd")));
}

}  // namespace expiry
