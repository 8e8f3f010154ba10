/*
 * A frameless background window that never takes focus. Each paint tiles the configured picture
 * over the window, or fills it with a palette gradient when the picture is missing or unreadable.
 */
#include "cash/shell/bgform.h"

#include "cash/shell/cashini.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

TBgForm::TBgForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("BgForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

void TBgForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The picture is read at every paint, so a new choice shows at once.
    const QString path = CashIni::load().pic;
    QPixmap picture;
    if (QFileInfo(path).isFile())
        picture.load(path);
    // m_tiled records which of the two branches the last paint used.
    m_tiled = !picture.isNull() && picture.width() > 0 && picture.height() > 0;
    if (m_tiled) {
        // Tiles start at the top-left corner, and the last row and column are clipped at the
        // window edges.
        for (int y = 0; y < height(); y += picture.height())
            for (int x = 0; x < width(); x += picture.width())
                p.drawPixmap(x, y, picture);
        return;
    }
    // The fallback runs from a lighter window colour at the top to the highlight colour at the
    // bottom.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, palette().color(QPalette::Window).lighter(110));
    g.setColorAt(1, palette().color(QPalette::Highlight));
    p.fillRect(rect(), g);
}
