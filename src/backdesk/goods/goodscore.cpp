/*
 * Holds the goods table's column catalogue and the store operations behind stock-in: finding an
 * item by code, inserting a new item, restocking one, and small reads of categories, sales and
 * settings. Reads select kColumns and pass the row to readItem, which fills a GoodsItem by column
 * name. A new item is written through bindEntry. A restock instead builds its UPDATE from only
 * those columns whose stored value differs. weightedAverageCost is plain arithmetic the page
 * applies before saving, and goodsErrorText matches a StoreError's text against kFields to word
 * the message.
 */
#include "backdesk/goods/goodscore.h"
#include "common/ansitext.h"

#include "backdesk/goods/goodsfields.h"

#include <QRegularExpression>

namespace goods {

namespace {

// The order matters to goodsErrorText, which takes the first name found as a whole word in the
// error text. width is the character limit quoted in its "too long" message and is 0 for non-text
// kinds. caption is the title shown to the user.
const Field kFields[] = {
    {"barcode", FieldKind::Text, 30, u"条码"},
    {"goods_no", FieldKind::Text, 30, u"货号"},
    {"name", FieldKind::Text, 50, u"药品名称"},
    {"size", FieldKind::Text, 20, u"规格"},
    {"class_name", FieldKind::Text, 30, u"类别"},
    {"bunit", FieldKind::Text, 10, u"单位"},
    {"bamount", FieldKind::Short, 0, u"库存"},
    {"sold", FieldKind::Short, 0, u"已卖出"},
    {"price", FieldKind::Money, 0, u"零售价"},
    {"price2", FieldKind::Money, 0, u"会员价"},
    {"costprice", FieldKind::Money, 0, u"进价"},
    {"samount", FieldKind::Short, 0, u"拆零库存"},
    {"sunit", FieldKind::Text, 10, u"拆零单位"},
    {"sprice", FieldKind::Money, 0, u"拆零价格"},
    {"btos", FieldKind::Short, 0, u"拆零X"},
    {"pihao", FieldKind::Text, 15, u"批号"},
    {"piwen", FieldKind::Text, 30, u"批文"},
    {"youxiaoqi", FieldKind::Date, 0, u"有效期"},
    {"changjia", FieldKind::Text, 30, u"生产厂家"},
    {"ifaddup", FieldKind::YesNo, 0, u"参与积分"},
    {"ifdis", FieldKind::YesNo, 0, u"参与打折"},
    {"in_date", FieldKind::Date, 0, u"更新日期"},
    {"remark", FieldKind::Memo, 0, u"备注"},
};

// Only findGoods selects these columns. readItem reads each value by name, so the order here need
// not match GoodsItem.
const QString kColumns = QStringLiteral(
    "barcode,goods_no,name,size,class_name,price,price2,costprice,bunit,sunit,sprice,btos,bamount,samount,sold,"
    "pihao,piwen,youxiaoqi,changjia,ifaddup,ifdis,in_date,remark");

// Expects a row selected with kColumns, already positioned by next().
GoodsItem readItem(const Sql &q)
{
    GoodsItem g;
    g.barcode = q.value(QStringLiteral("barcode")).toString();
    g.goodsNo = q.value(QStringLiteral("goods_no")).toString();
    g.name = q.value(QStringLiteral("name")).toString();
    g.size = q.value(QStringLiteral("size")).toString();
    g.className = q.value(QStringLiteral("class_name")).toString();
    g.price = q.money(QStringLiteral("price"));
    // A NULL member price is kept as an empty optional rather than read as zero, so the form can
    // show an empty box for it.
    if (!q.value(QStringLiteral("price2")).isNull())
        g.price2 = q.money(QStringLiteral("price2"));
    g.costprice = q.money(QStringLiteral("costprice"));
    g.bunit = q.value(QStringLiteral("bunit")).toString();
    g.sunit = q.value(QStringLiteral("sunit")).toString();
    g.sprice = q.money(QStringLiteral("sprice"));
    g.btos = q.value(QStringLiteral("btos")).toInt();
    g.bamount = q.value(QStringLiteral("bamount")).toInt();
    g.samount = q.value(QStringLiteral("samount")).toInt();
    g.sold = q.value(QStringLiteral("sold")).toInt();
    g.pihao = q.value(QStringLiteral("pihao")).toString();
    g.piwen = q.value(QStringLiteral("piwen")).toString();
    g.youxiaoqi = dateFromSql(q.value(QStringLiteral("youxiaoqi")));
    g.changjia = q.value(QStringLiteral("changjia")).toString();
    // Flags are stored as integers; any non-zero value counts as true.
    g.ifaddup = q.value(QStringLiteral("ifaddup")).toInt() != 0;
    g.ifdis = q.value(QStringLiteral("ifdis")).toInt() != 0;
    g.inDate = dateFromSql(q.value(QStringLiteral("in_date")));
    g.remark = q.value(QStringLiteral("remark")).toString();
    return g;
}

// Binds every named parameter of the INSERT in insertGoods except :barcode, which the caller
// binds. The quantity goes to :bamount, so a new item's stock equals its first delivery. The text
// fields are cleaned on a copy, so the caller's entry is left unchanged.
void bindEntry(Sql &q, const StockInEntry &in, QDate today)
{
    // Control characters break the finder's keys and reach the printer.
    StockInEntry e = in;
    for (QString *t : {&e.name, &e.className, &e.goodsNo, &e.size, &e.pihao, &e.piwen, &e.changjia, &e.bunit, &e.sunit})
        *t = ansi::withoutControls(*t);
    // The remark is passed the extra true argument that the other text fields do not get.
    e.remark = ansi::withoutControls(e.remark, true);
    q.bind(QStringLiteral(":name"), e.name)
        .bind(QStringLiteral(":costprice"), e.costprice)
        .bind(QStringLiteral(":price"), e.price)
        .bind(QStringLiteral(":price2"), e.price2)
        .bind(QStringLiteral(":bamount"), e.quantity)
        .bind(QStringLiteral(":class_name"), e.className)
        .bind(QStringLiteral(":goods_no"), e.goodsNo)
        .bind(QStringLiteral(":in_date"), today)
        .bind(QStringLiteral(":remark"), e.remark)
        .bind(QStringLiteral(":size"), e.size)
        .bind(QStringLiteral(":ifdis"), e.ifdis ? 1 : 0)
        .bind(QStringLiteral(":ifaddup"), e.ifaddup ? 1 : 0)
        .bind(QStringLiteral(":pihao"), e.pihao)
        .bind(QStringLiteral(":piwen"), e.piwen)
        .bind(QStringLiteral(":youxiaoqi"), e.youxiaoqi)
        .bind(QStringLiteral(":changjia"), e.changjia)
        .bind(QStringLiteral(":bunit"), e.bunit)
        .bind(QStringLiteral(":sunit"), e.sunit)
        .bind(QStringLiteral(":sprice"), e.sprice)
        .bind(QStringLiteral(":btos"), e.btos);
}

}  // namespace

// The span views the static array, so it stays valid for the life of the program.
std::span<const Field> goodsFields()
{
    return kFields;
}

// Linear, case-sensitive match on the column name, so "Barcode" finds nothing.
const Field *goodsField(const QString &name)
{
    for (const Field &f : kFields)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// An all-blank code returns nothing without querying the store.
std::optional<GoodsItem> findGoods(const QSqlDatabase &db, const QString &code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return std::nullopt;
    // Codes match without regard to case, the very text first.
    Sql q(db, QStringLiteral("SELECT %1 FROM goods WHERE upper(barcode)=upper(:b)"
                             " ORDER BY CASE WHEN barcode=:same THEN 0 ELSE 1 END, rowid LIMIT 1")
                  .arg(kColumns));
    // The same trimmed code is bound to both parameters. For example, with rows "AB12" and "ab12"
    // on file and "ab12" typed, both match the upper() test, but the exact row sorts first. Among
    // inexact matches the lowest rowid wins.
    q.bind(QStringLiteral(":b"), c).bind(QStringLiteral(":same"), c).exec();
    if (!q.next())
        return std::nullopt;
    return readItem(q);
}

// Example: 10 units at raw 20000 plus 5 at raw 35000 gives total 375000 over 15 units, which is
// raw 25000. A negative onHand such as -5 counts as 0. Nothing is returned only when the units sum
// to 0, for example no stock and quantity 0.
std::optional<Money> weightedAverageCost(int onHand, Money onHandCost, qint64 quantity, Money cost)
{
    const qint64 stock = onHand < 0 ? 0 : onHand;
    const qint64 units = stock + quantity;
    if (units == 0)
        return std::nullopt;
    // The products are taken in 128 bits, so a stock times a raw amount cannot overflow before the
    // division.
    const __int128 total = static_cast<__int128>(stock) * onHandCost.raw() + static_cast<__int128>(quantity) * cost.raw();
    // Exact division with ties to even, sign kept.
    const bool neg = (total < 0) != (units < 0);
    const __int128 a = total < 0 ? -total : total;
    const __int128 b = units < 0 ? -units : units;
    __int128 q = a / b;
    const __int128 r = a % b;
    // Rounds half to even. Total 3 over 2 units gives q=1, r=1; that is a tie with q odd, so the
    // result is 2. Total 5 over 2 units gives q=2, a tie with q even, so it stays 2. If quantity
    // is negative enough to make units negative, the sign is taken from neg.
    if (2 * r > b || (2 * r == b && (q & 1)))
        ++q;
    return Money::fromRaw(static_cast<qint64>(neg ? -q : q));
}

void insertGoods(const QSqlDatabase &db, const StockInEntry &e, QDate today)
{
    Sql q(db, QStringLiteral(
                  "INSERT INTO goods(barcode,name,costprice,price,price2,bamount,class_name,goods_no,in_date,size,remark,"
                  "ifdis,ifaddup,pihao,piwen,youxiaoqi,changjia,bunit,sunit,sprice,btos)"
                  " VALUES(:barcode,:name,:costprice,:price,:price2,:bamount,:class_name,:goods_no,:in_date,:size,:remark,"
                  ":ifdis,:ifaddup,:pihao,:piwen,:youxiaoqi,:changjia,:bunit,:sunit,:sprice,:btos)"));
    // The barcode is bound as typed, leading and trailing blanks included, as StockInEntry notes.
    // Only findGoods trims the code.
    q.bind(QStringLiteral(":barcode"), e.barcode);
    bindEntry(q, e, today);
    q.exec();
}

void restockGoods(const QSqlDatabase &db, const QString &storedBarcode, const StockInEntry &e, QDate today)
{
    // Only the columns whose value changes are written: rewriting the name or
    // goods number, even to the same text, renews every counter's finder keys.
    const auto date = [](QDate d) { return d.isValid() ? QVariant(sqlDate(d)) : QVariant(); };
    // The column order here also sets the SELECT order below, so current.value(i) lines up with
    // wanted[i]. Money goes in as its raw integer. An invalid date becomes a null QVariant.
    const std::pair<const char *, QVariant> wanted[] = {
        {"name", e.name},
        {"costprice", e.costprice.raw()},
        {"price", e.price.raw()},
        {"price2", e.price2.raw()},
        {"class_name", e.className},
        {"goods_no", e.goodsNo},
        {"in_date", date(today)},
        {"remark", e.remark},
        {"size", e.size},
        {"ifdis", e.ifdis ? 1 : 0},
        {"ifaddup", e.ifaddup ? 1 : 0},
        {"pihao", e.pihao},
        {"piwen", e.piwen},
        {"youxiaoqi", date(e.youxiaoqi)},
        {"changjia", e.changjia},
        {"bunit", e.bunit},
        {"sunit", e.sunit},
        {"sprice", e.sprice.raw()},
        {"btos", e.btos},
    };
    QStringList columns;
    for (const auto &w : wanted)
        columns << QLatin1String(w.first);

    Transaction tx(db, Transaction::Refused::EndAction);
    // The current row is read inside the same transaction as the UPDATE, so the comparison and the
    // write see the same row.
    Sql current(db, QStringLiteral("SELECT %1 FROM goods WHERE barcode=:barcode").arg(columns.join(QLatin1Char(','))));
    current.bind(QStringLiteral(":barcode"), storedBarcode).exec();
    // An item deleted meanwhile must not pass for a stocked-in one.
    if (!current.next())
        throw StoreError(StoreError::Kind::Other, QStringLiteral("goods item no longer on file: ") + storedBarcode);
    // The stock is always added to the stored amount, never overwritten. This SET also guarantees
    // the UPDATE has at least one assignment even when nothing else changed.
    QStringList sets{QStringLiteral("bamount=bamount+:bamount")};
    QList<std::pair<QString, QVariant>> changed;
    for (int i = 0; i < int(std::size(wanted)); ++i) {
        const QVariant stored = current.value(i);
        const QVariant &value = wanted[i].second;
        // Texts: an empty one and none are the same to every reader.
        const bool same = value.typeId() == QMetaType::QString ? stored.toString() == value.toString()
                          : stored.isNull() || value.isNull() ? stored.isNull() == value.isNull()
                                                              : stored.toLongLong() == value.toLongLong();
        if (same)
            continue;
        // The placeholder carries the column's index, for example :v3 for class_name, so each
        // changed column gets a distinct name.
        const QString placeholder = QStringLiteral(":v%1").arg(i);
        sets << columns.at(i) + QLatin1Char('=') + placeholder;
        changed.append({placeholder, value});
    }
    Sql q(db, QStringLiteral("UPDATE goods SET %1 WHERE barcode=:barcode").arg(sets.join(QLatin1Char(','))));
    q.bind(QStringLiteral(":barcode"), storedBarcode).bind(QStringLiteral(":bamount"), e.quantity);
    for (const auto &[placeholder, value] : changed)
        q.bind(placeholder, value);
    q.exec();
    // The commit runs only after the UPDATE has executed; a throw from the SELECT check or the
    // UPDATE skips it.
    tx.commit();
}

QStringList categoryNames(const QSqlDatabase &db)
{
    // Categories come back in insertion (rowid) order, which is the order the combo box lists
    // them.
    Sql q(db, QStringLiteral("SELECT class_name FROM class ORDER BY rowid"));
    q.exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool anySaleExists(const QSqlDatabase &db)
{
    Sql q(db, QStringLiteral("SELECT 1 FROM orderlist LIMIT 1"));
    q.exec();
    // True as soon as the orderlist table holds a single row.
    return q.next();
}

std::optional<qint64> lowWarning(const QSqlDatabase &db)
{
    Sql q(db, QStringLiteral("SELECT low_warning FROM setting LIMIT 1"));
    q.exec();
    // Only the first setting row is read. A missing row and a NULL value both give nothing.
    if (!q.next() || q.value(0).isNull())
        return std::nullopt;
    return q.value(0).toLongLong();
}

void clearStock(const QSqlDatabase &db)
{
    // Updates every row, with no WHERE clause.
    Sql(db, QStringLiteral("UPDATE goods SET bamount=0")).exec();
}

QString goodsErrorText(const StoreError &e, const QString &barcode)
{
    const QString &t = e.storeText();
    // The engine names the column it refused; find which one.
    const Field *field = nullptr;
    for (const Field &f : kFields) {
        // The \b boundaries keep names that are prefixes of others apart. In "goods.price2" the
        // pattern for price does not match, because the 2 is a word character, so price2 is found
        // instead. sprice is likewise not taken for price.
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QLatin1String(f.name)));
        if (word.match(t).hasMatch()) {
            field = &f;
            break;
        }
    }
    const QString caption = field ? QString::fromUtf16(field->caption) : QString();
    switch (e.kind()) {
    case StoreError::Kind::Unique:
        return QStringLiteral("条码“%1”已存在，药品编号不得重复。").arg(barcode);
    case StoreError::Kind::Constraint:
        // A NOT NULL refusal is singled out only for barcode. The two spellings cover the
        // differing wording of the engines' error texts.
        if ((t.contains(u"NOT NULL") || t.contains(u"not-null")) && field && QLatin1String(field->name) == QLatin1String("barcode"))
            return QStringLiteral("条码不能为空。");
        if (field && field->kind == FieldKind::Text)
            return QStringLiteral("“%1”太长，最多 %2 个字。").arg(caption).arg(field->width);
        if (field && field->kind == FieldKind::Short)
            return QStringLiteral("“%1”超出范围，须在 -32768 到 32767 之间。").arg(caption);
        if (field && field->kind == FieldKind::Money)
            return QStringLiteral("“%1”不是有效的金额。").arg(caption);
        if (field)
            return QStringLiteral("“%1”的值无效。").arg(caption);
        // A constraint refusal that names no known column shows the engine's own text.
        return QStringLiteral("数据不符合要求（%1）。").arg(t);
    case StoreError::Kind::Busy:
        return QStringLiteral("数据库正被其他程序写入，请稍后再试。");
    case StoreError::Kind::ReadOnly:
        return QStringLiteral("数据文件是只读的，无法保存。");
    case StoreError::Kind::Unreachable:
        return QStringLiteral("与数据库服务器的连接已断开，请稍后再试。");
    case StoreError::Kind::NotAStore:
    case StoreError::Kind::Login:
    case StoreError::Kind::NoDatabase:
    case StoreError::Kind::EmptyStore:
    case StoreError::Kind::Location:
    case StoreError::Kind::Occupied:
    case StoreError::Kind::InUse:
    case StoreError::Kind::Other:
        break;
    }
    // Every other kind lands here with the engine's text appended.
    return QStringLiteral("数据库错误（%1）。").arg(t);
}

}  // namespace goods
