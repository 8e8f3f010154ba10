#pragma once

#include <QSqlDatabase>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace backdesk {

// Points redemption: look a member up by card number, name or telephone
// and deduct the points redeemed for a gift or service.
class JifenSheet : public QWidget {
    Q_OBJECT
public:
    explicit JifenSheet(const QSqlDatabase &db, QWidget *parent = nullptr);
    explicit JifenSheet(QWidget *parent = nullptr);

public slots:
    void queryjifenBtnClick();
    void exchangeBtnClick();

private:
    bool showMember(const QString &text);

    QSqlDatabase m_db;
    QLineEdit *m_mcardNoEdit;
    QLabel *m_cardidLbl;
    QLabel *m_totaljifenLbl;
    QLabel *m_exchangedLbl;
    QLabel *m_remainjifenLbl;
    QLineEdit *m_koujianEdit;
    QPushButton *m_exchangeBtn;
};

}  // namespace backdesk
