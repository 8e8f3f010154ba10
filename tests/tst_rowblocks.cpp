// The rows of a large grid read in blocks: right values wherever the grid
// reads, spans that grow on a walk in order, memory within its bound.
#include "common/rowblocks.h"

#include <QtTest>

class TestRowBlocks : public QObject {
    Q_OBJECT

    struct Reads {
        int statements = 0;
        qsizetype largest = 0;
    };

    static RowBlocks::Fetch fetchInto(Reads &reads)
    {
        return [&reads](const QList<qint64> &ids) {
            ++reads.statements;
            reads.largest = qMax(reads.largest, ids.size());
            QList<QVariantList> rows;
            // In another order than asked, as a store may give them.
            for (auto it = ids.crbegin(); it != ids.crend(); ++it)
                rows << QVariantList{*it, *it * 10};
            return rows;
        };
    }

    static QList<qint64> ids(int n)
    {
        QList<qint64> out;
        for (int i = 1; i <= n; ++i)
            out << i;
        return out;
    }

private slots:
    void walkInOrderReadsLargerSpans()
    {
        Reads reads;
        RowBlocks rows(fetchInto(reads), 64, 32);
        rows.reset(ids(65535));
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(rows.values(r).value(0).toLongLong(), (r + 1) * 10);
        // 64, 128, 256, 512, then 1,024 rows a statement: 69 reads, not 1,024.
        QCOMPARE(reads.largest, 1024);
        QVERIFY2(reads.statements < 80, qPrintable(QString::number(reads.statements)));
    }

    void jumpsReadOneBlockAndEvictTheOldest()
    {
        Reads reads;
        RowBlocks rows(fetchInto(reads), 64, 4);
        rows.reset(ids(100000));
        QCOMPARE(rows.values(50000).value(0).toLongLong(), 500010);
        QCOMPARE(reads.largest, 64);
        // Rows of the block just read are kept.
        QCOMPARE(rows.values(50001).value(0).toLongLong(), 500020);
        QCOMPARE(reads.statements, 1);
        // A walk keeps no more than its bound (4 blocks) beside the newest
        // span: the first rows are read again afterwards.
        for (int r = 0; r < 5000; ++r)
            rows.values(r);
        const int before = reads.statements;
        QCOMPARE(rows.values(0).value(0).toLongLong(), 10);
        QCOMPARE(reads.statements, before + 1);
        QCOMPARE(rows.values(50000).value(0).toLongLong(), 500010);
        QCOMPARE(reads.statements, before + 2);
    }

    void rowsNotInTheStore()
    {
        Reads reads;
        RowBlocks rows(fetchInto(reads), 64, 4);
        rows.reset({1, 0, 3});
        QCOMPARE(rows.values(1), QVariantList());  // a new row, not yet stored
        QCOMPARE(rows.values(2).value(0).toLongLong(), 30);
        rows.put(7, {70});
        rows.replace(1, 7);
        QCOMPARE(rows.values(1).value(0).toLongLong(), 70);
    }
};

QTEST_GUILESS_MAIN(TestRowBlocks)
#include "tst_rowblocks.moc"
