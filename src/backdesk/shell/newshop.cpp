/*
 * Checks and carries out a request for a shop's first store, both for the first-start dialog and
 * for the command line. problem validates the shop name, the administrator name and the password
 * in a fixed order and returns the first failure as Chinese text. make creates the backup folder
 * and then builds either a demo store renamed to the shop or an empty store. runNewStoreCommand
 * parses the arguments, reads the password, refuses an existing store file, then calls make and
 * turns each outcome into a message and an exit code.
 */
#include "backdesk/shell/newshop.h"

#include "backdesk/shell/backdeskini.h"
#include "common/appdir.h"
#include "store/engine.h"
#include "store/backup.h"
#include "store/demostore.h"
#include "store/sql.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace newshop {

namespace {
// The widths the store keeps for shop_info.shop_name (as the settings page
// edits it) and seller.seller.
constexpr int kShopNameMax = 32;
constexpr int kAdminNameMax = 10;
}  // namespace

QString problem(const Request &r, const QString &repeat)
{
    if (r.shopName.trimmed().isEmpty())
        return QStringLiteral("店铺名称没有填写");
    // Lengths are counted after trimming, in QString::size code units, so a name of 32 Chinese
    // characters passes and one of 33 fails.
    if (r.shopName.trimmed().size() > kShopNameMax)
        return QStringLiteral("店铺名称不能超过%1个字").arg(kShopNameMax);
    if (r.adminName.trimmed().isEmpty())
        return QStringLiteral("管理员名称没有填写");
    if (r.adminName.trimmed().size() > kAdminNameMax)
        return QStringLiteral("管理员名称不能超过%1个字").arg(kAdminNameMax);
    if (r.password.isEmpty())
        return QStringLiteral("请设定管理员密码");
    // The password is compared untrimmed, so a space typed in only one of the two entries counts
    // as a mismatch.
    if (r.password != repeat)
        return QStringLiteral("两次输入的密码不一致，请重新输入");
    return {};
}

void make(const QString &path, const Request &r)
{
    // The counter backs up only into a folder that exists.
    QDir().mkpath(store::backupFolder());
    // The demo store gets the administrator's password for both accounts. Its shop_name and
    // print_title are then set to the trimmed shop name over a connection of its own.
    if (r.demo) {
        DemoAccounts acc;
        acc.adminName = r.adminName.trimmed();
        acc.adminPassword = r.password;
        acc.cashierPassword = r.password;
        makeDemoStore(path, acc);
        const QString conn = QStringLiteral("newshop-demo");
        {
            // db is destroyed at the end of this block, before store::close(conn), so no
            // QSqlDatabase handle on the connection is still alive when it is closed.
            QSqlDatabase db = store::open(path, conn);
            Sql(db, QStringLiteral("UPDATE shop_info SET shop_name=:n, print_title=:n"))
                .bind(QStringLiteral(":n"), r.shopName.trimmed())
                .exec();
        }
        store::close(conn);
        return;
    }
    store::NewStore opts;
    opts.shopName = r.shopName.trimmed();
    opts.adminName = r.adminName.trimmed();
    opts.adminPassword = r.password;
    store::create(path, opts);
}

int runNewStoreCommand(const QStringList &args, std::FILE *in, std::FILE *out, std::FILE *err)
{
    Request r;
    // Starts at 1 to skip the program name. A repeated option keeps its last value, and an option
    // missing its value falls to the usage text with exit code 2.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QStringLiteral("--new-store"))
            continue;
        if (a == QStringLiteral("--demo")) {
            r.demo = true;
        } else if (a == QStringLiteral("--shop-name") && i + 1 < args.size()) {
            r.shopName = args[++i];
        } else if (a == QStringLiteral("--admin") && i + 1 < args.size()) {
            r.adminName = args[++i];
        } else {
            std::fprintf(err,
                         "usage: backdesk --new-store --shop-name NAME --admin NAME [--demo]\n"
                         "  the password comes from $PHARMACY_ADMIN_PASSWORD or the first line of standard input\n"
                         "  the store is made where backdesk.ini's datapath points (a file or a server), else db.mdb\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsSet("PHARMACY_ADMIN_PASSWORD")) {
        r.password = qEnvironmentVariable("PHARMACY_ADMIN_PASSWORD");
    } else {
        QByteArray line;
        char buf[256];
        // fgets reads at most 255 bytes at a time, so a longer line is joined chunk by chunk until
        // a chunk ends in a newline or input ends.
        while (std::fgets(buf, sizeof buf, in)) {
            line += buf;
            if (line.endsWith('\n'))
                break;
        }
        // Strips every trailing newline and carriage return, so abc followed by CR LF becomes abc.
        // Empty input leaves an empty password, which problem rejects.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        r.password = QString::fromUtf8(line);
    }
    // The password is passed as its own repeat because there is no second entry here, so the
    // mismatch check can never fail.
    if (const QString why = problem(r, r.password); !why.isEmpty()) {
        std::fprintf(err, "%s\n", why.toUtf8().constData());
        return 1;
    }
    // db.mdb beside the program, or backdesk.ini's datapath (a file or a server).
    const QString path = backdesk::backdeskDataPath();
    const auto existing = [&] {
        std::fprintf(err, "%s\n", QStringLiteral("店铺已有数据库，未作改动：%1").arg(path).toUtf8().constData());
        return 1;
    };
    // Only a file location is checked here. For a server, existing data shows up instead as an
    // Occupied error from make.
    if (!store::isServerLocation(path) && QFileInfo::exists(path))
        return existing();
    try {
        make(path, r);
    } catch (const StoreError &e) {
        // Occupied gets the same message and exit code as an existing file.
        if (e.kind() == StoreError::Kind::Occupied)
            return existing();
        if (store::isServerLocation(path))
            std::fprintf(err, "%s\n", store::openErrorText(e, path).toUtf8().constData());
        std::fprintf(err, "%s\n", QStringLiteral("无法新建数据库：%1").arg(e.storeText()).toUtf8().constData());
        return 1;
    }
    std::fprintf(out, "%s\n", QStringLiteral("已新建店铺数据库：%1").arg(path).toUtf8().constData());
    return 0;
}

}  // namespace newshop
