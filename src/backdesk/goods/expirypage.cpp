/*
 * Shows the goods returned by nearExpiryGoods in a read-only model, colours expired and near rows
 * differently, and totals stock and cost in a footer grid. The first show by the application loads
 * the stored near-days setting into the spin box, and every such show runs the query again. The
 * model is the shared state: print and export read the rows back from it instead of querying
 * again. The cost value column keeps the raw money amount under Qt::UserRole, so footer totals and
 * the report sum exact amounts rather than formatted text.
 */
#include "backdesk/goods/expirypage.h"

#include "backdesk/analysis/tds2excel.h"
#include "backdesk/analysis/ui/previewform.h"
#include "backdesk/goods/expirylist.h"
#include "common/expiry.h"
#include "common/messages.h"
#include "common/moneytext.h"
#include "common/ui/footergrid.h"
#include "store/store.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace backdesk {

namespace {

// Order of the model's columns. kCaptions and the widths table are indexed by these values, so all
// three must stay in the same order. ColCount is the number of columns.
enum Col { State, Barcode, GoodsNo, Name, Size, Pihao, Expiry, DaysLeft, Stock, Loose, Cost, CostValue, ColCount };

const QStringList kCaptions = {QStringLiteral("状态"),   QStringLiteral("条码"),     QStringLiteral("货号"),
                               QStringLiteral("品名"),   QStringLiteral("规格"),     QStringLiteral("批号"),
                               QStringLiteral("有效期至"), QStringLiteral("剩余天数"), QStringLiteral("库存数量"),
                               QStringLiteral("拆零数量"), QStringLiteral("进价"),     QStringLiteral("成本金额")};

// Returns a non-editable item that holds the value for display, with number cells right-aligned.
// The model owns the item once it is appended.
QStandardItem *cell(const QVariant &value, bool number = false)
{
    auto *item = new QStandardItem;
    item->setData(value, Qt::DisplayRole);
    item->setEditable(false);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

// Drops every connection from any child object to this page, including the editingFinished lambda
// and the button clicks.
expirySheet::~expirySheet()
{
    // The days box gives up the focus as ~QWidget destroys it, after this
    // part of the page is gone.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

expirySheet::expirySheet(QWidget *parent) : QWidget(parent), m_rows(new QStandardItemModel(0, ColCount, this))
{
    setObjectName(QStringLiteral("expirySheet"));
    m_rows->setHorizontalHeaderLabels(kCaptions);

    // Allowed range is 0 to kMaxNearDays. The 60 is only a starting value until showEvent loads
    // the stored setting.
    m_days = new QSpinBox;
    m_days->setObjectName(QStringLiteral("nearDaysSpin"));
    m_days->setRange(0, expiry::kMaxNearDays);
    m_days->setValue(60);
    m_days->setAlignment(Qt::AlignRight);
    m_query = new QPushButton(QStringLiteral("查询"));
    m_query->setObjectName(QStringLiteral("queryBtn"));
    m_print = new QPushButton(QStringLiteral("打印"));
    m_print->setObjectName(QStringLiteral("printBtn"));
    m_export = new QPushButton(QStringLiteral("导出Excel"));
    m_export->setObjectName(QStringLiteral("exportBtn"));
    for (QPushButton *b : {m_query, m_print, m_export})
        b->setAutoDefault(true);
    connect(m_query, &QPushButton::clicked, this, &expirySheet::queryBtnClick);
    connect(m_print, &QPushButton::clicked, this, &expirySheet::printBtnClick);
    connect(m_export, &QPushButton::clicked, this, &expirySheet::exportBtnClick);
    // editingFinished also fires when the box loses focus. The hasFocus check means only Enter
    // pressed in the box reruns the query, not a click elsewhere.
    connect(m_days, &QSpinBox::editingFinished, this, [this] {
        if (m_days->hasFocus())
            queryBtnClick();
    });

    m_grid = new FooterGrid;
    m_grid->setObjectName(QStringLiteral("expiryGrid"));
    m_grid->setModel(m_rows);
    QTableView *view = m_grid->view();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Widths are counted in digit widths of the view's font, plus 8 pixels. With a 7-pixel '0',
    // Name at 22 digits is 162 pixels wide.
    const int ch = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {7, 14, 6, 22, 10, 9, 11, 8, 8, 8, 10, 12};
    for (int c = 0; c < ColCount; ++c)
        view->setColumnWidth(c, ch * widths[c] + 8);
    // FooterGrid asks for new totals through footerNeedsUpdate. queryBtnClick also calls
    // updateFooter directly after it refills the model.
    connect(m_grid, &FooterGrid::footerNeedsUpdate, this, &expirySheet::updateFooter);

    auto *strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("已过期及")));
    strip->addWidget(m_days);
    strip->addWidget(new QLabel(QStringLiteral("天内到期、仍有库存的药品")));
    strip->addSpacing(12);
    strip->addWidget(m_query);
    strip->addWidget(m_print);
    strip->addWidget(m_export);
    strip->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addLayout(strip);
    lay->addWidget(m_grid, 1);

    askExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出Excel"), QStringLiteral("近效期药品.xls"),
                                            QStringLiteral("Excel电子表格 (*.xls)"));
    };
}

// A date set through setFixedToday takes priority over the clock, so the days-left numbers stay
// the same from run to run.
QDate expirySheet::today() const
{
    return m_fixedToday.isValid() ? m_fixedToday : QDate::currentDate();
}

void expirySheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events from the window system, such as restoring a minimized window, leave the current
    // list as it is.
    if (event->spontaneous())
        return;
    // The shop's window is the starting point; the page may look further.
    if (!m_settingsRead) {
        // If the setting cannot be read, m_settingsRead stays false, so the next show tries again.
        // Until then the spin box keeps its current value.
        try {
            m_days->setValue(expiry::load(store::db()).nearDays);
            m_settingsRead = true;
        } catch (const StoreError &) {
        }
    }
    // The query runs on every show by the application. Focus then goes to the days box, so
    // pressing Enter there reruns it.
    queryBtnClick();
    m_days->setFocus();
}

void expirySheet::queryBtnClick()
{
    QList<goods::ExpiryRow> rows;
    const QDate day = today();
    try {
        rows = goods::nearExpiryGoods(store::db(), day, m_days->value());
    } catch (const StoreError &e) {
        // On a store error the previous rows are removed, so no list is left standing for a query
        // that failed.
        m_rows->removeRows(0, m_rows->rowCount());
        messages().warn(QStringLiteral("查询近效期药品失败：") + e.storeText());
        return;
    }
    // The day of the last successful query. The report title uses it instead of today(), so a
    // report printed after midnight still names the day the rows were counted from.
    m_listedFor = day;
    m_rows->removeRows(0, m_rows->rowCount());
    const QBrush expired(QColor(255, 190, 190));
    const QBrush near(QColor(255, 236, 170));
    for (const goods::ExpiryRow &r : rows) {
        QList<QStandardItem *> items = {
            cell(r.daysLeft < 0 ? QStringLiteral("已过期") : QStringLiteral("近效期")),
            cell(r.barcode), cell(r.goodsNo), cell(r.name), cell(r.size), cell(r.pihao),
            cell(r.youxiaoqi.toString(QStringLiteral("yyyy-MM-dd"))), cell(r.daysLeft, true),
            cell(r.bamount, true), cell(r.samount, true), cell(moneyHash(r.costPrice), true),
            cell(moneyHash(r.costValue), true)};
        for (QStandardItem *i : items)
            i->setBackground(r.daysLeft < 0 ? expired : near);
        // The raw money amount stored here is what updateFooter and expiryReport add up. The
        // displayed text comes from moneyHash and is never parsed back.
        items.at(CostValue)->setData(QVariant::fromValue(r.costValue.raw()), Qt::UserRole);
        m_rows->appendRow(items);
    }
    updateFooter();
}

// Recomputes the totals from the model: the row count under Name, the whole-unit stock under
// Stock, and the sum of raw cost values under CostValue. Loose units are not totalled. Each footer
// text is addressed by its column caption.
void expirySheet::updateFooter()
{
    qint64 stock = 0;
    Money value;
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        stock += m_rows->index(r, Stock).data().toLongLong();
        value += Money::fromRaw(m_rows->index(r, CostValue).data(Qt::UserRole).toLongLong());
    }
    m_grid->setFooterText(kCaptions.at(Name), QStringLiteral("合计：%1种").arg(m_rows->rowCount()));
    m_grid->setFooterText(kCaptions.at(Stock), QString::number(stock));
    m_grid->setFooterText(kCaptions.at(CostValue), FormatMoney(value));
}

// Builds the report from the rows now in the model. Each grid row becomes one master row, read
// from the display role, except costvalue, which is taken from UserRole. The summary line counts
// the rows and sums costvalue.
report::Report expirySheet::expiryReport() const
{
    using namespace report;
    Report r;
    r.name = QStringLiteral("expiryReport");
    r.title = QStringLiteral("近效期药品报表");
    r.titlePointSize = 12;
    // The title pairs m_listedFor with the spin box's current value at print time.
    Box right = textBox(120, 60, QStringLiteral("%1 起 %2 天内").arg(m_listedFor.toString(QStringLiteral("yyyy-MM-dd")))
                                     .arg(m_days->value()),
                        Qt::AlignRight);
    r.titleRight = right;
    r.pageHeader = {headLine({textBox(0, 24, QStringLiteral("有效期至")), textBox(24, 16, QStringLiteral("剩余天数")),
                              textBox(40, 56, QStringLiteral("品名")), textBox(96, 26, QStringLiteral("批号")),
                              textBox(122, 18, QStringLiteral("库存数量")), textBox(140, 16, QStringLiteral("拆零")),
                              textBox(156, 24, QStringLiteral("成本金额"))})};
    Line data;
    data.boxes = {fieldBox(0, 24, QStringLiteral("youxiaoqi")), fieldBox(24, 16, QStringLiteral("days"), Format::Whole),
                  fieldBox(40, 56, QStringLiteral("name")), fieldBox(96, 26, QStringLiteral("pihao")),
                  fieldBox(122, 18, QStringLiteral("bamount"), Format::Whole),
                  fieldBox(140, 16, QStringLiteral("samount"), Format::Whole),
                  moneyBox(156, 24, field(QStringLiteral("costvalue")))};
    r.masterData = {data};
    Box n;
    n.x = 15;
    n.width = 40;
    n.value = count();
    n.format = Format::Whole;
    n.suffix = QStringLiteral("种");
    Line total;
    total.bold = true;
    total.boxes = {textBox(0, 15, QStringLiteral("合计：")), n,
                   moneyBox(110, 70, sum(QStringLiteral("costvalue")), QStringLiteral("成本金额："), QStringLiteral("元"))};
    r.summary = {total};
    // One master record per model row, in the order shown, with the same field names the data
    // boxes refer to.
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        Row m;
        m.insert(QStringLiteral("youxiaoqi"), m_rows->index(row, Expiry).data());
        m.insert(QStringLiteral("days"), m_rows->index(row, DaysLeft).data());
        m.insert(QStringLiteral("name"), m_rows->index(row, Name).data());
        m.insert(QStringLiteral("pihao"), m_rows->index(row, Pihao).data());
        m.insert(QStringLiteral("bamount"), m_rows->index(row, Stock).data());
        m.insert(QStringLiteral("samount"), m_rows->index(row, Loose).data());
        m.insert(QStringLiteral("costvalue"), m_rows->index(row, CostValue).data(Qt::UserRole));
        r.master << m;
    }
    return r;
}

void expirySheet::printBtnClick()
{
    ShowReportPreview(expiryReport());
}

void expirySheet::exportBtnClick()
{
    // With no prompt set, or a cancelled dialog, the name is empty and nothing is exported.
    QString file = askExportFile ? askExportFile() : QString();
    if (file.isEmpty())
        return;
    // A name without an extension gets .xls: "list" becomes "list.xls", while "list.csv" is kept
    // as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xls");
    // The kind of each exported column is set explicitly. The State column gets no setKind call.
    TDS2Excel sheet(m_rows);
    for (int c : {Barcode, GoodsNo, Name, Size, Pihao})
        sheet.setKind(c, TDS2Excel::Kind::Text);
    sheet.setKind(Expiry, TDS2Excel::Kind::DateTime);
    for (int c : {DaysLeft, Stock, Loose})
        sheet.setKind(c, TDS2Excel::Kind::Integer);
    sheet.setKind(Cost, TDS2Excel::Kind::Money);
    sheet.setKind(CostValue, TDS2Excel::Kind::Money);
    try {
        sheet.SaveAs(file, true);
    } catch (const ExportError &e) {
        messages().warn(QStringLiteral("导出失败：") + e.text());
        return;
    }
    messages().inform(QStringLiteral("数据已成功导出"));
}

}  // namespace backdesk
