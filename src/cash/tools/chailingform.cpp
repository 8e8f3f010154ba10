/*
 * Sells goods in their split unit. The grid lists what SplitSellableGoods returns, or only the
 * item a typed barcode found. Choosing a row, by a click or by a barcode, fills the stock, unit
 * and price fields and sets m_chosen. OKBtnClick checks the quantity, adds the chosen goods
 * through the addGoods callback or AddGoodsLine, then sets the split quantity on the Sale. One
 * event filter on every field runs the barcode lookup when focus leaves the barcode field, blocks
 * non-digits in the amount field and moves on with Enter.
 */
#include "cash/tools/chailingform.h"

#include "cash/counter/sale.h"
#include "cash/tools/linequantity.h"
#include "common/messages.h"
#include "common/moneytext.h"
#include "store/store.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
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

TchailingForm::TchailingForm(Sale &sale, std::function<void(const GoodsRow &)> addGoods, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_sale(sale),
      m_addGoods(std::move(addGoods))
{
    setObjectName(QStringLiteral("chailingForm"));
    setWindowTitle(QStringLiteral("拆零销售"));
    m_barcode = edit(this, "barcodeEdit");
    m_barcode->setMaxLength(15);
    m_amount = edit(this, "amountEdit");
    m_kucun = edit(this, "kucunEdit");
    // The stock is only shown; it is also left out of the tab order below.
    m_kucun->setEnabled(false);
    m_danwei = edit(this, "danweiEdit");
    m_danjia = edit(this, "danjiaEdit");
    m_ok = new QPushButton(QStringLiteral("确认"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TchailingForm::OKBtnClick);

    m_grid = new QTableWidget(0, 7, this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("条码"), QStringLiteral("名称"), QStringLiteral("拆零库存"),
                                       QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("拆零X"),
                                       QStringLiteral("有效期")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    // Keeps the chosen row highlighted while the grid has no focus, which is most of the time
    // since typing goes to the fields.
    m_grid->setStyleSheet(QStringLiteral(
        "QTableWidget::item:selected:!active { background: palette(highlight); color: palette(highlighted-text); }"));
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { DBGrid1CellClick(row); });

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("药品条码:"), m_barcode);
    fields->addRow(QStringLiteral("输入数量:"), m_amount);
    fields->addRow(QStringLiteral("拆零库存:"), m_kucun);
    fields->addRow(QStringLiteral("拆零单位:"), m_danwei);
    fields->addRow(QStringLiteral("拆零单价:"), m_danjia);
    fields->addRow(QString(), m_ok);
    auto *lay = new QHBoxLayout(this);
    lay->addLayout(fields);
    lay->addWidget(m_grid, 1);
    setTabOrder(m_barcode, m_amount);
    setTabOrder(m_amount, m_danwei);
    setTabOrder(m_danwei, m_danjia);
    setTabOrder(m_danjia, m_ok);

    for (QWidget *w : {static_cast<QWidget *>(m_barcode), static_cast<QWidget *>(m_amount),
                       static_cast<QWidget *>(m_kucun), static_cast<QWidget *>(m_danwei),
                       static_cast<QWidget *>(m_danjia), static_cast<QWidget *>(m_ok), static_cast<QWidget *>(m_grid)})
        w->installEventFilter(this);
    setFixedSize(820, 340);
    if (parent)
        move(parent->geometry().center() - rect().center());
    // Runs last, once every widget it fills or focuses exists.
    FormCreate();
}

void TchailingForm::load(const QList<GoodsRow> &rows)
{
    // m_rows is kept in the grid's row order, so a grid row number indexes m_rows and m_chosen.
    m_rows = rows;
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const GoodsRow &g = rows.at(r);
        // Same order as the header labels; an invalid youxiaoqi shows an empty cell.
        const QStringList cells = {g.barcode, g.name, QString::number(g.samount), g.sunit, moneyHash(g.sprice),
                                   QString::number(g.btos), g.youxiaoqi.isValid() ? g.youxiaoqi.toString(Qt::ISODate) : QString()};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    if (!rows.isEmpty())
        m_grid->selectRow(0);
}

void TchailingForm::reload()
{
    try {
        // On a read failure the grid and m_rows keep their previous contents.
        load(SplitSellableGoods(store::db()));
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("读取拆零商品失败：") + store::failureReason(e));
    }
}

void TchailingForm::FormCreate()
{
    reload();
    // The row numbers may now refer to other goods, so no choice survives a reload.
    m_chosen = -1;
    m_barcode->setFocus();
}

void TchailingForm::choose(int row)
{
    // Callers pass a row within m_rows.
    const GoodsRow &g = m_rows.at(row);
    m_kucun->setText(QString::number(g.samount));
    m_danwei->setText(g.sunit);
    m_danjia->setText(moneyPlain(g.sprice));
    m_chosen = row;
}

void TchailingForm::clearChoice()
{
    m_chosen = -1;
    m_kucun->clear();
    m_danwei->clear();
    m_danjia->clear();
}

void TchailingForm::DBGrid1CellClick(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_grid->selectRow(row);
    m_checking = true;  // the barcode put in the field is the chosen row's own
    m_barcode->setText(m_rows.at(row).barcode);
    m_checking = false;
    choose(row);
}

void TchailingForm::barcodeEditExit()
{
    const QString code = m_barcode->text().trimmed();
    // Leaving the field with the chosen row's own barcode keeps the choice without a lookup, e.g.
    // after a grid click.
    if (m_chosen >= 0 && code == m_rows.at(m_chosen).barcode)
        return;  // still the goods already chosen
    std::optional<GoodsRow> g;
    try {
        // An empty field counts as unknown without a query.
        g = code.isEmpty() ? std::nullopt : GoodsByBarcode(store::db(), code);
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("查找商品失败：") + store::failureReason(e));
        return;
    }
    // A found item that cannot be sold split is reported, then handled as an unknown code.
    if (g && !canSellSplit(*g)) {
        messages().inform(kNoSplitDataText);
        g.reset();
    }
    if (!g) {
        // An unknown code sells nothing: the choice goes with it.
        clearChoice();
        // The full list comes back.
        reload();
        return;
    }
    // The grid then holds only the found item, which is row 0 and chosen.
    load({*g});
    choose(0);
}

void TchailingForm::OKBtnClick()
{
    // An empty amount is reported before anything else, even with no goods chosen; with an amount
    // but no choice the dialog closes without selling.
    if (m_amount->text().isEmpty()) {
        messages().inform(kNoQuantityText);
        m_amount->setFocus();
        return;
    }
    if (m_chosen < 0) {
        reject();
        return;
    }
    bool ok = false;
    // toInt fails on text that is not a whole number or exceeds int, e.g. "99999999999"; either
    // case gets the too-large message, like a value above kMaxLineQuantity.
    const int q = m_amount->text().toInt(&ok);
    if (!ok || q > kMaxLineQuantity) {
        messages().inform(kQuantityTooLargeText);
        m_amount->setFocus();
        return;
    }
    if (q == 0) {
        messages().inform(kZeroSplitText);
        m_amount->setFocus();
        return;
    }
    const GoodsRow g = m_rows.at(m_chosen);
    if (m_addGoods)
        m_addGoods(g);
    else
        AddGoodsLine(m_sale, g, true, false);
    // Runs only after the goods line has been added.
    SetSplitQuantity(m_sale, q);
    accept();
}

bool TchailingForm::eventFilter(QObject *watched, QEvent *event)
{
    // No lookup when focus leaves because the window was deactivated or a popup opened. m_checking
    // stops a second lookup from starting while barcodeEditExit's own messages take the focus, and
    // isVisible skips it while the dialog closes.
    if (event->type() == QEvent::FocusOut && watched == m_barcode && !m_checking && isVisible()) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            m_checking = true;
            barcodeEditExit();
            m_checking = false;
        }
        // Returning false lets the focus change go ahead as usual.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *ke = static_cast<QKeyEvent *>(event);
    const int key = ke->key();
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (watched == m_amount) {
        const QString t = ke->text();
        // Only one printable non-digit character is swallowed; digits, Backspace, arrows and other
        // control keys pass through.
        if (t.size() == 1 && t.at(0).isPrint() && !t.at(0).isDigit())
            return true;
    }
    if (!isEnter(key))
        return QDialog::eventFilter(watched, event);
    // Enter on the button confirms, on the grid jumps to the amount, and elsewhere moves to the
    // next field; leaving the barcode field that way runs its lookup.
    if (watched == m_ok)
        OKBtnClick();
    else if (watched == m_grid)
        m_amount->setFocus();
    else
        focusNextChild();
    return true;
}
