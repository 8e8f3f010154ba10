#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <stdexcept>

// Held sales live in the program folder, not in the store: the index
// hlist.xml (one "item" element per held sale, oldest first) and one line
// file per held sale named after its serial. Each line file also carries its
// own index entry, so the index can be rebuilt from the line files: holding
// waits for the disk once (the new line file), recalling not at all.
namespace held {

struct Entry {
    QString no;    // serial: SaleSerial of the hold time
    QString date;  // hold time "yyyy-MM-dd hh:mm"
    QString sum;   // receivable total "0.00"
    QString by;    // the cashier who held it
    bool operator==(const Entry &) const = default;
};

// A held-sale file that cannot be read or written; what() is the Chinese
// text for the cashier.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

QString indexPath(const QString &dir);
// True for the form of a serial: eleven ASCII digits.
bool isSerial(const QString &no);
// Empty for anything but a serial, so an entry can never name another file.
QString lineFilePath(const QString &dir, const QString &serial);

struct Index {
    QList<Entry> entries;  // oldest first; as far as the file could be read
    bool damaged = false;  // the file exists but is not a readable index
};
// The index, with any held sale whose line file it lacks (the index is
// written without waiting for the disk; the line files are flushed). A
// missing index is read from the line files alone. Entries whose number is
// not a serial are left out.
Index readIndex(const QString &dir);

// A serial for a hold at `now`: SaleSerial(now), or of the next second that
// no held sale uses, so two holds in one second keep apart.
QString freeSerial(const QString &dir, const QDateTime &now);

// Writes the line file (entry and lines) and then adds the entry to the
// index, creating a missing index. A damaged index is first rebuilt from the
// line files (the damaged file is kept beside it as hlist.xml.bad). Throws
// Error; then the new line file is gone again and the index is as it was.
void hold(const QString &dir, const Entry &entry, const QJsonArray &lines);

struct LineFile {
    Entry entry;
    QJsonArray lines;
};
// Reads a held sale's line file. Throws Error when it is missing or unreadable.
LineFile readLineFile(const QString &dir, const QString &serial);

// Removes every index entry with this serial and deletes its line file.
// Errors are ignored: the entry goes as far as the files allow.
void remove(const QString &dir, const QString &serial);

// A damaged index is moved aside as hlist.xml.bad and rebuilt from the line
// files. Returns the entries. Throws Error when that fails.
QList<Entry> repairIndex(const QString &dir);
inline const QString kIndexRepairedText =
    QStringLiteral("挂单列表文件 hlist.xml 已损坏，已根据各挂单文件重新建立（原文件保存为 hlist.xml.bad）。");

// Rebuilds the index from the line files in `dir` (oldest first). Returns the
// entries written. Throws Error when the index cannot be written.
QList<Entry> rebuildIndex(const QString &dir);

}  // namespace held
