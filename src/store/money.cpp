/*
 * Rounds and formats Money amounts held as integers of ten-thousandths of a yuan, without floating
 * point. divRound is the rounding rule for 64-bit quotients, and roundToStep, the counter's
 * roundings and toPlain build on it. divRound128 repeats the rule for mulDiv's 128-bit product and
 * throws MoneyOverflow when the result won't fit. parse reads decimal text straight into units.
 */
#include "store/money.h"

#include <algorithm>
#include <limits>

// Integer division truncates toward zero, so q is already the TowardZero result; twice the
// remainder against b picks the rest. Example, 25/10: q 2, remainder 5, an exact half, so HalfEven
// keeps 2 and HalfUp gives 3; -25/10 gives -3 under HalfUp.
qint64 divRound(qint64 a, qint64 b, Money::Rounding r)
{
    qint64 q = a / b;
    qint64 rem = a % b;
    if (rem == 0 || r == Money::Rounding::TowardZero)
        return q;
    const bool negative = (rem < 0);
    const qint64 absRem = negative ? -rem : rem;
    const qint64 twice = absRem * 2;
    bool away = false;
    if (twice > b)
        away = true;
    else if (twice == b)
        away = (r == Money::Rounding::HalfUp) || (q % 2 != 0);
    if (away)
        q += negative ? -1 : 1;
    return q;
}

static qint64 divRound128(__int128 a, qint64 b, Money::Rounding r)
{
    __int128 q = a / b;
    const __int128 rem = a % b;
    if (rem != 0 && r != Money::Rounding::TowardZero) {
        const bool negative = rem < 0;
        const __int128 twice = (negative ? -rem : rem) * 2;
        if (twice > b || (twice == b && (r == Money::Rounding::HalfUp || q % 2 != 0)))
            q += negative ? -1 : 1;
    }
    if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
        throw MoneyOverflow();
    return static_cast<qint64>(q);
}

Money Money::mulDiv(qint64 num, qint64 den, Rounding r) const
{
    // The 128-bit product lets a large amount times num overflow nothing before the division; only
    // the quotient must fit.
    return Money(divRound128(static_cast<__int128>(m_v) * num, den, r));
}

Money Money::roundToStep(qint64 step, Rounding r) const
{
    const qint64 q = divRound(m_v, step, r);
    qint64 out = 0;
    if (__builtin_mul_overflow(q, step, &out))
        throw MoneyOverflow();
    return Money(out);
}

Money Money::roundHalfUpTenth() const
{
    // 50 units are 0.005 yuan and 1000 are 0.1. Example: 12.345 gives 123500, an exact half of
    // 123.5 tenths, so it goes to even 124, which is 12.40.
    return (*this + Money(50)).roundToStep(1000, Rounding::HalfEven);
}

Money Money::dropSmallChange() const
{
    return roundToStep(kScale, Rounding::TowardZero);
}

QString Money::toPlain(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    qint64 step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    const qint64 v = divRound(m_v, step, Rounding::HalfUp);
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const bool neg = v < 0;
    // Negating v+1 keeps the most negative value from overflowing.
    const quint64 a = neg ? quint64(-(v + 1)) + 1 : quint64(v);
    QString s = QString::number(a / quint64(scale));
    if (decimals > 0)
        s += QLatin1Char('.') + QStringLiteral("%1").arg(a % quint64(scale), decimals, 10, QLatin1Char('0'));
    return neg ? QLatin1Char('-') + s : s;
}

std::optional<Money> Money::parse(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool neg = false;
    if (text.front() == u'-' || text.front() == u'+') {
        neg = text.front() == u'-';
        text = text.mid(1);
    }
    __int128 whole = 0;
    int digits = 0;
    qsizetype i = 0;
    // isDigit also accepts non-ASCII digits, hence the code-point check.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i, ++digits) {
        whole = whole * 10 + (text[i].unicode() - '0');
        // Bounds whole so that whole times kScale still fits.
        if (whole > std::numeric_limits<qint64>::max() / kScale)
            return std::nullopt;
    }
    // Fraction: keep five digits so the fourth can be rounded, remember the rest.
    qint64 frac = 0;
    int fracDigits = 0;
    bool tail = false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i, ++digits) {
            if (fracDigits < 5) {
                frac = frac * 10 + (text[i].unicode() - '0');
                ++fracDigits;
            } else if (text[i] != u'0') {
                tail = true;
            }
        }
    }
    if (i != text.size() || digits == 0)
        return std::nullopt;
    while (fracDigits < 5) {
        frac *= 10;
        ++fracDigits;
    }
    qint64 units = frac / 10;
    const int fifth = int(frac % 10);
    // Example: ".12345" gives 1234 (even, stays); ".12355" gives 1236; ".123451" sets tail and
    // gives 1235.
    if (fifth > 5 || (fifth == 5 && (tail || units % 2 != 0)))
        ++units;
    const __int128 total = whole * kScale + units;
    if (total > std::numeric_limits<qint64>::max())
        return std::nullopt;
    const qint64 v = static_cast<qint64>(total);
    return Money(neg ? -v : v);
}
