/*
 * Shows one day's receipts for all cashiers or one, with the day's money, sale count and goods
 * units, and prints a summary of them. The constructor builds the widgets, fills the cashier list,
 * sets today's date and runs a first query before the dialog is shown. queryBtnClick reloads the
 * ReceiptList model and copies its figures into three read-only fields. printBtnClick does not
 * query again: it reads those fields and writes them as a summary file in the shop folder, then
 * sends that file to the printer port. Return or Enter anywhere in the dialog runs the query.
 */
#include "cash/tools/tongjiform.h"

#include "cash/counter/receiptprint.h"
#include "cash/shell/cashglobals.h"
#include "cash/tools/takings.h"
#include "common/appdir.h"
#include "common/messages.h"
#include "common/moneytext.h"
#include "store/store.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A button that is not auto-default ignores Return, so the key reaches the dialog's keyPressEvent
// and runs the query instead of clicking the focused button.
QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);  // Enter anywhere runs the query
    return b;
}

// The figure fields are read-only; their texts are both what the user sees and what printBtnClick
// prints.
QLineEdit *figure(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

}  // namespace

TtongjiForm::TtongjiForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("tongjiForm"));
    setWindowTitle(QStringLiteral("日统计表"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);
    resize(792, 562);

    m_seller = new QComboBox(this);
    m_seller->setObjectName(QStringLiteral("sellerCbx"));
    m_seller->setMinimumWidth(140);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("ritongjidate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    m_date->setCalendarPopup(true);
    m_date->setMinimumWidth(120);
    auto *queryBtn = button(QStringLiteral("queryBtn"), QStringLiteral("查询"), this);

    // The model is parented to the dialog, so the dialog frees it; the grid only displays it.
    m_model = new takings::ReceiptList(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(takings::ReceiptList::OrderId, 160);
    m_grid->setColumnWidth(takings::ReceiptList::TotalMoney, 110);
    m_grid->setColumnWidth(takings::ReceiptList::CardId, 140);

    m_money = figure(QStringLiteral("moneyEdit"), this);
    m_count = figure(QStringLiteral("countEdit"), this);
    m_goods = figure(QStringLiteral("goodscountEdit"), this);
    auto *okBtn = button(QStringLiteral("OKBtn"), QStringLiteral("确认"), this);
    auto *printBtn = button(QStringLiteral("printBtn"), QStringLiteral("打印"), this);
    connect(queryBtn, &QPushButton::clicked, this, &TtongjiForm::queryBtnClick);
    connect(okBtn, &QPushButton::clicked, this, &TtongjiForm::OKBtnClick);
    connect(printBtn, &QPushButton::clicked, this, &TtongjiForm::printBtnClick);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("收银员："), this));
    top->addWidget(m_seller);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("日期："), this));
    top->addWidget(m_date);
    top->addWidget(queryBtn);
    top->addStretch();
    auto *figures = new QGridLayout;
    figures->addWidget(new QLabel(QStringLiteral("本日销售额："), this), 0, 0);
    figures->addWidget(m_money, 0, 1);
    figures->addWidget(new QLabel(QStringLiteral("本日销售次数："), this), 0, 2);
    figures->addWidget(m_count, 0, 3);
    figures->addWidget(new QLabel(QStringLiteral("销售商品数量："), this), 0, 4);
    figures->addWidget(m_goods, 0, 5);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(printBtn);
    buttons->addWidget(okBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(figures);
    layout->addLayout(buttons);

    // FormCreate: every operator, today, and the first query.
    m_seller->addItem(takings::kAllCashiers);
    // If the store cannot be read, the list holds only the all-cashiers entry and the dialog still
    // opens.
    try {
        m_seller->addItems(takings::cashierNames(store::db()));
    } catch (const StoreError &) {
        // All cashiers stays available.
    }
    // Index 0 is kAllCashiers, so the first query covers every cashier.
    m_seller->setCurrentIndex(0);
    m_date->setDate(QDate::currentDate());
    // Runs during construction, so a store error shows its warning before the dialog appears.
    queryBtnClick();
    m_seller->setFocus();
}

void TtongjiForm::queryBtnClick()
{
    try {
        // The combo's text is passed as is; the all-cashiers entry arrives as kAllCashiers, which
        // query() treats as no cashier filter.
        m_model->query(store::db(), m_date->date(), m_seller->currentText());
    } catch (const StoreError &) {
        messages().warn(QStringLiteral("查询出错，请检查数据库！"));
        // On failure the three fields keep the texts of the last query that succeeded.
        return;
    }
    // moneyYuan puts the yuan sign in front, and summary() removes that leading sign again when it
    // prints.
    m_money->setText(moneyYuan(m_model->total()));
    m_count->setText(QString::number(m_model->count()));
    m_goods->setText(m_model->goodsCount());
}

void TtongjiForm::printBtnClick()
{
    // The file sits in appDir(), so the printed text is left behind as a file.
    const QString path = appDir() + kSummaryFileName;
    // QSaveFile writes beside the target and renames on commit; a failed open, write or commit
    // leaves any earlier summary file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(takings::summary(m_date->date(), QTime::currentTime(), m_seller->currentText(), m_count->text(),
                                       m_goods->text(), m_money->text()))
               < 0
        || !file.commit()) {
        messages().warn(QStringLiteral("无法写入") + kSummaryFileName);
        return;
    }
    // The summary goes to the printer port even when receipts go through the
    // helper library.
    const CashIni &ini = cashGlobals().ini;
    // Only PortFailed and NoFile give a warning; every other outcome passes without a message.
    const PrintOutcome outcome = PrintToPort(path, ini.printerPort, ini.dayin);
    if (outcome == PrintOutcome::PortFailed || outcome == PrintOutcome::NoFile)
        messages().warn(kPrinterNotConnectedText);
}

void TtongjiForm::OKBtnClick()
{
    accept();
}

void TtongjiForm::keyPressEvent(QKeyEvent *e)
{
    // Both Return keys are consumed here, so QDialog never sees them and never accepts or clicks a
    // default button on Enter.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        queryBtnClick();
        return;
    }
    // Other keys go to QDialog, where Escape rejects the dialog.
    QDialog::keyPressEvent(e);
}
