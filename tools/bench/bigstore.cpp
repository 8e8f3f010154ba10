/*
 * Builds a large generated store for the benchmarks: the store module creates an empty store, then
 * the bulk load writes straight through SQLite, with the indexes and the sales_day triggers and
 * table dropped, in one transaction. Goods are generated first and kept in memory so each
 * receipt's lines can pick random goods and sum their price and cost. Afterwards a store
 * connection rebuilds the indexes and runs ANALYZE. All random values come from one generator
 * seeded by `seed`; the receipt dates end yesterday, so the contents depend on the day of the run
 * too.
 */
#include "bigstore.h"

#include "store/store.h"

#include <QDate>
#include <QRandomGenerator>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace {

// The bulk load talks to SQLite directly: the point is to get a large store
// quickly, through the tables and indexes the programs use.
struct Db {
    sqlite3 *h = nullptr;
    explicit Db(const QString &path)
    {
        // Read-write without create: the file store::create made must already exist.
        if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~Db() { sqlite3_close_v2(h); }
    void exec(const char *sql)
    {
        char *err = nullptr;
        // sqlite3_exec allocates the error text; it is copied, then freed before throwing.
        if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string e = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(std::string(sql) + ": " + e);
        }
    }
};

// Binds chain and step runs the statement once. Reset keeps the bindings, so every loop rebinds
// each parameter it uses, or the last value stays.
struct Stmt {
    sqlite3_stmt *s = nullptr;
    Stmt(Db &db, const char *sql)
    {
        if (sqlite3_prepare_v2(db.h, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db.h));
    }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt &text(int i, const std::string &v)
    {
        sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt &integer(int i, qint64 v)
    {
        sqlite3_bind_int64(s, i, v);
        return *this;
    }
    Stmt &null(int i)
    {
        sqlite3_bind_null(s, i);
        return *this;
    }
    void step()
    {
        // Only SQLITE_DONE counts as success, so a statement that returns a row throws here.
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(s)));
        sqlite3_reset(s);
    }
};

const char *const kClasses[] = {"感冒用药", "解热镇痛", "抗感染", "消化系统", "止咳化痰", "心脑血管", "内分泌",
                                "维生素矿物质", "外用药", "医疗器械", "中成药", "抗过敏"};
const char *const kStems[] = {"感冒灵颗粒", "布洛芬缓释胶囊", "阿莫西林胶囊", "蒙脱石散", "复方甘草片",
                              "硝苯地平缓释片", "二甲双胍缓释片", "维生素C片", "红霉素软膏", "医用外科口罩",
                              "六味地黄丸", "氯雷他定片", "板蓝根颗粒", "健胃消食片", "藿香正气水", "创可贴"};

// Left-pads with zeros to `width`: num(7, 2) is "07"; a longer number stays as it is, so num(123,
// 2) is "123".
std::string num(qint64 v, int width)
{
    std::string s = std::to_string(v);
    return s.size() >= size_t(width) ? s : std::string(width - s.size(), '0') + s;
}

}  // namespace

BigStoreCounts makeBigStore(const QString &path, const BigStoreSize &size, unsigned seed)
{
    store::NewStore opts;
    opts.adminPassword = QStringLiteral("admin");
    opts.shopName = QStringLiteral("禾青大药房");
    store::create(path, opts);

    QRandomGenerator rng(seed);
    BigStoreCounts counts;
    {
        Db db(path);
        // No rollback journal copies in WAL, no syncs, and a negative cache_size in KiB (262144
        // KiB, 256 MiB) for the load.
        db.exec("PRAGMA journal_mode=DELETE");
        db.exec("PRAGMA synchronous=OFF");
        db.exec("PRAGMA cache_size=-262144");
        // Names are collected before anything is dropped, so no schema change happens while the
        // reading statement is still stepping.
        const auto dropAll = [&db](const char *names, const std::string &drop) {
            std::vector<std::string> found;
            Stmt q(db, names);
            while (sqlite3_step(q.s) == SQLITE_ROW)
                found.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(q.s, 0)));
            for (const std::string &n : found)
                db.exec((drop + n).c_str());
        };
        // Indexes are built once after the load, which is much faster; the
        // day sums are made from the loaded receipts at the end.
        dropAll("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL", "DROP INDEX ");
        dropAll("SELECT name FROM sqlite_master WHERE type='trigger' AND name LIKE 'tr_sales_day%'", "DROP TRIGGER ");
        db.exec("DROP TABLE IF EXISTS sales_day");
        db.exec("BEGIN");
        db.exec("INSERT INTO seller(seller,admin,pass) VALUES('收银员',0,'')");
        // Twenty sales staff numbered "01" to "20".
        for (int i = 0; i < 20; ++i)
            db.exec(("INSERT INTO sales(sales_No,sales_name,amount) VALUES('" + num(i + 1, 2) + "','销售" + std::to_string(i)
                     + "',0)")
                        .c_str());
        for (const char *c : kClasses)
            db.exec((std::string("INSERT INTO class VALUES('") + c + "')").c_str());

        struct G {
            std::string barcode, unit;
            qint64 price, cost;
            int btos;
        };
        std::vector<G> goods;
        goods.reserve(size_t(size.goods));
        {
            Stmt ins(db, "INSERT INTO goods(barcode,goods_no,name,size,class_name,price,price2,costprice,bunit,sunit,"
                         "sprice,btos,bamount,samount,sold,pihao,piwen,youxiaoqi,changjia,ifaddup,ifdis,in_date,remark)"
                         " VALUES(?,?,?,'10片',?,?,?,?,'盒',?,?,?,?,0,0,'B2401','国药准字H20000001',?,'某某制药',?,?,?,'')");
            for (int i = 0; i < size.goods; ++i) {
                const qint64 price = 100 * (200 + qint64(rng.bounded(20000)));  // 2.00 .. 202.00
                // Cost is 60 to 84 percent of price, rounded down to a multiple of 100: price
                // 20100 at 61 percent gives 12261, then 12200.
                const qint64 cost = price * (60 + rng.bounded(25)) / 100 / 100 * 100;
                // Every fourth item sells by the piece as well: 10 pieces per box, with a piece
                // price of a tenth of the box price, rounded down to a multiple of 100.
                const bool split = i % 4 == 0;
                const int btos = split ? 10 : 0;
                // "69" plus an 11-digit number, so 13 characters and distinct per index: i = 5
                // gives "6901000000005".
                G g{"69" + num(1000000000LL + i, 11), "盒", price, cost, btos};
                const std::string name = std::string(kStems[i % 16]) + std::to_string(i);
                ins.text(1, g.barcode)
                    .text(2, num(i, 6))
                    .text(3, name)
                    .text(4, kClasses[i % 12])
                    .integer(5, price);
                // Every fifth item gets a second price at 90 percent, rounded down to a multiple
                // of 100; the rest are NULL.
                if (i % 5 == 0)
                    ins.integer(6, price * 9 / 10 / 100 * 100);
                else
                    ins.null(6);
                ins.integer(7, cost)
                    .text(8, split ? "片" : "")
                    .integer(9, split ? price / 10 / 100 * 100 : 0)
                    .integer(10, btos)
                    .integer(11, qint64(rng.bounded(300)) - 10)
                    .text(12, QDate(2027, 1, 1).addDays(rng.bounded(900)).toString(Qt::ISODate).toStdString())
                    .integer(13, i % 9 != 0)
                    .integer(14, i % 6 != 0)
                    .text(15, "2026-01-01")
                    .step();
                goods.push_back(std::move(g));
            }
        }
        {
            Stmt ins(db, "INSERT INTO member(card_id,name,addup,exchange,buy_times,discount,mtype,status,fromdate,"
                         "enddate,tel,birthday,lunar,addr,email,remark) VALUES(?,?,?,0,?,100,'普通会员',1,'2020-01-01',"
                         "'2030-12-31',?,?,?,'','','')");
            for (int i = 0; i < size.members; ++i) {
                // Days stop at 28, so every month and day pair exists.
                const int m = 1 + int(rng.bounded(12)), d = 1 + int(rng.bounded(28));
                ins.text(1, "M" + num(i, 7))
                    .text(2, "会员" + std::to_string(i))
                    .integer(3, qint64(rng.bounded(5000)))
                    .integer(4, qint64(rng.bounded(200)))
                    .text(5, "13" + num(rng.bounded(1000000000), 9))
                    .text(6, std::to_string(m) + "月" + std::to_string(d) + "日")
                    .integer(7, i % 10 == 0)
                    .step();
            }
        }
        Stmt order(db, "INSERT INTO orderlist(order_id,date,total_money,total_cost,seller,card_id,Sales_id)"
                       " VALUES(?,?,?,?,'收银员',?,?)");
        Stmt detail(db, "INSERT INTO order_detail(order_id,barcode,amount,unit,subtotal) VALUES(?,?,?,?,?)");
        const QDate last = QDate::currentDate().addDays(-1);
        // first is the day after the same date size.years years before last, so the span is
        // exactly size.years years.
        const QDate first = last.addYears(-size.years).addDays(1);
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            const std::string date = day.toString(Qt::ISODate).toStdString();
            // The two-digit year with its first digit dropped: yyMMdd "240305" becomes "40305".
            const std::string ymd = day.toString(QStringLiteral("yyMMdd")).toStdString().substr(1);
            const std::string ymd4 = day.toString(QStringLiteral("yyyyMMdd")).toStdString();
            // Receipts spread over 8:00 to 20:00: distinct serials. A serial
            // keeps one digit of the year, so the decade before the last
            // sells from 20:00 to 8:00, and twenty years stay distinct too.
            const int step = 43200 / size.receiptsPerDay;
            const int decade = (last.year() - day.year()) / 10;
            for (int r = 0; r < size.receiptsPerDay; ++r) {
                // In decade 1 the 8:00 start moves to 20:00 and wraps past midnight to 8:00;
                // decade 2 is back at 8:00, where the first digit of the year already differs.
                const int secs = (8 * 3600 + r * step + int(rng.bounded(step)) + decade * 43200) % 86400;
                const std::string hms = num(secs / 3600, 2) + num(secs / 60 % 60, 2) + num(secs % 60, 2);
                // Receipts 96, 193 and so on are returns with an 8-digit date in their id, so they
                // cannot collide with a sale's id; they have one line of negative quantity.
                const bool isReturn = r % 97 == 96;
                const std::string id = isReturn ? ymd4 + hms : ymd + hms;
                // One to four lines, one more on every fourth receipt.
                const int lines = isReturn ? 1 : 1 + int(rng.bounded(4)) + (r % 4 == 0 ? 1 : 0);
                qint64 money = 0, cost = 0;
                for (int l = 0; l < lines; ++l) {
                    const G &g = goods[rng.bounded(quint32(goods.size()))];
                    const int qty = (isReturn ? -1 : 1) * (1 + int(rng.bounded(2)));
                    const qint64 sub = g.price * qty;
                    money += sub;
                    cost += g.cost * qty;
                    detail.text(1, id).text(2, g.barcode).integer(3, qty).text(4, g.unit).integer(5, sub).step();
                    ++counts.lines;
                }
                order.text(1, id).text(2, date).integer(3, money).integer(4, cost);
                // Every third receipt carries a random generated member card; the rest get an
                // empty string.
                order.text(5, r % 3 == 0 ? "M" + num(rng.bounded(quint32(size.members)), 7) : std::string());
                if (isReturn)
                    order.null(6);
                else
                    order.integer(6, r % 5 == 0 ? 1 + rng.bounded(20) : -1);
                order.step();
                ++counts.receipts;
            }
        }
        {
            Stmt ch(db, "INSERT INTO goodschange(barcode,amount,reason,change_date,remark) VALUES(?,?,'损坏',?,'')");
            // 2000 damage records on random goods, dated up to 3000 days after first, which for a
            // short store can be after last.
            for (int i = 0; i < 2000; ++i)
                ch.text(1, goods[rng.bounded(quint32(goods.size()))].barcode)
                    .integer(2, 1 + rng.bounded(3))
                    .text(3, first.addDays(rng.bounded(3000)).toString(Qt::ISODate).toStdString())
                    .step();
        }
        db.exec("COMMIT");
        // Set after the load so the bulk insert ran with the DELETE journal.
        db.exec("PRAGMA journal_mode=WAL");
    }
    // The indexes dropped above are built again through the store's own connection, then ANALYZE
    // gathers the planner statistics.
    QSqlDatabase d = store::connect(path, QStringLiteral("bigstore"));
    store::ensureIndexes(d);
    Sql::run(d, QStringLiteral("ANALYZE"));
    // Drops this copy of the handle before the connection named "bigstore" is closed.
    d = QSqlDatabase();
    store::close(QStringLiteral("bigstore"));
    return counts;
}
