/*
 * Builds the counter's main window: the entry row, the sale list bound to a SaleListModel, the
 * member, total and payment panel, the buttons and four status-bar panels. The constructor builds
 * the controls and the sale first, then FormCreate loads the shop values and cash.ini into
 * cashGlobals() and starts the timers. An application-wide event filter runs FormKeyDown on every
 * key meant for this window before the control itself sees it. Further methods open the tool
 * dialogs and manage the salesperson, the pole display, the background window and the background
 * backup.
 */
#include "cash/shell/mainform.h"

#include "cash/counter/refundform.h"
#include "cash/counter/salelistmodel.h"
#include "cash/shell/cashglobals.h"
#include "cash/shell/helpform.h"
#include "cash/shell/bgform.h"
#include "cash/shell/keycodes.h"
#include "cash/shell/settingform.h"
#include "cash/shell/ui/skin.h"
#include "cash/tools/autobackup.h"
#include "cash/tools/birthremindform.h"
#include "cash/tools/goodsqueryform.h"
#include "cash/tools/salesform.h"
#include "cash/tools/tongjiform.h"
#include "common/appdir.h"
#include "common/messages.h"
#include "platform/poledisplay.h"
#include "store/store.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDateTime>
#include <QDoubleValidator>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The object name is set only when one is given, so unnamed labels keep Qt's empty default.
QLabel *label(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QLineEdit *edit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // The counter is worked from the keyboard: a click must not take the
    // focus away from the entry fields.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TmainForm::TmainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainForm"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    buildControls();
    setupSale();
    // The same 792 by 562 size is restored when setFullScreenWindow turns full screen off.
    setFixedSize(792, 562);
    // The window is centred in the primary screen's available area; without a screen it stays
    // where Qt placed it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // FormCreate writes to the status panels and the sale, so it must run after buildControls and
    // setupSale.
    FormCreate();
    // Installed last, so no key is intercepted while the window is still being set up; the
    // destructor removes it.
    qApp->installEventFilter(this);
}

TmainForm::~TmainForm()
{
    // The background window is created without a parent, so it is not freed with this window and
    // must be deleted here.
    delete m_bg;
    qApp->removeEventFilter(this);
}

void TmainForm::buildControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("mainPanel"));
    setCentralWidget(central);

    QFont big = font();
    big.setPointSize(14);
    big.setBold(true);

    // Entry row.
    auto *entryLbl = label(QStringLiteral("药品编号/条形码："), central, QStringLiteral("barcodeLbl"));
    entryLbl->setFont(big);
    m_barcode = edit(QStringLiteral("barcodeinputEdit"), central);
    m_barcode->setFont(big);
    m_barcode->setMinimumHeight(34);
    // The clock is filled in now so it is not blank before the first timer tick.
    m_time = label(QDateTime::currentDateTime().toString(kClockFormat), central, QStringLiteral("timeLbl"));
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *entryRow = new QHBoxLayout;
    entryRow->addWidget(entryLbl);
    entryRow->addWidget(m_barcode, 1);
    entryRow->addSpacing(12);
    entryRow->addWidget(m_time);

    // Sale lines.
    m_list = new QTreeView(central);
    m_list->setObjectName(QStringLiteral("ListView"));
    // The model is owned by this window; m_sale points at the sale inside it, so every change made
    // through m_sale is the data the list shows.
    m_saleModel = new SaleListModel(this);
    m_sale = &m_saleModel->sale();
    m_list->setModel(m_saleModel);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionsMovable(false);
    m_list->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
                                         "QTreeView::item:selected { background: rgb(100,139,203); color: white; }"));
    // Columns sized from the fonts, so that a 13-digit barcode, the prices,
    // the money and every caption show whole; the name takes what is left
    // (fitNameColumn).
    {
        const QFontMetrics fm(m_list->font());
        const QFontMetrics hfm(m_list->header()->font());
        const int pad = 10;  // the item's text margins and grid line
        // Each width is the wider of the sample value in the item font and the caption in the
        // header font, plus the padding. For example, a 90-pixel sample under a 30-pixel caption
        // gives 100.
        auto fit = [&](const QString &sample, const QString &caption) {
            return qMax(fm.horizontalAdvance(sample), hfm.horizontalAdvance(caption)) + pad;
        };
        m_list->setColumnWidth(SaleLine::Barcode, fit(QStringLiteral("0000000000000"), QStringLiteral("条码")));
        // The starting width of the name column is taken from eight copies of one wide CJK
        // character.
        m_list->setColumnWidth(SaleLine::Name, fit(QString(8, QChar(0x836F)), QStringLiteral("品名")));
        m_list->setColumnWidth(SaleLine::Price, fit(QStringLiteral("￥000.00"), QStringLiteral("[单价]")));
        m_list->setColumnWidth(SaleLine::MemberPrice, fit(QStringLiteral("￥000.00"), QStringLiteral("[会员价]")));
        m_list->setColumnWidth(SaleLine::DiscountPercent, fit(QStringLiteral("100"), QStringLiteral("折扣%")));
        m_list->setColumnWidth(SaleLine::Unit, fit(QStringLiteral("盒盒"), QStringLiteral("单位")));
        m_list->setColumnWidth(SaleLine::Quantity, fit(QStringLiteral("0000"), QStringLiteral("数量")));
        m_list->setColumnWidth(SaleLine::LineTotal, fit(QStringLiteral("￥00000.00"), QStringLiteral("金额")));
    }
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_popup = new QMenu(m_list);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *n1 = m_popup->addAction(QStringLiteral("修改数量"));
    n1->setObjectName(QStringLiteral("N1"));
    QAction *n2 = m_popup->addAction(QStringLiteral("修改折扣"));
    n2->setObjectName(QStringLiteral("N2"));
    QAction *n3 = m_popup->addAction(QStringLiteral("删除此商品"));
    n3->setObjectName(QStringLiteral("N3"));
    connect(n1, &QAction::triggered, this, &TmainForm::N1Click);
    connect(n2, &QAction::triggered, this, &TmainForm::N2Click);
    // All three menu actions are enabled only while a line is selected; the menu opens where the
    // click was.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this, n1, n2, n3](const QPoint &pos) {
        const bool any = selectedLine() >= 0;
        for (QAction *a : {n1, n2, n3})
            a->setEnabled(any);
        m_popup->popup(m_list->viewport()->mapToGlobal(pos));
    });

    // Member card.
    auto *memberBtn = button(QStringLiteral("sSpeedButton1"), QStringLiteral("会员卡"), central);
    connect(memberBtn, &QPushButton::clicked, this, &TmainForm::sSpeedButton1Click);
    auto *memberPanel = new QWidget(central);
    memberPanel->setObjectName(QStringLiteral("memberPanel"));
    auto *memberGrid = new QGridLayout(memberPanel);
    memberGrid->setContentsMargins(0, 0, 0, 0);
    memberGrid->addWidget(label(QStringLiteral("卡号"), memberPanel), 0, 0);
    memberGrid->addWidget(edit(QStringLiteral("cardNoEdit"), memberPanel), 0, 1);
    memberGrid->addWidget(label(QStringLiteral("积分"), memberPanel), 1, 0);
    memberGrid->addWidget(edit(QStringLiteral("addupEdit"), memberPanel), 1, 1);
    memberGrid->addWidget(label(QStringLiteral("折扣"), memberPanel), 2, 0);
    memberGrid->addWidget(edit(QStringLiteral("disRateEdit"), memberPanel), 2, 1);
    memberPanel->setEnabled(false);  // display only

    // Totals and payment.
    auto *totalLbl = label(QStringLiteral("共：0.00元"), central, QStringLiteral("totalMoneyLbl"));
    totalLbl->setFont(big);
    auto *countLbl = label(QStringLiteral("0"), central, QStringLiteral("goodscountLbl"));
    auto *totalEdit = edit(QStringLiteral("totalMoneyEdit"), central);
    totalEdit->setText(QStringLiteral("0.00"));
    totalEdit->hide();

    QFont money = font();
    money.setPointSize(18);
    money.setBold(true);
    auto *real = edit(QStringLiteral("realmoneyEdit"), central);
    // The amount due is only shown, never typed, and the focus never stops in it.
    real->setReadOnly(true);
    real->setFocusPolicy(Qt::NoFocus);
    real->setText(QStringLiteral("0.00"));
    m_receive = edit(QStringLiteral("receivemoneyEdit"), central);
    m_receive->setText(QStringLiteral("0"));
    auto *changePanel = new QWidget(central);
    changePanel->setObjectName(QStringLiteral("changePanel"));
    auto *changeRow = new QHBoxLayout(changePanel);
    changeRow->setContentsMargins(0, 0, 0, 0);
    auto *changeLbl = label(QStringLiteral("应找金额："), changePanel, QStringLiteral("changeMoneyLbl"));
    auto *change = edit(QStringLiteral("changeMoneyEdit"), changePanel);
    changeRow->addWidget(changeLbl);
    changeRow->addWidget(change, 1);
    changePanel->setEnabled(false);
    changePanel->setStyleSheet(QStringLiteral("QLabel, QLineEdit { color: red; }"));
    for (QLineEdit *e : {real, m_receive, change}) {
        e->setFont(money);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMinimumHeight(36);
    }
    changeLbl->setFont(big);

    auto *side = new QGridLayout;
    side->setVerticalSpacing(6);
    side->addWidget(memberBtn, 0, 0, 1, 2);
    side->addWidget(memberPanel, 1, 0, 1, 2);
    side->addWidget(totalLbl, 2, 0, 1, 2);
    side->addWidget(label(QStringLiteral("商品件数："), central), 3, 0);
    side->addWidget(countLbl, 3, 1);
    side->addWidget(label(QStringLiteral("实收金额："), central), 4, 0, 1, 2);
    side->addWidget(real, 5, 0, 1, 2);
    side->addWidget(label(QStringLiteral("交来金额："), central), 6, 0, 1, 2);
    side->addWidget(m_receive, 7, 0, 1, 2);
    side->addWidget(changePanel, 8, 0, 1, 2);
    side->setRowStretch(9, 1);
    side->setColumnStretch(1, 1);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_list, 1);
    auto *sideBox = new QWidget(central);
    sideBox->setFixedWidth(220);
    sideBox->setLayout(side);
    middle->addWidget(sideBox);

    // Buttons.
    auto *discountBtn = button(QStringLiteral("DiscountBtn"), QStringLiteral("打折"), central);
    auto *printBtn = button(QStringLiteral("printBtn"), QStringLiteral("结算打印"), central);
    auto *reprintBtn = button(QStringLiteral("sButton1"), QStringLiteral("打印上一单"), central);
    auto *refundBtn = button(QStringLiteral("refundBtn"), QStringLiteral("退货"), central);
    auto *settingBtn = button(QStringLiteral("settingBtn"), QStringLiteral("设置"), central);
    auto *helpBtn = button(QStringLiteral("helpBtn"), QStringLiteral("帮助"), central);
    connect(discountBtn, &QPushButton::clicked, this, &TmainForm::DiscountBtnClick);
    connect(printBtn, &QPushButton::clicked, this, &TmainForm::printBtnClick);
    connect(reprintBtn, &QPushButton::clicked, this, &TmainForm::sButton1Click);
    connect(refundBtn, &QPushButton::clicked, this, &TmainForm::refundBtnClick);
    connect(settingBtn, &QPushButton::clicked, this, &TmainForm::settingBtnClick);
    connect(helpBtn, &QPushButton::clicked, this, &TmainForm::helpBtnClick);
    // The starting text matches the default SaleSerial in CashGlobals.
    auto *serial = label(QStringLiteral("小票流水号：00000000000"), central, QStringLiteral("liushuiLbl"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {discountBtn, printBtn, reprintBtn, refundBtn, settingBtn, helpBtn}) {
        b->setMinimumHeight(32);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    buttons->addWidget(serial);

    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 8, 8, 4);
    layout->addLayout(entryRow);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // Status bar: four panels.
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);
    // The stretch factors share the bar's width 3:4:2:2. Panel 0 holds the shop, 1 the messages, 2
    // the cashier and 3 the salesperson.
    const int stretch[] = {3, 4, 2, 2};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = label(QString(), bar, QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(m_panels[i], stretch[i]);
    }
    m_panels[3]->setText(QStringLiteral("销售:"));

    // Both timers tick every second but only start at the end of FormCreate.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &TmainForm::Timer1Timer);
    m_timer3 = new QTimer(this);
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    m_timer3->setInterval(1000);
    connect(m_timer3, &QTimer::timeout, this, &TmainForm::Timer3Timer);
}

void TmainForm::FormCreate()
{
    CashGlobals &g = cashGlobals();
    try {
        // When reading fails, the catch below rebuilds the shop values from the built-in defaults.
        g.shop = readStartValues(store::db());
    } catch (const StoreError &) {
        // The store was probed when it was opened; a failure here leaves the
        // defaults, and the counter still starts.
        g.shop = StartValues();
        g.shop.shopName = kDefaultShopName;
        g.shop.receiptTitle = kDefaultShopName;
        g.shop.receiptFooter = kDefaultReceiptFooter;
    }
    m_panels[0]->setText(g.shop.shopName + QStringLiteral("|") + g.shop.shopAddr);
    // Called directly so the clock is current at once, not a second later.
    Timer1Timer();
    m_panels[1]->setText(QStringLiteral("提示：请使用键盘操作"));
    setWindowTitle(g.shop.shopName);
    // backupDue decides from the shop's backup interval and today's date whether AutoBackup runs
    // at start.
    if (backupDue(g.shop.backupEvery, QDate::currentDate()))
        AutoBackup();
    m_panels[2]->setText(QStringLiteral("收银员：") + g.operatorName);
    // Settings are loaded before the beijing check below, which reads g.ini. m_created is still
    // false here, so LoadIniSettings leaves the pole display to the applyPoleDisplay call further
    // down.
    LoadIniSettings();
    // Each start begins a fresh sale: entry stage, no recorded sale and no salesperson.
    g.EntryStage = 1;
    g.SaleSerial = QStringLiteral("00000000000");
    g.salesId = -1;
    if (g.ini.beijing)
        setBackgroundShown(true);
    applyPoleDisplay();
    m_barcode->setFocus();
    m_timer1->start();
    m_timer3->start();
    // Set last; from now on a reload of the settings also reapplies the pole display.
    m_created = true;
}

void TmainForm::LoadIniSettings()
{
    CashGlobals &g = cashGlobals();
    // loadForRun leaves printerPort empty for print 3 or an out-of-range value, so the port from
    // before the reload is kept. On the first load that port is still empty.
    const QString oldPort = g.ini.printerPort;
    g.ini = CashIni::loadForRun();
    if (g.ini.printerPort.isEmpty())
        g.ini.printerPort = oldPort;
    // The sale's rounding follows opt1 and opt2 on every reload, not only at start.
    m_sale->roundHalfUp = g.ini.opt1;
    m_sale->dropSmallChange = g.ini.opt2;
    // The keys are kept as text and turned into codes on each key press, so a bad value gives 254
    // rather than failing here.
    m_dazheK = g.ini.dazheK;
    m_jifenK = g.ini.jifenK;
    m_shuliangK = g.ini.shuliangK;
    applySkinHue(g.ini.color);
    // The display follows guxian at once, not only at the next start.
    if (m_created)
        applyPoleDisplay();
}

// panel must be 0 to 3; no range check is made.
QLabel *TmainForm::statusPanel(int panel) const
{
    return m_panels[panel];
}

void TmainForm::setStatusText(int panel, const QString &text)
{
    m_panels[panel]->setText(text);
}

int TmainForm::dazheKey() const { return KeyCodeFromText(m_dazheK); }
int TmainForm::jifenKey() const { return KeyCodeFromText(m_jifenK); }
int TmainForm::shuliangKey() const { return KeyCodeFromText(m_shuliangK); }

int TmainForm::selectedLine() const
{
    // The list allows a single selection only, so the first selected row is the selection; -1
    // means none.
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int TmainForm::lineCount() const
{
    return int(m_sale->lines.size());
}

void TmainForm::selectLine(int row)
{
    // An index outside the sale's lines is ignored, which lets callers pass row ± 1 without
    // checking.
    if (row < 0 || row >= lineCount())
        return;
    const QModelIndex index = m_saleModel->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

// Returns true when the key was used up, and then no control gets it. A key with no code returns
// false at once and goes on unchanged.
bool TmainForm::FormKeyDown(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const int vk = virtualKeyCode(qtKey, modifiers.testFlag(Qt::KeypadModifier));
    if (vk == 0)
        return false;
    CashGlobals &g = cashGlobals();
    bool used = false;
    // Every row is tried in turn: one key may match several of them.
    if (vk == 38 && selectedLine() > 0) {
        selectLine(selectedLine() - 1);
        used = true;
    }
    // With 3 lines and row 2 selected, nothing happens and the key passes on. With no selection,
    // -1 moves to row 0.
    if (vk == 40 && lineCount() > 0 && selectedLine() < lineCount() - 1) {
        selectLine(selectedLine() + 1);
        used = true;
    }
    // The quantity key needs a selected line; the other two configurable keys below act with or
    // without one.
    if (vk == shuliangKey() && selectedLine() >= 0) {
        N1Click();
        used = true;
    }
    if (vk == 13 && g.EntryStage == 2)
        focusReceive();  // Enter still reaches the payment field
    if (vk == jifenKey()) {
        sSpeedButton1Click();
        used = true;
    }
    if (vk == dazheKey()) {
        DiscountBtnClick();
        used = true;
    }
    // Code 111 opens the discount for the selected line and needs a selection.
    if (vk == 111 && selectedLine() >= 0) {
        N2Click();
        used = true;
    }
    // Each of these fixed codes opens its tool or action and always uses up the key.
    switch (vk) {
    case 112: helpBtnClick(); used = true; break;
    case 113: showBirthRemind(); used = true; break;
    case 114: goodsQueryClick(); used = true; break;
    case 115: tongjiClick(); used = true; break;
    case 116: salesClick(); used = true; break;
    case 117: splitUnitSale(); used = true; break;
    case 123: recallHeldSale(); used = true; break;
    default: break;
    }
    // The key is used up even when the sale is empty or the cashier answers no; only a yes with
    // lines present holds the sale.
    if (vk == 122) {
        used = true;
        if (lineCount() > 0 && messages().askYesNo(kHoldQuestion, QStringLiteral("提示")))
            HoldSale();
    }
    if (vk == 45) {
        OpenCashDrawer();
        used = true;
    }
    if (vk == 34) {
        printBtnClick();
        used = true;
    }
    return used;
}

bool TmainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Other events, the resent copy of a key and events for non-widgets pass through untouched.
    if (event->type() != QEvent::KeyPress || m_resending || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    // Keys for other windows, such as open dialogs, and keys arriving while this window is
    // disabled are left alone.
    if (target->window() != this || !isEnabled())
        return false;
    // The window sees the key first; then the control that was to get it
    // does, unless the map used the key up. Delivering it here, once, keeps
    // the key from reaching the map again while it travels up to the parents.
    auto *key = static_cast<QKeyEvent *>(event);
    // FormKeyDown can open dialogs during which the target widget is destroyed; the guard then
    // turns null and the key is dropped.
    QPointer<QWidget> guard(target);
    if (FormKeyDown(key->key(), key->modifiers()) || !guard)
        return true;
    // While the flag is set the filter ignores the resent key. Returning true stops Qt's own
    // delivery of the original, so the target gets it exactly once.
    m_resending = true;
    QCoreApplication::sendEvent(guard, event);
    m_resending = false;
    return true;
}

void TmainForm::Timer1Timer()
{
    m_time->setText(QDateTime::currentDateTime().toString(kClockFormat));
}

void TmainForm::Timer3Timer()
{
    // Each second it checks for output.txt next to the program. When the file is missing, the
    // timer stops and help opens once.
    if (QFile::exists(appDir() + QStringLiteral("output.txt")))
        return;
    m_timer3->stop();
    helpBtnClick();
}

void TmainForm::helpBtnClick()
{
    ThelpForm help(this);
    help.exec();
}

void TmainForm::goodsQueryClick()
{
    // The finder lives in its own block, so it is closed and destroyed before the code is posted.
    std::optional<QString> barcode;
    {
        TgoodsqueryForm finder(this);
        finder.exec();
        barcode = finder.chosenBarcode();
    }
    // An empty result means nothing was chosen, and the entry field is left as it was.
    if (!barcode)
        return;
    // The chosen code goes in as if typed, and its Enter is handled after
    // the finder has closed.
    m_barcode->setText(*barcode);
    m_barcode->setFocus();
    // Posting instead of sending means the Enter is handled later from the event loop, passing
    // through eventFilter like a key typed by hand.
    QCoreApplication::postEvent(m_barcode, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QCoreApplication::postEvent(m_barcode, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
}

void TmainForm::tongjiClick()
{
    TtongjiForm report(this);
    report.exec();
}

void TmainForm::salesClick()
{
    TsalesForm dialog(this);
    dialog.exec();
    // A salesperson is attached only when the dialog confirmed one.
    if (const std::optional<Salesperson> found = dialog.confirmed())
        attachSalesperson(found->id, found->name);
}

void TmainForm::attachSalesperson(qint64 id, const QString &name)
{
    cashGlobals().salesId = id;
    m_panels[3]->setText(QStringLiteral("销售:") + name);
}

void TmainForm::detachSalesperson()
{
    // -1 means no salesperson; the whole panel is cleared, its caption included.
    cashGlobals().salesId = -1;
    m_panels[3]->clear();
}

void TmainForm::closeEvent(QCloseEvent *e)
{
    // Answering no ignores the close, so the window stays open with everything running.
    if (!messages().askYesNo(kQuitQuestion, QStringLiteral("提示"))) {
        e->ignore();
        return;
    }
    closePoleDisplay();
    m_timer1->stop();
    m_timer3->stop();
    e->accept();
}

void TmainForm::settingBtnClick()
{
    TsettingForm dialog(this);
    dialog.exec();
}

void TmainForm::AutoBackup()
{
    const QDate today = QDate::currentDate();
    // When no copy is needed today, the settled outcome is shown at once and no job starts.
    if (auto settled = autoBackupSettled(today)) {
        showBackupOutcome(*settled);
        return;
    }
    // The copy of a large store takes seconds: the cashier sells meanwhile.
    m_backup = std::make_unique<AutoBackupJob>(store::db(), today);
    // The queued connection delivers the job's result through this window's event loop, so the
    // status panel is only touched from there.
    connect(m_backup.get(), &AutoBackupJob::finished, this, &TmainForm::showBackupOutcome, Qt::QueuedConnection);
    m_backup->start();
}

void TmainForm::showBackupOutcome(AutoBackupOutcome outcome)
{
    switch (outcome) {
    // AlreadyMade leaves the message line as it is.
    case AutoBackupOutcome::Made: m_panels[1]->setText(kBackupDoneText); break;
    case AutoBackupOutcome::Failed: m_panels[1]->setText(kBackupFailedText); break;
    case AutoBackupOutcome::AlreadyMade: break;
    }
}

void TmainForm::openPoleDisplay()
{
    // The port number is com plus one, so com 0 opens port 1 and the clamped maximum of 255 opens
    // 256; it is remembered for the comparison in applyPoleDisplay.
    m_polePort = cashGlobals().ini.com + 1;
    m_pole = std::make_unique<PoleDisplay>();
    m_pole->init(m_polePort, 2400);
}

void TmainForm::applyPoleDisplay()
{
    const CashIni &ini = cashGlobals().ini;
    if (!ini.guxian) {
        closePoleDisplay();  // switched off: cleared and released
        return;
    }
    // Already open on the configured port: nothing is done. Changing com from 0 to 1 gives 1 ≠ 2,
    // so the display is reopened.
    if (m_pole && m_polePort == ini.com + 1)
        return;
    closePoleDisplay();  // another port: one display, one port
    openPoleDisplay();
}

void TmainForm::closePoleDisplay()
{
    // shutdown is called before release; with no display open this does nothing.
    if (m_pole)
        m_pole->shutdown();
    m_pole.reset();
}

PoleDisplay *TmainForm::poleDisplay() const
{
    return m_pole.get();
}

void TmainForm::setBackgroundShown(bool shown)
{
    // Hiding destroys the window instead of keeping it hidden.
    if (!shown) {
        delete m_bg;  // closing it frees it
        return;
    }
    // Only one background exists; a second call to show it does nothing.
    if (m_bg)
        return;
    // It covers the whole screen and takes no input. It is lowered under every window, and then
    // this window is raised above it.
    m_bg = new TBgForm;
    if (QScreen *s = screen())
        m_bg->setGeometry(s->geometry());
    m_bg->show();
    m_bg->setEnabled(false);
    m_bg->lower();
    raise();
}

void TmainForm::refreshBackground()
{
    // Repaints the background when one is shown, so a changed picture appears without recreating
    // it.
    if (m_bg)
        m_bg->update();
}

QWidget *TmainForm::backgroundForm() const
{
    return m_bg;
}

void TmainForm::setFullScreenWindow(bool on)
{
    // Without a screen the window is left as it is.
    QScreen *s = screen();
    if (!s)
        return;
    if (on) {
        // Full screen uses the whole screen geometry, taskbar area included, unlike the available
        // area used for centring in the constructor.
        setFixedSize(s->geometry().size());
        move(s->geometry().topLeft());
        return;
    }
    setFixedSize(792, 562);
    const QRect frame = frameGeometry();
    // Centred using the frame size. For a 1920×1080 screen and an 800×590 frame, the window moves
    // to (560, 245).
    move(s->geometry().width() / 2 - frame.width() / 2, s->geometry().height() / 2 - frame.height() / 2);
}

void TmainForm::refundBtnClick()
{
    // The refund dialog is given the signed-in cashier and the shop's points rate from
    // cashGlobals().
    TrefundForm dlg(cashGlobals().operatorName, cashGlobals().shop.pointsRate, this);
    dlg.exec();
}

// The one birthday reminder of the run, made at its first use; its count
// goes to the message line.
static TbirthRemindForm *birthRemind(TmainForm *main)
{
    // findChild returns the one already parented to this window, so it is created once and lives
    // as long as the window; its messages go to status panel 1.
    auto *remind = main->findChild<TbirthRemindForm *>();
    if (!remind) {
        remind = new TbirthRemindForm(main);
        QObject::connect(remind, &TbirthRemindForm::messageLine, main,
                         [main](const QString &text) { main->setStatusText(1, text); });
    }
    return remind;
}

void TmainForm::createBirthRemind() { birthRemind(this)->FormCreate(); }

void TmainForm::showBirthRemind() { birthRemind(this)->showForKey(); }
