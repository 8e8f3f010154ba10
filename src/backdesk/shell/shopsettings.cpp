/*
 * Reads and writes the shop details and the store settings, each kept in the first row, by lowest
 * rowid, of its table. It also handles the custom receipt text file and the bytes of the test
 * receipt. A save updates that first row when the table has any row and inserts one otherwise.
 * Loads return default values for a missing row or for null columns. The expiry options are read
 * through expiry::load and written as extra columns of the same settings row, and the text files
 * and receipt lines are ANSI-encoded with CRLF line ends.
 */
#include "backdesk/shell/shopsettings.h"

#include "common/ansitext.h"
#include "common/appdir.h"
#include "common/moneytext.h"
#include "common/expiry.h"
#include "platform/printerport.h"
#include "store/sql.h"

#include <QFile>
#include <QSaveFile>

namespace backdesk {

namespace {

bool hasRow(const QSqlDatabase &db, const QString &count)
{
    Sql q(db, count);
    q.exec();
    // True only when the count query's first value is above zero; an empty result counts as no
    // row.
    return q.next() && q.value(0).toInt() > 0;
}

}  // namespace

ShopInfo loadShopInfo(const QSqlDatabase &db)
{
    ShopInfo info;
    Sql q(db, QStringLiteral("SELECT shop_name,print_title,welcome_str,discount FROM shop_info ORDER BY rowid LIMIT 1"));
    q.exec();
    if (q.next()) {
        info.shopName = q.value(0).toString();
        info.printTitle = q.value(1).toString();
        info.welcome = q.value(2).toString();
        // A null discount keeps the ShopInfo default.
        if (!q.value(3).isNull())
            info.discount = q.value(3).toInt();
    }
    return info;
}

StoreSettings loadSettings(const QSqlDatabase &db)
{
    StoreSettings s;
    Sql q(db, QStringLiteral("SELECT backup_every,low_warning,autorun,zeromsg,add_rate,discount_policy FROM setting"
                             " ORDER BY rowid LIMIT 1"));
    q.exec();
    if (q.next()) {
        s.backupEvery = q.value(0).toInt();
        s.lowWarning = q.value(1).toInt();
        s.autorun = q.value(2).toBool();
        s.zeromsg = q.value(3).toBool();
        // A null add_rate keeps the default rate, and discount_policy is true for any nonzero
        // value.
        if (!q.value(4).isNull())
            s.addRate = q.value(4).toInt();
        s.discountPolicy = q.value(5).toInt() != 0;
    }
    // The expiry options come from expiry::load whether or not a settings row exists.
    const expiry::Settings e = expiry::load(db);
    s.expiredRefuse = e.refuse;
    s.nearExpiryDays = e.nearDays;
    return s;
}

void saveShopInfo(const QSqlDatabase &db, const ShopInfo &info)
{
    const bool exists = hasRow(db, QStringLiteral("SELECT count(*) FROM shop_info"));
    // Only the lowest-rowid row is updated; any later rows stay as they are.
    Sql q(db, exists ? QStringLiteral("UPDATE shop_info SET shop_name=:n,print_title=:t,welcome_str=:w,discount=:d"
                                      " WHERE rowid=(SELECT min(rowid) FROM shop_info)")
                     : QStringLiteral("INSERT INTO shop_info(shop_name,print_title,welcome_str,discount) VALUES(:n,:t,:w,:d)"));
    q.bind(QStringLiteral(":n"), info.shopName)
        .bind(QStringLiteral(":t"), info.printTitle)
        .bind(QStringLiteral(":w"), info.welcome)
        .bind(QStringLiteral(":d"), info.discount)
        .exec();
}

void saveSettings(const QSqlDatabase &db, const StoreSettings &s)
{
    const bool exists = hasRow(db, QStringLiteral("SELECT count(*) FROM setting"));
    Sql q(db, exists ? QStringLiteral("UPDATE setting SET backup_every=:b,low_warning=:l,autorun=:a,zeromsg=:z,add_rate=:r,"
                                      "discount_policy=:p WHERE rowid=(SELECT min(rowid) FROM setting)")
                     : QStringLiteral("INSERT INTO setting(backup_every,low_warning,autorun,zeromsg,add_rate,discount_policy)"
                                      " VALUES(:b,:l,:a,:z,:r,:p)"));
    q.bind(QStringLiteral(":b"), s.backupEvery)
        .bind(QStringLiteral(":l"), s.lowWarning)
        .bind(QStringLiteral(":a"), s.autorun ? 1 : 0)
        .bind(QStringLiteral(":z"), s.zeromsg ? 1 : 0)
        .bind(QStringLiteral(":r"), s.addRate)
        .bind(QStringLiteral(":p"), s.discountPolicy ? 1 : 0)
        .exec();
    // This second statement targets the same first row, which exists by now whether it was just
    // updated or just inserted. The day count is clamped to 0..kMaxNearDays.
    Sql(db, QStringLiteral("UPDATE setting SET expired_refuse=:e,near_expiry_days=:n WHERE rowid=(SELECT min(rowid) FROM setting)"))
        .bind(QStringLiteral(":e"), s.expiredRefuse ? 1 : 0)
        .bind(QStringLiteral(":n"), qBound(0, s.nearExpiryDays, expiry::kMaxNearDays))
        .exec();
}

void saveShopAndSettings(const QSqlDatabase &db, const ShopInfo &info, const StoreSettings &s)
{
    // Both saves run inside one Transaction that is committed only after both return, so an
    // exception from either one skips the commit.
    Transaction tx(db);
    saveShopInfo(db, info);
    saveSettings(db, s);
    tx.commit();
}

void saveBackupEvery(const QSqlDatabase &db, int every)
{
    // These values are used only when no row exists, so an inserted row gets the loaded defaults
    // and expiry options plus the new interval.
    StoreSettings s = loadSettings(db);
    s.backupEvery = every;
    Transaction tx(db);
    if (hasRow(db, QStringLiteral("SELECT count(*) FROM setting")))
        Sql(db, QStringLiteral("UPDATE setting SET backup_every=:b WHERE rowid=(SELECT min(rowid) FROM setting)"))
            .bind(QStringLiteral(":b"), every)
            .exec();
    else
        saveSettings(db, s);
    tx.commit();
}

QString customReceiptPath()
{
    return appDir() + QStringLiteral("小票自定义.txt");
}

QStringList loadCustomReceipt()
{
    QFile f(customReceiptPath());
    // A missing or unreadable file gives an empty list.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = ansi::decode(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Drops one trailing newline so that text written by saveCustomReceipt round-trips:
    // "a\r\nb\r\n" becomes [a, b], not [a, b, empty].
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

bool saveCustomReceipt(const QStringList &lines)
{
    QSaveFile f(customReceiptPath());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += ansi::encode(line) + "\r\n";
    f.write(bytes);
    // The file is replaced only if commit succeeds, and that result is what the caller sees.
    return f.commit();
}

QByteArray testReceipt(const QString &operatorName, const QDateTime &now, const QLocale &locale)
{
    const QString rule(32, QLatin1Char('-'));
    const QString title = QStringLiteral("购物清单");
    // Lines are laid out for a 32-column receipt. The title is centred with (32 - width) / 2
    // leading spaces, so a title 8 columns wide gets 12.
    const QStringList lines = {
        QString((32 - ansi::width(title)) / 2, QLatin1Char(' ')) + title,
        rule,
        QStringLiteral("收银员:") + ansi::padRight(operatorName, 6) + QStringLiteral("单号:10000000000000"),
        QStringLiteral("日期:") + now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("   时间:")
            + now.time().toString(QStringLiteral("hh:mm:ss")),
        rule,
        QStringLiteral("商品名称        数量  单价  金额"),
        QStringLiteral("测试打印           1  1.00  1.00"),
        QStringLiteral("测试打印2          2 10.00 20.00"),
        rule,
        QStringLiteral("合计:") + ansi::padLeft(QStringLiteral("￥21.00"), 9),
        QStringLiteral("实收:") + ansi::padLeft(QStringLiteral("0"), 9) + QStringLiteral("   会员卡:") + QString(8, QLatin1Char(' ')),
        QStringLiteral("现金:") + ansi::padLeft(FormatMoney(Money(), locale), 9) + QStringLiteral("   找补:")
            + ansi::padLeft(QStringLiteral("0.00"), 9),
        QStringLiteral(" "),
    };
    QByteArray out;
    for (const QString &line : lines)
        out += ansi::encode(line) + "\r\n";
    // The drawer pulse bytes follow the text on a line of their own.
    out += printerport::drawerPulse() + "\r\n";
    return out;
}

}  // namespace backdesk
