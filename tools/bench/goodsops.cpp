// The goods pages: the browser's grid, the text search, restocking and a
// stock change.
#include "bench.h"

#include "backdesk/goods/goodscore.h"
#include "backdesk/goods/goodsfields.h"
#include "backdesk/goods/goodsmodel.h"
#include "backdesk/goods/stockcore.h"
#include "store/store.h"

#include <QDate>
#include <memory>

void addGoodsOps(QList<Op> &ops, Bare &bare)
{
    const QSqlDatabase db = store::db();
    QList<goods::GoodsModel::Column> columns;
    QStringList names;
    for (const goods::Field &f : goods::goodsFields()) {
        columns << goods::GoodsModel::Column{QLatin1String(f.name), QString::fromUtf16(f.caption)};
        names << QLatin1String(f.name);
    }
    auto model = std::make_shared<goods::GoodsModel>(db, columns);
    const std::string all = "SELECT rowid," + names.join(QLatin1Char(',')).toStdString() + " FROM goods";

    Sql first(db, QStringLiteral("SELECT barcode,class_name FROM goods WHERE class_name<>'' ORDER BY rowid LIMIT 1"));
    first.exec();
    first.next();
    const QString code = first.value(0).toString();
    const QString cls = first.value(1).toString();
    const std::string codeStd = code.toStdString(), clsStd = cls.toStdString();

    ops.append({QStringLiteral("药品浏览：全部药品读入表格"), 5,
                [=] {
                    model->setFilter(goods::GoodsFilter());
                    model->setSort(0, true);
                    model->select();
                },
                [&bare, all] { bare.query((all + " ORDER BY barcode ASC, rowid").c_str()); }});
    ops.append({QStringLiteral("药品浏览：类别与低库存筛选"), 20,
                [=] {
                    model->setFilter(goods::GoodsFilter::browse(goods::GoodsFilter::Category::Named, cls, true, 10));
                    model->select();
                },
                [&bare, all, clsStd] {
                    bare.query((all + " WHERE class_name=? AND bamount<=? ORDER BY barcode ASC, rowid").c_str(),
                               {clsStd, "10"});
                }});
    ops.append({QStringLiteral("药品查询：模糊查询到名称（三步）"), 10,
                [=] { goods::searchGoodsByText(*model, true, QStringLiteral("颗粒")); },
                [&bare, all] {
                    for (const char *col : {"barcode", "goods_no", "name"})
                        bare.query((all + " WHERE " + col + " LIKE ? ESCAPE '\\' ORDER BY barcode ASC, rowid").c_str(),
                                   {"%颗粒%"});
                }});
    ops.append({QStringLiteral("药品录入：查找后补货"), 50,
                [=] {
                    const auto g = goods::findGoods(db, code);
                    goods::StockInEntry e;
                    e.barcode = g->barcode;
                    e.name = g->name;
                    e.className = g->className;
                    e.costprice = g->costprice;
                    e.price = g->price;
                    e.quantity = 0;
                    goods::restockGoods(db, g->barcode, e, QDate(2024, 1, 1));
                },
                [&bare, codeStd] {
                    bare.query("SELECT * FROM goods WHERE barcode=?", {codeStd});
                    bare.query("UPDATE goods SET bamount=bamount+0,in_date='2024-01-01' WHERE barcode=?", {codeStd});
                }});
    ops.append({QStringLiteral("库存异动：记录一笔（一个事务）"), 50,
                [=] { goods::addStockChange(db, {code, 0, QStringLiteral("其他"), QDate(2024, 1, 1), QString()}); },
                [&bare, codeStd] {
                    bare.exec("BEGIN IMMEDIATE");
                    bare.query("UPDATE goods SET bamount=bamount-0 WHERE barcode=?", {codeStd});
                    bare.query("INSERT INTO goodschange(barcode,amount,reason,change_date) VALUES(?,0,'其他','2024-01-01')",
                               {codeStd});
                    bare.exec("COMMIT");
                }});
}
