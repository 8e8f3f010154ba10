// Everything that is particular to SQLite: pragmas, the DDL of the tables,
// the upgrade's statements and the indexes.
#include "store/store.h"

#include "common/ansitext.h"
#include "common/password.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace store {

namespace {

// Column helpers so that widths and ranges are refused by the store itself.
QString text(const char *col, int width, bool notNull = false)
{
    // The two arg calls fill the pattern in turn: the first sets %1 and %2, the second sets the
    // width into %3; text("barcode", 30, true) gives "barcode" TEXT NOT NULL
    // CHECK(length("barcode")<=30). A Null passes the CHECK, because SQL fails a CHECK only when
    // it is false.
    const QString c = QString::fromLatin1(col);
    return QStringLiteral("\"%1\" TEXT%2 CHECK(length(\"%1\")<=%3)")
        .arg(c, notNull ? QStringLiteral(" NOT NULL") : QString())
        .arg(width);
}
// Refuses whole numbers outside the 16-bit range; shortInt("btos", "0") gives "btos" INTEGER
// DEFAULT 0 CHECK("btos" BETWEEN -32768 AND 32767), and an empty default leaves out the DEFAULT
// clause.
QString shortInt(const char *col, const QString &def = QString())
{
    const QString c = QString::fromLatin1(col);
    return QStringLiteral("\"%1\" INTEGER%2 CHECK(\"%1\" BETWEEN -32768 AND 32767)")
        .arg(c, def.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + def);
}
// The same as shortInt, with the 32-bit signed range.
QString longInt(const char *col, const QString &def = QString())
{
    const QString c = QString::fromLatin1(col);
    return QStringLiteral("\"%1\" INTEGER%2 CHECK(\"%1\" BETWEEN -2147483648 AND 2147483647)")
        .arg(c, def.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + def);
}
// Money is kept as whole raw units (Sql::money reads it back through Money::fromRaw), so the CHECK
// refuses any value that is still real or text after the column's integer affinity, such as 1.5 or
// 'abc'. Null stays allowed.
QString money(const char *col, const QString &def = QString())
{
    const QString c = QString::fromLatin1(col);
    return QStringLiteral("\"%1\" INTEGER%2 CHECK(typeof(\"%1\") IN ('integer','null'))")
        .arg(c, def.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + def);
}
// A flag column that is never Null: the default is written as 1 or 0 and the CHECK refuses any
// other value.
QString yesNo(const char *col, bool def)
{
    const QString c = QString::fromLatin1(col);
    return QStringLiteral("\"%1\" INTEGER NOT NULL DEFAULT %2 CHECK(\"%1\" IN (0,1))").arg(c).arg(def ? 1 : 0);
}
// A date column has no CHECK; the text form comes from the writers (sqlDate and sqlDateTime in
// sql.h).
QString dateCol(const char *col)
{
    return QStringLiteral("\"%1\" TEXT").arg(QString::fromLatin1(col));
}
// The table name is quoted, and the column definitions are joined in the order given.
QString table(const char *name, const QStringList &cols)
{
    return QStringLiteral("CREATE TABLE \"%1\"(%2)").arg(QString::fromLatin1(name), cols.join(QStringLiteral(",")));
}
// In SQLite, ADD COLUMN fails when the column already exists, which upgradeSchema relies on to
// skip steps made earlier.
QString addColumn(const char *tableName, const QString &col)
{
    return QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN %2").arg(QString::fromLatin1(tableName), col);
}

// Reports failure as false instead of throwing; the engine's error text is dropped.
bool tryExec(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    return q.exec(statement);
}

// These are the tables a new store starts with, and they are the first part of create. The upgrade
// steps then bring them to the current shape.
QStringList legacyTables()
{
    return {
        table("goods", {text("barcode", 30, true), text("goods_no", 30), text("name", 50), text("size", 20),
                        text("class_name", 30), money("price", QStringLiteral("0")), money("costprice", QStringLiteral("0")),
                        text("bunit", 10), text("sunit", 10), money("sprice", QStringLiteral("0")),
                        shortInt("btos", QStringLiteral("0")), shortInt("bamount", QStringLiteral("0")),
                        shortInt("samount", QStringLiteral("0")), shortInt("sold", QStringLiteral("0")),
                        text("pihao", 15), text("piwen", 30), dateCol("youxiaoqi"), text("changjia", 30),
                        yesNo("ifaddup", true), yesNo("ifdis", true), dateCol("in_date"),
                        QStringLiteral("remark TEXT")}),
        table("class", {text("class_name", 50, true)}),
        table("orderlist", {text("order_id", 30, true), dateCol("date"), money("total_money", QStringLiteral("0")),
                            money("total_cost", QStringLiteral("0")), text("seller", 20), text("card_id", 20)}),
        table("order_detail", {QStringLiteral("detail_id INTEGER PRIMARY KEY AUTOINCREMENT"), text("order_id", 30),
                               text("barcode", 30), shortInt("amount"), text("unit", 10)}),
        table("member", {text("card_id", 20, true), QStringLiteral("addup REAL"), shortInt("exchange", QStringLiteral("0")),
                         shortInt("buy_times", QStringLiteral("0"))}),
        table("discount", {longInt("jifen"), longInt("discount_rate")}),
        // pass holds a salted hash (about 100 characters), never the password.
        table("seller", {text("seller", 10, true), yesNo("admin", false), QStringLiteral("pass TEXT DEFAULT '' CHECK(length(pass)<=200)")}),
        table("setting", {longInt("backup_every", QStringLiteral("0")), longInt("low_warning", QStringLiteral("0")),
                          yesNo("discount_policy", false), yesNo("autorun", false)}),
        table("shop_info", {text("shop_name", 50), text("addr", 100), text("print_title", 50), text("welcome_str", 50),
                            longInt("discount", QStringLiteral("100"))}),
    };
}

// The upgrade, step by step, in the order older stores expect.
QStringList upgradeSteps()
{
    // Order matters: dx comes first, and upgradeSchema treats a readable dx as a store that is
    // already upgraded. The later steps only add columns and tables to the ones made before them.
    return {
        // Its existence marks an upgraded store. pass holds the sealed form of
        // the gateway password, which is longer than the password itself.
        QStringLiteral("CREATE TABLE dx(\"user\" TEXT CHECK(length(\"user\")<=30),\"pass\" TEXT CHECK(length(\"pass\")<=200))"),
        addColumn("setting", yesNo("zeromsg", false)),
        table("goodschange", {QStringLiteral("change_id INTEGER PRIMARY KEY AUTOINCREMENT"), text("barcode", 30),
                              longInt("amount"), text("reason", 12), dateCol("change_date"), QStringLiteral("remark TEXT")}),
        table("wholesalers", {QStringLiteral("wss_id INTEGER PRIMARY KEY AUTOINCREMENT"), text("wss_name", 30),
                              text("tel", 30), text("url", 35), QStringLiteral("remark TEXT")}),
        table("goodsIn", {QStringLiteral("in_id INTEGER PRIMARY KEY AUTOINCREMENT"), text("in_no", 12), text("barcode", 30),
                          money("costprice"), longInt("amount"), dateCol("in_date"), longInt("pifa_id")}),
        table("sales", {QStringLiteral("sales_id INTEGER PRIMARY KEY AUTOINCREMENT"), text("sales_No", 10),
                        text("sales_name", 16), money("amount"), text("remark", 30)}),
        addColumn("orderlist", longInt("Sales_id")),
        addColumn("member", text("mtype", 20)),
        addColumn("setting", shortInt("add_rate", QStringLiteral("1"))),
        addColumn("order_detail", money("subtotal")),
        addColumn("goods", money("price2")),
    };
}

// upgradeSchema stops at the first of these that fails. So on a member table that already has
// status, none of the later columns is tried.
QStringList memberBlock()
{
    return {
        addColumn("member", yesNo("status", true)),
        addColumn("member", dateCol("fromdate")),
        addColumn("member", dateCol("enddate")),
        addColumn("member", shortInt("discount", QStringLiteral("100"))),
        addColumn("member", text("name", 10)),
        addColumn("member", text("tel", 30)),
        addColumn("member", text("birthday", 10)),
        addColumn("member", yesNo("lunar", false)),
        addColumn("member", text("addr", 50)),
        addColumn("member", text("email", 30)),
        addColumn("member", QStringLiteral("remark TEXT")),
    };
}

// Each statement is IF NOT EXISTS, so running the list on every open changes nothing on a store
// that already has them. A statement that cannot be made is ignored by ensureIndexes.
const char *const kIndexes[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_goods_barcode ON goods(barcode)",
    "CREATE INDEX IF NOT EXISTS ix_goods_no ON goods(goods_no)",
    "CREATE INDEX IF NOT EXISTS ix_goods_name ON goods(name)",
    "CREATE INDEX IF NOT EXISTS ix_goods_class ON goods(class_name)",
    "CREATE INDEX IF NOT EXISTS ix_goods_bamount ON goods(bamount)",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_class_name ON class(class_name)",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_orderlist_id ON orderlist(order_id)",
    "CREATE INDEX IF NOT EXISTS ix_orderlist_date ON orderlist(date, seller)",
    "CREATE INDEX IF NOT EXISTS ix_orderlist_card ON orderlist(card_id)",
    "CREATE INDEX IF NOT EXISTS ix_orderlist_sales ON orderlist(Sales_id, date)",
    // Covering indexes for the month and year sums and the sales ranking,
    // which read a year of receipts and their lines.
    "CREATE INDEX IF NOT EXISTS ix_orderlist_date_money ON orderlist(date, total_money, total_cost)",
    "CREATE INDEX IF NOT EXISTS ix_detail_order_cover ON order_detail(order_id, barcode, amount)",
    "CREATE INDEX IF NOT EXISTS ix_detail_barcode ON order_detail(barcode)",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_member_card ON member(card_id)",
    "CREATE INDEX IF NOT EXISTS ix_member_tel ON member(tel)",
    "CREATE INDEX IF NOT EXISTS ix_member_name ON member(name)",
    "CREATE INDEX IF NOT EXISTS ix_member_birthday ON member(birthday)",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_seller ON seller(seller)",
    "CREATE INDEX IF NOT EXISTS ix_sales_no ON sales(sales_No)",
    "CREATE INDEX IF NOT EXISTS ix_goodschange_barcode ON goodschange(barcode)",
    "CREATE INDEX IF NOT EXISTS ix_goodschange_date ON goodschange(change_date)",
    // A token that changes whenever a goods item's barcode, number or name
    // may have changed, by whichever program or tool wrote it: the counter's
    // finder keeps those keys in memory while the token stands.
    "CREATE TABLE IF NOT EXISTS goods_keys(version INTEGER NOT NULL)",
    "CREATE TRIGGER IF NOT EXISTS tr_goods_keys_insert AFTER INSERT ON goods"
    " BEGIN UPDATE goods_keys SET version=random(); END",
    "CREATE TRIGGER IF NOT EXISTS tr_goods_keys_delete AFTER DELETE ON goods"
    " BEGIN UPDATE goods_keys SET version=random(); END",
    "CREATE TRIGGER IF NOT EXISTS tr_goods_keys_update AFTER UPDATE OF barcode, goods_no, name ON goods"
    " BEGIN UPDATE goods_keys SET version=random(); END",
};

// Tables the programs keep open during a run; a store that lacks one is not
// a store they can work with.
const char *const kProbed[] = {"shop_info", "seller", "orderlist", "order_detail", "goods",
                               "class", "member", "setting", "discount", "goodschange"};

// This runs outside any transaction, because SQLite cannot change the journal mode inside one. Any
// failure of the first statement throws; a mode other than WAL only warns.
void setPragmas(const QSqlDatabase &db)
{
    // journal_mode answers with the mode in force; WAL lets counters read
    // while another writes.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        throwStoreError(q.lastError());
    if (q.next() && q.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0)
        qWarning("store: WAL journal not available, mode is %s", qPrintable(q.value(0).toString()));
    Sql::run(db, QStringLiteral("PRAGMA synchronous=FULL"));
    Sql::run(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
}

}  // namespace

// Passing false returns the default connection as it is, without opening it; if that connection
// was never added, the handle is invalid.
QSqlDatabase db()
{
    return QSqlDatabase::database(kDefaultConnection, false);
}

QSqlDatabase connect(const QString &path, const QString &connection)
{
    // QSQLITE would create a missing file; a missing store is an error.
    if (!QFileInfo(path).isFile())
        throw StoreError(StoreError::Kind::NotAStore, QStringLiteral("no such file: ") + path);
    // An earlier connection under the same name is closed and removed first, so that addDatabase
    // makes a new one for this path.
    if (QSqlDatabase::contains(connection))
        close(connection);
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    d.setDatabaseName(path);
    // The busy timeout is 10000 ms: a statement waits up to ten seconds for another program's lock
    // before it fails.
    d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!d.open()) {
        // The error is copied before close(), which removes the connection it came from.
        const QSqlError err = d.lastError();
        close(connection);
        throwStoreError(err);
    }
    try {
        // The first read fails on a file that is not a database.
        Sql::run(d, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        setPragmas(d);
    } catch (...) {
        close(connection);
        throw;
    }
    return d;
}

// LIMIT 0 reads no rows, yet the statement fails on a missing table, so the first absent table in
// kProbed throws.
void probeTables(const QSqlDatabase &db)
{
    for (const char *t : kProbed)
        Sql::run(db, QStringLiteral("SELECT * FROM \"%1\" LIMIT 0").arg(QString::fromLatin1(t)));
}

// Unlike dataModuleCreate, open does not upgrade the store. A store without goodschange, which
// only the upgrade adds, therefore fails at probeTables.
QSqlDatabase open(const QString &path, const QString &connection)
{
    QSqlDatabase d = connect(path, connection);
    try {
        // If probing or the index step throws, the connection is removed, so its name is free for
        // the next try.
        probeTables(d);
        ensureIndexes(d);
    } catch (...) {
        close(connection);
        throw;
    }
    return d;
}

// The inner scope drops the local handle before removeDatabase, because Qt warns, and leaves the
// connection behind, while a QSqlDatabase copy is still alive.
void close(const QString &connection)
{
    {
        QSqlDatabase d = QSqlDatabase::database(connection, false);
        if (d.isOpen())
            d.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// Returns false when dx can be read, and true after the upgrade has been tried. Single steps may
// fail without stopping it: on a partly upgraded store, an existing column's ALTER fails and the
// next step still runs.
bool upgradeSchema(const QSqlDatabase &db)
{
    if (tryExec(db, QStringLiteral("SELECT * FROM dx")))
        return false;
    for (const QString &s : upgradeSteps())
        tryExec(db, s);
    for (const QString &s : memberBlock()) {
        if (!tryExec(db, s))
            break;
    }
    return true;
}

// Every failure is ignored. For example, the unique index on goods(barcode) cannot be made while
// two items share a barcode; the store then opens without that index.
void ensureIndexes(const QSqlDatabase &db)
{
    for (const char *s : kIndexes)
        tryExec(db, QString::fromLatin1(s));
    // The token's one row; written only when missing, so that opening does
    // not wait for a counter's checkout.
    QSqlQuery q(db);
    // The query fails when goods_keys is absent, and then no row is written. The NOT EXISTS guard
    // keeps a single row even if another program inserted one in between.
    if (q.exec(QStringLiteral("SELECT 1 FROM goods_keys")) && !q.next())
        tryExec(db, QStringLiteral("INSERT INTO goods_keys(version) SELECT random() WHERE NOT EXISTS(SELECT 1 FROM goods_keys)"));
}

// Unlike the upgrade, each statement here must succeed: the first failure throws and ends create.
void createLegacyTables(const QSqlDatabase &db)
{
    for (const QString &s : legacyTables())
        Sql::run(db, s);
}

// A file that already exists is refused with Kind::Other, so create never writes into an existing
// store.
void create(const QString &path, const NewStore &options)
{
    if (QFileInfo::exists(path))
        throw StoreError(StoreError::Kind::Other, QStringLiteral("file exists: ") + path);
    const QString conn = QStringLiteral("store-create");
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        d.setDatabaseName(path);
        if (!d.open())
            throwStoreError(d.lastError());
        try {
            setPragmas(d);
            // The Transaction is declared inside the try block. On a throw it is destroyed, and
            // its ROLLBACK runs, before the catch closes the connection and removes the file.
            Transaction tx(d);
            createLegacyTables(d);
            // The upgrade, run on the empty tables, gives the current shape.
            for (const QString &s : upgradeSteps())
                Sql::run(d, s);
            for (const QString &s : memberBlock())
                Sql::run(d, s);
            ensureIndexes(d);
            Sql(d, QStringLiteral("INSERT INTO setting(backup_every,low_warning,discount_policy,autorun,zeromsg,add_rate)"
                                  " VALUES(1,10,0,0,0,1)"))
                .exec();
            // The shop's name is bound as a value. The discount of 80 overrides the column default
            // of 100.
            Sql(d, QStringLiteral("INSERT INTO shop_info(shop_name,addr,print_title,welcome_str,discount)"
                                  " VALUES(:n,'','','',80)"))
                .bind(QStringLiteral(":n"), options.shopName)
                .exec();
            // The first seller is an admin, and the store keeps only HashPassword's result for it,
            // never the password.
            Sql(d, QStringLiteral("INSERT INTO seller(seller,admin,pass) VALUES(:s,1,:p)"))
                .bind(QStringLiteral(":s"), options.adminName)
                .bind(QStringLiteral(":p"), HashPassword(options.adminPassword))
                .exec();
            tx.commit();
        } catch (...) {
            d.close();
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(conn);
            // A failed create leaves no partial store behind, so a later create of the same path
            // is not refused as existing.
            QFile::remove(path);
            throw;
        }
        d.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

// The upgrade runs before probing because kProbed includes goodschange, which only the upgrade
// creates.
QSqlDatabase dataModuleCreate(const QString &path, const QString &connection)
{
    QSqlDatabase d = connect(path, connection);
    try {
        upgradeSchema(d);
        probeTables(d);
        ensureIndexes(d);
    } catch (...) {
        close(connection);
        throw;
    }
    return d;
}

Money salesMonthTotal(const QSqlDatabase &db, qint64 salesId, QDate month)
{
    // The range is half-open, from the first of the month to the first of the next; for a December
    // day, addMonths moves to January of the next year.
    const QDate from(month.year(), month.month(), 1);
    const QDate to = from.addMonths(1);
    Sql q(db, QStringLiteral("SELECT coalesce(sum(total_money),0) FROM orderlist"
                             " WHERE Sales_id=:id AND date>=:from AND date<:to"));
    // The dates are bound as yyyy-MM-dd text, so the bounds compare as text. A stored date with a
    // time after it still sorts below the next month's first day, because the text differs at the
    // day digits before the time is reached.
    q.bind(QStringLiteral(":id"), salesId).bind(QStringLiteral(":from"), from).bind(QStringLiteral(":to"), to).exec();
    // coalesce makes the sum 0 when the salesperson has no receipts in the month. Money() covers
    // the case where no row is read at all.
    return q.next() ? q.money(0) : Money();
}

QString stockChangeRemarkText(const QString &remark)
{
    return ansi::cut(remark, 30);
}

}  // namespace store
