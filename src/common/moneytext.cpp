/*
 * Converts Money to and from the shop's yuan texts and formats it for a locale.
 */
#include "common/moneytext.h"

#include <QDateTime>

Money MoneyFromText(const QString &text)
{
    QString t = text;
    // The yuan sign is expected at the front; commas are dropped as thousands separators, and
    // unparsable text gives a default Money.
    if (t.contains(kYuanSign))
        t.remove(0, 1);
    t.remove(QLatin1Char(','));
    return Money::parse(t).value_or(Money());
}

QString moneyYuan(Money m)
{
    const QString plain = m.toPlain(2);
    // The minus goes before the sign: if plain is "-12.50", the result is "-￥12.50".
    return plain.startsWith(QLatin1Char('-')) ? QStringLiteral("-") + kYuanSign + plain.mid(1) : kYuanSign + plain;
}

QString moneyPlain(Money m)
{
    return m.toPlain(2);
}

QString moneyHash(Money m)
{
    QString plain = m.toPlain(2);
    const bool neg = plain.startsWith(QLatin1Char('-'));
    if (neg)
        plain.remove(0, 1);
    // Example: "0.50" becomes "￥.50" and "-0.50" becomes "-￥.50".
    if (plain.startsWith(QStringLiteral("0.")))
        plain.remove(0, 1);
    return (neg ? QStringLiteral("-") : QString()) + kYuanSign + plain;
}

QString FormatMoney(Money m, const QLocale &locale)
{
    // A C or POSIX system locale knows no currency: show the shop's own.
    if (locale.language() == QLocale::C || locale.currencySymbol(QLocale::CurrencySymbol).isEmpty())
        return FormatMoney(m, QLocale(QLocale::Chinese, QLocale::China));
    const Money cents = m.toCents();
    const bool neg = cents.raw() < 0;
    const qint64 absRaw = neg ? -cents.raw() : cents.raw();
    QLocale grouping = locale;
    // Default options keep group separators on even if the given locale omits them.
    grouping.setNumberOptions(QLocale::DefaultNumberOptions);
    // Works from whole cents: whole units are absRaw / kScale, grouped by the locale, and the
    // cents are the remainder shown as two digits.
    QString number = grouping.toString(absRaw / Money::kScale) + locale.decimalPoint()
                     + QStringLiteral("%1").arg((absRaw % Money::kScale) / Money::kCent, 2, 10, QLatin1Char('0'));
    // Take the sign's place and symbol from the locale's own pattern for 1.
    QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    if (symbol == QStringLiteral("\u00A5") && locale.language() == QLocale::Chinese)
        symbol = kYuanSign;
    const QString one = locale.toString(1.0, 'f', 2);
    // The locale's pattern for ±1.00 shows where it puts the sign and the symbol. Its "1.00" is
    // replaced by the number, so an en_US "$1.00" becomes "$1,234.50".
    QString pattern = locale.toCurrencyString(neg ? -1.0 : 1.0, symbol, 2);
    const qsizetype at = pattern.indexOf(one);
    if (at < 0)
        return (neg ? QStringLiteral("-") : QString()) + symbol + number;
    return pattern.replace(at, one.size(), number);
}

QString SaleSerial(const QDateTime &moment)
{
    // "yyMMddhhmmss" has 12 digits; right(11) drops the first digit of the year.
    return moment.toString(QStringLiteral("yyMMddhhmmss")).right(11);
}
