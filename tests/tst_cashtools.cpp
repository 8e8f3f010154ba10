// The counter's tools: goods finder, day takings, salesperson entry.
#include "cash/shell/cashglobals.h"
#include "cash/shell/mainform.h"
#include "cash/tools/goodsfinder.h"
#include "cash/tools/takings.h"
#include "cash/tools/tongjiform.h"
#include "common/ansitext.h"
#include "platform/printerport.h"
#include "store/engine.h"
#include "store/sql.h"
#include "store/store.h"
#include "support/modal.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

// Returns the named descendant of the widget, searching the whole tree. A missing control aborts
// the run through qFatal instead of handing back null, so a renamed object name fails at once and
// not later as a crash in some QTest call.
template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Inserts one goods row with price2 0, bamount 5, ifaddup 1 and ifdis 0. The price is given in
// fen: the default 1000 fen goes through Money::fromFen. finderShowsColumns reads these fixed
// values back as "5", "是", "否" and "￥0.00".
void addGoods(const TestStore &s, const QString &barcode, const QString &no, const QString &name, qint64 priceFen = 1000)
{
    Sql(s.db(), QStringLiteral("insert into goods(barcode,goods_no,name,price,price2,bamount,ifaddup,ifdis)"
                               " values(:b,:n,:m,:p,0,5,1,0)"))
        .bind(QStringLiteral(":b"), barcode)
        .bind(QStringLiteral(":n"), no)
        .bind(QStringLiteral(":m"), name)
        .bind(QStringLiteral(":p"), Money::fromFen(priceFen))
        .exec();
}

// Writes one receipt header and then one order_detail row per entry in amounts, each on barcode
// '1'. An empty list gives a receipt with no detail rows. Such a receipt counts towards the money
// total but adds nothing to the goods count: {3} plus {6} plus {} gives 9.
void addReceipt(const TestStore &s, const QString &id, QDate day, qint64 fen, const QString &seller,
                QList<int> amounts = {})
{
    Sql(s.db(), QStringLiteral("insert into orderlist(order_id,date,total_money,total_cost,seller,card_id)"
                               " values(:i,:d,:t,0,:s,'')"))
        .bind(QStringLiteral(":i"), id)
        .bind(QStringLiteral(":d"), day)
        .bind(QStringLiteral(":t"), Money::fromFen(fen))
        .bind(QStringLiteral(":s"), seller)
        .exec();
    // Every amount becomes a detail row of its own, so {2,3} would add two rows that sum to 5.
    for (int a : amounts)
        Sql(s.db(), QStringLiteral("insert into order_detail(order_id,barcode,amount,unit) values(:i,'1',:a,'盒')"))
            .bind(QStringLiteral(":i"), id)
            .bind(QStringLiteral(":a"), a)
            .exec();
}

// Opens the main window on a store where the first-run help stays away.
struct Counter {
    // Creates (or truncates) an empty output.txt in the store directory before the window is
    // shown; the struct's comment relies on that file being there. It then waits until the window
    // is active, because the key clicks the tests send to the barcode field only arrive at an
    // active window.
    explicit Counter(const TestStore &s)
    {
        QFile(s.dir() + QStringLiteral("output.txt")).open(QIODevice::WriteOnly);
        w.show();
        if (!QTest::qWaitForWindowActive(&w))
            qFatal("main window not active");
    }
    // Looks the barcode field up on every call. The tests send F3 and F5 to it, and read it back
    // to check that it was emptied.
    QLineEdit *barcode() { return child<QLineEdit>(&w, "barcodeinputEdit"); }
    // Being a member, the window is built before the constructor body runs, so the body only has
    // to show it.
    TmainForm w;
};

}  // namespace

// Each test slot builds its own TestStore, so the rows one test inserts are never seen by another.
class TstCashTools : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function. Without it, the salesId, ini.dayin and other globals set by
    // one test would carry over into the next.
    void init() { resetCashGlobals(); }

    // Goods finder.

    void finderCascade_data()
    {
        // Each row gives the query text, whether the search is fuzzy, and the barcodes expected in
        // the order the list shows them.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<QStringList>("barcodes");
        // "12" is inside barcode 6912 and also inside the name 12号感冒胶囊, yet only 6912 comes back.
        // The barcode column is tried first, and a hit there stops the search before goods numbers
        // and names are tried.
        QTest::newRow("fuzzy: barcode wins over names") << "12" << true << QStringList{QStringLiteral("6912")};
        QTest::newRow("fuzzy: article number") << "AB" << true << QStringList{QStringLiteral("555"), QStringLiteral("777")};
        // Fuzzy search ignores the case of ASCII letters, so "ab-" hits both AB-1 and AB-2 in the
        // number column. The rows come back in insertion order.
        QTest::newRow("fuzzy: case of ASCII letters ignored") << "ab-" << true
                                                              << QStringList{QStringLiteral("555"), QStringLiteral("777")};
        // No barcode or number holds 感冒, so the names decide. Both products whose names hold it
        // come back, 6912 first as it was inserted first.
        QTest::newRow("fuzzy: part of a name") << "感冒" << true << QStringList{QStringLiteral("6912"), QStringLiteral("555")};
        // The whole text 12号感 must appear as one piece; only the name 12号感冒胶囊 holds it.
        QTest::newRow("fuzzy: digits before Chinese") << "12号感" << true << QStringList{QStringLiteral("555")};
        // 号 does occur in a name, but "13号" as a whole occurs nowhere, so the result is empty.
        QTest::newRow("fuzzy: Chinese found, digits before it not") << "13号" << true << QStringList{};
        QTest::newRow("fuzzy: nothing") << "止咳" << true << QStringList{};
        // If % were a LIKE wildcard, all five goods would match; only 888, whose name holds a
        // literal %, does.
        QTest::newRow("fuzzy: % is a plain character") << "%" << true << QStringList{QStringLiteral("888")};
        // No goods value holds an underscore. Treated as a wildcard it would match every row, so
        // an empty list proves it is read literally.
        QTest::newRow("fuzzy: _ is a plain character") << "_" << true << QStringList{};
        // The apostrophe must neither break the statement nor be dropped: O'B finds only the name
        // O'Brien膏.
        QTest::newRow("fuzzy: a quote is harmless") << "O'B" << true << QStringList{QStringLiteral("999")};
        // Without the fuzzy flag a column has to equal the text as a whole, which is why 691 below
        // finds nothing.
        QTest::newRow("exact: full barcode") << "6912" << false << QStringList{QStringLiteral("6912")};
        QTest::newRow("exact: part of a barcode") << "691" << false << QStringList{};
        QTest::newRow("exact: full article number") << "AB-1" << false << QStringList{QStringLiteral("555")};
        QTest::newRow("exact: full name") << "感冒灵颗粒" << false << QStringList{QStringLiteral("6912")};
        QTest::newRow("exact: part of a name") << "感冒" << false << QStringList{};
    }
    // Every data row is checked twice, once through the kept key list and once with goods_keys
    // dropped so the search has to go through the statement. Both paths must give the same rows.
    void finderCascade()
    {
        QFETCH(QString, text);
        QFETCH(bool, fuzzy);
        QFETCH(QStringList, barcodes);
        TestStore s;
        addGoods(s, QStringLiteral("6912"), QStringLiteral("K1"), QStringLiteral("感冒灵颗粒"));
        addGoods(s, QStringLiteral("555"), QStringLiteral("AB-1"), QStringLiteral("12号感冒胶囊"));
        addGoods(s, QStringLiteral("777"), QStringLiteral("AB-2"), QStringLiteral("维生素C"));
        addGoods(s, QStringLiteral("888"), QStringLiteral("Z9"), QStringLiteral("酒精75%"));
        addGoods(s, QStringLiteral("999"), QStringLiteral("Q1"), QStringLiteral("O'Brien膏"));
        // The same through the key list and, on a store without its token,
        // through the statement.
        for (bool keyList : {true, false}) {
            // goods_keys is dropped only on the second pass, after the key-list pass has already
            // run on the full store.
            if (!keyList)
                s.exec(QStringLiteral("DROP TABLE goods_keys"));
            goodsfinder::GoodsList list;
            // The tester watches the model while search resets it, and reports row-count or index
            // signals that do not agree with the data.
            QAbstractItemModelTester tester(&list);
            // search returns the number of rows it found, and that number has to equal rowCount,
            // read just below.
            QCOMPARE(list.search(s.db(), text, fuzzy), int(barcodes.size()));
            QStringList found;
            for (int r = 0; r < list.rowCount(); ++r)
                found << list.barcodeAt(r);
            QCOMPARE(found, barcodes);
        }
    }

    // An old name holding the key separator does not shift the keys of the
    // items after it.
    void finderKeysSurviveControlCharacters()
    {
        TestStore s;
        // The name carries the key separator character \x1f. The test expects the next item's keys
        // to stay intact, so 维生素 still finds 222 and 乙 still finds 111.
        addGoods(s, QStringLiteral("111"), QStringLiteral("A1"), QStringLiteral("甲\x1f乙"));
        addGoods(s, QStringLiteral("222"), QStringLiteral("A2"), QStringLiteral("维生素"));
        goodsfinder::GoodsList list;
        QCOMPARE(list.search(s.db(), QStringLiteral("维生素"), true), 1);
        QCOMPARE(list.barcodeAt(0), QStringLiteral("222"));
        QCOMPARE(list.search(s.db(), QStringLiteral("乙"), true), 1);
        QCOMPARE(list.barcodeAt(0), QStringLiteral("111"));
    }

    // The finder keeps the goods' keys between searches; whatever another
    // program adds, renames or deletes is seen at the next search, and the
    // rows shown are read as they are shown.
    void finderFollowsOtherPrograms()
    {
        TestStore s;
        // Creates 70 goods with barcodes 69000 to 69069, the index zero-padded to three digits,
        // named 感冒药0 to 感冒药69. 7001 is the only one without 感冒 in its name.
        for (int i = 0; i < 70; ++i)
            addGoods(s, QStringLiteral("69%1").arg(i, 3, 10, QLatin1Char('0')), QString(), QStringLiteral("感冒药%1").arg(i));
        addGoods(s, QStringLiteral("7001"), QString(), QStringLiteral("维生素"));
        goodsfinder::GoodsList list;
        QCOMPARE(list.search(s.db(), QStringLiteral("感冒"), true), 70);
        // Checking the last of the 70 rows shows that rows far past the first ones are also read
        // correctly.
        QCOMPARE(list.barcodeAt(69), QStringLiteral("69069"));  // a later block

        // A second named connection to the same store plays the other program; its writes bypass
        // the finder entirely.
        QSqlDatabase other = store::open(s.location(), QStringLiteral("backdesk"));
        const auto run = [&other](const QString &statement) {
            QSqlQuery q(other);
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        };
        run(QStringLiteral("UPDATE goods SET name='感冒灵' WHERE barcode='7001'"));
        run(QStringLiteral("UPDATE goods SET name='止咳糖浆' WHERE barcode='69000'"));
        // 69000 drops out and 7001 comes in, so the count stays at 70: 69001 to 69069 make 69,
        // plus 7001. 7001 was inserted last, so it is row 69.
        QCOMPARE(list.search(s.db(), QStringLiteral("感冒"), true), 70);
        QCOMPARE(list.barcodeAt(0), QStringLiteral("69001"));
        QCOMPARE(list.barcodeAt(69), QStringLiteral("7001"));
        run(QStringLiteral("INSERT INTO goods(barcode,name) VALUES('AB9','新感冒片')"));
        // A row inserted by the other connection adds a 71st hit at the next search.
        QCOMPARE(list.search(s.db(), QStringLiteral("感冒"), true), 71);

        // Stock sold meanwhile shows as it is when the row is shown; a row
        // deleted after the search stays empty.
        QCOMPARE(list.search(s.db(), QStringLiteral("感冒药1"), true), 11);
        run(QStringLiteral("UPDATE goods SET bamount=2 WHERE barcode='69001'"));
        run(QStringLiteral("DELETE FROM goods WHERE barcode='69010'"));
        // bamount was changed after the search, yet the row shows 2. The row's data is therefore
        // read when the row is displayed, not when the search runs.
        QCOMPARE(list.index(0, goodsfinder::GoodsList::BAmount).data().toString(), QStringLiteral("2"));
        // 69010 was deleted after the search. Its row stays in the list but reads back an empty
        // barcode.
        QCOMPARE(list.barcodeAt(1), QString());
        // Lets go of the handle before the named connection is closed, so no QSqlDatabase still
        // refers to it.
        other = QSqlDatabase();
        store::close(QStringLiteral("backdesk"));
    }

    // Another program's changes reach the kept keys through the log of
    // changed items: the counter reads those items, not the catalogue, and
    // reads all again when the log cannot vouch for every change since.
    void finderPatchesWhatChanged()
    {
        // 30 goods: barcodes 69000 to 69029, numbers K0 to K29, names 感冒药0 to 感冒药29.
        TestStore s;
        for (int i = 0; i < 30; ++i)
            addGoods(s, QStringLiteral("69%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("K%1").arg(i),
                     QStringLiteral("感冒药%1").arg(i));
        QSqlDatabase other = store::open(s.location(), QStringLiteral("backdesk"));
        const auto run = [&other](const QString &statement) {
            QSqlQuery q(other);
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text() + QLatin1Char(' ') + statement));
        };
        // What the cascade finds, worked out from the table as it is now.
        const auto expected = [&s](const QString &needle) {
            const QList<QVariantList> rows =
                readRows(s.db(), QStringLiteral("SELECT barcode, goods_no, name FROM goods ORDER BY rowid"));
            QStringList found;
            for (int c = 0; c < 3 && found.isEmpty(); ++c)
                for (const QVariantList &r : rows)
                    if (r.at(c).toString().contains(needle, Qt::CaseInsensitive))
                        found << r.at(0).toString();
            return found;
        };
        goodsfinder::GoodsList list;
        // The five needles cover names, numbers, barcodes, names that appear only after a rename,
        // and "x". "x" finds nothing until the "many in one statement" step appends x to several
        // names.
        const auto check = [&](const char *step) {
            for (const QString &needle : {QStringLiteral("感冒"), QStringLiteral("k1"), QStringLiteral("止咳"),
                                          QStringLiteral("6900"), QStringLiteral("x")}) {
                const QStringList want = expected(needle);
                QCOMPARE(list.search(s.db(), needle, true), int(want.size()));
                QStringList got;
                for (int r = 0; r < list.rowCount(); ++r)
                    got << list.barcodeAt(r);
                QVERIFY2(got == want, qPrintable(QStringLiteral("%1 / %2: %3 ≠ %4")
                                                     .arg(QString::fromUtf8(step), needle, got.join(u','), want.join(u','))));
            }
        };
        check("start");
        // keyLoads counts full reads of the keys. Its value after the first search is the baseline
        // that every later step is measured against.
        const int loads = goodsfinder::keyLoads();
        struct Step {
            const char *what;
            QStringList statements;
            bool readAgain;
        };
        // readAgain marks the steps where the finder must read all keys afresh: a token renewed
        // outside the log, an emptied log, and a change too large to patch. Every other step must
        // be served from the change log with no new full read.
        const QList<Step> steps{
            {"rename", {QStringLiteral("UPDATE goods SET name='止咳糖浆' WHERE barcode='69003'")}, false},
            {"new barcode, new number", {QStringLiteral("UPDATE goods SET barcode='77001', goods_no='X1' WHERE barcode='69004'")}, false},
            {"same name written again", {QStringLiteral("UPDATE goods SET name=name, bamount=9 WHERE barcode='69005'")}, false},
            {"added and deleted", {QStringLiteral("INSERT INTO goods(barcode,goods_no,name) VALUES('69999','KX','新感冒片')"),
                                   QStringLiteral("DELETE FROM goods WHERE barcode='69010'")}, false},
            {"renamed there and back", {QStringLiteral("UPDATE goods SET name='维生素' WHERE barcode='69011'"),
                                        QStringLiteral("UPDATE goods SET name='感冒药11' WHERE barcode='69011'")}, false},
            {"many in one statement", {QStringLiteral("UPDATE goods SET name=name||'x' WHERE barcode<'69008'")}, false},
            {"a null name", {QStringLiteral("UPDATE goods SET name=NULL WHERE barcode='69012'")}, false},
            {"token renewed outside the log", {QStringLiteral("UPDATE goods_keys SET version=version+1")}, true},
            {"log emptied", {QStringLiteral("DELETE FROM goods_key_log"),
                             QStringLiteral("UPDATE goods SET name='止咳片' WHERE barcode='69013'")}, true},
            {"rename after the log was emptied", {QStringLiteral("UPDATE goods SET name='止咳片2' WHERE barcode='69014'")}, false},
            {"more changes than are patched",
             {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<4100)"
                             " INSERT INTO goods(barcode,name) SELECT 'b'||i, '感冒b'||i FROM n")}, true},
            {"a rename after that", {QStringLiteral("UPDATE goods SET name='止咳3' WHERE barcode='b7'")}, false},
        };
        // Keeps a running total of the full reads expected so far, so each step's check covers
        // every step before it too.
        int reads = loads;
        for (const Step &step : steps) {
            for (const QString &st : step.statements)
                run(st);
            check(step.what);
            reads += step.readAgain ? 1 : 0;
            QVERIFY2(goodsfinder::keyLoads() == reads, step.what);
        }
        other = QSqlDatabase();
        store::close(QStringLiteral("backdesk"));
    }

    // A rename undone with its action leaves nothing to patch; a store of
    // an older version (no log, a trigger that renewed the token only) is
    // brought up to date at its next opening.
    void finderKeyLogComesWithTheStore()
    {
        // Rebuilds an older store: the change log is dropped and an update trigger that only
        // renews the token is put back. The trigger is written in server syntax or in the file
        // engine's syntax, whichever TestStore is using.
        TestStore s;
        addGoods(s, QStringLiteral("6912"), QStringLiteral("K1"), QStringLiteral("感冒灵颗粒"));
        s.exec(QStringLiteral("DROP TABLE goods_key_log"));
        s.exec(TestStore::onServer()
                   ? QStringLiteral("CREATE TRIGGER tr_goods_keys_update AFTER UPDATE OF barcode, goods_no, name ON goods"
                                    " FOR EACH STATEMENT EXECUTE FUNCTION goods_keys_renew()")
                   : QStringLiteral("CREATE TRIGGER tr_goods_keys_update AFTER UPDATE OF barcode, goods_no, name ON goods"
                                    " BEGIN UPDATE goods_keys SET version=random(); END"));
        // Opening a new connection must upgrade the store. The log table is back, and the
        // old-style trigger is gone.
        QSqlDatabase other = store::open(s.location(), QStringLiteral("backdesk"));
        const store::Engine &e = store::engineOf(other);
        QVERIFY(e.hasTable(other, QStringLiteral("goods_key_log")));
        QVERIFY(!e.catalog(other).triggers.contains(QStringLiteral("tr_goods_keys_update")));
        goodsfinder::GoodsList list;
        QCOMPARE(list.search(s.db(), QStringLiteral("感冒"), true), 1);
        const int loads = goodsfinder::keyLoads();
        {
            Transaction tx(other);
            Sql::run(other, QStringLiteral("UPDATE goods SET name='止咳' WHERE barcode='6912'"));
        }
        QCOMPARE(list.search(s.db(), QStringLiteral("感冒"), true), 1);
        QCOMPARE(goodsfinder::keyLoads(), loads);
        // The log was empty when the keys were read: nothing vouches for the
        // changes before its first entry, so the first rename reads all.
        Sql::run(other, QStringLiteral("UPDATE goods SET name='止咳' WHERE barcode='6912'"));
        QCOMPARE(list.search(s.db(), QStringLiteral("感冒"), true), 0);
        QCOMPARE(goodsfinder::keyLoads(), loads + 1);
        // From now on the log covers every change since the last read. The next rename is patched
        // in place, and keyLoads stays at loads + 1.
        Sql::run(other, QStringLiteral("UPDATE goods SET name='止咳灵' WHERE barcode='6912'"));
        QCOMPARE(list.search(s.db(), QStringLiteral("止咳灵"), true), 1);
        QCOMPARE(goodsfinder::keyLoads(), loads + 1);
        other = QSqlDatabase();
        store::close(QStringLiteral("backdesk"));
    }

    void finderShowsColumns()
    {
        TestStore s;
        addGoods(s, QStringLiteral("6912"), QStringLiteral("K1"), QStringLiteral("感冒灵颗粒"), 1250);
        goodsfinder::GoodsList list;
        QCOMPARE(list.search(s.db(), QStringLiteral("6912"), true), 1);
        // 22 columns. Price is stored as 1250 fen and shown as ￥12.50.
        QCOMPARE(list.columnCount(), 22);
        QCOMPARE(list.headerData(goodsfinder::GoodsList::Price, Qt::Horizontal).toString(), QStringLiteral("零售价"));
        QCOMPARE(list.headerData(goodsfinder::GoodsList::Remark, Qt::Horizontal).toString(), QStringLiteral("备注"));
        QCOMPARE(list.index(0, goodsfinder::GoodsList::Price).data().toString(), QStringLiteral("￥12.50"));
        QCOMPARE(list.index(0, goodsfinder::GoodsList::Price2).data().toString(), QStringLiteral("￥0.00"));
        QCOMPARE(list.index(0, goodsfinder::GoodsList::BAmount).data().toString(), QStringLiteral("5"));
        QCOMPARE(list.index(0, goodsfinder::GoodsList::IfAddup).data().toString(), QStringLiteral("是"));
        QCOMPARE(list.index(0, goodsfinder::GoodsList::IfDis).data().toString(), QStringLiteral("否"));
        // countText builds the tip line the finder shows; the window test compares against the
        // same wording for 0 and for 2 results.
        QCOMPARE(goodsfinder::countText(0), QStringLiteral("0项结果符合查询要求"));
    }

    void finderFromTheCounter()
    {
        TestStore s;
        addGoods(s, QStringLiteral("6912"), QStringLiteral("K1"), QStringLiteral("感冒灵颗粒"));
        addGoods(s, QStringLiteral("555"), QStringLiteral("AB-1"), QStringLiteral("感冒胶囊"));
        Counter c(s);
        QString tip;
        QString title;
        bool blanksIgnored = false;
        bool fuzzyByDefault = false;
        bool queryFocused = false;
        bool gridFocused = false;
        bool noResultKeepsQuery = false;
        // The handler runs once the next modal dialog is open. It records everything into captured
        // locals, so the assertions can run after the dialog has closed.
        onNextModal([&](QWidget *m) {
            title = m->windowTitle();
            auto *query = child<QLineEdit>(m, "queryEdit");
            fuzzyByDefault = child<QCheckBox>(m, "mohuChk")->isChecked();
            queryFocused = QApplication::focusWidget() == query;
            // A query of only blanks must be ignored: the tip stays empty and the dialog stays
            // open.
            QTest::keyClicks(query, QStringLiteral("   "));
            QTest::keyClick(query, Qt::Key_Return);
            blanksIgnored = child<QLabel>(m, "tipLbl")->text().isEmpty() && m->isVisible();
            // A search without result leaves the text selected in the box:
            // the next one is typed over it.
            query->clear();
            QTest::keyClicks(query, QStringLiteral("zz9"));
            QTest::keyClick(query, Qt::Key_Return);
            noResultKeepsQuery = QApplication::focusWidget() == query && query->selectedText() == u"zz9"
                && child<QLabel>(m, "tipLbl")->text() == u"0项结果符合查询要求";
            // insert replaces the selected "zz9", so the query becomes 感冒 alone. This is the
            // "typed over it" behaviour that the earlier check prepares for.
            query->insert(QStringLiteral("感冒"));  // typed through the input method
            QTest::keyClick(query, Qt::Key_Return);
            tip = child<QLabel>(m, "tipLbl")->text();
            auto *grid = child<QTableView>(m, "DBGrid1");
            gridFocused = QApplication::focusWidget() == grid;
            // After a search with results, focus is on the grid. Down moves from row 0 (6912) to
            // row 1 (555), and Return picks it; that is why 555 ends up on the counter.
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(grid, Qt::Key_Return);
        });
        QTest::keyClick(c.barcode(), Qt::Key_F3);
        QCOMPARE(title, QStringLiteral("药品查询"));
        QVERIFY(fuzzyByDefault);
        QVERIFY(queryFocused);
        QVERIFY(gridFocused);
        QVERIFY(blanksIgnored);
        QVERIFY(noResultKeepsQuery);
        QCOMPARE(tip, QStringLiteral("2项结果符合查询要求"));
        QVERIFY(!QApplication::activeModalWidget());
        // The code is entered once the finder has gone, as if typed: the
        // goods go on the counter and the field is emptied.
        QCOMPARE(c.w.lineCount(), 0);
        QTRY_COMPARE(c.w.lineCount(), 1);
        QCOMPARE(c.w.sale().lines[0].barcode, QStringLiteral("555"));
        QCOMPARE(c.barcode()->text(), QString());

        // Esc closes the finder without a choice.
        onNextModal([](QWidget *m) { QTest::keyClick(m, Qt::Key_Escape); });
        QTest::keyClick(c.barcode(), Qt::Key_F3);
        // Gives any deferred entry time to run. If Esc had passed on a choice, the line count
        // would go up during this wait.
        QTest::qWait(20);
        QCOMPARE(c.w.lineCount(), 1);
    }

    // Day takings.

    void takingsFigures()
    {
        TestStore s;
        const QDate day(2024, 3, 5);
        // Three receipts fall on the chosen day, worth 3000, 2000 and -500 fen with goods 3, 6 and
        // none. B1 falls on the next day and must be left out.
        addReceipt(s, QStringLiteral("A1"), day, 3000, QStringLiteral("张三"), {3});
        addReceipt(s, QStringLiteral("A2"), day, 2000, QStringLiteral("李四"), {6});
        addReceipt(s, QStringLiteral("A3"), day, -500, QStringLiteral("张三"), {});
        addReceipt(s, QStringLiteral("B1"), day.addDays(1), 9900, QStringLiteral("张三"), {4});
        takings::ReceiptList list;
        QAbstractItemModelTester tester(&list);

        list.query(s.db(), day, takings::kAllCashiers);
        QCOMPARE(list.count(), 3);
        // 3000 + 2000 - 500 = 4500 fen. The goods count is 3 + 6 = 9, since A3 has no detail rows.
        QCOMPARE(list.total(), Money::fromFen(4500));
        QCOMPARE(list.goodsCount(), QStringLiteral("9"));
        QCOMPARE(list.index(0, takings::ReceiptList::TotalMoney).data().toString(), QStringLiteral("￥30.00"));
        // A negative total is shown with the minus sign in front of the currency sign.
        QCOMPARE(list.index(2, takings::ReceiptList::TotalMoney).data().toString(), QStringLiteral("-￥5.00"));

        // Filtering by cashier leaves A1 and A3: 3000 - 500 = 2500 fen, and 3 goods.
        list.query(s.db(), day, QStringLiteral("张三"));
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.total(), Money::fromFen(2500));
        QCOMPARE(list.goodsCount(), QStringLiteral("3"));
        QCOMPARE(list.index(1, takings::ReceiptList::OrderId).data().toString(), QStringLiteral("A3"));

        // A day without receipts gives a default Money and an empty goods-count string, not "0".
        // An empty cashier name is passed here as well.
        list.query(s.db(), day.addDays(2), QString());
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.total(), Money());
        QCOMPARE(list.goodsCount(), QString());

        // A cashier name with an apostrophe must match nothing rather than break the query.
        list.query(s.db(), day, QStringLiteral("O'Neil"));
        QCOMPARE(list.count(), 0);
    }

    void takingsSummaryBytes()
    {
        // The money argument carries the currency sign, yet the sales line below prints 45.00
        // without it.
        const QByteArray got = takings::summary(QDate(2024, 3, 5), QTime(18, 4, 9), QStringLiteral("所有收银员"),
                                                QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("￥45.00"));
        // The expected bytes are that fixed two-byte prefix with CRLF, followed by each text line
        // run through ansi::encode with CRLF added. Blank lines are single spaces.
        QByteArray want("\x1b\x40\r\n");
        for (const char *line : {"            日小结", "--------------------------------", "打印日期:2024-03-05",
                                 "打印时间:18:04:09", "收银员:所有收银员", "--------------------------------",
                                 "本日销售单数：3", "销售商品数量：9", "本日销售额：45.00", " ", " ", "签字：", " ",
                                 " ", " ", " "})
            want += ansi::encode(QString::fromUtf8(line)) + "\r\n";
        QCOMPARE(got, want);
        QVERIFY(got.startsWith("\x1b\x40"));
    }

    void takingsWindow()
    {
        TestStore s;
        // Together with this seller, the combo box ends up with three entries. So the store
        // already holds an admin account, and it is listed alongside ordinary sellers.
        s.exec(QStringLiteral("insert into seller(seller,admin,pass) values('张三',0,'')"));
        const QDate today = QDate::currentDate();
        // Today has A1, A2 and A3, giving ￥45.00, 3 receipts and 9 goods. Y1 on the previous day
        // gives ￥7.00, 1 receipt and 1 good.
        addReceipt(s, QStringLiteral("A1"), today, 3000, QStringLiteral("张三"), {3});
        addReceipt(s, QStringLiteral("A2"), today, 2000, QStringLiteral("李四"), {6});
        addReceipt(s, QStringLiteral("A3"), today, -500, QStringLiteral("张三"), {});
        addReceipt(s, QStringLiteral("Y1"), today.addDays(-1), 700, QStringLiteral("张三"), {1});
        // LPT1 is redirected to an empty file in the store directory, so whatever is printed can
        // be read back.
        const QString port = s.dir() + QStringLiteral("lpt1");
        QFile(port).open(QIODevice::WriteOnly);
        printerport::setDevicePath(QStringLiteral("LPT1"), port);
        Counter c(s);

        TtongjiForm report(&c.w);
        report.show();
        QCOMPARE(report.windowTitle(), QStringLiteral("日统计表"));
        auto *sellers = child<QComboBox>(&report, "sellerCbx");
        QCOMPARE(sellers->itemText(0), QStringLiteral("所有收银员"));
        QCOMPARE(sellers->count(), 3);
        QVERIFY(sellers->findText(QStringLiteral("admin")) > 0);  // administrators too
        QCOMPARE(child<QDateEdit>(&report, "ritongjidate")->date(), today);
        QCOMPARE(child<QLineEdit>(&report, "moneyEdit")->text(), QStringLiteral("￥45.00"));
        QCOMPARE(child<QLineEdit>(&report, "countEdit")->text(), QStringLiteral("3"));
        QCOMPARE(child<QLineEdit>(&report, "goodscountEdit")->text(), QStringLiteral("9"));

        // Enter in the date field runs the query.
        auto *date = child<QDateEdit>(&report, "ritongjidate");
        // The date is changed with focus in the field, so the Return that follows reaches the date
        // edit and starts the query.
        date->setFocus();
        date->setDate(today.addDays(-1));
        QTest::keyClick(date, Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(&report, "moneyEdit")->text(), QStringLiteral("￥7.00"));
        QCOMPARE(child<QLineEdit>(&report, "countEdit")->text(), QStringLiteral("1"));

        // Print: the file and the port receive the summary; the cashier and
        // date are taken as they stand, the figures from the last query.
        sellers->setCurrentIndex(sellers->findText(QStringLiteral("张三")));
        QTest::mouseClick(child<QPushButton>(&report, "printBtn"), Qt::LeftButton);
        QFile file(s.dir() + QStringLiteral("日统计.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray summary = file.readAll();
        QVERIFY(summary.startsWith("\x1b\x40\r\n"));
        QVERIFY(summary.contains(ansi::encode(QStringLiteral("收银员:张三\r\n"))));
        QVERIFY(summary.contains(ansi::encode(QStringLiteral("本日销售额：7.00\r\n"))));
        QVERIFY(summary.contains(ansi::encode(QStringLiteral("打印日期:") + today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")))));
        QFile lpt(port);
        QVERIFY(lpt.open(QIODevice::ReadOnly));
        QVERIFY(lpt.readAll().contains(ansi::encode(QStringLiteral("签字："))));
        // A successful print shows no message at all.
        QVERIFY(s.msgs.shown.isEmpty());

        // A port that cannot be written: the message, the file stays.
        printerport::setDevicePath(QStringLiteral("LPT1"), s.dir() + QStringLiteral("no/such/port"));
        QTest::mouseClick(child<QPushButton>(&report, "printBtn"), Qt::LeftButton);
        QCOMPARE(s.msgs.last(), QStringLiteral("错误：打印机未连接好！"));
        QVERIFY(QFile::exists(s.dir() + QStringLiteral("日统计.txt")));

        // Printing switched off: nothing sent, nothing reported.
        s.msgs.clear();
        // With dayin set, printing is off. The port still points at the missing path, so any
        // attempt to send would raise the error; the empty message list shows that nothing was
        // sent.
        cashGlobals().ini.dayin = true;
        QTest::mouseClick(child<QPushButton>(&report, "printBtn"), Qt::LeftButton);
        QVERIFY(s.msgs.shown.isEmpty());
        // Clears the redirect so LPT1 does not stay pointed at this test's directory.
        printerport::setDevicePath(QStringLiteral("LPT1"), QString());

        // Esc pressed in the combo box closes the whole report window.
        QTest::keyClick(sellers, Qt::Key_Escape);
        QVERIFY(!report.isVisible());
    }

    // Salesperson.

    void salespersonEntry()
    {
        TestStore s;
        // Two salespeople, ids 3 and 4 with numbers 007 and 008. salesId is meant to take the id,
        // not the number.
        s.exec(QStringLiteral("insert into sales(sales_id,sales_No,sales_name,amount) values(3,'007','王五',0)"));
        s.exec(QStringLiteral("insert into sales(sales_id,sales_No,sales_name,amount) values(4,'008','赵六',0)"));
        Counter c(s);
        // -1 stands for no salesperson attached.
        QCOMPARE(cashGlobals().salesId, qint64(-1));

        // Confirming without a look-up changes nothing.
        QString title;
        onNextModal([&title](QWidget *m) {
            title = m->windowTitle();
            QTest::mouseClick(child<QPushButton>(m, "Okbtn"), Qt::LeftButton);
        });
        QTest::keyClick(c.barcode(), Qt::Key_F5);
        QCOMPARE(title, QStringLiteral("销售人员"));
        QCOMPARE(cashGlobals().salesId, qint64(-1));
        // With none attached, the status panel still shows the 销售: prefix. After detachSalesperson
        // it is empty instead.
        QCOMPARE(c.w.statusPanel(3)->text(), QStringLiteral("销售:"));

        // Number with blanks around, then an unknown number: the first stays.
        QString nameShown;
        bool okFocused = false;
        bool stayedOpen = false;
        QString afterUnknown = QStringLiteral("?");
        onNextModal([&](QWidget *m) {
            auto *no = child<QLineEdit>(m, "salesNoEdit");
            // The blanks around 007 are trimmed before the lookup, so 王五 is found and focus moves
            // on to OK.
            QTest::keyClicks(no, QStringLiteral(" 007 "));
            QTest::keyClick(no, Qt::Key_Return);
            okFocused = QApplication::focusWidget() == child<QPushButton>(m, "Okbtn");
            no->setFocus();
            // An unknown number shows the message and empties the field. The dialog stays open,
            // and the earlier 007 match is kept as the one OK commits.
            QTest::keyClicks(no, QStringLiteral("X"));
            QTest::keyClick(no, Qt::Key_Return);
            afterUnknown = no->text();
            stayedOpen = m->isVisible();
            nameShown = child<QLabel>(m, "Label2")->text();
            child<QPushButton>(m, "Okbtn")->setFocus();
            QTest::keyClick(child<QPushButton>(m, "Okbtn"), Qt::Key_Return);
        });
        QTest::keyClick(c.barcode(), Qt::Key_F5);
        QCOMPARE(s.msgs.texts(), QStringList{QStringLiteral("无此销售人员代码，请重新输入")});
        QCOMPARE(nameShown, QStringLiteral("销售人员姓名：王五"));
        QVERIFY(okFocused);
        QVERIFY(stayedOpen);
        QCOMPARE(afterUnknown, QString());
        QCOMPARE(cashGlobals().salesId, qint64(3));
        QCOMPARE(c.w.statusPanel(3)->text(), QStringLiteral("销售:王五"));

        // The close button keeps the attachment; a new one replaces it.
        onNextModal([](QWidget *m) {
            QTest::keyClicks(child<QLineEdit>(m, "salesNoEdit"), QStringLiteral("008"));
            QTest::keyClick(child<QLineEdit>(m, "salesNoEdit"), Qt::Key_Return);
            m->close();
        });
        QTest::keyClick(c.barcode(), Qt::Key_F5);
        QCOMPARE(cashGlobals().salesId, qint64(3));
        onNextModal([](QWidget *m) {
            QTest::keyClicks(child<QLineEdit>(m, "salesNoEdit"), QStringLiteral("008"));
            QTest::keyClick(child<QLineEdit>(m, "salesNoEdit"), Qt::Key_Return);
            // Return on OK commits the latest lookup, and the status panel switches to 赵六.
            QTest::keyClick(child<QPushButton>(m, "Okbtn"), Qt::Key_Return);
        });
        QTest::keyClick(c.barcode(), Qt::Key_F5);
        QCOMPARE(cashGlobals().salesId, qint64(4));
        QCOMPARE(c.w.statusPanel(3)->text(), QStringLiteral("销售:赵六"));

        // Detaching brings salesId back to -1 and leaves the panel completely empty.
        c.w.detachSalesperson();
        QCOMPARE(cashGlobals().salesId, qint64(-1));
        QCOMPARE(c.w.statusPanel(3)->text(), QString());
    }
};

// QTEST_MAIN creates the application object and runs every private slot, calling init before each
// one. The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstCashTools)
#include "tst_cashtools.moc"
