#pragma once

#include "store/sql.h"

#include <QSqlTableModel>

namespace goods {

// The category list edited in place: changes stay pending until submitAll(),
// as the category grid saves with its navigator.
class CategoryModel : public QSqlTableModel {
    Q_OBJECT
public:
    explicit CategoryModel(const QSqlDatabase &db, QObject *parent = nullptr);
    // Writes pending rows. Throws StoreError; the pending rows stay.
    void save();
};

// Why the store refused a category row, in Chinese.
QString categoryErrorText(const StoreError &e);

}  // namespace goods
