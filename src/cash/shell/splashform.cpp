/*
 * Paints the splash picture in code and shows it in a frameless white window centred on the
 * primary screen. The picture is a blue rounded square with a white cross, the title and a line
 * saying the counter is starting. The window sizes itself to the 400×220 picture.
 */
#include "cash/shell/splashform.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QPixmap splashPicture()
{
    QPixmap pm(400, 220);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(100, 139, 203));
    // The cross is two white bars over the square, 20×60 upright and 60×20 across, both centred on
    // the square's middle at (75, 105).
    p.drawRoundedRect(30, 60, 90, 90, 14, 14);
    p.setBrush(Qt::white);
    p.drawRect(65, 75, 20, 60);
    p.drawRect(45, 95, 60, 20);
    p.setPen(QColor(40, 70, 130));
    QFont f = p.font();
    f.setPointSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(140, 60, 250, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("药店收银系统"));
    f.setPointSize(11);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(140, 110, 250, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("正在启动收银台……"));
    return pm;
}

}  // namespace

TsplashForm::TsplashForm(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("splashForm"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(splashPicture());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    // adjustSize runs first so that rect() already has the picture's size when the window's centre
    // is moved onto the screen's centre. With no primary screen the window keeps its position.
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}
