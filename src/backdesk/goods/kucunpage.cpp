/*
 * Shows the stock value per goods category in a grid with a totals footer, and opens the low-stock
 * report preview. bsSkinButton4Click reads rows and totals together from stockValuationWithTotals,
 * refills m_rows, then draws the footer from m_totals. The grid's footerNeedsUpdate signal also
 * redraws the footer, but m_filling mutes it during a refill. Every non-spontaneous show
 * recomputes the figures. A StoreError becomes a warning; a failed valuation also empties the rows
 * and totals.
 */
#include "backdesk/goods/kucunpage.h"

#include "backdesk/analysis/ui/previewform.h"
#include "backdesk/analysis/ui/reports.h"
#include "backdesk/goods/stockcore.h"
#include "common/messages.h"
#include "common/moneytext.h"
#include "common/ui/footergrid.h"
#include "store/store.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace backdesk {

namespace {

// The captions also key the footer cells in setFooterText, so their order must match the five
// cells appended per row.
const QStringList kCaptions = {QStringLiteral("商品类别"), QStringLiteral("库存数量"), QStringLiteral("进货价值"),
                               QStringLiteral("预计销售"), QStringLiteral("平均毛利率")};

// Read-only cell; numeric cells are right-aligned.
QStandardItem *cell(const QString &text, bool number)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

// Five columns, one per caption in kCaptions.
kucunSheet::kucunSheet(QWidget *parent) : QWidget(parent), m_rows(new QStandardItemModel(0, 5, this))
{
    setObjectName(QStringLiteral("kucunSheet"));
    m_rows->setHorizontalHeaderLabels(kCaptions);
    bsSkinButton4 = new QPushButton(QStringLiteral("统计库存"));
    bsSkinButton4->setObjectName(QStringLiteral("bsSkinButton4"));
    bsSkinButton8 = new QPushButton(QStringLiteral("低库存报表"));
    bsSkinButton8->setObjectName(QStringLiteral("bsSkinButton8"));
    connect(bsSkinButton4, &QPushButton::clicked, this, &kucunSheet::bsSkinButton4Click);
    connect(bsSkinButton8, &QPushButton::clicked, this, &kucunSheet::bsSkinButton8Click);

    wwDBGrid7 = new FooterGrid;
    wwDBGrid7->setObjectName(QStringLiteral("wwDBGrid7"));
    wwDBGrid7->setModel(m_rows);
    QTableView *view = wwDBGrid7->view();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Widths of the money columns as 16 characters, the margin as 12.
    const int ch = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Column width in widths of the digit zero; the quantity column keeps its default width. With
    // ch = 7, column 2 is 7*16+8 = 120 pixels.
    view->setColumnWidth(0, ch * 24);
    view->setColumnWidth(2, ch * 16 + 8);
    view->setColumnWidth(3, ch * 16 + 8);
    view->setColumnWidth(4, ch * 12 + 8);
    connect(wwDBGrid7, &FooterGrid::footerNeedsUpdate, this, &kucunSheet::wwDBGrid7UpdateFooter);

    auto *strip = new QWidget;
    // Fixed height for the button strip, so the grid takes all the remaining space.
    strip->setFixedHeight(50);
    auto *buttons = new QHBoxLayout(strip);
    buttons->addWidget(bsSkinButton4);
    buttons->addWidget(bsSkinButton8);
    buttons->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(strip);
    lay->addWidget(wwDBGrid7, 1);
}

void kucunSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each programmatic show recounts, so the figures follow any stock changes made since the page
    // was last shown.
    if (!event->spontaneous())
        bsSkinButton4Click();
}

void kucunSheet::bsSkinButton4Click()
{
    QList<goods::ValuationRow> rows;
    try {
        goods::Valuation v = goods::stockValuationWithTotals(store::db());
        rows = std::move(v.rows);
        // The totals come from the same read as the rows, so the footer always matches the listed
        // categories.
        m_totals = v.totals;
    } catch (const StoreError &e) {
        // On failure the totals and rows are emptied, so old figures do not stay on screen beside
        // the warning.
        m_totals = {};
        m_rows->removeRows(0, m_rows->rowCount());
        messages().warn(QStringLiteral("统计库存失败：") + e.storeText());
        return;
    }
    // The footer once for the whole fill, not once per row.
    m_filling = true;
    m_rows->removeRows(0, m_rows->rowCount());
    for (const goods::ValuationRow &r : rows) {
        m_rows->appendRow({cell(r.className, false), cell(QString::number(r.quantity), true),
                           cell(moneyHash(r.cost), true), cell(moneyHash(r.retail), true),
                           cell(goods::marginText(r.marginHundredths), true)});
    }
    m_filling = false;
    // A single explicit footer draw, made after m_filling is cleared so the guard lets it through.
    wwDBGrid7UpdateFooter();
}

void kucunSheet::wwDBGrid7UpdateFooter()
{
    if (m_filling)
        return;
    wwDBGrid7->setFooterText(kCaptions.at(0), QStringLiteral("合计:"));
    const goods::ValuationTotals &t = m_totals;
    // The quantity cell is blank when the totals hold no quantity, which means no category had
    // stock. The money and margin cells are always filled.
    wwDBGrid7->setFooterText(kCaptions.at(1), t.quantity ? QString::number(*t.quantity) : QString());
    wwDBGrid7->setFooterText(kCaptions.at(2), FormatMoney(t.cost));
    wwDBGrid7->setFooterText(kCaptions.at(3), FormatMoney(t.retail));
    wwDBGrid7->setFooterText(kCaptions.at(4), goods::marginFooterText(t.marginHundredths));
}

void kucunSheet::bsSkinButton8Click()
{
    report::Report r;
    try {
        // The report is built in full before the preview opens; a store error warns and opens
        // nothing.
        r = kucunReportFor(store::db());
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("报表生成失败：") + e.storeText());
        return;
    }
    ShowReportPreview(r);
}

}  // namespace backdesk
