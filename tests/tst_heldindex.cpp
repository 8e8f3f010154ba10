/*
 * Tests the held-sale store kept in a folder: an XML index, hlist.xml, with one item per held sale
 * (no, date, sum, by), and one line file per sale named by its serial. Each test gets a fresh
 * temporary folder from init. holdAt drives the normal path: freeSerial picks an unused serial for
 * a time, then hold writes the line file and the index entry. readIndex, readLineFile and remove
 * then read the entries back or take them out. Several tests damage, rewind or hand-edit the files
 * directly, to check that readIndex rebuilds from the line files and that only well-formed serials
 * ever name a file.
 */
#include "cash/counter/heldindex.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestHeldIndex : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    // Path of the current test's temporary folder, set afresh by init, so no file carries over
    // from one test to the next.
    QString dir;

    // A one-line payload whose barcode is the serial, so a line file read back can be matched to
    // the hold that wrote it.
    static QJsonArray oneLine(const QString &barcode) { return {QJsonObject{{u"barcode"_s, barcode}}}; }
    // Holds a sale at time t the way a caller would. The serial must come from freeSerial before
    // hold, or two holds in one second would share a number. The date is kept to the minute only.
    held::Entry holdAt(const QDateTime &t, const QString &sum)
    {
        held::Entry e{held::freeSerial(dir, t), t.toString(u"yyyy-MM-dd hh:mm"_s), sum, u"收银员"_s};
        held::hold(dir, e, oneLine(e.no));
        return e;
    }
    // Writes raw bytes into the folder without going through held, to plant damaged, rewound or
    // foreign files.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir + u"/"_s + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void init()
    {
        // A new QTemporaryDir for each test; replacing the old one through the unique_ptr destroys
        // it and removes its folder.
        tmp = std::make_unique<QTemporaryDir>();
        dir = tmp->path();
    }

    void missingIndexIsCreated()
    {
        // An absent index reads as an empty list; the first hold then creates the file.
        QVERIFY(held::readIndex(dir).entries.isEmpty());
        const held::Entry e = holdAt(QDateTime({2026, 3, 5}, {9, 15, 30}), u"25.50"_s);
        // For 2026-03-05 09:15:30 the serial is 60305091530: the last digit of the year, then
        // month, day, hour, minute and second.
        QCOMPARE(e.no, u"60305091530"_s);
        const held::Index idx = held::readIndex(dir);
        QVERIFY(!idx.damaged);
        QCOMPARE(idx.entries, (QList<held::Entry>{{u"60305091530"_s, u"2026-03-05 09:15"_s, u"25.50"_s, u"收银员"_s}}));
        QFile f(held::indexPath(dir));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        // Checks the stored bytes themselves: one self-closing item with the attributes no, date,
        // sum and by, in that order.
        QVERIFY(xml.contains(R"(<item no="60305091530" date="2026-03-05 09:15" sum="25.50" by="收银员"/>)"));
        QCOMPARE(held::readLineFile(dir, e.no).lines, oneLine(e.no));
    }

    void twoHoldsInOneSecondKeepApart()
    {
        const QDateTime t({2026, 3, 5}, {9, 15, 30});
        const held::Entry a = holdAt(t, u"1.00"_s);
        const held::Entry b = holdAt(t, u"2.00"_s);
        QVERIFY(a.no != b.no);
        // The second hold in the same second gets the next number, 60305091531, and each serial
        // keeps its own line file.
        QCOMPARE(b.no, u"60305091531"_s);
        QCOMPARE(held::readLineFile(dir, a.no).lines, oneLine(a.no));
        QCOMPARE(held::readLineFile(dir, b.no).entry.sum, u"2.00"_s);
        QCOMPARE(held::readIndex(dir).entries.size(), 2);
    }

    // Any root name; only "item" children count.
    void foreignRootAndChildren()
    {
        write(u"hlist.xml"_s, R"(<?xml version="1.0"?><root><note/><item no="60305091530" date="d" sum="3.00" by="x"/></root>)");
        const held::Index idx = held::readIndex(dir);
        QVERIFY(!idx.damaged);
        QCOMPARE(idx.entries.size(), 1);
        QCOMPARE(idx.entries.at(0).sum, u"3.00"_s);
    }

    // A damaged index loses no held sale: the next hold rebuilds it from the
    // line files and keeps the damaged file aside.
    void damagedIndexIsRebuilt()
    {
        const held::Entry a = holdAt(QDateTime({2026, 3, 5}, {9, 0}), u"1.00"_s);
        const held::Entry b = holdAt(QDateTime({2026, 3, 5}, {10, 0}), u"2.00"_s);
        // An unclosed item makes the index unreadable. Neither of the two .txt files planted
        // beside it is a held sale.
        write(u"hlist.xml"_s, "<hlist><item no=\"x\"");
        write(u"output.txt"_s, "not a held sale");
        write(u"12345678901.txt"_s, "not a held sale either");
        QVERIFY(held::readIndex(dir).damaged);
        // The rebuilt list is exactly a, b, c in that order, so the two stray .txt files were not
        // taken in.
        const held::Entry c = holdAt(QDateTime({2026, 3, 5}, {11, 0}), u"3.00"_s);
        const held::Index idx = held::readIndex(dir);
        QVERIFY(!idx.damaged);
        QCOMPARE(idx.entries, (QList<held::Entry>{a, b, c}));
        QVERIFY(QFile::exists(held::indexPath(dir) + u".bad"_s));
    }

    // The index is written without waiting for the disk; after a crash it
    // may be older than the line files, which are flushed. No hold is lost.
    void indexBehindTheLineFiles()
    {
        const held::Entry a = holdAt(QDateTime({2026, 3, 5}, {9, 0}), u"1.00"_s);
        QFile f(held::indexPath(dir));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray withA = f.readAll();
        f.close();
        const held::Entry b = holdAt(QDateTime({2026, 3, 5}, {10, 0}), u"2.00"_s);
        const held::Entry c = holdAt(QDateTime({2026, 3, 5}, {11, 0}), u"3.00"_s);
        // Rewinds the index to its state after a alone, as a crash before the disk write would
        // leave it. readIndex still lists b and c from their line files.
        write(u"hlist.xml"_s, withA);
        QCOMPARE(held::readIndex(dir).entries, (QList<held::Entry>{a, b, c}));
        // With no index file at all, the line files alone give the same list.
        QVERIFY(QFile::remove(held::indexPath(dir)));
        QCOMPARE(held::readIndex(dir).entries, (QList<held::Entry>{a, b, c}));
        // remove also works on a list recovered from line files, and it leaves no hlist.xml.new
        // file behind.
        held::remove(dir, b.no);
        QCOMPARE(held::readIndex(dir).entries, (QList<held::Entry>{a, c}));
        QVERIFY(!QFile::exists(held::indexPath(dir) + u".new"_s));
    }

    void lineFileFailures()
    {
        const held::Entry a = holdAt(QDateTime({2026, 3, 5}, {9, 0}), u"1.00"_s);
        // With the line file gone, readLineFile throws held::Error, and its text names
        // <serial>.txt.
        QVERIFY(QFile::remove(held::lineFilePath(dir, a.no)));
        try {
            held::readLineFile(dir, a.no);
            QFAIL("missing line file read");
        } catch (const held::Error &e) {
            QCOMPARE(e.text(), u"挂单文件 "_s + a.no + u".txt 不存在，无法取单。"_s);
        }
        // A line file that is not valid JSON also throws. In neither case is the index entry
        // removed.
        write(a.no + u".txt"_s, "{ broken");
        QVERIFY_THROWS_EXCEPTION(held::Error, held::readLineFile(dir, a.no));
        QCOMPARE(held::readIndex(dir).entries.size(), 1);  // the entry stays
    }

    // A number that is not a serial never names a file: an edited index
    // cannot make a recall or a delete reach another folder.
    void numbersAreSerialsOnly()
    {
        const QString held = dir + u"/held"_s;
        QVERIFY(QDir().mkpath(held));
        write(u"victim.txt"_s, "keep me");
        write(u"held/hlist.xml"_s, R"(<hlist><item no="../victim" date="d" sum="1.00" by="x"/>)"
                                   R"(<item no="6030509153" date="d" sum="2.00" by="x"/>)"
                                   R"(<item no="60305091530" date="d" sum="3.00" by="x"/></hlist>)");
        // Of the three items, only the 11-digit serial is kept: ../victim has path parts, and
        // 6030509153 is one digit short.
        const held::Index idx = held::readIndex(held);
        QCOMPARE(idx.entries.size(), 1);
        QCOMPARE(idx.entries.at(0).no, u"60305091530"_s);
        // For a non-serial, lineFilePath is empty, readLineFile throws and remove does nothing, so
        // victim.txt one folder up survives.
        QVERIFY(held::lineFilePath(held, u"../victim"_s).isEmpty());
        QVERIFY_THROWS_EXCEPTION(held::Error, held::readLineFile(held, u"../victim"_s));
        held::remove(held, u"../victim"_s);
        QVERIFY(QFile::exists(dir + u"/victim.txt"_s));
    }

    void removeTakesEveryEntryOfTheSerial()
    {
        const held::Entry a = holdAt(QDateTime({2026, 3, 5}, {9, 0}), u"1.00"_s);
        const held::Entry b = holdAt(QDateTime({2026, 3, 5}, {10, 0}), u"2.00"_s);
        // Removing takes the entry out of the index and deletes its line file, while b's line file
        // stays.
        held::remove(dir, a.no);
        QCOMPARE(held::readIndex(dir).entries, QList<held::Entry>{b});
        QVERIFY(!QFile::exists(held::lineFilePath(dir, a.no)));
        QVERIFY(QFile::exists(held::lineFilePath(dir, b.no)));
        held::remove(dir, a.no);  // already gone: nothing happens
        QCOMPARE(held::readIndex(dir).entries, QList<held::Entry>{b});
    }
};

QTEST_GUILESS_MAIN(TestHeldIndex)
#include "tst_heldindex.moc"
