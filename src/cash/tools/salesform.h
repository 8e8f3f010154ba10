#pragma once

#include "cash/tools/salespersons.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Attaches a salesperson, found by number, to the sale on the counter.
class TsalesForm : public QDialog {
    Q_OBJECT
public:
    explicit TsalesForm(QWidget *parent = nullptr);
    // The salesperson to attach: the last one found, when "确认" closed the
    // dialog after a successful look-up.
    std::optional<Salesperson> confirmed() const { return m_confirmed ? m_found : std::nullopt; }

public slots:
    void salesNoEditKeyPress();
    void OkbtnClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_no;
    QLabel *m_name;
    QPushButton *m_ok;
    std::optional<Salesperson> m_found;
    bool m_confirmed = false;
};

inline const QString kUnknownSalesperson = QStringLiteral("无此销售人员代码，请重新输入");
