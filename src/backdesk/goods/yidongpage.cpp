/*
 * Shows the stock changes from the store in a read-only grid with single-row selection. The add
 * button opens TaddyidongForm, and the Delete key removes the current change. Both paths end in
 * reload, which selects the model again and turns a store error into a warning. The list is also
 * read again when the program itself shows the page.
 */
#include "backdesk/goods/yidongpage.h"

#include "backdesk/goods/addyidongdialog.h"
#include "backdesk/goods/stockchangemodel.h"
#include "backdesk/goods/stockcore.h"
#include "common/messages.h"
#include "store/store.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace backdesk {

yidongSheet::yidongSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("yidongSheet"));
    addYidongBtn = new QPushButton(QStringLiteral("增加库存异动"));
    addYidongBtn->setObjectName(QStringLiteral("addYidongBtn"));
    connect(addYidongBtn, &QPushButton::clicked, this, &yidongSheet::addYidongBtnClick);
    m_model = new goods::StockChangeModel(store::db(), this);
    yidongDBGrid = new QTableView;
    yidongDBGrid->setObjectName(QStringLiteral("yidongDBGrid"));
    yidongDBGrid->setModel(m_model);
    // Cells never open editors; changes go only through the form and the Delete key.
    yidongDBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    yidongDBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    yidongDBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    yidongDBGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    yidongDBGrid->horizontalHeader()->setStretchLastSection(true);
    yidongDBGrid->verticalHeader()->setDefaultSectionSize(22);
    // The page watches the grid's events so it can catch Delete before the view handles it.
    yidongDBGrid->installEventFilter(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("库存异动记录：")));
    top->addStretch();
    top->addWidget(addYidongBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(yidongDBGrid, 1);
}

void yidongSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows from the window system, such as restoring a minimised window, are spontaneous and skip
    // the store read.
    if (!event->spontaneous())
        reload();
}

void yidongSheet::reload()
{
    try {
        m_model->select();
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("读取库存异动失败：") + e.storeText());
    }
}

void yidongSheet::addYidongBtnClick()
{
    // The form's date comes from m_today, so setClock can give it a fixed day.
    TaddyidongForm form(window(), m_today());
    if (form.exec() == QDialog::Accepted)
        reload();
}

bool yidongSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == yidongDBGrid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        yidongDBGridKeyDown();
        // Returning true consumes the key, so the view never sees it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void yidongSheet::yidongDBGridKeyDown()
{
    const QModelIndex at = yidongDBGrid->currentIndex();
    if (!at.isValid())
        return;
    if (!messages().askYesNo(QStringLiteral("是否确认删除选中数据？")))
        return;
    try {
        // The change id is taken from the row before reload can reorder anything.
        goods::deleteStockChange(store::db(), m_model->changeId(at.row()));
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("删除失败：") + e.storeText());
        return;
    }
    reload();
    // The selection keeps the same row number, or moves to the new last row. Deleting row 4 of
    // rows 0–4 leaves four rows and selects min(4, 3) = 3.
    if (m_model->rowCount() > 0)
        yidongDBGrid->setCurrentIndex(m_model->index(qMin(at.row(), m_model->rowCount() - 1), 0));
}

}  // namespace backdesk
