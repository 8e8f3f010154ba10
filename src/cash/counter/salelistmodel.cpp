/*
 * A flat table model over a Sale it owns. It adds expiry marks to the name column and right-aligns
 * the numeric columns. It has no finer change signals, so the window resets it after each change.
 */
#include "cash/counter/salelistmodel.h"

#include "common/expiry.h"

SaleListModel::SaleListModel(QObject *parent) : QAbstractTableModel(parent) {}

int SaleListModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: an index that has a parent has no rows or columns.
    return parent.isValid() ? 0 : int(m_sale.lines.size());
}

int SaleListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SaleLine::ColumnCount;
}

QVariant SaleListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_sale.lines.size())
        return QVariant();
    const SaleLine &l = m_sale.lines[index.row()];
    // Until setExpiryWindow gives a valid date, every line reads None, so no marks or colours
    // appear.
    const expiry::State state = m_today.isValid() ? expiry::stateOf(l.youxiaoqi, m_today, m_nearDays) : expiry::State::None;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == SaleLine::Name && state == expiry::State::Expired)
            return expiry::kExpiredMark + l.name;
        if (index.column() == SaleLine::Name && state == expiry::State::Near)
            return expiry::kNearMark + l.name;
        return l.columnText(index.column());
    case kExpiryRole:
        return int(state);
    case Qt::TextAlignmentRole:
        // This covers Price, MemberPrice, DiscountPercent, Quantity and LineTotal; Unit stays
        // left-aligned.
        if (index.column() >= SaleLine::Price && index.column() != SaleLine::Unit)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant SaleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= SaleLine::ColumnCount)
        return QVariant();
    return saleColumnCaptions(m_sale.memberAttached).value(section);
}

// Does not redraw on its own; refresh() is needed for the new marks to show.
void SaleListModel::setExpiryWindow(QDate today, int nearDays)
{
    m_today = today;
    m_nearDays = nearDays;
}

void SaleListModel::refresh()
{
    // A full reset, because the core changes the Sale in place without telling the model which
    // rows changed.
    beginResetModel();
    endResetModel();
}
