#pragma once

#include "cash/counter/sale.h"

#include <QAbstractTableModel>

// The sale lines as the counter's list shows them: eight columns, texts as
// the lines hold them, captions that bracket the price that applies. The
// model keeps the sale itself, so the list can be drawn for as long as it
// exists; after the core changed the sale, the window calls refresh().
class SaleListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SaleListModel(QObject *parent = nullptr);

    Sale &sale() { return m_sale; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void refresh();
    // Lines of expired and near-expiry goods are marked in the name column;
    // kExpiryRole gives the line's expiry::State as an int for the colours.
    void setExpiryWindow(QDate today, int nearDays);
    static constexpr int kExpiryRole = Qt::UserRole + 1;

private:
    Sale m_sale;
    QDate m_today;
    int m_nearDays = 60;
};
