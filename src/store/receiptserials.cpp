// Receipt serials that more than one receipt holds.
#include "store/store.h"

namespace store {

DuplicateSerials duplicateReceiptSerials(const QSqlDatabase &db)
{
    DuplicateSerials d;
    if (receiptSerialsUnique(db))
        return d;
    forEachRow(db, QStringLiteral("SELECT order_id, count(*) FROM orderlist GROUP BY order_id HAVING count(*)>1"
                                  " ORDER BY order_id"),
               {}, [&](const RowView &r) {
                   ++d.serials;
                   d.receipts += r.integer(1);
                   if (d.sample.size() < 5)
                       d.sample << r.value(0).toString();
               });
    if (d.serials == 0) {
        // Cleared since: the serials are unique again.
        try {
            Sql::run(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_orderlist_id ON orderlist(order_id)"));
            Sql::run(db, QStringLiteral("DROP INDEX IF EXISTS ix_orderlist_id"));
        } catch (const StoreError &) {
            // A counter wrote a duplicate meanwhile: tried again next time.
        }
    }
    return d;
}

QString duplicateSerialsText(const DuplicateSerials &d)
{
    return QStringLiteral("数据库中有 %1 个小票流水号重复，共涉及 %2 张小票（例如 %3）。\n"
                          "程序照常运行，但按流水号查找小票（如退货）时，这些小票无法区分。"
                          "请核对这些小票，或寻求技术支持。")
        .arg(d.serials)
        .arg(d.receipts)
        .arg(d.sample.join(QStringLiteral("、")));
}

}  // namespace store
