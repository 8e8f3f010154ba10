// The sale on the counter inside the main window: code entry, the sale list,
// member card and discounts, payment, checkout and receipt, the drawer and the
// pole display. The rules are in the core (sale.h, discountcalc.h,
// checkout.h, receipt.h); these handlers read the controls, call the core and
// show the result.
#include "cash/shell/mainform.h"

#include "cash/counter/cardinputform.h"
#include "cash/counter/checkout.h"
#include "cash/counter/counterclock.h"
#include "cash/counter/discountform.h"
#include "cash/counter/goodslookup.h"
#include "cash/counter/guadanform.h"
#include "cash/counter/heldsale.h"
#include "cash/counter/receipt.h"
#include "cash/counter/receiptprint.h"
#include "cash/counter/salelistmodel.h"
#include "cash/shell/cashglobals.h"
#include "cash/tools/chailingform.h"
#include "cash/tools/goodsnumform.h"
#include "common/ansitext.h"
#include "common/appdir.h"
#include "common/expiry.h"
#include "common/messages.h"
#include "common/moneytext.h"
#include "platform/poledisplay.h"
#include "store/journal.h"
#include "store/retry.h"
#include "store/store.h"

#include <QAction>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

const QString kUnknownCodeQuestion = QStringLiteral("未找到此编号的商品，是否马上到后台录入？");
const QString kSaleDoneText = QStringLiteral("处理完毕，等待下一位顾客");
const QString kCheckoutFailedText = QStringLiteral("结算失败，本单没有保存，请重试。\n");
// Used only when the store reports Unreachable; other store errors get kCheckoutFailedText with
// the store's own text appended.
const QString kServerLostText = QStringLiteral(
    "与数据库服务器的连接已断开，本单没有保存，商品仍在收银台上。\n请检查网络连接和服务器，然后再按结算。");

bool isEnter(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Routes the keys and focus changes of the sale's controls to the window's
// handlers (the window's own filter has run the keyboard map before).
class SaleControlsFilter : public QObject {
public:
    // The viewport is kept apart from the list because the list's resize events arrive on the
    // viewport.
    SaleControlsFilter(TmainForm *w, QLineEdit *barcode, QLineEdit *receive, QTreeView *list, QPushButton *print)
        : m_w(w), m_barcode(barcode), m_receive(receive), m_list(list), m_listViewport(list->viewport()), m_print(print)
    {
    }

    // Each key press goes to its control's handler, and the handler's result decides whether the
    // key is consumed. Every other event passes on, because the filter returns false.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (watched == m_barcode)
                return m_w->barcodeinputEditKeyPress(key);
            if (watched == m_receive)
                return m_w->receivemoneyEditKeyPress(key);
            if (watched == m_list)
                return m_w->ListViewKeyDown(key);
            // Enter or Space on the print button runs checkout directly, and the key is consumed.
            if (watched == m_print && (isEnter(key) || key->key() == Qt::Key_Space)) {
                m_w->printBtnClick();
                return true;
            }
        } else if (event->type() == QEvent::Resize && watched == m_listViewport) {
            // Keeps the name column filling whatever width the other columns leave.
            m_w->fitNameColumn();
        } else if (event->type() == QEvent::FocusIn && watched == m_receive) {
            // Whatever the field shows when it gets the focus is selected,
            // so that the cash typed replaces it (a click places the cursor).
            const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
            if (r != Qt::MouseFocusReason && r != Qt::PopupFocusReason)
                static_cast<QLineEdit *>(m_receive)->selectAll();
        } else if (event->type() == QEvent::FocusOut && watched == m_barcode) {
            const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
            // Losing focus to another window or to a popup does not count as leaving code entry;
            // tabbing or clicking elsewhere does.
            if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
                m_w->barcodeinputEditExit();
        }
        return false;
    }

private:
    TmainForm *m_w;
    QObject *m_barcode, *m_receive, *m_list, *m_listViewport, *m_print;
};

QString backdeskProgram()
{
#ifdef Q_OS_WIN
    return programDir() + QStringLiteral("backdesk.exe");
#else
    return programDir() + QStringLiteral("backdesk");
#endif
}

// The settings are built from the ini on each call, so a changed setting applies to the next
// print.
PrinterSettings printerSettings()
{
    const CashIni &ini = cashGlobals().ini;
    return PrinterSettings{ini.printerPort, ini.printC, ini.dayin};
}

// Lines of expired goods on a red ground, near-expiry ones on a yellow one
// (painted under the item: the list's style sheet draws its own items).
class ExpiryColours : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Selected rows keep the style's selection look; only unselected rows get an expiry
        // colour.
        if (!(option.state & QStyle::State_Selected)) {
            switch (expiry::State(index.data(SaleListModel::kExpiryRole).toInt())) {
            case expiry::State::Expired: painter->fillRect(option.rect, QColor(255, 190, 190)); break;
            case expiry::State::Near: painter->fillRect(option.rect, QColor(255, 236, 170)); break;
            case expiry::State::None: break;
            }
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

const QString kJournalFailedText = QStringLiteral("操作日志无法写入，本操作没有执行：");

// Writes the events in one transaction of their own; false (with the
// message shown) when the store refused, and then the action must not happen.
bool journalEvents(const QList<journal::Event> &events)
{
    // With no events there is nothing to write, and the action may go ahead.
    if (events.isEmpty())
        return true;
    journal::setActor(journal::kCashProgram, cashGlobals().operatorName);
    try {
        // All events are committed together. A throw from any record skips commit().
        Transaction tx(store::db());
        for (const journal::Event &e : events)
            journal::record(store::db(), e, counterNow());
        tx.commit();
    } catch (const StoreError &e) {
        messages().warn(kJournalFailedText + store::failureReason(e), QStringLiteral("提示"));
        return false;
    }
    return true;
}

QString lineName(const SaleLine &l)
{
    return QStringLiteral("%1 %2").arg(l.barcode, l.name);
}

QString lineFigures(const SaleLine &l)
{
    return QStringLiteral("数量%1，金额%2").arg(l.quantity).arg(moneyPlain(l.lineTotal));
}

// Expired goods: refused, or sold after the cashier's Yes, as the shop set it.
bool expiredGoodsAllowed(const QString &name, QDate youxiaoqi)
{
    const expiry::Settings &s = cashGlobals().shop.expiry;
    // Only goods in the Expired state reach the shop's rule of refusing them or asking the
    // cashier.
    if (expiry::stateOf(youxiaoqi, counterNow().date(), s.nearDays) != expiry::State::Expired)
        return true;
    if (s.refuse) {
        messages().warn(expiry::refusedText(name, youxiaoqi), QStringLiteral("提示"));
        return false;
    }
    return messages().askYesNo(expiry::expiredWarning(name, youxiaoqi), QStringLiteral("提示"));
}

// The serial printed after "单号:" in a receipt file, empty when none.
QString receiptSerial(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Only the first 4096 bytes are searched, so a serial printed further down is not found.
    const QString text = ansi::decode(f.read(4096));
    // Takes the digits right after 单号:. For example, a line reading 单号:1234 gives 1234.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("单号:(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

void TmainForm::setupSale()
{
    // These three controls are found by object name rather than held as members of the window.
    auto *real = findChild<QLineEdit *>(QStringLiteral("realmoneyEdit"));
    auto *change = findChild<QLineEdit *>(QStringLiteral("changeMoneyEdit"));
    auto *print = findChild<QPushButton *>(QStringLiteral("printBtn"));
    // The field accepts at most nine integer digits and two decimals. For example, 123.45 and 12.
    // pass, but 1.234 is refused.
    m_receive->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}(\\.[0-9]{0,2})?")),
                                                            m_receive));
    // The sale's tendered text starts equal to what the field already shows.
    m_sale->tendered = m_receive->text();

    // The window owns the filter through unique_ptr; each control gets only a raw pointer to it.
    m_saleFilter = std::make_unique<SaleControlsFilter>(this, m_barcode, m_receive, m_list, print);
    for (QObject *o : std::initializer_list<QObject *>{m_barcode, m_receive, m_list, m_list->viewport(), print})
        o->installEventFilter(m_saleFilter.get());
    connect(real, &QLineEdit::textChanged, this, &TmainForm::realmoneyEditChange);
    connect(m_receive, &QLineEdit::textChanged, this, &TmainForm::receivemoneyEditChange);
    connect(change, &QLineEdit::textChanged, this, &TmainForm::changeMoneyEditChange);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &TmainForm::ListViewDblClick);
    if (QAction *n3 = m_popup->findChild<QAction *>(QStringLiteral("N3")))
        connect(n3, &QAction::triggered, this, &TmainForm::N3Click);
    m_list->setItemDelegate(new ExpiryColours(m_list));
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_sale->current = current.isValid() ? current.row() : -1; });
}

void TmainForm::showSale()
{
    // The expiry window is set to today before the refresh, so the colours follow a change of
    // date.
    m_saleModel->setExpiryWindow(counterNow().date(), cashGlobals().shop.expiry.nearDays);
    m_saleModel->refresh();
    // The remembered row is selected again only if it still exists after lines were removed.
    if (m_sale->current >= 0 && m_sale->current < lineCount())
        selectLine(m_sale->current);
    findChild<QLabel *>(QStringLiteral("totalMoneyLbl"))->setText(QStringLiteral("共:") + moneyPlain(m_sale->listTotal) + QStringLiteral("元"));
    findChild<QLineEdit *>(QStringLiteral("totalMoneyEdit"))->setText(moneyPlain(m_sale->receivable));
    findChild<QLabel *>(QStringLiteral("goodscountLbl"))->setText(QString::number(m_sale->itemCount));
    findChild<QLineEdit *>(QStringLiteral("cardNoEdit"))->setText(m_sale->cardNo);
    findChild<QLineEdit *>(QStringLiteral("addupEdit"))->setText(m_sale->pointsText);
    findChild<QLineEdit *>(QStringLiteral("disRateEdit"))->setText(m_sale->disRate);
    findChild<QLineEdit *>(QStringLiteral("realmoneyEdit"))->setText(moneyPlain(m_sale->realMoney));
    // Setting this text fires receivemoneyEditChange, which writes the same text back into
    // m_sale->tendered and updates the pole display.
    m_receive->setText(m_sale->tendered);
    findChild<QLineEdit *>(QStringLiteral("changeMoneyEdit"))->setText(m_sale->change);
}

// Code entry.

bool TmainForm::barcodeinputEditKeyPress(QKeyEvent *e)
{
    // Space in an empty code field is swallowed.
    if (e->key() == Qt::Key_Space && m_barcode->text().isEmpty())
        return true;
    // Keys other than Enter go on to the line edit.
    if (!isEnter(e))
        return false;
    const QString code = m_barcode->text().trimmed();
    if (!code.isEmpty()) {
        // Stage 1 while codes are typed. Stage 2 once Enter on an empty field moves to payment;
        // with an empty sale, Enter does nothing.
        cashGlobals().EntryStage = 1;
        submitCode(code);
    } else if (!m_sale->isEmpty()) {
        cashGlobals().EntryStage = 2;
        focusReceive();
    }
    return true;
}

void TmainForm::submitCode(const QString &code)
{
    // The trimmed code is written back into the field, which is cleared on every path afterwards.
    m_barcode->setText(code);
    std::optional<GoodsRow> goods;
    try {
        goods = FindGoods(store::db(), code.trimmed());
    } catch (const StoreError &e) {
        // A failed lookup only warns; the sale is not touched.
        messages().warn(QStringLiteral("读取商品资料失败：") + store::failureReason(e), QStringLiteral("提示"));
        m_barcode->clear();
        return;
    }
    if (goods) {
        addGoods(*goods, false);
    } else if (messages().askYesNo(kUnknownCodeQuestion, QStringLiteral("提示"))) {
        // The back office starts on its own; the counter does not wait for it.
        QProcess::startDetached(backdeskProgram(), {}, appDir());
    }
    m_barcode->clear();
}

void TmainForm::addGoods(const GoodsRow &goods, bool splitUnit)
{
    // The expiry check runs before AddGoodsLine, so a refused item never reaches the sale.
    if (!expiredGoodsAllowed(goods.name, goods.youxiaoqi)) {
        setStatusText(1, goods.barcode + QStringLiteral("已过期！"));
        m_barcode->clear();
        m_barcode->setFocus();
        return;
    }
    const AddGoodsResult r = AddGoodsLine(*m_sale, goods, splitUnit, cashGlobals().shop.zeroMsg);
    // The stock warning is shown, and the sale is displayed either way.
    if (r.stockWarning) {
        setStatusText(1, r.statusText);
        messages().inform(r.message, QStringLiteral("提示"));
    }
    showSale();
    m_barcode->clear();
    m_barcode->setFocus();
}

void TmainForm::barcodeinputEditExit()
{
    // Leaving the code field with lines on the sale moves to payment stage; with an empty sale the
    // stage is unchanged.
    if (!m_sale->isEmpty())
        cashGlobals().EntryStage = 2;
}

// The list.

bool TmainForm::ListViewKeyDown(QKeyEvent *e)
{
    // Delete acts like the popup menu's N3 entry.
    if (e->key() == Qt::Key_Delete) {
        N3Click();
        return true;
    }
    if (isEnter(e)) {
        focusReceive();
        return true;
    }
    return false;
}

void TmainForm::N3Click()
{
    const int row = selectedLine();
    if (row < 0)
        return;
    const SaleLine &l = m_sale->lines.at(row);
    // The void is journaled first. If the journal refuses, the line stays on the sale.
    if (!journalEvents({{journal::kVoid, lineName(l), lineFigures(l), QStringLiteral("已删除"), QString()}}))
        return;
    RemoveLine(*m_sale, row);
    showSale();
    m_barcode->setFocus();
}

void TmainForm::ListViewDblClick()
{
    // A double click on a line opens the quantity dialog.
    if (selectedLine() >= 0)
        N1Click();
}

void TmainForm::N1Click()
{
    if (selectedLine() < 0)
        return;
    // This copy of the lines is compared with the dialog's result, and restored if journaling
    // fails.
    const QList<SaleLine> before = m_sale->lines;
    TgoodsNumForm dlg(*m_sale, this);
    dlg.exec();
    // A line taken off or lowered is a void, journaled like Delete.
    QList<journal::Event> voids;
    for (const SaleLine &old : before) {
        // Lines are matched by barcode, first match only. Raised quantities and added lines
        // produce no event.
        const auto now = std::find_if(m_sale->lines.cbegin(), m_sale->lines.cend(),
                                      [&old](const SaleLine &l) { return l.barcode == old.barcode; });
        if (now == m_sale->lines.cend())
            voids.append({journal::kVoid, lineName(old), lineFigures(old), QStringLiteral("已删除"), QString()});
        else if (now->quantity < old.quantity)
            voids.append({journal::kVoid, lineName(old), lineFigures(old), lineFigures(*now), QString()});
    }
    // If the voids cannot be journaled, every change the dialog made is undone, raised quantities
    // included, and the totals are recomputed.
    if (!journalEvents(voids)) {
        m_sale->lines = before;
        RecalcTotals(*m_sale);
    }
    showSale();
    m_barcode->clear();
    m_barcode->setFocus();
}

// F6: a goods item sold in its split unit.
void TmainForm::splitUnitSale()
{
    // Each goods item the dialog picks goes through addGoods with splitUnit true, so the expiry
    // check and stock warning apply as for a scanned code.
    TchailingForm dlg(*m_sale, [this](const GoodsRow &g) { addGoods(g, true); }, this);
    dlg.exec();
    showSale();
    m_barcode->clear();
    m_barcode->setFocus();
}

// Held sales.

// F11 after the question. The counter is emptied only once the held sale is
// safely on disk; a failure leaves the sale where it was.
void TmainForm::HoldSale()
{
    CashGlobals &g = cashGlobals();
    held::Entry entry;
    try {
        // The :: prefix calls the free function of the same name, not this method.
        entry = ::HoldSale(appDir(), *m_sale, g.operatorName, counterNow());
    } catch (const held::Error &e) {
        messages().warn(QStringLiteral("挂单失败，本单仍在收银台上：") + e.text(), QStringLiteral("提示"));
        return;
    }
    // The held sale's number is shown as the serial, as after a checkout.
    g.SaleSerial = entry.no;
    findChild<QLabel *>(QStringLiteral("liushuiLbl"))->setText(QStringLiteral("小票流水号：") + entry.no);
    ResetCounter();
}

// F12: the recall dialog; a recalled sale replaces the one on the counter.
void TmainForm::recallHeldSale()
{
    // The dialog gets RecallSale's bool result for the serial it passes.
    TguadanForm dlg(appDir(), [this](const QString &serial) { return RecallSale(serial); }, this);
    dlg.exec();
    m_barcode->setFocus();
}

bool TmainForm::RecallSale(const QString &serial)
{
    QList<SaleLine> lines;
    try {
        // A read failure only warns; the counter keeps its sale.
        lines = ::RecallSale(appDir(), serial);
    } catch (const held::Error &e) {
        messages().warn(e.text(), QStringLiteral("提示"));
        return false;
    }
    // Expired goods come back only as the shop allows; the others are left out.
    QStringList leftOut;
    for (auto it = lines.begin(); it != lines.end();) {
        if (expiredGoodsAllowed(it->name, it->youxiaoqi)) {
            ++it;
            continue;
        }
        leftOut << it->name;
        it = lines.erase(it);
    }
    // If every line was refused, nothing is recalled and the sale on the counter stays.
    if (lines.isEmpty()) {
        messages().inform(QStringLiteral("挂单中的商品都已过期，挂单仍然保留。"), QStringLiteral("提示"));
        return false;
    }
    if (!leftOut.isEmpty())
        messages().inform(QStringLiteral("以下过期商品没有调入本单：") + leftOut.join(QStringLiteral("、")), QStringLiteral("提示"));
    // The sale on the counter is discarded: a void of every line.
    if (!m_sale->isEmpty()) {
        QStringList discarded;
        for (const SaleLine &l : m_sale->lines)
            discarded << lineName(l) + QStringLiteral("（") + lineFigures(l) + QStringLiteral("）");
        // One void lists all discarded lines and the real money. If it cannot be written, the
        // recall stops before the counter changes.
        if (!journalEvents({{journal::kVoid, QStringLiteral("调单替换了未结算的销售：") + discarded.join(QStringLiteral("；")),
                             QStringLiteral("实收%1").arg(moneyPlain(m_sale->realMoney)), QStringLiteral("已清除"),
                             QString()}}))
            return false;
    }
    // No member, salesperson or tendered cash comes back with it.
    ResetCounter();
    // ResetCounter ran first, so the recalled lines are not cleared by it.
    m_sale->lines = std::move(lines);
    // The name column is refitted before the recalled lines are totalled and shown.
    fitNameColumn();
    RecalcTotals(*m_sale);
    showSale();
    return true;
}

// Whatever the payment field shows is selected when the counter moves there,
// so that the cash typed replaces it. Done here and not only on the focus
// event: a window that is not active (no window manager) gets none.
void TmainForm::focusReceive()
{
    m_receive->setFocus();
    m_receive->selectAll();
}

void TmainForm::fitNameColumn()
{
    const QFontMetrics fm(m_list->font());
    // The name column's minimum is the width of eight of this character plus 10 pixels.
    const int least = fm.horizontalAdvance(QString(8, QChar(0x836F))) + 10;  // 药
    int others = 0;
    for (int c = 0; c < SaleLine::ColumnCount; ++c)
        if (c != SaleLine::Name)
            others += m_list->columnWidth(c);
    // For example, a viewport 600 wide with 420 taken by the other columns gives 180, raised to
    // the minimum if that is wider.
    m_list->setColumnWidth(SaleLine::Name, qMax(least, m_list->viewport()->width() - others));
}

// Member card and discounts.

void TmainForm::sSpeedButton1Click()
{
    TcardinputForm dlg(cashGlobals().shop.discountPolicy, this);
    dlg.exec();
    const std::optional<MemberCard> member = dlg.member();
    // Esc, or confirming without a member, leaves the sale unchanged.
    if (!member) {
        m_barcode->clear();
        return;
    }
    AttachMember(*m_sale, *member);
    showSale();
    // After a member is attached, focus moves straight to the payment field.
    focusReceive();
}

void TmainForm::DiscountBtnClick()
{
    openDiscountDialog(false);
}

void TmainForm::N2Click()
{
    openDiscountDialog(true);
}

void TmainForm::openDiscountDialog(bool singleLine)
{
    CashGlobals &g = cashGlobals();
    const int row = selectedLine();
    std::optional<DiscountCalc> calc;
    if (singleLine) {
        if (row < 0)
            return;
        // forLine can refuse a line; the dialog is then not opened at all.
        calc = DiscountCalc::forLine(*m_sale, row, g.shop.minDiscount);
        if (!calc) {
            messages().inform(kNoDiscountText, QStringLiteral("提示"));
            m_barcode->clear();
            return;
        }
    } else {
        calc = DiscountCalc::forWholeSale(*m_sale, g.shop.minDiscount);
    }
    // The dialog starts from the rounding options kept in the ini.
    TdiscountForm dlg(*calc, DiscountCalc::initialRateText(*m_sale, g.shop.discountPolicy), g.ini.opt1, g.ini.opt2, this);
    dlg.exec();
    const std::optional<TdiscountForm::Result> r = dlg.result();
    if (!r) {
        m_barcode->clear();
        return;
    }
    // Both options are stored in the ini and the sale before the apply check, so they persist even
    // when no discount is applied.
    g.ini.opt1 = m_sale->roundHalfUp = r->roundHalfUp;
    g.ini.opt2 = m_sale->dropSmallChange = r->dropSmallChange;
    if (!r->apply)
        return;
    // Below the usual: under the attached member's rate, or any discount
    // without a member. Journaled; refused when the journal cannot be written.
    const int usual = m_sale->memberDiscount();
    // This full copy of the sale is the undo point if journaling refuses.
    const Sale before = *m_sale;
    auto journalDiscount = [&](const QString &what, Money was, Money now) {
        // Only a rate below the member's usual rate is journaled; any other rate is accepted
        // without an entry.
        if (!r->rate.below(usual))
            return true;
        const QString detail = QStringLiteral("%1，折扣%2（常规%3）").arg(what, r->rate.text()).arg(usual);
        if (journalEvents({{journal::kLowDiscount, detail, moneyPlain(was), moneyPlain(now), QString()}}))
            return true;
        *m_sale = before;
        showSale();
        return false;
    };
    if (singleLine) {
        // The discount is applied first because the journal entry needs the new line total. A
        // refusal restores the copy inside journalDiscount.
        ApplyLineDiscount(*m_sale, row, r->rate, r->realMoney);
        if (journalDiscount(QStringLiteral("单品 ") + lineName(before.lines.at(row)), before.lines.at(row).lineTotal,
                            m_sale->lines.at(row).lineTotal))
            showSale();
        return;
    }
    // nothingTendered picks the next focus: the payment field when no cash has been entered,
    // otherwise code entry.
    const bool nothingTendered = ApplyWholeSaleDiscount(*m_sale, r->rate, r->realMoney);
    if (!journalDiscount(QStringLiteral("整单"), before.realMoney, m_sale->realMoney))
        return;
    showSale();
    if (nothingTendered)
        focusReceive();
    else
        m_barcode->setFocus();
}

// Payment.

bool TmainForm::receivemoneyEditKeyPress(QKeyEvent *e)
{
    if (!isEnter(e))
        return false;
    checkPayment();
    return true;
}

bool TmainForm::checkPayment()
{
    // The field texts and the entry stage go into the sale, and the stage comes back out, because
    // CheckPayment may move it.
    m_sale->tendered = m_receive->text();
    m_sale->change = findChild<QLineEdit *>(QStringLiteral("changeMoneyEdit"))->text();
    m_sale->entryStage = cashGlobals().EntryStage;
    const PaymentCheck r = CheckPayment(*m_sale);
    cashGlobals().EntryStage = m_sale->entryStage;
    showSale();
    // Paid moves focus to the print button. Every other result returns focus to payment.
    if (r == PaymentCheck::Paid) {
        findChild<QPushButton *>(QStringLiteral("printBtn"))->setFocus();
        return true;
    }
    if (r == PaymentCheck::Short)
        messages().warn(kShortCashText, QStringLiteral("提示"));
    if (r == PaymentCheck::TooLarge)
        messages().warn(kTenderedTooLargeText, QStringLiteral("提示"));
    focusReceive();
    return false;
}

void TmainForm::realmoneyEditChange()
{
    // Nothing is sent when there is no pole display.
    if (PoleDisplay *pole = poleDisplay())
        pole->showAmount('2', findChild<QLineEdit *>(QStringLiteral("realmoneyEdit"))->text());
}

void TmainForm::receivemoneyEditChange()
{
    // Keeps tendered in step with every edit, including those made by showSale.
    m_sale->tendered = m_receive->text();
    if (PoleDisplay *pole = poleDisplay())
        pole->showAmount('3', m_receive->text());
}

void TmainForm::changeMoneyEditChange()
{
    const QString text = findChild<QLineEdit *>(QStringLiteral("changeMoneyEdit"))->text();
    const std::optional<Money> change = Money::parse(text);
    // Unparsable or negative change, such as while the cash is short, is not sent to the pole
    // display.
    if (!change || *change < Money())
        return;
    if (PoleDisplay *pole = poleDisplay())
        pole->showAmount('4', text);
}

// Checkout.

void TmainForm::printBtnClick()
{
    CashGlobals &g = cashGlobals();
    // checkPayment re-reads the fields; an unpaid sale stops here with focus on payment.
    if (!checkPayment())
        return;
    auto *printBtn = findChild<QPushButton *>(QStringLiteral("printBtn"));
    // Disabled while the sale is recorded so it cannot be pressed again. Each failure path enables
    // it again.
    printBtn->setEnabled(false);

    SaleRecord record;
    record.lines = m_sale->lines;
    record.cardNo = m_sale->cardNo;
    record.memberDiscount = m_sale->memberDiscount();
    record.realMoney = m_sale->realMoney;
    record.seller = g.operatorName;
    record.salesId = g.salesId;
    record.pointsRate = g.shop.pointsRate;
    // One timestamp serves the stored date, the serial and the receipt.
    const QDateTime now = counterNow();
    journal::setActor(journal::kCashProgram, g.operatorName);
    RecordedSale recorded;
    try {
        // A store busy with another counter or a backup is tried again
        // within this key press rather than failing the sale.
        recorded = retryWhenBusy([&] { return RecordSale(store::db(), record, now); }, 3);
    } catch (const MoneyOverflow &) {
        printBtn->setEnabled(true);
        messages().warn(QString::fromUtf16(kMoneyOverflowText), QStringLiteral("提示"));
        printBtn->setFocus();
        return;
    } catch (const StoreError &e) {
        // Nothing was written: the sale stays on the counter to try again.
        printBtn->setEnabled(true);
        // A lost connection gets its own message; other store errors show the store's text.
        messages().warn(e.kind() == StoreError::Kind::Unreachable ? kServerLostText : kCheckoutFailedText + e.storeText(),
                        QStringLiteral("提示"));
        printBtn->setFocus();
        return;
    }
    // The serial label is updated only after the sale was stored.
    g.SaleSerial = recorded.serial;
    findChild<QLabel *>(QStringLiteral("liushuiLbl"))->setText(QStringLiteral("小票流水号：") + recorded.serial);
    printBtn->setEnabled(true);

    ReceiptData receipt;
    receipt.title = g.shop.receiptTitle;
    receipt.bigTitle = g.ini.bigtitle;
    receipt.operatorName = g.operatorName;
    receipt.serial = recorded.serial;
    receipt.printedAt = now;
    receipt.lines = m_sale->lines;
    receipt.receivableText = moneyPlain(m_sale->receivable);
    receipt.realMoneyText = moneyPlain(m_sale->realMoney);
    // Tendered and change are parsed from their texts for the receipt.
    receipt.tendered = MoneyFromText(m_sale->tendered);
    receipt.change = MoneyFromText(m_sale->change);
    receipt.cardNo = m_sale->cardNo;
    receipt.memberType = m_sale->memberType;
    // A member counts as attached when the points text is not empty.
    receipt.memberAttached = !m_sale->pointsText.isEmpty();
    receipt.pointsThisSale = recorded.points;
    receipt.pointsBefore = m_sale->pointsBefore;
    receipt.footer = g.shop.receiptFooter;
    receipt.bottomMargin = g.ini.bianju;
    // A receipt file that cannot be written is only reported; the sale is already stored.
    if (WriteReceipt(receipt))
        printReceiptFile();
    else
        messages().warn(QStringLiteral("小票文件写入失败：") + receiptPath(), QStringLiteral("提示"));

    messages().inform(kSaleDoneText, QStringLiteral("提示"));
    // The counter is reset after the done message whether or not the receipt printed.
    ResetCounter();
}

void TmainForm::printReceiptFile()
{
    // Only PortFailed gives a warning; any other outcome is silent.
    if (PrintReceiptFile(receiptPath(), printerSettings()) == PrintOutcome::PortFailed)
        messages().warn(kPrinterNotConnectedText, QStringLiteral("提示"));
}

void TmainForm::ClearSale()
{
    ::ClearSale(*m_sale);
    showSale();
    m_barcode->clear();
    if (PoleDisplay *pole = poleDisplay())
        pole->clearToZero();
}

void TmainForm::ResetCounter()
{
    // The lines are cleared and the pole display zeroed first. Then the sale is reset, the stage
    // returns to 1 and the salesperson is detached.
    ClearSale();
    ::ResetCounter(*m_sale);
    cashGlobals().EntryStage = 1;
    detachSalesperson();
    showSale();
    m_barcode->setFocus();
}

// Receipts and the drawer.

// The reprint and the drawer write nothing else: each journal entry is a
// transaction of its own, committed only when the printer port took the bytes.
void TmainForm::sButton1Click()
{
    // With no receipt file there is nothing to reprint and nothing is journaled.
    if (!QFile::exists(receiptPath())) {
        messages().warn(kNoLastReceiptText, QStringLiteral("提示"));
        return;
    }
    journal::setActor(journal::kCashProgram, cashGlobals().operatorName);
    try {
        Transaction tx(store::db());
        // The serial is read back from the receipt file itself and is empty when the file has
        // none.
        journal::record(store::db(), {journal::kReprint, QStringLiteral("打印上一单"), QString(), QString(), receiptSerial(receiptPath())},
                        counterNow());
        // Returning before commit() leaves a failed print unjournaled.
        if (PrintReceiptFile(receiptPath(), printerSettings()) == PrintOutcome::PortFailed) {
            messages().warn(kPrinterNotConnectedText, QStringLiteral("提示"));
            return;
        }
        tx.commit();
    } catch (const StoreError &e) {
        messages().warn(kJournalFailedText + store::failureReason(e), QStringLiteral("提示"));
        return;
    }
    messages().inform(kReprintedText, QStringLiteral("提示"));
}

void TmainForm::OpenCashDrawer()
{
    journal::setActor(journal::kCashProgram, cashGlobals().operatorName);
    try {
        Transaction tx(store::db());
        journal::record(store::db(), {journal::kDrawer, QStringLiteral("按键打开钱箱"), QString(), QString(), QString()},
                        counterNow());
        // As with the reprint, a port failure returns before commit(), so the opening is not
        // journaled.
        if (::OpenCashDrawer(printerSettings()) == PrintOutcome::PortFailed) {
            messages().warn(kPrinterNotConnectedText, QStringLiteral("提示"));
            return;
        }
        tx.commit();
    } catch (const StoreError &e) {
        messages().warn(kJournalFailedText + store::failureReason(e), QStringLiteral("提示"));
    }
}
