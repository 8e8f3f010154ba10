/*
 * Builds the counter's settings dialog and fills it from cash.ini once, in the constructor. Each
 * choice is either applied straight away or written back with the rest when OK is pressed. The
 * dialog's eventFilter watches the three shortcut fields and the two link labels. A key press in a
 * shortcut field goes to dazheEditKeyDown, which keeps the key's numeric code in a hidden label
 * next to the visible name; a mouse release on a link label opens the file chooser. OKbtnClick
 * writes names and codes together in one write, then has the main window reload them through
 * LoadIniSettings before the dialog closes.
 */
#include "cash/shell/settingform.h"

#include "cash/shell/cashini.h"
#include "cash/shell/keycodes.h"
#include "cash/shell/mainform.h"
#include "cash/shell/ui/skin.h"
#include "common/appdir.h"
#include "common/messages.h"
#include "platform/poledisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// A shortcut field shows at most three characters, the key's name; the numeric code that the
// counter runs with is kept apart in a hidden label made by hiddenCode.
QLineEdit *keyField(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(3);
    e->setFixedWidth(60);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

// Holds the numeric code of one shortcut field's key. It is never shown and is read back only when
// OKbtnClick writes dazheK, jifenK and shuliangK.
QLabel *hiddenCode(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->hide();
    return l;
}

// Styled like a link but with no click signal of its own, so the dialog's eventFilter turns a
// mouse release on it into Label9Click or Label5Click.
QLabel *link(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: green; text-decoration: underline;"));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

}  // namespace

// The main window is the Qt parent and also the target of every change that acts at once; m_main
// is used, not owned.
TsettingForm::TsettingForm(TmainForm *main) : QDialog(main), m_main(main)
{
    setObjectName(QStringLiteral("settingForm"));
    setWindowTitle(QStringLiteral("设置"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    chooseFile = [this](bool bitmaps) {
        // One dialog serves both choices, opened on the filter asked for.
        QString selected = bitmaps ? QStringLiteral("位图图片 (*.bmp)") : QStringLiteral("数据库 (db.mdb)");
        // Both filters are always offered, so the user can switch and pick a file of the other
        // kind. Cancelling returns an empty string, which the callers treat as no choice.
        return QFileDialog::getOpenFileName(this, QString(), appDir(),
                                            QStringLiteral("位图图片 (*.bmp);;数据库 (db.mdb)"), &selected);
    };

    // Shortcut keys.
    m_dazhe = keyField(QStringLiteral("dazheEdit"), this);
    m_shuliang = keyField(QStringLiteral("shuliangEdit"), this);
    m_jifen = keyField(QStringLiteral("jifenEdit"), this);
    m_keyLbl1 = hiddenCode(QStringLiteral("keyLbl1"), this);
    m_keyLbl2 = hiddenCode(QStringLiteral("keyLbl2"), this);
    m_keyLbl3 = hiddenCode(QStringLiteral("keyLbl3"), this);
    // Installed before the fields can take focus, so that dazheEditKeyDown sees each key before
    // the line edit inserts it.
    for (QLineEdit *e : {m_dazhe, m_shuliang, m_jifen})
        e->installEventFilter(this);
    auto *keys = new QGroupBox(QStringLiteral("快捷键"), this);
    auto *keyGrid = new QGridLayout(keys);
    keyGrid->addWidget(new QLabel(QStringLiteral("整单打折快捷键："), keys), 0, 0);
    keyGrid->addWidget(m_dazhe, 0, 1);
    keyGrid->addWidget(new QLabel(QStringLiteral("商品数量快捷键："), keys), 1, 0);
    keyGrid->addWidget(m_shuliang, 1, 1);
    keyGrid->addWidget(new QLabel(QStringLiteral("积分操作快捷键："), keys), 2, 0);
    keyGrid->addWidget(m_jifen, 2, 1);
    keyGrid->setColumnStretch(2, 1);

    // Printer and display.
    m_disprint = new QCheckBox(QStringLiteral("暂时不使用打印机"), this);
    m_disprint->setObjectName(QStringLiteral("disprintChk"));
    m_bigTitle = new QCheckBox(QStringLiteral("小票标题加大打印"), this);
    m_bigTitle->setObjectName(QStringLiteral("bigTitleChk"));
    m_numshow = new QCheckBox(QStringLiteral("启用顾客显示屏"), this);
    m_numshow->setObjectName(QStringLiteral("NumshowChk"));
    m_com = new QComboBox(this);
    m_com->setObjectName(QStringLiteral("ComCbx"));
    m_com->addItems({QStringLiteral("COM1"), QStringLiteral("COM2")});
    m_print = new QComboBox(this);
    m_print->setObjectName(QStringLiteral("PrintCbx"));
    m_print->addItems({QStringLiteral("LPT1(默认并口)"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
                       QStringLiteral("USB(需打印驱动)")});
    m_bianju = new QComboBox(this);
    m_bianju->setObjectName(QStringLiteral("bianjuCbx"));
    // Eight items 0 to 7, so the index saved for bianju equals the margin number shown.
    for (int i = 0; i <= 7; ++i)
        m_bianju->addItem(QString::number(i));
    auto *devices = new QGroupBox(QStringLiteral("打印与顾显"), this);
    auto *devGrid = new QGridLayout(devices);
    devGrid->addWidget(new QLabel(QStringLiteral("打印接口："), devices), 0, 0);
    devGrid->addWidget(m_print, 0, 1);
    devGrid->addWidget(new QLabel(QStringLiteral("小票下边距："), devices), 1, 0);
    devGrid->addWidget(m_bianju, 1, 1);
    devGrid->addWidget(m_disprint, 2, 0, 1, 2);
    devGrid->addWidget(m_bigTitle, 3, 0, 1, 2);
    devGrid->addWidget(m_numshow, 4, 0, 1, 2);
    devGrid->addWidget(new QLabel(QStringLiteral("顾显接口："), devices), 5, 0);
    devGrid->addWidget(m_com, 5, 1);

    // Look.
    m_track = new QSlider(Qt::Horizontal, this);
    m_track->setObjectName(QStringLiteral("sTrackBar"));
    // The range matches applySkinHue, which clamps to the same 0 to 255; a step of 20 turns the
    // hue by 20*360/256 = 28 degrees.
    m_track->setRange(0, 255);
    m_track->setSingleStep(20);
    m_track->setPageStep(20);
    m_track->setTickInterval(50);
    m_track->setTickPosition(QSlider::TicksBelow);
    m_showbg = new QCheckBox(QStringLiteral("启用全屏背景"), this);
    m_showbg->setObjectName(QStringLiteral("showbgChk"));
    m_label9 = link(QStringLiteral("Label9"), QStringLiteral("更换背景"), this);
    m_maxform = new QCheckBox(QStringLiteral("启用全屏窗口"), this);
    m_maxform->setObjectName(QStringLiteral("MaxformChk"));
    auto *look = new QGroupBox(QStringLiteral("界面"), this);
    auto *lookGrid = new QGridLayout(look);
    lookGrid->addWidget(new QLabel(QStringLiteral("窗口颜色："), look), 0, 0);
    lookGrid->addWidget(m_track, 0, 1, 1, 2);
    lookGrid->addWidget(m_showbg, 1, 0);
    lookGrid->addWidget(m_label9, 1, 1);
    lookGrid->addWidget(m_maxform, 2, 0);

    // Store file.
    m_datapath = new QLineEdit(this);
    m_datapath->setObjectName(QStringLiteral("datapathEdit"));
    m_datapath->setReadOnly(true);
    m_label5 = link(QStringLiteral("Label5"), QStringLiteral("更改"), this);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("数据库路径："), this));
    pathRow->addWidget(m_datapath, 1);
    pathRow->addWidget(m_label5);
    for (QLabel *l : {m_label9, m_label5})
        l->installEventFilter(this);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("OKbtn"));
    // Neither button is auto-default, so Enter typed in a field presses neither of them.
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("sBitBtn1"));
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(keys);
    left->addWidget(look);
    columns->addLayout(left);
    columns->addWidget(devices);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(pathRow);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TsettingForm::OKbtnClick);
    connect(cancel, &QPushButton::clicked, this, &TsettingForm::sBitBtn1Click);
    connect(m_showbg, &QCheckBox::clicked, this, &TsettingForm::showbgChkClick);
    connect(m_numshow, &QCheckBox::clicked, this, &TsettingForm::NumshowChkMouseUp);
    connect(m_maxform, &QCheckBox::clicked, this, &TsettingForm::MaxformChkMouseUp);

    // FormCreate sets the slider before valueChanged is connected, so opening the dialog does not
    // apply the skin hue again.
    FormCreate();
    connect(m_track, &QSlider::valueChanged, this, &TsettingForm::sTrackBarChange);
}

// Each combo index is checked against the item count; a value out of range, such as com = 2 with
// two items, leaves no item selected (-1), and OK then writes that -1 back.
void TsettingForm::FormCreate()
{
    const CashIni ini = CashIni::load();
    m_dazhe->setText(ini.dazhe);
    m_jifen->setText(ini.jifen);
    m_shuliang->setText(ini.shuliang);
    m_keyLbl1->setText(ini.dazheK);
    m_keyLbl2->setText(ini.jifenK);
    m_keyLbl3->setText(ini.shuliangK);
    m_disprint->setChecked(ini.dayin);
    m_bigTitle->setChecked(ini.bigtitle);
    m_numshow->setChecked(ini.guxian);
    m_showbg->setChecked(ini.beijing);
    m_com->setCurrentIndex(ini.com >= 0 && ini.com < m_com->count() ? ini.com : -1);
    m_print->setCurrentIndex(ini.print >= 0 && ini.print < m_print->count() ? ini.print : -1);
    m_bianju->setCurrentIndex(ini.bianju >= 0 && ini.bianju < m_bianju->count() ? ini.bianju : -1);
    m_track->setValue(ini.color);
    m_datapath->setText(ini.datapath);
    // No full-screen flag is stored: the box is ticked when the main window is exactly as wide as
    // its screen, for example 1920 on a 1920 screen. Without a screen it stays unticked.
    const QScreen *screen = m_main->screen();
    m_maxform->setChecked(screen && m_main->width() == screen->geometry().width());
}

// Returns true when the key was consumed. In every case that gets past the early returns, the
// hidden label takes the numeric code. A key with a name has that name written into the emptied
// field. Any other key goes on to type its own character, so the field ends up holding just that
// one character.
bool TsettingForm::dazheEditKeyDown(QLineEdit *field, QKeyEvent *e)
{
    const int key = e->key();
    // Moving between fields and closing the dialog are not shortcut keys.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Return
        || key == Qt::Key_Enter)
        return false;
    const int vk = virtualKeyCode(key, e->modifiers().testFlag(Qt::KeypadModifier));
    if (vk == 0 || vk == 16 || vk == 17 || vk == 18)
        return false;  // a modifier alone, or a key the counter cannot see
    // Fields pair with hidden labels as dazhe→1, jifen→2 and any other field (shuliang)→3, the
    // same pairing OKbtnClick writes under dazheK, jifenK and shuliangK.
    QLabel *code = field == m_dazhe ? m_keyLbl1 : field == m_jifen ? m_keyLbl2 : m_keyLbl3;
    field->clear();
    code->setText(QString::number(vk));
    const QString name = functionKeyName(vk);
    if (!name.isEmpty()) {
        field->setText(name);
        return true;
    }
    return false;  // the key types its character into the emptied field
}

// Key presses are taken only for the three shortcut fields. Every other event, including key
// presses on the link labels, falls back to QDialog.
bool TsettingForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && (watched == m_dazhe || watched == m_jifen || watched == m_shuliang))
        return dazheEditKeyDown(static_cast<QLineEdit *>(watched), static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_label9) {
            Label9Click();
            return true;
        }
        if (watched == m_label5) {
            Label5Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The background window is shown or hidden at once, without waiting for OK. When it is shown, the
// dialog is raised and activated again so that it stays in front.
void TsettingForm::showbgChkClick()
{
    m_main->setBackgroundShown(m_showbg->isChecked());
    if (m_showbg->isChecked()) {
        raise();
        activateWindow();
    }
}

// The picture path goes into cash.ini under pic straight away, and the background is refreshed
// only when that write succeeded. A cancelled chooser changes nothing.
void TsettingForm::Label9Click()
{
    const QString file = QDir::toNativeSeparators(chooseFile(true));
    if (file.isEmpty())
        return;
    if (CashIni::writeText(QStringLiteral("pic"), file))
        m_main->refreshBackground();
}

// The path field is updated even when the write then fails; the notice is shown only after a
// successful write.
void TsettingForm::Label5Click()
{
    const QString file = QDir::toNativeSeparators(chooseFile(false));
    if (file.isEmpty())
        return;
    m_datapath->setText(file);
    if (CashIni::writeText(QStringLiteral("datapath"), file))
        messages().inform(kDataPathChangedText);
}

// Only ticking the box runs a test; unticking does nothing until OK stores guxian. Ports are
// one-based here: index 0 (COM1) is passed as 1.
void TsettingForm::NumshowChkMouseUp()
{
    if (!m_numshow->isChecked())
        return;
    // One display: the counter's own, when it has one open, is tested on
    // the chosen port (a serial port opens only once). Errors are ignored:
    // the test simply shows nothing.
    if (PoleDisplay *open = m_main->poleDisplay()) {
        open->selfTest(m_com->currentIndex() + 1);
        return;
    }
    // A temporary display that exists only for this test and is destroyed when the method returns.
    PoleDisplay display;
    display.selfTest(m_com->currentIndex() + 1);
}

// Acts for this run only. Nothing about full screen is written to cash.ini, and the next
// FormCreate infers the tick from the window width.
void TsettingForm::MaxformChkMouseUp()
{
    m_main->setFullScreenWindow(m_maxform->isChecked());
}

// Recolours the whole application live while the slider moves. The value reaches cash.ini only
// through OK, as color.
void TsettingForm::sTrackBarChange(int value)
{
    applySkinHue(value);
}

// Duplicates are refused by comparing the visible texts, before anything is written. The same text
// in two fields blocks saving, and so do two empty fields, since empty strings are equal.
void TsettingForm::OKbtnClick()
{
    const QString a = m_dazhe->text(), b = m_jifen->text(), c = m_shuliang->text();
    if (a == b || a == c || b == c) {
        messages().warn(kKeyConflictText);
        return;
    }
    // One replacement of the file; when it fails the user is told and the
    // dialog stays open with the choices made.
    if (!CashIni::write({
            {QStringLiteral("dazhe"), a.trimmed()},
            {QStringLiteral("dazheK"), m_keyLbl1->text()},
            {QStringLiteral("jifen"), b.trimmed()},
            {QStringLiteral("jifenK"), m_keyLbl2->text()},
            {QStringLiteral("shuliang"), c.trimmed()},
            {QStringLiteral("shuliangK"), m_keyLbl3->text()},
            {QStringLiteral("dayin"), CashIni::boolText(m_disprint->isChecked())},
            {QStringLiteral("beijing"), CashIni::boolText(m_showbg->isChecked())},
            {QStringLiteral("guxian"), CashIni::boolText(m_numshow->isChecked())},
            {QStringLiteral("com"), QString::number(m_com->currentIndex())},
            {QStringLiteral("print"), QString::number(m_print->currentIndex())},
            {QStringLiteral("color"), QString::number(m_track->value())},
            {QStringLiteral("bigtitle"), CashIni::boolText(m_bigTitle->isChecked())},
            {QStringLiteral("bianju"), QString::number(m_bianju->currentIndex())},
        }))
        return;
    // The main window rereads what was just written; only then is the dialog closed with accept.
    m_main->LoadIniSettings();
    accept();
}

// Cancel writes nothing. Choices that already acted stay in effect: background, full screen,
// colour, the picture and the store path.
void TsettingForm::sBitBtn1Click()
{
    reject();
}
