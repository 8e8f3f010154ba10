/*
 * Fills a TestStore with a fixed shop of sellers, goods, receipts and receipt lines, so statistics
 * tests can assert against known figures. receipt, line and goods each insert one row through a
 * bound Sql statement and convert decimal yuan text to the stored raw money value. shop inserts
 * the sellers and goods first, then each receipt followed by its lines; day builds the dates tests
 * compare against.
 */
#pragma once

// A store of known receipts for the statistics tests.
#include "store/money.h"
#include "store/sql.h"
#include "support/testsupport.h"

#include <QDate>

namespace {

// Parses text such as "13.8" with Money::parse and returns the raw stored integer. The text must
// be valid money, because the parse result is dereferenced directly.
inline qint64 yuan(const char *text)
{
    return Money::parse(QString::fromLatin1(text))->raw();
}

// Sales_id is always 0 and card defaults to a null QString; the date is bound as text in
// yyyy-MM-dd form.
inline void receipt(TestStore &s, const char *id, const char *date, const char *money, const char *cost, const QString &seller,
             const QString &card = QString())
{
    Sql q(s.db(), QStringLiteral("INSERT INTO orderlist(order_id,date,total_money,total_cost,seller,card_id,Sales_id) "
                                 "VALUES(:i,:d,:m,:c,:s,:k,0)"));
    q.bind(QStringLiteral(":i"), QString::fromLatin1(id)).bind(QStringLiteral(":d"), QString::fromLatin1(date));
    q.bind(QStringLiteral(":m"), yuan(money)).bind(QStringLiteral(":c"), yuan(cost));
    q.bind(QStringLiteral(":s"), seller).bind(QStringLiteral(":k"), card).exec();
}

// subtotal is given in yuan, like receipt money. amount is a signed count, and shop passes a
// negative one for a return line.
inline void line(TestStore &s, const char *id, const char *barcode, int amount, const QString &unit, const char *subtotal)
{
    Sql q(s.db(), QStringLiteral("INSERT INTO order_detail(order_id,barcode,amount,unit,subtotal) VALUES(:i,:b,:a,:u,:t)"));
    q.bind(QStringLiteral(":i"), QString::fromLatin1(id)).bind(QStringLiteral(":b"), QString::fromLatin1(barcode));
    q.bind(QStringLiteral(":a"), amount).bind(QStringLiteral(":u"), unit).bind(QStringLiteral(":t"), yuan(subtotal)).exec();
}

// The big unit is fixed in the statement, so every fixture goods row shares it; stock is written
// to bamount.
inline void goods(TestStore &s, const char *barcode, const char *no, const QString &name, const QString &cls,
           const char *price, const char *cost, int stock, const QString &size)
{
    Sql q(s.db(), QStringLiteral("INSERT INTO goods(barcode,goods_no,name,class_name,price,costprice,bamount,size,bunit) "
                                 "VALUES(:b,:n,:m,:c,:p,:k,:a,:s,'盒')"));
    q.bind(QStringLiteral(":b"), QString::fromLatin1(barcode)).bind(QStringLiteral(":n"), QString::fromLatin1(no));
    q.bind(QStringLiteral(":m"), name).bind(QStringLiteral(":c"), cls).bind(QStringLiteral(":p"), yuan(price));
    q.bind(QStringLiteral(":k"), yuan(cost)).bind(QStringLiteral(":a"), stock).bind(QStringLiteral(":s"), size).exec();
}

// The shop's known receipts (amounts in yuan):
//   2011-12-31  R7   7.00 / cost 1.00
//   2012-02-29  R6   5.00 / 3.00      6903 x1
//   2012-03-05  R1  31.00 / 20.00 张三 card M001: 6901 x2
//               R2    .50 / .30   李四: 6902 x1 粒 (split unit)
//               R3  13.80 / 9.00  张三: 6902 x1, 6999 x3 (goods deleted)
//   2012-03-06  R8 -15.50 / -10.00 张三 (a return): 6901 x-1
//   2012-03-20  R9  15.50 / 10.00 李四: 6901 x1
//   2012-03-31  R4 100.00 / 0     李四: 6903 x10 (no cost: not ranked)
//   2012-04-01  R5  20.00 / 12.00 张三: 6901 x1
inline void shop(TestStore &s)
{
    // Both sellers are non-admin with an empty password, so logins in tests need no secret.
    s.exec(QStringLiteral("INSERT INTO seller(seller,admin,pass) VALUES('张三',0,''),('李四',0,'')"));
    goods(s, "6901", "A01", QStringLiteral("感冒灵颗粒"), QStringLiteral("感冒用药"), "15.50", "10", 2, QStringLiteral("10g*9袋"));
    goods(s, "6902", "A02", QStringLiteral("阿莫西林胶囊"), QStringLiteral("抗感染"), "13.80", "9", 50, QStringLiteral("0.25g*24粒"));
    goods(s, "6903", "A03", QStringLiteral("维生素C片"), QStringLiteral("维生素"), "4.50", "2", 3, QStringLiteral("100片"));
    const QString zhang = QStringLiteral("张三"), li = QStringLiteral("李四"), box = QStringLiteral("盒");
    receipt(s, "11231000007", "2011-12-31", "7", "1", zhang);
    receipt(s, "20229000006", "2012-02-29", "5", "3", zhang);
    line(s, "20229000006", "6903", 1, box, "5");
    receipt(s, "20305080001", "2012-03-05", "31", "20", zhang, QStringLiteral("M001"));
    line(s, "20305080001", "6901", 2, box, "31");
    receipt(s, "20305090002", "2012-03-05", "0.5", "0.3", li);
    line(s, "20305090002", "6902", 1, QStringLiteral("粒"), "0.5");
    receipt(s, "20305100003", "2012-03-05", "13.8", "9", zhang);
    line(s, "20305100003", "6902", 1, box, "13.8");
    // 6999 gets no goods row, so this zero-subtotal line stands for goods that were deleted.
    line(s, "20305100003", "6999", 3, box, "0");
    // A return is a receipt whose money and cost are both negative, so it offsets an earlier sale
    // in the sums.
    receipt(s, "T0306000008", "2012-03-06", "-15.5", "-10", zhang);
    line(s, "T0306000008", "6901", -1, box, "-15.5");
    receipt(s, "20320000009", "2012-03-20", "15.5", "10", li);
    line(s, "20320000009", "6901", 1, box, "15.5");
    receipt(s, "20331000004", "2012-03-31", "100", "0", li);
    line(s, "20331000004", "6903", 10, box, "100");
    receipt(s, "20401000005", "2012-04-01", "20", "12", zhang);
    line(s, "20401000005", "6901", 1, box, "20");
}

// Parses the yyyy-MM-dd form the receipts use; ill-formed text gives an invalid QDate.
inline QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

}  // namespace
