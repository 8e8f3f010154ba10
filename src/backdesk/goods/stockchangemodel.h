#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QSqlDatabase>

namespace goods {

// The stock-change records for their grid, oldest first, with the goods name
// looked up by code (empty when the item is not on file).
class StockChangeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StockChangeModel(const QSqlDatabase &db, QObject *parent = nullptr);

    // Throws StoreError.
    void select();
    qint64 changeId(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        qint64 id = 0;
        QString barcode;
        QString name;
        QVariant amount;
        QString reason;
        QDate date;
        QString remark;
    };
    QString m_connection;  // looked up at each use: the store may be reopened
    QList<Row> m_rows;
};

}  // namespace goods
