/*
 * A fixed-size goods search dialog with a query field, a fuzzy-search checkbox (checked by
 * default), a count label and a read-only table with single-row selection, backed by
 * goodsfinder::GoodsList. Enter in the field or the 查询 button runs queryBtnClick, which asks the
 * model to search. It then puts focus back on the field or on the first result row. A
 * double-click, or Enter in the table, stores that row's barcode in m_chosen and accepts. Callers
 * read chosenBarcode once the dialog has been accepted.
 */
#include "cash/tools/goodsqueryform.h"

#include "cash/tools/goodsfinder.h"
#include "common/messages.h"
#include "store/store.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TgoodsqueryForm::TgoodsqueryForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("goodsqueryForm"));
    setWindowTitle(QStringLiteral("药品查询"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(792, 562);

    auto *label = new QLabel(QStringLiteral("药品编号/条形码/货号/名称："), this);
    label->setObjectName(QStringLiteral("Label40"));
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("queryEdit"));
    auto *queryBtn = new QPushButton(QStringLiteral("查询"), this);
    queryBtn->setObjectName(QStringLiteral("queryBtn"));
    // Kept from acting as the dialog's default button, so Enter in the field searches only through
    // returnPressed.
    queryBtn->setAutoDefault(false);
    m_fuzzy = new QCheckBox(QStringLiteral("模糊查询"), this);
    m_fuzzy->setObjectName(QStringLiteral("mohuChk"));
    m_fuzzy->setChecked(true);
    m_tip = new QLabel(this);
    m_tip->setObjectName(QStringLiteral("tipLbl"));

    // The model is a child of the dialog and holds the result rows; the grid only views them.
    m_model = new goodsfinder::GoodsList(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->horizontalHeader()->setDefaultSectionSize(80);
    // Barcode and name get wider columns; all other columns use the 80-pixel default.
    m_grid->setColumnWidth(goodsfinder::GoodsList::Barcode, 110);
    m_grid->setColumnWidth(goodsfinder::GoodsList::Name, 140);
    // The filter turns Enter in the grid into a choice, the same as a double-click.
    m_grid->installEventFilter(this);

    connect(queryBtn, &QPushButton::clicked, this, &TgoodsqueryForm::queryBtnClick);
    connect(m_query, &QLineEdit::returnPressed, this, &TgoodsqueryForm::queryBtnClick);
    connect(m_grid, &QTableView::doubleClicked, this, &TgoodsqueryForm::DBGrid1DblClick);

    auto *row = new QHBoxLayout;
    row->addWidget(m_query, 1);
    row->addWidget(queryBtn);
    row->addWidget(m_fuzzy);
    row->addSpacing(12);
    row->addWidget(m_tip);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(m_grid, 1);
    m_query->setFocus();
}

void TgoodsqueryForm::queryBtnClick()
{
    int found = 0;
    // On a store error the count label is left unchanged and focus does not move.
    try {
        found = m_model->search(store::db(), m_query->text(), m_fuzzy->isChecked());
    } catch (const StoreError &) {
        messages().warn(QStringLiteral("查询出错，请检查数据库！"));
        return;
    }
    // -1 means the query was blank only, so nothing was searched.
    if (found < 0)
        return;
    m_tip->setText(goodsfinder::countText(found));
    if (found == 0) {
        // Nothing to choose: the cashier types the next search at once.
        m_query->setFocus();
        m_query->selectAll();
        return;
    }
    // Selecting row 0 and focusing the grid lets Enter pick the first hit straight away.
    m_grid->selectRow(0);
    m_grid->setFocus();
}

void TgoodsqueryForm::DBGrid1DblClick()
{
    const QModelIndex current = m_grid->currentIndex();
    // With no current row, for example in an empty grid, nothing is chosen and the dialog stays
    // open.
    if (!current.isValid())
        return;
    m_chosen = m_model->barcodeAt(current.row());
    accept();
}

bool TgoodsqueryForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the grid are intercepted. Returning true keeps QTableView from also
    // handling Enter itself.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DBGrid1DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
