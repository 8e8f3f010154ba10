#pragma once

#include "backdesk/analysis/ui/report.h"

#include <QWidget>
#include <functional>

class FooterGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QStandardItemModel;

namespace backdesk {

// "操作日志": the audit journal, filtered by day, operator and kind, printed
// and exported; "校验" walks the whole chain and names the first entry that
// was changed, removed or moved. Entries are only ever read here.
class journalSheet : public QWidget {
    Q_OBJECT
public:
    explicit journalSheet(QWidget *parent = nullptr);
    FooterGrid *grid() const { return m_grid; }
    QStandardItemModel *rows() const { return m_rows; }

    report::Report journalReport() const;
    std::function<QString()> askExportFile;

public slots:
    void queryBtnClick();
    void printBtnClick();
    void exportBtnClick();
    void verifyBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillChoices();

    QCheckBox *m_byDay;
    QDateEdit *m_day;
    QComboBox *m_operator, *m_kind;
    QPushButton *m_query, *m_print, *m_export, *m_verify;
    FooterGrid *m_grid;
    QStandardItemModel *m_rows;
};

}  // namespace backdesk
