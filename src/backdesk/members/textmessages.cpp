/*
 * Supplies the SMS page's data: members with a usable number, number and length checks, send
 * status texts, the stored gateway account and the send log. The password is sealed before storing
 * and unsealed on load. The log holds ANSI text, newest entry first; prependLog rewrites it whole
 * through a save file, so a failed write keeps the old log.
 */
#include "backdesk/members/textmessages.h"

#include "common/ansitext.h"
#include "common/appdir.h"
#include "common/sealedsecret.h"
#include "store/sql.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace sms {

QList<MemberRow> members(const QSqlDatabase &db)
{
    Sql q(db, QStringLiteral("SELECT card_id,name,tel,birthday,mtype,discount,buy_times,addup,exchange,remark FROM member"
                             " WHERE substr(tel,1,1)='1' AND length(tel)=11 AND status=1 ORDER BY rowid"));
    q.exec();
    QList<MemberRow> out;
    while (q.next()) {
        // Points left: earned less redeemed, as a whole number.
        const double points = q.value(QStringLiteral("addup")).toDouble() - q.value(QStringLiteral("exchange")).toDouble();
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                    QString::number(qint64(std::round(points))), q.value(3).toString(), q.value(4).toString(),
                    q.value(5).toString(), q.value(6).toString(), q.value(9).toString()});
    }
    return out;
}

bool isMobileNumber(const QString &number)
{
    if (number.size() != 11 || number[0] != u'1')
        return false;
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // Only second digits 3, 5 and 8 pass: 13800000000 does, 14700000000 does not.
    return number[1] == u'3' || number[1] == u'5' || number[1] == u'8';
}

int firstInvalidLine(const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (!isMobileNumber(lines[i]))
            return i;
    }
    // -1 means every line passed, including an empty list; otherwise the index of the first
    // failure.
    return -1;
}

int chineseCharsLeft(const QString &text)
{
    // Each Chinese character takes two of the 120 ANSI bytes: 20 bytes used leaves 50; division
    // truncates, so 121 bytes gives 0 and more gives negatives.
    return (120 - ansi::width(text)) / 2;
}

QString sendStatusText(int code)
{
    QString text;
    switch (code) {
    case 0:
        text = QStringLiteral("发送返回状态码：%1,发送成功");
        break;
    case 7061:
        text = QStringLiteral("发送返回状态码：%1,部分号码或全部号码群发被拒绝");
        break;
    case 7001:
        text = QStringLiteral("发送返回状态码：%1,数据校验错误");
        break;
    case -2:
        text = QStringLiteral("发送返回状态码：%1,号码为空或发送内容为空");
        break;
    default:
        // Codes other than these four give an empty text.
        return {};
    }
    return text.arg(code);
}

Account loadAccount(const QSqlDatabase &db)
{
    Sql q(db, QStringLiteral("SELECT \"user\",pass FROM dx ORDER BY rowid LIMIT 1"));
    q.exec();
    Account a;
    if (!q.next())
        return a;
    a.user = q.value(0).toString();
    // A password that cannot be unsealed loads as empty and is flagged, and the load still
    // succeeds.
    const std::optional<QString> clear = openSecret(q.value(1).toString());
    a.password = clear.value_or(QString());
    a.passwordUnreadable = !clear;
    return a;
}

void saveAccount(const QSqlDatabase &db, const QString &user, const QString &password)
{
    // Sealed before the transaction starts, so a sealing failure throws without touching the
    // table.
    const QString sealed = sealSecret(password);
    if (sealed.isEmpty())
        throw StoreError(StoreError::Kind::Other, kSecretKeyFailedText);
    Transaction tx(db);
    Sql count(db, QStringLiteral("SELECT count(*) FROM dx"));
    count.exec();
    const bool exists = count.next() && count.value(0).toInt() > 0;
    // Writes the first row by rowid, the one loadAccount reads; other rows are left as they are.
    Sql(db, exists ? QStringLiteral("UPDATE dx SET \"user\"=:u,pass=:p WHERE rowid=(SELECT min(rowid) FROM dx)")
                   : QStringLiteral("INSERT INTO dx(\"user\",pass) VALUES(:u,:p)"))
        .bind(QStringLiteral(":u"), user)
        .bind(QStringLiteral(":p"), sealed)
        .exec();
    tx.commit();
}

QString logPath()
{
    return appDir() + QStringLiteral("dxinfo.txt");
}

QStringList logEntryLines(const LogEntry &e)
{
    auto lines = [](const QString &list) {
        QString t = list;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // CR LF becomes LF and one trailing newline is dropped, so
        // "13800000000\r\n13900000000\r\n" gives two lines and an empty list gives none.
        if (t.endsWith(QLatin1Char('\n')))
            t.chop(1);
        return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
    };
    QStringList out = {
        QStringLiteral("发送时间：") + e.when.toString(QStringLiteral("yyyy-MM-dd,hh:mm:ss")),
        QStringLiteral("发送账号：") + e.account,
        QStringLiteral("发送内容：") + e.text,
        QStringLiteral("发送状态：") + e.status,
        QStringLiteral("发送成功号码："),
    };
    out += lines(e.sent);
    out += QStringLiteral("发送失败号码：");
    out += lines(e.failed);
    out += QString(36, QLatin1Char('-'));
    return out;
}

std::optional<QString> readLog()
{
    QFile f(logPath());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ansi::decode(f.readAll());
}

bool prependLog(const LogEntry &e)
{
    QString text = logEntryLines(e).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // A missing or unreadable log counts as empty, so the first send creates the file with one
    // entry.
    text += readLog().value_or(QString());
    QSaveFile f(logPath());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(ansi::encode(text));
    return f.commit();
}

bool clearLog()
{
    QSaveFile f(logPath());
    return f.open(QIODevice::WriteOnly) && f.commit();
}

}  // namespace sms
