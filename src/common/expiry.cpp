/*
 * Classifies expiry dates against a day, reads the shop's expiry settings and builds the counter's
 * expiry texts. load() first checks that the columns exist, so an older store yields the Settings
 * defaults instead of a query error.
 */
#include "common/expiry.h"

#include "store/sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace expiry {

State stateOf(QDate youxiaoqi, QDate today, int nearDays)
{
    if (!youxiaoqi.isValid())
        return State::None;
    if (youxiaoqi < today)
        return State::Expired;
    // Example: with nearDays 60, a date 59 days ahead is Near and one 60 days ahead is None. A
    // date equal to today is Near unless nearDays is 0, and with 0 no date is ever Near.
    if (today.daysTo(youxiaoqi) < nearDays)
        return State::Near;
    return State::None;
}

Settings load(const QSqlDatabase &db)
{
    Settings s;
    // An older store lacks the columns until it is opened once.
    QSqlQuery shape(db);
    // "WHERE 1=0" returns no rows, only the column set; if this fails, for example with no setting
    // table, the defaults are returned.
    if (!shape.exec(QStringLiteral("SELECT * FROM setting WHERE 1=0")))
        return s;
    const QSqlRecord cols = shape.record();
    // Releases the probe statement before the real query runs on the same connection.
    shape.finish();
    if (cols.indexOf(QStringLiteral("expired_refuse")) < 0 || cols.indexOf(QStringLiteral("near_expiry_days")) < 0)
        return s;
    Sql q(db, QStringLiteral("SELECT expired_refuse,near_expiry_days FROM setting ORDER BY rowid LIMIT 1"));
    q.exec();
    // With no setting row, both defaults stay.
    if (q.next()) {
        s.refuse = q.value(0).toInt() != 0;
        // NULL keeps the default of 60; other values are clamped, so -5 becomes 0 and 9999 becomes
        // 3650.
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
