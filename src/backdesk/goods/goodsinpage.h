#pragma once

#include "store/money.h"

#include <QDate>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace goods {
class CategoryModel;
}

namespace backdesk {

class EnterChain;

// "药品录入": registers a new goods item with its first delivery, or restocks
// an item on file when its code is typed and the user agrees.
class GoodsInsheet : public QWidget {
    Q_OBJECT
public:
    explicit GoodsInsheet(QWidget *parent = nullptr);
    ~GoodsInsheet() override;

    // Today's date for the update date of saved goods.
    void setClock(std::function<QDate()> today) { m_today = std::move(today); }

    bool restockMode() const { return m_restockMode; }
    int previousStock() const { return m_previousStock; }

public slots:
    void GoodsInsheetShow();
    void barcodeinputEditExit();
    void bamountEditExit();
    void bsSkinButton1Click();
    void classCbxDropDown();
    void bsSkinSpeedButton11Click();
    void bsSkinSpeedButton9Click(bool down);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void focusChanged(QWidget *old, QWidget *now);
    void formatMoneyBox(QLineEdit *box);
    void setCategoryText(const QString &name);
    void clearAfterSave();
    // Category grid navigator.
    void classInsert();
    void classDelete();
    void classEdit();
    void classSave();
    void classCancel();

    QLineEdit *barcodeinputEdit;
    QLineEdit *nameEdit;
    QLineEdit *goodsNoEdit;
    QLineEdit *changjiaEdit;
    QComboBox *classCbx;
    QLineEdit *piwenEdit;
    QLineEdit *pihaoEdit;
    QDateEdit *youxiaoqi;
    QLineEdit *sizeEdit;
    QComboBox *bunitCbx;
    QLineEdit *costpriceEdit;
    QLineEdit *priceEdit;
    QLineEdit *price2Edit;
    QLabel *amountLbl;
    QLineEdit *bamountEdit;
    QLineEdit *remarkEdit;
    QPushButton *bsSkinButton1;
    QCheckBox *avgPriceChk;
    QCheckBox *ifdisCbx;
    QCheckBox *ifaddupCbx;
    QGroupBox *chailingGrb;
    QComboBox *sunitCbx;
    QLineEdit *btosEdit;
    QLineEdit *spriceEdit;
    QToolButton *bsSkinSpeedButton11;
    QToolButton *bsSkinSpeedButton9;
    QGroupBox *classpal;
    QTableView *classGrid;
    goods::CategoryModel *m_classes = nullptr;
    EnterChain *m_keys;

    bool m_restockMode = false;
    int m_previousStock = 0;
    Money m_previousCost;
    QString m_restockCode;  // the code of the item loaded for restocking, as stored
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};

}  // namespace backdesk
