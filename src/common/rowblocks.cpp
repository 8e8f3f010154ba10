/*
 * Keeps a grid's whole id list and a bounded cache of row values read through the fetch callback.
 * values serves a row from m_kept, or else reads the block around it with readBlock. readBlock
 * widens its span when reads follow one another, then calls evict to drop the oldest spans beyond
 * blockRows × blocksKept ids. put and remove keep the cache in step with writes.
 */
#include "common/rowblocks.h"

RowBlocks::RowBlocks(Fetch fetch, int blockRows, int blocksKept)
    : m_fetch(std::move(fetch)), m_blockRows(blockRows), m_blocksKept(blocksKept)
{
}

void RowBlocks::reset(QList<qint64> ids)
{
    clearKept();
    m_ids = std::move(ids);
}

void RowBlocks::clearKept()
{
    m_kept.clear();
    m_kept.squeeze();
    m_readOrder.clear();
    m_nextRow = -1;
    m_run = 0;
}

QVariantList RowBlocks::values(int row)
{
    const qint64 id = m_ids.at(row);
    if (id < 1)
        return {};
    auto it = m_kept.constFind(id);
    if (it == m_kept.cend()) {
        readBlock(row / m_blockRows);
        it = m_kept.constFind(id);
        if (it == m_kept.cend())
            return {};  // deleted by another program meanwhile
    }
    return *it;
}

void RowBlocks::put(qint64 id, const QVariantList &values)
{
    if (m_readOrder.isEmpty())
        m_readOrder.append(QList<qint64>{});
    if (!m_kept.contains(id))
        m_readOrder.last().append(id);
    m_kept.insert(id, values);
}

void RowBlocks::remove(int row)
{
    m_kept.remove(m_ids.at(row));
    m_ids.removeAt(row);
}

void RowBlocks::readBlock(int block)
{
    const int first = block * m_blockRows;
    // Example with 64-row blocks: row 0 reads rows 0–63 with run 0. Row 64 then starts where that
    // span ended, so run becomes 1 and rows 64–191 are read. Row 192 gives run 2 and 256 rows.
    // From run 4 on, each span is 1024 rows.
    m_run = first == m_nextRow ? m_run + 1 : 0;
    const int span = m_blockRows * (1 << qMin(m_run, 4));
    const int end = qMin(first + span, size());
    m_nextRow = end;
    QList<qint64> wanted;
    for (int r = first; r < end; ++r)
        if (m_ids.at(r) > 0 && !m_kept.contains(m_ids.at(r)))
            wanted << m_ids.at(r);
    if (wanted.isEmpty())
        return;
    QList<QVariantList> rows = m_fetch(wanted);
    QList<qint64> read;
    read.reserve(rows.size());
    for (QVariantList &r : rows) {
        // The id leads each fetched row and is taken off, so kept values hold only the columns.
        const qint64 id = r.takeFirst().toLongLong();
        m_kept.insert(id, std::move(r));
        read << id;
    }
    m_readOrder.append(std::move(read));
    evict();
}

void RowBlocks::evict()
{
    // The oldest reads go first; the newest always stays.
    const qsizetype most = qsizetype(m_blockRows) * m_blocksKept;
    while (m_readOrder.size() > 1 && m_kept.size() > most) {
        for (qint64 id : m_readOrder.takeFirst())
            m_kept.remove(id);
    }
}
