/*
 * Spec structs whose defaults describe an ordinary goods row and member row, so a test sets only
 * the fields it cares about before calling insertGoods or insertMember.
 */
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// Goods and members for counter tests. Money in fen.
struct GoodsSpec {
    // barcode has no default, so tests set a distinct one for each row.
    QString barcode;
    QString name = QStringLiteral("测试药品");
    QString goodsNo;
    qint64 priceFen = 1000;
    qint64 memberPriceFen = 0;  // 0: no member price (Null)
    qint64 costFen = 600;
    QString bunit = QStringLiteral("盒");
    QString sunit = QStringLiteral("片");
    qint64 spriceFen = 0;
    int btos = 0;
    int bamount = 50;
    int samount = 0;
    bool ifaddup = true;
    bool ifdis = true;
    QString pihao = QStringLiteral("B01");
    QString youxiaoqi = QStringLiteral("2027-06-30");
};
void insertGoods(const QSqlDatabase &db, const GoodsSpec &g);

struct MemberSpec {
    // cardId has no default, so each member needs one set by the test.
    QString cardId;
    QString name;
    QString tel;
    QVariant addup;  // Null when invalid
    int exchange = 0;
    int discount = 100;
    QString mtype;
};
void insertMember(const QSqlDatabase &db, const MemberSpec &m);
