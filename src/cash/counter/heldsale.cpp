/*
 * Turns a counter sale's lines into JSON and back, and uses that to hold a sale in the held-sale
 * files and to recall one. HoldSale builds the index entry (serial, time, receivable, operator)
 * and hands it to held::hold together with the array from writeLines. RecallSale reads the line
 * file through held::readLineFile and rebuilds the lines with readLines. Every money field goes
 * through moneyOf with one running ok flag, so any bad field fails its whole line.
 */
#include "cash/counter/heldsale.h"

#include "common/moneytext.h"

#include <QJsonObject>

namespace {

// Money as its raw ten-thousandths in text: exact, whatever the size.
QString moneyField(Money m) { return QString::number(m.raw()); }

// ok only ever goes from true to false, so after all the calls for a line it is false if any field
// failed. Unparsable text still yields fromRaw(0), which the caller then throws away.
Money moneyOf(const QJsonValue &v, bool &ok)
{
    bool good = false;
    const qint64 raw = v.toString().toLongLong(&good);
    ok = ok && good;
    return Money::fromRaw(raw);
}

}  // namespace

QJsonArray writeLines(const QList<SaleLine> &lines)
{
    QJsonArray out;
    for (const SaleLine &l : lines) {
        out.append(QJsonObject{
            {QStringLiteral("barcode"), l.barcode},
            {QStringLiteral("name"), l.name},
            {QStringLiteral("price"), moneyField(l.price)},
            {QStringLiteral("memberPrice"), moneyField(l.memberPrice)},
            {QStringLiteral("discountPercent"), l.discountPercent},
            {QStringLiteral("unit"), l.unit},
            {QStringLiteral("quantity"), l.quantity},
            {QStringLiteral("lineTotal"), moneyField(l.lineTotal)},
            {QStringLiteral("unitCost"), moneyField(l.unitCost)},
            {QStringLiteral("costTotal"), moneyField(l.costTotal)},
            {QStringLiteral("splitMark"), l.splitMark()},
            {QStringLiteral("pihao"), l.pihao},
            {QStringLiteral("youxiaoqi"), l.youxiaoqi.isValid() ? l.youxiaoqi.toString(Qt::ISODate) : QString()},
            {QStringLiteral("ifaddup"), l.ifaddup},
            {QStringLiteral("ifdis"), l.ifdis},
        });
    }
    return out;
}

QList<SaleLine> readLines(const QJsonArray &lines)
{
    QList<SaleLine> out;
    for (const QJsonValue &v : lines) {
        const QJsonObject o = v.toObject();
        bool ok = v.isObject() && o.value(QStringLiteral("quantity")).isDouble();
        SaleLine l;
        l.barcode = o.value(QStringLiteral("barcode")).toString();
        l.name = o.value(QStringLiteral("name")).toString();
        l.price = moneyOf(o.value(QStringLiteral("price")), ok);
        l.memberPrice = moneyOf(o.value(QStringLiteral("memberPrice")), ok);
        l.discountPercent = o.value(QStringLiteral("discountPercent")).toString();
        l.unit = o.value(QStringLiteral("unit")).toString();
        l.quantity = o.value(QStringLiteral("quantity")).toInt();
        l.lineTotal = moneyOf(o.value(QStringLiteral("lineTotal")), ok);
        l.unitCost = moneyOf(o.value(QStringLiteral("unitCost")), ok);
        l.costTotal = moneyOf(o.value(QStringLiteral("costTotal")), ok);
        // Any splitMark other than kSplitMark, the empty text included, reads as not split.
        l.split = o.value(QStringLiteral("splitMark")).toString() == kSplitMark;
        l.pihao = o.value(QStringLiteral("pihao")).toString();
        // An empty or malformed date text gives an invalid QDate, which is how writeLines stores a
        // date that was invalid.
        l.youxiaoqi = QDate::fromString(o.value(QStringLiteral("youxiaoqi")).toString(), Qt::ISODate);
        // A file without these flags reads both of them as true.
        l.ifaddup = o.value(QStringLiteral("ifaddup")).toBool(true);
        l.ifdis = o.value(QStringLiteral("ifdis")).toBool(true);
        // One bad line aborts the whole read, so the caller never gets a partial list.
        if (!ok || l.barcode.isEmpty() || l.quantity < 1)
            throw held::Error(QStringLiteral("挂单文件中的商品行无法读取。"));
        out << l;
    }
    return out;
}

held::Entry HoldSale(const QString &dir, const Sale &sale, const QString &operatorName, const QDateTime &now)
{
    held::Entry e;
    // The serial comes from held::freeSerial for dir and now, and the entry's date is the same
    // now, to the minute.
    e.no = held::freeSerial(dir, now);
    e.date = now.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    e.sum = moneyPlain(sale.receivable);
    e.by = operatorName;
    held::hold(dir, e, writeLines(sale.lines));
    return e;
}

QList<SaleLine> RecallSale(const QString &dir, const QString &serial)
{
    return readLines(held::readLineFile(dir, serial).lines);
}
