// Stock valuation, the birthday query and the backup snapshot.
#include "bench.h"

#include "backdesk/goods/stockcore.h"
#include "cash/tools/birthdays.h"
#include "store/backup.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

void addBackOfficeOps(QList<Op> &ops, Bare &bare, const QString &dir)
{
    const QSqlDatabase db = store::db();
    ops.append({QStringLiteral("库存统计：按类别估值与页脚"), 10,
                [=] { goods::stockValuationWithTotals(db); },
                [&bare] {
                    // The core adds the categories and totals up itself.
                    bare.query("SELECT class_name, bamount, costprice, price FROM goods WHERE +bamount>0");
                }});
    auto members = std::make_shared<birthdays::MemberList>();
    ops.append({QStringLiteral("生日提醒：今天的公历与农历生日"), 30,
                [=] { members->refresh(db, QStringLiteral("5月8日"), QStringLiteral("3月12日")); },
                [&bare] {
                    bare.query("select card_id,name,tel,birthday,lunar,addup,exchange,buy_times,discount,fromdate,enddate,addr,"
                               "email,status,remark from member where (birthday=? and coalesce(lunar,0)=0) or"
                               " (birthday=? and lunar<>0)",
                               {"5月8日", "3月12日"});
                }});
    const QString target = QDir(dir).filePath(QStringLiteral("bench-snapshot.sBAK"));
    const std::string bareTarget = QDir(dir).filePath(QStringLiteral("bench-bare.sBAK")).toStdString();
    // A server's snapshot is copied into a store file by the core; the bare
    // server has no statement for that.
    std::function<void()> bareBackup;
    if (std::string(bare.name()) == "SQLite")
        bareBackup = [&bare, bareTarget] {
            QFile::remove(QString::fromStdString(bareTarget));
            bare.query("VACUUM INTO ?", {bareTarget});
            // A backup is only one once it is on the disk.
            QFile f(QString::fromStdString(bareTarget));
            if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
                throw std::runtime_error("fsync of the bare copy failed");
        };
    ops.append({QStringLiteral("备份：整库一致快照（写成数据库文件后改名）"), 2, [=] { store::snapshot(db, target); },
                bareBackup});
}
