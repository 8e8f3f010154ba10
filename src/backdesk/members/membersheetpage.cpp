/*
 * Builds the back-office member page as a tab widget: the first tab lists members from a
 * MemberTableModel inside a FooterGrid, and the second holds single entry, batch entry and the
 * points discount tiers. Data moves between the store functions (totals, searchFilter, addMember,
 * makeBatch, loadTiers, saveTiers and others) and the model or the form boxes, and every
 * StoreError caught here becomes a warning or is dropped. Grid edits collect in one pending row of
 * the model. leaveEditing takes focus off an open cell editor and submits that row, and most list
 * actions call it first and stop when it fails. showEvent reloads the list and the tiers,
 * hideEvent submits pending edits, and the policy checkbox edits the shared PendingSettings row.
 */
#include "backdesk/members/membersheetpage.h"

#include "backdesk/analysis/tds2excel.h"
#include "backdesk/members/membermodel.h"
#include "backdesk/members/memberstore.h"
#include "backdesk/members/memviewform.h"
#include "backdesk/members/points.h"
#include "backdesk/members/purchasehistory.h"
#include "backdesk/members/ui/entrykeys.h"
#include "backdesk/shell/settingspage.h"
#include "common/messages.h"
#include "common/ui/footergrid.h"
#include "store/store.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace backdesk {

using namespace members;

namespace {

// The starting value of both date boxes, for single entry and for the batch.
const QDate kFormEndDate(2012, 12, 31);

// E-mail addresses look like links.
class LinkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the drawing changes: the text is underlined and blue. Editing and the stored value
    // still go through the base delegate.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setUnderline(true);
        option->palette.setColor(QPalette::Text, Qt::blue);
    }
};

// A maxLength of zero or less leaves the line edit's default length limit unchanged.
QLineEdit *lineEdit(const char *name, QWidget *parent, int maxLength = 0, const QString &text = {})
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// With NoInsert, typed text never joins the item list. It stays only as the current text, capped
// at maxLength characters.
QComboBox *comboBox(const char *name, QWidget *parent, const QStringList &items, int maxLength)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->lineEdit()->setMaxLength(maxLength);
    return c;
}

// Both ends are included, so numbers(1, 12) gives the twelve strings "1" to "12". If from is
// greater than to, the list is empty.
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

// Each date box starts at kFormEndDate, shows year-month-day and offers a popup calendar.
QDateEdit *dateEdit(const char *name, QWidget *parent)
{
    auto *d = new QDateEdit(kFormEndDate, parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QCheckBox *checkBox(const char *name, const QString &text, bool checked, QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    return c;
}

QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter on a focused button presses it, as Space does.
    b->setAutoDefault(true);
    return b;
}

// Focus follows the order the controls are listed in.
void chain(const QList<QWidget *> &order)
{
    // Links each control to the one after it. A list with fewer than two entries sets nothing.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

// eventFilter uses this to run the exit checks only when focus really moves to another control.
bool isLeaving(QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    // Switching to another program or opening a popup does not leave the box.
    const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

}  // namespace

// Uses the application's connection from store::db().
MemberSheet::MemberSheet(QWidget *parent) : MemberSheet(store::db(), parent) {}

MemberSheet::MemberSheet(const QSqlDatabase &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("memberSheet"));
    // The model must exist before buildListPage runs, because the grid is given the model there
    // and setReadOnlyLook reads its read-only flag.
    m_model = new MemberTableModel(m_db, this);
    // The list opens read-only, and edit2BtnClick toggles this.
    m_model->setReadOnly(true);

    m_memberPage = new QTabWidget(this);
    m_memberPage->setObjectName(QStringLiteral("MemberPage"));
    m_memberPage->addTab(buildListPage(), QStringLiteral("会员信息"));

    auto *manage = new QWidget;
    manage->setObjectName(QStringLiteral("bsSkinTabSheet4"));
    m_inPage = new QTabWidget(manage);
    m_inPage->setObjectName(QStringLiteral("m_in_page"));
    m_inPage->addTab(buildEntryPage(), QStringLiteral("录入会员卡"));
    m_inPage->addTab(buildBatchPage(), QStringLiteral("批量录入"));
    auto *manageLay = new QVBoxLayout(manage);
    manageLay->addWidget(m_inPage);
    // The pending settings row is obtained through the parent when one is given, otherwise through
    // this page.
    m_pending = PendingSettings::of(parent ? static_cast<QObject *>(parent) : this);
    manageLay->addWidget(buildTierGroup());
    // m_policyChk exists only after buildTierGroup has run, and m_pending only after the line
    // above, so this must come after both.
    m_policyChk->setChecked(m_pending->settings.discountPolicy);
    // Ticking the box only changes the pending row in memory. bsSkinSpeedButton10Click is what
    // passes the box's state to saveTiers.
    connect(m_policyChk, &QCheckBox::toggled, this, [this](bool on) { m_pending->settings.discountPolicy = on; });
    // When the row is reloaded, the box follows it, so it does not keep showing an earlier state.
    connect(m_pending, &PendingSettings::reloaded, this,
            [this] { m_policyChk->setChecked(m_pending->settings.discountPolicy); });
    manageLay->addStretch();
    m_memberPage->addTab(manage, QStringLiteral("会员管理"));
    connect(m_memberPage, &QTabWidget::currentChanged, this, [this](int index) {
        // Index 1 is the management tab added just above. Entering it resets it to single entry
        // and refills the type lists.
        if (index == 1)
            bsSkinTabSheet4Show();
    });

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_memberPage);

    // Callers may replace askExportFile. The export slot treats an empty name as a cancel.
    askExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出Excel"), QString(),
                                            QStringLiteral("Excel电子表格 (*.xls)"));
    };
    // The register is read when the page is shown, not before.
}

QWidget *MemberSheet::buildListPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("bsSkinTabSheet3"));
    auto *bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("bsSkinPanel5"));
    auto *barLay = new QHBoxLayout(bar);
    barLay->setContentsMargins(0, 0, 0, 0);

    m_edit2Btn = new QToolButton(bar);
    m_edit2Btn->setObjectName(QStringLiteral("edit2Btn"));
    m_edit2Btn->setToolTip(QStringLiteral("表格读写状态切换"));
    m_edit2Btn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_edit2Btn, &QToolButton::clicked, this, &MemberSheet::edit2BtnClick);
    barLay->addWidget(m_edit2Btn);

    auto *exportBtn = button("bsSkinSpeedButton20", QStringLiteral("导出Excel"), bar);
    connect(exportBtn, &QPushButton::clicked, this, &MemberSheet::bsSkinSpeedButton20Click);
    barLay->addWidget(exportBtn);
    auto *refresh = button("bsSkinSpeedButton21", QStringLiteral("刷新"), bar);
    connect(refresh, &QPushButton::clicked, this, &MemberSheet::bsSkinSpeedButton21Click);
    auto *history = button("bsSkinSpeedButton22", QStringLiteral("购买记录"), bar);
    connect(history, &QPushButton::clicked, this, &MemberSheet::bsSkinSpeedButton22Click);
    barLay->addWidget(refresh);
    barLay->addWidget(history);

    m_memqryEdit = lineEdit("memqryEdit", bar);
    m_memqryEdit->setPlaceholderText(QStringLiteral("卡号/电话/姓名"));
    // Enter in the search box runs the same search as the button.
    connect(m_memqryEdit, &QLineEdit::returnPressed, this, &MemberSheet::memSearchBtnClick);
    auto *search = button("memSearchBtn", QStringLiteral("搜索"), bar);
    // Unlike the other buttons made by button(), this one does not take Enter as a press when it
    // has focus.
    search->setAutoDefault(false);
    connect(search, &QPushButton::clicked, this, &MemberSheet::memSearchBtnClick);
    barLay->addWidget(m_memqryEdit);
    barLay->addWidget(search);

    auto *nav = new QWidget(bar);
    nav->setObjectName(QStringLiteral("bsSkinDBNavigator3"));
    auto *navLay = new QHBoxLayout(nav);
    navLay->setContentsMargins(0, 0, 0, 0);
    navLay->setSpacing(1);
    // One entry per navigator button: its object name, glyph and tooltip. The object name is also
    // the key that navigate() compares against.
    const struct {
        const char *name;
        const char *text;
        const char *hint;
    } navButtons[] = {{"nbFirst", "|◀", "最前"},         {"nbLast", "▶|", "最后"},
                      {"nbInsert", "+", "增加一条记录"}, {"nbDelete", "−", "删除记录"},
                      {"nbPost", "✓", "保存"},           {"nbCancel", "✗", "取消"}};
    for (const auto &b : navButtons) {
        auto *tb = new QPushButton(QString::fromUtf8(b.text), nav);
        tb->setObjectName(QString::fromLatin1(b.name));
        tb->setToolTip(QString::fromUtf8(b.hint));
        tb->setFixedWidth(32);
        const QString which = QString::fromLatin1(b.name);
        // The name is captured by value, so each lambda keeps its own copy after the loop ends.
        connect(tb, &QPushButton::clicked, this, [this, which] { navigate(which); });
        navLay->addWidget(tb);
        if (which == u"nbPost")
            m_postBtn = tb;
    }
    barLay->addWidget(nav);
    barLay->addStretch();

    m_grid = new FooterGrid(page);
    m_grid->setObjectName(QStringLiteral("memberGrid"));
    QTableView *v = m_grid->view();
    v->setToolTip(QStringLiteral("双击查看会员购买记录"));
    // Editing starts on a click in a selected cell, on the edit key or on typing. Double-click is
    // not a trigger, so it stays free for the purchase history.
    v->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                       | QAbstractItemView::AnyKeyPressed);
    v->setItemDelegateForColumn(Email, new LinkDelegate(v));
    m_grid->setModel(m_model);
    for (int c = 0; c < ColumnCount; ++c)
        m_grid->setColumnWidthChars(c, columnWidthChars(c));
    // footerNeedsUpdate can arrive several times in a row, and scheduleFooter folds them into one
    // read of the totals.
    connect(m_grid, &FooterGrid::footerNeedsUpdate, this, &MemberSheet::scheduleFooter);
    connect(m_grid, &FooterGrid::titleClicked, this, &MemberSheet::memberGridTitleButtonClick);
    connect(v, &QTableView::doubleClicked, this, [this] { memberGridDblClick(); });
    // Whatever the model refuses is shown to the user as a warning.
    connect(m_model, &MemberTableModel::refused, this, [](const QString &text) { messages().warn(text); });
    // Leaving a row stores its edits; a refused row keeps the cursor.
    connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Nothing happens when no row is pending or the cursor stays on the pending row.
                // Otherwise the row is submitted, and if that fails the cursor has already moved
                // away. Example: row 4 is pending, the user clicks row 7 and the submit is
                // refused, so the queued call puts the cursor back on row 4.
                const int pending = m_model->pendingRow();
                if (pending < 0 || current.row() == pending || m_model->submitPending())
                    return;
                // Queued so that the current index is not changed from inside the
                // currentRowChanged handler that is running.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Read again when the queued call runs, because by then the row may have
                        // been stored or reverted, which makes the value negative.
                        const int row = m_model->pendingRow();
                        if (row >= 0)
                            m_grid->view()->setCurrentIndex(m_model->index(row, qMax(0, m_grid->view()->currentIndex().column())));
                    },
                    Qt::QueuedConnection);
            });
    // The tool button starts out matching the model's read-only flag.
    setReadOnlyLook();

    auto *lay = new QVBoxLayout(page);
    lay->addWidget(bar);
    lay->addWidget(m_grid, 1);
    return page;
}

QWidget *MemberSheet::buildEntryPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("bsSkinTabSheet1"));
    m_mNoEdit = lineEdit("mNoEdit", page, 20);
    // Card numbers go through UpperCaseValidator; the box holds at most 20 characters.
    m_mNoEdit->setValidator(new UpperCaseValidator(m_mNoEdit));
    m_mNameEdit = lineEdit("mNameEdit", page, 10);
    m_mTelEdit = lineEdit("mTelEdit", page, 30);
    m_yueCbx = comboBox("yueCbx", page, numbers(1, 12), 2);
    m_riCbx = comboBox("riCbx", page, numbers(1, 31), 2);
    m_lunarChk = checkBox("lunarChk", QStringLiteral("农历"), false, page);
    m_mAddrEdit = lineEdit("mAddrEdit", page, 50);
    m_mMailEdit = lineEdit("MmailEdit", page, 30);
    m_mEndtime = dateEdit("mEndtime", page);
    // The discount box starts at "100" and holds at most three characters.
    m_mdiccountEdit = lineEdit("mdiccountEdit", page, 3, QStringLiteral("100"));
    m_mRemarkEdit = lineEdit("mRemarkEdit", page);
    m_mtypeCbx = comboBox("mtypeCbx", page, {}, 20);
    m_mStatus = checkBox("mStatus", QStringLiteral("有效"), true, page);
    auto *save = button("bsSkinButton12", QStringLiteral("录入保存"), page);
    connect(save, &QPushButton::clicked, this, &MemberSheet::bsSkinButton12Click);

    // enterMovesOn is applied to the plain text, check and date controls. The month, day and
    // discount boxes get digitsOnly instead, and the type box and save button get neither.
    for (QWidget *w : {static_cast<QWidget *>(m_mNoEdit), static_cast<QWidget *>(m_mNameEdit),
                       static_cast<QWidget *>(m_mTelEdit), static_cast<QWidget *>(m_lunarChk),
                       static_cast<QWidget *>(m_mAddrEdit), static_cast<QWidget *>(m_mMailEdit),
                       static_cast<QWidget *>(m_mEndtime), static_cast<QWidget *>(m_mRemarkEdit),
                       static_cast<QWidget *>(m_mStatus)})
        enterMovesOn(w);
    digitsOnly(m_yueCbx);
    digitsOnly(m_riCbx);
    digitsOnly(m_mdiccountEdit);
    // These three boxes are watched so that eventFilter can check them when focus leaves them.
    m_mNoEdit->installEventFilter(this);
    m_yueCbx->installEventFilter(this);
    m_riCbx->installEventFilter(this);
    // Tab order follows the form rows from top to bottom and ends on the save button.
    chain({m_mNoEdit, m_mNameEdit, m_mTelEdit, m_yueCbx, m_riCbx, m_lunarChk, m_mAddrEdit, m_mMailEdit, m_mEndtime,
           m_mdiccountEdit, m_mRemarkEdit, m_mtypeCbx, m_mStatus, save});

    auto *birthday = new QHBoxLayout;
    birthday->addWidget(m_yueCbx);
    birthday->addWidget(new QLabel(QStringLiteral("月"), page));
    birthday->addWidget(m_riCbx);
    birthday->addWidget(new QLabel(QStringLiteral("日"), page));
    birthday->addWidget(m_lunarChk);
    birthday->addStretch();
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("会员卡编号："), m_mNoEdit);
    form->addRow(QStringLiteral("姓名："), m_mNameEdit);
    form->addRow(QStringLiteral("电话："), m_mTelEdit);
    form->addRow(QStringLiteral("生日："), birthday);
    form->addRow(QStringLiteral("地址："), m_mAddrEdit);
    form->addRow(QStringLiteral("邮箱："), m_mMailEdit);
    form->addRow(QStringLiteral("有效日期："), m_mEndtime);
    form->addRow(QStringLiteral("折扣："), m_mdiccountEdit);
    form->addRow(QStringLiteral("备注："), m_mRemarkEdit);
    form->addRow(QStringLiteral("类型："), m_mtypeCbx);
    form->addRow(QStringLiteral("状态："), m_mStatus);
    form->addRow(QString(), save);
    return page;
}

QWidget *MemberSheet::buildBatchPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("bsSkinTabSheet2"));
    // The prefix holds at most two characters, goes through UpperCaseValidator and starts as "A".
    m_preEdit = lineEdit("preEdit", page, 2, QStringLiteral("A"));
    m_preEdit->setValidator(new UpperCaseValidator(m_preEdit));
    m_edit2 = lineEdit("Edit2", page, 0, QStringLiteral("1"));
    m_edit3 = lineEdit("Edit3", page, 0, QStringLiteral("90"));
    m_weishuCbx = comboBox("weishuCbx", page, {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                               QStringLiteral("6")}, 2);
    // Index 2 selects "5" as the default number of digits.
    m_weishuCbx->setCurrentIndex(2);
    m_pdisEdit = lineEdit("pdisEdit", page, 3, QStringLiteral("100"));
    m_pendtiem = dateEdit("pendtiem", page);
    m_premaik = lineEdit("premaik", page);
    m_mtypeCbx2 = comboBox("mtypeCbx2", page, {}, 20);
    // Unlike single entry, cards made in a batch start with the status box unticked.
    m_pstatus = checkBox("pstatus", QStringLiteral("有效"), false, page);
    m_exmpLbl = new QLabel(QStringLiteral("例：A0008"), page);
    m_exmpLbl->setObjectName(QStringLiteral("exmpLbl"));
    auto *make = button("cardmakeBtn", QStringLiteral("录入保存到数据库"), page);
    connect(make, &QPushButton::clicked, this, &MemberSheet::cardmakeBtnClick);
    // Changing the prefix or the length redraws the sample card number in m_exmpLbl.
    connect(m_preEdit, &QLineEdit::textChanged, this, &MemberSheet::weishuCbxChange);
    connect(m_weishuCbx, &QComboBox::currentTextChanged, this, &MemberSheet::weishuCbxChange);

    digitsOnly(m_pdisEdit);
    for (QWidget *w : {static_cast<QWidget *>(m_pendtiem), static_cast<QWidget *>(m_premaik),
                       static_cast<QWidget *>(m_pstatus)})
        enterMovesOn(w);
    chain({m_preEdit, m_edit2, m_edit3, m_weishuCbx, m_pdisEdit, m_pendtiem, m_premaik, m_mtypeCbx2, m_pstatus, make});

    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("前缀："), m_preEdit);
    form->addRow(QStringLiteral("起始编号："), m_edit2);
    form->addRow(QStringLiteral("结束编号："), m_edit3);
    auto *length = new QHBoxLayout;
    length->addWidget(m_weishuCbx);
    length->addWidget(m_exmpLbl);
    length->addStretch();
    form->addRow(QStringLiteral("编号位数："), length);
    form->addRow(QStringLiteral("折扣："), m_pdisEdit);
    form->addRow(QStringLiteral("有效日期："), m_pendtiem);
    form->addRow(QStringLiteral("备注："), m_premaik);
    form->addRow(QStringLiteral("类型："), m_mtypeCbx2);
    form->addRow(QStringLiteral("状态："), m_pstatus);
    form->addRow(QString(), make);
    return page;
}

QWidget *MemberSheet::buildTierGroup()
{
    auto *group = new QGroupBox(QStringLiteral("积分与折扣设置"));
    group->setObjectName(QStringLiteral("bsSkinGroupBox1"));
    auto *grid = new QGridLayout(group);
    // The grid has one header row, then tier k on grid row k + 1, then the policy box, hint and
    // save button on rows 5 to 7.
    grid->addWidget(new QLabel(QStringLiteral("积分多少以上"), group), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("折扣率%"), group), 0, 2);
    const char *const rateDefaults[] = {"90", "80", "70", "60"};
    QList<QWidget *> order;
    for (int k = 0; k < 4; ++k) {
        grid->addWidget(new QLabel(QStringLiteral("%1：").arg(k + 1), group), k + 1, 0);
        // The temporary Latin-1 buffer lasts until the end of the full expression, which covers
        // the call that copies it into the object name.
        m_disEdit[k] = lineEdit(QStringLiteral("disEdit%1").arg(k + 1).toLatin1().constData(), group);
        m_disEdit[k]->setValidator(new UpperCaseValidator(m_disEdit[k]));
        // The first rate box takes three characters and the others two. The defaults 90, 80, 70
        // and 60 are shown only until memberSheetShow overwrites them.
        m_disrate[k] = lineEdit(QStringLiteral("disrate%1").arg(k + 1).toLatin1().constData(), group, k == 0 ? 3 : 2,
                                QString::fromLatin1(rateDefaults[k]));
        digitsOnly(m_disrate[k]);
        grid->addWidget(m_disEdit[k], k + 1, 1);
        grid->addWidget(m_disrate[k], k + 1, 2);
        order << m_disEdit[k] << m_disrate[k];
    }
    m_policyChk = checkBox("bsSkinDBCheckRadioBox1", QStringLiteral("启用积分折扣政策"), false, group);
    auto *hint = new QLabel(QStringLiteral("提示：\n设置恰当的折扣可吸引回头客，如果不采用此政策勿选择启用。"), group);
    hint->setObjectName(QStringLiteral("Label34"));
    auto *save = button("bsSkinSpeedButton10", QStringLiteral("保存设置"), group);
    connect(save, &QPushButton::clicked, this, &MemberSheet::bsSkinSpeedButton10Click);
    grid->addWidget(m_policyChk, 5, 1, 1, 2);
    grid->addWidget(hint, 6, 0, 1, 3);
    grid->addWidget(save, 7, 2);
    // Tab order goes down the thresholds and rates pair by pair, then to the policy box and the
    // save button.
    order << m_policyChk << save;
    chain(order);
    return group;
}

void MemberSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events from the window system, such as restoring a minimised window, leave the tab, the
    // list and the tiers as they are.
    if (event->spontaneous())
        return;
    // Each show made by the program opens on the list tab.
    m_memberPage->setCurrentIndex(0);
    // The store may have changed meanwhile (counters, a restore); the
    // search filter stays in force.
    if (!m_model->hasPending())
        reloadList();
    // Tier boxes and the policy box are loaded again on every show made by the program.
    memberSheetShow();
}

void MemberSheet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Edits of the row being worked on are stored when the page is left.
    if (!event->spontaneous())
        leaveEditing();
}

bool MemberSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The event is always passed on afterwards, so the focus change itself goes ahead. The limits
    // are 12 for the month box and 31 for the day box.
    if (isLeaving(event)) {
        if (watched == m_mNoEdit)
            mNoEditExit();
        else if (watched == m_yueCbx)
            monthDayExit(m_yueCbx, 12);
        else if (watched == m_riCbx)
            monthDayExit(m_riCbx, 31);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- member list

void MemberSheet::setReadOnlyLook()
{
    const bool ro = m_model->isReadOnly();
    m_edit2Btn->setText(ro ? QStringLiteral("只读") : QStringLiteral("可编辑"));
    // A no icon means read-only and a yes icon means editable.
    m_edit2Btn->setIcon(style()->standardIcon(ro ? QStyle::SP_DialogNoButton : QStyle::SP_DialogYesButton));
}

void MemberSheet::edit2BtnClick()
{
    // The mode is toggled whatever leaveEditing returns.
    leaveEditing();
    m_model->setReadOnly(!m_model->isReadOnly());
    setReadOnlyLook();
}

bool MemberSheet::leaveEditing()
{
    // Moving the focus off an open cell editor hands its text to the model.
    QWidget *focus = QApplication::focusWidget();
    // The view itself is excluded, so a focused grid with no open editor is left alone.
    if (focus && m_grid->view()->isAncestorOf(focus) && focus != m_grid->view())
        m_grid->view()->setFocus();
    // Callers stop their action when this returns false.
    return m_model->submitPending();
}

void MemberSheet::reloadList()
{
    try {
        // A read failure is only reported. The grid is not cleared here.
        m_model->select();
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("无法读取会员资料：") + e.storeText());
    }
}

void MemberSheet::scheduleFooter()
{
    // Example: three footerNeedsUpdate signals in one pass of the event loop. The first sets the
    // flag and queues the timer, the other two return here, and the totals are read once.
    if (m_footerPending)
        return;
    m_footerPending = true;
    QTimer::singleShot(0, this, [this] {
        m_footerPending = false;
        memberGridUpdateFooter();
    });
}

void MemberSheet::memberGridUpdateFooter()
{
    Totals t;
    try {
        // totals is given only the connection and not the search filter, so the footer sums the
        // whole register.
        t = totals(m_db);
    } catch (const StoreError &) {
        return;  // the footer keeps its last figures
    }
    // Footer cells are addressed by column caption. The card column carries the totals label.
    m_grid->setFooterText(columnCaption(CardId), QStringLiteral("合计:"));
    m_grid->setFooterText(columnCaption(Addup), addupTotalText(t.addup));
    m_grid->setFooterText(columnCaption(BuyTimes), QString::number(t.buyTimes));
    m_grid->setFooterText(columnCaption(Exchange), QString::number(t.exchange));
}

void MemberSheet::memSearchBtnClick()
{
    if (!leaveEditing())
        return;
    try {
        // The text is trimmed first. The filter stays in force until the refresh button clears it.
        m_model->setFilter(searchFilter(m_db, m_memqryEdit->text().trimmed()));
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("无法查询会员：") + e.storeText());
        return;
    }
    reloadList();
    // The box is cleared only after the filter is set; if setting it fails, the text stays for
    // another try.
    m_memqryEdit->clear();
}

void MemberSheet::bsSkinSpeedButton20Click()
{
    if (!leaveEditing())
        return;
    QString name = askExportFile ? askExportFile() : QString();
    if (name.isEmpty())
        return;
    // A name with no suffix gets ".xls", so "members" becomes "members.xls", while "members.csv"
    // keeps its suffix.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".xls");
    // The members in view, as the search left them.
    TDS2Excel excel(m_model);
    try {
        excel.SaveAs(name, true);
    } catch (const ExportError &e) {
        messages().warn(QStringLiteral("导出失败：") + e.text());
        return;
    }
    messages().inform(QStringLiteral("数据已成功导出"));
}

void MemberSheet::bsSkinSpeedButton21Click()
{
    if (!leaveEditing())
        return;
    // An empty filter shows every member again.
    m_model->setFilter({});
    reloadList();
}

void MemberSheet::memberGridTitleButtonClick(int column)
{
    // Only a click on the Status header does anything, and only after pending edits are submitted.
    if (column != Status || !leaveEditing())
        return;
    if (messages().askYesNo(QStringLiteral("是否全部改变状态？"))) {
        try {
            // toggleAllStatus works on the whole register, not just the members in view.
            toggleAllStatus(m_db);
        } catch (const StoreError &e) {
            messages().warn(refusalText(e));
        }
    }
    // The list is reloaded after the question, whether the answer was yes or no.
    reloadList();
}

void MemberSheet::memberGridDblClick()
{
    if (!leaveEditing())
        return;
    const int row = m_grid->view()->currentIndex().row();
    // Guards against an empty grid, where the current row is -1.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const MemberRow &m = m_model->memberAt(row);
    if (m.rowid == 0)
        return;  // a new row not yet stored has no purchases
    const QString card = m.values.at(CardId).toString();
    TmemviewForm form(m_db, card, this);
    // The form is given a heading line built from the card, name, type and Addup values of the
    // row.
    form.setMemberLine(purchaseMemberLine(card, m.values.at(Name).toString(), m.values.at(Mtype).toString(),
                                          m.values.at(Addup)));
    form.exec();
}

// The toolbar button opens the same purchase history as a double-click on the current row.
void MemberSheet::bsSkinSpeedButton22Click()
{
    memberGridDblClick();
}

void MemberSheet::navigate(const QString &which)
{
    QTableView *v = m_grid->view();
    const QModelIndex cur = v->currentIndex();
    // An invalid current index has column -1, so moves use column 0 instead.
    const int col = qMax(0, cur.column());
    const int rows = m_model->rowCount();
    if (which == u"nbFirst" || which == u"nbLast") {
        if (rows > 0)
            v->setCurrentIndex(m_model->index(which == u"nbFirst" ? 0 : rows - 1, col));
    } else if (which == u"nbInsert") {
        if (!leaveEditing())
            return;
        // The new row goes in at the current row's position, or at row 0 when there is no current
        // cell.
        const int row = cur.isValid() ? cur.row() : 0;
        if (m_model->insertRows(row, 1)) {
            v->setCurrentIndex(m_model->index(row, CardId));
            v->setFocus();
            // In read-only mode the new row is selected but no editor is opened on it.
            if (!m_model->isReadOnly())
                v->edit(v->currentIndex());
        }
    } else if (which == u"nbDelete") {
        if (!cur.isValid())
            return;
        // Removal happens only after the user confirms.
        if (messages().askYesNo(QStringLiteral("是否删除当前记录？")))
            m_model->removeRows(cur.row(), 1);
    } else if (which == u"nbPost") {
        leaveEditing();
    } else if (which == u"nbCancel") {
        // The open editor is closed first, so that any text it hands back reaches the model before
        // the revert and not after it.
        QWidget *focus = QApplication::focusWidget();
        if (focus && v->isAncestorOf(focus) && focus != v)
            v->setFocus();
        m_model->revertPending();
    }
}

// ---- member management

void MemberSheet::bsSkinTabSheet4Show()
{
    // The management tab always opens on single entry.
    m_inPage->setCurrentIndex(0);
    QStringList types;
    try {
        types = memberTypes(m_db);
    } catch (const StoreError &) {
        return;  // the lists keep what they offered
    }
    // On a store error or an empty list, both type boxes keep the items they had.
    if (types.isEmpty())
        return;
    for (QComboBox *box : {m_mtypeCbx, m_mtypeCbx2}) {
        box->clear();
        box->addItems(types);
        // After a refill neither box has a selection, so the type stays empty until one is picked
        // or typed.
        box->setCurrentIndex(-1);
    }
}

void MemberSheet::mNoEditExit()
{
    // Runs when focus leaves the card box. An empty card number is not checked.
    const QString card = m_mNoEdit->text().trimmed();
    if (card.isEmpty())
        return;
    bool exists = false;
    try {
        exists = cardExists(m_db, card);
    } catch (const StoreError &) {
        return;  // saving checks again
    }
    if (!exists)
        return;
    messages().warn(QStringLiteral("此会员卡编号已存在！"));
    // The duplicate number is cleared and focus goes back to the card box, so the user types a new
    // one.
    m_mNoEdit->clear();
    m_mNoEdit->setFocus();
}

void MemberSheet::monthDayExit(QComboBox *box, int highest)
{
    bool ok = false;
    const int v = box->currentText().toInt(&ok);
    // A birthday needs a month and a day that exist.
    if (!ok || v < 1 || v > highest)
        box->setCurrentIndex(0);
}

void MemberSheet::bsSkinButton12Click()
{
    const QString card = m_mNoEdit->text().trimmed();
    // An empty card number does nothing and shows no message.
    if (card.isEmpty())
        return;
    NewMember m;
    m.card = card;
    m.fromdate = today();
    m.enddate = m_mEndtime->date();
    // The discount text goes through discountOrFull.
    m.discount = discountOrFull(m_mdiccountEdit->text());
    m.name = m_mNameEdit->text();
    m.tel = m_mTelEdit->text();
    m.birthday = birthdayText(m_yueCbx->currentText(), m_riCbx->currentText());
    m.lunar = m_lunarChk->isChecked();
    m.addr = m_mAddrEdit->text();
    m.email = m_mMailEdit->text();
    m.remark = m_mRemarkEdit->text();
    m.mtype = m_mtypeCbx->currentText();
    m.status = m_mStatus->isChecked();
    try {
        addMember(m_db, m);
    } catch (const StoreError &e) {
        // The entry stays in the boxes to be corrected.
        messages().warn(refusalText(e));
        return;
    }
    // After a save, only these text boxes, the lunar box and the birthday are reset. End date,
    // discount, remark, type and status keep their values for the next card.
    for (QLineEdit *e : {m_mNoEdit, m_mNameEdit, m_mTelEdit, m_mAddrEdit, m_mMailEdit})
        e->clear();
    m_lunarChk->setChecked(false);
    m_yueCbx->setCurrentIndex(0);
    m_riCbx->setCurrentIndex(0);
    m_mNoEdit->setFocus();
    // The list is reloaded only when no grid row is pending.
    if (!m_model->hasPending())
        reloadList();
}

void MemberSheet::weishuCbxChange()
{
    // bounded excludes its upper end, so r is an integer from 1 to 10.
    const int r = int(QRandomGenerator::global()->bounded(1, 11));
    // The length is the trimmed combo text as a number; text that does not parse gives 0.
    m_exmpLbl->setText(exampleCardText(m_preEdit->text(), m_weishuCbx->currentText().trimmed().toInt(), r));
}

void MemberSheet::cardmakeBtnClick()
{
    bool okFirst = false, okLast = false;
    const int first = m_edit2->text().trimmed().toInt(&okFirst);
    const int last = m_edit3->text().trimmed().toInt(&okLast);
    // Both the start and end numbers must parse as integers before any card is made.
    if (!okFirst || !okLast) {
        messages().warn(QStringLiteral("填写不正确，请重新填写。"));
        return;
    }
    Batch b;
    b.prefix = m_preEdit->text();
    b.first = first;
    b.last = last;
    b.length = m_weishuCbx->currentText().trimmed().toInt();
    b.discount = discountOrFull(m_pdisEdit->text());
    b.enddate = m_pendtiem->date();
    b.remark = m_premaik->text();
    b.mtype = m_mtypeCbx2->currentText();
    b.status = m_pstatus->isChecked();
    b.today = today();

    QStringList failed;
    BatchResult r;
    // The wait cursor is restored on both the error path and the success path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Each card that fails to save is added to failed through this callback, and the batch
        // goes on.
        r = makeBatch(m_db, b, [&failed](const QString &card) { failed << card; });
    } catch (const StoreError &e) {
        QApplication::restoreOverrideCursor();
        messages().warn(refusalText(e));
        return;
    }
    QApplication::restoreOverrideCursor();
    // Told after the batch, so that no message box holds the store while
    // the counters wait to record their sales.
    const int kShown = 3;
    // Example: with five failures, three named warnings are shown, then one that says two more
    // failed.
    for (int i = 0; i < failed.size() && i < kShown; ++i)
        messages().warn(QStringLiteral("保存\"") + failed.at(i) + QStringLiteral("\"出错！"));
    if (failed.size() > kShown)
        messages().warn(QStringLiteral("另有%1张卡保存出错！").arg(failed.size() - kShown));
    // When the result lists duplicate numbers, that warning replaces the success message.
    if (!r.duplicate.isEmpty())
        messages().warn(QStringLiteral("编号重复，请重新设置"));
    else
        messages().inform(QStringLiteral("成功批量录入"));
    // The list is reloaded only when at least one card was made and no grid row is pending.
    if (r.made > 0 && !m_model->hasPending())
        reloadList();
}

// ---- points discount tiers

void MemberSheet::memberSheetShow()
{
    QList<Tier> tiers;
    try {
        tiers = loadTiers(m_db);
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("无法读取积分折扣设置：") + e.storeText());
        return;
    }
    // Boxes past the number of stored tiers are left empty. With two tiers, rows 3 and 4 are
    // blank.
    for (int k = 0; k < 4; ++k) {
        m_disEdit[k]->setText(k < tiers.size() ? QString::number(tiers.at(k).jifen) : QString());
        m_disrate[k]->setText(k < tiers.size() ? QString::number(tiers.at(k).rate) : QString());
    }
    // The policy box is set from the pending row, not from loadTiers.
    m_policyChk->setChecked(m_pending->settings.discountPolicy);
}

void MemberSheet::bsSkinSpeedButton10Click()
{
    const QString refused = QStringLiteral("无法设置，请检查是否填写规范");
    QStringList thresholds, rates;
    for (int k = 0; k < 4; ++k) {
        thresholds << m_disEdit[k]->text();
        rates << m_disrate[k]->text();
    }
    // All four rows are passed as text, and tiersFromText decides whether they are usable. An
    // empty result gives the same warning as a store failure.
    const auto tiers = tiersFromText(thresholds, rates);
    if (!tiers) {
        messages().warn(refused);
        return;
    }
    try {
        // The thresholds, rates and the policy box's current state are saved in one call.
        saveTiers(m_db, *tiers, m_policyChk->isChecked());
    } catch (const StoreError &) {
        messages().warn(refused);
        return;
    }
    messages().inform(QStringLiteral("设置保存成功"));
}

}  // namespace backdesk
