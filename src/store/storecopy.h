#pragma once

#include "store/sql.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

// Copies of a whole store between locations of any engine (a file, a
// PostgreSQL database): a shop moving to a server, a server store written out
// as a backup file, a backup put back onto a server.
//
// Every table of the layout is copied row by row in key order, in blocks
// (memory stays flat), read inside one consistent snapshot of the source (so
// a copy taken while counters write is whole) and written in one
// transaction of the target, keys included; the target's key counters are
// then set past the copied keys. Before the target's transaction commits, the
// row count and the sums of the whole-number columns (money included) and of
// the text lengths of every table are compared on both sides: any difference
// fails the copy and leaves the target as it was.
namespace store {

// Rows copied so far of all rows, and the table being copied.
using CopyProgress = std::function<void(const QString &table, qint64 done, qint64 total)>;

// What failed: opening the source, opening or writing the target (a target
// that already holds a store or any file is Occupied), or the final check.
class CopyError : public StoreError {
public:
    enum class Stage { Source, Target, Check };
    CopyError(Stage stage, Kind kind, const QString &text) : StoreError(kind, text), m_stage(stage) {}
    Stage stage() const { return m_stage; }

private:
    Stage m_stage;
};

// Copies the store at `from` into a new store at `to` (a file that does not
// exist yet, or a server database without tables). The source is only read.
// Throws CopyError; a failed copy leaves no store at `to`.
void copyStore(const QString &from, const QString &to, const CopyProgress &progress = {});
// The same from an open connection (which must not be inside an action).
void copyStore(const QSqlDatabase &source, const QString &to, const CopyProgress &progress = {});

// Replaces the content of the open store `target` with that of `source`, in
// one writing action of the target: every table emptied and filled again,
// tables the source lacks (an older layout) left empty, columns it lacks
// taking their defaults. Throws CopyError; the target is then unchanged.
void replaceContent(const QSqlDatabase &source, const QSqlDatabase &target, const CopyProgress &progress = {});

// What the copy tool tells its user about a failed copy.
QString copyErrorText(const StoreError &error, const QString &from, const QString &to);

}  // namespace store
