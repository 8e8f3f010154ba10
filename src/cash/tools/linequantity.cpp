/*
 * Turns a typed quantity into a change on a Sale line: it checks the text, removes the line at
 * zero, or rescales the line's money and cost, then recalculates the sale's totals. It also builds
 * the info text the quantity dialog shows and sets split-unit quantities.
 */
#include "cash/tools/linequantity.h"

QString goodsInfoText(const SaleLine &line)
{
    const QChar cr(u'\r');
    return QStringLiteral("商品：") + line.name + cr + QStringLiteral("单价：") + line.columnText(SaleLine::Price) + cr
           + QStringLiteral("数量：") + QString::number(line.quantity);
}

QuantityChange SetLineQuantity(Sale &sale, int index, const QString &text)
{
    if (text.isEmpty())
        return QuantityChange::Empty;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // For example, "-3" and "1.5" give NotAWholeNumber, while "40000" passes here and gives
    // TooLarge below.
    if (!ok || text.contains(QLatin1Char('.')) || n < 0 || n > std::numeric_limits<qint32>::max())
        return QuantityChange::NotAWholeNumber;
    if (n > kMaxLineQuantity)
        return QuantityChange::TooLarge;
    // The index is checked after the text, so bad text still gets its own message.
    if (index < 0 || index >= sale.lines.size())
        return QuantityChange::Empty;
    if (n == 0) {
        RemoveLine(sale, index);
        return QuantityChange::Removed;
    }
    SaleLine &l = sale.lines[index];
    // The old total is scaled by n over the old quantity, which keeps any per-unit discount: 30.00
    // for 3 becomes 50.00 for 5.
    l.lineTotal = l.lineTotal.mulDiv(n, l.quantity).toCents();
    l.quantity = int(n);
    l.costTotal = (l.unitCost * n).toCents();
    RecalcTotals(sale);
    return QuantityChange::Changed;
}

bool canSellSplit(const GoodsRow &g)
{
    return g.btos > 0 && !g.sunit.isEmpty();
}

void SetSplitQuantity(Sale &sale, int q)
{
    if (sale.current < 0 || sale.current >= sale.lines.size())
        return;
    SaleLine &l = sale.lines[sale.current];
    l.quantity = q;
    l.lineTotal = (l.price * q).toCents();
    l.costTotal = (l.unitCost * q).toCents();
    RecalcTotals(sale);
}
