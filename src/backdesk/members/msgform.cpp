/*
 * Sends bulk text messages through an SMS gateway. An account strip logs in and out; one tab lists
 * members to tick so their numbers can be copied over, a second takes numbers by hand and shows
 * the sent and failed lists after sending, and a third shows the send log file. The gateway link
 * lives in sms::connection(), shared state that openAndLogin replaces, the logout button tears
 * down and done() logs out or closes. FormCreate loads the stored account and logs in at start,
 * unless the stored password could not be read; then m_passUnreadable blocks login and password
 * change until a new password is typed.
 */
#include "backdesk/members/msgform.h"

#include "backdesk/members/psweditform.h"
#include "backdesk/members/smsgateway.h"
#include "backdesk/members/textmessages.h"
#include "common/messages.h"
#include "store/store.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace backdesk {

namespace {

const QString kLoggedIn = QStringLiteral("登录状态：已登录");
const QString kLoggedOut = QStringLiteral("登录状态：未登录");
const QString kAccount = QStringLiteral("账号：");
const QString kNoLibrary = QStringLiteral("没有找到短信接口库（MDP），无法连接短信网关，请检查安装。");
const QString kPassUnreadable =
    QStringLiteral("保存的短信账号密码无法读取（本机的密钥文件 secret.key 丢失，或数据库是从另一台电脑恢复的），"
                   "请重新输入登录密码，然后登录。");
const QString kPassUnreadableShort = QStringLiteral("密码无法读取，请重新输入");

// Buttons are not auto-default, so Enter does not fire whichever button last had focus.
QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// These memos keep their vertical scroll bar visible at all times.
QPlainTextEdit *memo(const char *name, QWidget *parent)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

}  // namespace

TmsgForm::TmsgForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("msgForm"));
    setWindowTitle(QStringLiteral("短信群发"));
    resize(760, 560);
    auto *outer = new QVBoxLayout(this);

    // Account strip.
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("bsSkinPanel1"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label("Label1", QStringLiteral("短信账号:"), strip));
    m_user = new QLineEdit(strip);
    m_user->setObjectName(QStringLiteral("UserNameEdt"));
    m_user->setMaxLength(30);
    row->addWidget(m_user);
    row->addWidget(label("Label2", QStringLiteral("登录密码:"), strip));
    m_pass = new QLineEdit(strip);
    m_pass->setObjectName(QStringLiteral("PwdMsk"));
    m_pass->setMaxLength(30);
    m_pass->setEchoMode(QLineEdit::Password);
    row->addWidget(m_pass);
    // Each strip button pairs an object name, a label and a slot, and the loop below creates and
    // wires them.
    const struct {
        const char *name;
        const char16_t *text;
        void (TmsgForm::*slot)();
    } stripButtons[] = {
        {"OKbtn", u"登录", &TmsgForm::OKbtnClick},
        {"bsSkinButton1", u"注销", &TmsgForm::bsSkinButton1Click},
        {"bsSkinButton2", u"余额查询", &TmsgForm::bsSkinButton2Click},
        {"bsSkinButton3", u"修改密码", &TmsgForm::bsSkinButton3Click},
    };
    for (const auto &b : stripButtons) {
        auto *w = button(b.name, QString::fromUtf16(b.text), strip);
        connect(w, &QPushButton::clicked, this, b.slot);
        row->addWidget(w);
    }
    // Enter in the password box logs in, just like the login button.
    connect(m_pass, &QLineEdit::returnPressed, this, &TmsgForm::OKbtnClick);
    outer->addWidget(strip);

    m_page = new QTabWidget(this);
    m_page->setObjectName(QStringLiteral("page"));
    outer->addWidget(m_page, 1);

    // Members.
    auto *membersSheet = new QWidget(m_page);
    membersSheet->setObjectName(QStringLiteral("bsSkinTabSheet2"));
    auto *ml = new QVBoxLayout(membersSheet);
    m_members = new QTreeWidget(membersSheet);
    m_members->setObjectName(QStringLiteral("memListView"));
    m_members->setRootIsDecorated(false);
    m_members->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_members->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_members->setAllColumnsShowFocus(true);
    m_members->setHeaderLabels({QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("电话"), QStringLiteral("积分"),
                                QStringLiteral("生日"), QStringLiteral("卡类型"), QStringLiteral("折扣"),
                                QStringLiteral("消费次数"), QStringLiteral("备注")});
    m_members->setStyleSheet(QStringLiteral("QTreeWidget::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"));
    // itemChanged fires when a tick changes and recounts the ticked members; filling and
    // select-all block it.
    connect(m_members, &QTreeWidget::itemChanged, this, &TmsgForm::memListViewClick);
    ml->addWidget(m_members, 1);
    auto *mrow = new QHBoxLayout;
    m_info = label("infoLabel", QStringLiteral("共:0"), membersSheet);
    m_checkAll = new QCheckBox(QStringLiteral("全选"), membersSheet);
    m_checkAll->setObjectName(QStringLiteral("checkall"));
    connect(m_checkAll, &QCheckBox::clicked, this, &TmsgForm::checkallClick);
    auto *toNumbers = button("bsSkinButton6", QStringLiteral("发送短信"), membersSheet);
    connect(toNumbers, &QPushButton::clicked, this, &TmsgForm::bsSkinButton6Click);
    mrow->addWidget(m_info);
    mrow->addWidget(m_checkAll);
    mrow->addStretch(1);
    mrow->addWidget(toNumbers);
    ml->addLayout(mrow);
    m_page->addTab(membersSheet, QStringLiteral("会员群发"));

    // Numbers by hand, with the result panel over them after a sending.
    auto *numbersSheet = new QWidget(m_page);
    numbersSheet->setObjectName(QStringLiteral("bsSkinTabSheet1"));
    auto *nl = new QVBoxLayout(numbersSheet);
    nl->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the editing view and page 1 the result panel; sending switches to 1, and the back
    // button returns to 0.
    m_numberPage = new QStackedWidget(numbersSheet);
    nl->addWidget(m_numberPage);
    auto *editing = new QWidget(m_numberPage);
    auto *el = new QVBoxLayout(editing);
    auto *numbersBox = new QGroupBox(QStringLiteral("要发送的手机号码"), editing);
    auto *nbl = new QVBoxLayout(numbersBox);
    auto *nhint = new QHBoxLayout;
    nhint->addWidget(new QLabel(QStringLiteral("提示:一个手机号一行，手机号前面不要加0。"), numbersBox));
    nhint->addStretch(1);
    m_count = label("Label5", QStringLiteral("共:0个手机号"), numbersBox);
    nhint->addWidget(m_count);
    nbl->addLayout(nhint);
    m_numbers = memo("haomaMemo", numbersBox);
    connect(m_numbers, &QPlainTextEdit::textChanged, this, &TmsgForm::haomaMemoChange);
    nbl->addWidget(m_numbers);
    el->addWidget(numbersBox, 2);
    auto *textBox = new QGroupBox(QStringLiteral("短信内容"), editing);
    auto *tbl = new QVBoxLayout(textBox);
    auto *thint = new QHBoxLayout;
    thint->addWidget(new QLabel(QStringLiteral("提示:短信内容不要出现非法字符。"), textBox));
    thint->addStretch(1);
    m_left = label("Label7", QStringLiteral("还可以输入60个汉字"), textBox);
    thint->addWidget(m_left);
    tbl->addLayout(thint);
    m_text = new QPlainTextEdit(textBox);
    m_text->setObjectName(QStringLiteral("neirongMemo"));
    connect(m_text, &QPlainTextEdit::textChanged, this, &TmsgForm::neirongMemoChange);
    tbl->addWidget(m_text);
    el->addWidget(textBox, 1);
    auto *nbuttons = new QHBoxLayout;
    nbuttons->addStretch(1);
    const struct {
        const char *name;
        const char16_t *text;
        void (TmsgForm::*slot)();
    } numberButtons[] = {
        {"bsSkinButton7", u"检查手机号", &TmsgForm::bsSkinButton7Click},
        {"bsSkinButton8", u"检查短信内容", &TmsgForm::bsSkinButton8Click},
        {"bsSkinButton9", u"发送短信", &TmsgForm::bsSkinButton9Click},
    };
    for (const auto &b : numberButtons) {
        auto *w = button(b.name, QString::fromUtf16(b.text), editing);
        connect(w, &QPushButton::clicked, this, b.slot);
        nbuttons->addWidget(w);
    }
    el->addLayout(nbuttons);
    m_numberPage->addWidget(editing);

    auto *result = new QWidget(m_numberPage);
    result->setObjectName(QStringLiteral("Panel3"));
    auto *rl = new QVBoxLayout(result);
    auto *lists = new QHBoxLayout;
    auto *sentBox = new QGroupBox(QStringLiteral("发送成功手机号"), result);
    (new QVBoxLayout(sentBox))->addWidget(m_sent = memo("SuccessListMmo", sentBox));
    auto *failedBox = new QGroupBox(QStringLiteral("发送失败手机号"), result);
    (new QVBoxLayout(failedBox))->addWidget(m_failed = memo("FailureListMmo", failedBox));
    m_sent->setReadOnly(true);
    m_failed->setReadOnly(true);
    lists->addWidget(sentBox);
    lists->addWidget(failedBox);
    rl->addLayout(lists, 1);
    auto *back = button("bsSkinButton10", QStringLiteral("返回"), result);
    connect(back, &QPushButton::clicked, this, &TmsgForm::bsSkinButton10Click);
    rl->addWidget(back, 0, Qt::AlignRight);
    m_numberPage->addWidget(result);
    m_page->addTab(numbersSheet, QStringLiteral("自定义号码"));

    // The send log.
    auto *logSheet = new QWidget(m_page);
    logSheet->setObjectName(QStringLiteral("bsSkinTabSheet3"));
    auto *ll = new QVBoxLayout(logSheet);
    m_log = memo("Memo1", logSheet);
    ll->addWidget(m_log, 1);
    auto *lrow = new QHBoxLayout;
    lrow->addStretch(1);
    auto *openLog = button("bsSkinButton11", QStringLiteral("打开"), logSheet);
    auto *clear = button("bsSkinButton12", QStringLiteral("清除"), logSheet);
    connect(openLog, &QPushButton::clicked, this, &TmsgForm::bsSkinButton11Click);
    connect(clear, &QPushButton::clicked, this, &TmsgForm::bsSkinButton12Click);
    lrow->addWidget(openLog);
    lrow->addWidget(clear);
    ll->addLayout(lrow);
    m_page->addTab(logSheet, QStringLiteral("发送记录"));

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("bsSkinStatusBar1"));
    bar->setSizeGripEnabled(false);
    // Four status cells: login state, account, balance, and a wider message cell (stretch 2) that
    // later shows password and send notices.
    const char *names[] = {"status1", "status2", "status3", "Status4"};
    const QString texts[] = {QStringLiteral("登录状态："), kAccount, QStringLiteral("剩余条数："), QString()};
    for (int i = 0; i < 4; ++i) {
        m_status[i] = label(names[i], texts[i], bar);
        bar->addWidget(m_status[i], i == 3 ? 2 : 1);
    }
    outer->addWidget(bar);

    FormCreate();
}

TmsgForm::~TmsgForm() = default;

void TmsgForm::FormCreate()
{
    // The dialog opens on the members tab.
    m_page->setCurrentIndex(0);
    sms::Account account;
    try {
        account = sms::loadAccount(store::db());
    } catch (const StoreError &) {
    }
    m_user->setText(account.user);
    m_pass->setText(account.password);
    if (account.passwordUnreadable) {
        // Never log in with the empty text the failed unsealing left.
        m_passUnreadable = true;
        m_pass->setPlaceholderText(QStringLiteral("请重新输入密码"));
        m_status[3]->setText(kPassUnreadableShort);
        // Typing any text clears the flag, and emptying the box sets it again.
        connect(m_pass, &QLineEdit::textEdited, this, [this] { m_passUnreadable = m_pass->text().isEmpty(); });
        // Queued, so the warning runs from the event loop after the constructor has returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                messages().warn(kPassUnreadable);
                m_pass->setFocus();
            },
            Qt::QueuedConnection);
    } else if (!m_user->text().isEmpty() && openAndLogin()) {
        showLoggedIn();
        showBalance();
    }
    QList<sms::MemberRow> rows;
    try {
        rows = sms::members(store::db());
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("读取会员出错：") + e.storeText());
    }
    // Blocks itemChanged while the items are added and given check boxes.
    const QSignalBlocker quiet(m_members);
    for (const sms::MemberRow &r : rows) {
        auto *item = new QTreeWidgetItem(m_members, {r.cardId, r.name, r.tel, r.points, r.birthday, r.mtype, r.discount,
                                                     r.buyTimes, r.remark});
        item->setCheckState(0, Qt::Unchecked);
        // The state set above makes the box show; this flag lets the user toggle it.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
}

bool TmsgForm::passwordStillUnknown()
{
    // Returns true after warning and focusing the box, so callers stop while the password is still
    // unknown.
    if (!m_passUnreadable)
        return false;
    messages().warn(kPassUnreadable);
    m_pass->setFocus();
    return true;
}

bool TmsgForm::gatewayMissing()
{
    if (sms::gatewayLoaded())
        return false;
    messages().warn(kNoLibrary);
    return true;
}

// Opens a connection to the gateway and logs in with the account boxes.
bool TmsgForm::openAndLogin()
{
    sms::Connection &c = sms::connection();
    // A connection left from an earlier attempt is not kept open beside the new one.
    if (c.handle != 0) {
        if (c.loggedIn)
            sms::logout(c.handle);
        else
            sms::close(c.handle);
        // Resets the shared record, so the handle and loggedIn start again from zero.
        c = {};
    }
    const sms::GatewayAddress at = sms::gatewayAddress();
    c.handle = sms::open(at.server, at.port);
    // A zero handle means opening failed, and no login is tried.
    if (c.handle != 0) {
        sms::setTimeout(c.handle, 5000);
        // A login result of 0 counts as success; any other code leaves loggedIn false.
        c.loggedIn = sms::login(c.handle, m_user->text(), m_pass->text()) == 0;
    }
    return c.loggedIn;
}

void TmsgForm::showLoggedIn()
{
    m_status[0]->setText(kLoggedIn);
    m_status[1]->setText(kAccount + m_user->text());
}

void TmsgForm::showBalance()
{
    m_status[2]->setText(QStringLiteral("剩余条数：") + QString::number(sms::queryBalance(sms::connection().handle) / 10));
}

void TmsgForm::storeAccount()
{
    try {
        sms::saveAccount(store::db(), m_user->text(), m_pass->text());
    } catch (const StoreError &e) {
        // The secret-key failure text is shown on its own; any other store error appears under a
        // general message with its details.
        if (e.storeText() == sms::kSecretKeyFailedText)
            messages().warn(e.storeText());
        else
            messages().warnDetails(QStringLiteral("保存短信账号出错，请重试。"), e.storeText());
    }
}

void TmsgForm::OKbtnClick()
{
    if (passwordStillUnknown() || gatewayMissing())
        return;
    if (!openAndLogin()) {
        messages().warn(QStringLiteral("网络错误或是用户名、密码错误"));
        return;
    }
    showLoggedIn();
    // Clears only the unreadable-password notice once a login succeeds, leaving any other message
    // in that cell.
    if (m_status[3]->text() == kPassUnreadableShort)
        m_status[3]->clear();
    // The account is stored only after a successful login.
    storeAccount();
}

void TmsgForm::bsSkinButton1Click()
{
    sms::Connection &c = sms::connection();
    if (c.loggedIn) {
        sms::logout(c.handle);
        // Resetting the record also zeroes the handle, so the close below is skipped after a
        // logout.
        c = {};
        m_status[0]->setText(kLoggedOut);
        m_status[1]->setText(kAccount);
    }
    if (c.handle != 0) {
        // Open but never logged in (the login was refused).
        sms::close(c.handle);
        c.handle = 0;
    }
}

void TmsgForm::done(int result)
{
    // done runs on both accept and reject, so the shared connection is logged out or closed
    // whenever the dialog ends that way.
    bsSkinButton1Click();
    QDialog::done(result);
}

void TmsgForm::bsSkinButton2Click()
{
    if (!sms::connection().loggedIn) {
        messages().warn(QStringLiteral("请先登录再查询余额"));
        return;
    }
    showBalance();
}

void TmsgForm::bsSkinButton3Click()
{
    // The old password the dialog checks against is not known.
    if (passwordStillUnknown())
        return;
    // The dialog gets the current password; an empty result returns with nothing changed.
    TpsweditForm dialog(m_pass->text(), this);
    dialog.exec();
    const QString fresh = dialog.newPassword();
    if (fresh.isEmpty())
        return;
    // Without the library the gateway cannot be told; the stored password stays.
    if (gatewayMissing())
        return;
    // The shared handle is used as it is, and afterwards the box and the stored account take the
    // new password.
    sms::modifyPassword(sms::connection().handle, fresh);
    m_pass->setText(fresh);
    storeAccount();
}

void TmsgForm::memListViewClick()
{
    // Counts every item afresh on each change instead of adjusting the count by one.
    int ticked = 0;
    for (int i = 0; i < m_members->topLevelItemCount(); ++i)
        ticked += m_members->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
    m_info->setText(QStringLiteral("共:") + QString::number(ticked));
}

void TmsgForm::checkallClick()
{
    const bool on = m_checkAll->isChecked();
    {
        const QSignalBlocker quiet(m_members);
        for (int i = 0; i < m_members->topLevelItemCount(); ++i)
            m_members->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    m_info->setText(QStringLiteral("共:") + QString::number(on ? m_members->topLevelItemCount() : 0));
}

void TmsgForm::bsSkinButton6Click()
{
    QStringList tels;
    for (int i = 0; i < m_members->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_members->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            tels << item->text(2);
    }
    // Replaces what the numbers box held, one number per line, which also updates its count; then
    // switches to the hand-entry tab.
    m_numbers->setPlainText(tels.join(QLatin1Char('\n')));
    m_page->setCurrentIndex(1);
}

QStringList TmsgForm::numberLines() const
{
    QString text = m_numbers->toPlainText();
    if (text.isEmpty())
        return {};
    // One trailing newline is dropped, so "a\nb\n" counts as two lines, not three; blank lines
    // inside still count.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void TmsgForm::haomaMemoChange()
{
    m_count->setText(QStringLiteral("共:") + QString::number(numberLines().size()) + QStringLiteral("个手机号"));
}

void TmsgForm::neirongMemoChange()
{
    m_left->setText(QStringLiteral("还可以输入") + QString::number(sms::chineseCharsLeft(m_text->toPlainText()))
                    + QStringLiteral("个汉字"));
}

void TmsgForm::bsSkinButton7Click()
{
    if (m_numbers->toPlainText().trimmed().isEmpty()) {
        messages().warn(QStringLiteral("请输入手机号"));
        return;
    }
    const QStringList lines = numberLines();
    const int bad = sms::firstInvalidLine(lines);
    // A negative result means every line passed.
    if (bad >= 0) {
        messages().warn(QStringLiteral("发现非法手机号:") + lines[bad]);
        // Selects the offending line in the box; each plain-text line is one block, so the block
        // number equals the line index.
        QTextCursor cursor(m_numbers->document()->findBlockByNumber(bad));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        m_numbers->setTextCursor(cursor);
        m_numbers->setFocus();
        return;
    }
    messages().inform(QStringLiteral("检查完成，所有手机号合法"));
}

void TmsgForm::bsSkinButton8Click()
{
    if (m_text->toPlainText().trimmed().isEmpty()) {
        messages().warn(QStringLiteral("请填写短信内容"));
        m_text->setFocus();
        return;
    }
    // Checking the text needs the gateway library but not a login; the kNoConnection branch covers
    // an account with no connection.
    if (gatewayMissing())
        return;
    const qint32 handle = sms::connection().handle;
    const qint32 r = sms::checkContent(handle, m_text->toPlainText());
    if (r == 0)
        messages().inform(QStringLiteral("短信内容合法"));
    else if (r == sms::kNoConnection)
        messages().warn(QStringLiteral("账号未建立连接"));
    else
        messages().warn(QString::number(r) + sms::lastErrorText(handle));
}

void TmsgForm::bsSkinButton9Click()
{
    if (!sms::connection().loggedIn) {
        messages().warn(QStringLiteral("请先登录，然后再发短信"));
        return;
    }
    const QStringList lines = numberLines();
    // Numbers go to the gateway separated by CRLF with one at the end: lines "a" and "b" give
    // "a\r\nb\r\n", and no lines give an empty string.
    const QString numbers = lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // The message is sent trimmed; the log entry below keeps the box text as typed.
    const QString text = m_text->toPlainText().trimmed();
    const sms::SendResult r = sms::massSend(sms::connection().handle, numbers, text);
    const QString status = sms::sendStatusText(r.code);
    // An empty status text leaves the message cell as it was.
    if (!status.isEmpty())
        m_status[3]->setText(status);
    m_sent->setPlainText(r.sent);
    m_failed->setPlainText(r.failed);
    // The result panel is shown whatever the outcome.
    m_numberPage->setCurrentIndex(1);

    sms::LogEntry entry{QDateTime::currentDateTime(), m_user->text(), m_text->toPlainText(), status, r.sent, r.failed};
    // The entry goes to the front of the log; a failure here only warns, because the sending has
    // already happened.
    if (!sms::prependLog(entry))
        messages().warn(QStringLiteral("无法写入发送记录：") + QDir::toNativeSeparators(sms::logPath()));
}

void TmsgForm::bsSkinButton10Click()
{
    m_numberPage->setCurrentIndex(0);
}

void TmsgForm::bsSkinButton11Click()
{
    const std::optional<QString> text = sms::readLog();
    if (!text) {
        messages().warn(QStringLiteral("无法打开文件：") + QDir::toNativeSeparators(sms::logPath()));
        return;
    }
    QString shown = *text;
    // CRLF line ends become plain newlines for the memo.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_log->setPlainText(shown);
}

void TmsgForm::bsSkinButton12Click()
{
    // The memo is cleared even when clearing the file fails.
    m_log->clear();
    if (!sms::clearLog())
        messages().warn(QStringLiteral("无法清除发送记录：") + QDir::toNativeSeparators(sms::logPath()));
}

}  // namespace backdesk
