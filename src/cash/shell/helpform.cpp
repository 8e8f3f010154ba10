/*
 * Builds a read-only help dialog. It lists each counter function beside the key that triggers it,
 * followed by a short operating tip. The three configurable keys show the display names read from
 * cash.ini when the dialog is built, and every other key name is fixed text. Esc, Return and Enter
 * all close it as accepted.
 */
#include "cash/shell/helpform.h"

#include "cash/shell/cashini.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

ThelpForm::ThelpForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("helpForm"));
    setWindowTitle(QStringLiteral("帮助"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // load() is used rather than the running globals, so the names reflect the file as it is now,
    // print rule not applied.
    const CashIni ini = CashIni::load();
    // The order of this list is the order of the table rows, and its length sets the row count
    // below.
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("更改数量"), ini.shuliang},
        {QStringLiteral("整单折扣"), ini.dazhe},
        {QStringLiteral("会员积分"), ini.jifen},
        {QStringLiteral("删除商品"), QStringLiteral("Delete")},
        {QStringLiteral("销售挂单"), QStringLiteral("F11")},
        {QStringLiteral("销售取单"), QStringLiteral("F12")},
        {QStringLiteral("弹开钱箱"), QStringLiteral("Insert")},
        {QStringLiteral("打印小票"), QStringLiteral("PageDown")},
        {QStringLiteral("打开帮助"), QStringLiteral("F1")},
        {QStringLiteral("生日提醒"), QStringLiteral("F2")},
        {QStringLiteral("单品打折"), QStringLiteral("/")},
        {QStringLiteral("商品查询"), QStringLiteral("F3")},
        {QStringLiteral("日统计表"), QStringLiteral("F4")},
        {QStringLiteral("销售提成"), QStringLiteral("F5")},
        {QStringLiteral("拆零销售"), QStringLiteral("F6")},
    };

    m_grid = new QTableWidget(int(rows.size()), 2, this);
    m_grid->setObjectName(QStringLiteral("helpGrid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("功能"), QStringLiteral("操作键/快捷键")});
    m_grid->verticalHeader()->hide();
    // No editing, no selection and no focus leave the grid purely as a display, and key presses go
    // to the dialog's keyPressEvent.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    for (int r = 0; r < rows.size(); ++r) {
        m_grid->setItem(r, 0, new QTableWidgetItem(rows[r].first));
        auto *keyItem = new QTableWidgetItem(rows[r].second);
        keyItem->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(r, 1, keyItem);
    }
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setDefaultSectionSize(24);
    // The grid is tall enough to show every row without scrolling: the header height, plus 24
    // pixels for each row, plus 4. With 15 rows that is the header plus 364.
    m_grid->setMinimumHeight(m_grid->horizontalHeader()->sizeHint().height() + 24 * int(rows.size()) + 4);

    auto *tipTitle = new QLabel(QStringLiteral("收银台操作提示："), this);
    tipTitle->setObjectName(QStringLiteral("tipTitleLbl"));
    auto *tip = new QLabel(
        QStringLiteral("使用键盘操作更快捷方便，在每一个操作步骤按下回车键可根据收银流程自动进入下一个操作步骤。"), this);
    tip->setObjectName(QStringLiteral("tipLbl"));
    tip->setWordWrap(true);
    for (QLabel *l : {tipTitle, tip})
        l->setStyleSheet(QStringLiteral("color: blue;"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(tipTitle);
    layout->addWidget(tip);
    setFixedWidth(380);
}

void ThelpForm::keyPressEvent(QKeyEvent *e)
{
    // Esc is handled here as accept, so it never reaches QDialog's own Esc handling; every other
    // key goes to the base class.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
