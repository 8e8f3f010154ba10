/*
 * Builds the back office's two people pages. SellerPage handles sign-in accounts and SalesPage
 * handles salespersons; each is a read-only table over its own model, beside an edit box with
 * save, add and delete buttons. Rows come from the people.cpp functions on store::db(). Every save
 * or delete writes through those functions, then reloads the whole model and reselects a row.
 * OperatorModel can carry one unsaved account as an extra last row, which choosing any other row
 * discards; SalesPage marks add mode only by the text of its number label. StoreError failures
 * become warnings through messages().
 */
#include "backdesk/shell/peoplepage.h"

#include "backdesk/shell/mainform.h"
#include "common/messages.h"
#include "common/moneytext.h"
#include "store/store.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace backdesk {

namespace {

const QString kSavedText = QStringLiteral("修改保存成功。");
const QString kEnterName = QStringLiteral("请输入用户名：");
const QString kNameLabel = QStringLiteral("用户名：");
// SalesPage compares its number label with this text to decide whether a save adds a salesperson,
// so the label's text is part of the page's state.
const QString kEnterNumber = QStringLiteral("请输入代码：");
const QString kNumberLabel = QStringLiteral("代码：");

// Whole-row, single selection with editing off, so the current row alone decides what the edit box
// shows.
QTableView *readOnlyGrid(const char *name, QAbstractItemModel *model, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setHighlightSections(false);
    return grid;
}

// Not auto-default, so inside a dialog, focusing one of these never makes it the button Enter
// presses; Enter is wired through returnPressed instead.
QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Unique maps to the duplicate text. A Constraint error whose text starts with "empty", as
// saveOperator raises for a blank name, maps to the empty text. Anything else is shown as the
// store's own text after 保存失败.
QString saveErrorText(const StoreError &e, const QString &emptyText, const QString &duplicateText)
{
    if (e.kind() == StoreError::Kind::Unique)
        return duplicateText;
    if (e.kind() == StoreError::Kind::Constraint && e.storeText().startsWith(QStringLiteral("empty")))
        return emptyText;
    return QStringLiteral("保存失败：") + e.storeText();
}

QDate pageToday(const QWidget *w)
{
    // Inside the main form, that form's notion of today is used; a page shown anywhere else falls
    // back to the system date.
    if (auto *main = qobject_cast<const TmainForm *>(w->window()))
        return main->today();
    return QDate::currentDate();
}

}  // namespace

// ---------------------------------------------------------------- operator model

void OperatorModel::setOperators(const QList<Operator> &rows)
{
    // A reset also drops any unsaved row, so after a reload only stored accounts remain.
    beginResetModel();
    m_rows = rows;
    m_new = false;
    endResetModel();
}

void OperatorModel::appendNew()
{
    // At most one unsaved row exists. It sits at index m_rows.size(), after every stored row, and
    // has no Operator behind it.
    if (m_new)
        return;
    beginInsertRows({}, m_rows.size(), m_rows.size());
    m_new = true;
    endInsertRows();
}

void OperatorModel::dropNew()
{
    if (!m_new)
        return;
    beginRemoveRows({}, m_rows.size(), m_rows.size());
    m_new = false;
    endRemoveRows();
}

const Operator *OperatorModel::at(int row) const
{
    // Returns null both for a row out of range (including -1 for no selection) and for the unsaved
    // row, which lies one past m_rows.
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

int OperatorModel::rowOf(qint64 id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return i;
    }
    return -1;
}

int OperatorModel::adminCount() const
{
    // Counts only the rows as last loaded, so changes made by another back office appear only
    // after a reload; deleteOperator checks the store again.
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Operator &o) { return o.admin; }));
}

int OperatorModel::rowCount(const QModelIndex &parent) const
{
    // The table has no children, so a valid parent has no rows; the unsaved row adds one.
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_new ? 1 : 0);
}

int OperatorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OperatorModel::data(const QModelIndex &index, int role) const
{
    const Operator *o = at(index.row());
    if (!index.isValid() || (!o && !isNew(index.row())))
        return {};
    // The unsaved row is drawn from a default Operator, which gives an empty name and an unchecked
    // box.
    const Operator blank;
    const Operator &row = o ? *o : blank;
    if (index.column() == Name && role == Qt::DisplayRole)
        return row.name;
    // The admin column shows only a check box, with no text.
    if (index.column() == Admin && role == Qt::CheckStateRole)
        return row.admin ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant OperatorModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Every section other than Name gets the admin title.
    return section == Name ? QStringLiteral("收银员") : QStringLiteral("后台管理权限");
}

// ---------------------------------------------------------------- operator page

SellerPage::SellerPage(QWidget *parent) : QWidget(parent), m_model(new OperatorModel(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(label("Label71", QStringLiteral("收银人员："), this));
    auto *row = new QHBoxLayout;
    outer->addLayout(row, 1);

    m_grid = readOnlyGrid("wwDBGrid4", m_model, this);
    // Widths scale with the font's digit width. Example: an 8-pixel '0' gives each column 104
    // pixels and the grid 240, leaving 32 for the frame and scroll bar.
    const int charWidth = m_grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    m_grid->setColumnWidth(OperatorModel::Name, charWidth * 10 + 24);
    m_grid->setColumnWidth(OperatorModel::Admin, charWidth * 10 + 24);
    m_grid->setFixedWidth(charWidth * 20 + 80);
    row->addWidget(m_grid);
    // Connected after setModel, because setModel replaces the selection model. Every change of
    // current row refreshes the edit box.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &SellerPage::wwDBGrid4RowChanged);

    auto *box = new QGroupBox(QStringLiteral("用户管理"), this);
    box->setObjectName(QStringLiteral("bsSkinGroupBox2"));
    auto *grid = new QGridLayout(box);
    m_nameLbl = label("sellerinputLbl", kNameLabel, box);
    m_name = new QLineEdit(box);
    m_name->setObjectName(QStringLiteral("sellerEdit"));
    m_name->setMaxLength(10);
    // Enabled only while adding, so an existing account is saved under the name it already has.
    m_name->setEnabled(false);
    m_pass = new QLineEdit(box);
    m_pass->setObjectName(QStringLiteral("passEdit"));
    m_pass->setEchoMode(QLineEdit::Password);
    m_pass2 = new QLineEdit(box);
    m_pass2->setObjectName(QStringLiteral("pass2Edit"));
    m_pass2->setEchoMode(QLineEdit::Password);
    m_admin = new QComboBox(box);
    m_admin->setObjectName(QStringLiteral("adminCbx"));
    // Index 1 means administrator; save reads it as currentIndex() == 1.
    m_admin->addItems({QStringLiteral("否"), QStringLiteral("是")});
    grid->addWidget(m_nameLbl, 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(label("Label13", QStringLiteral("密码："), box), 1, 0);
    grid->addWidget(m_pass, 1, 1);
    grid->addWidget(label("Label15", QStringLiteral("密码确认："), box), 2, 0);
    grid->addWidget(m_pass2, 2, 1);
    grid->addWidget(label("Label16", QStringLiteral("后台管理权限："), box), 3, 0);
    grid->addWidget(m_admin, 3, 1);
    auto *buttons = new QHBoxLayout;
    auto *save = button("bsSkinSpeedButton1", QStringLiteral("保存修改"), box);
    auto *add = button("bsSkinSpeedButton2", QStringLiteral("增加用户"), box);
    auto *del = button("bsSkinSpeedButton3", QStringLiteral("删除"), box);
    connect(save, &QPushButton::clicked, this, &SellerPage::bsSkinSpeedButton1Click);
    connect(add, &QPushButton::clicked, this, &SellerPage::bsSkinSpeedButton2Click);
    connect(del, &QPushButton::clicked, this, &SellerPage::bsSkinSpeedButton3Click);
    buttons->addWidget(save);
    buttons->addWidget(add);
    buttons->addWidget(del);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // Enter in a box moves on, as through a form; in the confirmation it saves.
    connect(m_name, &QLineEdit::returnPressed, m_pass, qOverload<>(&QWidget::setFocus));
    connect(m_pass, &QLineEdit::returnPressed, m_pass2, qOverload<>(&QWidget::setFocus));
    connect(m_pass2, &QLineEdit::returnPressed, this, &SellerPage::bsSkinSpeedButton1Click);
    row->addWidget(box, 0, Qt::AlignTop);
    row->addStretch(1);
}

void SellerPage::showEvent(QShowEvent *e)
{
    const int r = currentRow();
    const Operator *o = m_model->at(r);
    // Reloads on every show to pick up changes made elsewhere, keeping the selected account by its
    // id. An unsaved row has no id, so the first row is chosen instead.
    reload(o ? std::optional<qint64>(o->id) : std::nullopt);
    QWidget::showEvent(e);
}

int SellerPage::currentRow() const
{
    return m_grid->selectionModel()->currentIndex().row();
}

void SellerPage::reload(std::optional<qint64> select)
{
    QList<Operator> rows;
    try {
        rows = listOperators(store::db());
    } catch (const StoreError &e) {
        // On a read error the model is emptied, because rows stays empty.
        messages().warn(QStringLiteral("读取帐号出错：") + e.storeText());
    }
    m_model->setOperators(rows);
    // Selects the requested account, else the first row. With no rows nothing can be selected, so
    // the edit box is refreshed directly to clear it.
    int r = select ? m_model->rowOf(*select) : -1;
    if (r < 0 && m_model->rowCount() > 0)
        r = 0;
    if (r >= 0)
        m_grid->setCurrentIndex(m_model->index(r, 0));
    else
        wwDBGrid4RowChanged();
}

void SellerPage::wwDBGrid4RowChanged()
{
    const int r = currentRow();
    // An account being added and not saved is dropped when another row is chosen.
    if (m_model->hasNew() && !m_model->isNew(r))
        m_model->dropNew();
    const Operator *o = m_model->at(r);
    // Every row change leaves add mode: the name box is locked and its label reset.
    m_name->setEnabled(false);
    m_nameLbl->setText(kNameLabel);
    m_name->setText(o ? o->name : QString());
    const bool admin = o && o->admin;
    m_admin->setCurrentIndex(admin ? 1 : 0);
    // An administrator's combo is locked at 是, in line with saveOperator, which never takes the
    // right away.
    m_admin->setEnabled(!admin);
    // The password boxes are always cleared, so saving without retyping keeps the stored password.
    m_pass->clear();
    m_pass2->clear();
}

void SellerPage::bsSkinSpeedButton2Click()
{
    // Pressing again while an unsaved row exists only refocuses the name box.
    if (!m_model->hasNew()) {
        m_model->appendNew();
        // Selecting the new row fires wwDBGrid4RowChanged, which locks the name box and resets its
        // label. Enabling and relabelling must therefore come after this line.
        m_grid->setCurrentIndex(m_model->index(m_model->rowCount() - 1, 0));
    }
    m_name->setEnabled(true);
    m_name->setFocus();
    m_nameLbl->setText(kEnterName);
}

void SellerPage::bsSkinSpeedButton1Click()
{
    const int r = currentRow();
    const bool adding = m_model->isNew(r);
    const Operator *o = m_model->at(r);
    // With nothing selected and no add in progress, there is nothing to save.
    if (!adding && !o)
        return;
    std::optional<QString> password;
    // An empty password box means no password change; for a new account, saveOperator then stores
    // the hash of the empty password.
    if (!m_pass->text().isEmpty()) {
        if (m_pass->text() != m_pass2->text()) {
            messages().warn(QStringLiteral("密码不一致，请重新输入。"));
            m_pass->clear();
            m_pass2->clear();
            m_pass->setFocus();
            return;
        }
        password = m_pass->text();
    }
    qint64 id = 0;
    try {
        // o is non-null whenever adding is false, by the check above.
        id = saveOperator(store::db(), adding ? std::nullopt : std::optional<qint64>(o->id), m_name->text(),
                          m_admin->currentIndex() == 1, password);
    } catch (const StoreError &e) {
        messages().warn(saveErrorText(e, QStringLiteral("请输入用户名。"), QStringLiteral("用户名已存在，请换一个用户名。")));
        return;
    }
    messages().inform(kSavedText);
    // Reloading resets the model, which also removes the unsaved row, and selects the saved
    // account by its returned id. An id of 0 finds no row, so the first row is selected.
    reload(id);
}

void SellerPage::bsSkinSpeedButton3Click()
{
    const int r = currentRow();
    if (m_model->isNew(r)) {
        // Not stored yet: dropping it is all there is to delete.
        m_grid->setCurrentIndex(m_model->index(qMax(0, r - 1), 0));
        // Example: with three stored rows and the unsaved row at index 3, index 2 is selected, and
        // wwDBGrid4RowChanged has already dropped the unsaved row. With no stored rows, index 0 is
        // the unsaved row itself, and this call removes it.
        m_model->dropNew();
        // Refreshes the box for whatever row is current now, clearing it when no row is left.
        wwDBGrid4RowChanged();
        return;
    }
    const Operator *o = m_model->at(r);
    if (!o)
        return;
    const QString lastAdmin = QStringLiteral("系统只有一个管理员账户，不能删除！");
    // First checked against the loaded rows to spare the question; deleteOperator checks the store
    // again.
    if (o->admin && m_model->adminCount() <= 1) {
        messages().warn(lastAdmin);
        return;
    }
    const qint64 id = o->id;
    if (!messages().askYesNo(QStringLiteral("是否确认删除收银员：") + o->name))
        return;
    try {
        // Checked again in the store: another back office may have deleted one meanwhile.
        if (deleteOperator(store::db(), id) == DeleteResult::LastAdministrator)
            messages().warn(lastAdmin);
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("删除失败：") + e.storeText());
    }
    // Without an id, reload selects the first row.
    reload();
}

// ---------------------------------------------------------------- salesperson model

void SalesModel::setRows(const QList<Salesperson> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

const Salesperson *SalesModel::at(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

int SalesModel::rowOf(qint64 id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return i;
    }
    return -1;
}

int SalesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SalesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SalesModel::data(const QModelIndex &index, int role) const
{
    const Salesperson *s = at(index.row());
    if (!s)
        return {};
    // For the two money columns, UserRole gives the raw amount while DisplayRole gives the yuan
    // text; both are right-aligned.
    const bool money = index.column() == Amount || index.column() == Month;
    if (role == Qt::TextAlignmentRole && money)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::UserRole && money)
        return (index.column() == Amount ? s->amount : s->monthTotal).raw();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Number:
        return s->number;
    case Name:
        return s->name;
    case Amount:
        return moneyYuan(s->amount);
    case Month:
        return moneyYuan(s->monthTotal);
    case Remark:
        return s->remark;
    }
    return {};
}

QVariant SalesModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by column number, so the titles must stay in the order of the column enumeration.
    static const char16_t *const titles[] = {u"代码", u"姓名", u"累计销售", u"本月销售额", u"备注"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QVariant();
}

// ---------------------------------------------------------------- salesperson page

SalesPage::SalesPage(QWidget *parent) : QWidget(parent), m_model(new SalesModel(this))
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(label("Label68", QStringLiteral("销售人员："), this));
    top->addStretch(1);
    top->addWidget(label("Label69", QStringLiteral("月份："), this));
    m_month = new QDateEdit(this);
    m_month->setObjectName(QStringLiteral("salesMonth"));
    m_month->setDisplayFormat(QStringLiteral("yyyy-MM"));
    m_month->setCalendarPopup(false);
    // Replaced by the page's today each time the page is shown.
    m_month->setDate(QDate::currentDate());
    connect(m_month, &QDateEdit::dateChanged, this, &SalesPage::salesMonthChange);
    top->addWidget(m_month);
    outer->addLayout(top);

    auto *row = new QHBoxLayout;
    outer->addLayout(row, 1);
    m_grid = readOnlyGrid("DBGrid2", m_model, this);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(SalesModel::Amount, 110);
    m_grid->setColumnWidth(SalesModel::Month, 110);
    // Only a click or an activation fills the edit box; selecting a row in reload does not.
    connect(m_grid, &QTableView::clicked, this, &SalesPage::DBGrid2CellClick);
    connect(m_grid, &QTableView::activated, this, &SalesPage::DBGrid2CellClick);
    row->addWidget(m_grid, 1);

    auto *box = new QGroupBox(QStringLiteral("销售人员管理"), this);
    box->setObjectName(QStringLiteral("bsSkinGroupBox3"));
    auto *grid = new QGridLayout(box);
    m_noLbl = label("salesLbl", kNumberLabel, box);
    m_no = new QLineEdit(box);
    m_no->setObjectName(QStringLiteral("salesNoEdit"));
    m_no->setMaxLength(8);
    // Enabled only in add mode, so an existing salesperson is saved with the number shown.
    m_no->setEnabled(false);
    m_name = new QLineEdit(box);
    m_name->setObjectName(QStringLiteral("SalesNameEdit"));
    m_name->setMaxLength(16);
    grid->addWidget(m_noLbl, 0, 0);
    grid->addWidget(m_no, 0, 1);
    grid->addWidget(label("Label73", QStringLiteral("姓名："), box), 1, 0);
    grid->addWidget(m_name, 1, 1);
    auto *buttons = new QHBoxLayout;
    auto *save = button("bsSkinSpeedButton17", QStringLiteral("保存修改"), box);
    auto *add = button("bsSkinSpeedButton18", QStringLiteral("增加销售员"), box);
    auto *del = button("bsSkinSpeedButton19", QStringLiteral("删除"), box);
    connect(save, &QPushButton::clicked, this, &SalesPage::bsSkinSpeedButton17Click);
    connect(add, &QPushButton::clicked, this, &SalesPage::bsSkinSpeedButton18Click);
    connect(del, &QPushButton::clicked, this, &SalesPage::bsSkinSpeedButton19Click);
    buttons->addWidget(save);
    buttons->addWidget(add);
    buttons->addWidget(del);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(m_no, &QLineEdit::returnPressed, m_name, qOverload<>(&QWidget::setFocus));
    connect(m_name, &QLineEdit::returnPressed, this, &SalesPage::bsSkinSpeedButton17Click);
    row->addWidget(box, 0, Qt::AlignTop);
}

void SalesPage::showEvent(QShowEvent *e)
{
    {
        // The signal is blocked so that setting the date does not start a reload through
        // salesMonthChange before the one below.
        const QSignalBlocker quiet(m_month);
        m_month->setDate(pageToday(this));
    }
    reload();
    QWidget::showEvent(e);
}

void SalesPage::reload()
{
    // Keeps the position, not the id. Example: with five rows and the last one selected, a reload
    // that gives four rows selects row 3; no prior selection (-1) gives row 0.
    const int r = m_grid->currentIndex().row();
    try {
        m_model->setRows(listSalespersons(store::db(), m_month->date()));
    } catch (const StoreError &e) {
        // A failed read empties the table rather than leaving rows from the previous load.
        m_model->setRows({});
        messages().warn(QStringLiteral("读取销售人员出错：") + e.storeText());
    }
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(qBound(0, r, m_model->rowCount() - 1), 0));
}

void SalesPage::salesMonthChange()
{
    reload();
}

void SalesPage::DBGrid2CellClick(const QModelIndex &index)
{
    const Salesperson *s = m_model->at(index.row());
    if (!s)
        return;
    // A click leaves add mode by resetting the label that marks it.
    m_no->setEnabled(false);
    m_noLbl->setText(kNumberLabel);
    m_no->setText(s->number);
    m_name->setText(s->name);
}

void SalesPage::bsSkinSpeedButton18Click()
{
    // Only the lock and the label change; the boxes keep their text until typed over.
    m_no->setEnabled(true);
    m_no->setFocus();
    m_noLbl->setText(kEnterNumber);
}

void SalesPage::bsSkinSpeedButton17Click()
{
    // With no number, nothing is saved and nothing is said. A save clears and locks the number
    // box, so a second save does nothing until a row is clicked or 增加销售员 is pressed.
    if (m_no->text().isEmpty())
        return;
    // Add mode is read from the label text, which 增加销售员 sets and a row click resets.
    const bool adding = m_noLbl->text() == kEnterNumber;
    const Salesperson *current = m_model->at(m_grid->currentIndex().row());
    if (!adding && !current)
        return;
    qint64 id = 0;
    try {
        id = saveSalesperson(store::db(), adding ? std::nullopt : std::optional<qint64>(current->id), m_no->text(),
                             m_name->text());
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("保存失败：") + e.storeText());
        return;
    }
    messages().inform(kSavedText);
    m_no->clear();
    m_no->setEnabled(false);
    m_name->clear();
    reload();
    // reload reselects by position, so the saved row is then selected by its id.
    const int r = m_model->rowOf(id);
    if (r >= 0)
        m_grid->setCurrentIndex(m_model->index(r, 0));
}

void SalesPage::bsSkinSpeedButton19Click()
{
    const Salesperson *s = m_model->at(m_grid->currentIndex().row());
    if (!s)
        return;
    // The question names the row that is deleted.
    const qint64 id = s->id;
    if (!messages().askYesNo(QStringLiteral("是否确认删除销售人员：") + s->name))
        return;
    try {
        deleteSalesperson(store::db(), id);
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("删除失败：") + e.storeText());
    }
    // Reloads after a failure too, so the table matches the store.
    reload();
}

}  // namespace backdesk
