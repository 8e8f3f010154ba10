#pragma once

#include <QDate>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace backdesk {

class EnterChain;

// "增加库存异动": records goods taken out of stock for another reason than a
// sale; saving lowers the item's stock by the quantity.
class TaddyidongForm : public QDialog {
    Q_OBJECT
public:
    explicit TaddyidongForm(QWidget *parent = nullptr, QDate today = QDate::currentDate());

public slots:
    void OKbtnClick();
    void bsSkinButton1Click();

private:
    void DBEdit1Changed(const QString &code);

    QLineEdit *DBEdit1;
    QLineEdit *DBEdit2;
    QLineEdit *DBEdit3;
    QComboBox *DBComboBox1;
    QDateEdit *bsSkinDBDateEdit1;
    QPlainTextEdit *DBMemo1;
    QPushButton *OKbtn;
    QPushButton *bsSkinButton1;
    EnterChain *m_keys;
};

}  // namespace backdesk
