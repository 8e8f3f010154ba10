#pragma once

#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;
namespace goodsfinder { class GoodsList; }

// The goods finder: searches goods by barcode, article number or name and
// hands the chosen barcode to the counter.
class TgoodsqueryForm : public QDialog {
    Q_OBJECT
public:
    explicit TgoodsqueryForm(QWidget *parent = nullptr);
    // The barcode of the row chosen, when one was.
    std::optional<QString> chosenBarcode() const { return m_chosen; }

public slots:
    void queryBtnClick();
    void DBGrid1DblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_query;
    QCheckBox *m_fuzzy;
    QLabel *m_tip;
    QTableView *m_grid;
    goodsfinder::GoodsList *m_model;
    std::optional<QString> m_chosen;
};
