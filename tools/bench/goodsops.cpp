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

// Adds six timed operations for the goods pages, each pairing the core's work with a bare lambda
// that sends the statements it is measured against. One model is shared by the four grid
// operations, so each sets its own sort before selecting, and the browse ones also reset the
// filter, instead of inheriting what the previous operation left.
void addGoodsOps(QList<Op> &ops, Bare &bare)
{
    const QSqlDatabase db = store::db();
    QList<goods::GoodsModel::Column> columns;
    QStringList names;
    // The model's columns and the bare select list are built from the same field list in the same
    // order, so both sides read the same columns.
    for (const goods::Field &f : goods::goodsFields()) {
        columns << goods::GoodsModel::Column{QLatin1String(f.name), QString::fromUtf16(f.caption)};
        names << QLatin1String(f.name);
    }
    auto model = std::make_shared<goods::GoodsModel>(db, columns);
    // rowid leads the list; byIds appends a rowid IN (%s) condition so the bare side can read one
    // block of rows by their ids.
    const std::string all = "SELECT rowid," + names.join(QLatin1Char(',')).toStdString() + " FROM goods";

    // The restock and stock-change operations both work on this item, the first by rowid with a
    // non-empty class; its class also feeds the category filter below.
    Sql first(db, QStringLiteral("SELECT barcode,class_name FROM goods WHERE class_name<>'' ORDER BY rowid LIMIT 1"));
    first.exec();
    first.next();
    const QString code = first.value(0).toString();
    const QString cls = first.value(1).toString();
    const std::string codeStd = code.toStdString(), clsStd = cls.toStdString();

    // Opening a grid: the list (its ids) and the rows of the first screen,
    // read as one block. The bare engine reads the same ids and block.
    const std::string byIds = all + " WHERE rowid IN (%s)";
    ops.append({QStringLiteral("药品浏览：打开表格（全部药品，首屏）"), 10,
                [=] {
                    model->setFilter(goods::GoodsFilter());
                    // Column 0 ascending is paired with the bare order of barcode ascending, with
                    // rowid breaking ties.
                    model->setSort(0, true);
                    model->select();
                    readFirstScreen(*model);
                },
                [&bare, byIds] { bareFirstBlock(bare, "SELECT rowid FROM goods ORDER BY barcode ASC, rowid ASC", byIds); }});
    ops.append({QStringLiteral("药品浏览：按零售价排序（全部药品，首屏）"), 10,
                [=] {
                    model->setFilter(goods::GoodsFilter());
                    // Descending price is paired with a bare order whose rowid tiebreak is
                    // descending as well.
                    model->setSort(model->columnOf(QStringLiteral("price")), false);
                    model->select();
                    readFirstScreen(*model);
                },
                [&bare, byIds] { bareFirstBlock(bare, "SELECT rowid FROM goods ORDER BY price DESC, rowid DESC", byIds); }});
    ops.append({QStringLiteral("药品浏览：类别与低库存筛选（首屏）"), 20,
                [=] {
                    // Named category with the item's class and a low-stock limit of 10, matched on
                    // the bare side by class_name=? AND bamount<=?.
                    model->setFilter(goods::GoodsFilter::browse(goods::GoodsFilter::Category::Named, cls, true, 10));
                    model->setSort(0, true);
                    model->select();
                    readFirstScreen(*model);
                },
                [&bare, byIds, clsStd] {
                    bareFirstBlock(bare, "SELECT rowid FROM goods WHERE class_name=? AND bamount<=? ORDER BY barcode ASC, rowid ASC",
                                   byIds, 64, {clsStd, "10"});
                }});
    ops.append({QStringLiteral("药品查询：模糊查询到名称（三步，首屏）"), 10,
                [=] {
                    // No filter is set here; only the sort is set before the text search.
                    model->setSort(0, true);
                    goods::searchGoodsByText(*model, true, QStringLiteral("颗粒"));
                    readFirstScreen(*model);
                },
                [&bare, byIds] {
                    // The bare side runs the barcode and goods_no searches as whole statements and
                    // reads a first block only for the name search.
                    for (const char *col : {"barcode", "goods_no"})
                        bare.query((std::string("SELECT rowid FROM goods WHERE upper(") + col
                                    + ") LIKE upper(?) ESCAPE '\\' ORDER BY barcode ASC, rowid ASC")
                                       .c_str(),
                                   {"%颗粒%"});
                    bareFirstBlock(bare, "SELECT rowid FROM goods WHERE upper(name) LIKE upper(?) ESCAPE '\\' ORDER BY barcode ASC, rowid ASC",
                                   byIds, 64, {"%颗粒%"});
                }});
    // A restock as the stock-in page sends it: every field as on file, a
    // quantity added; only what changed is written.
    const auto restockEntry = [](const goods::GoodsItem &g) {
        // Every field is copied from the record on file, so the entry differs only in the
        // quantity.
        goods::StockInEntry e;
        e.barcode = g.barcode;
        e.name = g.name;
        e.goodsNo = g.goodsNo;
        e.changjia = g.changjia;
        e.className = g.className;
        e.piwen = g.piwen;
        e.pihao = g.pihao;
        e.youxiaoqi = g.youxiaoqi;
        e.size = g.size;
        e.bunit = g.bunit;
        e.sunit = g.sunit;
        e.btos = g.btos;
        e.sprice = g.sprice;
        e.costprice = g.costprice;
        e.price = g.price;
        // An item without a second price sends a default Money value.
        e.price2 = g.price2.value_or(Money());
        // One unit per run, matching the bare bamount=bamount+1.
        e.quantity = 1;
        e.remark = g.remark;
        e.ifdis = g.ifdis;
        e.ifaddup = g.ifaddup;
        return e;
    };
    ops.append({QStringLiteral("药品录入：查找后补货（一个事务）"), 50,
                [=] {
                    // The lookup runs on every pass, so its time is counted, as the bare SELECT *
                    // is.
                    const auto g = goods::findGoods(db, code);
                    goods::restockGoods(db, g->barcode, restockEntry(*g), QDate(2024, 1, 1));
                },
                [&bare, codeStd] {
                    bare.query("SELECT * FROM goods WHERE barcode=?", {codeStd});
                    bare.beginAction();
                    bare.query("SELECT name,costprice,price,price2,class_name,goods_no,in_date,remark,size,ifdis,ifaddup,"
                               "pihao,piwen,youxiaoqi,changjia,bunit,sunit,sprice,btos FROM goods WHERE barcode=?",
                               {codeStd});
                    bare.query("UPDATE goods SET bamount=bamount+1 WHERE barcode=?", {codeStd});
                    bare.exec("COMMIT");
                }});
    ops.append({QStringLiteral("库存异动：记录一笔（一个事务）"), 50,
                [=] { goods::addStockChange(db, {code, 0, QStringLiteral("其他"), QDate(2024, 1, 1), QString()}); },
                [&bare, codeStd] {
                    bare.beginAction();
                    bare.query("SELECT bamount,name,barcode FROM goods WHERE upper(barcode)=upper(?)"
                               " ORDER BY CASE WHEN barcode=? THEN 0 ELSE 1 END, rowid LIMIT 1",
                               {codeStd, codeStd});
                    // Subtracting 0 keeps the write to the goods row without changing its stock.
                    bare.query("UPDATE goods SET bamount=bamount-0 WHERE barcode=?", {codeStd});
                    bare.query("INSERT INTO goodschange(barcode,amount,reason,change_date) VALUES(?,0,'其他','2024-01-01')",
                               {codeStd});
                    // The journal entry the core writes with it (its hash is the
                    // program's work: a fixed one here).
                    bare.query("UPDATE journal_head SET last_seq=last_seq WHERE id=1");
                    // The new sequence is the head's last_seq plus one: a head at 41 gives "42".
                    const std::string seq =
                        std::to_string(bare.firstIds("SELECT last_seq,last_hash FROM journal_head WHERE id=1", {}, 1).at(0) + 1);
                    // The same fixed hash serves as both prev_hash and hash for every bare entry.
                    const std::string hash(64, 'a');
                    bare.query("INSERT INTO journal(seq,logged_at,program,operator_name,kind,detail,before_text,after_text,"
                               "serial,prev_hash,hash) VALUES(?,'2024-01-01 00:00:00','backdesk','admin','库存异动',?,'0','0','',?,?)",
                               {seq, codeStd, hash, hash});
                    // Advancing the head keeps the next run's sequence one higher.
                    bare.query("UPDATE journal_head SET last_seq=?,last_hash=? WHERE id=1", {seq, hash});
                    bare.exec("COMMIT");
                }});
}
