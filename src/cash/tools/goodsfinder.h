#pragma once

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The counter's goods finder: a search over barcode, article number and name
// that stops at the first of the three that matches.
namespace goodsfinder {

class GoodsList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Barcode, GoodsNo, Name, Size, ClassName, Price, Price2, BAmount, Sold, BUnit, SUnit,
                  SAmount, SPrice, BtoS, Pihao, Piwen, Youxiaoqi, Changjia, IfAddup, IfDis, InDate,
                  Remark, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    // Fuzzy: the text occurs in the column ("%" and "_" are plain characters);
    // exact: the column equals the text (codes without regard to case).
    // Barcode first, then article number,
    // then name; the first that gives rows wins. A text of blanks only does
    // nothing and returns -1. Otherwise the number of rows found. Throws
    // StoreError.
    int search(const QSqlDatabase &db, const QString &text, bool fuzzy);
    void clear();
    QString barcodeAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const QVariantList &row(int r) const;

    QString m_connection;
    // Found through the key list: the goods' rowids, and their rows as far
    // as the list has shown them (an empty row is not read yet).
    QList<qint64> m_ids;
    mutable QList<QVariantList> m_rows;
};

// Reads the goods keys the fuzzy search keeps in memory now (at start-up),
// so that the first search need not. Errors only leave them unread.
void loadKeys(const QSqlDatabase &db);
// How many times this program read the goods keys whole (a rename in the
// back office should not make it read them again).
int keyLoads();

// "n项结果符合查询要求"
QString countText(int rows);

}  // namespace goodsfinder
