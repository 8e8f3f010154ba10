#pragma once

#include <QList>
#include <QString>

class QPainter;
class QPrinter;
class QTableView;
class QWidget;

namespace backdesk {

// Prints a grid as it stands (its rows in their current filter and order, its
// visible columns with their titles) on landscape pages: columns at their
// optimal widths, narrowed together to fit the page width, rows growing to
// fit their text, the titles repeated on every page.
class GridPrint {
public:
    explicit GridPrint(QTableView *grid, const QString &title = QString());

    // Landscape A4 with margins in millimetres.
    static void setUpPrinter(QPrinter *printer);

    struct Layout {
        QList<int> columns;        // the grid's columns, in their visible order
        QList<double> widths;      // device pixels of each column
        QList<QList<int>> pages;   // rows on each page
        double pageWidth = 0;      // printable width in device pixels
    };
    Layout layOut(QPrinter *printer) const;
    void paint(QPrinter *printer) const;
    // The print preview window, modal.
    void preview(QWidget *parent) const;

private:
    QTableView *m_grid;
    QString m_title;
};

}  // namespace backdesk
