#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

// Thrown when a sum or product of money leaves what a Money can hold. Inputs
// are bounded (Money::kMaxInput) so a shop never meets it; windows that catch
// it say so in Chinese (kMoneyOverflowText) instead of storing a wrapped value.
class MoneyOverflow : public std::overflow_error {
public:
    MoneyOverflow() : std::overflow_error("money overflow") {}
};

inline const char16_t kMoneyOverflowText[] = u"金额超出可记录的范围，请检查输入的金额和数量。";

// An amount of money in ten-thousandths of a yuan (the store's currency
// precision). Stored in INTEGER columns in the same unit. Never converted
// from or to a floating-point value in a computation.
class Money {
public:
    static constexpr qint64 kScale = 10000;  // units per yuan
    static constexpr qint64 kCent = 100;      // units per fen

    // The largest amount a typed money box accepts: 99,999,999.99 yuan, far
    // beyond any price or receipt of a pharmacy and far below overflow.
    static constexpr qint64 kMaxInputRaw = 9'999'999'999 * kCent;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromYuan(qint64 yuan) { return Money(checkedMul(yuan, kScale)); }
    static constexpr Money fromFen(qint64 fen) { return Money(checkedMul(fen, kCent)); }

    // Reads a plain decimal ("12", "-3.5", ".25", " 7.125 "). More than four
    // decimals are rounded half to even. Anything else (empty, letters,
    // separators, overflow) gives nothing.
    static std::optional<Money> parse(QStringView text);

    constexpr qint64 raw() const { return m_v; }
    constexpr bool isZero() const { return m_v == 0; }
    // Within what a typed money box accepts (either sign).
    constexpr bool isInputSized() const { return m_v >= -kMaxInputRaw && m_v <= kMaxInputRaw; }

    // Checked: a result past 64 bits throws MoneyOverflow, never wraps.
    constexpr Money operator-() const { return Money(checkedSub(0, m_v)); }
    constexpr Money operator+(Money o) const { return Money(checkedAdd(m_v, o.m_v)); }
    constexpr Money operator-(Money o) const { return Money(checkedSub(m_v, o.m_v)); }
    constexpr Money &operator+=(Money o) { m_v = checkedAdd(m_v, o.m_v); return *this; }
    constexpr Money &operator-=(Money o) { m_v = checkedSub(m_v, o.m_v); return *this; }
    constexpr Money operator*(qint64 n) const { return Money(checkedMul(m_v, n)); }
    constexpr auto operator<=>(const Money &) const = default;

    enum class Rounding { HalfEven, HalfUp /* away from zero */, TowardZero };

    // this * num / den, rounded to the store's precision as asked. den > 0.
    Money mulDiv(qint64 num, qint64 den, Rounding r = Rounding::HalfEven) const;
    // Nearest multiple of `step` raw units, rounded as asked.
    Money roundToStep(qint64 step, Rounding r) const;

    // The counter's "末位四舍五入": (x + 0.005) to the nearest 0.1, an exact
    // half going to the even multiple.
    Money roundHalfUpTenth() const;
    // The counter's "自动抹零计算": integer part, fraction dropped toward zero.
    Money dropSmallChange() const;
    // Two decimals as shown on screen (half away from zero).
    Money toCents() const { return roundToStep(kCent, Rounding::HalfUp); }

    // "1234.50", "-0.05": `decimals` digits (0..4), half away from zero.
    QString toPlain(int decimals = 2) const;
    // Whole yuan part (toward zero) and the units under it.
    constexpr qint64 wholeYuan() const { return m_v / kScale; }

private:
    constexpr explicit Money(qint64 v) : m_v(v) {}
    static constexpr qint64 checkedAdd(qint64 a, qint64 b)
    {
        qint64 r = 0;
        if (__builtin_add_overflow(a, b, &r))
            throw MoneyOverflow();
        return r;
    }
    static constexpr qint64 checkedSub(qint64 a, qint64 b)
    {
        qint64 r = 0;
        if (__builtin_sub_overflow(a, b, &r))
            throw MoneyOverflow();
        return r;
    }
    static constexpr qint64 checkedMul(qint64 a, qint64 b)
    {
        qint64 r = 0;
        if (__builtin_mul_overflow(a, b, &r))
            throw MoneyOverflow();
        return r;
    }
    qint64 m_v = 0;
};

// Rounds a/b (b > 0) to an integer as asked. Shared by money and quantities.
qint64 divRound(qint64 a, qint64 b, Money::Rounding r);
