/*
 * Recolours the whole application by turning the hue of one fixed light-blue palette. g_hue
 * remembers the last offset, so applying the same value twice does nothing; currentSkinHue reports
 * that offset, or 0 before any has been set.
 */
#include "cash/shell/ui/skin.h"

#include <QApplication>
#include <QPalette>

namespace {

// -1 means no hue applied yet, so the first call always sets the palette, even for 0.
int g_hue = -1;

// The counter's own look: light blue surfaces and the selection blue of the
// sale list, so that turning the hue is visible.
QPalette basePalette()
{
    QPalette p(QColor(0xd6, 0xe3, 0xf5));
    p.setColor(QPalette::Window, QColor(0xd6, 0xe3, 0xf5));
    p.setColor(QPalette::Button, QColor(0xc2, 0xd5, 0xf0));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xee, 0xf3, 0xfb));
    p.setColor(QPalette::Highlight, QColor(100, 139, 203));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    return p;
}

QColor turned(const QColor &c, int degrees)
{
    // For greys hsvHue is -1, so white, black and greys keep their colour.
    if (c.hsvHue() < 0)  // greys have no hue
        return c;
    QColor out = c;
    // The hue plus at most 358 stays below 720, so one modulo brings it back into 0 to 359.
    out.setHsv((c.hsvHue() + degrees) % 360, c.hsvSaturation(), c.value(), c.alpha());
    return out;
}

}  // namespace

void applySkinHue(int offset)
{
    offset = qBound(0, offset, 255);
    if (offset == g_hue)
        return;
    g_hue = offset;
    // Maps 0 to 255 onto a turn of the wheel: 128 gives 180 degrees and 255 gives 358.
    const int degrees = offset * 360 / 256;
    const QPalette base = basePalette();
    QPalette p = base;
    // Every group and role is turned, including those basePalette left at their defaults. Each
    // turn starts from the unchanged base, so turns never add up.
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            p.setColor(group, role, turned(base.color(group, role), degrees));
        }
    }
    QApplication::setPalette(p);
}

int currentSkinHue()
{
    return g_hue < 0 ? 0 : g_hue;
}
