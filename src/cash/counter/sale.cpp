/*
 * Free functions that apply the counter's sale rules to a Sale held by the caller. Functions that
 * change lines finish by calling RecalcTotals, so the totals, the item count and the change always
 * follow the lines. AttachMember re-prices the lines, recalculates, then spreads the rounding
 * difference onto one line. CheckPayment moves entryStage between 2 and 3. ClearSale and
 * ResetCounter empty the sale after it is recorded.
 */
#include "cash/counter/sale.h"

#include "common/moneytext.h"

// " 90 " gives 90. An empty or non-numeric disRate gives 100, so price × discount / 100 leaves the
// price unchanged.
int Sale::memberDiscount() const
{
    bool ok = false;
    const int d = disRate.trimmed().toInt(&ok);
    return ok ? d : 100;
}

Money RoundMoney(Money m, bool roundHalfUp, bool dropSmallChange)
{
    // Order matters: the tenth rounding runs before the fraction is dropped, so with both options
    // on, dropping works on the already rounded value.
    if (roundHalfUp)
        m = m.roundHalfUpTenth();
    if (dropSmallChange)
        m = m.dropSmallChange();
    return m;
}

AddGoodsResult AddGoodsLine(Sale &sale, const GoodsRow &goods, bool splitUnit, bool zeroMsg)
{
    AddGoodsResult r;
    // The warning only fills the result; the goods are still added below.
    if (goods.bamount <= 0 && zeroMsg) {
        r.stockWarning = true;
        r.statusText = goods.barcode + QStringLiteral("负库存！");
        r.message = QStringLiteral("提示：此商品库存为%1,请及时补充库存").arg(goods.bamount);
    }
    // The first line with the barcode is the one to bump; at stays -1 when there is none.
    qsizetype at = -1;
    for (qsizetype i = 0; i < sale.lines.size(); ++i) {
        if (sale.lines[i].barcode == goods.barcode) {
            at = i;
            break;
        }
    }
    if (at >= 0) {
        SaleLine &l = sale.lines[at];
        const int oldQ = l.quantity;
        // Example of the discounted branch: a line of 2 costing 17.00 becomes 17.00 × 3 / 2 =
        // 25.50 at quantity 3.
        const int newQ = oldQ + 1;
        // A discounted line keeps its money per unit; any other is charged in full.
        if (!l.discountPercent.isEmpty() && oldQ != 0)
            l.lineTotal = l.lineTotal.mulDiv(newQ, oldQ).toCents();
        else
            l.lineTotal = (l.chargedUnitPrice(sale.memberAttached) * newQ).toCents();
        l.quantity = newQ;
        l.costTotal = (l.unitCost * newQ).toCents();
        // The bumped line becomes the selected one.
        sale.current = int(at);
    } else {
        SaleLine l = SaleLine::fromGoods(goods, splitUnit);
        if (sale.memberAttached)
            l.discountPercent = sale.disRate;
        // Example: price 20.00 with disRate "90" gives 18.00; with no member, disRate is empty and
        // memberDiscount gives 100, so the line costs 20.00.
        if (l.memberPriceApplies(sale.memberAttached))
            l.lineTotal = l.memberPrice;
        else
            l.lineTotal = l.price.mulDiv(sale.memberDiscount(), 100).toCents();
        sale.lines.append(l);
        sale.current = int(sale.lines.size() - 1);
    }
    // RecalcTotals sets the final line total. The value set above survives only for a discountable
    // line that has a discountPercent.
    RecalcTotals(sale);
    return r;
}

// One pass re-prices each line and builds four sums. The branch order is member price, then the
// kept discounted total, then full price. Each line total is rounded with the sale options, and
// realMoney is the rounded sum of the rounded line totals.
int RecalcTotals(Sale &sale)
{
    Money real, list, receivable, fixed;
    int count = 0;
    for (SaleLine &l : sale.lines) {
        const qint64 q = l.quantity;
        const bool member = l.memberPriceApplies(sale.memberAttached);
        const Money charged = l.chargedUnitPrice(sale.memberAttached);
        Money t;
        if (member)
            t = l.memberPrice * q;
        else if (!l.discountPercent.isEmpty() && l.ifdis && !l.price.isZero() && q != 0)
            t = l.lineTotal;  // its percentage is old total / q / price: the total stands
        else
            t = l.price * q;
        t = RoundMoney(t, sale.roundHalfUp, sale.dropSmallChange).toCents();
        l.lineTotal = t;
        real += t;
        list += l.price * q;
        receivable += charged * q;
        // Lines that may not be discounted, or that already pay the member price, go into what a
        // whole-sale discount must leave alone.
        if (!l.ifdis || member)
            fixed += charged * q;
        count += l.quantity;
    }
    sale.listTotal = list;
    sale.receivable = receivable;
    sale.nonDiscountable = fixed;
    sale.itemCount = count;
    sale.realMoney = RoundMoney(real, sale.roundHalfUp, sale.dropSmallChange).toCents();
    const QString tendered = sale.tendered.trimmed();
    // Example: tendered "100" with realMoney 86.50 gives change 13.50. An empty or "0" tendered
    // leaves the change as it is.
    if (!tendered.isEmpty() && tendered != QStringLiteral("0"))
        SetChange(sale, MoneyFromText(tendered) - sale.realMoney);
    return count;
}

void RemoveLine(Sale &sale, int index)
{
    if (index < 0 || index >= sale.lines.size())
        return;
    sale.lines.removeAt(index);
    // Removing the last line while it was selected moves the selection to the new last line. An
    // emptied sale gets -1.
    if (sale.current >= sale.lines.size())
        sale.current = int(sale.lines.size()) - 1;
    RecalcTotals(sale);
}

void SetChange(Sale &sale, Money change)
{
    // A negative change clears the tendered text too, so the cashier has to enter the cash again.
    if (change < Money()) {
        sale.tendered.clear();
        sale.change.clear();
    } else {
        sale.change = moneyPlain(change);
    }
}

void SpreadRoundingDifference(Sale &sale)
{
    if (sale.lines.isEmpty())
        return;
    Money sum;
    // Each line is rounded on its own with the sale's rounding option. The sum of these rounded
    // totals is compared with realMoney below.
    for (SaleLine &l : sale.lines) {
        Money t = l.lineTotal;
        if (sale.dropSmallChange)
            t = (t + Money::fromRaw(500)).roundToStep(Money::kScale, Money::Rounding::HalfEven);
        else
            t = t.roundHalfUpTenth();
        l.lineTotal = t.toCents();
        sum += l.lineTotal;
    }
    const Money d = sale.realMoney - sum;
    if (d.isZero())
        return;
    qsizetype largest = 0;
    for (qsizetype i = 1; i < sale.lines.size(); ++i) {
        if (sale.lines[i].lineTotal > sale.lines[largest].lineTotal)
            largest = i;
    }
    sale.lines[largest].lineTotal += d;
}

void AttachMember(Sale &sale, const MemberCard &member)
{
    sale.cardNo = member.cardId;
    sale.pointsBefore = member.points;
    sale.pointsText = QString::number(member.points);
    sale.memberType = member.mtype;
    sale.disRate = QString::number(member.discount);
    sale.memberAttached = true;
    // Lines that may not be discounted are marked 100 and keep their total. Example for a
    // discountable line: 20.00 × 3 at discount 88 gives 52.80.
    for (SaleLine &l : sale.lines) {
        if (!l.ifdis) {
            l.discountPercent = QStringLiteral("100");
            continue;
        }
        l.discountPercent = sale.disRate;
        const Money t = l.hasMemberPrice() ? l.memberPrice * l.quantity
                                           : (l.price * l.quantity).mulDiv(member.discount, 100);
        l.lineTotal = RoundMoney(t, sale.roundHalfUp, sale.dropSmallChange).toCents();
    }
    // RecalcTotals keeps these discounted totals because each now has a discountPercent. It must
    // run before the spread, which compares the lines with the new realMoney.
    RecalcTotals(sale);
    SpreadRoundingDifference(sale);
}

PaymentCheck CheckPayment(Sale &sale)
{
    // An empty sale is treated like missing cash.
    if (sale.tendered.trimmed().isEmpty() || sale.lines.isEmpty()) {
        sale.tendered.clear();
        return PaymentCheck::NothingTendered;
    }
    const Money tendered = MoneyFromText(sale.tendered);
    if (!tendered.isInputSized()) {
        sale.tendered.clear();
        sale.entryStage = 2;
        return PaymentCheck::TooLarge;
    }
    const Money change = tendered - sale.realMoney;
    // Example: realMoney 52.80 with tendered "60" gives change 7.20 and stage 3. Tendered "50" is
    // Short, and the cashier goes back to stage 2.
    if (change >= Money()) {
        sale.change = moneyPlain(change);
        sale.entryStage = 3;
        return PaymentCheck::Paid;
    }
    sale.tendered.clear();
    sale.entryStage = 2;
    if (sale.change != QStringLiteral("0"))
        sale.change.clear();
    return PaymentCheck::Short;
}

// Leaves entryStage, memberAttached, pointsBefore, memberType and the rounding options alone;
// ResetCounter resets the member and stage ones.
void ClearSale(Sale &sale)
{
    sale.lines.clear();
    sale.current = -1;
    sale.listTotal = Money();
    sale.receivable = Money();
    sale.realMoney = Money();
    sale.nonDiscountable = Money();
    sale.itemCount = 0;
    sale.tendered.clear();
    sale.change.clear();
    sale.cardNo.clear();
    sale.pointsText.clear();
    sale.disRate.clear();
}

void ResetCounter(Sale &sale)
{
    ClearSale(sale);
    sale.entryStage = 1;
    sale.pointsBefore = 0;
    sale.memberType.clear();
    sale.memberAttached = false;
}
