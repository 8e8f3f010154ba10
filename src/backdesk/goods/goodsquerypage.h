#pragma once

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;

namespace goods {
class GoodsModel;
}

namespace backdesk {

// "药品查询": finds goods by code, article number or name, or by the date
// of their last stock-in, into a read-only grid.
class goodsquerysheet : public QWidget {
    Q_OBJECT
public:
    explicit goodsquerysheet(QWidget *parent = nullptr);
    goods::GoodsModel *model() const { return m_model; }

public slots:
    void queryBtnClick();
    void bsSkinButton11Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *queryEdit;
    QPushButton *queryBtn;
    QCheckBox *mohuChk;
    QDateEdit *formdate;
    QDateEdit *todate;
    QPushButton *bsSkinButton11;
    QTableView *DBGrid1;
    goods::GoodsModel *m_model;
    bool m_opened = false;
};

}  // namespace backdesk
