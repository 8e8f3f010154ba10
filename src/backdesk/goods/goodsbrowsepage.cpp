/*
 * A goods browser: a table view over GoodsGridModel, toolbar buttons with popup menus, a row
 * navigator, category and stock combo boxes, and a hidden find box. Most slots first save changed
 * rows with postPending. They then change the model's filter, sort or mode and call reload, which
 * passes today's date, the low-stock warning and the near-expiry days to the model before
 * selecting. Edits are written one row at a time: leaving a changed row posts it, and a refused
 * row gets the cursor back. An event filter drives find, the button menus and the barcode lock
 * when the grid gains focus.
 */
#include "backdesk/goods/goodsbrowsepage.h"

#include "backdesk/analysis/tds2excel.h"
#include "backdesk/goods/goodscore.h"
#include "backdesk/goods/ui/goodsgrid.h"
#include "backdesk/goods/ui/gridedit.h"
#include "backdesk/goods/ui/gridprint.h"
#include "common/expiry.h"
#include "common/messages.h"
#include "store/store.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace backdesk {

namespace {

// typeCbxSelect tells these entries apart by position, not by text: kAllClasses is always the
// first item of typeCbx and kUngrouped the last. kLowStock is compared by text against kucunCbx.
const QString kAllClasses = QStringLiteral("所有类别");
const QString kUngrouped = QStringLiteral("未分组");
const QString kLowStock = QStringLiteral("低库存");

// One model column per entry of goodsFields, in the same order, built from the field's name and
// caption. The export maps columns back to fields through fieldOf.
QList<goods::GoodsModel::Column> browserColumns()
{
    QList<goods::GoodsModel::Column> cols;
    for (const goods::Field &f : goods::goodsFields())
        cols << goods::GoodsModel::Column{QLatin1String(f.name), QString::fromUtf16(f.caption)};
    return cols;
}

QToolButton *toolButton(const char *name, const QString &text)
{
    auto *b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

QAction *menuAction(QMenu *menu, const char *name, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

}  // namespace

Goodsbrwsheet::Goodsbrwsheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Goodsbrwsheet"));
    // Index 0 is the edit-mode icon and index 1 the read-only icon. The page starts read-only,
    // matching the NoEditTriggers set on the grid below.
    m_modeIcons[0] = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    m_modeIcons[1] = style()->standardIcon(QStyle::SP_DialogNoButton);

    bsSkinSpeedButton14 = toolButton("bsSkinSpeedButton14", QStringLiteral("打印"));
    bsSkinSpeedButton15 = toolButton("bsSkinSpeedButton15", QStringLiteral("导出Excel"));
    edtBtn = toolButton("edtBtn", QString());
    edtBtn->setToolTip(QStringLiteral("表格读写状态切换"));
    edtBtn->setIcon(m_modeIcons[1]);
    bsSkinSpeedButton16 = toolButton("bsSkinSpeedButton16", QStringLiteral("更多"));

    goodsEditMenu = new QMenu(this);
    goodsEditMenu->setObjectName(QStringLiteral("goodsEditMenu"));
    N4 = menuAction(goodsEditMenu, "N4", QStringLiteral("编辑模式"));
    N5 = menuAction(goodsEditMenu, "N5", QStringLiteral("锁定模式"));
    pandianMenu = new QMenu(this);
    pandianMenu->setObjectName(QStringLiteral("pandianMenu"));
    N1 = menuAction(pandianMenu, "N1", QStringLiteral("刷新"));
    editMenu = menuAction(pandianMenu, "editMenu", QStringLiteral("编辑模式"));
    editMenu->setCheckable(true);
    N3 = menuAction(pandianMenu, "N3", QStringLiteral("库存清零"));
    connect(N1, &QAction::triggered, this, &Goodsbrwsheet::N1Click);
    connect(N4, &QAction::triggered, this, &Goodsbrwsheet::N4Click);
    connect(N5, &QAction::triggered, this, &Goodsbrwsheet::N5Click);
    connect(editMenu, &QAction::triggered, this, &Goodsbrwsheet::editMenuClick);
    connect(N3, &QAction::triggered, this, &Goodsbrwsheet::N3Click);
    // The menus open where the left button went down.
    edtBtn->installEventFilter(this);
    bsSkinSpeedButton16->installEventFilter(this);
    connect(bsSkinSpeedButton14, &QToolButton::clicked, this, &Goodsbrwsheet::bsSkinSpeedButton14Click);
    connect(bsSkinSpeedButton15, &QToolButton::clicked, this, &Goodsbrwsheet::bsSkinSpeedButton15Click);

    bsSkinDBNavigator1 = new QWidget;
    bsSkinDBNavigator1->setObjectName(QStringLiteral("bsSkinDBNavigator1"));
    auto *nav = new QHBoxLayout(bsSkinDBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(1);
    // Each entry gives an object name, a tooltip, an icon and the slot to connect. Refresh reuses
    // N1Click, so it saves pending rows before reloading.
    const struct {
        const char *name;
        const char16_t *hint;
        QStyle::StandardPixmap icon;
        void (Goodsbrwsheet::*slot)();
    } navButtons[] = {
        {"navFirst", u"最前", QStyle::SP_MediaSkipBackward, &Goodsbrwsheet::navFirst},
        {"navLast", u"最后", QStyle::SP_MediaSkipForward, &Goodsbrwsheet::navLast},
        {"navInsert", u"增加一条记录", QStyle::SP_FileDialogNewFolder, &Goodsbrwsheet::navInsert},
        {"navDelete", u"删除记录", QStyle::SP_TrashIcon, &Goodsbrwsheet::navDelete},
        {"navSave", u"保存", QStyle::SP_DialogSaveButton, &Goodsbrwsheet::navSave},
        {"navRefresh", u"刷新", QStyle::SP_BrowserReload, &Goodsbrwsheet::N1Click},
    };
    for (const auto &b : navButtons) {
        auto *btn = new QToolButton;
        btn->setObjectName(QLatin1String(b.name));
        btn->setToolTip(QString::fromUtf16(b.hint));
        btn->setIcon(style()->standardIcon(b.icon));
        connect(btn, &QToolButton::clicked, this, b.slot);
        nav->addWidget(btn);
    }

    typeCbx = new QComboBox;
    typeCbx->setObjectName(QStringLiteral("typeCbx"));
    typeCbx->setMinimumContentsLength(10);
    kucunCbx = new QComboBox;
    kucunCbx->setObjectName(QStringLiteral("kucunCbx"));
    kucunCbx->addItems({QStringLiteral("所有库存"), kLowStock});
    // activated fires only on a user's choice, not on clear or setCurrentIndex. Refilling the list
    // in GoodsbrwsheetShow therefore does not trigger another reload.
    connect(typeCbx, &QComboBox::activated, this, &Goodsbrwsheet::typeCbxSelect);
    connect(kucunCbx, &QComboBox::activated, this, &Goodsbrwsheet::typeCbxSelect);

    // The model is bound to store::db() once, at construction.
    m_model = new GoodsGridModel(store::db(), browserColumns(), this);
    DBGridEh1 = new QTableView;
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(m_model);
    DBGridEh1->setItemDelegate(new GoodsGridDelegate(DBGridEh1));
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->horizontalHeader()->setSectionsClickable(true);
    DBGridEh1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DBGridEh1->verticalHeader()->setDefaultSectionSize(22);
    DBGridEh1->verticalHeader()->setMinimumWidth(14);
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter on the grid handles focus-in (barcode lock) and the find shortcut.
    DBGridEh1->installEventFilter(this);
    // The request position is in viewport coordinates, so it is mapped to global before the menu
    // pops up.
    connect(DBGridEh1, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &at) { pandianMenu->popup(DBGridEh1->viewport()->mapToGlobal(at)); });
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionClicked, this, &Goodsbrwsheet::DBGridEh1TitleBtnClick);
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &Goodsbrwsheet::currentRowChanged);

    findEdit = new QLineEdit;
    findEdit->setObjectName(QStringLiteral("findEdit"));
    findEdit->setPlaceholderText(QStringLiteral("查找（回车找下一个，Esc 关闭）"));
    findEdit->hide();
    findEdit->installEventFilter(this);
    // Typing searches from the current row itself, so a row that still matches stays current. An
    // invalid current row (-1) starts the search at 0.
    connect(findEdit, &QLineEdit::textEdited, this, [this] { findFrom(qMax(0, DBGridEh1->currentIndex().row())); });

    auto *bar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{bsSkinSpeedButton14, bsSkinSpeedButton15, edtBtn,
                                                       bsSkinSpeedButton16, bsSkinDBNavigator1})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(typeCbx);
    bar->addWidget(kucunCbx);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(findEdit);
    lay->addWidget(DBGridEh1, 1);

    askExportFile = [this](const QString &suggested) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("Excel电子表格 (*.xls)"));
        dialog.setDefaultSuffix(QStringLiteral("xls"));
        dialog.selectFile(suggested);
        // Cancelling the dialog returns an empty string, which the export treats as "do nothing".
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    showPrintPreview = [this](QTableView *grid) { GridPrint(grid, QStringLiteral("商品库存表")).preview(this); };
}

void Goodsbrwsheet::setClock(std::function<QDate()> today)
{
    m_today = std::move(today);
}

// The mode lives in the model. setEditable keeps the view's edit triggers and the icon in step
// with it.
bool Goodsbrwsheet::isEditMode() const
{
    return m_model->isEditable();
}

void Goodsbrwsheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows triggered by the application refill the page. Window-system shows, such as
    // un-minimizing, do not.
    if (!event->spontaneous())
        GoodsbrwsheetShow();
}

void Goodsbrwsheet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        GoodsbrwsheetHide();
}

bool Goodsbrwsheet::eventFilter(QObject *watched, QEvent *event)
{
    // The barcode lock is recomputed every time the grid gains focus, so a sale recorded meanwhile
    // takes effect.
    if (watched == DBGridEh1 && event->type() == QEvent::FocusIn)
        DBGridEh1Enter();
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The find shortcut opens the find box with its old text selected. The key is consumed so
        // the grid never sees it.
        if (watched == DBGridEh1 && key->matches(QKeySequence::Find)) {
            findEdit->show();
            findEdit->setFocus();
            findEdit->selectAll();
            return true;
        }
        // Enter searches from the row after the current one, which moves to the next match.
        if (watched == findEdit && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            findFrom(DBGridEh1->currentIndex().row() + 1);
            return true;
        }
        if (watched == findEdit && key->key() == Qt::Key_Escape) {
            findEdit->hide();
            DBGridEh1->setFocus();
            return true;
        }
    }
    // Every mouse press on these two buttons is consumed, so the buttons never produce their own
    // clicks. A left press pops the button's menu at the press position, and other buttons do
    // nothing.
    if ((watched == edtBtn || watched == bsSkinSpeedButton16) && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton)
            (watched == edtBtn ? goodsEditMenu : pandianMenu)->popup(press->globalPosition().toPoint());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Goodsbrwsheet::GoodsbrwsheetShow()
{
    QStringList names;
    try {
        // The categories are read again on every show. If reading fails, the box holds only the
        // two fixed entries.
        names = goods::categoryNames(store::db());
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("读取药品类别失败：") + e.storeText());
    }
    typeCbx->clear();
    typeCbx->addItem(kAllClasses);
    typeCbx->addItems(names);
    typeCbx->addItem(kUngrouped);
    typeCbx->setCurrentIndex(0);
    // Every item again; the stock list keeps what it shows until it is picked.
    m_model->setFilter(goods::GoodsFilter());
    reload();
}

// Pending edits are posted, then the filter is reset. The model is not reselected here; the next
// show does that through reload.
void Goodsbrwsheet::GoodsbrwsheetHide()
{
    postPending();
    m_model->setFilter(goods::GoodsFilter());
}

// setToday runs before select so the model gets the day it should count from. A store error stops
// the sequence with a warning.
void Goodsbrwsheet::reload()
{
    m_model->setToday(m_today());
    try {
        m_model->setLowWarning(goods::lowWarning(store::db()));
        m_model->setNearExpiryDays(expiry::load(store::db()).nearDays);
        m_model->select();
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("读取药品失败：") + e.storeText());
    }
}

// With categories A and B the box holds [所有类别, A, B, 未分组]. Index 0 means All, index 2 means Named
// with the text "B", and index 3 means Ungrouped. The low flag comes from the stock box's text.
void Goodsbrwsheet::typeCbxSelect()
{
    if (!postPending())
        return;
    using Category = goods::GoodsFilter::Category;
    const int at = typeCbx->currentIndex();
    Category category = Category::Named;
    if (at <= 0)
        category = Category::All;
    else if (at == typeCbx->count() - 1)
        category = Category::Ungrouped;
    const bool low = kucunCbx->currentText() == kLowStock;
    std::optional<qint64> threshold;
    try {
        // The threshold is read even when low stock is not chosen. If reading fails, the filter is
        // left unchanged.
        threshold = goods::lowWarning(store::db());
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("读取设置失败：") + e.storeText());
        return;
    }
    // All categories without low stock gives the default filter, the same one GoodsbrwsheetShow
    // sets.
    if (category == Category::All && !low)
        m_model->setFilter(goods::GoodsFilter());
    else
        m_model->setFilter(goods::GoodsFilter::browse(category, typeCbx->currentText(), low, threshold));
    reload();
}

void Goodsbrwsheet::DBGridEh1Enter()
{
    try {
        // Barcodes become locked as soon as any sale exists.
        m_model->setBarcodeLocked(goods::anySaleExists(store::db()));
    } catch (const StoreError &) {
        // When in doubt, codes stay as they are.
        m_model->setBarcodeLocked(true);
    }
}

// A single direction flag is shared by all titles and flips on every click. It starts false, so
// the first click sorts descending. Clicking column 2 and then column 5 sorts column 5 ascending.
void Goodsbrwsheet::DBGridEh1TitleBtnClick(int column)
{
    if (!postPending())
        return;
    m_model->setSort(column, m_sortAscending);
    DBGridEh1->horizontalHeader()->setSortIndicatorShown(true);
    DBGridEh1->horizontalHeader()->setSortIndicator(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_sortAscending = !m_sortAscending;
    reload();
}

void Goodsbrwsheet::setEditable(bool on)
{
    // Leaving edit mode commits any open editor and tries to post changed rows before the model is
    // locked.
    if (!on) {
        commitOpenEditor(DBGridEh1);
        postPending();
    }
    m_model->setEditable(on);
    DBGridEh1->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                        | QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
    edtBtn->setIcon(m_modeIcons[on ? 0 : 1]);
    // Exposes the current mode as a dynamic property on the button.
    edtBtn->setProperty("editMode", on);
}

void Goodsbrwsheet::N4Click()
{
    setEditable(true);
}

void Goodsbrwsheet::N5Click()
{
    setEditable(false);
}

void Goodsbrwsheet::editMenuClick()
{
    // The checkable menu entry sets the mode from its own check state.
    setEditable(editMenu->isChecked());
}

void Goodsbrwsheet::N1Click()
{
    if (!postPending())
        return;
    reload();
}

void Goodsbrwsheet::N3Click()
{
    if (!messages().askYesNo(QStringLiteral("库存清零功能将把所有库存清零，确认要进行此操作吗？")))
        return;
    // The wait cursor is restored on both the failure path and the success path. The success path
    // reloads so the grid shows the cleared stock.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        goods::clearStock(store::db());
    } catch (const StoreError &e) {
        QApplication::restoreOverrideCursor();
        messages().warn(QStringLiteral("库存清零失败：") + e.storeText());
        return;
    }
    reload();
    QApplication::restoreOverrideCursor();
}

bool Goodsbrwsheet::postRow(int row)
{
    // Rows without changes skip the store. When the store refuses a row, the message names that
    // row's barcode.
    if (!m_model->isDirty(row))
        return true;
    try {
        m_model->submitRow(row);
        return true;
    } catch (const StoreError &e) {
        const QString code = m_model->storeValue(row, QStringLiteral("barcode")).toString();
        messages().warn(QStringLiteral("保存失败：") + goods::goodsErrorText(e, code));
        return false;
    }
}

// Posts rows in order and stops at the first refusal. The cursor then moves to that row and keeps
// the current column, or column 0 if there is none.
bool Goodsbrwsheet::postPending()
{
    commitOpenEditor(DBGridEh1);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (!postRow(r)) {
            DBGridEh1->setCurrentIndex(m_model->index(r, qMax(0, DBGridEh1->currentIndex().column())));
            return false;
        }
    }
    return true;
}

void Goodsbrwsheet::currentRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(current);
    // m_returning stops the queued move back from re-entering this handler as a new row change.
    if (m_returning || !previous.isValid() || !m_model->isDirty(previous.row()))
        return;
    // Leaving a changed row saves it; a refused row keeps the cursor.
    if (postRow(previous.row()))
        return;
    // The move back is deferred to the event loop instead of changing the current index inside
    // this handler. The persistent index follows row inserts and removals, and the move is skipped
    // if the row has since gone away.
    const QPersistentModelIndex back = previous;
    QTimer::singleShot(0, this, [this, back] {
        if (!back.isValid())
            return;
        m_returning = true;
        DBGridEh1->setCurrentIndex(back);
        m_returning = false;
    });
}

// The search wraps around. With 10 rows and from 8 it checks rows 8, 9 and then 0 to 7; from 10
// (Enter on the last row) starts again at 0. A match is a case-insensitive substring of the
// display text in the current column, or column 0 if there is none.
void Goodsbrwsheet::findFrom(int from)
{
    const QString text = findEdit->text();
    const int rows = m_model->rowCount();
    if (text.isEmpty() || rows == 0)
        return;
    const int column = qMax(0, DBGridEh1->currentIndex().column());
    for (int i = 0; i < rows; ++i) {
        const int r = (from + i) % rows;
        if (m_model->index(r, column).data().toString().contains(text, Qt::CaseInsensitive)) {
            DBGridEh1->setCurrentIndex(m_model->index(r, column));
            return;
        }
    }
}

void Goodsbrwsheet::navFirst()
{
    // Moving keeps the current column, or uses column 0 if there is none. An empty model does
    // nothing.
    if (m_model->rowCount() > 0)
        DBGridEh1->setCurrentIndex(m_model->index(0, qMax(0, DBGridEh1->currentIndex().column())));
}

void Goodsbrwsheet::navLast()
{
    if (m_model->rowCount() > 0)
        DBGridEh1->setCurrentIndex(m_model->index(m_model->rowCount() - 1, qMax(0, DBGridEh1->currentIndex().column())));
}

void Goodsbrwsheet::navInsert()
{
    // Only in edit mode, and only after pending rows are posted. The new row goes in at the
    // current row, pushing it down, or at the end when there is no current row.
    if (!m_model->isEditable() || !postPending())
        return;
    const int row = DBGridEh1->currentIndex().isValid() ? DBGridEh1->currentIndex().row() : m_model->rowCount();
    m_model->insertRows(row, 1);
    DBGridEh1->setFocus();
    DBGridEh1->setCurrentIndex(m_model->index(row, 0));
}

void Goodsbrwsheet::navDelete()
{
    const QModelIndex at = DBGridEh1->currentIndex();
    // Deletes only in edit mode, with a current row and after the user confirms. A store error is
    // shown without a barcode.
    if (!m_model->isEditable() || !at.isValid())
        return;
    if (!messages().askYesNo(QStringLiteral("确定删除当前记录吗？")))
        return;
    try {
        m_model->deleteRow(at.row());
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("删除失败：") + goods::goodsErrorText(e));
    }
}

void Goodsbrwsheet::navSave()
{
    // postPending already shows any refusal and moves the cursor, so its result is not needed
    // here.
    postPending();
}

void Goodsbrwsheet::bsSkinSpeedButton14Click()
{
    // With no preview hook set, printing does nothing.
    if (showPrintPreview)
        showPrintPreview(DBGridEh1);
}

void Goodsbrwsheet::bsSkinSpeedButton15Click()
{
    const QString file = askExportFile(QStringLiteral("商品库存表"));
    if (file.isEmpty())
        return;
    // The rows as the grid shows them: current filter and order, every column.
    TDS2Excel sheet(m_model);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // Maps each column's field kind to an export kind, so money, numbers, yes/no and dates
        // keep their types in the sheet.
        switch (goods::goodsField(m_model->fieldOf(c))->kind) {
        case goods::FieldKind::Money: sheet.setKind(c, TDS2Excel::Kind::Money); break;
        case goods::FieldKind::Short: sheet.setKind(c, TDS2Excel::Kind::Integer); break;
        case goods::FieldKind::YesNo: sheet.setKind(c, TDS2Excel::Kind::YesNo); break;
        case goods::FieldKind::Date: sheet.setKind(c, TDS2Excel::Kind::DateTime); break;
        case goods::FieldKind::Text:
        case goods::FieldKind::Memo: sheet.setKind(c, TDS2Excel::Kind::Text); break;
        }
    }
    try {
        sheet.SaveAs(file, true);
    } catch (const ExportError &e) {
        messages().warn(QStringLiteral("导出失败：") + e.text());
        return;
    }
    messages().inform(QStringLiteral("数据已成功导出"));
}

}  // namespace backdesk
