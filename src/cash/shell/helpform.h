#pragma once

#include <QDialog>

class QTableWidget;

// The keyboard map of the counter; the three configurable keys show the names
// stored in cash.ini. Esc or Enter closes it.
class ThelpForm : public QDialog {
    Q_OBJECT
public:
    explicit ThelpForm(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QTableWidget *m_grid;
};
