#pragma once

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The sign-in dialog of both programs: the counter admits cashiers, the back
// office administrators. Three wrong passwords close it unsigned.
class TloginForm : public QDialog {
    Q_OBJECT
public:
    enum class Variant { Cash, Backdesk };
    explicit TloginForm(Variant variant, QWidget *parent = nullptr);

    // Fills UserCbx with the accounts of this variant and selects the first.
    void fillAccounts();
    bool signedIn() const { return m_signedIn; }
    QString operatorName() const { return m_name; }
    int attempts() const { return m_attempts; }

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

private:
    Variant m_variant;
    int m_attempts = 0;
    bool m_signedIn = false;
    QString m_name;
    QComboBox *m_users;
    QLineEdit *m_pass;
    QLabel *m_message;
};

// The counter's sign-in: fills the cashier list and runs the dialog. The
// signed-in name, or nothing when the program must end.
std::optional<QString> signInCashier(QWidget *parent = nullptr);
// The back office's sign-in, the same for administrators.
std::optional<QString> signInAdministrator(QWidget *parent = nullptr);

inline const QString kNoCashierText = QStringLiteral("系统不存在收银员帐号，请进入后台管理添加。");
inline const QString kWrongPasswordText = QStringLiteral("密码错误第%1次，请重新输入");
