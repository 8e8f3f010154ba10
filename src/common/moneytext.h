#pragma once

#include "store/money.h"

#include <QLocale>
#include <QString>

// Money as the programs show and read it.

// Reads a money text of an edit field or list cell: a text holding "￥" loses
// its first character (the sign), every "," is removed, the rest is read as a
// decimal number. Anything that is not a number, the empty text included,
// gives 0.
Money MoneyFromText(const QString &text);

// "￥12.30", "-￥0.50": line totals and most grids.
QString moneyYuan(Money m);
// "12.30": totals in edit fields.
QString moneyPlain(Money m);
// "￥#.00": statement grids; no digit before the point when under a yuan
// ("￥.50", "￥.00").
QString moneyHash(Money m);
// The grid footers' format: the locale's currency sign, thousands separator
// and decimal separator with exactly two decimals ("￥1,234.50" in Chinese);
// a locale without a currency (C, POSIX) takes the Chinese form.
QString FormatMoney(Money m, const QLocale &locale = QLocale());

// "yymmddhhnnss" of the moment, without its first character: 11 digits.
QString SaleSerial(const QDateTime &moment);

inline const QChar kYuanSign = QChar(0xFFE5);
