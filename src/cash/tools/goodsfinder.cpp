#include "cash/tools/goodsfinder.h"

#include "common/moneytext.h"
#include "store/sql.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <span>

namespace goodsfinder {

namespace {

const char *const kColumns[] = {"barcode", "goods_no", "name", "size", "class_name", "price", "price2",
                                "bamount", "sold", "bunit", "sunit", "samount", "sprice", "btos", "pihao",
                                "piwen", "youxiaoqi", "changjia", "ifaddup", "ifdis", "in_date", "remark"};
const char *const kCaptions[] = {"条码", "货号", "名称", "规格", "类别", "零售价", "会员价", "库存数量",
                                 "已售出", "单位", "拆零单位", "拆零库存", "拆零价格", "拆零X", "批号",
                                 "批文", "有效期", "生产厂家", "参与积分", "参与打折", "更新日期", "备注"};
static_assert(std::size(kColumns) == GoodsList::ColumnCount && std::size(kCaptions) == GoodsList::ColumnCount);

// Without the key list (a store that keeps no key token) the fuzzy search
// reads the table once: every row that holds the text in any of the three
// columns, with a mark per column (LIKE '%…%' cannot use an index). The
// exact one looks up each column's index in turn.
// upper() on both sides: LIKE ignores the case of ASCII letters on SQLite
// only.
const QString kFuzzy = QStringLiteral(
    "SELECT *, upper(barcode) LIKE upper(?1) ESCAPE '\\', upper(goods_no) LIKE upper(?1) ESCAPE '\\',"
    " upper(name) LIKE upper(?1) ESCAPE '\\' FROM goods"
    " WHERE upper(barcode) LIKE upper(?1) ESCAPE '\\' OR upper(goods_no) LIKE upper(?1) ESCAPE '\\'"
    " OR upper(name) LIKE upper(?1) ESCAPE '\\'"
    " ORDER BY rowid");
const QString kExact[] = {
    QStringLiteral("SELECT * FROM goods WHERE upper(barcode)=upper(?) ORDER BY rowid"),
    QStringLiteral("SELECT * FROM goods WHERE upper(goods_no)=upper(?) ORDER BY rowid"),
    QStringLiteral("SELECT * FROM goods WHERE name=? ORDER BY rowid"),
};

// The list's columns out of a row of the goods table (an older store may
// lack a column: it shows empty).
QVariantList listRow(const QVariantList &row, const QList<int> &at)
{
    QVariantList out;
    out.reserve(at.size());
    for (int i : at)
        out << (i < 0 ? QVariant() : row.at(i));
    return out;
}

QList<int> columnPositions(const QStringList &names)
{
    QList<int> at;
    for (const char *col : kColumns)
        at << int(names.indexOf(QString::fromLatin1(col)));
    return at;
}

QString likeContaining(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// LIKE ignores the case of ASCII letters only.
QString foldAscii(QString text)
{
    const auto upper = [](QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; };
    if (std::none_of(text.cbegin(), text.cend(), upper))
        return text;  // no copy of the usual text
    for (QChar &c : text)
        if (upper(c))
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

// Where the store's goods keys stand: the token, and the newest entry of
// the log of changed items with the token that entry left (null without
// one). Read in one statement, so the three belong together.
struct KeyState {
    qint64 token = 0;
    std::optional<qint64> seq;
    qint64 seqToken = 0;
};

const QString kKeyState = QStringLiteral(
    "SELECT k.version, l.seq, l.version FROM goods_keys k"
    " LEFT JOIN goods_key_log l ON l.seq=(SELECT max(seq) FROM goods_key_log)");

// Past this many changed items the keys are read again whole.
constexpr qint64 kMostPatched = 4000;
// Keys of items over this span of rowids are read in two halves at once.
constexpr qint64 kSplitFrom = 4096;

// A value as the key texts hold it: a separator inside (an old name) would
// shift every later item's key, so it counts as a space.
QString keyText(QByteArrayView utf8)
{
    QString text = QString::fromUtf8(utf8);
    text.replace(QChar(0x1F), QLatin1Char(' '));
    return foldAscii(text);
}

// Where the needle first occurs in `keys` from `from` on, or -1. A needle
// with a character outside ASCII (a Chinese name) is found by a vector scan
// for that character, rare in codes and a few in a name, checked whole
// where it occurs: several times faster than the general search over a
// catalogue's keys. Codes (digits, letters) use the general search, whose
// characters would occur everywhere.
qsizetype indexIn(const QString &keys, const QString &needle, qsizetype from)
{
    const auto rare = std::find_if(needle.cbegin(), needle.cend(), [](QChar ch) { return ch.unicode() >= 0x80; });
    if (rare == needle.cend())
        return keys.indexOf(needle, from);
    const qsizetype offset = rare - needle.cbegin();
    const QStringView hay(keys);
    for (qsizetype at = hay.indexOf(*rare, from + offset); at >= 0; at = hay.indexOf(*rare, at + 1)) {
        const qsizetype start = at - offset;
        if (hay.size() - start >= needle.size() && hay.sliced(start, needle.size()) == needle)
            return start;
    }
    return -1;
}

// Whole reads of the keys, for keyLoads().
int g_keyLoads = 0;

// Barcode, number and name of every goods item, kept between searches
// while the store's key token stays the same: a fuzzy search then needs no
// pass over the table, only the rows it shows. Each column is one text of
// all items' values, folded and each closed by a separator, so that a
// search is one scan of it. Items changed since (by the log the goods
// triggers keep) are read alone and kept beside it, so that a rename in the
// back office costs the counter a few rows, not the catalogue.
struct KeyList {
    static constexpr QChar kEnd = QChar(0x1F);
    KeyState state;
    bool loaded = false;
    QList<qint64> rowids;
    QString keys[3];
    QList<qsizetype> ends[3];  // where item i's value ends in keys[c]
    // Items changed since the texts were made: the texts' entry of each no
    // longer counts, and those that still exist are here by rowid.
    QSet<qint64> changed;
    std::map<qint64, std::array<QString, 3>> patched;

    void load(const QSqlDatabase &db, const KeyState &now)
    {
        // The keys of the items from one rowid on, up to another.
        struct Part {
            QByteArray raw[3];
            QList<qint64> ids;
            void read(const QSqlDatabase &on, qint64 from, qint64 to)
            {
                forEachRow(on, QStringLiteral("SELECT rowid, barcode, goods_no, name FROM goods WHERE rowid>=? AND rowid<=? ORDER BY rowid"),
                           {from, to}, [&](const RowView &r) {
                               ids << r.integer(0);
                               for (int c = 0; c < 3; ++c) {
                                   const qsizetype start = raw[c].size();
                                   raw[c].append(r.utf8(c + 1));
                                   if (raw[c].indexOf(char(kEnd.unicode()), start) >= 0)
                                       std::replace(raw[c].begin() + start, raw[c].end(), char(kEnd.unicode()), ' ');
                                   raw[c].append(char(kEnd.unicode()));
                               }
                           });
            }
        };
        qint64 first = 0, last = -1;
        forEachRow(db, QStringLiteral("SELECT min(rowid), max(rowid) FROM goods"), {}, [&](const RowView &r) {
            if (!r.isNull(0)) {
                first = r.integer(0);
                last = r.integer(1);
            }
        });
        // A big catalogue is read in two halves at once, the lower one on a
        // connection of its own: the engine works a core per connection.
        Part low, high;
        const qint64 middle = last - first > kSplitFrom ? first + (last - first) / 2 : first - 1;
        std::optional<SideRead> lower;
        if (middle >= first)
            lower.emplace(db, [&](const QSqlDatabase &side) { low.read(side, first, middle); });
        high.read(db, middle + 1, last);
        if (lower)
            lower->wait();
        for (int c = 0; c < 3; ++c) {
            low.raw[c] += high.raw[c];
            keys[c] = foldAscii(QString::fromUtf8(low.raw[c]));
            ends[c].clear();
            ends[c].reserve(low.ids.size() + high.ids.size());
            for (qsizetype i = keys[c].indexOf(kEnd); i >= 0; i = keys[c].indexOf(kEnd, i + 1))
                ends[c] << i;
        }
        rowids = std::move(low.ids) + high.ids;
        changed.clear();
        patched.clear();
        state = now;
        loaded = true;
        ++g_keyLoads;
    }

    // Reads again only the items the log names since the state kept, when
    // the log shows it holds every change since (its entry at the kept seq
    // is the same entry, and the newest left the token as it stands).
    // False when it cannot: another store put in place, the log pruned past
    // the kept entry, a change outside the log, too many changes.
    bool patch(const QSqlDatabase &db, const KeyState &now)
    {
        if (!state.seq || !now.seq || now.seqToken != now.token || *now.seq < *state.seq
            || *now.seq - *state.seq > kMostPatched || changed.size() > kMostPatched)
            return false;
        QList<qint64> items;
        bool anchored = false;
        forEachRow(db, QStringLiteral("SELECT seq, item, version FROM goods_key_log WHERE seq>=? AND seq<=? ORDER BY seq"),
                   {*state.seq, *now.seq}, [&](const RowView &r) {
                       if (r.integer(0) == *state.seq)
                           anchored = r.integer(2) == state.seqToken;
                       else
                           items << r.integer(1);
                   });
        if (!anchored)
            return false;
        std::sort(items.begin(), items.end());
        items.erase(std::unique(items.begin(), items.end()), items.end());
        for (qint64 id : items) {
            changed.insert(id);
            patched.erase(id);
        }
        constexpr qsizetype kPerRead = 500;
        for (qsizetype from = 0; from < items.size(); from += kPerRead) {
            const qsizetype n = std::min(kPerRead, items.size() - from);
            QVariantList ids;
            for (qsizetype i = from; i < from + n; ++i)
                ids << items.at(i);
            forEachRow(db, QStringLiteral("SELECT rowid, barcode, goods_no, name FROM goods WHERE rowid IN (%1)").arg(QStringLiteral("?,").repeated(n).chopped(1)),
                       ids, [&](const RowView &r) {
                           patched[r.integer(0)] = {keyText(r.utf8(1)), keyText(r.utf8(2)), keyText(r.utf8(3))};
                       });
        }
        state = now;
        return true;
    }

    // Items whose value in column c holds the needle, in rowid order.
    QList<qint64> find(int c, const QString &needle) const
    {
        QList<qint64> found;
        qsizetype last = -1;
        for (qsizetype at = indexIn(keys[c], needle, 0); at >= 0; at = indexIn(keys[c], needle, at + 1)) {
            const auto item = qsizetype(std::upper_bound(ends[c].cbegin(), ends[c].cend(), at) - ends[c].cbegin());
            if (item != last && item < rowids.size() && !changed.contains(rowids.at(item)))
                found << rowids.at(item);
            last = item;
        }
        if (patched.empty())
            return found;
        QList<qint64> more;
        for (const auto &[id, k] : patched)
            if (k[c].contains(needle))
                more << id;
        QList<qint64> all(found.size() + more.size());
        std::merge(found.cbegin(), found.cend(), more.cbegin(), more.cend(), all.begin());
        return all;
    }
};

QHash<QString, KeyList> &keyLists()
{
    static QHash<QString, KeyList> lists;
    return lists;
}

// The key list of the store as it stands now; null when the store keeps no
// key token (an older store not opened by this version yet).
const KeyList *currentKeys(const QSqlDatabase &db)
{
    std::optional<KeyState> now;
    try {
        forEachRow(db, kKeyState, {}, [&](const RowView &r) {
            now = KeyState{r.integer(0), r.isNull(1) ? std::nullopt : std::optional(r.integer(1)), r.integer(2)};
        });
    } catch (const StoreError &) {
        return nullptr;
    }
    if (!now)
        return nullptr;
    KeyList &list = keyLists()[db.connectionName() + QLatin1Char('|') + db.databaseName()];
    if (!list.loaded || (list.state.token != now->token && !list.patch(db, *now)))
        list.load(db, *now);
    return &list;
}

// The rowids of the first of the three columns that holds the text, in
// rowid order; nullopt when there is no key list to search.
std::optional<QList<qint64>> fuzzyMatches(const QSqlDatabase &db, const QString &text)
{
    if (text.contains(KeyList::kEnd))
        return std::nullopt;
    const KeyList *list = currentKeys(db);
    if (!list)
        return std::nullopt;
    const QString needle = foldAscii(text);
    QList<qint64> found;
    for (int c = 0; c < 3 && found.isEmpty(); ++c)
        found = list->find(c, needle);
    return found;
}

// The list's rows of these goods items, by rowid; an item deleted since the
// keys were read is missing.
QHash<qint64, QVariantList> rowsById(const QSqlDatabase &db, std::span<const qint64> rowids)
{
    if (rowids.empty())
        return {};
    QVariantList ids;
    ids.reserve(qsizetype(rowids.size()));
    for (qint64 id : rowids)
        ids << id;
    QStringList names;
    const QList<QVariantList> read =
        readRows(db, QStringLiteral("SELECT rowid, * FROM goods WHERE rowid IN (%1)").arg(QStringLiteral("?,").repeated(ids.size()).chopped(1)), ids, &names);
    const QList<int> at = columnPositions(names);
    QHash<qint64, QVariantList> out;
    for (const QVariantList &r : read)
        out.insert(r.at(0).toLongLong(), listRow(r, at));
    return out;
}

}  // namespace

void loadKeys(const QSqlDatabase &db)
{
    try {
        currentKeys(db);
    } catch (const StoreError &e) {
        qWarning("goods finder: %s", qPrintable(e.storeText()));
    }
}

int keyLoads()
{
    return g_keyLoads;
}

int GoodsList::search(const QSqlDatabase &db, const QString &text, bool fuzzy)
{
    if (text.trimmed().isEmpty())
        return -1;
    QList<QVariantList> rows;
    QList<qint64> ids;
    QStringList names;
    const std::optional<QList<qint64>> matches = fuzzy ? fuzzyMatches(db, text) : std::nullopt;
    if (matches) {
        // The rows are read as the list shows them, a block at a time.
        ids = *matches;
        rows.resize(ids.size());
    } else if (fuzzy) {
        const QList<QVariantList> read = readRows(db, kFuzzy, {likeContaining(text)}, &names);
        const QList<int> at = columnPositions(names);
        const qsizetype marks = names.size() - 3;  // barcode, goods_no, name
        // The first column in that order that holds the text decides.
        for (int step = 0; step < 3 && rows.isEmpty(); ++step)
            for (const QVariantList &r : read)
                if (r.at(marks + step).toInt() != 0)
                    rows << listRow(r, at);
    } else {
        for (const QString &statement : kExact) {
            const QList<QVariantList> read = readRows(db, statement, {text}, &names);
            const QList<int> at = columnPositions(names);
            for (const QVariantList &r : read)
                rows << listRow(r, at);
            if (!rows.isEmpty())
                break;
        }
    }
    beginResetModel();
    m_connection = db.connectionName();
    m_rows = std::move(rows);
    m_ids = std::move(ids);
    endResetModel();
    return int(m_rows.size());
}

void GoodsList::clear()
{
    beginResetModel();
    m_rows.clear();
    m_ids.clear();
    endResetModel();
}

const QVariantList &GoodsList::row(int r) const
{
    if (!m_ids.isEmpty() && m_rows[r].isEmpty()) {
        constexpr int kBlock = 64;
        const int first = r - r % kBlock;
        const int n = int(std::min<qsizetype>(kBlock, m_ids.size() - first));
        QHash<qint64, QVariantList> read;
        try {
            read = rowsById(QSqlDatabase::database(m_connection, false),
                            std::span<const qint64>(m_ids.constData() + first, size_t(n)));
        } catch (const StoreError &e) {
            qWarning("goods finder: %s", qPrintable(e.storeText()));
        }
        for (int i = first; i < first + n; ++i) {
            QVariantList values = read.value(m_ids.at(i));
            // A goods item deleted since the search keeps an empty row.
            m_rows[i] = values.isEmpty() ? QVariantList(ColumnCount) : std::move(values);
        }
    }
    return m_rows.at(r);
}

QString GoodsList::barcodeAt(int r) const
{
    return r >= 0 && r < m_rows.size() ? row(r).at(Barcode).toString() : QString();
}

int GoodsList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GoodsList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GoodsList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QVariant &v = row(index.row()).at(index.column());
    if (role == Qt::UserRole)
        return v;
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case Price: case Price2: case SPrice: case BAmount: case Sold: case SAmount: case BtoS:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Price:
    case Price2:
    case SPrice:
        return v.isNull() ? QString() : moneyYuan(Money::fromRaw(v.toLongLong()));
    case IfAddup:
    case IfDis:
        return v.isNull() ? QString() : v.toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return v.toString();
    }
}

QVariant GoodsList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(kCaptions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString countText(int rows)
{
    return QString::number(rows) + QStringLiteral("项结果符合查询要求");
}

}  // namespace goodsfinder
