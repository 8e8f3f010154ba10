/*
 * A Qt page that lists the audit journal and lets the user filter, print, export and verify it.
 * The constructor builds a strip of filters (a day check box with its date, an operator box, a
 * kind box), four buttons, and a FooterGrid over a nine-column, read-only QStandardItemModel. Each
 * show the program makes refills the operator choices and reruns the query, which rebuilds the
 * model from journal::read. Print and export both work from whatever rows the model holds at the
 * time, and verify selects the entry it reports when that entry is among them. Store errors are
 * caught and shown as warnings rather than passed on.
 */
#include "backdesk/analysis/journalpage.h"

#include "backdesk/analysis/tds2excel.h"
#include "backdesk/analysis/ui/previewform.h"
#include "common/messages.h"
#include "common/ui/footergrid.h"
#include "store/journal.h"
#include "store/store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace backdesk {

namespace {

// The order of these columns must match kCaptions and the cell order in queryBtnClick. ColCount is
// the model's column count and the bound of every column loop.
enum Col { Seq, Time, Program, Operator, Kind, Detail, Before, After, Serial, ColCount };

// There is one header per Col value, in the same order.
const QStringList kCaptions = {QStringLiteral("序号"), QStringLiteral("时间"),   QStringLiteral("程序"),
                               QStringLiteral("操作员"), QStringLiteral("事件"), QStringLiteral("内容"),
                               QStringLiteral("原值"), QStringLiteral("新值"),   QStringLiteral("小票号")};
// Index 0 of each combo box holds these texts, so the code treats an index above 0 as a real
// choice and 0 as no filter.
const QString kAllOperators = QStringLiteral("全部操作员");
const QString kAllKinds = QStringLiteral("全部事件");

// Every grid cell is display-only: the value goes in DisplayRole and editing is switched off.
QStandardItem *cell(const QVariant &value)
{
    auto *item = new QStandardItem;
    item->setData(value, Qt::DisplayRole);
    item->setEditable(false);
    return item;
}

}  // namespace

// The model is parented to the page, so it lives as long as the page does; the grid only displays
// it.
journalSheet::journalSheet(QWidget *parent) : QWidget(parent), m_rows(new QStandardItemModel(0, ColCount, this))
{
    setObjectName(QStringLiteral("journalSheet"));
    m_rows->setHorizontalHeaderLabels(kCaptions);

    m_byDay = new QCheckBox(QStringLiteral("日期："));
    m_byDay->setObjectName(QStringLiteral("dayChk"));
    m_day = new QDateEdit(QDate::currentDate());
    m_day->setObjectName(QStringLiteral("dayEdit"));
    m_day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_day->setCalendarPopup(true);
    // The date box starts disabled and is enabled only while "日期" is checked; the toggled
    // connection below keeps the two in step.
    m_day->setEnabled(false);
    // The width is set from the width of a sample date string plus 40 pixels, which leaves room
    // for the calendar arrow.
    m_day->setMinimumWidth(m_day->fontMetrics().horizontalAdvance(QStringLiteral("2000-00-00")) + 40);
    connect(m_byDay, &QCheckBox::toggled, m_day, &QWidget::setEnabled);
    m_operator = new QComboBox;
    m_operator->setObjectName(QStringLiteral("operatorCbx"));
    m_operator->setMinimumContentsLength(8);
    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("kindCbx"));
    m_kind->addItem(kAllKinds);
    m_kind->addItems(journal::kinds());
    // With autoDefault set, pressing Enter on a focused button clicks it.
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(true);
        return b;
    };
    m_query = button("queryBtn", QStringLiteral("查询"));
    m_print = button("printBtn", QStringLiteral("打印"));
    m_export = button("exportBtn", QStringLiteral("导出Excel"));
    m_verify = button("verifyBtn", QStringLiteral("校验"));
    m_verify->setToolTip(QStringLiteral("检查日志是否被改动、删除或插入"));
    connect(m_query, &QPushButton::clicked, this, &journalSheet::queryBtnClick);
    connect(m_print, &QPushButton::clicked, this, &journalSheet::printBtnClick);
    connect(m_export, &QPushButton::clicked, this, &journalSheet::exportBtnClick);
    connect(m_verify, &QPushButton::clicked, this, &journalSheet::verifyBtnClick);

    m_grid = new FooterGrid;
    m_grid->setObjectName(QStringLiteral("journalGrid"));
    m_grid->setModel(m_rows);
    m_grid->setFooterVisible(false);
    QTableView *view = m_grid->view();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setWordWrap(false);
    // Column widths are counted in widths of the digit '0' plus 8 pixels. For example, Detail is
    // 40 digits wide, so 40·ch+8; with ch=7 that is 288 pixels.
    const int ch = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {6, 19, 7, 9, 12, 40, 12, 16, 14};
    for (int c = 0; c < ColCount; ++c)
        view->setColumnWidth(c, ch * widths[c] + 8);

    auto *strip = new QHBoxLayout;
    strip->addWidget(m_byDay);
    strip->addWidget(m_day);
    strip->addWidget(m_operator);
    strip->addWidget(m_kind);
    strip->addSpacing(12);
    for (QPushButton *b : {m_query, m_print, m_export, m_verify})
        strip->addWidget(b);
    strip->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addLayout(strip);
    lay->addWidget(m_grid, 1);

    // This is a replaceable hook: exportBtnClick asks it for the target path, and an empty result
    // cancels the export.
    askExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出Excel"), QStringLiteral("操作日志.xls"),
                                            QStringLiteral("Excel电子表格 (*.xls)"));
    };
}

void journalSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events sent by the window system, such as un-minimizing, do not reload the page. Only
    // shows the program makes do.
    if (event->spontaneous())
        return;
    fillChoices();
    queryBtnClick();
}

void journalSheet::fillChoices()
{
    // The current choice is remembered by its text so it survives the refill. If that operator is
    // gone, the selection falls back to index 0, "all".
    const QString chosen = m_operator->currentIndex() > 0 ? m_operator->currentText() : QString();
    m_operator->clear();
    m_operator->addItem(kAllOperators);
    // On a store error the list keeps only the "all" entry, and no message is shown.
    try {
        m_operator->addItems(journal::operators(store::db()));
    } catch (const StoreError &) {
    }
    const int i = chosen.isEmpty() ? 0 : m_operator->findText(chosen);
    m_operator->setCurrentIndex(i < 0 ? 0 : i);
}

void journalSheet::queryBtnClick()
{
    journal::Filter f;
    // A filter field is set only for a checked day or a non-first combo choice.
    if (m_byDay->isChecked())
        f.day = m_day->date();
    if (m_operator->currentIndex() > 0)
        f.operatorName = m_operator->currentText();
    if (m_kind->currentIndex() > 0)
        f.kind = m_kind->currentText();
    QList<journal::Entry> entries;
    try {
        entries = journal::read(store::db(), f);
    } catch (const StoreError &e) {
        // The old rows are cleared before the warning, so results from an earlier query are not
        // left looking current after a failed read.
        m_rows->removeRows(0, m_rows->rowCount());
        messages().warn(QStringLiteral("读取操作日志失败：") + e.storeText());
        return;
    }
    // The model is cleared only after a successful read; the earlier return keeps this step out of
    // the error path.
    m_rows->removeRows(0, m_rows->rowCount());
    for (const journal::Entry &e : entries) {
        m_rows->appendRow({cell(e.seq), cell(e.time), cell(e.program), cell(e.operatorName), cell(e.kind),
                           cell(e.detail), cell(e.before), cell(e.after), cell(e.serial)});
    }
}

void journalSheet::verifyBtnClick()
{
    journal::Verdict v;
    try {
        v = journal::verify(store::db());
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("读取操作日志失败：") + e.storeText());
        return;
    }
    if (v.ok()) {
        messages().inform(v.text);
        return;
    }
    // Point at the entry when it is in view.
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        if (m_rows->index(r, Seq).data().toLongLong() == v.seq) {
            m_grid->view()->selectRow(r);
            m_grid->view()->scrollTo(m_rows->index(r, Seq));
            break;
        }
    }
    messages().warn(QStringLiteral("校验未通过：") + v.text);
}

report::Report journalSheet::journalReport() const
{
    using namespace report;
    Report r;
    r.name = QStringLiteral("journalReport");
    r.title = QStringLiteral("操作日志");
    r.titlePointSize = 12;
    // Each box starts where the one before it ends: 0+12=12, 12+34=46, 46+16=62, 62+24=86,
    // 86+58=144, 144+18=162. The Program and Serial columns are not printed.
    r.pageHeader = {headLine({textBox(0, 12, QStringLiteral("序号")), textBox(12, 34, QStringLiteral("时间")),
                              textBox(46, 16, QStringLiteral("操作员")), textBox(62, 24, QStringLiteral("事件")),
                              textBox(86, 58, QStringLiteral("内容")), textBox(144, 18, QStringLiteral("原值")),
                              textBox(162, 18, QStringLiteral("新值"))})};
    Line data;
    // These field names are the keys under which the loop below stores each row's values.
    data.boxes = {fieldBox(0, 12, QStringLiteral("seq"), Format::Whole), fieldBox(12, 34, QStringLiteral("time")),
                  fieldBox(46, 16, QStringLiteral("operator")), fieldBox(62, 24, QStringLiteral("kind")),
                  fieldBox(86, 58, QStringLiteral("detail")), fieldBox(144, 18, QStringLiteral("before")),
                  fieldBox(162, 18, QStringLiteral("after"))};
    r.masterData = {data};
    Box n;
    n.x = 15;
    n.width = 40;
    n.value = count();
    n.format = Format::Whole;
    n.suffix = QStringLiteral("条");
    Line total;
    total.bold = true;
    total.boxes = {textBox(0, 15, QStringLiteral("合计：")), n};
    r.summary = {total};
    // These pairs map the report field names above to model columns; a name missing here would
    // print empty.
    const QList<std::pair<QString, int>> fields = {{QStringLiteral("seq"), Seq},       {QStringLiteral("time"), Time},
                                                   {QStringLiteral("operator"), Operator}, {QStringLiteral("kind"), Kind},
                                                   {QStringLiteral("detail"), Detail}, {QStringLiteral("before"), Before},
                                                   {QStringLiteral("after"), After}};
    // The rows are copied from the model, so the printout shows exactly what the grid shows under
    // the current filter.
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        Row m;
        for (const auto &[name, col] : fields)
            m.insert(name, m_rows->index(row, col).data());
        r.master << m;
    }
    return r;
}

void journalSheet::printBtnClick()
{
    ShowReportPreview(journalReport());
}

void journalSheet::exportBtnClick()
{
    QString file = askExportFile ? askExportFile() : QString();
    if (file.isEmpty())
        return;
    // A missing extension becomes ".xls": "log" turns into "log.xls", while "log.txt" is kept as
    // it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xls");
    TDS2Excel sheet(m_rows);
    // Only the sequence number is exported as an integer; every other column, Time included, goes
    // out as text.
    sheet.setKind(Seq, TDS2Excel::Kind::Integer);
    sheet.setKind(Time, TDS2Excel::Kind::Text);
    for (int c = Program; c < ColCount; ++c)
        sheet.setKind(c, TDS2Excel::Kind::Text);
    try {
        sheet.SaveAs(file, true);
    } catch (const ExportError &e) {
        messages().warn(QStringLiteral("导出失败：") + e.text());
        return;
    }
    // The success message appears only when SaveAs returned without throwing.
    messages().inform(QStringLiteral("数据已成功导出"));
}

}  // namespace backdesk
