#pragma once

#include "backdesk/analysis/ui/report.h"

#include <QDate>
#include <QWidget>
#include <functional>

class FooterGrid;
class QPushButton;
class QSpinBox;
class QStandardItemModel;

namespace backdesk {

// "近效期药品": goods expired or expiring within the chosen number of days
// that still have stock, with their stock and its cost, by date; printed
// through the report preview and exported as a worksheet.
class expirySheet : public QWidget {
    Q_OBJECT
public:
    explicit expirySheet(QWidget *parent = nullptr);
    ~expirySheet() override;
    FooterGrid *grid() const { return m_grid; }
    QStandardItemModel *rows() const { return m_rows; }

    // The report of the rows shown.
    report::Report expiryReport() const;
    // The day the list counts from; today unless a test fixes it.
    void setFixedToday(QDate day) { m_fixedToday = day; }
    // Asks where to export; tests put their own answer here.
    std::function<QString()> askExportFile;

public slots:
    void queryBtnClick();
    void printBtnClick();
    void exportBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QDate today() const;
    void updateFooter();

    QSpinBox *m_days;
    QPushButton *m_query, *m_print, *m_export;
    FooterGrid *m_grid;
    QStandardItemModel *m_rows;
    QDate m_fixedToday;
    QDate m_listedFor;
    bool m_settingsRead = false;
};

}  // namespace backdesk
