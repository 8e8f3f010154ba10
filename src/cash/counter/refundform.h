#pragma once

#include "cash/counter/refund.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The returns dialog: collect the goods to take back from a receipt or by
// code, tick the lines really returned, check the refund and record it.
class TrefundForm : public QDialog {
    Q_OBJECT
public:
    // seller: the signed-in cashier; pointsRate: money per member point.
    TrefundForm(const QString &seller, int pointsRate, QWidget *parent = nullptr);

    const QList<RefundRow> &rows() const { return m_rows; }

public slots:
    void FormCreate();
    void sTabSheet1Show();
    void sTabSheet2Show();
    void goodsOkBtnClick();
    void OKbtnClick();
    void sBitBtn1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void findReceipt();
    void barcodeinputEditExit();
    void ListViewClick(QTreeWidgetItem *item);
    bool ListViewKeyDown(int key);
    void recomputeTotals();
    void refreshList(int select);
    int selectedRow() const;
    static bool acceptsNumberKey(int key, const QString &text);

    QString m_seller;
    int m_pointsRate;
    QList<RefundRow> m_rows;
    bool m_checkingCode = false;

    QTreeWidget *m_list;
    QLineEdit *m_amount, *m_money, *m_cardNo;
    QPushButton *m_ok, *m_cancel, *m_goodsOk;
    QTabWidget *m_pages;
    QWidget *m_page1, *m_page2;
    QLineEdit *m_serial, *m_barcode, *m_goodsNum, *m_goodsMoney;
};

inline const QString kNoSuchSerialText = QStringLiteral("无此流水号，请重新输入");
inline const QString kNoSuchGoodsText = QStringLiteral("查无此商品。");
inline const QString kReturnDoneText = QStringLiteral("退货操作成功！");
