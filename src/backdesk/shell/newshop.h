#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// A shop's first store: a new, empty one (only the shop's name and its first
// administrator, both chosen by the shop) or a demo store to try things out.
// Used by the back office's first start and by `backdesk --new-store`.
namespace newshop {

struct Request {
    QString shopName;
    QString adminName;
    QString password;
    bool demo = false;  // demo goods, members and sales; the cashier "收银员" gets the same password
};

// Why the request cannot be made, in Chinese; empty when it can. `repeat` is
// the password typed a second time.
QString problem(const Request &r, const QString &repeat);

// Creates the shop folder's backup folder and the store at `path` (a file
// that must not exist, or an empty server database). Throws StoreError; a
// half-made store is removed.
void make(const QString &path, const Request &r);

// `backdesk --new-store --shop-name NAME --admin NAME [--demo]`: the password
// comes from $PHARMACY_ADMIN_PASSWORD or the first line of standard input,
// never from the command line (other users see it in `ps`). Writes the store
// where backdesk.ini's `datapath` points (a file, or an empty server
// database), else db.mdb in the shop folder; an existing store is never
// replaced. Returns the exit code, texts go to `out`/`err`.
int runNewStoreCommand(const QStringList &args, std::FILE *in, std::FILE *out, std::FILE *err);

}  // namespace newshop
