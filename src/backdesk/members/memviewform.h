#pragma once

#include <QDialog>
#include <QSqlDatabase>

class FooterGrid;
class QLabel;
class QPushButton;
class QStandardItemModel;

namespace backdesk {

// Every goods line sold on one member's card, with quantity and amount totals.
class TmemviewForm : public QDialog {
    Q_OBJECT
public:
    TmemviewForm(const QSqlDatabase &db, const QString &card, QWidget *parent = nullptr);
    // The member line above the list, set by the caller.
    void setMemberLine(const QString &text);

public slots:
    void OKbtnClick();
    void memviewDBGridUpdateFooter();

private:
    void FormCreate();

    QSqlDatabase m_db;
    QString m_card;
    QLabel *m_label;
    FooterGrid *m_grid;
    QStandardItemModel *m_model;
    QPushButton *m_ok;
};

}  // namespace backdesk
