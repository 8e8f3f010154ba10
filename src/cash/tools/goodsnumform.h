#pragma once

#include <QDialog>

struct Sale;
class QLabel;
class QLineEdit;
class QPushButton;

// Changes the quantity of the selected sale line; 0 removes it.
class TgoodsNumForm : public QDialog {
    Q_OBJECT
public:
    TgoodsNumForm(Sale &sale, QWidget *parent = nullptr);

public slots:
    void FormCreate();
    void OkbtnClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Sale &m_sale;
    int m_line;
    QLabel *m_info;
    QLineEdit *m_num;
    QPushButton *m_ok;
};
