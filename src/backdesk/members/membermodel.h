#pragma once

#include "backdesk/members/memberstore.h"
#include "common/rowblocks.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QSqlDatabase>
#include <optional>

// The member list as an editable table. Edits of one row are kept until the
// row is left or posted (submitPending), then only the changed columns are
// written, so points the counter adds meanwhile survive. When the store
// refuses, the row stays pending and `refused` carries the Chinese text.
namespace backdesk::members {

class MemberTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MemberTableModel(const QSqlDatabase &db, QObject *parent = nullptr);

    // Lists the register again under the current filter (the members' ids;
    // their rows are read in blocks as they are shown); pending edits are
    // dropped. Throws StoreError (the list is then left as it was).
    void select();
    void setFilter(const Filter &filter) { m_filter = filter; }
    const Filter &filter() const { return m_filter; }

    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }

    // The member of a row; an empty row when the store cannot be read.
    MemberRow memberAt(int row) const;
    QString cardAt(int row) const;

    bool hasPending() const { return m_pending >= 0; }
    int pendingRow() const { return m_pending; }
    // Stores the pending row; false (and `refused`) when the store refuses.
    bool submitPending();
    void revertPending();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Adds one blank member row, stored when posted.
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    // Deletes members from the store at once.
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

signals:
    void refused(const QString &text);

private:
    bool leavePendingFor(int row);
    std::optional<MemberRow> readAt(int row) const;
    void clearPending();

    QSqlDatabase m_db;
    Filter m_filter;
    mutable RowBlocks m_rows;  // ids of the whole list, values of a few blocks
    MemberRow m_pendingRow;    // the row being edited, as edited
    bool m_readOnly = false;
    int m_pending = -1;
    bool m_pendingNew = false;
    MemberRow m_original;
    QSet<int> m_changed;
};

}  // namespace backdesk::members
