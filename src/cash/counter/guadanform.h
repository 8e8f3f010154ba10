#pragma once

#include <QDialog>
#include <functional>

class QTreeWidget;

// The held sales of this counter, newest first: Enter recalls the selected
// one, "删除" throws it away, Esc leaves.
class TguadanForm : public QDialog {
    Q_OBJECT
public:
    // recall: puts the held sale with this serial on the counter; false when
    // it could not (then the held sale stays listed).
    TguadanForm(const QString &dir, std::function<bool(const QString &serial)> recall, QWidget *parent = nullptr);

public slots:
    void FormCreate();
    void FormShow();
    void deleteClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool FormKeyDown(int key);
    QString selectedSerial() const;

    QString m_dir;
    std::function<bool(const QString &)> m_recall;
    QTreeWidget *m_list;
};
