// storecopy FROM TO
// Copies a whole store between two locations (a store file or a PostgreSQL
// URI): a shop moving its file to a server, or a server store written out as
// a file. The target must not hold a store yet. Exit code 0 only when the
// copy was made and checked.
#include "store/storecopy.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

void say(std::FILE *f, const QString &text)
{
    std::fprintf(f, "%s\n", text.toUtf8().constData());
    std::fflush(f);
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2 || args[0].startsWith(u'-') || args[1].startsWith(u'-')) {
        say(stderr, QStringLiteral("用法：storecopy 源位置 目标位置\n"
                                   "  位置是数据库文件（如 db.mdb），或数据库服务器地址\n"
                                   "  （如 postgresql://用户@服务器/数据库，密码写在 ~/.pgpass）。\n"
                                   "  目标位置必须还没有数据库：不存在的文件，或没有任何表的数据库。"));
        return 2;
    }
    const QString from = args[0];
    const QString to = args[1];
    say(stdout, QStringLiteral("正在复制数据库：%1 → %2").arg(from, to));
    QString lastTable;
    int lastPercent = -1;
    try {
        store::copyStore(from, to, [&](const QString &table, qint64 done, qint64 total) {
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (table.isEmpty()) {
                say(stdout, QStringLiteral("共 %1 行").arg(total));
                return;
            }
            if (table != lastTable || percent / 10 != lastPercent / 10) {
                say(stdout, QStringLiteral("  %1%  表 %2（已复制 %3 / %4 行）").arg(percent, 3).arg(table).arg(done).arg(total));
                lastTable = table;
                lastPercent = percent;
            }
        });
    } catch (const StoreError &e) {
        say(stderr, store::copyErrorText(e, from, to));
        return 1;
    }
    say(stdout, QStringLiteral("复制完成，各表行数与金额合计核对无误。"));
    return 0;
}
