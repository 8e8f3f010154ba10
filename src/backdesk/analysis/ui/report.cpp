/*
 * Builds and outputs banded reports. build walks a Report's bands over its master rows, and over
 * each master row's detail rows, turning every band into a Block: items placed in millimetres plus
 * one worksheet row per line. It then flows the blocks onto A4 pages, repeating the page header on
 * every page. The Value makers return closures that read fields, sums or callback variables from a
 * Scope, so they are evaluated only while build runs. renderTo converts millimetres to device
 * pixels and paints the pages, and saveSheet writes the collected rows; build must therefore run
 * before render, savePdf or saveSheet.
 */
#include "backdesk/analysis/ui/report.h"

#include "backdesk/analysis/tds2excel.h"
#include "store/money.h"

#include <QDate>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace backdesk::report {

// A detail row's field hides a master field of the same name. When the detail row lacks the field,
// the master row answers. With neither row set, the result is a null QVariant.
QVariant Scope::field(const QString &name) const
{
    if (m_detail) {
        if (const QVariant *v = m_detail->find(name))
            return *v;
    }
    return m_master ? m_master->value(name) : QVariant();
}

// The name is lowered before it reaches the callback, so variable("DATE") and variable("date") ask
// for the same value. Without a callback the value is null.
QVariant Scope::variable(const QString &name) const
{
    return m_r.variables ? m_r.variables(name.toLower()) : QVariant();
}

Value field(const QString &name)
{
    return [name](const Scope &s) { return s.field(name); };
}

// Both fields are read as whole numbers, so a missing field counts as 0. For example, total_money
// 500000 and total_cost 320000 give 180000.
Value difference(const QString &a, const QString &b)
{
    return [a, b](const Scope &s) { return QVariant(s.field(a).toLongLong() - s.field(b).toLongLong()); };
}

Value variable(const QString &name)
{
    return [name](const Scope &s) { return s.variable(name); };
}

// Always sums over every master row, whatever row the scope is on, so the box shows the same total
// in any band. An empty master list gives 0.
Value sum(const QString &fieldName)
{
    return [fieldName](const Scope &s) {
        qint64 total = 0;
        for (const Row &r : s.masterRows())
            total += r.value(fieldName).toLongLong();
        return QVariant(total);
    };
}

// Adds each row's own difference, which equals sum(a) - sum(b). Rows (10, 4) and (7, 2) give 6 + 5
// = 11.
Value sumDifference(const QString &a, const QString &b)
{
    return [a, b](const Scope &s) {
        qint64 total = 0;
        for (const Row &r : s.masterRows())
            total += r.value(a).toLongLong() - r.value(b).toLongLong();
        return QVariant(total);
    };
}

// Returned as qint64 so that a Whole box or a worksheet integer cell reads it directly.
Value count()
{
    return [](const Scope &s) { return QVariant(qint64(s.masterRows().size())); };
}

Box textBox(double x, double width, const QString &text, Qt::Alignment align)
{
    Box b;
    b.x = x;
    b.width = width;
    b.text = text;
    b.align = align;
    return b;
}

Box fieldBox(double x, double width, const QString &fieldName, Format format)
{
    Box b;
    b.x = x;
    b.width = width;
    b.value = field(fieldName);
    b.format = format;
    return b;
}

Box moneyBox(double x, double width, Value value, const QString &prefix, const QString &suffix)
{
    Box b;
    b.x = x;
    b.width = width;
    b.text = prefix;
    b.value = std::move(value);
    b.format = Format::Money;
    b.suffix = suffix;
    return b;
}

Line headLine(const QList<Box> &boxes)
{
    Line l;
    l.boxes = boxes;
    l.bold = true;
    return l;
}

// Chart labels follow in bar order. Rules and fills add nothing. A page index outside the built
// pages gives an empty list.
QStringList Built::texts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pages.size())
        return out;
    for (const Item &it : pages[page].items) {
        if (it.kind == Item::Kind::Text)
            out << it.text;
        else if (it.kind == Item::Kind::Chart)
            out << it.chartLabels;
    }
    return out;
}

namespace {

// Money turns the raw value into a Money and prints two decimals behind the yuan sign. ChineseDate
// falls back to the raw text when the value does not parse as yyyy-MM-dd. Text, and any other
// format, is the plain string, so a null value shows as empty text.
QString formatted(const QVariant &v, Format f)
{
    switch (f) {
    case Format::Money:
        return QStringLiteral("￥") + Money::fromRaw(v.toLongLong()).toPlain(2);
    case Format::Whole:
        return QString::number(v.toLongLong());
    case Format::ChineseDate: {
        const QDate d = QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.toString(QStringLiteral("yyyy年MM月dd日")) : v.toString();
    }
    case Format::Text:
        break;
    }
    return v.toString();
}

// A piece of the flow that is never split over two pages.
struct Block {
    // Millimetres. build compares it with the space left on the page to decide on a page break.
    double height = 0;
    QList<Item> items;  // y relative to the block's top
    // One worksheet row per band line, in the order the lines appear.
    QList<QVariantList> sheetRows;
};

Item textItem(const QRectF &r, const QString &text, Item::Font font, Qt::Alignment align)
{
    Item it;
    it.kind = Item::Kind::Text;
    it.rect = r;
    it.text = text;
    it.font = font;
    it.align = align;
    return it;
}

// A zero-height rectangle across the body width; renderTo draws only its top edge.
Item ruleItem(double y)
{
    Item it;
    it.kind = Item::Kind::Rule;
    it.rect = QRectF(kMarginX, y, kBodyWidth, 0);
    return it;
}

// Items are placed with y relative to 0, and build moves them later. Boxes are sorted by x so that
// screen order and worksheet cell order match however the line lists them; the stable sort keeps
// boxes with equal x in their listed order. The existing comment covers the cells: money becomes
// yuan as a double divided by Money::kScale, and a Whole value becomes a qint64.
Block lineBlock(const Line &line, const Scope &scope)
{
    Block b;
    b.height = line.height;
    // The fill goes in first so it is painted under the texts of the line.
    if (line.shaded) {
        Item fill;
        fill.kind = Item::Kind::Fill;
        fill.rect = QRectF(kMarginX, 0, kBodyWidth, line.height);
        b.items << fill;
    }
    QList<Box> boxes = line.boxes;
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box &a, const Box &c) { return a.x < c.x; });
    QVariantList cells;
    for (const Box &box : boxes) {
        QVariant v;
        QString text = box.text;
        // A box without a value shows only its text and suffix; its cell then takes the text
        // branch.
        if (box.value) {
            v = box.value(scope);
            text += formatted(v, box.format);
        }
        text += box.suffix;
        b.items << textItem(QRectF(kMarginX + box.x, 0, box.width, line.height), text,
                            line.bold ? Item::Font::Head : Item::Font::Body, box.align);
        // Bare numbers go to the worksheet as numbers.
        if (box.value && box.text.isEmpty() && box.suffix.isEmpty() && box.format == Format::Money)
            cells << QVariant(double(v.toLongLong()) / double(Money::kScale));
        else if (box.value && box.text.isEmpty() && box.suffix.isEmpty() && box.format == Format::Whole)
            cells << QVariant(v.toLongLong());
        else
            cells << QVariant(text);
    }
    // The rule sits at the line's bottom edge.
    if (line.lineBelow)
        b.items << ruleItem(line.height);
    b.sheetRows << cells;
    return b;
}

Block linesBlock(const QList<Line> &lines, const Scope &scope)
{
    Block all;
    for (const Line &l : lines) {
        Block one = lineBlock(l, scope);
        for (Item it : one.items) {
            it.rect.translate(0, all.height);
            all.items << it;
        }
        all.sheetRows << one.sheetRows;
        all.height += one.height;
    }
    return all;
}

// The title text is 11 mm high, its rule sits at 12, and 2 mm remain below.
constexpr double kTitleHeight = 14;

// The right-hand box shares the title's 11 mm strip. It is evaluated in the report scope, with no
// current row, so only variables and master-wide sums give it a value. Its sheet row holds the
// title and then that text.
Block titleBlock(const Report &r, const Scope &scope)
{
    Block b;
    b.height = kTitleHeight;
    Item title = textItem(QRectF(kMarginX, 0, kBodyWidth, 11), r.title, Item::Font::Title, Qt::AlignHCenter);
    title.titlePointSize = r.titlePointSize;
    b.items << title;
    QVariantList cells{r.title};
    if (r.titleRight) {
        const Box &box = *r.titleRight;
        QString text = box.text;
        if (box.value)
            text += formatted(box.value(scope), box.format);
        text += box.suffix;
        b.items << textItem(QRectF(kMarginX + box.x, 0, box.width, 11), text, Item::Font::Body,
                            box.align);
        cells << text;
    }
    b.items << ruleItem(12);
    b.sheetRows << cells;
    return b;
}

// With the default height of 85, bars take y 3 to 76, and the caption takes 77 to 84. Labels and
// values follow master row order. Only the caption reaches the worksheet.
Block chartBlock(const Report &r)
{
    const Chart &c = *r.masterFooterChart;
    Block b;
    b.height = c.height;
    Item chart;
    chart.kind = Item::Kind::Chart;
    chart.rect = QRectF(kMarginX, 3, kBodyWidth, c.height - 12);
    for (const Row &row : r.master) {
        chart.chartLabels << row.value(c.labelField).toString() + c.labelSuffix;
        chart.chartValues << row.value(c.valueField).toLongLong();
    }
    b.items << chart;
    b.items << textItem(QRectF(kMarginX, c.height - 8, kBodyWidth, 7), c.caption, Item::Font::Head,
                        Qt::AlignHCenter);
    b.sheetRows << QVariantList{c.caption};
    return b;
}

}  // namespace

// Title and page header stay out of the flow because every page repeats the header and the first
// page carries the title. Flow order is master header, each master row followed by its detail
// rows, chart, then summary. The worksheet gets the title and page header once, then all flow
// rows.
Built build(const Report &r)
{
    Built out;
    out.name = r.name;
    out.title = r.title;

    // No current row, so field boxes here give null; sums and variables still work.
    const Scope reportScope(r, nullptr, nullptr);
    QList<Block> flow;
    const Block title = titleBlock(r, reportScope);
    const Block pageHeader = linesBlock(r.pageHeader, reportScope);
    if (!r.masterHeader.isEmpty())
        flow << linesBlock(r.masterHeader, reportScope);
    for (const Row &m : r.master) {
        const Scope ms(r, &m, nullptr);
        flow << linesBlock(r.masterData, ms);
        // Detail rows are fetched only when the report has both a callback and a detail band.
        if (r.detail && !r.detailData.isEmpty()) {
            for (const Row &d : r.detail(m))
                flow << linesBlock(r.detailData, Scope(r, &m, &d));
        }
    }
    if (r.masterFooterChart)
        flow << chartBlock(r);
    if (!r.summary.isEmpty())
        flow << linesBlock(r.summary, reportScope);

    out.sheet << title.sheetRows << pageHeader.sheetRows;
    for (const Block &b : flow)
        out.sheet << b.sheetRows;

    // 297 - 14 = 283 mm, the lowest y a block may reach.
    const double bottom = kPageHeight - kMarginBottom;
    double y = 0;
    // Appends to the last page, so a page must exist first; that is why newPage runs before the
    // loop.
    auto place = [&](const Block &b) {
        for (Item it : b.items) {
            it.rect.translate(0, y);
            out.pages.last().items << it;
        }
        y += b.height;
    };
    // Resets y to the top margin of 12 mm. The title goes only on the first page, and the page
    // header goes on each page.
    auto newPage = [&] {
        out.pages << Page();
        y = kMarginTop;
        if (out.pages.size() == 1)
            place(title);
        place(pageHeader);
    };
    newPage();
    // A block that would pass 283 starts a new page, but only when the page already holds more
    // than its own headers. With a 14 mm title and a 7 mm header, the first content starts at y
    // 33. A 7 mm line at y 280 reaches 287, which is past 283, so it moves to the next page.
    for (const Block &b : flow) {
        // A block taller than a page still goes on a page of its own.
        if (y + b.height > bottom && y > kMarginTop + pageHeader.height + (out.pages.size() == 1 ? title.height : 0))
            newPage();
        place(b);
    }
    // The footer needs the final page count, so it is added only after all pages exist. It sits 3
    // mm below the bottom margin (y 286) and is 5 mm high, showing page i+1 of n.
    const int n = int(out.pages.size());
    for (int i = 0; i < n; ++i) {
        out.pages[i].items << textItem(QRectF(kMarginX, kPageHeight - kMarginBottom + 3, kBodyWidth, 5),
                                       QStringLiteral("第%1页 共%2页").arg(i + 1).arg(n), Item::Font::Small,
                                       Qt::AlignRight);
    }
    return out;
}

namespace {

// Title and Head are bold, and Title takes the item's point size. Body and Head are 10.5 pt, Small
// is 8 pt. The families are listed in order of preference.
QFont itemFont(const Item &it)
{
    // Song faces for Chinese; Latin letters and digits from a Latin face,
    // whose glyphs PDF readers map back to text reliably. The regular Song
    // face without bold maps back to the ideographs (not to their radicals).
    QFont f;
    const bool bold = it.font == Item::Font::Title || it.font == Item::Font::Head;
    QStringList families{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("DejaVu Serif")};
    if (!bold)
        families << QStringLiteral("AR PL UMing CN");
    families << QStringLiteral("Noto Serif CJK SC") << QStringLiteral("Noto Sans CJK SC");
    f.setFamilies(families);
    switch (it.font) {
    case Item::Font::Title:
        f.setPointSizeF(it.titlePointSize);
        f.setBold(true);
        break;
    case Item::Font::Head:
        f.setPointSizeF(10.5);
        f.setBold(true);
        break;
    case Item::Font::Body:
        f.setPointSizeF(10.5);
        break;
    case Item::Font::Small:
        f.setPointSizeF(8);
        break;
    }
    return f;
}

void drawChart(QPainter &p, const Item &it, const QRectF &area, double kx, double ky, QPaintDevice *dev)
{
    // A default Item is Body, so this gets the non-bold family list, then shrinks to 8 pt.
    QFont small = itemFont(Item{});
    small.setPointSizeF(8);
    p.setFont(small);
    const QFontMetricsF fm(small, dev);
    // Room for the value labels above the bars and the category labels below, scaled to the font
    // height.
    const double labelBand = fm.height() * 1.6;
    const double valueBand = fm.height() * 1.4;
    const QRectF plot(area.left() + 4 * kx, area.top() + valueBand, area.width() - 8 * kx,
                      area.height() - valueBand - labelBand);
    // Both bounds start at 0, so the axis range always contains zero; all-positive values put the
    // zero line at the plot's bottom.
    qint64 hi = 0, lo = 0;
    for (qint64 v : it.chartValues) {
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    // At least 1, so all-zero values do not divide by zero.
    const double span = double(hi - lo > 0 ? hi - lo : 1);
    // For example, hi 300 and lo -100 give a span of 400, and the zero line lies 75% of the plot
    // height down.
    const double zeroY = plot.top() + plot.height() * double(hi) / span;
    p.setPen(QPen(Qt::black, 0.3 * kx));
    p.drawLine(QPointF(plot.left(), zeroY), QPointF(plot.right(), zeroY));
    p.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.left(), plot.bottom()));
    const int n = int(it.chartValues.size());
    // The axes are drawn even when there are no bars.
    if (n == 0)
        return;
    const double slot = plot.width() / n;
    // 60% of each slot, but no wider than 14 mm.
    const double barW = std::min(slot * 0.6, 14 * kx);
    for (int i = 0; i < n; ++i) {
        const double v = double(it.chartValues[i]);
        const double h = plot.height() * v / span;
        const double cx = plot.left() + slot * (i + 0.5);
        // Negative values hang below the zero line; positive ones stand on it.
        QRectF bar(cx - barW / 2, h >= 0 ? zeroY - h : zeroY, barW, std::abs(h));
        p.fillRect(bar, QColor(70, 110, 170));
        p.setPen(Qt::black);
        // Money amount without the yuan sign, cut with an ellipsis when wider than the slot.
        const QString value = Money::fromRaw(it.chartValues[i]).toPlain(2);
        p.drawText(QRectF(cx - slot / 2, bar.top() - valueBand, slot, valueBand),
                   Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, fm.elidedText(value, Qt::ElideRight, slot));
        p.drawText(QRectF(cx - slot / 2, plot.bottom(), slot, labelBand), Qt::AlignHCenter | Qt::AlignVCenter,
                   it.chartLabels.value(i));
    }
    Q_UNUSED(ky);
}

// Returns false when the painter cannot begin on the device, or when ending fails. kx and ky are
// pixels per millimetre; at 300 dpi that is about 11.81.
bool renderTo(const Built &b, QPagedPaintDevice *dev)
{
    QPainter p;
    if (!p.begin(dev))
        return false;
    const double kx = dev->logicalDpiX() / 25.4;
    const double ky = dev->logicalDpiY() / 25.4;
    auto px = [&](const QRectF &mm) { return QRectF(mm.x() * kx, mm.y() * ky, mm.width() * kx, mm.height() * ky); };
    for (int i = 0; i < b.pages.size(); ++i) {
        // The device starts on its first page, so newPage is needed only before each later page.
        if (i > 0)
            dev->newPage();
        for (const Item &it : b.pages[i].items) {
            const QRectF r = px(it.rect);
            switch (it.kind) {
            case Item::Kind::Fill:
                p.fillRect(r, QColor(235, 235, 235));
                break;
            case Item::Kind::Rule:
                // The rule pen is a quarter millimetre wide.
                p.setPen(QPen(Qt::black, 0.25 * ky));
                p.drawLine(r.topLeft(), r.topRight());
                break;
            case Item::Kind::Chart:
                drawChart(p, it, r, kx, ky, dev);
                break;
            case Item::Kind::Text: {
                const QFont f = itemFont(it);
                p.setFont(f);
                p.setPen(it.font == Item::Font::Small ? QColor(90, 90, 90) : QColor(Qt::black));
                const QFontMetricsF fm(f, dev);
                // Always one vertically centred line; text wider than its box is cut with an
                // ellipsis rather than wrapped.
                p.drawText(r, int(it.align | Qt::AlignVCenter | Qt::TextSingleLine),
                           fm.elidedText(it.text, Qt::ElideRight, r.width()));
                break;
            }
            }
        }
    }
    return p.end();
}

}  // namespace

void render(const Built &built, QPagedPaintDevice *device)
{
    renderTo(built, device);
}

// Zero margins and A4 portrait put the page origin at the paper's corner, which the millimetre
// positions assume. At 300 dpi, renderTo's scale is about 11.81 px per mm.
void savePdf(const Built &built, const QString &fileName)
{
    QPdfWriter w(fileName);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageOrientation(QPageLayout::Portrait);
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    w.setTitle(built.title);
    w.setCreator(QStringLiteral("禾青药店收银系统"));
    if (!renderTo(built, &w))
        throw ExportError(QStringLiteral("无法写入文件：") + fileName);
}

// Each sheet row becomes a worksheet row. Cell type follows the QVariant type: a double is written
// as a number, a qint64 as an integer, and anything else as text.
void saveSheet(const Built &built, const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ExportError(f.errorString());
    BiffWriter w(&f);
    w.begin();
    quint16 row = 0;
    for (const QVariantList &cells : built.sheet) {
        for (int c = 0; c < cells.size(); ++c) {
            const QVariant &v = cells[c];
            if (v.metaType().id() == QMetaType::Double)
                w.number(row, quint16(c), v.toDouble());
            else if (v.metaType().id() == QMetaType::LongLong)
                w.integer(row, quint16(c), v.toLongLong());
            else
                w.text(row, quint16(c), v.toString());
        }
        // The row index is a quint16, so writing stops after row 0xFFFF, which allows at most
        // 65536 rows.
        if (row == 0xFFFF)
            break;
        ++row;
    }
    w.end();
    // Data still buffered is pushed to the file here, so a full disk surfaces as an ExportError.
    if (!f.flush())
        throw ExportError(f.errorString());
}

}  // namespace backdesk::report
