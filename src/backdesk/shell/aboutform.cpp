/*
 * Builds a fixed-size modal dialog with a large bold name, a wrapped description, a version line
 * and an OK button that accepts it. Callers open it with exec, and nothing is read back from it.
 */
#include "backdesk/shell/aboutform.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace backdesk {

TaboutForm::TaboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutForm"));
    setWindowTitle(QStringLiteral("关于软件"));
    // The fixed-size hint, together with SetFixedSize at the end, keeps the dialog at its layout's
    // natural size; the title bar shows only a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto *lay = new QVBoxLayout(this);
    auto *name = new QLabel(QStringLiteral("禾青药店收银系统"), this);
    name->setObjectName(QStringLiteral("ProductName"));
    QFont f = name->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    name->setFont(f);
    lay->addWidget(name);

    auto *text = new QLabel(QStringLiteral("本系统适用于小型药店电脑收银。支持条码扫描枪，POS小票打印机，钱箱，顾客显示屏。"
                                           "安装在普通电脑上即可构建一套灵活、低成本的电脑收银系统。"),
                            this);
    text->setObjectName(QStringLiteral("Comments"));
    text->setWordWrap(true);
    // A fixed width makes the wrapped text break at 320 pixels instead of growing into one long
    // line.
    text->setFixedWidth(320);
    lay->addWidget(text);

    auto *ver = new QLabel(QStringLiteral("版本：") + QStringLiteral("V2.5"), this);
    ver->setObjectName(QStringLiteral("VerLabel"));
    lay->addWidget(ver);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(ok, 0, Qt::AlignHCenter);
    lay->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace backdesk
