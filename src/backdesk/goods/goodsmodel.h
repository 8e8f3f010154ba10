#pragma once

#include "backdesk/goods/goodsfields.h"
#include "common/rowblocks.h"
#include "store/money.h"
#include "store/sql.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QVariantList>
#include <optional>

namespace goods {

// Which goods a grid lists. The condition text is made here only, from fixed
// pieces; every value the user chose is bound.
class GoodsFilter {
public:
    enum class Category { All, Ungrouped, Named };
    // The browser's two lists. `lowWarning` is the threshold of "低库存";
    // without a stored one, stock at or below 0 counts as low.
    static GoodsFilter browse(Category category, const QString &className, bool lowStock,
                              std::optional<qint64> lowWarning);
    // One step of the text search: 0 code, 1 article number, 2 name; partial
    // matches contain the text anywhere (an empty text matches every item).
    static GoodsFilter textSearch(int step, bool partial, const QString &text);
    // Items whose last stock-in lies in [from, to], both ends included.
    static GoodsFilter updatedBetween(QDate from, QDate to);

    GoodsFilter() = default;
    bool isEmpty() const { return m_where.isEmpty(); }
    const QString &where() const { return m_where; }
    const QVariantList &values() const { return m_values; }

private:
    QString m_where;  // uses positional placeholders
    QVariantList m_values;
};

// The goods as a grid shows them: one row per item, the columns asked for.
// Money shows as "￥0.00"; editing goes through setData and is written by
// submitRow (the grid saves a row when it is left).
class GoodsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;    // a goods column (goodsFields)
        QString caption;
    };
    GoodsModel(const QSqlDatabase &db, const QList<Column> &columns, QObject *parent = nullptr);

    // Lists the rows again with the current filter and order (their ids; the
    // values are read as rows are shown); pending edits are dropped. Throws
    // StoreError.
    void select();
    void setFilter(const GoodsFilter &filter) { m_filter = filter; }
    const GoodsFilter &filter() const { return m_filter; }
    // Order of the next select(); the store's order is by code.
    void setSort(int column, bool ascending);

    void setEditable(bool on);
    bool isEditable() const { return m_editable; }
    // Codes of rows on file cannot be changed (new rows still take one).
    void setBarcodeLocked(bool on);
    bool isBarcodeLocked() const { return m_barcodeLocked; }

    // Rules of the cell colours.
    void setToday(QDate d) { m_today = d; }
    void setLowWarning(std::optional<qint64> v) { m_lowWarning = v; }
    // The shop's near-expiry window in days (red from there on).
    void setNearExpiryDays(int days) { m_nearDays = days; }
    bool isLowStock(int row) const;
    bool isNearExpiry(int row) const;

    int columnOf(const QString &field) const;
    QString fieldOf(int column) const { return m_columns.value(column).field; }
    // The stored value (Money as raw units, dates as text, yes/no as 0/1).
    QVariant storeValue(int row, const QString &field) const;

    bool isDirty(int row) const;
    bool isNew(int row) const;
    // Writes a changed or new row. Throws StoreError; the edits stay.
    void submitRow(int row);
    void revertRow(int row);
    // Deletes the row from the store (a new row is only dropped). Throws StoreError.
    void deleteRow(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Adds empty new rows; they reach the store with submitRow.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

private:
    struct Row {
        qint64 rowid = 0;  // 0: not yet in the store
        QVariantList stored;
        QVariantList current;
    };
    QVariant fieldValue(const Row &r, const QString &field) const;
    // Looked up at each use: the store may be closed and opened again.
    QSqlDatabase database() const;
    // The row as edited, or as kept or read from the store; an empty row
    // when the store cannot be read.
    Row rowAt(int row) const;
    bool validRow(int row) const { return row >= 0 && row < m_blocks.size(); }

    QString m_connection;
    QList<Column> m_columns;
    QList<const Field *> m_fields;
    // Rows are read in blocks as the grid shows them; only the ids of the
    // whole list and the edited rows stay. New rows take ids below 0.
    mutable RowBlocks m_blocks;
    QHash<qint64, Row> m_edits;
    qint64 m_nextNewId = -1;
    GoodsFilter m_filter;
    QString m_order = QStringLiteral("barcode");
    bool m_ascending = true;
    bool m_editable = false;
    bool m_barcodeLocked = false;
    QDate m_today = QDate::currentDate();
    std::optional<qint64> m_lowWarning;
    int m_nearDays = 60;
};

// The goods query by text: by code, then by article number, then by name,
// stopping at the first that finds an item; the model keeps the result of
// the last one tried. Returns that step (0..2). Throws StoreError.
int searchGoodsByText(GoodsModel &model, bool partial, const QString &text);

// Text of a money value for editing: two decimals, more only when the value
// has them ("5.75", "5.7512").
QString moneyEditText(Money m);

}  // namespace goods
