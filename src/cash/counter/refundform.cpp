/*
 * The returns dialog, in which the clerk finds a receipt by its serial or adds goods by barcode,
 * ticks the rows to return, adjusts the refund and card, and records the return. m_rows is the
 * single list behind the tree. Every change to it is followed by refreshList, which rebuilds the
 * items, and recomputeTotals, which rewrites the quantity and money fields. Keys for every child
 * go through eventFilter, which routes Enter between fields, filters the number fields and
 * switches between the two tabs; leaving the barcode field looks the goods up. OKbtnClick hands
 * the rows to RecordReturn and closes the dialog only when that succeeded.
 */
#include "cash/counter/refundform.h"

#include "cash/counter/goodslookup.h"
#include "common/messages.h"
#include "common/moneytext.h"
#include "store/journal.h"
#include "store/store.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

TrefundForm::TrefundForm(const QString &seller, int pointsRate, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_seller(seller),
      m_pointsRate(pointsRate)
{
    setObjectName(QStringLiteral("refundForm"));
    setWindowTitle(QStringLiteral("退货操作"));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView"));
    m_list->setHeaderLabels({QStringLiteral("条码"), QStringLiteral("货号"), QStringLiteral("品名"),
                             QStringLiteral("数量"), QStringLiteral("金额")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // One row at a time: selectedRow and the key handlers map it to m_rows by its index.
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionsClickable(false);
    // Columns sized from the font: a 13-digit barcode behind its tick box,
    // the quantity and the money whole; the name takes what is left.
    {
        const QFontMetrics fm(m_list->font());
        const int pad = 16;
        const int tick = m_list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_list) + 8;
        QHeaderView *h = m_list->header();
        h->setStretchLastSection(false);
        h->setMinimumSectionSize(fm.horizontalAdvance(QStringLiteral("数量")) + pad);
        m_list->setColumnWidth(0, tick + fm.horizontalAdvance(QStringLiteral("0000000000000")) + pad);
        m_list->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("0000000000")) + pad);
        m_list->setColumnWidth(3, fm.horizontalAdvance(QStringLiteral("00000")) + pad);
        m_list->setColumnWidth(4, fm.horizontalAdvance(QStringLiteral("￥00000.00")) + pad);
        h->setSectionResizeMode(2, QHeaderView::Stretch);
    }
    // The selected row in the counter's own colours, whatever the style and
    // whether or not a window manager makes the dialog active.
    m_list->setStyleSheet(QStringLiteral(
        "QTreeWidget::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
        "QTreeWidget::item:selected { background: rgb(100,139,203); color: white; }"));
    // A click anywhere on a row toggles its tick, through ListViewClick.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { ListViewClick(item); });

    m_amount = edit(this, "amountEdit");
    m_money = edit(this, "moneyEdit");
    m_cardNo = edit(this, "cardNoEdit");
    m_cardNo->setMaxLength(20);
    m_ok = new QPushButton(QStringLiteral("退货"), this);
    m_ok->setObjectName(QStringLiteral("OKbtn"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("sBitBtn1"));
    // With autoDefault off, Enter goes to no default button; eventFilter clicks the focused button
    // instead.
    for (QPushButton *b : {m_ok, m_cancel})
        b->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TrefundForm::OKbtnClick);
    connect(m_cancel, &QPushButton::clicked, this, &TrefundForm::sBitBtn1Click);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_page1 = new QWidget;
    m_page1->setObjectName(QStringLiteral("sTabSheet1"));
    m_serial = edit(m_page1, "liushuhaoEdit");
    auto *f1 = new QFormLayout(m_page1);
    f1->addRow(QStringLiteral("小票流水号："), m_serial);
    m_page2 = new QWidget;
    m_page2->setObjectName(QStringLiteral("sTabSheet2"));
    m_barcode = edit(m_page2, "barcodeinputEdit");
    m_barcode->setMaxLength(30);
    m_goodsNum = edit(m_page2, "goodsNumEdit");
    m_goodsMoney = edit(m_page2, "goodsNameEdit");
    m_goodsOk = new QPushButton(QStringLiteral("确定"), m_page2);
    m_goodsOk->setObjectName(QStringLiteral("goodsOkBtn"));
    m_goodsOk->setAutoDefault(false);
    connect(m_goodsOk, &QPushButton::clicked, this, &TrefundForm::goodsOkBtnClick);
    auto *f2 = new QFormLayout(m_page2);
    f2->addRow(QStringLiteral("条码："), m_barcode);
    f2->addRow(QStringLiteral("数量："), m_goodsNum);
    f2->addRow(QStringLiteral("金额："), m_goodsMoney);
    f2->addRow(QString(), m_goodsOk);
    m_pages->addTab(m_page1, QStringLiteral("小票流水号"));
    m_pages->addTab(m_page2, QStringLiteral("商品编号"));
    // Switching tabs puts the focus on that tab's entry field.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 0)
            sTabSheet1Show();
        else
            sTabSheet2Show();
    });

    auto *hint = new QLabel(QStringLiteral("提示：在列表中按→键可选择退货商品"), this);
    hint->setObjectName(QStringLiteral("hintLbl"));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("退货数量："), m_amount);
    fields->addRow(QStringLiteral("退款金额：￥"), m_money);
    fields->addRow(QStringLiteral("会员卡："), m_cardNo);
    auto *right = new QVBoxLayout;
    right->addLayout(fields);
    right->addWidget(m_pages);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    right->addLayout(buttons);
    auto *top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(right);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(hint);

    // Two chains: the main fields and buttons, and, inside the second tab, barcode, quantity,
    // money and that tab's OK button.
    setTabOrder(m_list, m_amount);
    setTabOrder(m_amount, m_money);
    setTabOrder(m_money, m_cardNo);
    setTabOrder(m_cardNo, m_ok);
    setTabOrder(m_ok, m_pages);
    setTabOrder(m_pages, m_cancel);
    setTabOrder(m_barcode, m_goodsNum);
    setTabOrder(m_goodsNum, m_goodsMoney);
    setTabOrder(m_goodsMoney, m_goodsOk);

    // Key preview: the dialog sees every key first.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // Fixed size, centred on the parent's geometry when there is a parent.
    setFixedSize(820, 420);
    if (parent)
        move(parent->geometry().center() - rect().center());
    FormCreate();
}

// Start state: both totals at zero, the first tab shown and its serial field focused.
void TrefundForm::FormCreate()
{
    m_amount->setText(QStringLiteral("0"));
    m_money->setText(QStringLiteral("0"));
    m_pages->setCurrentIndex(0);
    sTabSheet1Show();
}

void TrefundForm::sTabSheet1Show() { m_serial->setFocus(); }

void TrefundForm::sTabSheet2Show() { m_barcode->setFocus(); }

void TrefundForm::sBitBtn1Click() { reject(); }

int TrefundForm::selectedRow() const
{
    QTreeWidgetItem *item = m_list->currentItem();
    // A current item that is not also selected counts as none, so the keys act only on a
    // highlighted row.
    return item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
}

void TrefundForm::refreshList(int select)
{
    // Rebuilt from m_rows each time, so list index i is always m_rows[i].
    m_list->clear();
    for (const RefundRow &r : m_rows) {
        auto *item = new QTreeWidgetItem(m_list, {r.barcode, r.goodsNo, r.name, QString::number(r.quantity),
                                                  moneyYuan(r.money)});
        // Ticks change through the dialog's own keys and clicks only.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Without ItemIsUserCheckable a click on the box changes nothing by itself; ListViewClick
        // flips m_rows and then sets the box from it.
        item->setCheckState(0, r.ticked ? Qt::Checked : Qt::Unchecked);
    }
    // An out-of-range select, such as -1 for an emptied list, leaves no current row.
    if (select >= 0 && select < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(select));
}

void TrefundForm::recomputeTotals()
{
    const RefundTotals t = RefundTotalsOf(m_rows);
    // This overwrites whatever the clerk typed into the two fields.
    m_amount->setText(t.anyTicked ? QString::number(t.quantity) : QStringLiteral("0"));
    m_money->setText(t.anyTicked ? moneyPlain(t.money) : QStringLiteral("0"));
}

void TrefundForm::findReceipt()
{
    const QString serial = m_serial->text();
    std::optional<ReceiptLines> found;
    try {
        found = FindReceiptLines(store::db(), serial);
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("读取小票失败：") + store::failureReason(e));
        return;
    }
    if (!found) {
        messages().inform(kNoSuchSerialText);
        return;
    }
    // The found receipt replaces the whole list, including rows added on the second tab. Its card
    // number replaces the typed one and is empty when the receipt had none.
    m_rows = found->rows;
    refreshList(0);
    recomputeTotals();
    m_list->setFocus();
    m_cardNo->setText(found->cardId);
}

void TrefundForm::barcodeinputEditExit()
{
    const QString code = m_barcode->text().trimmed();
    if (code.isEmpty()) {
        m_list->setFocus();
        return;
    }
    std::optional<GoodsRow> g;
    try {
        g = FindGoods(store::db(), code);
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("查找商品失败：") + store::failureReason(e));
        return;
    }
    // Not found: the code stays in the field and the focus returns to it for correction.
    if (!g) {
        messages().inform(kNoSuchGoodsText);
        m_barcode->setFocus();
        return;
    }
    // Found: quantity 1 and the goods' price are prefilled, and the focus moves to the quantity.
    m_goodsNum->setText(QStringLiteral("1"));
    m_goodsMoney->setText(moneyPlain(g->price));
    m_goodsNum->setFocus();
}

void TrefundForm::goodsOkBtnClick()
{
    const QString code = m_barcode->text().trimmed();
    if (code.isEmpty()) {
        m_list->setFocus();
        return;
    }
    bool ok = false;
    // Values such as 0, 40000 or 2.5 are refused here.
    const int quantity = m_goodsNum->text().toInt(&ok);
    if (!ok || quantity < 1 || quantity > kMaxQuantity) {
        messages().inform(QStringLiteral("数量格式不对，请填写1到32767之间的整数"));
        m_goodsNum->setFocus();
        m_goodsNum->selectAll();
        return;
    }
    // A pasted "-50" or a 15-digit amount gets past the key filter.
    const std::optional<Money> money = Money::parse(m_goodsMoney->text());
    if (!money || *money < Money() || !money->isInputSized()) {
        messages().inform(QStringLiteral("金额格式不对，请重新填写"));
        m_goodsMoney->setFocus();
        m_goodsMoney->selectAll();
        return;
    }
    // The goods are looked up again, as the code may have changed since the field was left. A miss
    // here adds nothing and shows no message.
    std::optional<GoodsRow> g;
    try {
        g = FindGoods(store::db(), code);
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("查找商品失败：") + store::failureReason(e));
        return;
    }
    if (!g)
        return;
    // Added rows come ticked and never split, so their stock goes back as whole units.
    m_rows << RefundRow{g->barcode, g->goodsNo, g->name, quantity, money->toCents(), true};
    m_checkingCode = true;  // emptying the code field must not look it up
    m_barcode->clear();
    m_goodsNum->clear();
    m_goodsMoney->clear();
    // The new last row becomes the current one.
    refreshList(int(m_rows.size()) - 1);
    recomputeTotals();
    m_barcode->setFocus();
    m_checkingCode = false;
}

void TrefundForm::ListViewClick(QTreeWidgetItem *item)
{
    const int row = m_list->indexOfTopLevelItem(item);
    if (row < 0)
        return;
    // The tick lives in m_rows; the item's box only mirrors it.
    m_rows[row].ticked = !m_rows[row].ticked;
    item->setCheckState(0, m_rows[row].ticked ? Qt::Checked : Qt::Unchecked);
    recomputeTotals();
}

bool TrefundForm::ListViewKeyDown(int key)
{
    const int row = selectedRow();
    // Enter leaves the list for the quantity field even when no row is selected.
    if (isEnter(key)) {
        m_amount->setFocus();
        return true;
    }
    if (row < 0)
        return false;
    bool used = false;
    if (key == Qt::Key_Right) {
        ListViewClick(m_list->topLevelItem(row));
        used = true;
    } else if (key == Qt::Key_Delete) {
        m_rows.removeAt(row);
        // After a delete the same index is selected, or the new last row, or none when the list is
        // now empty.
        refreshList(qMin(row, int(m_rows.size()) - 1));
        used = true;
    }
    // With a row selected, the totals are rewritten on every key, used or not. An unused key
    // returns false, so the list still handles it, arrow moves for example.
    recomputeTotals();
    return used;
}

bool TrefundForm::acceptsNumberKey(int key, const QString &text)
{
    // Editing and moving keys pass; any other key passes only when it types a single digit or a
    // dot, so letters and minus signs never reach the field.
    if (key == Qt::Key_Backspace || isEnter(key) || key == Qt::Key_Delete || key == Qt::Key_Left
        || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Tab
        || key == Qt::Key_Backtab || key == Qt::Key_Escape)
        return true;
    return text.size() == 1 && (text.at(0).isDigit() || text.at(0) == QLatin1Char('.'));
}

void TrefundForm::OKbtnClick()
{
    // With nothing listed, OK acts as Cancel.
    if (m_rows.isEmpty()) {
        reject();
        return;
    }
    if (!RefundTotalsOf(m_rows).anyTicked) {
        messages().inform(QStringLiteral("请先在列表中按→键选择要退货的商品"));
        m_list->setFocus();
        return;
    }
    ReturnRecord r;
    r.rows = m_rows;
    // The refund is the money field as it stands, typed or totalled; it is checked here and again
    // in RecordReturn.
    r.refund = MoneyFromText(m_money->text());
    if (r.refund < Money() || !r.refund.isInputSized()) {
        messages().inform(QStringLiteral("退款金额须在0到%1元之间，请重新填写")
                              .arg(Money::fromRaw(Money::kMaxInputRaw).toPlain()));
        m_money->setFocus();
        m_money->selectAll();
        return;
    }
    // The card as shown, trimmed; an empty card number means no member.
    r.cardId = m_cardNo->text().trimmed();
    r.seller = m_seller;
    r.pointsRate = m_pointsRate;
    // Set before RecordReturn, which writes a journal record inside its transaction.
    journal::setActor(journal::kCashProgram, m_seller);
    try {
        // The return is stamped with the clock at the moment OK is pressed, and the returned id is
        // not kept.
        RecordReturn(store::db(), r, QDateTime::currentDateTime());
    } catch (const StoreError &e) {
        // On failure the dialog stays open with every row and field as they were, so the clerk can
        // try again.
        messages().warn(QStringLiteral("退货没有记录，请重试：") + store::failureReason(e));
        return;
    }
    messages().inform(kReturnDoneText);
    accept();
}

bool TrefundForm::eventFilter(QObject *watched, QEvent *event)
{
    // isVisible and m_checkingCode keep the lookup from running while the dialog is hidden, or
    // while code here is itself moving the focus or clearing the field.
    if (event->type() == QEvent::FocusOut && watched == m_barcode && !m_checkingCode && isVisible()) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Only a move within the dialog counts as leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            m_checkingCode = true;
            barcodeinputEditExit();
            m_checkingCode = false;
        }
        // Returning false lets the field still receive its focus-out.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *ke = static_cast<QKeyEvent *>(event);
    const int key = ke->key();
    // Escape closes the dialog from any field.
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    // A focused button takes Enter, as everywhere in the counter.
    if (auto *button = qobject_cast<QPushButton *>(watched); button && isEnter(key)) {
        // A disabled button swallows Enter without acting.
        if (button->isEnabled())
            button->click();
        return true;
    }
    if (watched == m_serial) {
        // Right in the serial field moves to the barcode tab, and Left in the barcode field moves
        // back.
        if (key == Qt::Key_Right) {
            m_pages->setCurrentIndex(1);
            return true;
        }
        if (isEnter(key)) {
            // Enter on an empty serial is swallowed without a lookup.
            if (!m_serial->text().isEmpty())
                findReceipt();
            return true;
        }
    } else if (watched == m_barcode) {
        if (key == Qt::Key_Left) {
            m_pages->setCurrentIndex(0);
            return true;
        }
        // Enter moves to the quantity, and that focus change fires the barcode lookup through the
        // focus-out branch above.
        if (isEnter(key)) {
            m_goodsNum->setFocus();
            return true;
        }
    } else if (watched == m_goodsNum || watched == m_goodsMoney) {
        // Keys refused by acceptsNumberKey are consumed here and never reach the field.
        if (!acceptsNumberKey(key, ke->text()))
            return true;
        if (isEnter(key)) {
            (watched == m_goodsNum ? static_cast<QWidget *>(m_goodsMoney) : m_goodsOk)->setFocus();
            return true;
        }
    } else if (watched == m_list) {
        // List keys are consumed only when ListViewKeyDown used them.
        return ListViewKeyDown(key);
    } else if (watched == m_amount || watched == m_money) {
        if (!acceptsNumberKey(key, ke->text()))
            return true;
        // Enter steps from quantity to money to card to OK.
        if (isEnter(key)) {
            (watched == m_amount ? m_money : m_cardNo)->setFocus();
            return true;
        }
    } else if (watched == m_cardNo) {
        if (isEnter(key)) {
            m_ok->setFocus();
            return true;
        }
    }
    // Keys not handled above go on to the widget.
    return QDialog::eventFilter(watched, event);
}
