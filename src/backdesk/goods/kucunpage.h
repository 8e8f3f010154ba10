#pragma once

#include "backdesk/goods/stockcore.h"

#include <QWidget>

class FooterGrid;
class QPushButton;
class QStandardItemModel;

namespace backdesk {

// "库存统计": the stock on hand valued per category, with totals, and the
// low-stock report.
class kucunSheet : public QWidget {
    Q_OBJECT
public:
    explicit kucunSheet(QWidget *parent = nullptr);
    FooterGrid *grid() const { return wwDBGrid7; }

public slots:
    void bsSkinButton4Click();
    void wwDBGrid7UpdateFooter();
    void bsSkinButton8Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *bsSkinButton4;
    QPushButton *bsSkinButton8;
    FooterGrid *wwDBGrid7;
    QStandardItemModel *m_rows;
    bool m_filling = false;
    goods::ValuationTotals m_totals;  // read with the rows
};

}  // namespace backdesk
