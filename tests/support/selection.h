#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QImage>
#include <QModelIndex>

// How much of a row, as drawn on the screen, carries the counter's selection
// colour RGB(100, 139, 203): the share (0 to 1) of the pixels of the row's
// middle line across the whole width of the list.
inline double selectionShare(QAbstractItemView *view, const QModelIndex &row)
{
    const QImage img = view->viewport()->grab().toImage();
    const QRect r = view->visualRect(row.siblingAtColumn(0));
    if (!r.isValid() || img.isNull())
        return 0;
    const int y = int(r.center().y() * img.devicePixelRatio());
    const QRgb selected = QColor(100, 139, 203).rgb();
    int hits = 0;
    for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xffffff) == (selected & 0xffffff))
            ++hits;
    return double(hits) / img.width();
}
