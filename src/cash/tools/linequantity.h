#pragma once

#include "cash/counter/goodslookup.h"
#include "cash/counter/sale.h"

#include <QString>

// The quantity dialog and the split-unit sale: what they change on the sale.

// Largest quantity a line may carry: what order_detail.amount holds.
inline constexpr int kMaxLineQuantity = 32767;

// "商品：name\r单价：￥price\r数量：q" for the line.
QString goodsInfoText(const SaleLine &line);

enum class QuantityChange { Empty, NotAWholeNumber, TooLarge, Removed, Changed };
// Sets the quantity of line `index` from the typed text: 0 removes the line;
// otherwise the line keeps its money per unit (a discount written into it
// survives) and its cost follows. RecalcTotals runs after a change.
QuantityChange SetLineQuantity(Sale &sale, int index, const QString &text);

inline const QString kBadQuantityText = QStringLiteral("数量格式不对，请重新填写");
inline const QString kQuantityTooLargeText = QStringLiteral("数量不能超过32767，请重新填写");

// Goods can be sold split when they have a split unit, a split price and a
// number of split units per whole unit above 0.
bool canSellSplit(const GoodsRow &g);

// Sets the selected line to q split units charged at its price (discount or
// not) with cost q x unitCost, then RecalcTotals. q > 0.
void SetSplitQuantity(Sale &sale, int q);

inline const QString kNoQuantityText = QStringLiteral("数量没有填写，请返回");
inline const QString kZeroSplitText = QStringLiteral("拆零数量不能为0，请重新填写");
inline const QString kNoSplitDataText = QStringLiteral("该商品没有拆零数据（拆零单位、拆零价格或拆零数量），不能拆零销售");
