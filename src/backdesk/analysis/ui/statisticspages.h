#pragma once

#include <QDate>
#include <QWidget>
#include <optional>

class FooterGrid;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace analysis {
class StatTableModel;
}

namespace backdesk {

// "日汇总": the receipts of one day with takings and gross profit, the whole
// day's totals in the footer, and the detailed daily report.
class RitongjiPage : public QWidget {
    Q_OBJECT
public:
    explicit RitongjiPage(QWidget *parent = nullptr);
    // The date the page starts at; today unless a test fixes it.
    void setToday(QDate day);

public slots:
    void ritongjisheetShow();
    void ritongjidateChange();
    void wwDBGrid5UpdateFooter();
    void ritongjiBtnClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QDateEdit *m_date;
    QComboBox *m_seller;
    FooterGrid *m_grid;
    analysis::StatTableModel *m_model;
    bool m_filling = false;
};

// "月汇总": the receipts of a date range with their total, the detailed
// monthly report and the sales ranking.
class YuetongjiPage : public QWidget {
    Q_OBJECT
public:
    explicit YuetongjiPage(QWidget *parent = nullptr);
    void setToday(QDate day) { m_today = day; }

public slots:
    void yuetongjiSheetShow();
    void yuetongjiBtnClick();
    void bsSkinButton6Click();  // detailed monthly report
    void bsSkinButton7Click();  // monthly sales ranking

protected:
    void showEvent(QShowEvent *e) override;

private:
    QDate m_today;
    QDateEdit *m_from, *m_to;
    QComboBox *m_seller;
    FooterGrid *m_grid;
    analysis::StatTableModel *m_model;
};

// "年统计": the takings and gross profit of a year and its detailed report.
class NiantongjiPage : public QWidget {
    Q_OBJECT
public:
    explicit NiantongjiPage(QWidget *parent = nullptr);
    void setToday(QDate day) { m_today = day; }

public slots:
    void niantongjiSheetShow();
    void niantongjiBtnClick();
    void bsSkinButton9Click();  // detailed yearly report

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::optional<int> chosenYear();
    QDate m_today;
    QComboBox *m_year;
    QLabel *m_total, *m_gain;
};

}  // namespace backdesk
