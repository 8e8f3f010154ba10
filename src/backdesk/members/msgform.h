#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;

namespace backdesk {

// "短信群发": one text to many members or typed numbers through the SMS
// gateway, with the account's login, balance and password, number and text
// checks, the result of a sending and its log.
class TmsgForm : public QDialog {
    Q_OBJECT
public:
    explicit TmsgForm(QWidget *parent = nullptr);
    ~TmsgForm() override;

    // Closing logs out (never refused).
    void done(int result) override;

public slots:
    void OKbtnClick();           // "登录"
    void bsSkinButton1Click();   // "注销"
    void bsSkinButton2Click();   // "余额查询"
    void bsSkinButton3Click();   // "修改密码"
    void memListViewClick();
    void checkallClick();
    void bsSkinButton6Click();   // members to numbers
    void haomaMemoChange();
    void neirongMemoChange();
    void bsSkinButton7Click();   // "检查手机号"
    void bsSkinButton8Click();   // "检查短信内容"
    void bsSkinButton9Click();   // "发送短信"
    void bsSkinButton10Click();  // "返回"
    void bsSkinButton11Click();  // "打开"
    void bsSkinButton12Click();  // "清除"

private:
    void FormCreate();
    bool openAndLogin();
    void showLoggedIn();
    void showBalance();
    bool gatewayMissing();
    bool passwordStillUnknown();
    QStringList numberLines() const;
    void storeAccount();

    QLineEdit *m_user, *m_pass;
    QTabWidget *m_page;
    QTreeWidget *m_members;
    QLabel *m_info, *m_count, *m_left;
    QCheckBox *m_checkAll;
    QPlainTextEdit *m_numbers, *m_text, *m_sent, *m_failed, *m_log;
    QStackedWidget *m_numberPage;
    QLabel *m_status[4];
    // The stored password could not be unsealed and none was typed since.
    bool m_passUnreadable = false;
};

}  // namespace backdesk
