#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace backdesk {

// The back office's first start without a store: a new, empty store for the
// shop or a demo store, with the shop's name and its first administrator.
// 创建 writes the store file `path`; 退出 leaves without one.
class TnewShopDialog : public QDialog {
    Q_OBJECT
public:
    explicit TnewShopDialog(const QString &path, QWidget *parent = nullptr);

private:
    void createClick();
    void kindChanged();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QString m_path;
    QRadioButton *m_empty, *m_demo;
    QLineEdit *m_shop, *m_admin, *m_pass, *m_repeat;
    QLabel *m_demoNote;
};

// Offers the dialog when the store file `path` is missing. True when a store
// is there afterwards.
bool offerNewStore(const QString &path, QWidget *parent = nullptr);

}  // namespace backdesk
