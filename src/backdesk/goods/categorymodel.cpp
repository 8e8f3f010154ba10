/*
 * Edits the store's category table in a model whose edits wait for save(), and turns store errors
 * into Chinese messages.
 */
#include "backdesk/goods/categorymodel.h"

#include <QSqlError>

namespace goods {

CategoryModel::CategoryModel(const QSqlDatabase &db, QObject *parent) : QSqlTableModel(parent, db)
{
    setTable(QStringLiteral("class"));
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    setHeaderData(0, Qt::Horizontal, QStringLiteral("类别名称"));
}

void CategoryModel::save()
{
    if (!submitAll())
        throwStoreError(lastError());
}

QString categoryErrorText(const StoreError &e)
{
    const QString &t = e.storeText();
    if (e.kind() == StoreError::Kind::Unique)
        return QStringLiteral("该类别名称已存在。");
    // The NOT NULL text is checked before the general Constraint kind, so an empty name gets its
    // own message.
    if (t.contains(u"NOT NULL"))
        return QStringLiteral("类别名称不能为空。");
    if (e.kind() == StoreError::Kind::Constraint)
        return QStringLiteral("类别名称太长，最多 50 个字。");
    if (e.kind() == StoreError::Kind::Busy)
        return QStringLiteral("数据库正被其他程序写入，请稍后再试。");
    return QStringLiteral("数据库错误（%1）。").arg(t);
}

}  // namespace goods
