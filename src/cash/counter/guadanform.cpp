/*
 * A dialog that lists the held sales kept by the held index and lets the cashier recall or delete
 * one. The constructor builds the list, its context menu and the status hints, filters the list's
 * key presses into FormKeyDown, and fills the list through FormCreate. Enter hands the selected
 * serial to the recall callback and removes the held sale only when that succeeds. The "删除" menu
 * removes it without recalling. showEvent places the dialog over its parent each time it is shown.
 */
#include "cash/counter/guadanform.h"

#include "cash/counter/heldindex.h"
#include "common/messages.h"
#include "common/moneytext.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TguadanForm::TguadanForm(const QString &dir, std::function<bool(const QString &)> recall, QWidget *parent)
    : QDialog(parent), m_dir(dir), m_recall(std::move(recall))
{
    setObjectName(QStringLiteral("guadanForm"));
    setWindowTitle(QStringLiteral("取单"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("gdListView"));
    m_list->setHeaderLabels({QStringLiteral("流水号"), QStringLiteral("日期"), QStringLiteral("金额"),
                             QStringLiteral("收银员")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionsClickable(false);
    m_list->setColumnWidth(0, 120);
    m_list->setColumnWidth(1, 130);
    // The selected row in the counter's own colours, whatever the style and
    // whether or not a window manager makes the dialog active.
    m_list->setStyleSheet(QStringLiteral(
        "QTreeWidget::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
        "QTreeWidget::item:selected { background: rgb(100,139,203); color: white; }"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *del = menu->addAction(QStringLiteral("删除"));
    del->setObjectName(QStringLiteral("N1"));
    connect(del, &QAction::triggered, this, &TguadanForm::deleteClick);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(m_list->viewport()->mapToGlobal(p)); });

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    for (const QString &hint : {QStringLiteral("按ESC退出"), QStringLiteral("按箭头键↑↓选择条目"),
                                QStringLiteral("按回车键确定选择")})
        status->addWidget(new QLabel(hint, status), 1);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_list);
    lay->addWidget(status);
    resize(480, 300);
    m_list->installEventFilter(this);
    // Called last, once the list exists, since FormCreate fills and focuses it.
    FormCreate();
}

void TguadanForm::FormCreate()
{
    const held::Index idx = held::readIndex(m_dir);
    QList<held::Entry> entries = idx.entries;
    // A damaged index is repaired here. If the repair throws, the cashier is warned and whatever
    // entries readIndex could read are still listed.
    if (idx.damaged) {
        try {
            entries = held::repairIndex(m_dir);
            messages().warn(held::kIndexRepairedText);
        } catch (const held::Error &e) {
            messages().warn(e.text());
        }
    }
    // The index is oldest first; walking it backwards puts the newest held sale at the top, and
    // that row is selected.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        new QTreeWidgetItem(m_list, {it->no, it->date, QString(kYuanSign) + it->sum, it->by});
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->setFocus();
}

void TguadanForm::FormShow()
{
    // Centred over the main window, 150 pixels below its top.
    if (const QWidget *main = parentWidget()) {
        const QRect g = main->frameGeometry();
        move(g.left() + (g.width() - frameGeometry().width()) / 2, g.top() + 150);
    }
}

void TguadanForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

QString TguadanForm::selectedSerial() const
{
    QTreeWidgetItem *item = m_list->currentItem();
    // A current item that is not selected counts as no choice and yields an empty serial.
    return item && item->isSelected() ? item->text(0) : QString();
}

void TguadanForm::deleteClick()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // held::remove ignores write failures, so the row disappears even when the files could not be
    // changed.
    held::remove(m_dir, item->text(0));
    delete item;
}

bool TguadanForm::FormKeyDown(int key)
{
    // With no current item the row is -1, and Up and Down then move nothing.
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    switch (key) {
    case Qt::Key_Escape:
        reject();
        return true;
    // Arrow keys are consumed even at either end, so the tree's own navigation never moves the
    // selection a second time.
    case Qt::Key_Up:
        if (row > 0)
            m_list->setCurrentItem(m_list->topLevelItem(row - 1));
        return true;
    case Qt::Key_Down:
        if (row >= 0 && row < m_list->topLevelItemCount() - 1)
            m_list->setCurrentItem(m_list->topLevelItem(row + 1));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QString serial = selectedSerial();
        // When recall returns false, the held sale keeps its files and stays listed. deleteClick
        // removes the current item, which is the selected row just recalled.
        if (!serial.isEmpty() && m_recall && m_recall(serial))
            deleteClick();
        // The dialog closes on Enter whether or not anything was recalled.
        accept();
        return true;
    }
    default:
        return false;
    }
}

bool TguadanForm::eventFilter(QObject *watched, QEvent *event)
{
    // Keys that FormKeyDown does not handle go on to the list as usual.
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}
