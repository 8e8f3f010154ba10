#pragma once

#include "cash/counter/sale.h"
#include "store/money.h"

#include <QString>
#include <optional>

// A price percentage; a real money typed in the discount dialog makes it a
// fraction, so it is kept as num/den (den > 0), never as a double.
struct Rate {
    qint64 num = 100;
    qint64 den = 1;
    static Rate whole(qint64 percent) { return Rate{percent, 1}; }
    // m x rate / 100 at the store's precision.
    Money apply(Money m) const;
    bool below(int percent) const;
    // Whole percent, half away from zero ("%.0f").
    QString text() const;
};

// The arithmetic of the discount dialog. The dialog hands in its fields'
// texts on each event and writes back what comes out.
class DiscountCalc {
public:
    enum class Mode { None, RateTyped, AmountTyped };

    // The whole sale: base = receivable - nonDiscountable, fixed part =
    // nonDiscountable.
    static DiscountCalc forWholeSale(const Sale &sale, int minDiscount);
    // One line: base = its list price x quantity, no fixed part. Nothing when
    // the line may not be discounted (show kNoDiscountText) or is no line.
    static std::optional<DiscountCalc> forLine(const Sale &sale, int index, int minDiscount);

    // The rate the dialog starts with: the attached member's discount when
    // the points policy is on, else empty.
    static QString initialRateText(const Sale &sale, bool discountPolicy);

    Money base() const { return m_base; }
    Money fixedPart() const { return m_fixed; }
    Rate rate() const { return m_rate; }
    Mode mode() const { return m_mode; }
    bool isLine() const { return m_line >= 0; }
    int line() const { return m_line; }
    void setRounding(bool halfUp, bool drop) { m_halfUp = halfUp; m_drop = drop; }

    // What is still to pay on the base at the rate typed (the dialog's rate
    // when the text is empty, 100 when it is not a number), rounded as ticked.
    Money DiscountedAmount(const QString &rateText) const;

    // A key typed in the rate field was released (0 to 100, up to three
    // characters). Two or more characters below the lowest discount are
    // refused at once, except "10" (on its way to 100); a one-digit rate is
    // only refused when the dialog is confirmed, and "0" (the goods given
    // away) never. Every rate that is not refused gives its discount amount,
    // so the amount always belongs to the rate shown.
    struct RateKeyUp {
        bool refused = false;              // below the lowest discount: empty both fields
        std::optional<QString> amountText; // new discount amount text
        bool focusOk = false;              // rate "0": the whole base given away
    };
    RateKeyUp rateKeyUp(const QString &rateText) const;
    void rateExit(const QString &rateText);

    struct AmountChange {
        enum Action { Unchanged, SetReal, ClearAmountAndRate } action = Unchanged;
        QString realText;
    };
    AmountChange amountChanged(const QString &amountText);
    // A rounding box was ticked or unticked: the new real money text, if any.
    std::optional<QString> roundingToggled(const QString &amountText) const;

    struct RealExit {
        enum Result { Ok, Empty, NotANumber, TooLow, TooLarge } result = Empty;
        QString text;  // the real money rewritten with two decimals
    };
    RealExit realExit(const QString &realText);

    // Confirming ("确认", or Enter in the real money field): the lowest
    // discount holds whichever field the cashier typed last, a discount never
    // exceeds its base, and nothing is ever charged below zero. The rate
    // written into the lines is the one the real money comes from.
    enum class Field { Rate, Amount, Real };
    struct Confirmation {
        enum Result { Apply, Nothing, RateTooLow, AmountTooHigh, AmountNotANumber, RealNotANumber } result = Nothing;
        Rate rate;
        Money realMoney;
    };
    Confirmation confirm(const QString &rateText, const QString &amountText, const QString &realText,
                         Field lastTyped);

private:
    Money round(Money m) const;
    Money m_base;
    Money m_fixed;
    Rate m_rate;
    Mode m_mode = Mode::None;
    int m_minDiscount = 0;
    int m_line = -1;
    bool m_halfUp = false;
    bool m_drop = false;
};

inline const QString kNoDiscountText = QStringLiteral("本商品不打折。");
inline const QString kRealMoneyTooLargeText = QStringLiteral("实收金额不能超过99999999.99元，请修改");
inline const QString kRateTooLowText = QStringLiteral("折扣过低，系统不允许，请修改");
inline const QString kRateFromPolicyText = QStringLiteral("说明：已根据积分政策自动设置折扣率");
inline const QString kAmountTooHighText = QStringLiteral("折扣金额不能大于可打折的金额，请修改");
inline const QString kAmountInvalidText = QStringLiteral("折扣金额不是有效的数字，请修改");

// Confirming a whole-sale discount: every discountable line at the rate, the
// others marked 100, RecalcTotals, a single line takes the real money, the
// lines spread to match it. Returns true when nothing is tendered yet (the
// focus goes to the tendered field), false when the change was recomputed.
bool ApplyWholeSaleDiscount(Sale &sale, const Rate &rate, Money realMoney);
// Confirming a single-line discount: the line takes the rate and the real
// money; the sale's real money becomes the sum of the line totals.
void ApplyLineDiscount(Sale &sale, int index, const Rate &rate, Money realMoney);
