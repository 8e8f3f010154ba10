/*
 * Computes the stock valuation per category and its margins, formats margins, and writes or
 * deletes stock-change records. Money is summed as raw integer units with overflow checks; margins
 * are rounded hundredths of a percent. addStockChange runs its lookup, stock update, record insert
 * and journal entry inside one Transaction and commits only after all four. stockValuation and
 * stockValuationTotals both call stockValuationWithTotals, so each call reads the goods table
 * once.
 */
#include "backdesk/goods/stockcore.h"

#include "store/journal.h"

#include <map>

namespace goods {

qint64 marginHundredths(Money cost, Money retail)
{
    if (retail.isZero())
        return 0;
    // (retail - cost) * 10000 / retail, in hundredths of a percent.
    const __int128 num = static_cast<__int128>((retail - cost).raw()) * 10000;
    const __int128 den = retail.raw();
    // The quotient is rounded on magnitudes and the sign is put back afterwards, so halves round
    // away from zero: -2.5 becomes -3.
    const bool neg = (num < 0) != (den < 0);
    const __int128 a = num < 0 ? -num : num;
    const __int128 b = den < 0 ? -den : den;
    __int128 q = a / b;
    // Rounds up when twice the remainder reaches the divisor. For example, a = 2 and b = 3 give q
    // = 0 and a remainder of 2; since 4 >= 3, q becomes 1.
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
    // The whole and fraction parts are formatted separately, and the fraction is padded to two
    // digits: -505 becomes "-5.05".
    return (neg ? QStringLiteral("-") : QString()) + whole(a / 100) + point
           + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString marginText(qint64 hundredths)
{
    // Plain digits with no grouping: 123456 becomes "1234.56%".
    return hundredthsText(hundredths, QLatin1Char('.'), [](qint64 w) { return QString::number(w); })
           + QLatin1Char('%');
}

QString marginFooterText(qint64 hundredths, const QLocale &locale)
{
    QLocale grouping = locale;
    // A copy with the default options, so group separators appear even if the caller's locale
    // omits them. In English, 123456789 becomes "1,234,567.89%".
    grouping.setNumberOptions(QLocale::DefaultNumberOptions);
    const QString point = locale.decimalPoint();
    // Only the first character of the decimal point is used; an empty point falls back to '.'.
    return hundredthsText(hundredths, point.isEmpty() ? QLatin1Char('.') : point.at(0),
                          [&](qint64 w) { return grouping.toString(w); })
           + QLatin1Char('%');
}

Valuation stockValuationWithTotals(const QSqlDatabase &db)
{
    // One scan of the table, added up here by category: the engine would
    // sort every item with stock by its category first (or walk the category
    // index and look each row up), several times the cost of the scan. The
    // unary plus keeps the stock index out. Categories in the order of their
    // stored text (bytes), Null first, on every engine.
    struct Sums {
        qint64 quantity = 0;
        qint64 cost = 0;
        qint64 retail = 0;
    };
    const auto add = [](qint64 &to, qint64 v) {
        // An overflowing sum throws a StoreError instead of wrapping, so callers handle it like
        // any store failure.
        if (__builtin_add_overflow(to, v, &to))
            throw StoreError(StoreError::Kind::Other, QStringLiteral("integer overflow"));
    };
    const auto product = [](qint64 a, qint64 b) {
        qint64 p = 0;
        if (__builtin_mul_overflow(a, b, &p))
            throw StoreError(StoreError::Kind::Other, QStringLiteral("integer overflow"));
        return p;
    };
    // A Null category and an empty-text category are separate keys, even though both end up with
    // an empty className.
    std::map<std::pair<bool, QByteArray>, Sums> byClass;  // (not Null, name)
    forEachRow(db, QStringLiteral("SELECT class_name, bamount, costprice, price FROM goods WHERE +bamount>0"), {},
               [&](const RowView &r) {
                   const QVariant name = r.value(0);
                   Sums &s = byClass[{!name.isNull(), name.isNull() ? QByteArray() : r.utf8(0).toByteArray()}];
                   const qint64 amount = r.integer(1);
                   add(s.quantity, amount);
                   add(s.cost, product(r.integer(2), amount));  // a Null price adds nothing
                   add(s.retail, product(r.integer(3), amount));
               });
    Valuation v;
    Sums all;
    // Rows come out in the map's key order. The grand sums are built from the category sums, with
    // the same overflow checks.
    for (const auto &[key, s] : byClass) {
        ValuationRow r;
        r.className = QString::fromUtf8(key.second);
        r.quantity = s.quantity;
        r.cost = Money::fromRaw(s.cost);
        r.retail = Money::fromRaw(s.retail);
        r.marginHundredths = marginHundredths(r.cost, r.retail);
        v.rows << r;
        add(all.quantity, s.quantity);
        add(all.cost, s.cost);
        add(all.retail, s.retail);
    }
    // The quantity total stays empty when no item has stock, and the page then leaves that footer
    // cell blank.
    if (!byClass.empty())
        v.totals.quantity = all.quantity;
    v.totals.cost = Money::fromRaw(all.cost);
    v.totals.retail = Money::fromRaw(all.retail);
    // The total margin is worked from the summed cost and retail, not as an average of the row
    // margins. Rows with cost 60 / retail 100 and cost 10 / retail 0 give 70 / 100, which is
    // 30.00%.
    v.totals.marginHundredths = marginHundredths(v.totals.cost, v.totals.retail);
    return v;
}

QList<ValuationRow> stockValuation(const QSqlDatabase &db)
{
    return stockValuationWithTotals(db).rows;
}

ValuationTotals stockValuationTotals(const QSqlDatabase &db)
{
    return stockValuationWithTotals(db).totals;
}

void addStockChange(const QSqlDatabase &db, const StockChange &c)
{
    // Every statement below runs in tx, and commit is the last step, after the journal entry.
    Transaction tx(db, Transaction::Refused::EndAction);
    // The code as typed, in whatever case: the change goes to the goods item on file.
    Sql was(db, QStringLiteral("SELECT bamount,name,barcode FROM goods WHERE upper(barcode)=upper(:b)"
                               " ORDER BY CASE WHEN barcode=:same THEN 0 ELSE 1 END, rowid LIMIT 1"));
    // The same code is bound twice. :b matches any case; :same puts an exact-case match first,
    // then the lowest rowid. With "AB1" and "ab1" both on file, typing "ab1" picks "ab1".
    was.bind(QStringLiteral(":b"), c.barcode).bind(QStringLiteral(":same"), c.barcode).exec();
    const bool found = was.next();
    const qint64 before = found ? was.value(0).toLongLong() : 0;
    const QString name = found ? was.value(1).toString() : QString();
    // The stored code is used from here on, so the update and the record match the goods row
    // exactly. When nothing is found, the typed code is kept and the stock before the change is
    // unknown.
    const QString barcode = found ? was.value(2).toString() : c.barcode;
    // The lookup is finished before the same table is written.
    was.finish();
    // Subtracts the amount, so a negative amount raises the stock. A code not on file matches no
    // row and changes nothing.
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
    // The text is trimmed, so a missing name or remark leaves no trailing space. The before and
    // after counts are filled only for a code on file: a stock of 10 and an amount of 3 record
    // "10" and "7".
    journal::record(db, {journal::kStockChange,
                         QStringLiteral("%1 %2：库存异动（%3）%4").arg(barcode, name, c.reason, c.remark).trimmed(),
                         found ? QString::number(before) : QString(),
                         found ? QString::number(before - c.amount) : QString(), QString()},
                    QDateTime::currentDateTime());
    tx.commit();
}

void deleteStockChange(const QSqlDatabase &db, qint64 changeId)
{
    // Only the record goes; the goods stock is not touched.
    Sql(db, QStringLiteral("DELETE FROM goodschange WHERE change_id=:id")).bind(QStringLiteral(":id"), changeId).exec();
}

QString goodsNameOf(const QSqlDatabase &db, const QString &barcode)
{
    // An empty code returns empty text without a query.
    if (barcode.isEmpty())
        return QString();
    // The same lookup order as addStockChange, so the name shown beside a code belongs to the item
    // a change would hit.
    Sql q(db, QStringLiteral("SELECT name FROM goods WHERE upper(barcode)=upper(:b)"
                             " ORDER BY CASE WHEN barcode=:same THEN 0 ELSE 1 END, rowid LIMIT 1"));
    q.bind(QStringLiteral(":b"), barcode).bind(QStringLiteral(":same"), barcode).exec();
    return q.next() ? q.value(0).toString() : QString();
}

}  // namespace goods
