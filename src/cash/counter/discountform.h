#pragma once

#include "cash/counter/discountcalc.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "折扣[整单]" / "折扣[单品]": a rate, a discount amount or the real money
// typed directly; the rounding boxes. The arithmetic is DiscountCalc's; on
// "确认" the boxes go to cash.ini and the caller applies result().
class TdiscountForm : public QDialog {
    Q_OBJECT
public:
    struct Result {
        bool roundHalfUp = false;
        bool dropSmallChange = false;
        bool apply = false;  // a discount amount was given
        Rate rate;
        Money realMoney;
    };

    // initialRate: the rate the dialog opens with (empty for none).
    TdiscountForm(const DiscountCalc &calc, const QString &initialRate, bool roundHalfUp, bool dropSmallChange,
                  QWidget *parent = nullptr);

    // Set once "确认" closed the dialog.
    std::optional<Result> result() const { return m_result; }

public slots:
    void discountEditKeyPress();
    void discountEditKeyUp();
    void discountEditExit();
    void disEdit2KeyPress();
    void disEdit2Change();
    void s4r5ChkClick();
    void realMoneyEditKeyPress();
    void realMoneyEditExit();
    void OkbtnClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;  // FormKeyDown: Esc
    void showEvent(QShowEvent *e) override;

private:
    void focusField(QLineEdit *field);

private:
    DiscountCalc m_calc;
    QLineEdit *m_rate = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_real = nullptr;
    QCheckBox *m_halfUp = nullptr;
    QCheckBox *m_drop = nullptr;
    QLabel *m_info = nullptr;
    QPushButton *m_ok = nullptr;
    std::optional<Result> m_result;
    // Keys pressed in the rate field and not yet released: the release of a
    // key pressed elsewhere (the key that opened the dialog) is not typing.
    QList<int> m_rateKeysDown;
    // The field the cashier typed into last; the rate set on opening counts
    // as typed.
    DiscountCalc::Field m_lastTyped = DiscountCalc::Field::Rate;
    bool m_shown = false;
};

inline const QString kRealMoneyInvalidText = QStringLiteral("实收金额不是有效的数字，请修改");
