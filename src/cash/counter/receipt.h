#pragma once

#include "cash/counter/saleline.h"
#include "store/money.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The receipt file output.txt: 32 columns, the shop's ANSI text (GBK: a
// Chinese character takes two columns), CR LF after every line, laid out for
// an ESC/POS receipt printer. Its first line opens the cash drawer.
struct ReceiptData {
    QString title;            // shop_info.print_title, or the shop name
    bool bigTitle = false;    // double width and height
    QString operatorName;
    QString serial;
    QDateTime printedAt;
    QList<SaleLine> lines;
    QString receivableText;   // totalMoneyEdit, "0.00"
    QString realMoneyText;    // realmoneyEdit
    Money tendered;
    Money change;
    QString cardNo;
    QString memberType;
    bool memberAttached = false;  // prints the points line
    int pointsThisSale = 0;
    int pointsBefore = 0;
    QString footer;           // shop_info.welcome_str, or "欢迎惠顾"
    QByteArray customText;    // the custom receipt text file, as it is on disk
    int bottomMargin = 3;     // bianju: lines holding one space, 0..kMaxBottomMargin
};
// More blank lines than this are not fed: a hand-edited bianju=1000000 would
// make a receipt of megabytes.
inline constexpr int kMaxBottomMargin = 30;

QByteArray ReceiptBytes(const ReceiptData &r);

// Writes the receipt to appDir + "output.txt", taking the custom lines from
// appDir + "小票自定义.txt" when it exists. False when the file cannot be written.
bool WriteReceipt(ReceiptData r);
QString receiptPath();
QString customReceiptTextPath();
