/*
 * Keeps held sales as files in one folder. A JSON line file per sale carries its own index entry,
 * and hlist.xml lists them. hold writes and flushes the line file first, then rewrites the index
 * through a temporary file and a rename. readIndex merges the index with any line file it lacks,
 * so a crash between the two steps still leaves the sale listed. A damaged index is moved aside as
 * hlist.xml.bad and rebuilt from the line files. remove deletes the line file before the index
 * entry.
 */
#include "cash/counter/heldindex.h"

#include "common/moneytext.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <filesystem>
#include <optional>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace held {

namespace {

// parseLineFile checks this format name and version exactly, so a line file with any other value
// is treated as not a line file. readLineFile then throws for it, and readIndex and rebuildIndex
// skip it.
const QString kFormat = QStringLiteral("cash-held-sale");
constexpr int kVersion = 1;

QString attr(const QXmlStreamAttributes &a, const char *name)
{
    return a.value(QLatin1String(name)).toString();
}

// The index is derived from the line files (readIndex adds any it lacks), so
// it is written without waiting for the disk: beside its name, then renamed
// over it, so a reader sees the old or the new index whole.
void writeIndex(const QString &dir, const QList<Entry> &entries)
{
    const QString path = indexPath(dir);
    // Any earlier ".new" file is truncated and written over.
    const QString part = path + QStringLiteral(".new");
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("无法写入挂单列表文件 hlist.xml：") + f.errorString());
    QXmlStreamWriter w(&f);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("hlist"));
    for (const Entry &e : entries) {
        w.writeStartElement(QStringLiteral("item"));
        w.writeAttribute(QStringLiteral("no"), e.no);
        w.writeAttribute(QStringLiteral("date"), e.date);
        w.writeAttribute(QStringLiteral("sum"), e.sum);
        w.writeAttribute(QStringLiteral("by"), e.by);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    f.close();
    std::error_code ec;
    // The rename happens only when both the XML writer and the file report no error.
    if (!w.hasError() && f.error() == QFileDevice::NoError)
        std::filesystem::rename(part.toStdU16String(), path.toStdU16String(), ec);
    if (w.hasError() || f.error() != QFileDevice::NoError || ec) {
        // A rename failure is reported with its own message; otherwise the file's error is used.
        const QString why = ec ? QString::fromStdString(ec.message()) : f.errorString();
        // The partial ".new" file is removed before throwing.
        QFile::remove(part);
        throw Error(QStringLiteral("无法写入挂单列表文件 hlist.xml：") + why);
    }
}

// The one wait for the disk of a hold: the line file is new (its serial is
// free), written once and flushed; the flush of a new file also makes its
// name durable on the usual journalling file systems.
bool writeDurably(const QString &path, const QByteArray &bytes, QString &why)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        why = f.errorString();
        return false;
    }
    // A short write or a failed flush counts as failure just as a failed sync does.
    bool ok = f.write(bytes) == bytes.size() && f.flush();
#ifdef Q_OS_WIN
    ok = ok && ::_commit(f.handle()) == 0;
#else
    ok = ok && ::fdatasync(f.handle()) == 0;
#endif
    // why is set even on success; callers read it only when false is returned.
    why = f.errorString();
    f.close();
    // A failed line file is deleted, so no partial file stays under the serial.
    if (!ok)
        QFile::remove(path);
    return ok;
}

bool isLineFileName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^\\d{11}\\.txt$"));
    return re.match(name).hasMatch();
}

QJsonObject entryJson(const Entry &e)
{
    return {{QStringLiteral("no"), e.no}, {QStringLiteral("date"), e.date},
            {QStringLiteral("sum"), e.sum}, {QStringLiteral("by"), e.by}};
}

Entry entryOf(const QJsonObject &o)
{
    // Missing keys give empty strings.
    return {o.value(QStringLiteral("no")).toString(), o.value(QStringLiteral("date")).toString(),
            o.value(QStringLiteral("sum")).toString(), o.value(QStringLiteral("by")).toString()};
}

// Parses a line file; nothing when it is not one.
std::optional<LineFile> parseLineFile(const QByteArray &bytes)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    // Bytes that are not JSON, or JSON that is not an object, are not a line file.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != kFormat || o.value(QStringLiteral("version")).toInt() != kVersion
        || !o.value(QStringLiteral("lines")).isArray())
        return std::nullopt;
    // A missing "entry" gives an entry of empty strings. readIndex then skips the file because its
    // number does not match the file name.
    return LineFile{entryOf(o.value(QStringLiteral("entry")).toObject()), o.value(QStringLiteral("lines")).toArray()};
}

}  // namespace

QString indexPath(const QString &dir) { return QDir(dir).filePath(QStringLiteral("hlist.xml")); }

bool isSerial(const QString &no)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{11}$"));
    return form.match(no).hasMatch();
}

// Example: "../x" or "123" gives an empty path, so no other file is ever opened.
QString lineFilePath(const QString &dir, const QString &serial)
{
    // The serial comes from hlist.xml, which anyone may edit: never a path.
    if (!isSerial(serial))
        return {};
    return QDir(dir).filePath(serial + QStringLiteral(".txt"));
}

Index readIndex(const QString &dir)
{
    Index out;
    QFile f(indexPath(dir));
    // A missing index is not damaged; its entries come only from the line files below.
    if (f.exists()) {
        // An index that exists but cannot be opened is reported damaged with no entries, and the
        // line files are not scanned.
        if (!f.open(QIODevice::ReadOnly)) {
            out.damaged = true;
            return out;
        }
        QXmlStreamReader r(&f);
        // The root's name does not matter; only its "item" children count.
        if (!r.readNextStartElement()) {
            out.damaged = true;
            return out;
        }
        // Each loop step reads the next child of the root. skipCurrentElement passes over an
        // item's contents, so nested elements are never read as items.
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("item")) {
                const QXmlStreamAttributes a = r.attributes();
                // An entry without a serial of ours names no held sale; it is dropped.
                if (isSerial(attr(a, "no")))
                    out.entries << Entry{attr(a, "no"), attr(a, "date"), attr(a, "sum"), attr(a, "by")};
            }
            r.skipCurrentElement();
        }
        // A parse error part-way marks the index damaged but keeps the items read before it.
        if (r.hasError()) {
            out.damaged = true;
            return out;
        }
    }
    // A hold that the index missed (it is written without waiting for the
    // disk) is still a held sale: its line file carries its entry.
    QList<Entry> unlisted;
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.txt")}, QDir::Files);
    for (const QString &name : names) {
        if (!isLineFileName(name))
            continue;
        const QString no = name.left(11);
        // A line file already listed in the index is not read again.
        if (std::any_of(out.entries.cbegin(), out.entries.cend(), [&](const Entry &e) { return e.no == no; }))
            continue;
        QFile lf(QDir(dir).filePath(name));
        if (!lf.open(QIODevice::ReadOnly))
            continue;
        // The entry inside must carry the same serial as the file name; otherwise the file is
        // ignored.
        if (const std::optional<LineFile> parsed = parseLineFile(lf.readAll()); parsed && parsed->entry.no == no)
            unlisted << parsed->entry;
    }
    if (!unlisted.isEmpty()) {
        out.entries << unlisted;
        // Dates in "yyyy-MM-dd hh:mm" sort as text in time order. Example: a listed 10:05 and an
        // unlisted 10:03 end as 10:03, 10:05. The stable sort keeps equal minutes in their
        // existing order. Without unlisted files, the index order is kept untouched.
        std::stable_sort(out.entries.begin(), out.entries.end(),
                         [](const Entry &a, const Entry &b) { return a.date < b.date; });
    }
    return out;
}

QString freeSerial(const QString &dir, const QDateTime &now)
{
    const Index idx = readIndex(dir);
    // Each second is tried in turn until a serial is found that is neither in the index nor
    // present as a line file. Example: if now's serial is taken, now plus one second is tried
    // next.
    for (QDateTime t = now;; t = t.addSecs(1)) {
        const QString serial = SaleSerial(t);
        const bool listed = std::any_of(idx.entries.cbegin(), idx.entries.cend(),
                                        [&](const Entry &e) { return e.no == serial; });
        if (!listed && !QFile::exists(lineFilePath(dir, serial)))
            return serial;
    }
}

void hold(const QString &dir, const Entry &entry, const QJsonArray &lines)
{
    Index idx = readIndex(dir);
    // If repairIndex throws, the Error propagates before any file is written.
    if (idx.damaged)
        idx.entries = repairIndex(dir);

    const QString path = lineFilePath(dir, entry.no);
    const QJsonObject o{{QStringLiteral("format"), kFormat}, {QStringLiteral("version"), kVersion},
                        {QStringLiteral("entry"), entryJson(entry)}, {QStringLiteral("lines"), lines}};
    QString why;
    // The line file is written before the index, so the index never names a line file that was not
    // written.
    if (!writeDurably(path, QJsonDocument(o).toJson(), why))
        throw Error(QStringLiteral("无法写入挂单文件 ") + entry.no + QStringLiteral(".txt：") + why);
    // The new entry goes at the end of the index.
    idx.entries << entry;
    try {
        writeIndex(dir, idx.entries);
    } catch (const Error &) {
        QFile::remove(path);
        throw;
    }
}

LineFile readLineFile(const QString &dir, const QString &serial)
{
    // The serial is checked first, so a bad number gets its own message rather than "missing
    // file".
    if (!isSerial(serial))
        throw Error(QStringLiteral("挂单编号“") + serial + QStringLiteral("”不对，无法取单。"));
    QFile f(lineFilePath(dir, serial));
    if (!f.exists())
        throw Error(QStringLiteral("挂单文件 ") + serial + QStringLiteral(".txt 不存在，无法取单。"));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取挂单文件 ") + serial + QStringLiteral(".txt：") + f.errorString());
    const std::optional<LineFile> lf = parseLineFile(f.readAll());
    if (!lf)
        throw Error(QStringLiteral("挂单文件 ") + serial + QStringLiteral(".txt 已损坏，无法取单。"));
    return *lf;
}

void remove(const QString &dir, const QString &serial)
{
    Index idx = readIndex(dir);
    // The line file goes first. If the index rewrite then fails, the entry stays listed, and
    // recalling it reports the file missing.
    if (isSerial(serial))
        QFile::remove(lineFilePath(dir, serial));
    // A damaged index is left for the next hold to repair.
    if (idx.damaged)
        return;  // a damaged index is rebuilt at the next hold
    // Every entry with this serial is dropped; when none matched, the index is not rewritten.
    const auto gone = idx.entries.removeIf([&](const Entry &e) { return e.no == serial; });
    if (gone == 0)
        return;
    try {
        writeIndex(dir, idx.entries);
    } catch (const Error &) {
    }
}

QList<Entry> repairIndex(const QString &dir)
{
    const QString bad = indexPath(dir) + QStringLiteral(".bad");
    // An older ".bad" is removed so the rename can succeed; only the latest damaged index is kept.
    QFile::remove(bad);
    // With no index file present, the rebuild simply starts.
    if (QFile::exists(indexPath(dir)) && !QFile::rename(indexPath(dir), bad))
        throw Error(QStringLiteral("挂单列表文件 hlist.xml 已损坏，且无法移开，请检查程序文件夹。"));
    return rebuildIndex(dir);
}

QList<Entry> rebuildIndex(const QString &dir)
{
    QList<Entry> entries;
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.txt")}, QDir::Files);
    for (const QFileInfo &fi : files) {
        if (!isLineFileName(fi.fileName()))
            continue;
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        if (const std::optional<LineFile> lf = parseLineFile(f.readAll()))
            entries << lf->entry;
    }
    // Holds in the same minute are ordered by serial, so a rebuild always gives the same order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.date != b.date ? a.date < b.date : a.no < b.no;
    });
    // If writing fails, Error propagates and nothing is returned.
    writeIndex(dir, entries);
    return entries;
}

}  // namespace held
