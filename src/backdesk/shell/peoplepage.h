#pragma once

#include "backdesk/shell/people.h"

#include <QAbstractTableModel>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;

namespace backdesk {

// The accounts in the operator grid, with the unsaved new one at the end
// while an account is being added.
class OperatorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    enum Column { Name, Admin, ColumnCount };
    void setOperators(const QList<Operator> &rows);
    void appendNew();
    void dropNew();
    bool hasNew() const { return m_new; }
    bool isNew(int row) const { return m_new && row == m_rows.size(); }
    const Operator *at(int row) const;
    int rowOf(qint64 id) const;
    int adminCount() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QList<Operator> m_rows;
    bool m_new = false;
};

// "收银员帐号": accounts that sign in to the counter or the back office.
class SellerPage : public QWidget {
    Q_OBJECT
public:
    explicit SellerPage(QWidget *parent = nullptr);

public slots:
    void wwDBGrid4RowChanged();
    void bsSkinSpeedButton1Click();  // "保存修改"
    void bsSkinSpeedButton2Click();  // "增加用户"
    void bsSkinSpeedButton3Click();  // "删除"

protected:
    void showEvent(QShowEvent *e) override;

private:
    void reload(std::optional<qint64> select = std::nullopt);
    int currentRow() const;

    OperatorModel *m_model;
    QTableView *m_grid;
    QLabel *m_nameLbl;
    QLineEdit *m_name, *m_pass, *m_pass2;
    QComboBox *m_admin;
};

class SalesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    enum Column { Number, Name, Amount, Month, Remark, ColumnCount };
    void setRows(const QList<Salesperson> &rows);
    const Salesperson *at(int row) const;
    int rowOf(qint64 id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // Money columns show "￥0.00"; Qt::UserRole gives the raw Money units.
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QList<Salesperson> m_rows;
};

// "销售人员": salespersons with their running and monthly totals.
class SalesPage : public QWidget {
    Q_OBJECT
public:
    explicit SalesPage(QWidget *parent = nullptr);

public slots:
    void salesMonthChange();
    void DBGrid2CellClick(const QModelIndex &index);
    void bsSkinSpeedButton17Click();  // "保存修改"
    void bsSkinSpeedButton18Click();  // "增加销售员"
    void bsSkinSpeedButton19Click();  // "删除"

protected:
    void showEvent(QShowEvent *e) override;  // SalesSheetShow

private:
    void reload();

    SalesModel *m_model;
    QTableView *m_grid;
    QDateEdit *m_month;
    QLabel *m_noLbl;
    QLineEdit *m_no, *m_name;
};

}  // namespace backdesk
