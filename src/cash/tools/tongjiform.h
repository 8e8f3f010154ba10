/*
 * Declares the day-takings dialog; its pointer fields refer to child widgets that the constructor
 * creates and that Qt frees through parenting.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableView;
namespace takings { class ReceiptList; }

// The day's takings for all cashiers or one, with a printed summary.
class TtongjiForm : public QDialog {
    Q_OBJECT
public:
    explicit TtongjiForm(QWidget *parent = nullptr);

public slots:
    void queryBtnClick();
    void printBtnClick();
    void OKBtnClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QComboBox *m_seller;
    QDateEdit *m_date;
    QTableView *m_grid;
    QLineEdit *m_money;
    QLineEdit *m_count;
    QLineEdit *m_goods;
    takings::ReceiptList *m_model;
};

// The summary's file name, written into appDir() and then sent to the printer.
inline const QString kSummaryFileName = QStringLiteral("日统计.txt");
