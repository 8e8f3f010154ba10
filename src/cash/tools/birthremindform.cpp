/*
 * The reminder dialog, built on birthdays::MemberList and a TTransDate calendar. RefreshBirthdays
 * reads today from a replaceable clock, sets the heading and refreshes the list from store::db(),
 * then emits messageLine with the count when anyone matches. FormCreate shows the window without
 * blocking only in that case. showForKey always refreshes, then either raises the open window or
 * runs it modally. Escape, Return and Enter close the dialog through FormKeyDown, whether the key
 * reaches the dialog itself or one of its filtered children.
 */
#include "cash/tools/birthremindform.h"

#include "calendar/transdate.h"
#include "cash/tools/birthdays.h"
#include "store/store.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// A function-local static, so the clock exists before any form is built; setClock replaces it for
// every later read.
std::function<QDate()> &todayClock()
{
    static std::function<QDate()> c = [] { return QDate::currentDate(); };
    return c;
}
}  // namespace

void TbirthRemindForm::setClock(std::function<QDate()> c)
{
    // An empty function brings back the system date, so setClock({}) undoes a pinned clock.
    todayClock() = c ? std::move(c) : [] { return QDate::currentDate(); };
}

TbirthRemindForm::TbirthRemindForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      m_calendar(new TTransDate(this, todayClock()())),
      m_members(new birthdays::MemberList(this))
{
    setObjectName(QStringLiteral("birthRemindForm"));
    setWindowTitle(QStringLiteral("会员生日提醒"));
    setModal(false);
    m_calendar->setObjectName(QStringLiteral("TransDate1"));
    m_members->setObjectName(QStringLiteral("birthDsc"));

    m_dayLbl = new QLabel(this);
    m_dayLbl->setObjectName(QStringLiteral("dayLbl"));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("memberGrid"));
    m_grid->setModel(m_members);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setStyleSheet(QStringLiteral("QTableView { selection-background-color: skyblue; selection-color: black; }"));
    m_ok = new QPushButton(QStringLiteral("确认"), this);
    m_ok->setObjectName(QStringLiteral("sButton1"));
    // Not auto-default: Enter is taken by FormKeyDown, which accepts the dialog itself.
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TbirthRemindForm::OkbtnClick);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_dayLbl);
    lay->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    lay->addLayout(buttons);
    setFixedSize(760, 360);
    // Centred on the primary screen's free area; with no screen the window stays where Qt places
    // it.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    // The window sees every key first, whichever control has the focus.
    m_grid->installEventFilter(this);
    m_ok->installEventFilter(this);
}

bool TbirthRemindForm::RefreshBirthdays()
{
    const birthdays::Today t = birthdays::today(*m_calendar, todayClock()());
    m_dayLbl->setText(t.dayLine);
    // Stays 0 when refresh throws, so a read failure returns false and emits no message.
    int found = 0;
    try {
        found = m_members->refresh(store::db(), t.gregorian, t.lunar);
    } catch (const StoreError &) {
        // The reminder has no messages of its own; an unreadable member
        // table lists nobody.
        m_members->clear();
    }
    if (found == 0)
        return false;
    emit messageLine(birthdays::countMessage(found));
    return true;
}

void TbirthRemindForm::FormCreate()
{
    if (RefreshBirthdays()) {
        show();
        m_ok->setFocus();
    }
}

void TbirthRemindForm::showForKey()
{
    RefreshBirthdays();
    // When already shown by FormCreate, the window is only refreshed and brought forward; exec is
    // not entered a second time.
    if (isVisible()) {
        raise();
        activateWindow();
        m_ok->setFocus();
        return;
    }
    m_ok->setFocus();
    // Blocks in a local event loop until OkbtnClick or a close ends the dialog.
    exec();
}

void TbirthRemindForm::OkbtnClick() { accept(); }

bool TbirthRemindForm::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        OkbtnClick();
        return true;
    }
    return false;
}

bool TbirthRemindForm::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the key, so the grid or the button never sees Escape, Return or
    // Enter.
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TbirthRemindForm::keyPressEvent(QKeyEvent *event)
{
    if (!FormKeyDown(event->key()))
        QDialog::keyPressEvent(event);
}
