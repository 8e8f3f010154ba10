#pragma once

#include <QDate>
#include <QIcon>
#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QTableView;
class QToolButton;

namespace backdesk {

class GoodsGridModel;

// "药品浏览": every goods item in one grid, filtered by category and low
// stock, sorted by any title, coloured for low stock and near expiry,
// printed and exported; in edit mode the goods are corrected in the grid.
class Goodsbrwsheet : public QWidget {
    Q_OBJECT
public:
    explicit Goodsbrwsheet(QWidget *parent = nullptr);

    void setClock(std::function<QDate()> today);
    // Where the export goes (a save dialog); tests answer it themselves.
    std::function<QString(const QString &suggested)> askExportFile;
    // Shows the print preview of the grid; tests look at what it would print.
    std::function<void(QTableView *grid)> showPrintPreview;

    QTableView *grid() const { return DBGridEh1; }
    GoodsGridModel *model() const { return m_model; }
    bool isEditMode() const;

public slots:
    void GoodsbrwsheetShow();
    void GoodsbrwsheetHide();
    void typeCbxSelect();
    void DBGridEh1Enter();
    void DBGridEh1TitleBtnClick(int column);
    void N1Click();
    void N4Click();
    void N5Click();
    void editMenuClick();
    void N3Click();
    void bsSkinSpeedButton14Click();
    void bsSkinSpeedButton15Click();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setEditable(bool on);
    // Writes the row being edited; false (after saying why) when the store refuses.
    bool postRow(int row);
    bool postPending();
    void reload();
    void currentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    // The grid's find box: the next row from `from` whose cell in the
    // current column contains the text.
    void findFrom(int from);
    // Navigator buttons.
    void navFirst();
    void navLast();
    void navInsert();
    void navDelete();
    void navSave();

    QToolButton *bsSkinSpeedButton14;
    QToolButton *bsSkinSpeedButton15;
    QToolButton *edtBtn;
    QToolButton *bsSkinSpeedButton16;
    QMenu *goodsEditMenu;
    QMenu *pandianMenu;
    QAction *N1;
    QAction *N3;
    QAction *N4;
    QAction *N5;
    QAction *editMenu;
    QWidget *bsSkinDBNavigator1;
    QComboBox *typeCbx;
    QComboBox *kucunCbx;
    QTableView *DBGridEh1;
    QLineEdit *findEdit;
    GoodsGridModel *m_model;
    QIcon m_modeIcons[2];  // editable, read-only

    bool m_sortAscending = false;
    bool m_returning = false;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};

}  // namespace backdesk
