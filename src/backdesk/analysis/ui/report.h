#pragma once

#include "backdesk/analysis/datarow.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QPagedPaintDevice;

// A small banded report engine: a report definition is a set of bands of
// text boxes over a master data set (and a detail data set under each master
// row); building it lays the bands out on A4 portrait pages, which are then
// drawn on any paged device (preview, printer, PDF) or saved as a worksheet.
//
//   report::Report r;
//   r.name = u"kucunReport"_s;  r.title = u"低库存报表"_s;
//   r.masterHeader = {report::headLine({{0, 50, u"名称"_s}, ...})};
//   r.masterData = {report::Line{{report::fieldBox(0, 50, u"name"_s), ...}}};
//   r.master = rows;                       // one DataRow per row
//   ShowReportPreview(r);                  // previewform.h
//
// Money values in rows are whole ten-thousandths of a yuan (as the store
// keeps them); a Money box shows them as "￥" + two decimals ("￥1234.50").
namespace backdesk::report {

using Row = analysis::DataRow;
using Rows = QList<Row>;

class Scope;
// What a box shows beyond its fixed text, evaluated while the report is built.
using Value = std::function<QVariant(const Scope &)>;

enum class Format {
    Text,         // the value as text
    Money,        // "￥" + the value with exactly two decimals, no thousands separator
    Whole,        // a whole number; Null reads as 0
    ChineseDate,  // a "yyyy-MM-dd" value as 2012年10月05日
};

// A text box: fixed text, then the value in its format, then a suffix, placed
// `x` millimetres from the left margin and `width` wide.
struct Box {
    double x = 0;
    double width = 30;
    QString text;
    Value value;
    Format format = Format::Text;
    QString suffix;
    Qt::Alignment align = Qt::AlignLeft;
};

// One printed line of a band.
struct Line {
    QList<Box> boxes;
    bool bold = false;
    bool shaded = false;     // light grey background
    bool lineBelow = false;  // a thin line under the whole width
    double height = 7;       // millimetres
};

// A bar chart over the master rows: one bar per row, labelled with
// `labelField` + `labelSuffix`, as high as `valueField`; the caption under it.
struct Chart {
    QString labelField;
    QString labelSuffix;
    QString valueField;  // money
    QString caption;
    double height = 85;  // millimetres, caption included
};

struct Report {
    QString name;                  // "dayReport"
    QString title;                 // centred at the top of the first page, with a line under it
    double titlePointSize = 14;
    std::optional<Box> titleRight; // e.g. the date, at the right of the title
    QList<Line> pageHeader;        // at the top of every page
    QList<Line> masterHeader;      // once, before the master rows
    QList<Line> masterData;        // once per master row
    QList<Line> detailData;        // once per detail row, under its master row
    std::optional<Chart> masterFooterChart;
    QList<Line> summary;           // once, at the end

    Rows master;
    // The detail rows of one master row; unset when the report has none.
    std::function<Rows(const Row &master)> detail;
    // Answers the plain names used by variable() boxes; the name comes in
    // lower case. May throw (the build then fails and nothing is shown).
    std::function<QVariant(const QString &name)> variables;
};

// The context of one evaluation.
class Scope {
public:
    Scope(const Report &r, const Row *master, const Row *detail) : m_r(r), m_master(master), m_detail(detail) {}
    // A field of the current detail row, else of the current master row.
    QVariant field(const QString &name) const;
    QVariant variable(const QString &name) const;
    const Rows &masterRows() const { return m_r.master; }

private:
    const Report &m_r;
    const Row *m_master;
    const Row *m_detail;
};

// Value makers.
Value field(const QString &name);
Value difference(const QString &a, const QString &b);     // a - b of the current row (whole numbers)
Value variable(const QString &name);                      // compared without regard to case
Value sum(const QString &fieldName);                      // over the master rows
Value sumDifference(const QString &a, const QString &b);  // sum(a) - sum(b) over the master rows
Value count();                                            // number of master rows

// Box makers.
Box textBox(double x, double width, const QString &text, Qt::Alignment align = Qt::AlignLeft);
Box fieldBox(double x, double width, const QString &fieldName, Format format = Format::Text);
Box moneyBox(double x, double width, Value value, const QString &prefix = QString(), const QString &suffix = QString());
// A bold line of fixed texts (column heads).
Line headLine(const QList<Box> &boxes);

// Printable width of the A4 page between the margins, in millimetres.
inline constexpr double kPageWidth = 210;
inline constexpr double kPageHeight = 297;
inline constexpr double kMarginX = 15;
inline constexpr double kMarginTop = 12;
inline constexpr double kMarginBottom = 14;
inline constexpr double kBodyWidth = kPageWidth - 2 * kMarginX;

// A built report: pages of placed items (millimetres on the sheet of paper),
// and its lines as worksheet rows.
struct Item {
    enum class Kind { Text, Rule, Fill, Chart };
    enum class Font { Title, Head, Body, Small };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    Font font = Font::Body;
    double titlePointSize = 14;
    Qt::Alignment align = Qt::AlignLeft;
    QStringList chartLabels;
    QList<qint64> chartValues;
};

struct Page {
    QList<Item> items;
};

struct Built {
    QString name;
    QString title;
    QList<Page> pages;
    QList<QVariantList> sheet;  // cells: QString, qint64 or double

    // The texts of one page in reading order (tests, search).
    QStringList texts(int page) const;
};

// Lays the report out. Throws whatever the variable callback throws.
Built build(const Report &report);
// Draws the pages on a paged device (A4 portrait, page origin at the paper's
// corner: printers in full-page mode, PDF writers without margins).
void render(const Built &built, QPagedPaintDevice *device);
// Throw ExportError (tds2excel.h) when the file cannot be written.
void savePdf(const Built &built, const QString &fileName);
void saveSheet(const Built &built, const QString &fileName);

}  // namespace backdesk::report
