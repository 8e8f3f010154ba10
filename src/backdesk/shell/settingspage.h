#pragma once

#include "backdesk/shell/shopsettings.h"

#include <QCheckBox>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace backdesk {

// The shop details and settings as the two settings pages edit them: an
// edit on either page stays pending here until one of their save buttons
// stores it. Shared by the pages of one page control.
class PendingSettings : public QObject {
    Q_OBJECT
public:
    // The instance of the page control `owner`, made and loaded at first use.
    static PendingSettings *of(QObject *owner);
    void reload();

    ShopInfo shop;
    StoreSettings settings;

signals:
    void reloaded();

private:
    using QObject::QObject;
};

// "收银台设置": shop name, receipt texts, lowest discount, custom receipt
// text, negative-stock warning and starting the counter with the session.
class CashSetPage : public QWidget {
    Q_OBJECT
public:
    explicit CashSetPage(QWidget *parent = nullptr);

public slots:
    void bsSkinButton2Click();  // "保存修改"
    void runchkClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void fillFromPending();

    PendingSettings *m_pending;
    QLineEdit *m_shopName, *m_title, *m_welcome;
    QSpinBox *m_discount;
    QPlainTextEdit *m_usertxt;
    QCheckBox *m_run, *m_zero;
    QCheckBox *m_expiredRefuse;
    QSpinBox *m_nearDays;
    QPushButton *m_save;
};

// "后台设置": low-stock threshold, points rate, the receipt test print, and
// backups, restore and data reset.
class SettingPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingPage(QWidget *parent = nullptr);

public slots:
    void bsSkinSpeedButton12Click();  // "保存设置"
    void bsSkinSpeedButton8Click();   // "小票打印测试"
    void bsSkinSpeedButton23Click();  // "打开打印文件"
    void bsSkinSpeedButton5Click();   // "手工备份数据库"
    void bsSkinSpeedButton6Click();   // "从备份中恢复数据库"
    void bsSkinSpeedButton4Click();   // "数据初始化"
    void bsSkinSpeedButton7Click();   // "开始数据初始化"
    void bakupeveryCbxCloseUp(int index);

protected:
    void showEvent(QShowEvent *e) override;  // settingSheetShow

private:
    void fillFromPending();
    QDate today() const;
    QString operatorName() const;
    void storeReplaced();

    PendingSettings *m_pending;
    QSpinBox *m_lowWarning, *m_addRate;
    QComboBox *m_backupEvery;
    QGroupBox *m_delall;
    QCheckBox *m_boxes[5];
};

}  // namespace backdesk
