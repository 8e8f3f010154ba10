/*
 * Adds warning colours to the goods grid and chooses a cell editor by field kind. GoodsGridModel
 * adds background colours on top of GoodsModel's data. GoodsGridDelegate builds a date, yes/no or
 * text editor from the column's field kind and converts values between the editor and the model.
 * In the date editor, kNoDate stands for "no date": the editor shows it blank and writes it back
 * as a null QDate.
 */
#include "backdesk/goods/ui/goodsgrid.h"

#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace backdesk {

namespace {

const QDate kNoDate(1900, 1, 1);  // the editor's blank

// Falls back to Text, and so to a line edit, when the model is not a GoodsModel or the field is
// unknown.
goods::FieldKind kindOf(const QModelIndex &index)
{
    const auto *m = qobject_cast<const goods::GoodsModel *>(index.model());
    const goods::Field *f = m ? goods::goodsField(m->fieldOf(index.column())) : nullptr;
    return f ? f->kind : goods::FieldKind::Text;
}

}  // namespace

QVariant GoodsGridModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid()) {
        const QString field = fieldOf(index.column());
        // Yellow marks a low stock amount and red marks an expiry date that is near; every other
        // cell and role comes from the base model.
        if (field == u"bamount" && isLowStock(index.row()))
            return QColor(Qt::yellow);
        if (field == u"youxiaoqi" && isNearExpiry(index.row()))
            return QColor(Qt::red);
    }
    return goods::GoodsModel::data(index, role);
}

QWidget *GoodsGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &index) const
{
    switch (kindOf(index)) {
    case goods::FieldKind::Date: {
        auto *e = new QDateEdit(parent);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // With kNoDate as the minimum and a blank special text, the editor shows nothing at its
        // minimum.
        e->setMinimumDate(kNoDate);
        e->setSpecialValueText(QStringLiteral(" "));
        e->setCalendarPopup(true);
        return e;
    }
    case goods::FieldKind::YesNo: {
        auto *c = new QComboBox(parent);
        // Item 0 means yes and item 1 means no; setEditorData and setModelData depend on this
        // order.
        c->addItems({QStringLiteral("是"), QStringLiteral("否")});
        return c;
    }
    default: {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        return e;
    }
    }
}

void GoodsGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto *d = qobject_cast<QDateEdit *>(editor))
        d->setDate(v.toDate().isValid() ? v.toDate() : kNoDate);
    else if (auto *c = qobject_cast<QComboBox *>(editor))
        c->setCurrentIndex(v.toBool() ? 0 : 1);
    else if (auto *e = qobject_cast<QLineEdit *>(editor))
        e->setText(v.toString());
}

void GoodsGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *d = qobject_cast<QDateEdit *>(editor))
        model->setData(index, d->date() == kNoDate ? QDate() : d->date());
    else if (auto *c = qobject_cast<QComboBox *>(editor))
        model->setData(index, c->currentIndex() == 0);
    else if (auto *e = qobject_cast<QLineEdit *>(editor))
        model->setData(index, e->text());
}

}  // namespace backdesk
