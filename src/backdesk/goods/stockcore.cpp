#include "backdesk/goods/stockcore.h"

#include "store/journal.h"

namespace goods {

qint64 marginHundredths(Money cost, Money retail)
{
    if (retail.isZero())
        return 0;
    // (retail - cost) * 10000 / retail, in hundredths of a percent.
    const __int128 num = static_cast<__int128>((retail - cost).raw()) * 10000;
    const __int128 den = retail.raw();
    const bool neg = (num < 0) != (den < 0);
    const __int128 a = num < 0 ? -num : num;
    const __int128 b = den < 0 ? -den : den;
    __int128 q = a / b;
    if (2 * (a % b) >= b)
        ++q;
    return static_cast<qint64>(neg ? -q : q);
}

namespace {

// Hundredths as a decimal with two places; `whole` formats the whole part.
template <class WholeText>
QString hundredthsText(qint64 hundredths, QChar point, WholeText whole)
{
    const bool neg = hundredths < 0;
    const qint64 a = neg ? -hundredths : hundredths;
    return (neg ? QStringLiteral("-") : QString()) + whole(a / 100) + point
           + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString marginText(qint64 hundredths)
{
    return hundredthsText(hundredths, QLatin1Char('.'), [](qint64 w) { return QString::number(w); })
           + QLatin1Char('%');
}

QString marginFooterText(qint64 hundredths, const QLocale &locale)
{
    QLocale grouping = locale;
    grouping.setNumberOptions(QLocale::DefaultNumberOptions);
    const QString point = locale.decimalPoint();
    return hundredthsText(hundredths, point.isEmpty() ? QLatin1Char('.') : point.at(0),
                          [&](qint64 w) { return grouping.toString(w); })
           + QLatin1Char('%');
}

QList<ValuationRow> stockValuation(const QSqlDatabase &db)
{
    Sql q(db, QStringLiteral("SELECT class_name,sum(bamount),sum(costprice*bamount),sum(price*bamount)"
                             " FROM goods WHERE bamount>0 GROUP BY class_name ORDER BY class_name"));
    q.exec();
    QList<ValuationRow> out;
    while (q.next()) {
        ValuationRow r;
        r.className = q.value(0).toString();
        r.quantity = q.value(1).toLongLong();
        r.cost = q.money(2);
        r.retail = q.money(3);
        r.marginHundredths = marginHundredths(r.cost, r.retail);
        out << r;
    }
    return out;
}

ValuationTotals stockValuationTotals(const QSqlDatabase &db)
{
    // One scan of the table (the unary plus keeps the stock index out): the
    // index walk plus a row look-up for most items costs ten times as much.
    Sql q(db, QStringLiteral("SELECT sum(bamount),sum(costprice*bamount),sum(price*bamount) FROM goods WHERE +bamount>0"));
    q.exec();
    ValuationTotals t;
    if (q.next()) {
        if (!q.value(0).isNull())
            t.quantity = q.value(0).toLongLong();
        t.cost = q.money(1);
        t.retail = q.money(2);
        t.marginHundredths = marginHundredths(t.cost, t.retail);
    }
    return t;
}

void addStockChange(const QSqlDatabase &db, const StockChange &c)
{
    Transaction tx(db);
    // The code as typed, in whatever case: the change goes to the goods item on file.
    Sql was(db, QStringLiteral("SELECT bamount,name,barcode FROM goods WHERE upper(barcode)=upper(:b)"
                               " ORDER BY CASE WHEN barcode=:same THEN 0 ELSE 1 END, rowid LIMIT 1"));
    was.bind(QStringLiteral(":b"), c.barcode).bind(QStringLiteral(":same"), c.barcode).exec();
    const bool found = was.next();
    const qint64 before = found ? was.value(0).toLongLong() : 0;
    const QString name = found ? was.value(1).toString() : QString();
    const QString barcode = found ? was.value(2).toString() : c.barcode;
    was.query().finish();
    Sql(db, QStringLiteral("UPDATE goods SET bamount=bamount-:amount WHERE barcode=:barcode"))
        .bind(QStringLiteral(":amount"), c.amount)
        .bind(QStringLiteral(":barcode"), barcode)
        .exec();
    Sql(db, QStringLiteral("INSERT INTO goodschange(barcode,amount,reason,change_date,remark)"
                           " VALUES(:barcode,:amount,:reason,:date,:remark)"))
        .bind(QStringLiteral(":barcode"), barcode)
        .bind(QStringLiteral(":amount"), c.amount)
        .bind(QStringLiteral(":reason"), c.reason.isEmpty() ? QVariant() : QVariant(c.reason))
        .bind(QStringLiteral(":date"), c.date)
        .bind(QStringLiteral(":remark"), c.remark.isEmpty() ? QVariant() : QVariant(c.remark))
        .exec();
    journal::record(db, {journal::kStockChange,
                         QStringLiteral("%1 %2：库存异动（%3）%4").arg(barcode, name, c.reason, c.remark).trimmed(),
                         found ? QString::number(before) : QString(),
                         found ? QString::number(before - c.amount) : QString(), QString()},
                    QDateTime::currentDateTime());
    tx.commit();
}

void deleteStockChange(const QSqlDatabase &db, qint64 changeId)
{
    Sql(db, QStringLiteral("DELETE FROM goodschange WHERE change_id=:id")).bind(QStringLiteral(":id"), changeId).exec();
}

QString goodsNameOf(const QSqlDatabase &db, const QString &barcode)
{
    if (barcode.isEmpty())
        return QString();
    Sql q(db, QStringLiteral("SELECT name FROM goods WHERE upper(barcode)=upper(:b)"
                             " ORDER BY CASE WHEN barcode=:same THEN 0 ELSE 1 END, rowid LIMIT 1"));
    q.bind(QStringLiteral(":b"), barcode).bind(QStringLiteral(":same"), barcode).exec();
    return q.next() ? q.value(0).toString() : QString();
}

}  // namespace goods
