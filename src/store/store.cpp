// Opening and creating a store on either engine; the one list of its tables,
// the upgrade's statements and the indexes.
#include "store/store.h"

#include "store/engine.h"

#include "common/ansitext.h"
#include "common/password.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace store {

namespace {

// Column helpers: the engine spells each kind so that widths and ranges are
// refused by the store itself.
QString text(const Engine &e, const char *col, int width, bool notNull = false)
{
    return e.textColumn(QString::fromLatin1(col), width, notNull);
}
QString shortInt(const Engine &e, const char *col, const QString &def = QString())
{
    return e.shortIntColumn(QString::fromLatin1(col), def);
}
QString longInt(const Engine &e, const char *col, const QString &def = QString())
{
    return e.longIntColumn(QString::fromLatin1(col), def);
}
QString money(const Engine &e, const char *col, const QString &def = QString())
{
    return e.moneyColumn(QString::fromLatin1(col), def);
}
QString yesNo(const Engine &e, const char *col, bool def)
{
    return e.yesNoColumn(QString::fromLatin1(col), def);
}
QString dateCol(const Engine &e, const char *col)
{
    // Only this helper bypasses the engine: every engine gets the same plain TEXT column under the
    // quoted name, with no width or default.
    return e.quoted(QString::fromLatin1(col)) + QStringLiteral(" TEXT");
}
QString autoId(const Engine &e, const char *col)
{
    return e.autoIdColumn(QString::fromLatin1(col));
}
QString table(const Engine &e, const char *name, const QStringList &cols, const char *autoIdCol = nullptr)
{
    // A null autoIdCol becomes an empty QString, which createTable receives for tables without a
    // generated key column.
    return e.createTable(QString::fromLatin1(name), cols, autoIdCol ? QString::fromLatin1(autoIdCol) : QString());
}
QString addColumn(const Engine &e, const char *tableName, const QString &col)
{
    // Only the table name is quoted; the column definition goes in exactly as the helper built it.
    // A store that already has the column makes the statement fail, so callers either run it
    // through tryExec and ignore the result, or check the columns first.
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(e.quoted(QString::fromLatin1(tableName)), col);
}

// Runs one statement and reports only success or failure. The error text is dropped, so it is used
// only where a failure is expected and may be passed over.
bool tryExec(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    return q.exec(statement);
}

QStringList legacyTables(const Engine &e)
{
    // The oldest layout has nine tables. Every later column (zeromsg, Sales_id, the member
    // details) comes from upgradeSteps and memberBlock, both on old stores and in makeStore, which
    // runs them over these tables.
    return {
        table(e, "goods", {text(e, "barcode", 30, true), text(e, "goods_no", 30), text(e, "name", 50), text(e, "size", 20),
                        text(e, "class_name", 30), money(e, "price", QStringLiteral("0")), money(e, "costprice", QStringLiteral("0")),
                        text(e, "bunit", 10), text(e, "sunit", 10), money(e, "sprice", QStringLiteral("0")),
                        shortInt(e, "btos", QStringLiteral("0")), shortInt(e, "bamount", QStringLiteral("0")),
                        shortInt(e, "samount", QStringLiteral("0")), shortInt(e, "sold", QStringLiteral("0")),
                        text(e, "pihao", 15), text(e, "piwen", 30), dateCol(e, "youxiaoqi"), text(e, "changjia", 30),
                        yesNo(e, "ifaddup", true), yesNo(e, "ifdis", true), dateCol(e, "in_date"),
                        QStringLiteral("remark TEXT")}),
        table(e, "class", {text(e, "class_name", 50, true)}),
        table(e, "orderlist", {text(e, "order_id", 30, true), dateCol(e, "date"), money(e, "total_money", QStringLiteral("0")),
                            money(e, "total_cost", QStringLiteral("0")), text(e, "seller", 20), text(e, "card_id", 20)}),
        table(e, "order_detail", {autoId(e, "detail_id"), text(e, "order_id", 30),
                               text(e, "barcode", 30), shortInt(e, "amount"), text(e, "unit", 10)}, "detail_id"),
        table(e, "member", {text(e, "card_id", 20, true), e.realColumn(QStringLiteral("addup")), shortInt(e, "exchange", QStringLiteral("0")),
                         shortInt(e, "buy_times", QStringLiteral("0"))}),
        table(e, "discount", {longInt(e, "jifen"), longInt(e, "discount_rate")}),
        // pass holds a salted hash (about 100 characters), never the password.
        table(e, "seller", {text(e, "seller", 10, true), yesNo(e, "admin", false), QStringLiteral("pass TEXT DEFAULT '' CHECK(length(pass)<=200)")}),
        table(e, "setting", {longInt(e, "backup_every", QStringLiteral("0")), longInt(e, "low_warning", QStringLiteral("0")),
                          yesNo(e, "discount_policy", false), yesNo(e, "autorun", false)}),
        table(e, "shop_info", {text(e, "shop_name", 50), text(e, "addr", 100), text(e, "print_title", 50), text(e, "welcome_str", 50),
                            longInt(e, "discount", QStringLiteral("100"))}),
    };
}

// The upgrade, step by step, in the order older stores expect.
QStringList upgradeSteps(const Engine &e)
{
    // dx comes first because upgradeSchema treats a readable dx as an already upgraded store.
    // After it the list adds four more tables and adds six columns to existing ones.
    return {
        // Its existence marks an upgraded store. pass holds the sealed form of
        // the gateway password, which is longer than the password itself.
        table(e, "dx", {text(e, "user", 30), text(e, "pass", 200)}),
        addColumn(e, "setting", yesNo(e, "zeromsg", false)),
        table(e, "goodschange", {autoId(e, "change_id"), text(e, "barcode", 30),
                              longInt(e, "amount"), text(e, "reason", 12), dateCol(e, "change_date"), QStringLiteral("remark TEXT")}, "change_id"),
        table(e, "wholesalers", {autoId(e, "wss_id"), text(e, "wss_name", 30),
                              text(e, "tel", 30), text(e, "url", 35), QStringLiteral("remark TEXT")}, "wss_id"),
        table(e, "goodsIn", {autoId(e, "in_id"), text(e, "in_no", 12), text(e, "barcode", 30),
                          money(e, "costprice"), longInt(e, "amount"), dateCol(e, "in_date"), longInt(e, "pifa_id")}, "in_id"),
        table(e, "sales", {autoId(e, "sales_id"), text(e, "sales_No", 10),
                        text(e, "sales_name", 16), money(e, "amount"), text(e, "remark", 30)}, "sales_id"),
        addColumn(e, "orderlist", longInt(e, "Sales_id")),
        addColumn(e, "member", text(e, "mtype", 20)),
        addColumn(e, "setting", shortInt(e, "add_rate", QStringLiteral("1"))),
        addColumn(e, "order_detail", money(e, "subtotal")),
        addColumn(e, "goods", money(e, "price2")),
    };
}

QStringList memberBlock(const Engine &e)
{
    // These are eleven member columns. upgradeSchema stops this list at its first failure: on a
    // store that already has status, the first ALTER fails and none of the other ten is tried.
    return {
        addColumn(e, "member", yesNo(e, "status", true)),
        addColumn(e, "member", dateCol(e, "fromdate")),
        addColumn(e, "member", dateCol(e, "enddate")),
        addColumn(e, "member", shortInt(e, "discount", QStringLiteral("100"))),
        addColumn(e, "member", text(e, "name", 10)),
        addColumn(e, "member", text(e, "tel", 30)),
        addColumn(e, "member", text(e, "birthday", 10)),
        addColumn(e, "member", yesNo(e, "lunar", false)),
        addColumn(e, "member", text(e, "addr", 50)),
        addColumn(e, "member", text(e, "email", 30)),
        addColumn(e, "member", QStringLiteral("remark TEXT")),
    };
}

// Every statement keeps the exact form "CREATE [UNIQUE] INDEX IF NOT EXISTS <name> ON ...".
// indexNameOf reads the name after that marker, and uniqueIndexes picks entries by the "CREATE
// UNIQUE INDEX " prefix. Rerunning a statement changes nothing. Indexes on member columns from
// memberBlock fail through tryExec where those columns are missing. The receipt serial index is
// not listed here; ensureIndexes handles it separately.
const char *const kIndexes[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_goods_barcode ON goods(barcode)",
    "CREATE INDEX IF NOT EXISTS ix_goods_no ON goods(goods_no)",
    "CREATE INDEX IF NOT EXISTS ix_goods_name ON goods(name)",
    "CREATE INDEX IF NOT EXISTS ix_goods_class ON goods(class_name)",
    "CREATE INDEX IF NOT EXISTS ix_goods_bamount ON goods(bamount)",
    // The goods browser sorted by price reads the list in this order.
    "CREATE INDEX IF NOT EXISTS ix_goods_price ON goods(price)",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_class_name ON class(class_name)",
    "CREATE INDEX IF NOT EXISTS ix_orderlist_date ON orderlist(date, seller)",
    "CREATE INDEX IF NOT EXISTS ix_orderlist_card ON orderlist(card_id)",
    "CREATE INDEX IF NOT EXISTS ix_orderlist_sales ON orderlist(Sales_id, date)",
    // Covering indexes for the month and year sums and the sales ranking,
    // which read a year of receipts and their lines.
    "CREATE INDEX IF NOT EXISTS ix_orderlist_date_money ON orderlist(date, total_money, total_cost)",
    "CREATE INDEX IF NOT EXISTS ix_detail_order_cover ON order_detail(order_id, barcode, amount)",
    // The receipts of a month or a year joined to their lines (ranking,
    // quantities) without a look-up of each receipt.
    "CREATE INDEX IF NOT EXISTS ix_orderlist_date_cover ON orderlist(date, total_cost, order_id)",
    "CREATE INDEX IF NOT EXISTS ix_detail_barcode ON order_detail(barcode)",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_member_card ON member(card_id)",
    "CREATE INDEX IF NOT EXISTS ix_member_tel ON member(tel)",
    "CREATE INDEX IF NOT EXISTS ix_member_name ON member(name)",
    "CREATE INDEX IF NOT EXISTS ix_member_birthday ON member(birthday)",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_seller ON seller(seller)",
    "CREATE INDEX IF NOT EXISTS ix_sales_no ON sales(sales_No)",
    "CREATE INDEX IF NOT EXISTS ix_goodschange_barcode ON goodschange(barcode)",
    "CREATE INDEX IF NOT EXISTS ix_goodschange_date ON goodschange(change_date)",
    // Codes are looked up without regard to case: upper(col)=upper(:v).
    "CREATE INDEX IF NOT EXISTS ix_goods_barcode_upper ON goods(upper(barcode))",
    "CREATE INDEX IF NOT EXISTS ix_goods_no_upper ON goods(upper(goods_no))",
    "CREATE INDEX IF NOT EXISTS ix_member_card_upper ON member(upper(card_id))",
    "CREATE INDEX IF NOT EXISTS ix_seller_upper ON seller(upper(seller))",
};

// Tables the programs keep open during a run; a store that lacks one is not
// a store they can work with.
const char *const kProbed[] = {"shop_info", "seller", "orderlist", "order_detail", "goods",
                               "class", "member", "setting", "discount", "goodschange"};

}  // namespace

QSqlDatabase db()
{
    // Passing false returns the registered connection without trying to open it. A name that was
    // never added gives an invalid QSqlDatabase.
    return QSqlDatabase::database(kDefaultConnection, false);
}

QSqlDatabase connect(const QString &location, const QString &connection)
{
    // A connection already registered under this name is closed and removed first. Reconnecting
    // then starts from a fresh connection rather than one still holding the old location.
    if (QSqlDatabase::contains(connection))
        close(connection);
    return engineAt(location).connect(location, connection);
}

void probeTables(const QSqlDatabase &db)
{
    // One statement (one round trip on a server); the engine names the
    // first table it cannot read.
    QStringList parts;
    // For the first two tables this builds "SELECT 1 FROM "shop_info" WHERE 1=0 UNION ALL SELECT 1
    // FROM "seller" WHERE 1=0", and so on for all ten. WHERE 1=0 returns no rows, so only a
    // missing or unreadable table raises an error.
    for (const char *t : kProbed)
        parts << QStringLiteral("SELECT 1 FROM \"%1\" WHERE 1=0").arg(QString::fromLatin1(t));
    try {
        // The bindings are empty and the row callback does nothing; the call exists only to run
        // the statement and surface its error.
        forEachRow(db, parts.join(QStringLiteral(" UNION ALL ")), {}, [](const RowView &) {});
    } catch (const StoreError &e) {
        // A lost server stays Unreachable so the caller can say so. Any other failure becomes
        // NotAStore but keeps the engine's text.
        if (e.kind() == StoreError::Kind::Unreachable)
            throw;
        throw StoreError(StoreError::Kind::NotAStore, e.storeText());
    }
}

QSqlDatabase open(const QString &location, const QString &connection)
{
    QSqlDatabase d = connect(location, connection);
    try {
        // The probe runs before any index is written, so a database that is not a store is refused
        // without being changed.
        probeTables(d);
        ensureIndexes(d);
    } catch (...) {
        // Whatever fails, the named connection is closed and removed before rethrowing, so no
        // half-opened connection stays registered.
        close(connection);
        throw;
    }
    return d;
}

void close(const QString &connection)
{
    {
        // The handle lives only in this inner scope. Qt wants every copy of a connection gone
        // before removeDatabase, otherwise it warns that the connection is still in use.
        QSqlDatabase d = QSqlDatabase::database(connection, false);
        if (d.isOpen())
            d.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

bool upgradeSchema(const QSqlDatabase &db)
{
    // dx can be read only on an upgraded store; anywhere else the SELECT fails and the upgrade
    // runs.
    if (tryExec(db, QStringLiteral("SELECT * FROM dx")))
        return false;
    const Engine &e = engineOf(db);
    for (const QString &s : upgradeSteps(e))
        tryExec(db, s);
    for (const QString &s : memberBlock(e)) {
        if (!tryExec(db, s))
            break;
    }
    return true;
}

// The name an index statement makes: the word after "IF NOT EXISTS".
QString indexNameOf(const QString &statement)
{
    const QString marker = QStringLiteral(" IF NOT EXISTS ");
    const qsizetype at = statement.indexOf(marker);
    // For "CREATE INDEX IF NOT EXISTS ix_goods_no ON goods(goods_no)", mid gives "ix_goods_no ON
    // goods(goods_no)" and the first space-separated word is "ix_goods_no". A statement without
    // the marker gives an empty name.
    return at < 0 ? QString() : statement.mid(at + marker.size()).section(QLatin1Char(' '), 0, 0);
}

QStringList uniqueIndexes()
{
    QStringList out;
    for (const char *s : kIndexes) {
        const QString st = QString::fromLatin1(s);
        if (st.startsWith(u"CREATE UNIQUE INDEX "))
            out << indexNameOf(st);
    }
    // The list yields four names: ux_goods_barcode, ux_class_name, ux_member_card and ux_seller.
    // ux_orderlist_id is added by hand because ensureIndexes builds it outside kIndexes.
    return out << QStringLiteral("ux_orderlist_id");
}

bool receiptSerialsUnique(const QSqlDatabase &db)
{
    // Only the unique index counts. A store where ensureIndexes fell back to ix_orderlist_id
    // answers false.
    return engineOf(db).hasIndex(db, QStringLiteral("ux_orderlist_id"));
}

void ensureIndexes(const QSqlDatabase &db)
{
    // The indexes there are, read once: only what is missing is made (on a
    // server each statement is a round trip, at every program's start).
    Catalog now;
    // If the catalog cannot be read for any reason other than a lost server, now keeps its default
    // value. Each statement below carries IF NOT EXISTS, so retrying an index that exists changes
    // nothing.
    try {
        now = engineOf(db).catalog(db);
    } catch (const StoreError &e) {
        if (e.kind() == StoreError::Kind::Unreachable)
            throw;
    }
    const QSet<QString> &have = now.indexes;
    for (const char *s : kIndexes) {
        const QString st = QString::fromLatin1(s);
        // Names are lower-cased before the look-up, the form PostgreSQL gives unquoted
        // identifiers.
        if (!have.contains(indexNameOf(st).toLower()))
            tryExec(db, st);
    }
    // Receipts with one serial twice (an import) refuse the unique index; a
    // plain one keeps look-ups by serial fast, and the back office reports
    // them (duplicateReceiptSerials). Not tried again at every start: a
    // failed attempt sorts every receipt.
    if (!have.contains(QStringLiteral("ix_orderlist_id")) && !have.contains(QStringLiteral("ux_orderlist_id"))
        && !tryExec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_orderlist_id ON orderlist(order_id)")))
        tryExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_orderlist_id ON orderlist(order_id)"));
    // These three steps receive the catalog read at the top, before this call made any index. They
    // decide on what the store held when ensureIndexes began.
    engineOf(db).ensureGoodsKeys(db, now);
    ensureJournalTables(db, now);
    ensureDaySums(db, now);
}

void ensureJournalTables(const QSqlDatabase &db)
{
    try {
        // Unlike ensureIndexes, this overload swallows every StoreError, a lost server included,
        // because it reads the catalog itself.
        ensureJournalTables(db, engineOf(db).catalog(db));
    } catch (const StoreError &) {
        // a store that cannot be asked is reported by whoever uses it
    }
}

void ensureJournalTables(const QSqlDatabase &db, const Catalog &now)
{
    const Engine &e = engineOf(db);
    // seq is given out by the head row, which every writer updates in its
    // own transaction.
    if (!now.tables.contains(QStringLiteral("journal")))
        tryExec(db, table(e, "journal",
                          {QStringLiteral("seq BIGINT NOT NULL PRIMARY KEY"), QStringLiteral("logged_at TEXT NOT NULL"),
                           QStringLiteral("program TEXT"), QStringLiteral("operator_name TEXT"),
                           QStringLiteral("kind TEXT NOT NULL"), QStringLiteral("detail TEXT"),
                           QStringLiteral("before_text TEXT"), QStringLiteral("after_text TEXT"),
                           QStringLiteral("serial TEXT"), QStringLiteral("prev_hash TEXT NOT NULL"),
                           QStringLiteral("hash TEXT NOT NULL")}));
    if (!now.tables.contains(QStringLiteral("journal_head")))
        tryExec(db, table(e, "journal_head",
                          {QStringLiteral("id INTEGER NOT NULL PRIMARY KEY"), QStringLiteral("last_seq BIGINT NOT NULL"),
                           QStringLiteral("last_hash TEXT NOT NULL")}));
    if (!now.indexes.contains(QStringLiteral("ix_journal_time")))
        tryExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_journal_time ON journal(logged_at)"));
    QSqlQuery head(db);
    // If journal_head cannot be read, nothing is inserted. finish releases the SELECT before the
    // INSERT runs on the same connection.
    if (head.exec(QStringLiteral("SELECT 1 FROM journal_head")) && !head.next()) {
        head.finish();
        QSqlQuery ins(db);
        // The NOT EXISTS repeats the check inside the insert itself, and id as primary key leaves
        // room for only one head row, whose last_seq starts at 0.
        ins.prepare(QStringLiteral("INSERT INTO journal_head(id,last_seq,last_hash)"
                                   " SELECT 1,0,:h WHERE NOT EXISTS(SELECT 1 FROM journal_head)"));
        ins.bindValue(QStringLiteral(":h"), QString(64, QLatin1Char('0')));
        ins.exec();
    }
    // The expiry settings; their defaults keep the counter selling expired
    // goods (after a question) and look 60 days ahead, as the browser does.
    // Columns are looked for in the row shape, so no statement fails (a
    // failed one would spoil an enclosing transaction on a server).
    if (!now.tables.contains(QStringLiteral("setting")))
        return;
    QStringList cols;
    try {
        // The last argument collects the column names of the empty result, so the setting columns
        // are learned without a statement that can fail.
        forEachRow(db, QStringLiteral("SELECT * FROM setting WHERE 1=0"), {}, [](const RowView &) {}, &cols);
    } catch (const StoreError &) {
        return;
    }
    // The comparison ignores case because the engines may report column names in a different case
    // than they were written.
    if (!cols.contains(QStringLiteral("expired_refuse"), Qt::CaseInsensitive))
        tryExec(db, addColumn(e, "setting", QStringLiteral("expired_refuse INTEGER NOT NULL DEFAULT 0")));
    if (!cols.contains(QStringLiteral("near_expiry_days"), Qt::CaseInsensitive))
        tryExec(db, addColumn(e, "setting", QStringLiteral("near_expiry_days INTEGER NOT NULL DEFAULT 60")));
}

void createLegacyTables(const QSqlDatabase &db)
{
    // Sql::run is used here instead of tryExec, because on an empty database every statement of
    // the old layout is expected to succeed.
    for (const QString &s : legacyTables(engineOf(db)))
        Sql::run(db, s);
}

void makeStore(const QSqlDatabase &d, const NewStore &options)
{
    const Engine &e = engineOf(d);
    // The order matters. The upgrade alters tables this call made. The indexes need the member
    // columns. The setting row names zeromsg and add_rate, which exist only after upgradeSteps.
    createLegacyTables(d);
    // The upgrade, run on the empty tables, gives the current shape.
    for (const QString &s : upgradeSteps(e))
        Sql::run(d, s);
    for (const QString &s : memberBlock(e))
        Sql::run(d, s);
    // ensureIndexes also runs ensureJournalTables, so the setting row inserted next gets
    // expired_refuse 0 and near_expiry_days 60 from those column defaults.
    ensureIndexes(d);
    // The one setting row: backup_every 1, low_warning 10, discount_policy 0, autorun 0, zeromsg
    // 0, add_rate 1.
    Sql(d, QStringLiteral("INSERT INTO setting(backup_every,low_warning,discount_policy,autorun,zeromsg,add_rate)"
                          " VALUES(1,10,0,0,0,1)"))
        .exec();
    // The shop row starts with discount 80, not the column default of 100; only shop_name comes
    // from the caller.
    Sql(d, QStringLiteral("INSERT INTO shop_info(shop_name,addr,print_title,welcome_str,discount)"
                          " VALUES(:n,'','','',80)"))
        .bind(QStringLiteral(":n"), options.shopName)
        .exec();
    Sql(d, QStringLiteral("INSERT INTO seller(seller,admin,pass) VALUES(:s,1,:p)"))
        .bind(QStringLiteral(":s"), options.adminName)
        .bind(QStringLiteral(":p"), HashPassword(options.adminPassword))
        .exec();
}

void create(const QString &location, const NewStore &options)
{
    const Engine &e = engineAt(location);
    // A fixed connection name keeps this work apart from kDefaultConnection and from any store the
    // program already has open.
    const QString conn = QStringLiteral("store-create");
    {
        QSqlDatabase d = e.connectEmpty(location, conn);
        try {
            Transaction tx(d);
            makeStore(d, options);
            tx.commit();
        } catch (...) {
            d.close();
            // The handle is emptied before removeDatabase, so Qt sees no live copy. discardEmpty
            // then lets the engine undo what connectEmpty set up at this location.
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(conn);
            e.discardEmpty(location);
            throw;
        }
        // On success the connection is closed inside the block; the handle leaves scope before the
        // connection name is removed below.
        d.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

QSqlDatabase dataModuleCreate(const QString &location, const QString &connection)
{
    QSqlDatabase d = connect(location, connection);
    try {
        // The upgrade must come before the probe, because kProbed includes goodschange, which only
        // upgradeSteps creates. An old store would otherwise be refused as NotAStore.
        if (engineOf(d).upgradable())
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
    // Any day of a month maps to the first day of that month. addMonths(1) gives the first day of
    // the next month, rolling December over into January of the next year.
    const QDate from(month.year(), month.month(), 1);
    const QDate to = from.addMonths(1);
    Sql q(db, QStringLiteral("SELECT coalesce(sum(total_money),0) FROM orderlist"
                             " WHERE Sales_id=:id AND date>=:from AND date<:to"));
    q.bind(QStringLiteral(":id"), salesId).bind(QStringLiteral(":from"), from).bind(QStringLiteral(":to"), to).exec();
    // The SQL uses a half-open range and coalesce, so a month without receipts sums to 0. Money()
    // is returned only when the query yields no row at all.
    return q.next() ? q.money(0) : Money();
}

QString openErrorText(const StoreError &error, const QString &location)
{
    // Any location that is not a server gets the file text, which tells at most whether the store
    // is read-only.
    if (!isServerLocation(location))
        return openErrorText(error);
    switch (error.kind()) {
    case StoreError::Kind::Unreachable:
        return QStringLiteral("无法连接数据库服务器！请检查网络连接和服务器是否已开启。");
    case StoreError::Kind::Login:
        return QStringLiteral("数据库服务器拒绝登录！请检查用户名和密码文件（.pgpass）。");
    case StoreError::Kind::NoDatabase:
        return QStringLiteral("数据库服务器上没有指定的数据库！请检查数据路径。");
    case StoreError::Kind::NotAStore:
        return QStringLiteral("指定的数据库不是本系统的数据库！请检查数据路径。");
    case StoreError::Kind::EmptyStore:
        return QStringLiteral("服务器上的数据库还是空的！请先在后台程序中新建店铺，或用 storecopy 把现有的数据库复制过去。");
    case StoreError::Kind::Location:
        // The engine's own text decides between the two Location messages, by whether it contains
        // the word "password".
        return error.storeText().contains(u"password")
                   ? QStringLiteral("数据路径中不能写密码！请把密码写入密码文件（.pgpass）。")
                   : QStringLiteral("数据路径的格式不正确！请检查数据路径。");
    default:
        return kOpenErrorText;
    }
}

QString stockChangeRemarkText(const QString &remark)
{
    // The width is counted in single-byte positions of the ANSI text, not in QString characters.
    return ansi::cut(remark, 30);
}

}  // namespace store
