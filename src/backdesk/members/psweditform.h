#pragma once

#include <QDialog>

class QLineEdit;

namespace backdesk {

// "修改密码": the gateway account's new password, checked against the old.
class TpsweditForm : public QDialog {
    Q_OBJECT
public:
    TpsweditForm(const QString &oldPassword, QWidget *parent = nullptr);
    // Empty unless a new password was confirmed.
    QString newPassword() const { return m_new; }

public slots:
    void OKbtnClick();
    void bsSkinButton1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_old, m_new;
    QLineEdit *m_edits[3];
};

}  // namespace backdesk
