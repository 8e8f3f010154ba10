/*
 * Lays out the counter's receipt as printer bytes and writes it to the receipt file. ReceiptBytes
 * appends every line through two helpers. line encodes store text after stripping its control
 * characters, raw passes printer bytes or the shop's custom lines through untouched, and both end
 * with CR LF. WriteReceipt first loads the custom text from disk into its own copy of the data,
 * then writes the bytes through QSaveFile.
 */
#include "cash/counter/receipt.h"

#include "common/ansitext.h"

#include <algorithm>
#include "common/appdir.h"
#include "common/moneytext.h"
#include "platform/printerport.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QByteArray kCrLf("\r\n");

QString spaces(int n)
{
    // Zero or negative counts give no padding, so a title or footer wider than the line is simply
    // not indented.
    return n > 0 ? QString(n, QLatin1Char(' ')) : QString();
}

QString dashes()
{
    return QString(32, QLatin1Char('-'));
}

// The text without its leading currency sign, as a receipt column shows it.
QString withoutSign(const QString &shown)
{
    return shown.startsWith(kYuanSign) ? shown.mid(1) : shown;
}

}  // namespace

QByteArray ReceiptBytes(const ReceiptData &r)
{
    QByteArray out;
    // Names and titles come from the store: a control byte in them would be a
    // printer command (a paper cut), so they never reach the printer.
    auto line = [&out](const QString &text) { out += ansi::encode(ansi::withoutControls(text)) + kCrLf; };
    auto raw = [&out](const QByteArray &bytes) { out += bytes + kCrLf; };

    raw(printerport::drawerPulse());
    const int titleWidth = ansi::width(r.title);
    // The big title is centred on 16 columns, half the line, since it prints double width. A title
    // 10 columns wide gets 3 spaces here, against 11 in the normal case.
    if (r.bigTitle) {
        raw(QByteArray("\x1c\x26", 2));
        raw(QByteArray("\x1c\x21\x0c", 3));
        line(spaces((16 - titleWidth) / 2) + r.title);
        raw(QByteArray("\x1c\x21\x00", 3));
    } else {
        line(spaces((32 - titleWidth) / 2) + r.title);
    }
    line(dashes());
    line(QStringLiteral("收银员:") + ansi::padRight(r.operatorName, 9) + QStringLiteral("单号:") + r.serial);
    line(QStringLiteral("日期:") + r.printedAt.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("    时间:")
         + r.printedAt.time().toString(QStringLiteral("hh:mm:ss")));
    line(dashes());
    line(QStringLiteral("药品名称     数量   单价    金额"));
    for (const SaleLine &l : r.lines) {
        line(l.name + QLatin1Char('(') + l.pihao + QLatin1Char(',') + expiryText(l.youxiaoqi) + QLatin1Char(')'));
        const QString total = withoutSign(lineTotalText(l.lineTotal));
        // Quantity, unit price and total are right-aligned in 15, 9 and 8 columns, 32 in all. A
        // line total that shows as 0.00 prints the free-gift mark *赠 instead.
        line(ansi::padLeft(QString::number(l.quantity), 15) + ansi::padLeft(withoutSign(unitPriceText(l.price)), 9)
             + ansi::padLeft(total == QStringLiteral("0.00") ? QStringLiteral("*赠") : total, 8));
    }
    line(dashes());
    line(QStringLiteral("应收:") + r.receivableText);
    line(QStringLiteral("实收:") + r.realMoneyText);
    line(QStringLiteral("现金:") + moneyPlain(r.tendered));
    line(QStringLiteral("找补:") + moneyPlain(r.change));
    line(QStringLiteral("会员:") + ansi::padRight(r.cardNo, 8) + QStringLiteral("会员类型:") + r.memberType);
    if (r.memberAttached)
        line(QStringLiteral("本次积分:") + ansi::padRight(QString::number(r.pointsThisSale), 8) + QStringLiteral("累计积分：")
             + QString::number(r.pointsBefore + r.pointsThisSale));
    line(QStringLiteral(" "));
    const QString footer = r.footer.trimmed();
    line(spaces((32 - ansi::width(footer)) / 2) + footer);
    // The shop's own lines go out byte for byte, whatever their line ends.
    if (!r.customText.isEmpty()) {
        QByteArray custom = r.customText;
        custom.replace("\r\n", "\n");
        QList<QByteArray> lines = custom.split('\n');
        // A final newline leaves an empty last piece. Dropping it avoids an extra blank line,
        // while blank lines inside the text stay.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (const QByteArray &l : lines)
            raw(l);
    }
    // The clamp also turns a negative margin into no blank lines.
    for (int i = 0; i < std::clamp(r.bottomMargin, 0, kMaxBottomMargin); ++i)
        line(QStringLiteral(" "));
    return out;
}

QString receiptPath()
{
    return appDir() + QStringLiteral("output.txt");
}

QString customReceiptTextPath()
{
    return appDir() + QStringLiteral("小票自定义.txt");
}

bool WriteReceipt(ReceiptData r)
{
    QFile custom(customReceiptTextPath());
    // When the custom file cannot be opened, customText keeps whatever the caller passed.
    if (custom.open(QIODevice::ReadOnly))
        r.customText = custom.readAll();
    QSaveFile f(receiptPath());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(ReceiptBytes(r));
    // commit replaces output.txt only when the whole write succeeded, so a failure leaves the
    // previous receipt file as it was.
    return f.commit();
}
