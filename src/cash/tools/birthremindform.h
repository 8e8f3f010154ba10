#pragma once

#include <QDate>
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableView;
class TTransDate;

namespace birthdays {
class MemberList;
}

// The member birthday reminder: today's date in both calendars and the
// members whose birthday it is. One instance for the whole run; closing it
// only hides it.
class TbirthRemindForm : public QDialog {
    Q_OBJECT
public:
    explicit TbirthRemindForm(QWidget *parent = nullptr);

    // Where "today" comes from (tests pin it); the system date by default.
    static void setClock(std::function<QDate()> clock);

    TTransDate *TransDate1() const { return m_calendar; }

public slots:
    // Recomputes the date line and the list; true when someone has a
    // birthday today, and then the message line gets the count.
    bool RefreshBirthdays();
    // At start: refresh, and show (not modally) only when someone is listed.
    void FormCreate();
    // The F2 key: refresh and show modally; an open window is refreshed and
    // brought to the front instead.
    void showForKey();
    void OkbtnClick();

signals:
    // The counter's message line.
    void messageLine(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool FormKeyDown(int key);

    TTransDate *m_calendar;
    birthdays::MemberList *m_members;
    QLabel *m_dayLbl;
    QTableView *m_grid;
    QPushButton *m_ok;
};
