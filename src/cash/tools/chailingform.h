#pragma once

#include "cash/counter/goodslookup.h"

#include <QDialog>
#include <functional>

struct Sale;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Sells a goods item in its split unit: pick it from the list or type its
// barcode, type how many split units, confirm.
class TchailingForm : public QDialog {
    Q_OBJECT
public:
    // addGoods adds the goods as a split-unit line the way a scan does (stock
    // warning included) and selects that line.
    TchailingForm(Sale &sale, std::function<void(const GoodsRow &)> addGoods, QWidget *parent = nullptr);

public slots:
    void FormCreate();
    void OKBtnClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(const QList<GoodsRow> &rows);
    void reload();
    void choose(int row);
    void DBGrid1CellClick(int row);
    void barcodeEditExit();
    void clearChoice();

    Sale &m_sale;
    std::function<void(const GoodsRow &)> m_addGoods;
    QList<GoodsRow> m_rows;
    int m_chosen = -1;  // row of m_rows that is sold; -1: none chosen
    bool m_checking = false;

    QLineEdit *m_barcode, *m_amount, *m_kucun, *m_danwei, *m_danjia;
    QPushButton *m_ok;
    QTableWidget *m_grid;
};
