/*
 * Three statistics pages over the store: the receipts of one day, the receipts of a date range,
 * and the totals of a year. Each page refreshes itself when the application shows it. The day and
 * range pages refill their operator list, query receipts into a StatTableModel and show them in a
 * FooterGrid with totals in the footer. The year page writes its totals into two labels. The
 * report buttons build a filled report and hand it to ShowReportPreview. Every store call catches
 * StoreError, warns the user and leaves the page as it was.
 */
#include "backdesk/analysis/ui/statisticspages.h"

#include "backdesk/analysis/salesstats.h"
#include "backdesk/analysis/ui/previewform.h"
#include "backdesk/analysis/ui/reports.h"
#include "backdesk/shell/mainform.h"
#include "common/messages.h"
#include "common/moneytext.h"
#include "common/ui/footergrid.h"
#include "store/store.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace backdesk {

namespace {

// A valid fixed date wins. The day page always passes an empty date, so it uses the main window's
// date, or failing that the system date.
QDate pageToday(const QWidget *w, QDate fixed)
{
    if (fixed.isValid())
        return fixed;
    // window() is the top-level ancestor. A page with no TmainForm above it, for example one built
    // without a parent, falls back to the system date.
    if (auto *main = qobject_cast<const TmainForm *>(w->window()))
        return main->today();
    return QDate::currentDate();
}

void storeFailed(const StoreError &e)
{
    messages().warn(QStringLiteral("统计失败：") + e.storeText());
}

QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QComboBox *operatorList(const char *name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    c->setMinimumContentsLength(10);
    return c;
}

// "所有收银员" first, then every operator; the first entry chosen.
void fillOperators(QComboBox *c)
{
    // clear() and addItems() would emit currentIndexChanged, which the day page connects to a
    // requery. Blocking signals avoids a query for each step; the show handlers then query once
    // themselves.
    const QSignalBlocker block(c);
    c->clear();
    c->addItems(analysis::operatorChoices(store::db()));
    c->setCurrentIndex(0);
}

// The grid is read-only and selects one whole row at a time.
FooterGrid *statGrid(const char *name, analysis::StatTableModel *model, QWidget *parent)
{
    auto *g = new FooterGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    // No row numbers: the footer's cells then line up with the columns.
    g->view()->verticalHeader()->hide();
    g->setModel(model);
    g->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    g->view()->horizontalHeader()->setDefaultSectionSize(150);
    return g;
}

QDateEdit *dateBox(const char *name, bool calendar, QWidget *parent)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(calendar);
    if (calendar)
        d->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    return d;
}

}  // namespace

// ---------------------------------------------------------------- daily

RitongjiPage::RitongjiPage(QWidget *parent)
    : QWidget(parent), m_model(new analysis::StatTableModel(this))
{
    setObjectName(QStringLiteral("ritongjisheet"));
    m_date = dateBox("ritongjidate", true, this);
    // The date is set before the connections below are made, so building the page runs no query.
    m_date->setDate(pageToday(this, {}));
    m_seller = operatorList("sellerCbx", this);
    QPushButton *report = button("ritongjiBtn", QStringLiteral("生成详细日报表"), this);
    m_grid = statGrid("wwDBGrid5", m_model, this);

    auto *strip = new QHBoxLayout;
    strip->addWidget(label("Label56", QStringLiteral("选择日期："), this));
    strip->addWidget(m_date);
    strip->addSpacing(16);
    strip->addWidget(label("Label57", QStringLiteral("选择收银员："), this));
    strip->addWidget(m_seller);
    strip->addSpacing(16);
    strip->addWidget(report);
    strip->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(strip);
    lay->addWidget(m_grid, 1);

    // A new date or a new operator requeries the grid at once; this page has no run button.
    connect(m_date, &QDateEdit::dateChanged, this, &RitongjiPage::ritongjidateChange);
    connect(m_seller, &QComboBox::currentIndexChanged, this, &RitongjiPage::ritongjidateChange);
    connect(m_grid, &FooterGrid::footerNeedsUpdate, this, &RitongjiPage::wwDBGrid5UpdateFooter);
    connect(report, &QPushButton::clicked, this, &RitongjiPage::ritongjiBtnClick);
}

void RitongjiPage::setToday(QDate day)
{
    // If the date changes, dateChanged fires and the grid is requeried for the new day.
    m_date->setDate(day);
}

void RitongjiPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, such as restoring a minimised window.
    // Only shows made by the application, such as switching to the page, reload the data.
    if (!e->spontaneous())
        ritongjisheetShow();
}

void RitongjiPage::ritongjisheetShow()
{
    try {
        // If the operator list fails to load, the query below still runs with whatever entry the
        // box holds.
        fillOperators(m_seller);
    } catch (const StoreError &e) {
        storeFailed(e);
    }
    // This is the single query after the blocked refill.
    ritongjidateChange();
}

void RitongjiPage::ritongjidateChange()
{
    try {
        m_model->setTable(analysis::dayReceipts(store::db(), m_date->date(), m_seller->currentText()));
    } catch (const StoreError &e) {
        storeFailed(e);
    }
}

void RitongjiPage::wwDBGrid5UpdateFooter()
{
    // The "合计:" caption is written before the query, so it stays even when the totals fail.
    m_grid->setFooterText(QStringLiteral("会员卡"), QStringLiteral("合计:"));
    try {
        // The footer totals the whole day, whichever operator the grid shows.
        const analysis::Totals t = analysis::dayTotals(store::db(), m_date->date());
        m_grid->setFooterText(QStringLiteral("销售额"), FormatMoney(t.takings));
        m_grid->setFooterText(QStringLiteral("毛利润"), FormatMoney(t.profit));
    } catch (const StoreError &e) {
        storeFailed(e);
    }
}

void RitongjiPage::ritongjiBtnClick()
{
    try {
        // Every operator's receipts, whatever the grid shows.
        ShowReportPreview(dayReportFor(store::db(), m_date->date()));
    } catch (const StoreError &e) {
        storeFailed(e);
    }
}

// ---------------------------------------------------------------- monthly

YuetongjiPage::YuetongjiPage(QWidget *parent)
    : QWidget(parent), m_model(new analysis::StatTableModel(this))
{
    // The range page starts on the current month and refreshes only from its run button. Its dates
    // and operator box have no change signals connected.
    setObjectName(QStringLiteral("yuetongjiSheet"));
    m_from = dateBox("yue_from", false, this);
    m_to = dateBox("yue_to", false, this);
    m_seller = operatorList("ysellerCbx", this);
    QPushButton *run = button("yuetongjiBtn", QStringLiteral("开始统计"), this);
    QPushButton *monthReport = button("bsSkinButton6", QStringLiteral("详细月报表"), this);
    QPushButton *ranking = button("bsSkinButton7", QStringLiteral("月销售排行报表"), this);
    m_grid = statGrid("wwDBGrid6", m_model, this);

    auto *stripBox = new QWidget(this);
    stripBox->setFixedHeight(45);
    auto *strip = new QHBoxLayout(stripBox);
    strip->setContentsMargins(8, 0, 8, 0);
    strip->addWidget(label("Label62", QStringLiteral("按月统计："), this));
    strip->addWidget(m_from);
    strip->addWidget(label("Label63", QStringLiteral("-"), this));
    strip->addWidget(m_to);
    strip->addSpacing(12);
    strip->addWidget(m_seller);
    strip->addWidget(run);
    strip->addSpacing(24);
    strip->addWidget(monthReport);
    strip->addWidget(ranking);
    strip->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(stripBox);
    lay->addWidget(m_grid, 1);

    // Editing the dates or the operator leaves the grid stale until "开始统计" is pressed; the report
    // buttons read the dates directly.
    connect(run, &QPushButton::clicked, this, &YuetongjiPage::yuetongjiBtnClick);
    connect(monthReport, &QPushButton::clicked, this, &YuetongjiPage::bsSkinButton6Click);
    connect(ranking, &QPushButton::clicked, this, &YuetongjiPage::bsSkinButton7Click);
}

void YuetongjiPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        yuetongjiSheetShow();
}

void YuetongjiPage::yuetongjiSheetShow()
{
    // m_today is invalid unless setToday was called, so by default this is the main window's date
    // or the system date.
    const QDate today = pageToday(this, m_today);
    m_from->setDate(QDate(today.year(), today.month(), 1));
    // daysInMonth gives the month's last day: a day in a 30-day month gives a range from day 1 to
    // day 30, and a day in February of a leap year ends the range on day 29.
    m_to->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    try {
        fillOperators(m_seller);
    } catch (const StoreError &e) {
        storeFailed(e);
    }
    // This fills the grid and the footer for the new range.
    yuetongjiBtnClick();
}

void YuetongjiPage::yuetongjiBtnClick()
{
    try {
        analysis::Table t = analysis::rangeReceipts(store::db(), m_from->date(), m_to->date(), m_seller->currentText());
        // The total of the listed rows: it follows the operator filter.
        const Money sum = analysis::columnSum(t, QStringLiteral("销售额"));
        // The sum is taken before t is moved into the model, because t is moved-from afterwards.
        m_model->setTable(std::move(t));
        m_grid->setFooterText(QStringLiteral("流水号"), QStringLiteral("合计:"));
        m_grid->setFooterText(QStringLiteral("销售额"), FormatMoney(sum));
        // The last row is selected only when there is one.
        if (m_model->rowCount() > 0)
            m_grid->view()->selectRow(m_model->rowCount() - 1);
    } catch (const StoreError &e) {
        storeFailed(e);
    }
}

void YuetongjiPage::bsSkinButton6Click()
{
    try {
        // Both reports take the date range only; the operator choice plays no part in them.
        ShowReportPreview(yueReportFor(store::db(), m_from->date(), m_to->date()));
    } catch (const StoreError &e) {
        storeFailed(e);
    }
}

void YuetongjiPage::bsSkinButton7Click()
{
    try {
        ShowReportPreview(paihangReportFor(store::db(), m_from->date(), m_to->date()));
    } catch (const StoreError &e) {
        storeFailed(e);
    }
}

// ---------------------------------------------------------------- yearly

NiantongjiPage::NiantongjiPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("niantongjiSheet"));
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("yearCbx"));
    m_year->setEditable(false);
    // The "this year" entry comes first and is the one chosen at start.
    m_year->addItem(analysis::kThisYear);
    // The years on offer run on to the current one, so that past years stay
    // reachable after the last year of the original list.
    const int last = std::max(2015, QDate::currentDate().year());
    for (int y = 2007; y <= last; ++y)
        m_year->addItem(QString::number(y));
    QPushButton *run = button("niantongjiBtn", QStringLiteral("统计汇总"), this);
    m_total = label("ytotal", QStringLiteral("年销售额："), this);
    m_gain = label("ygainTotal", QStringLiteral("年毛利润："), this);
    QPushButton *report = button("bsSkinButton9", QStringLiteral("详细报表"), this);

    auto *strip = new QHBoxLayout;
    strip->addWidget(label("Label22", QStringLiteral("请选择年份："), this));
    strip->addWidget(m_year);
    strip->addWidget(run);
    strip->addStretch(1);
    QFont big = m_total->font();
    // The totals are shown at one and a half times the label's point size.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    m_total->setFont(big);
    m_gain->setFont(big);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(strip);
    lay->addSpacing(20);
    lay->addWidget(m_total);
    lay->addWidget(m_gain);
    lay->addSpacing(20);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(report);
    bottom->addStretch(1);
    lay->addLayout(bottom);
    lay->addStretch(1);

    connect(run, &QPushButton::clicked, this, &NiantongjiPage::niantongjiBtnClick);
    connect(report, &QPushButton::clicked, this, &NiantongjiPage::bsSkinButton9Click);
}

void NiantongjiPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        niantongjiSheetShow();
}

void NiantongjiPage::niantongjiSheetShow()
{
    // Showing the page recomputes the totals for the year already chosen; the year list itself is
    // not rebuilt.
    niantongjiBtnClick();
}

std::optional<int> NiantongjiPage::chosenYear()
{
    // yearOfEntry turns the chosen text into a year using the page's date. If it gives none, the
    // user is warned and the callers stop.
    const std::optional<int> y = analysis::yearOfEntry(m_year->currentText(), pageToday(this, m_today));
    if (!y)
        messages().warn(analysis::kYearError);
    return y;
}

void NiantongjiPage::niantongjiBtnClick()
{
    const std::optional<int> y = chosenYear();
    if (!y)
        return;
    try {
        const analysis::Totals t = analysis::yearTotals(store::db(), *y);
        // The whole label text is replaced, caption included, with the amount in two decimals
        // followed by "元".
        m_total->setText(QStringLiteral("年销售额:") + t.takings.toPlain(2) + QStringLiteral("元"));
        m_gain->setText(QStringLiteral("年毛利润:") + t.profit.toPlain(2) + QStringLiteral("元"));
    } catch (const StoreError &e) {
        storeFailed(e);
    }
}

void NiantongjiPage::bsSkinButton9Click()
{
    const std::optional<int> y = chosenYear();
    if (!y)
        return;
    try {
        ShowReportPreview(nianReportFor(store::db(), *y));
    } catch (const StoreError &e) {
        storeFailed(e);
    }
}

}  // namespace backdesk
