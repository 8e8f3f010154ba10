#pragma once

#include "cash/counter/saleline.h"
#include "store/money.h"

#include <QList>
#include <QString>

// The sale on the counter: its lines, the attached member, the rounding
// options and the totals and payment fields the main window shows. The window
// mirrors this state into its controls; every rule that changes it is here.
struct Sale {
    QList<SaleLine> lines;  // in the order they were added; one per barcode
    int current = -1;       // selected line, -1 for none

    // Member (the card dialog attaches one; recording or holding ends it).
    bool memberAttached = false;
    QString cardNo;          // cardNoEdit
    QString pointsText;      // addupEdit: pointsBefore as text, empty without member
    int pointsBefore = 0;    // addup - exchange when attached
    QString memberType;
    QString disRate;         // disRateEdit: the member discount, whole percent, or empty

    // "末位四舍五入" and "自动抹零计算" (cash.ini opt1, opt2).
    bool roundHalfUp = false;
    bool dropSmallChange = false;

    // Kept by RecalcTotals.
    Money listTotal;         // sum of quantity x price
    Money receivable;        // sum of quantity x charged unit price (totalMoneyEdit)
    Money realMoney;         // what the customer pays (realmoneyEdit)
    Money nonDiscountable;   // what a whole-sale discount leaves alone
    int itemCount = 0;

    // Payment fields as texts: receivemoneyEdit and changeMoneyEdit.
    QString tendered;
    QString change;

    int entryStage = 1;      // 1 entering goods, 2 taking payment, 3 ready to record

    bool isEmpty() const { return lines.isEmpty(); }
    // The member discount as a number: disRate, or 100 when empty or not a number.
    int memberDiscount() const;
};

// The sale's rounding options applied to one amount: first to one decimal
// half up when roundHalfUp, then dropping the fraction when dropSmallChange.
Money RoundMoney(Money m, bool roundHalfUp, bool dropSmallChange);

struct AddGoodsResult {
    bool stockWarning = false;  // the negative-stock warning is due
    QString statusText;         // barcode + "负库存！"
    QString message;            // "提示：此商品库存为n,请及时补充库存"
};

// Adds the goods row as a line, or raises the quantity of the line with its
// barcode (which keeps its unit, prices and split marking), selects it and
// runs RecalcTotals. zeroMsg is the setting that warns about goods whose
// whole-unit stock is 0 or less; the goods are added anyway.
AddGoodsResult AddGoodsLine(Sale &sale, const GoodsRow &goods, bool splitUnit, bool zeroMsg);

// Re-prices every line and refreshes the totals and the change; returns the
// item count. A discounted line keeps its total (scaled by quantity) while it
// has a discountPercent text and stays discountable; a member price wins
// while a member is attached; any other line is charged its full price.
int RecalcTotals(Sale &sale);

// Removes a line (Delete, "删除此商品") and recalculates. Out of range: nothing.
void RemoveLine(Sale &sale, int index);

// The change field takes a value: a negative change empties the tendered
// and the change fields instead.
void SetChange(Sale &sale, Money change);

// Rounds every line total to one decimal (to a whole yuan when
// dropSmallChange is on) and puts what is left over to the real money on the
// line with the largest total, so the lines add up to what is paid.
void SpreadRoundingDifference(Sale &sale);

struct MemberCard {
    QString cardId;
    QString name;
    int points = 0;     // addup - exchange
    QString mtype;
    int discount = 100; // the member discount the counter grants
};

// "确认" in the card dialog: attaches the member, re-prices the
// discountable lines with its discount (member prices where they exist),
// marks the others 100, recalculates and spreads the rounding difference.
void AttachMember(Sale &sale, const MemberCard &member);

enum class PaymentCheck { Paid, Short, NothingTendered, TooLarge };
// Checks the tendered cash against the real money. Paid: the change is shown
// and the sale is ready to record (stage 3). Short: the tendered field is
// emptied (stage 2); the window shows kShortCashText. NothingTendered: no
// cash or no lines; the tendered field is emptied. TooLarge: the tendered
// cash is past Money::kMaxInputRaw (kTenderedTooLargeText); it is emptied.
PaymentCheck CheckPayment(Sale &sale);
inline const QString kTenderedTooLargeText = QStringLiteral("收款金额不能超过99999999.99元，请重新输入");
inline const QString kShortCashText = QStringLiteral("金额不够，请确认是否是输入错误！");

// Empties the lines, totals and member and payment fields.
void ClearSale(Sale &sale);
// After a sale is recorded: ClearSale, then stage 1, no member (the window
// ends the salesperson, kept in cashGlobals()).
void ResetCounter(Sale &sale);
