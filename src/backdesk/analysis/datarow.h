#pragma once

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <utility>

namespace analysis {

// The values of many rows of one read, row after row in one array, with the
// names of their columns.
struct RowBlock : QSharedData {
    QStringList names;
    QVariantList cells;  // row-major: names.size() values a row
};

// One row of a report's data: values by name. Rows of one read share one
// block, so that a ranking of a hundred thousand items holds its values in
// one array instead of a list (or a map) per row.
class DataRow {
public:
    DataRow() = default;
    DataRow(std::initializer_list<std::pair<QString, QVariant>> fields)
    {
        for (const auto &f : fields)
            insert(f.first, f.second);
    }
    DataRow(QExplicitlySharedDataPointer<RowBlock> block, qsizetype row) : m_block(std::move(block)), m_row(row) {}

    // Null when the row has no such value.
    QVariant value(const QString &name) const
    {
        const QVariant *v = find(name);
        return v ? *v : QVariant();
    }
    const QVariant *find(const QString &name) const
    {
        if (!m_block)
            return nullptr;
        const qsizetype c = m_block->names.indexOf(name);
        return c < 0 ? nullptr : &m_block->cells.at(m_row * m_block->names.size() + c);
    }
    bool contains(const QString &name) const { return find(name) != nullptr; }
    void insert(const QString &name, const QVariant &v)
    {
        // A row of its own first: the others of its block stay as they are.
        if (!m_block || m_block->ref.loadRelaxed() > 1 || m_block->cells.size() != m_block->names.size()) {
            QExplicitlySharedDataPointer<RowBlock> own(new RowBlock);
            if (m_block) {
                own->names = m_block->names;
                const qsizetype w = m_block->names.size();
                own->cells = m_block->cells.mid(m_row * w, w);
            }
            m_block = own;
            m_row = 0;
        }
        const qsizetype c = m_block->names.indexOf(name);
        if (c >= 0) {
            m_block->cells[c] = v;
            return;
        }
        m_block->names << name;
        m_block->cells << v;
    }
    QStringList names() const { return m_block ? m_block->names : QStringList(); }

private:
    QExplicitlySharedDataPointer<RowBlock> m_block;
    qsizetype m_row = 0;
};

// Rows over `cells`, names.size() values a row, row after row.
inline QList<DataRow> dataRows(const QStringList &names, QVariantList cells)
{
    QList<DataRow> out;
    if (names.isEmpty())
        return out;
    QExplicitlySharedDataPointer<RowBlock> block(new RowBlock);
    block->names = names;
    block->cells = std::move(cells);
    const qsizetype n = block->cells.size() / names.size();
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.emplace_back(block, i);
    return out;
}

}  // namespace analysis

Q_DECLARE_TYPEINFO(analysis::DataRow, Q_RELOCATABLE_TYPE);
