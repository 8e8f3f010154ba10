/*
 * Prints a table view's model on printer pages. layOut measures the visible columns and every row
 * with an 8-point font and splits the rows into pages. paint redoes that layout for the printer it
 * gets and draws bordered, wrapped cells page by page. Both read whatever model the view shows, in
 * the display role and in the header's visual column order. preview hands paint to a print preview
 * dialog, which calls it whenever it needs the pages.
 */
#include "backdesk/goods/ui/gridprint.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>

namespace backdesk {

namespace {

constexpr double kPadMm = 1.0;
constexpr double kMaxColumnMm = 60.0;  // a long remark wraps instead of taking the page

double mm(const QPrinter *p, double millimetres)
{
    return millimetres * p->resolution() / 25.4;
}

QFont printFont()
{
    QFont f;
    f.setPointSizeF(8);
    return f;
}

QString cellText(const QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data(Qt::DisplayRole).toString();
}

QString titleText(const QTableView *grid, int column)
{
    return grid->model()->headerData(column, Qt::Horizontal).toString();
}

// Wraps at word boundaries, and may also break inside a word, so a long code without spaces stays
// within its cell.
constexpr int kWrap = Qt::TextWordWrap | Qt::TextWrapAnywhere;

}  // namespace

GridPrint::GridPrint(QTableView *grid, const QString &title) : m_grid(grid), m_title(title) {}

void GridPrint::setUpPrinter(QPrinter *printer)
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

GridPrint::Layout GridPrint::layOut(QPrinter *printer) const
{
    Layout l;
    const QAbstractItemModel *model = m_grid->model();
    const QHeaderView *h = m_grid->horizontalHeader();
    // Walks visual positions and maps each one to its logical column. The print then follows
    // columns the user has dragged into another order and leaves hidden ones out.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            l.columns << logical;
    }
    const QFontMetricsF fm(printFont(), printer);
    const double pad = mm(printer, kPadMm);
    const double maxWidth = mm(printer, kMaxColumnMm);
    const int rows = model->rowCount();
    double total = 0;
    for (int c : l.columns) {
        // A column is as wide as its widest text on one line, title included.
        double w = fm.horizontalAdvance(titleText(m_grid, c));
        for (int r = 0; r < rows; ++r)
            w = qMax(w, fm.horizontalAdvance(cellText(m_grid, r, c)));
        // Padding goes on both sides, then the width is capped. At resolution 1200, pad ≈ 47 and
        // the cap ≈ 2835, so a 3000-pixel text gives min(3094, 2835) = 2835.
        w = qMin(w + 2 * pad, maxWidth);
        l.widths << w;
        total += w;
    }
    l.pageWidth = printer->pageLayout().paintRectPixels(printer->resolution()).width();
    // When the columns together are wider than the page, all of them shrink by one factor. Widths
    // summing to 15000 on a 12000 page each become 80% of their size.
    if (total > l.pageWidth) {
        const double scale = l.pageWidth / total;
        for (double &w : l.widths)
            w *= scale;
    }
    // Rows fill the page under the titles (and the report title on the first).
    const double pageHeight = printer->pageLayout().paintRectPixels(printer->resolution()).height();
    // A row is as tall as its tallest cell once each text is wrapped into its column less padding,
    // and never less than one line. The 1e6 height only leaves room for the measurement.
    auto rowHeight = [&](auto textOf) {
        double hgt = fm.height();
        for (int i = 0; i < l.columns.size(); ++i) {
            // qMax keeps the box at least one pixel wide when scaling leaves a column narrower
            // than its padding.
            const QRectF box(0, 0, qMax(1.0, l.widths.at(i) - 2 * pad), 1e6);
            hgt = qMax(hgt, fm.boundingRect(box, kWrap, textOf(l.columns.at(i))).height());
        }
        return hgt + 2 * pad;
    };
    const double titlesHeight = rowHeight([&](int c) { return titleText(m_grid, c); });
    // The report title takes two line heights, and only on the first page.
    double used = (m_title.isEmpty() ? 0 : fm.height() * 2) + titlesHeight;
    l.pages << QList<int>();
    for (int r = 0; r < rows; ++r) {
        const double hgt = rowHeight([&](int c) { return cellText(m_grid, r, c); });
        // The test on an empty page lets a row taller than a whole page still land on a page of
        // its own, not after an empty one.
        if (used + hgt > pageHeight && !l.pages.last().isEmpty()) {
            l.pages << QList<int>();
            // Later pages start with only the repeated column titles above their rows.
            used = titlesHeight;
        }
        l.pages.last() << r;
        used += hgt;
    }
    return l;
}

void GridPrint::paint(QPrinter *printer) const
{
    // Laid out again for this very printer, so the measurements match the device the preview or
    // the print uses.
    const Layout l = layOut(printer);
    QPainter p(printer);
    p.setFont(printFont());
    const QFontMetricsF fm(printFont(), printer);
    const double pad = mm(printer, kPadMm);
    // Measures each row exactly as layOut does, so the painted heights match the ones that decided
    // the page breaks. A change to one measure must go into the other.
    auto drawRow = [&](double y, auto textOf, bool bold) {
        double hgt = fm.height();
        for (int i = 0; i < l.columns.size(); ++i) {
            const QRectF box(0, 0, qMax(1.0, l.widths.at(i) - 2 * pad), 1e6);
            hgt = qMax(hgt, fm.boundingRect(box, kWrap, textOf(l.columns.at(i))).height());
        }
        hgt += 2 * pad;
        QFont f = printFont();
        f.setBold(bold);
        p.setFont(f);
        double x = 0;
        for (int i = 0; i < l.columns.size(); ++i) {
            const QRectF cell(x, y, l.widths.at(i), hgt);
            p.drawRect(cell);
            p.drawText(cell.adjusted(pad, pad, -pad, -pad), kWrap, textOf(l.columns.at(i)));
            x += l.widths.at(i);
        }
        return hgt;
    };
    for (int page = 0; page < l.pages.size(); ++page) {
        // newPage goes before every page but the first; called before the first page too, it would
        // leave a blank sheet.
        if (page > 0)
            printer->newPage();
        double y = 0;
        if (page == 0 && !m_title.isEmpty()) {
            p.drawText(QRectF(0, 0, l.pageWidth, fm.height() * 2), Qt::AlignHCenter | Qt::AlignVCenter, m_title);
            y += fm.height() * 2;
        }
        y += drawRow(y, [&](int c) { return titleText(m_grid, c); }, true);
        for (int r : l.pages.at(page))
            y += drawRow(y, [&](int c) { return cellText(m_grid, r, c); }, false);
    }
}

void GridPrint::preview(QWidget *parent) const
{
    // The printer lives only as long as this call, and so does the dialog that paints on it.
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(&printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    // Each paintRequested, for instance after the page setup changes in the dialog, runs a full
    // layout and paint again.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter *pr) { paint(pr); });
    dialog.exec();
}

}  // namespace backdesk
