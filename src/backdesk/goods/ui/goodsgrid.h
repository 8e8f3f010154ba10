#pragma once

#include "backdesk/goods/goodsmodel.h"

#include <QStyledItemDelegate>

namespace backdesk {

// The goods model as the grids draw it: low stock on yellow, near or past
// expiry on red.
class GoodsGridModel : public goods::GoodsModel {
    Q_OBJECT
public:
    using goods::GoodsModel::GoodsModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// Editors of the goods grid: dates as yyyy-MM-dd (a blank for none), yes/no
// as a pick of "是"/"否"; the rest as text, which the model reads.
class GoodsGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

}  // namespace backdesk
