#pragma once

#include <QDate>
#include <QWidget>
#include <functional>

class QPushButton;
class QTableView;

namespace goods {
class StockChangeModel;
}

namespace backdesk {

// "库存异动": the stock changes on file; new ones through TaddyidongForm,
// the Delete key removes one (the stock stays as it is).
class yidongSheet : public QWidget {
    Q_OBJECT
public:
    explicit yidongSheet(QWidget *parent = nullptr);
    void setClock(std::function<QDate()> today) { m_today = std::move(today); }
    QTableView *grid() const { return yidongDBGrid; }

public slots:
    void addYidongBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void yidongDBGridKeyDown();

    QPushButton *addYidongBtn;
    QTableView *yidongDBGrid;
    goods::StockChangeModel *m_model;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};

}  // namespace backdesk
