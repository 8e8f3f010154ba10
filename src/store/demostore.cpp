/*
 * Builds a complete demo pharmacy store at a location inside one transaction, so a failure leaves
 * nothing behind. It makes the empty store through store::makeStore, then fills in shop settings,
 * a cashier, two salespeople, discount tiers, 200 goods, their classes, 50 members and four weeks
 * of receipts with their lines. Goods are written first and read back, so that every receipt line
 * uses a barcode, unit, price and cost that really exist. One seeded QRandomGenerator drives every
 * random choice, so the same seed on the same day gives the same store.
 */
#include "store/demostore.h"

#include "common/password.h"
#include "store/money.h"
#include "store/engine.h"
#include "store/sql.h"
#include "store/store.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlDatabase>

namespace {

// One catalogue entry: prices are whole fen. The last three fields stay null or zero for goods
// sold only as whole packs.
struct Item {
    const char *name;
    const char *size;
    const char *cls;
    const char *unit;
    int priceFen;
    const char *maker;
    // split-unit goods: split unit, split units per whole unit, split price
    const char *sunit = nullptr;
    int btos = 0;
    int spriceFen = 0;
};

const Item kItems[] = {
    {"感冒灵颗粒", "10g*9袋", "感冒用药", "盒", 1550, "华润三九医药", "袋", 9, 190},
    {"复方氨酚烷胺片", "12片", "感冒用药", "盒", 1280, "吉林省吴太感康药业", "片", 12, 120},
    {"连花清瘟胶囊", "0.35g*24粒", "感冒用药", "盒", 2680, "石家庄以岭药业", "粒", 24, 120},
    {"板蓝根颗粒", "10g*20袋", "感冒用药", "包", 1200, "白云山和记黄埔"},
    {"小柴胡颗粒", "10g*10袋", "感冒用药", "盒", 1890, "白云山光华制药"},
    {"维C银翘片", "24片", "感冒用药", "盒", 850, "贵州百灵企业集团"},
    {"布洛芬缓释胶囊", "0.3g*20粒", "解热镇痛", "盒", 2300, "中美天津史克制药", "粒", 20, 130},
    {"对乙酰氨基酚片", "0.5g*12片", "解热镇痛", "盒", 650, "上海强生制药"},
    {"阿司匹林肠溶片", "100mg*30片", "心脑血管", "盒", 1560, "拜耳医药保健"},
    {"阿莫西林胶囊", "0.25g*24粒", "抗感染", "盒", 1380, "珠海联邦制药", "粒", 24, 70},
    {"头孢克肟分散片", "0.1g*6片", "抗感染", "盒", 2850, "广州白云山制药"},
    {"罗红霉素胶囊", "0.15g*12粒", "抗感染", "盒", 1650, "哈药集团制药总厂"},
    {"蒙脱石散", "3g*10袋", "消化系统", "盒", 1980, "博福-益普生制药"},
    {"健胃消食片", "0.8g*32片", "消化系统", "盒", 1350, "江中药业"},
    {"奥美拉唑肠溶胶囊", "20mg*14粒", "消化系统", "盒", 2450, "阿斯利康制药", "粒", 14, 190},
    {"多潘立酮片", "10mg*30片", "消化系统", "盒", 2150, "西安杨森制药"},
    {"复方甘草片", "100片", "止咳化痰", "瓶", 980, "北京双鹤药业"},
    {"急支糖浆", "200ml", "止咳化痰", "瓶", 1860, "太极集团涪陵制药厂"},
    {"氨溴索口服溶液", "100ml", "止咳化痰", "瓶", 2280, "勃林格殷格翰"},
    {"苯磺酸氨氯地平片", "5mg*28片", "心脑血管", "盒", 3560, "辉瑞制药", "片", 28, 140},
    {"硝苯地平缓释片", "20mg*30片", "心脑血管", "盒", 2890, "拜耳医药保健"},
    {"二甲双胍缓释片", "0.5g*30片", "内分泌", "盒", 3250, "中美上海施贵宝", "片", 30, 120},
    {"格列美脲片", "2mg*15片", "内分泌", "盒", 4280, "赛诺菲"},
    {"维生素C片", "100mg*100片", "维生素矿物质", "瓶", 450, "东北制药"},
    {"复合维生素B片", "100片", "维生素矿物质", "瓶", 520, "华中药业"},
    {"钙尔奇碳酸钙D3片", "60片", "维生素矿物质", "瓶", 6880, "惠氏制药"},
    {"葡萄糖酸锌口服液", "10ml*12支", "维生素矿物质", "盒", 3680, "哈药集团三精制药", "支", 12, 320},
    {"云南白药气雾剂", "85g+30g", "外用药", "盒", 4580, "云南白药集团"},
    {"红霉素软膏", "10g", "外用药", "支", 350, "马应龙药业"},
    {"莫匹罗星软膏", "5g", "外用药", "支", 1980, "中美天津史克制药"},
    {"创可贴", "100片", "医疗器械", "盒", 1500, "云南白药集团", "片", 100, 20},
    {"医用外科口罩", "10只", "医疗器械", "包", 990, "稳健医疗"},
    {"电子体温计", "1支", "医疗器械", "支", 2980, "欧姆龙"},
    {"医用棉签", "100支", "医疗器械", "包", 350, "振德医疗"},
    {"六味地黄丸", "200丸", "中成药", "瓶", 1850, "北京同仁堂"},
    {"藿香正气水", "10ml*10支", "中成药", "盒", 1250, "太极集团", "支", 10, 140},
    {"牛黄解毒片", "24片", "中成药", "盒", 650, "北京同仁堂"},
    {"逍遥丸", "200丸", "中成药", "瓶", 1680, "九芝堂"},
    {"氯雷他定片", "10mg*6片", "抗过敏", "盒", 1880, "拜耳医药保健"},
    {"西替利嗪片", "10mg*12片", "抗过敏", "盒", 2380, "优时比制药"},
};

// The empty first variant is the plain pack. It is the only variant that keeps a split unit and
// that adds nothing to the price.
const char *kVariants[] = {"", "（大包装）", "（儿童型）", "（家庭装）", "（便携装）"};

// Twenty surname characters, one UTF-16 unit each, so mid(i, 1) picks one whole surname.
const char *kSurnames = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗";
const char *kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛",
                        "明", "超", "秀英", "华", "慧"};

// The tables hold UTF-8 byte strings; each name, unit and maker passes through here before it is
// bound.
QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

}  // namespace

void makeDemoStore(const QString &path, const DemoAccounts &accounts, unsigned seed)
{
    store::NewStore opts;
    opts.adminName = accounts.adminName;
    opts.adminPassword = accounts.adminPassword;
    opts.shopName = QStringLiteral("禾青大药房");
    // Made and filled in one transaction: a failure leaves no half store.
    const store::Engine &engine = store::engineAt(path);
    const QString conn = QStringLiteral("makedemo");
    // Opens a location that must not hold a store yet; the catch below undoes this with
    // discardEmpty.
    QSqlDatabase db = engine.connectEmpty(path, conn);
    QRandomGenerator rng(seed);
    const QDate today = QDate::currentDate();
    try {
        Transaction tx(db);
        store::makeStore(db, opts);
        Sql(db, QStringLiteral("UPDATE shop_info SET addr=:a, print_title=:t, welcome_str=:w, discount=80"))
            .bind(QStringLiteral(":a"), QStringLiteral("幸福路18号"))
            .bind(QStringLiteral(":t"), QStringLiteral("禾青大药房"))
            .bind(QStringLiteral(":w"), QStringLiteral("谢谢惠顾，祝您健康"))
            .exec();
        Sql(db, QStringLiteral("UPDATE setting SET backup_every=1, low_warning=10, discount_policy=1, zeromsg=1, add_rate=1"))
            .exec();
        // Prepared once and executed once; admin is 0, and only the password's hash is stored.
        Sql seller(db, QStringLiteral("INSERT INTO seller(seller,admin,pass) VALUES(:s,0,:p)"));
        seller.bind(QStringLiteral(":s"), accounts.cashierName)
            .bind(QStringLiteral(":p"), HashPassword(accounts.cashierPassword))
            .exec();
        Sql sales(db, QStringLiteral("INSERT INTO sales(sales_No,sales_name,amount,remark) VALUES(:n,:m,0,'')"));
        sales.bind(QStringLiteral(":n"), QStringLiteral("01")).bind(QStringLiteral(":m"), QStringLiteral("李晓梅")).exec();
        sales.bind(QStringLiteral(":n"), QStringLiteral("02")).bind(QStringLiteral(":m"), QStringLiteral("陈建国")).exec();
        Sql tier(db, QStringLiteral("INSERT INTO discount(jifen,discount_rate) VALUES(:j,:r)"));
        // Each pair is (points, rate): 500 points give 98, 1000 give 95, 3000 give 90.
        for (auto [j, r] : {std::pair{500, 98}, {1000, 95}, {3000, 90}})
            tier.bind(QStringLiteral(":j"), j).bind(QStringLiteral(":r"), r).exec();

        // Goods: every item in a few pack variants, about 200 rows.
        QStringList classes;
        Sql goods(db, QStringLiteral(
            "INSERT INTO goods(barcode,goods_no,name,size,class_name,price,price2,costprice,bunit,sunit,sprice,btos,"
            "bamount,samount,sold,pihao,piwen,youxiaoqi,changjia,ifaddup,ifdis,in_date,remark) VALUES(:barcode,:no,"
            ":name,:size,:cls,:price,:price2,:cost,:bunit,:sunit,:sprice,:btos,:bamount,0,0,:pihao,:piwen,:expiry,"
            ":maker,:addup,:dis,:in,'')"));
        // Runs from 1 to 200 over 5 variants × 40 items. It drives the goods number, barcode,
        // batch numbers and every "every n-th item" choice below.
        int serial = 0;
        for (const char *variant : kVariants) {
            for (const Item &it : kItems) {
                ++serial;
                const QString cls = u8(it.cls);
                if (!classes.contains(cls))
                    classes << cls;
                // A named variant is 1 to 3 steps bigger; each step adds half the base price.
                // Example: 1550 fen with 2 steps gives 1550 + 2*1550/2 = 3100 fen.
                const int bigger = (variant[0] != 0) ? 1 + int(rng.bounded(3)) : 0;
                const Money price = Money::fromFen(it.priceFen + bigger * it.priceFen / 2);
                // Cost is 60 % to 79 % of the selling price, since bounded(20) yields 0..19.
                const Money cost = price.mulDiv(60 + rng.bounded(20), 100).toCents();
                // Every fifth item has a member price; stock mostly healthy,
                // some low, a few at zero; some near their expiry date.
                const bool memberPrice = serial % 5 == 0;
                // Zero stock is checked first. Serial 119 is a multiple of both 17 and 7, so it
                // gets 0, not 0..7. Other multiples of 7 get 0..7; the rest get 20..199.
                const int stock = serial % 17 == 0 ? 0 : serial % 7 == 0 ? int(rng.bounded(8)) : 20 + int(rng.bounded(180));
                // Multiples of 11 expire in 10..59 days; all other goods expire in 8..37 months.
                const QDate expiry = serial % 11 == 0 ? today.addDays(10 + rng.bounded(50)) : today.addMonths(8 + rng.bounded(30));
                // Only the plain variant of an item with a split unit sells split units, so
                // pack-size variants never carry btos.
                const bool split = it.sunit && variant[0] == 0;
                // Serial 1 gives 10000000000 + 7919 = 10000007919, so its barcode is
                // "6910000007919". Distinct serials give distinct barcodes.
                goods.bind(QStringLiteral(":barcode"), QStringLiteral("69%1").arg(10000000000LL + serial * 7919LL))
                    .bind(QStringLiteral(":no"), QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0')))
                    .bind(QStringLiteral(":name"), u8(it.name) + u8(variant))
                    .bind(QStringLiteral(":size"), u8(it.size))
                    .bind(QStringLiteral(":cls"), cls)
                    .bind(QStringLiteral(":price"), price)
                    .bind(QStringLiteral(":price2"), memberPrice ? QVariant(price.mulDiv(90, 100).toCents().raw()) : QVariant())
                    .bind(QStringLiteral(":cost"), cost)
                    .bind(QStringLiteral(":bunit"), u8(it.unit))
                    .bind(QStringLiteral(":sunit"), split ? u8(it.sunit) : QString())
                    .bind(QStringLiteral(":sprice"), split ? Money::fromFen(it.spriceFen) : Money())
                    .bind(QStringLiteral(":btos"), split ? it.btos : 0)
                    .bind(QStringLiteral(":bamount"), stock)
                    .bind(QStringLiteral(":pihao"), QStringLiteral("B%1%2").arg(today.year() % 100).arg(1000 + serial))
                    .bind(QStringLiteral(":piwen"), QStringLiteral("国药准字H%1").arg(20000000 + serial * 131))
                    .bind(QStringLiteral(":expiry"), expiry)
                    .bind(QStringLiteral(":maker"), u8(it.maker))
                    .bind(QStringLiteral(":addup"), serial % 9 != 0 ? 1 : 0)
                    .bind(QStringLiteral(":dis"), serial % 6 != 0 ? 1 : 0)
                    .bind(QStringLiteral(":in"), today.addDays(-int(rng.bounded(60))))
                    .exec();
            }
        }
        // Classes go in after the goods, in the order they were first met. Each name appears once
        // because of the contains check.
        Sql cls(db, QStringLiteral("INSERT INTO class(class_name) VALUES(:c)"));
        for (const QString &c : classes)
            cls.bind(QStringLiteral(":c"), c).exec();

        // Members: cards 8000001.., mobile numbers, Gregorian and lunar birthdays.
        Sql member(db, QStringLiteral(
            "INSERT INTO member(card_id,name,addup,exchange,buy_times,discount,mtype,status,fromdate,enddate,tel,birthday,"
            "lunar,addr,email,remark) VALUES(:card,:name,:addup,0,:times,:disc,:type,1,:from,:end,:tel,:birth,:lunar,"
            ":addr,'','')"));
        const QString surnames = u8(kSurnames);
        // Cards run 8000001..8000050. i = 0, 10, 20, 30 and 40 make five members with discount 90
        // and the other member type. i = 7, 15, 23, 31, 39 and 47 make six lunar birthdays.
        for (int i = 0; i < 50; ++i) {
            // bounded(20) matches the twenty entries of kGiven.
            const QString name = surnames.mid(int(rng.bounded(surnames.size())), 1) + u8(kGiven[rng.bounded(20)]);
            // The first two members have their birthday today, so birthday features have something
            // to show. The others get a day 1..28, which is valid in every month.
            const QDate birth = i < 2 ? today : QDate(2000, 1 + int(rng.bounded(12)), 1 + int(rng.bounded(28)));
            member.bind(QStringLiteral(":card"), QStringLiteral("%1").arg(8000001 + i))
                .bind(QStringLiteral(":name"), name)
                .bind(QStringLiteral(":addup"), double(rng.bounded(4000)))
                .bind(QStringLiteral(":times"), int(rng.bounded(30)))
                .bind(QStringLiteral(":disc"), i % 10 == 0 ? 90 : 100)
                .bind(QStringLiteral(":type"), i % 10 == 0 ? QStringLiteral("金卡会员") : QStringLiteral("普通会员"))
                .bind(QStringLiteral(":from"), today.addYears(-1))
                .bind(QStringLiteral(":end"), today.addYears(2))
                .bind(QStringLiteral(":tel"), QStringLiteral("13%1").arg(900000000 + rng.bounded(99999999)))
                .bind(QStringLiteral(":birth"), QStringLiteral("%1月%2日").arg(birth.month()).arg(birth.day()))
                .bind(QStringLiteral(":lunar"), i % 8 == 7 ? 1 : 0)
                .bind(QStringLiteral(":addr"), QStringLiteral("幸福路%1号").arg(1 + i))
                .exec();
        }

        // Four weeks of receipts ending yesterday, with a few returns.
        Sql order(db, QStringLiteral("INSERT INTO orderlist(order_id,date,total_money,total_cost,seller,card_id,Sales_id)"
                                     " VALUES(:id,:date,:money,:cost,:seller,:card,:sales)"));
        // Lines are written before their receipt row. With the sales_day triggers in place, a
        // line's trigger finds no receipt yet and changes nothing; the receipt's insert trigger
        // then adds all of its lines' units.
        Sql detail(db, QStringLiteral("INSERT INTO order_detail(order_id,barcode,amount,unit,subtotal)"
                                      " VALUES(:id,:barcode,:amount,:unit,:sub)"));
        // The goods as stored, read back so receipt lines copy their real price and cost.
        struct G {
            QString barcode, unit;
            Money price, cost;
        };
        QList<G> all;
        {
            // The whole result is read before any receipt is written, because a write on a
            // streaming connection would drop rows not yet read.
            Sql q(db, QStringLiteral("SELECT barcode,bunit,price,costprice FROM goods"));
            q.exec();
            while (q.next())
                all.append({q.value(0).toString(), q.value(1).toString(), q.money(2), q.money(3)});
        }
        // Indexed by salesId 0..2; only indexes 1 and 2 are written back below.
        Money salesTotals[3];
        // Day 28 down to day 1 covers the four weeks before today; each day has 8..17 receipts.
        for (int day = 28; day >= 1; --day) {
            const QDate date = today.addDays(-day);
            const int receipts = 8 + int(rng.bounded(10));
            for (int r = 0; r < receipts; ++r) {
                // Receipts start at 08:00 and are 40 minutes apart, plus under 2000 s of jitter.
                // So no two receipts of a day share a second, and their ids differ.
                const QDateTime at = QDateTime(date, QTime(8, 0)).addSecs(r * 2400 + int(rng.bounded(2000)));
                // Days 27, 18 and 9 each open with one return, three in all.
                const bool isReturn = r == 0 && day % 9 == 0;
                const QString id = isReturn ? at.toString(QStringLiteral("yyyyMMddhhmmss"))
                                            : at.toString(QStringLiteral("yyMMddhhmmss")).right(11);
                const int lines = 1 + int(rng.bounded(4));
                Money money, cost;
                for (int l = 0; l < lines; ++l) {
                    const G &g = all[rng.bounded(all.size())];
                    // Returns store negative quantities, so their money and cost totals come out
                    // negative too.
                    const int qty = (isReturn ? -1 : 1) * (1 + int(rng.bounded(3)));
                    const Money sub = g.price * qty;
                    money += sub;
                    cost += g.cost * qty;
                    detail.bind(QStringLiteral(":id"), id)
                        .bind(QStringLiteral(":barcode"), g.barcode)
                        .bind(QStringLiteral(":amount"), qty)
                        .bind(QStringLiteral(":unit"), g.unit)
                        .bind(QStringLiteral(":sub"), sub)
                        .exec();
                }
                // Receipts 0, 3, 6 and so on carry a random member card from the 50 made above;
                // the others carry an empty card.
                const bool withMember = r % 3 == 0;
                const int salesId = isReturn ? 0 : int(rng.bounded(3));
                order.bind(QStringLiteral(":id"), id)
                    .bind(QStringLiteral(":date"), date)
                    .bind(QStringLiteral(":money"), money)
                    .bind(QStringLiteral(":cost"), cost)
                    .bind(QStringLiteral(":seller"), accounts.cashierName)
                    .bind(QStringLiteral(":card"), withMember ? QStringLiteral("%1").arg(8000001 + rng.bounded(50)) : QString())
                    .bind(QStringLiteral(":sales"), isReturn ? QVariant() : QVariant(salesId))
                    .exec();
                // Returns count toward no salesperson's total, matching their null Sales_id.
                if (!isReturn)
                    salesTotals[salesId] += money;
            }
        }
        // Each salesperson's stored amount becomes the sum of receipts bound to that sales_id.
        Sql upd(db, QStringLiteral("UPDATE sales SET amount=:a WHERE sales_id=:id"));
        for (int i = 1; i <= 2; ++i)
            upd.bind(QStringLiteral(":a"), salesTotals[i]).bind(QStringLiteral(":id"), i).exec();
        tx.commit();
    } catch (...) {
        // The handle is dropped before store::close so that no copy of the connection is still
        // alive when it is closed. The half-made location is then discarded and the error
        // rethrown.
        db = QSqlDatabase();
        store::close(conn);
        engine.discardEmpty(path);
        throw;
    }
    // Same order on success: release the handle, then close the named connection.
    db = QSqlDatabase();
    store::close(conn);
}
