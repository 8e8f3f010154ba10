/*
 * Builds the two back-office settings pages and routes their edits through one shared
 * PendingSettings object. Each control writes its value into the pending shop or settings copy as
 * it changes. A page copies the pending values back into its controls when it is shown, or when
 * the copy is reloaded while the page is visible. Save buttons write the pending values to the
 * store, while the backup-interval combo and the autostart checkbox take effect at once. Restore
 * and data reset end by reloading the pending copy and telling the main window that the store
 * changed.
 */
#include "backdesk/shell/settingspage.h"

#include "backdesk/shell/backupjobs.h"
#include "backdesk/shell/mainform.h"
#include "common/appdir.h"
#include "common/expiry.h"
#include "common/messages.h"
#include "platform/autostart.h"
#include "platform/printerport.h"
#include "store/backup.h"
#include "store/store.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace backdesk {

namespace {

const QString kSaved = QStringLiteral("保存成功");

// Puts a caption and a hint on two lines; the grid labels use it for fields whose meaning needs a
// note under the caption.
QLabel *twoLineLabel(const QString &first, const QString &second, QWidget *parent)
{
    return new QLabel(first + QLatin1Char('\n') + second, parent);
}

// Every page button gets an object name it can be found by, and has autoDefault off, so a focused
// button does not become the default button that Enter presses inside a dialog.
QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- pending

PendingSettings *PendingSettings::of(QObject *owner)
{
    // Searches only direct children with this name. Two pages built with the same parent therefore
    // share one instance, while a page built without a parent passes itself and gets its own.
    if (auto *found = owner->findChild<PendingSettings *>(QStringLiteral("pendingSettings"), Qt::FindDirectChildrenOnly))
        return found;
    auto *p = new PendingSettings(owner);
    p->setObjectName(QStringLiteral("pendingSettings"));
    // Loaded at creation, so the first page that asks already has the stored values before it
    // fills its controls.
    p->reload();
    return p;
}

void PendingSettings::reload()
{
    // A store error leaves default-constructed values rather than stale ones, and reloaded is
    // emitted either way so that visible pages refill.
    try {
        shop = loadShopInfo(store::db());
        settings = loadSettings(store::db());
    } catch (const StoreError &) {
        shop = {};
        settings = {};
    }
    emit reloaded();
}

// ---------------------------------------------------------------- cash register page

CashSetPage::CashSetPage(QWidget *parent) : QWidget(parent), m_pending(PendingSettings::of(parent ? parent : this))
{
    auto *form = new QFormLayout;
    // Makes one 32-character shop text field. The pointer-to-member tells the edit handler which
    // ShopInfo field to update. textEdited fires only on user typing, so the setText calls in
    // fillFromPending do not write back.
    auto line = [&](const char *name, const QString &label, QString ShopInfo::*field) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(32);
        e->setFixedWidth(260);
        form->addRow(label, e);
        connect(e, &QLineEdit::textEdited, this, [this, field](const QString &t) { m_pending->shop.*field = t; });
        connect(e, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
        return e;
    };
    m_shopName = line("DBEdit1", QStringLiteral("店铺名称："), &ShopInfo::shopName);
    m_title = line("DBEdit4", QStringLiteral("销售小票标题："), &ShopInfo::printTitle);
    m_welcome = line("DBEdit5", QStringLiteral("小票下方欢迎词："), &ShopInfo::welcome);

    m_discount = new QSpinBox(this);
    m_discount->setObjectName(QStringLiteral("wwDBSpinEdit1"));
    m_discount->setRange(5, 100);
    m_discount->setSingleStep(5);
    m_discount->setAlignment(Qt::AlignRight);
    // Only multiples of 5: a typed 93 snaps to 95.
    m_discount->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // valueChanged also fires on a programmatic setValue, so values set by fillFromPending pass
    // through here too.
    connect(m_discount, &QSpinBox::valueChanged, this, [this](int v) { m_pending->shop.discount = v; });
    connect(m_discount, &QSpinBox::editingFinished, this, [this] {
        // Rounds to the nearest multiple of 5 with integer division: 92 gives (94/5)*5 = 90, and
        // 98 gives (100/5)*5 = 100. qBound keeps the result inside the spin box range.
        const int snapped = qBound(5, (m_discount->value() + 2) / 5 * 5, 100);
        if (snapped != m_discount->value())
            m_discount->setValue(snapped);
    });
    auto *discountRow = new QHBoxLayout;
    discountRow->addWidget(m_discount);
    discountRow->addWidget(new QLabel(QStringLiteral("折"), this));
    discountRow->addStretch(1);
    form->addRow(QStringLiteral("允许最低折扣："), discountRow);

    // Unlike the other controls, this text is not part of PendingSettings. It is read here once
    // and written straight to its own file on save, so reload() and fillFromPending do not refresh
    // it.
    m_usertxt = new QPlainTextEdit(this);
    m_usertxt->setObjectName(QStringLiteral("usertxt"));
    m_usertxt->setFixedSize(300, 110);
    m_usertxt->setTabChangesFocus(true);
    // What the shop wrote last time; kept with the user's changes until saved.
    m_usertxt->setPlainText(loadCustomReceipt().join(QLatin1Char('\n')));
    form->addRow(QStringLiteral("附加打印文本："), m_usertxt);

    m_zero = new QCheckBox(QStringLiteral("收银时如果负库存弹出提示"), this);
    m_zero->setObjectName(QStringLiteral("fukucunChk"));
    m_run = new QCheckBox(QStringLiteral("收银台随Windows启动"), this);
    m_run->setObjectName(QStringLiteral("runchk"));
    form->addRow(QString(), m_zero);
    form->addRow(QString(), m_run);
    // toggled fires on both user and programmatic changes and keeps the pending flags in step with
    // the boxes.
    connect(m_run, &QCheckBox::toggled, this, [this](bool on) { m_pending->settings.autorun = on; });
    connect(m_zero, &QCheckBox::toggled, this, [this](bool on) { m_pending->settings.zeromsg = on; });
    // Clicks, which come only from the user, apply the autostart entry at once. runchkClick reads
    // only m_run, so clicking the negative-stock box also rewrites the entry with the current
    // autorun state.
    connect(m_run, &QCheckBox::clicked, this, &CashSetPage::runchkClick);
    connect(m_zero, &QCheckBox::clicked, this, &CashSetPage::runchkClick);

    // Expired goods at the counter, and how far ahead goods count as near expiry.
    m_expiredRefuse = new QCheckBox(QStringLiteral("收银时不允许销售过期药品（不勾选则提示确认后可以销售）"), this);
    m_expiredRefuse->setObjectName(QStringLiteral("expiredRefuseChk"));
    form->addRow(QString(), m_expiredRefuse);
    connect(m_expiredRefuse, &QCheckBox::toggled, this, [this](bool on) { m_pending->settings.expiredRefuse = on; });
    m_nearDays = new QSpinBox(this);
    m_nearDays->setObjectName(QStringLiteral("nearExpirySpin"));
    // saveSettings clamps the stored day count to the same 0..kMaxNearDays bounds.
    m_nearDays->setRange(0, expiry::kMaxNearDays);
    m_nearDays->setAlignment(Qt::AlignRight);
    auto *nearRow = new QHBoxLayout;
    nearRow->addWidget(m_nearDays);
    nearRow->addWidget(new QLabel(QStringLiteral("天内到期的药品在收银台和近效期列表中提示"), this));
    nearRow->addStretch(1);
    form->addRow(QStringLiteral("近效期提醒："), nearRow);
    connect(m_nearDays, &QSpinBox::valueChanged, this, [this](int v) { m_pending->settings.nearExpiryDays = v; });

    m_save = button("bsSkinButton2", QStringLiteral("保存修改"), this);
    connect(m_save, &QPushButton::clicked, this, &CashSetPage::bsSkinButton2Click);
    form->addRow(QString(), m_save);

    auto *box = new QGroupBox(QStringLiteral("收银台设置"), this);
    box->setObjectName(QStringLiteral("cashsetBox"));
    box->setLayout(form);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(box, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch(1);

    // Tab order goes from the text fields to the save button and then back to the checkbox and
    // discount, not in layout order.
    setTabOrder(m_shopName, m_title);
    setTabOrder(m_title, m_welcome);
    setTabOrder(m_welcome, m_save);
    setTabOrder(m_save, m_run);
    setTabOrder(m_run, m_discount);
    setTabOrder(m_discount, m_usertxt);
    setTabOrder(m_usertxt, m_zero);
    setTabOrder(m_zero, m_expiredRefuse);
    setTabOrder(m_expiredRefuse, m_nearDays);

    // A reload that happens while the page is hidden is picked up by showEvent instead.
    connect(m_pending, &PendingSettings::reloaded, this, [this] {
        if (isVisible())
            fillFromPending();
    });
    fillFromPending();
}

void CashSetPage::showEvent(QShowEvent *e)
{
    // Refills on every show, so a reload that ran while the page was hidden shows up here.
    fillFromPending();
    QWidget::showEvent(e);
}

void CashSetPage::fillFromPending()
{
    // Copies first: setting a control writes back into the pending values.
    const ShopInfo shop = m_pending->shop;
    const StoreSettings set = m_pending->settings;
    m_shopName->setText(shop.shopName);
    m_title->setText(shop.printTitle);
    m_welcome->setText(shop.welcome);
    // A stored discount outside 5..100 is clamped by the spin box, and the clamped value goes back
    // into pending through valueChanged; a stored 0 shows and is kept as 5.
    m_discount->setValue(shop.discount);
    m_run->setChecked(set.autorun);
    m_zero->setChecked(set.zeromsg);
    m_expiredRefuse->setChecked(set.expiredRefuse);
    m_nearDays->setValue(set.nearExpiryDays);
}

void CashSetPage::bsSkinButton2Click()
{
    // A blank or spaces-only shop name stops the save before anything is written.
    if (m_shopName->text().trimmed().isEmpty()) {
        messages().warn(QStringLiteral("店铺名称没有填写"));
        return;
    }
    m_pending->shop.discount = m_discount->value();
    // The receipt file is written first. If that fails, the method returns without a message and
    // the store is not touched.
    if (!saveCustomReceipt(m_usertxt->toPlainText().split(QLatin1Char('\n'))))
        return;
    try {
        // Shop info and all pending settings go to the store together, so unsaved back-office
        // edits in the shared object, such as the low-stock count or points rate, are stored too.
        saveShopAndSettings(store::db(), m_pending->shop, m_pending->settings);
    } catch (const StoreError &) {
        // A store error returns without the success message.
        return;
    }
    messages().inform(kSaved);
}

void CashSetPage::runchkClick()
{
    // Nothing to report when the entry cannot be written.
    platform::setAutostart(m_run->isChecked(), platform::cashExecutablePath());
}

// ---------------------------------------------------------------- back-office settings page

SettingPage::SettingPage(QWidget *parent) : QWidget(parent), m_pending(PendingSettings::of(parent ? parent : this))
{
    auto *outer = new QVBoxLayout(this);

    auto *general = new QGroupBox(QStringLiteral("后台设置"), this);
    auto *grid = new QGridLayout(general);
    m_lowWarning = new QSpinBox(general);
    m_lowWarning->setObjectName(QStringLiteral("lowWarningEdit"));
    // Covers the whole non-negative int range and has no arrow buttons, so the value is typed.
    m_lowWarning->setRange(0, 2147483647);
    m_lowWarning->setButtonSymbols(QAbstractSpinBox::NoButtons);
    connect(m_lowWarning, &QSpinBox::valueChanged, this, [this](int v) { m_pending->settings.lowWarning = v; });
    grid->addWidget(twoLineLabel(QStringLiteral("低库存提示数量："), QStringLiteral("(数量小于多少时提示)"), general), 0, 0);
    grid->addWidget(m_lowWarning, 0, 1);

    // At least 1: the counter divides a sale by it.
    m_addRate = new QSpinBox(general);
    m_addRate->setObjectName(QStringLiteral("DBEdit6"));
    m_addRate->setRange(1, 32767);
    m_addRate->setButtonSymbols(QAbstractSpinBox::NoButtons);
    connect(m_addRate, &QSpinBox::valueChanged, this, [this](int v) { m_pending->settings.addRate = v; });
    grid->addWidget(twoLineLabel(QStringLiteral("积分比例："), QStringLiteral("(每消费多少钱积1分)"), general), 1, 0);
    grid->addWidget(m_addRate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral(":1"), general), 1, 2);

    m_backupEvery = new QComboBox(general);
    m_backupEvery->setObjectName(QStringLiteral("bakupeveryCbx"));
    m_backupEvery->addItems({QStringLiteral("每天开机备份"), QStringLiteral("每周一自动备份"), QStringLiteral("每月底自动备份")});
    // activated fires only when the user picks an entry, so the setCurrentIndex call in
    // fillFromPending does not trigger a save.
    connect(m_backupEvery, &QComboBox::activated, this, &SettingPage::bakupeveryCbxCloseUp);
    grid->addWidget(new QLabel(QStringLiteral("数据库自动备份间隔："), general), 2, 0);
    grid->addWidget(m_backupEvery, 2, 1);

    auto *save = button("bsSkinSpeedButton12", QStringLiteral("保存设置"), general);
    connect(save, &QPushButton::clicked, this, &SettingPage::bsSkinSpeedButton12Click);
    grid->addWidget(save, 3, 1);
    grid->setColumnStretch(3, 1);
    outer->addWidget(general);

    auto *tools = new QHBoxLayout;
    // A table of tool buttons and their slots, wired up in the loop below.
    const struct {
        const char *name;
        const char16_t *text;
        void (SettingPage::*slot)();
    } buttons[] = {
        {"bsSkinSpeedButton8", u"小票打印测试", &SettingPage::bsSkinSpeedButton8Click},
        {"bsSkinSpeedButton23", u"打开打印文件", &SettingPage::bsSkinSpeedButton23Click},
        {"bsSkinSpeedButton5", u"手工备份数据库", &SettingPage::bsSkinSpeedButton5Click},
        {"bsSkinSpeedButton6", u"从备份中恢复数据库", &SettingPage::bsSkinSpeedButton6Click},
        {"bsSkinSpeedButton4", u"数据初始化", &SettingPage::bsSkinSpeedButton4Click},
    };
    for (const auto &b : buttons) {
        auto *w = button(b.name, QString::fromUtf16(b.text), this);
        connect(w, &QPushButton::clicked, this, b.slot);
        tools->addWidget(w);
    }
    tools->addStretch(1);
    outer->addLayout(tools);

    m_delall = new QGroupBox(QStringLiteral("数据初始化"), this);
    m_delall->setObjectName(QStringLiteral("delallbox"));
    auto *boxes = new QVBoxLayout(m_delall);
    // The order of these boxes must match the ResetBox order in bsSkinSpeedButton7Click, which
    // pairs them by index.
    const std::pair<const char *, const char16_t *> boxNames[] = {
        {"CheckBox1", u"清空所有销售数据"}, {"CheckBox2", u"清空药品数据"}, {"CheckBox3", u"清空药品类别"},
        {"CheckBox4", u"清空会员数据"},     {"CheckBox6", u"清空折扣设置"},
    };
    for (int i = 0; i < 5; ++i) {
        m_boxes[i] = new QCheckBox(QString::fromUtf16(boxNames[i].second), m_delall);
        m_boxes[i]->setObjectName(QString::fromLatin1(boxNames[i].first));
        boxes->addWidget(m_boxes[i]);
    }
    auto *start = button("bsSkinSpeedButton7", QStringLiteral("开始数据初始化"), m_delall);
    connect(start, &QPushButton::clicked, this, &SettingPage::bsSkinSpeedButton7Click);
    boxes->addWidget(start);
    // Stays hidden until the data-initialisation button toggles it.
    m_delall->hide();
    outer->addWidget(m_delall, 0, Qt::AlignLeft);
    outer->addStretch(1);

    connect(m_pending, &PendingSettings::reloaded, this, [this] {
        if (isVisible())
            fillFromPending();
    });
    fillFromPending();
}

void SettingPage::showEvent(QShowEvent *e)
{
    fillFromPending();
    QWidget::showEvent(e);
}

void SettingPage::fillFromPending()
{
    const StoreSettings set = m_pending->settings;
    m_lowWarning->setValue(set.lowWarning);
    m_addRate->setValue(set.addRate);
    // The index is clamped to the three combo entries, so an out-of-range stored value shows as
    // the nearest end.
    m_backupEvery->setCurrentIndex(qBound(0, set.backupEvery, 2));
}

QDate SettingPage::today() const
{
    // Falls back to the system date when the page is not inside the main form window.
    if (auto *main = qobject_cast<TmainForm *>(window()))
        return main->today();
    return QDate::currentDate();
}

QString SettingPage::operatorName() const
{
    if (auto *main = qobject_cast<TmainForm *>(window()))
        return main->operatorName();
    return QString();
}

void SettingPage::storeReplaced()
{
    // Reloading pending refills whichever settings pages are visible; then the main form is told,
    // if this page is inside one.
    m_pending->reload();
    if (auto *main = qobject_cast<TmainForm *>(window()))
        main->storeReplaced();
}

void SettingPage::bsSkinSpeedButton12Click()
{
    try {
        // Saves only the settings, not the shop info. The pending settings include the cash page's
        // unsaved checkbox and near-expiry edits, which are stored here as well.
        saveSettings(store::db(), m_pending->settings);
    } catch (const StoreError &) {
        messages().warn(QStringLiteral("保存失败，请检查数据库是否损坏"));
        return;
    }
    messages().inform(kSaved);
}

void SettingPage::bakupeveryCbxCloseUp(int index)
{
    try {
        // Saved at once, with no save button. Pending is updated only after the store write
        // succeeds, so on failure the combo shows the new choice while pending keeps the old one.
        saveBackupEvery(store::db(), index);
        m_pending->settings.backupEvery = index;
    } catch (const StoreError &) {
        messages().warn(QStringLiteral("保存失败，请检查数据库是否损坏"));
    }
}

void SettingPage::bsSkinSpeedButton8Click()
{
    const QString path = appDir() + QStringLiteral("output.txt");
    // QSaveFile replaces output.txt only on commit, so a failed write leaves the previous print
    // file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)
        || f.write(testReceipt(operatorName(), QDateTime::currentDateTime(), QLocale())) < 0 || !f.commit()) {
        messages().warn(QStringLiteral("无法写入打印文件：") + QDir::toNativeSeparators(path));
        return;
    }
    // Prints only after the file is on disk; any result other than Printed is reported as a
    // printer that is not connected.
    if (printerport::printFile(QStringLiteral("LPT1"), path) != printerport::PrintResult::Printed)
        messages().warn(QStringLiteral("错误：打印机未连接好！"));
}

void SettingPage::bsSkinSpeedButton23Click()
{
    const QString path = appDir() + QStringLiteral("output.txt");
    if (!QFile::exists(path)) {
        messages().warn(QStringLiteral("还没有打印文件：") + QDir::toNativeSeparators(path));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SettingPage::bsSkinSpeedButton5Click()
{
    QFileDialog dlg(this, QStringLiteral("数据库备份"), store::backupFolder(), QStringLiteral("备份文件 (*.sBAK)"));
    dlg.setObjectName(QStringLiteral("SaveDialog1"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("sBAK"));
    // Overwrite confirmation is off, so picking an existing backup name replaces that file without
    // asking.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    if (manualBackup(store::db(), dlg.selectedFiles().constFirst()))
        messages().inform(QStringLiteral("数据库备份成功！"));
    else
        messages().warn(QStringLiteral("备份出错，请检查权限！"));
}

void SettingPage::bsSkinSpeedButton6Click()
{
    // The user must confirm that the counter is closed before any restore is tried.
    if (!messages().askYesNo(QStringLiteral("进行数据恢复之前，请先确定收银台已关闭！")))
        return;
    QFileDialog dlg(this, QStringLiteral("打开备份文件"), store::backupFolder(),
                    QStringLiteral("备份文件 (*.sBAK);;数据库文件 (db.mdb)"));
    dlg.setObjectName(QStringLiteral("OpenDialog1"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("sBAK"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    switch (restoreStore(store::db(), dlg.selectedFiles().constFirst())) {
    case RestoreOutcome::Restored:
        messages().inform(QStringLiteral("数据库恢复成功！"));
        break;
    case RestoreOutcome::InUse:
        messages().warn(kRestoreInUseText);
        break;
    case RestoreOutcome::Failed:
        messages().warn(QStringLiteral("恢复出错，请重新尝试操作！"));
        break;
    }
    // Runs after every outcome, failure included, so the pages and the main form re-read whatever
    // the store now holds.
    storeReplaced();
}

void SettingPage::bsSkinSpeedButton4Click()
{
    m_delall->setVisible(m_delall->isHidden());
}

void SettingPage::bsSkinSpeedButton7Click()
{
    // safetyCopy runs with today's date before any box is reset.
    safetyCopy(store::db(), today());
    const ResetBox order[] = {ResetBox::Sales, ResetBox::Goods, ResetBox::Classes, ResetBox::Members, ResetBox::Discounts};
    // Checked boxes are reset one at a time in box order, each followed by its own message. If one
    // throws, the resets already done remain, the rest are skipped, and the store is reloaded
    // before returning.
    for (int i = 0; i < 5; ++i) {
        if (!m_boxes[i]->isChecked())
            continue;
        try {
            resetData(store::db(), order[i]);
        } catch (const StoreError &e) {
            messages().warn(QStringLiteral("数据初始化出错：") + e.storeText());
            storeReplaced();
            return;
        }
        messages().inform(resetMessage(order[i]));
    }
    // With no box checked, this still hides the box and reports completion.
    m_delall->hide();
    messages().inform(QStringLiteral("已按照要求完成数据初始化"));
    storeReplaced();
}

}  // namespace backdesk
