#pragma once

#include <QHash>
#include <QList>
#include <QVariantList>
#include <functional>

// The rows of a large grid, read in blocks as they are shown. The grid keeps
// the row ids of its whole list (8 bytes a row) and the values of the last
// few blocks only (blockRows x blocksKept rows), so opening a list of 400,000 members costs one read of
// their ids and its memory hardly grows with the table.
class RowBlocks {
public:
    // Reads the rows with these ids, each row its id first, in any order.
    // Throws StoreError.
    using Fetch = std::function<QList<QVariantList>(const QList<qint64> &ids)>;
    explicit RowBlocks(Fetch fetch, int blockRows = 64, int blocksKept = 32);

    void reset(QList<qint64> ids);
    int size() const { return int(m_ids.size()); }
    qint64 id(int row) const { return m_ids.at(row); }
    const QList<qint64> &ids() const { return m_ids; }
    // The stored values of a row (without its id), its block read when not
    // kept. Ids below 1 stand for rows not in the store and are never read.
    // An id the store no longer has gives an empty list. Throws StoreError.
    QVariantList values(int row);
    // Keeps `values` for the id, as read from the store after a write.
    void put(qint64 id, const QVariantList &values);

    void insert(int row, qint64 id) { m_ids.insert(row, id); }
    void replace(int row, qint64 id) { m_ids[row] = id; }
    void remove(int row);
    // Forgets every kept value (the store changed under the list).
    void clearKept();

private:
    void readBlock(int block);
    void evict();

    Fetch m_fetch;
    int m_blockRows;
    int m_blocksKept;
    QList<qint64> m_ids;
    QHash<qint64, QVariantList> m_kept;
    QList<QList<qint64>> m_readOrder;  // ids read by each block, oldest first
    // A walk in order (export, printing, find) reads ever larger spans,
    // up to 16 blocks, instead of one statement per block.
    int m_nextRow = -1;  // the row after the last span read
    int m_run = 0;       // spans read one after the other so far
};
