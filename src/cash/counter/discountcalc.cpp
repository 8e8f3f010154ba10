/*
 * Works out the discount dialog's three linked values: the rate, the discount amount and the real
 * money to charge. It starts from a base that may be discounted and a fixed part that is always
 * charged, and at the end writes a confirmed discount into the sale. A DiscountCalc is built by
 * forWholeSale or forLine and then given its rounding flags. Each dialog event passes field texts
 * to rateKeyUp, rateExit, amountChanged, roundingToggled or realExit, which return texts to show
 * and keep m_rate and m_mode in step. confirm checks again whichever field was typed last and
 * returns the rate and real money that ApplyWholeSaleDiscount or ApplyLineDiscount then store.
 */
#include "cash/counter/discountcalc.h"

#include "common/moneytext.h"

Money Rate::apply(Money m) const
{
    // Dividing once by den × 100 keeps a fractional rate from being rounded first: rate 85/1 on
    // 200.00 gives 200.00 × 85 / 100 = 170.00.
    return m.mulDiv(num, den * 100);
}

bool Rate::below(int percent) const
{
    // Cross-multiplies instead of dividing, which holds only because den > 0: 17/2 (8.5) below 9
    // is 17 < 18, so true.
    return num < qint64(percent) * den;
}

QString Rate::text() const
{
    // A rate of 171/2 (85.5) is written as 86.
    return QString::number(divRound(num, den, Money::Rounding::HalfUp));
}

DiscountCalc DiscountCalc::forWholeSale(const Sale &sale, int minDiscount)
{
    DiscountCalc c;
    c.m_base = sale.receivable - sale.nonDiscountable;
    c.m_fixed = sale.nonDiscountable;
    c.m_minDiscount = minDiscount;
    return c;
}

std::optional<DiscountCalc> DiscountCalc::forLine(const Sale &sale, int index, int minDiscount)
{
    if (index < 0 || index >= sale.lines.size() || !sale.lines[index].ifdis)
        return std::nullopt;
    DiscountCalc c;
    c.m_base = sale.lines[index].price * sale.lines[index].quantity;
    c.m_minDiscount = minDiscount;
    c.m_line = index;
    return c;
}

QString DiscountCalc::initialRateText(const Sale &sale, bool discountPolicy)
{
    return (discountPolicy && !sale.disRate.isEmpty()) ? sale.disRate : QString();
}

Money DiscountCalc::round(Money m) const
{
    return RoundMoney(m, m_halfUp, m_drop);
}

Money DiscountCalc::DiscountedAmount(const QString &rateText) const
{
    Rate r = m_rate;
    const QString t = rateText.trimmed();
    if (!t.isEmpty()) {
        bool ok = false;
        const int n = t.toInt(&ok);
        // An empty text keeps the dialog's rate, and text that is not an integer counts as 100
        // (full price); "85" on a base of 200.00 gives 170.00 before rounding.
        r = Rate::whole(ok ? n : 100);
    }
    return round(r.apply(m_base));
}

DiscountCalc::RateKeyUp DiscountCalc::rateKeyUp(const QString &rateText) const
{
    RateKeyUp out;
    const QString t = rateText.trimmed();
    bool ok = false;
    const int r = t.toInt(&ok);
    if (!ok || r < 0 || r > 100)
        return out;
    // "10" may still become 100: it is checked on confirming. "0" gives the
    // goods away (printed "*赠"), which the lowest discount does not forbid.
    if (r < m_minDiscount && t.size() >= 2 && t != QStringLiteral("10")) {
        // With a lowest discount of 80, "75" and "05" are refused here, while "7" and "10" are
        // not.
        out.refused = true;
        return out;
    }
    // The amount is what the rate takes off: base 200.00 at "85" shows 30.00.
    out.amountText = moneyPlain(m_base - DiscountedAmount(t));
    // The untrimmed text is compared, and the whole unrounded base becomes the discount.
    if (rateText == QStringLiteral("0")) {
        out.amountText = moneyPlain(m_base);
        out.focusOk = true;
    }
    return out;
}

void DiscountCalc::rateExit(const QString &rateText)
{
    const QString t = rateText.trimmed();
    if (t.isEmpty()) {
        // In amount mode amountChanged derives m_rate from each amount; the rate kept so far is
        // left unchanged here.
        m_mode = Mode::AmountTyped;
        return;
    }
    m_mode = Mode::RateTyped;
    bool ok = false;
    const int r = t.toInt(&ok);
    // In rate mode later amount changes no longer overwrite m_rate.
    m_rate = Rate::whole(ok ? r : 100);
}

namespace {

// The number as a plain text without trailing zeros ("100", "12.3").
QString plainNumber(Money m)
{
    QString s = m.toPlain(4);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

// Integer part of (base - a) / base x 100 + 0.5: the whole rate of an amount.
Rate wholeRateOfAmount(Money base, Money a)
{
    // Both sides are doubled so the +0.5 stays integral: base 200.00 with amount 31.00 gives (169
    // × 200 + 200) / 400 = 85 from an exact 84.5. Both callers pass only a nonzero base.
    qint64 num = (base - a).raw() * 200 + base.raw();
    qint64 den = base.raw() * 2;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return Rate::whole(divRound(num, den, Money::Rounding::TowardZero));
}

}  // namespace

DiscountCalc::AmountChange DiscountCalc::amountChanged(const QString &amountText)
{
    AmountChange out;
    const QString t = amountText.trimmed();
    if (t.isEmpty()) {
        out.action = AmountChange::SetReal;
        out.realText = plainNumber(m_base + m_fixed);
        return out;
    }
    const std::optional<Money> a = Money::parse(t);
    if (!a)
        return out;
    // Past any sale: cleared like any amount larger than the sale.
    if (!a->isInputSized()) {
        out.action = AmountChange::ClearAmountAndRate;
        return out;
    }
    const Money real = m_base - *a + m_fixed;
    // A discount larger than its base would charge the other lines less
    // than their price: refused like a negative real money.
    if (*a > m_base || *a < Money()) {
        out.action = AmountChange::ClearAmountAndRate;
        return out;
    }
    // In rate mode the amount was written from the rate, so the exact m_rate stays.
    if (m_mode == Mode::AmountTyped) {
        if (m_base.isZero())
            return out;
        m_rate = wholeRateOfAmount(m_base, *a);
    }
    // The amount is at most the base, so real is at least the fixed part; any negative real still
    // clears both fields.
    if (real >= Money()) {
        out.action = AmountChange::SetReal;
        out.realText = moneyPlain(round(real));
    } else {
        out.action = AmountChange::ClearAmountAndRate;
    }
    return out;
}

std::optional<QString> DiscountCalc::roundingToggled(const QString &amountText) const
{
    const std::optional<Money> a = Money::parse(amountText.trimmed());
    if (!a || !a->isInputSized() || m_base - *a <= Money())
        return std::nullopt;
    return moneyPlain(round(m_base - *a + m_fixed));
}

DiscountCalc::RealExit DiscountCalc::realExit(const QString &realText)
{
    RealExit out;
    const QString t = realText.trimmed();
    if (t.isEmpty())
        return out;
    const std::optional<Money> real = Money::parse(t);
    if (!real) {
        out.result = RealExit::NotANumber;
        return out;
    }
    if (!real->isInputSized()) {
        out.result = RealExit::TooLarge;
        return out;
    }
    out.text = moneyPlain(*real);
    Rate r = Rate::whole(100);
    if (m_base > Money())
        r = Rate{(*real - m_fixed).raw() * 100, m_base.raw()};
    if (r.below(m_minDiscount)) {
        // The refused rate is not kept for a later confirmation.
        out.result = RealExit::TooLow;
        return out;
    }
    m_rate = r;
    out.result = RealExit::Ok;
    return out;
}

DiscountCalc::Confirmation DiscountCalc::confirm(const QString &rateText, const QString &amountText,
                                                 const QString &realText, Field lastTyped)
{
    Confirmation out;
    const QString amountT = amountText.trimmed();
    if (amountT.isEmpty())
        return out;  // nothing to apply
    const std::optional<Money> a = Money::parse(amountT);
    if (!a) {
        out.result = Confirmation::AmountNotANumber;
        return out;
    }
    const std::optional<Money> real = Money::parse(realText.trimmed());
    if (!real) {
        out.result = Confirmation::RealNotANumber;
        return out;
    }
    Rate rate = m_rate;
    switch (lastTyped) {
    case Field::Real:
        // As leaving the field: the rate the real money gives.
        rate = m_base > Money() ? Rate{(*real - m_fixed).raw() * 100, m_base.raw()} : Rate::whole(100);
        if (rate.below(m_minDiscount) || rate.below(0) || *real < Money()) {
            out.result = Confirmation::RateTooLow;
            return out;
        }
        break;
    case Field::Amount:
        if (*a > m_base || *a < Money()) {
            out.result = Confirmation::AmountTooHigh;
            return out;
        }
        // The exact share of the base still paid must reach the minimum.
        if (m_base > Money() && Rate{(m_base - *a).raw() * 100, m_base.raw()}.below(m_minDiscount)) {
            out.result = Confirmation::RateTooLow;
            return out;
        }
        // The exact check comes first because this whole rate rounds up: with a lowest discount of
        // 85, amount 31.00 on 200.00 is 84.5 and refused, though it would round to 85.
        if (m_base > Money())
            rate = wholeRateOfAmount(m_base, *a);
        break;
    case Field::Rate: {
        const QString t = rateText.trimmed();
        if (!t.isEmpty()) {
            bool ok = false;
            const int n = t.toInt(&ok);
            rate = Rate::whole(ok ? n : 100);
        }
        const bool gift = t == QStringLiteral("0");  // the goods given away, as typed
        // Only a typed "0" skips the lowest discount; below(0) still refuses any negative rate.
        if ((!gift && rate.below(m_minDiscount)) || rate.below(0)) {
            out.result = Confirmation::RateTooLow;
            return out;
        }
        break;
    }
    }
    // Whatever was typed, nothing is charged below zero.
    if (*real < Money()) {
        out.result = Confirmation::RateTooLow;
        return out;
    }
    // Every refusal returns before this, so m_rate changes only on Apply.
    m_rate = rate;
    out.result = Confirmation::Apply;
    out.rate = rate;
    out.realMoney = *real;
    return out;
}

bool ApplyWholeSaleDiscount(Sale &sale, const Rate &rate, Money realMoney)
{
    const QString percent = rate.text();
    for (SaleLine &l : sale.lines) {
        if (l.ifdis) {
            l.discountPercent = percent;
            // Each line is priced at the rate on its own, so the line totals can miss the real
            // money by rounding.
            l.lineTotal = rate.apply(l.price * l.quantity).toCents();
        } else {
            l.discountPercent = QStringLiteral("100");
        }
    }
    RecalcTotals(sale);
    if (sale.lines.size() == 1)
        sale.lines[0].lineTotal = realMoney.toCents();
    sale.realMoney = realMoney.toCents();
    Money sum;
    for (const SaleLine &l : sale.lines)
        sum += l.lineTotal;
    // The lines are adjusted only when their sum misses the real money.
    if (sum != sale.realMoney)
        SpreadRoundingDifference(sale);
    const QString tendered = sale.tendered.trimmed();
    if (!tendered.isEmpty() && tendered != QStringLiteral("0")) {
        SetChange(sale, MoneyFromText(tendered) - sale.realMoney);
        return false;
    }
    return true;
}

void ApplyLineDiscount(Sale &sale, int index, const Rate &rate, Money realMoney)
{
    if (index < 0 || index >= sale.lines.size())
        return;
    sale.lines[index].discountPercent = rate.text();
    sale.lines[index].lineTotal = realMoney.toCents();
    Money sum;
    for (const SaleLine &l : sale.lines)
        sum += l.lineTotal;
    // No spreading here: the sale's real money is simply the sum of all line totals.
    sale.realMoney = sum;
}
