#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QWidget>
#include <functional>

class FooterGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace backdesk {

class PendingSettings;

namespace members {
class MemberTableModel;
}

// The member register page of the back office: the member list with its
// search, totals and in-place editing; the single entry and the batch of
// numbered cards; the points discount tiers.
class MemberSheet : public QWidget {
    Q_OBJECT
public:
    explicit MemberSheet(const QSqlDatabase &db, QWidget *parent = nullptr);
    explicit MemberSheet(QWidget *parent = nullptr);

    members::MemberTableModel *memberModel() const { return m_model; }
    // The day new cards start on (today unless a test fixes it).
    void setToday(QDate d) { m_today = d; }
    // Asks for the spreadsheet file to export to; empty when cancelled.
    std::function<QString()> askExportFile;

public slots:
    // Member list
    void edit2BtnClick();
    void bsSkinSpeedButton20Click();  // export
    void bsSkinSpeedButton21Click();  // refresh
    void bsSkinSpeedButton22Click();  // purchase history
    void memSearchBtnClick();
    void memberGridTitleButtonClick(int column);
    void memberGridDblClick();
    void memberGridUpdateFooter();
    // Member management
    void bsSkinTabSheet4Show();
    void bsSkinButton12Click();  // save one member
    void weishuCbxChange();
    void cardmakeBtnClick();
    // Points discount tiers
    void memberSheetShow();
    void bsSkinSpeedButton10Click();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The footer's sums over the whole register, once the events of the
    // moment are done: the page shows its first screen first, and a burst
    // of changes costs one read.
    void scheduleFooter();
    QWidget *buildListPage();
    QWidget *buildEntryPage();
    QWidget *buildBatchPage();
    QWidget *buildTierGroup();
    void mNoEditExit();
    void monthDayExit(QComboBox *box, int highest);
    bool leaveEditing();
    void reloadList();
    void navigate(const QString &which);
    void setReadOnlyLook();
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    QSqlDatabase m_db;
    QDate m_today;
    members::MemberTableModel *m_model = nullptr;
    bool m_footerPending = false;

    QTabWidget *m_memberPage = nullptr;
    QTabWidget *m_inPage = nullptr;
    FooterGrid *m_grid = nullptr;
    QToolButton *m_edit2Btn = nullptr;
    QLineEdit *m_memqryEdit = nullptr;
    QPushButton *m_postBtn = nullptr;

    QLineEdit *m_mNoEdit = nullptr, *m_mNameEdit = nullptr, *m_mTelEdit = nullptr;
    QComboBox *m_yueCbx = nullptr, *m_riCbx = nullptr;
    QCheckBox *m_lunarChk = nullptr;
    QLineEdit *m_mAddrEdit = nullptr, *m_mMailEdit = nullptr;
    QDateEdit *m_mEndtime = nullptr;
    QLineEdit *m_mdiccountEdit = nullptr, *m_mRemarkEdit = nullptr;
    QComboBox *m_mtypeCbx = nullptr;
    QCheckBox *m_mStatus = nullptr;

    QLineEdit *m_preEdit = nullptr, *m_edit2 = nullptr, *m_edit3 = nullptr;
    QComboBox *m_weishuCbx = nullptr;
    QLineEdit *m_pdisEdit = nullptr;
    QDateEdit *m_pendtiem = nullptr;
    QLineEdit *m_premaik = nullptr;
    QComboBox *m_mtypeCbx2 = nullptr;
    QCheckBox *m_pstatus = nullptr;
    QLabel *m_exmpLbl = nullptr;

    QLineEdit *m_disEdit[4] = {};
    QLineEdit *m_disrate[4] = {};
    QCheckBox *m_policyChk = nullptr;
    // The setting row as the settings pages hold it: the policy box edits it,
    // any save of the row stores the box.
    PendingSettings *m_pending = nullptr;
};

}  // namespace backdesk
