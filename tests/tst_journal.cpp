// Expiry safety at the counter and the audit journal: the cashier's keys in
// the real counter window, the administrator's pages, and the chain caught
// when a row is changed by hand.
#include "backdesk/analysis/journalpage.h"
#include "backdesk/goods/expirylist.h"
#include "backdesk/goods/expirypage.h"
#include "backdesk/goods/goodsfields.h"
#include "backdesk/goods/goodsmodel.h"
#include "backdesk/goods/stockcore.h"
#include "backdesk/shell/backupjobs.h"
#include "backdesk/shell/shopsettings.h"
#include "cash/counter/counterclock.h"
#include "cash/counter/refund.h"
#include "cash/counter/saleline.h"
#include "cash/shell/cashglobals.h"
#include "cash/shell/cashini.h"
#include "cash/shell/mainform.h"
#include "common/expiry.h"
#include "common/moneytext.h"
#include "common/ui/footergrid.h"
#include "platform/printerport.h"
#include "store/backup.h"
#include "store/journal.h"
#include "store/sql.h"
#include "store/store.h"
#include "support/goodsfixture.h"
#include "support/modal.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// The tests cover expiry states, the hash-chained journal and its verification, the real counter
// window handling expired goods and journaling the cashier's actions, and the back office's expiry
// and journal pages. kNow, 2024-03-05 14:07:09, is the counter's clock, so expiry decisions and
// journal times come out the same on each run. Counter sets up a store, globals, clock, a
// file-backed printer port and five goods, and its destructor closes the window before undoing the
// clock and port. writeFive builds a five-entry chain that the verification tests then edit by
// hand; journal::setActor decides the program and operator of the entries recorded after it.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

template <class T = QLineEdit>
T *child(QWidget *w, const QString &name)
{
    // qFatal ends the whole run when a control is missing, since QVERIFY can only be used in a
    // function returning void.
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

QStringList kindsOf(const QSqlDatabase &db)
{
    QStringList out;
    // Kinds come in the order journal::read returns entries, which the tests take as sequence
    // order, seq 1 first.
    for (const journal::Entry &e : journal::read(db))
        out << e.kind;
    return out;
}

// A counter whose clock says 2024-03-05, with goods expired, near expiry,
// far from it and without a date.
struct Counter {
    // ts is declared before w, so the store is built first and torn down after the window.
    TestStore ts;
    std::unique_ptr<TmainForm> w;
    QString port;

    explicit Counter(bool refuse)
    {
        // Globals start from reset values with a known operator, the name the journal entries are
        // expected to carry.
        resetCashGlobals();
        cashGlobals().operatorName = u"小王"_s;
        setCounterClock([] { return kNow; });
        QFile(ts.dir() + u"output.txt"_s).open(QIODevice::WriteOnly);
        // LPT2 is pointed at an ordinary file in the store folder, so anything printed is written
        // there.
        port = ts.dir() + u"lpt2"_s;
        QFile(port).open(QIODevice::WriteOnly);
        printerport::setDevicePath(u"LPT2"_s, port);
        // The print setting is written and synced to the ini file before any window is opened.
        QSettings s(CashIni::path(), QSettings::IniFormat);
        s.setValue(u"cash/print"_s, u"1"_s);
        s.sync();
        // Relative to 2024-03-05: OLD is a day past, SOON 27 days ahead, FAR years ahead, NODATE
        // has no date and TODAY expires the same day.
        insertGoods(ts.db(), {.barcode = u"OLD"_s, .name = u"过期药"_s, .youxiaoqi = u"2024-03-04"_s});
        insertGoods(ts.db(), {.barcode = u"SOON"_s, .name = u"快到期"_s, .youxiaoqi = u"2024-04-01"_s});
        insertGoods(ts.db(), {.barcode = u"FAR"_s, .name = u"远期药"_s, .youxiaoqi = u"2027-06-30"_s});
        insertGoods(ts.db(), {.barcode = u"NODATE"_s, .name = u"无日期"_s, .youxiaoqi = QString()});
        insertGoods(ts.db(), {.barcode = u"TODAY"_s, .name = u"今天到期"_s, .youxiaoqi = u"2024-03-05"_s});
        // The shop's refuse setting decides whether an expired item is asked about or refused.
        ts.exec(u"UPDATE setting SET expired_refuse=%1"_s.arg(refuse ? 1 : 0));
    }
    ~Counter()
    {
        // The window goes first so it is gone before the clock and printer port it used are
        // cleared.
        w.reset();
        setCounterClock({});
        printerport::setDevicePath(u"LPT2"_s, QString());
    }
    TmainForm &open()
    {
        // A new window on each call; qFatal if it never becomes active, because the key clicks
        // need it focused.
        w = std::make_unique<TmainForm>();
        w->show();
        if (!QTest::qWaitForWindowActive(w.get()))
            qFatal("the counter did not come up");
        return *w;
    }
    QLineEdit *barcode() { return child(w.get(), u"barcodeinputEdit"_s); }
    QTreeView *list() { return child<QTreeView>(w.get(), u"ListView"_s); }
    void scan(const QString &code)
    {
        barcode()->setFocus();
        QTest::keyClicks(barcode(), code);
        QTest::keyClick(barcode(), Qt::Key_Return);
    }
    // "barcode|name column|quantity" per line.
    QStringList lines()
    {
        QStringList out;
        QAbstractItemModel *m = list()->model();
        // The name column holds the expiry tag prefix as well, which is what the tests compare.
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, SaleLine::Barcode).data().toString() + u'|' + m->index(r, SaleLine::Name).data().toString()
                       + u'|' + m->index(r, SaleLine::Quantity).data().toString();
        return out;
    }
};

QList<goods::GoodsModel::Column> allGoodsColumns()
{
    QList<goods::GoodsModel::Column> cols;
    // One column per goods field, with its name and caption, so the model covers price, bamount
    // and name.
    for (const goods::Field &f : goods::goodsFields())
        cols << goods::GoodsModel::Column{QLatin1String(f.name), QString::fromUtf16(f.caption)};
    return cols;
}

// Five entries written as the programs write them.
void writeFive(const QSqlDatabase &db)
{
    // Set once so all five entries carry the cash program and this operator.
    journal::setActor(journal::kCashProgram, u"小王"_s);
    // Entry i is timed kNow plus i seconds and has detail "第i行" and after text "数量i", values the
    // hand edits below change.
    for (int i = 1; i <= 5; ++i)
        journal::recordAlone(db, {journal::kVoid, u"第%1行"_s.arg(i), u"数量%1"_s.arg(i), u"已删除"_s, QString()},
                             kNow.addSecs(i));
}

}  // namespace

class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void expiryStates_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("state");
        // With today 2024-03-05 and a 60-day window: yesterday is expired, today is still only
        // near, 59 days ahead is near and 60 ahead is not, so near means 0 to 59 days left.
        QTest::newRow("no date") << QDate() << int(expiry::State::None);
        QTest::newRow("yesterday") << QDate(2024, 3, 4) << int(expiry::State::Expired);
        QTest::newRow("today still sells") << QDate(2024, 3, 5) << int(expiry::State::Near);
        QTest::newRow("59 days ahead") << QDate(2024, 3, 5).addDays(59) << int(expiry::State::Near);
        QTest::newRow("60 days ahead") << QDate(2024, 3, 5).addDays(60) << int(expiry::State::None);
    }
    void expiryStates()
    {
        QFETCH(QDate, date);
        QFETCH(int, state);
        QCOMPARE(int(expiry::stateOf(date, QDate(2024, 3, 5), 60)), state);
    }

    void chainVerifiesAndRollsBackWithItsAction()
    {
        TestStore ts;
        // An empty journal verifies as fine.
        QVERIFY(journal::verify(ts.db()).ok());
        writeFive(ts.db());
        const journal::Verdict v = journal::verify(ts.db());
        QVERIFY2(v.ok(), qPrintable(v.text));
        QCOMPARE(v.checked, 5);
        const QList<journal::Entry> all = journal::read(ts.db());
        QCOMPARE(all.size(), 5);
        // The first entry links to kGenesisHash and each later one to the hash of the entry before
        // it.
        QCOMPARE(all.first().prevHash, journal::kGenesisHash);
        QCOMPARE(all.at(3).prevHash, all.at(2).hash);
        QCOMPARE(all.at(4).operatorName, u"小王"_s);
        QCOMPARE(all.at(4).program, u"收银台"_s);
        // An action that fails takes its entry with it.
        {
            // The test expects this entry gone once tx leaves scope without being committed, and
            // the chain still verifies.
            Transaction tx(ts.db());
            journal::record(ts.db(), {journal::kReturn, u"x"_s, {}, {}, {}});
        }
        QCOMPARE(journal::read(ts.db()).size(), 5);
        QVERIFY(journal::verify(ts.db()).ok());
        journal::recordAlone(ts.db(), {journal::kDrawer, {}, {}, {}, {}});
        // The next entry gets seq 6, so the undone entry did not use up a number.
        QCOMPARE(journal::read(ts.db()).last().seq, 6);
        QVERIFY(journal::verify(ts.db()).ok());
    }

    // Rows changed by hand, as sqlite3 would: verify names the entry.
    void verifyCatchesHandEdits_data()
    {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<int>("problem");
        QTest::addColumn<int>("seq");
        // Each row is SQL run by hand, the problem verify must report and the seq it names.
        // Deleting seq 5 is still caught though no later row links to it. In "removed and
        // renumbered" the row now at seq 2 links to the hash of the deleted row, not of row 1. The
        // inserted copy takes row 5's hash for both last columns, so its stored hash fails its own
        // contents.
        QTest::newRow("detail changed") << QStringList{u"UPDATE journal SET detail='改过' WHERE seq=3"_s}
                                        << int(journal::Verdict::Problem::Changed) << 3;
        QTest::newRow("figure changed") << QStringList{u"UPDATE journal SET after_text='数量9' WHERE seq=5"_s}
                                        << int(journal::Verdict::Problem::Changed) << 5;
        QTest::newRow("row removed") << QStringList{u"DELETE FROM journal WHERE seq=3"_s}
                                     << int(journal::Verdict::Problem::Removed) << 3;
        QTest::newRow("last row removed") << QStringList{u"DELETE FROM journal WHERE seq=5"_s}
                                          << int(journal::Verdict::Problem::Removed) << 5;
        QTest::newRow("removed and renumbered")
            << QStringList{u"DELETE FROM journal WHERE seq=2"_s, u"UPDATE journal SET seq=seq-1 WHERE seq>2"_s,
                           u"UPDATE journal_head SET last_seq=4"_s}
            << int(journal::Verdict::Problem::OutOfOrder) << 2;
        QTest::newRow("order swapped")
            << QStringList{u"UPDATE journal SET seq=-2 WHERE seq=2"_s, u"UPDATE journal SET seq=2 WHERE seq=3"_s,
                           u"UPDATE journal SET seq=3 WHERE seq=-2"_s}
            << int(journal::Verdict::Problem::OutOfOrder) << 2;
        QTest::newRow("row inserted at the end")
            << QStringList{u"INSERT INTO journal SELECT 6,logged_at,program,operator_name,kind,detail,before_text,"
                           "after_text,serial,hash,hash FROM journal WHERE seq=5"_s}
            << int(journal::Verdict::Problem::Changed) << 6;
    }
    void verifyCatchesHandEdits()
    {
        QFETCH(QStringList, sql);
        QFETCH(int, problem);
        QFETCH(int, seq);
        TestStore ts;
        writeFive(ts.db());
        for (const QString &s : sql)
            ts.exec(s);
        const journal::Verdict v = journal::verify(ts.db());
        QCOMPARE(int(v.problem), problem);
        QCOMPARE(v.seq, seq);
        // The text carries the reported sequence number.
        QVERIFY(v.text.contains(u"第%1条"_s.arg(seq)));
    }

    // A forger who knows the hash rules and re-hashes a row still breaks the
    // link of the next one, or leaves the head behind.
    void verifyCatchesRehashedRows()
    {
        TestStore ts;
        writeFive(ts.db());
        // at(2) is seq 3. Its new hash matches its changed contents, but seq 4 still links to the
        // old hash, so verify reports seq 4.
        journal::Entry e = journal::read(ts.db()).at(2);
        e.detail = u"改过"_s;
        ts.exec(u"UPDATE journal SET detail='改过',hash='%1' WHERE seq=3"_s.arg(journal::entryHash(e)));
        journal::Verdict v = journal::verify(ts.db());
        QCOMPARE(int(v.problem), int(journal::Verdict::Problem::OutOfOrder));
        QCOMPARE(v.seq, 4);

        TestStore other;
        writeFive(other.db());
        journal::Entry f = journal::read(other.db()).last();
        // A correctly linked and hashed seq 6 is appended, but the journal head still says 5, so
        // the extra row is reported as inserted.
        f.seq = 6;
        f.prevHash = f.hash;
        f.hash = journal::entryHash(f);
        other.exec(u"INSERT INTO journal SELECT 6,logged_at,program,operator_name,kind,detail,before_text,after_text,"
                   "serial,'%1','%2' FROM journal WHERE seq=5"_s.arg(f.prevHash, f.hash));
        v = journal::verify(other.db());
        QCOMPARE(int(v.problem), int(journal::Verdict::Problem::Inserted));
        QCOMPARE(v.seq, 6);
    }

    void cashierConfirmsAnExpiredItem()
    {
        Counter c(false);
        c.open();
        // No: nothing added.
        c.ts.msgs.answers = {Messages::Answer::No};
        c.scan(u"OLD"_s);
        QCOMPARE(c.lines(), QStringList());
        QCOMPARE(c.ts.msgs.shown.size(), 1);
        QCOMPARE(c.ts.msgs.shown.first().kind, u"ask"_s);
        QVERIFY(c.ts.msgs.last().contains(u"过期药"_s));
        QVERIFY(c.ts.msgs.last().contains(u"2024-03-04"_s));
        // Yes: sold, marked on its line; near-expiry marked without a word,
        // goods without a date and those expiring today are not warned about.
        c.ts.msgs.clear();
        c.scan(u"OLD"_s);
        c.scan(u"SOON"_s);
        c.scan(u"NODATE"_s);
        c.scan(u"FAR"_s);
        c.scan(u"TODAY"_s);
        // Of the five scans only OLD raises a question; the others are marked or left plain
        // without a message.
        QCOMPARE(c.ts.msgs.shown.size(), 1);
        QCOMPARE(c.lines(), (QStringList{u"OLD|【过期】过期药|1"_s, u"SOON|【近效期】快到期|1"_s, u"NODATE|无日期|1"_s,
                                         u"FAR|远期药|1"_s, u"TODAY|【近效期】今天到期|1"_s}));
        // Role UserRole + 1 on column 0 holds the line's expiry state.
        QCOMPARE(c.list()->model()->index(0, 0).data(Qt::UserRole + 1).toInt(), int(expiry::State::Expired));
        // Checkout: the sale and its journal entry land together.
        QVERIFY(kindsOf(c.ts.db()).isEmpty());
        auto *receive = child(c.w.get(), u"receivemoneyEdit"_s);
        receive->setFocus();
        QTest::keyClicks(receive, u"100"_s);
        QTest::keyClick(receive, Qt::Key_Return);
        // 100 is entered as money received, then PageDown completes the sale.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        const QString serial = c.ts.scalar(u"SELECT order_id FROM orderlist"_s).toString();
        QVERIFY(!serial.isEmpty());
        const QList<journal::Entry> entries = journal::read(c.ts.db());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().kind, journal::kExpiredSale);
        QCOMPARE(entries.first().serial, serial);
        QCOMPARE(entries.first().operatorName, u"小王"_s);
        // The entry's time is kNow as the counter clock gave it, and its serial is the sale's
        // order_id.
        QCOMPARE(entries.first().time, u"2024-03-05 14:07:09"_s);
        QVERIFY(entries.first().detail.contains(u"OLD"_s));
    }

    void cashierIsRefusedAnExpiredItem()
    {
        Counter c(true);
        c.open();
        c.scan(u"OLD"_s);
        QCOMPARE(c.lines(), QStringList());
        QCOMPARE(c.ts.msgs.shown.size(), 1);
        QCOMPARE(c.ts.msgs.shown.first().kind, u"warn"_s);
        QVERIFY(c.ts.msgs.last().contains(u"不允许销售过期商品"_s));
        // After the refusal the barcode box is empty and focused, so the next scan works at once,
        // as FAR shows.
        QCOMPARE(c.barcode()->text(), QString());
        QCOMPARE(QApplication::focusWidget(), c.barcode());
        c.scan(u"FAR"_s);
        QCOMPARE(c.lines(), QStringList{u"FAR|远期药|1"_s});
    }

    // Voids, a discount below the usual, the drawer and a reprint are
    // journaled as the cashier does them.
    void counterEventsAreJournaled()
    {
        Counter c(false);
        TmainForm &w = c.open();
        c.scan(u"FAR"_s);
        c.scan(u"SOON"_s);
        c.list()->setFocus();
        w.selectLine(1);
        QTest::keyClick(c.list(), Qt::Key_Delete);
        QCOMPARE(c.lines(), QStringList{u"FAR|远期药|1"_s});
        QTest::keyClick(c.barcode(), Qt::Key_Insert);
        w.sButton1Click();
        const QList<journal::Entry> e = journal::read(c.ts.db());
        QCOMPARE(kindsOf(c.ts.db()), (QStringList{journal::kVoid, journal::kDrawer, journal::kReprint}));
        QVERIFY(e.at(0).detail.contains(u"SOON"_s));
        QCOMPARE(e.at(0).before, u"数量1，金额10.00"_s);
        QVERIFY(journal::verify(c.ts.db()).ok());
        // The journal cannot be written: the void does not happen either.
        if (TestStore::onServer()) {
            c.ts.exec(u"CREATE FUNCTION nojournal() RETURNS trigger LANGUAGE plpgsql AS"
                      " $$BEGIN RAISE EXCEPTION 'disk full'; END$$"_s);
            c.ts.exec(u"CREATE TRIGGER nojournal BEFORE INSERT ON journal FOR EACH ROW EXECUTE FUNCTION nojournal()"_s);
        } else {
            c.ts.exec(u"CREATE TRIGGER nojournal BEFORE INSERT ON journal BEGIN SELECT RAISE(ABORT,'disk full'); END"_s);
        }
        c.ts.msgs.clear();
        w.selectLine(0);
        QTest::keyClick(c.list(), Qt::Key_Delete);
        // The void of FAR fails with the journal, so the line stays and the cashier is told the
        // journal could not be written.
        QCOMPARE(c.lines(), QStringList{u"FAR|远期药|1"_s});
        QVERIFY(c.ts.msgs.last().contains(u"操作日志无法写入"_s));
    }

    // A whole-sale discount without a member is below the usual 100.
    void lowDiscountIsJournaled()
    {
        Counter c(false);
        c.open();
        c.scan(u"FAR"_s);
        c.scan(u"FAR"_s);
        // Runs when the discount dialog opens: it makes the dialog active, types 90 as the rate
        // and presses Return through its focused controls.
        onNextModal([](QWidget *m) {
            m->activateWindow();
            QTest::qWaitFor([m] { return QApplication::activeWindow() == m; });
            auto *rate = child(m, u"discountEdit"_s);
            QTest::keyClicks(rate, u"90"_s);
            QTest::keyClick(rate, Qt::Key_Return);
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);
            QTest::keyClick(m->focusWidget(), Qt::Key_Return);
        });
        // Keypad minus opens the whole-sale discount; two FAR at 20.00 in all, at 90, come to
        // 18.00.
        QTest::keyClick(c.barcode(), Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(child(c.w.get(), u"realmoneyEdit"_s)->text(), u"18.00"_s);
        const QList<journal::Entry> e = journal::read(c.ts.db());
        QCOMPARE(e.size(), 1);
        QCOMPARE(e.first().kind, journal::kLowDiscount);
        // Before and after hold the totals, 20.00 and 18.00.
        QCOMPARE(e.first().before + u'>' + e.first().after, u"20.00>18.00"_s);
        QVERIFY(e.first().detail.contains(u"（常规100）"_s));
    }

    // A recalled held sale: an expired line is left out where the shop refuses
    // such goods, and the sale it replaces is journaled as a void.
    void recallChecksExpiry()
    {
        Counter c(false);
        TmainForm &w = c.open();
        c.scan(u"OLD"_s);
        c.scan(u"FAR"_s);
        // Holding empties the sale; its serial is kept to recall it.
        w.HoldSale();
        const QString serial = cashGlobals().SaleSerial;
        QCOMPARE(c.lines(), QStringList());
        // Refusal is turned on only after holding, so OLD was held normally and is dropped at
        // recall.
        cashGlobals().shop.expiry.refuse = true;
        // SOON makes the current sale the one the recall replaces, journaled as a void naming
        // SOON.
        c.scan(u"SOON"_s);
        c.ts.msgs.clear();
        QVERIFY(w.RecallSale(serial));
        QCOMPARE(c.lines(), QStringList{u"FAR|远期药|1"_s});
        QVERIFY(c.ts.msgs.texts().contains(u"以下过期商品没有调入本单：过期药"_s));
        const QList<journal::Entry> e = journal::read(c.ts.db());
        QCOMPARE(e.size(), 1);
        QCOMPARE(e.first().kind, journal::kVoid);
        QVERIFY(e.first().detail.contains(u"SOON"_s));
    }

    void returnIsJournaledWithItsReceipt()
    {
        TestStore ts;
        insertGoods(ts.db(), {.barcode = u"6901"_s, .name = u"感冒灵"_s});
        journal::setActor(journal::kCashProgram, u"小王"_s);
        ReturnRecord r;
        // One ticked row of 2 units for 20 yuan; the entry's serial is the order id RecordReturn
        // gives back.
        r.rows = {RefundRow{.barcode = u"6901"_s, .name = u"感冒灵"_s, .quantity = 2, .money = Money::fromYuan(20), .ticked = true}};
        r.refund = Money::fromYuan(20);
        r.seller = u"小王"_s;
        const RecordedReturn rec = RecordReturn(ts.db(), r, kNow);
        const QList<journal::Entry> e = journal::read(ts.db());
        QCOMPARE(e.size(), 1);
        QCOMPARE(e.first().kind, journal::kReturn);
        QCOMPARE(e.first().serial, rec.orderId);
        QVERIFY(e.first().after.contains(u"20.00"_s));
    }

    void priceAndStockCorrectionsAreJournaled()
    {
        TestStore ts;
        // Price 800 fen is 8.00 and stock 3.
        insertGoods(ts.db(), {.barcode = u"E1"_s, .name = u"感冒灵"_s, .priceFen = 800, .bamount = 3});
        journal::setActor(journal::kBackdeskProgram, u"admin"_s);
        goods::GoodsModel m(ts.db(), allGoodsColumns());
        m.select();
        m.setEditable(true);
        QVERIFY(m.setData(m.index(0, m.columnOf(u"price"_s)), u"9.5"_s));
        QVERIFY(m.setData(m.index(0, m.columnOf(u"bamount"_s)), u"7"_s));
        QVERIFY(m.setData(m.index(0, m.columnOf(u"name"_s)), u"新名字"_s));
        // Submitting the row gives two entries, stock 3>7 and price 8.00>9.50; the name change
        // adds none.
        m.submitRow(0);
        // Taking 2 off the stock of 7 gives the third entry, 7>5.
        goods::addStockChange(ts.db(), {u"E1"_s, 2, u"报损"_s, QDate(2024, 3, 5), QString()});
        const QList<journal::Entry> e = journal::read(ts.db());
        QCOMPARE(kindsOf(ts.db()), (QStringList{journal::kStockChange, journal::kPriceChange, journal::kStockChange}));
        QCOMPARE(e.at(0).before + u'>' + e.at(0).after, u"3>7"_s);
        QCOMPARE(e.at(1).before + u'>' + e.at(1).after, u"8.00>9.50"_s);
        QVERIFY(e.at(1).detail.contains(u"零售价"_s));
        QCOMPARE(e.at(2).before + u'>' + e.at(2).after, u"7>5"_s);
        QCOMPARE(e.at(2).program, u"后台"_s);
        QVERIFY(journal::verify(ts.db()).ok());
    }

    // The restored store is older than its journal was: the restore is the
    // newest entry of the restored chain.
    void restoreIsJournaledInTheRestoredStore()
    {
        TestStore ts;
        writeFive(ts.db());
        const QString backup = ts.dir() + u"old.sBAK"_s;
        // The snapshot holds the five entries; the drawer entry written after it is lost by the
        // restore, and the restore entry becomes the sixth.
        store::snapshot(ts.db(), backup);
        journal::recordAlone(ts.db(), {journal::kDrawer, {}, {}, {}, {}});
        journal::setActor(journal::kBackdeskProgram, u"admin"_s);
        QCOMPARE(backdesk::restoreStore(ts.db(), backup), backdesk::RestoreOutcome::Restored);
        const QList<journal::Entry> e = journal::read(ts.db());
        QCOMPARE(e.size(), 6);
        QCOMPARE(e.last().kind, journal::kRestore);
        QVERIFY(e.last().detail.contains(u"old.sBAK"_s));
        QVERIFY(journal::verify(ts.db()).ok());
    }

    void nearExpiryListMatchesTheStore()
    {
        TestStore ts;
        insertGoods(ts.db(), {.barcode = u"A"_s, .name = u"已过期"_s, .costFen = 500, .btos = 10, .bamount = 2,
                              .samount = 5, .youxiaoqi = u"2024-01-31"_s});
        insertGoods(ts.db(), {.barcode = u"B"_s, .name = u"过期无货"_s, .bamount = 0, .youxiaoqi = u"2024-01-01"_s});
        insertGoods(ts.db(), {.barcode = u"C"_s, .name = u"近效期"_s, .costFen = 1000, .bamount = 3,
                              .youxiaoqi = u"2024-04-01"_s});
        insertGoods(ts.db(), {.barcode = u"D"_s, .name = u"远期"_s, .youxiaoqi = u"2024-05-04"_s});
        insertGoods(ts.db(), {.barcode = u"E"_s, .name = u"无日期"_s, .youxiaoqi = QString()});
        insertGoods(ts.db(), {.barcode = u"F"_s, .name = u"只剩拆零"_s, .costFen = 1000, .btos = 4, .bamount = 0,
                              .samount = 2, .youxiaoqi = u"2024-03-05"_s});
        // Today 2024-03-05, 60-day window. A: 34 days past, cost 2 × 5.00 + 5 × 0.50 = 12.50. B is
        // expired but has no stock and is left out. C: 27 days, 3 × 10.00 = 30.00. D is 60 days
        // away and out. E has no date. F expires today with only 2 loose units at 10.00/4, 5.00.
        // Rows come by days left, -34, 0, 27.
        const QList<goods::ExpiryRow> rows = goods::nearExpiryGoods(ts.db(), QDate(2024, 3, 5), 60);
        QStringList got;
        for (const goods::ExpiryRow &r : rows)
            got << u"%1|%2|%3|%4"_s.arg(r.barcode).arg(r.daysLeft).arg(r.bamount).arg(r.costValue.toPlain());
        QCOMPARE(got, (QStringList{u"A|-34|2|12.50"_s, u"F|0|0|5.00"_s, u"C|27|3|30.00"_s}));

        // The page shows the same rows with their totals, prints and exports them.
        backdesk::expirySheet page;
        page.setFixedToday(QDate(2024, 3, 5));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(child<QSpinBox>(&page, u"nearDaysSpin"_s)->value(), 60);
        QCOMPARE(page.rows()->rowCount(), 3);
        QCOMPARE(page.rows()->index(0, 0).data().toString(), u"已过期"_s);
        QCOMPARE(page.rows()->index(2, 0).data().toString(), u"近效期"_s);
        // The footer total is 12.50 + 5.00 + 30.00 = 47.50, 4750 fen.
        QCOMPARE(page.grid()->footerText(u"成本金额"_s), FormatMoney(Money::fromFen(4750)));
        QCOMPARE(page.expiryReport().master.size(), 3);
        auto *days = child<QSpinBox>(&page, u"nearDaysSpin"_s);
        days->setValue(0);
        child<QPushButton>(&page, u"queryBtn"_s)->click();
        // With a 0-day window only expired A remains; F with 0 days left is not expired.
        QCOMPARE(page.rows()->rowCount(), 1);
        const QString file = ts.dir() + u"近效期"_s;
        // The file dialog is replaced with a fixed name; the export adds .xls to it.
        page.askExportFile = [file] { return file; };
        child<QPushButton>(&page, u"exportBtn"_s)->click();
        QCOMPARE(ts.msgs.last(), u"数据已成功导出"_s);
        QVERIFY(QFile(file + u".xls"_s).size() > 0);
    }

    void journalPageFiltersAndVerifies()
    {
        TestStore ts;
        journal::setActor(journal::kCashProgram, u"小王"_s);
        journal::recordAlone(ts.db(), {journal::kVoid, u"a"_s, {}, {}, {}}, QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
        journal::recordAlone(ts.db(), {journal::kDrawer, u"b"_s, {}, {}, {}}, QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        journal::setActor(journal::kBackdeskProgram, u"admin"_s);
        journal::recordAlone(ts.db(), {journal::kPriceChange, u"c"_s, {}, {}, {}}, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
        backdesk::journalSheet page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.rows()->rowCount(), 3);
        auto *ops = child<QComboBox>(&page, u"operatorCbx"_s);
        // Two operators plus the entry for everyone.
        QCOMPARE(ops->count(), 3);  // everyone, admin, 小王
        auto *query = child<QPushButton>(&page, u"queryBtn"_s);
        ops->setCurrentText(u"小王"_s);
        query->click();
        QCOMPARE(page.rows()->rowCount(), 2);
        child<QCheckBox>(&page, u"dayChk"_s)->setChecked(true);
        // Operator and day together leave only b; column 5 holds the detail.
        child<QDateEdit>(&page, u"dayEdit"_s)->setDate(QDate(2024, 3, 5));
        query->click();
        QCOMPARE(page.rows()->rowCount(), 1);
        QCOMPARE(page.rows()->index(0, 5).data().toString(), u"b"_s);
        ops->setCurrentIndex(0);
        child<QComboBox>(&page, u"kindCbx"_s)->setCurrentText(journal::kPriceChange);
        // With the day still set and the operator back to everyone, only the price change remains,
        // showing that the day filter takes 23:59:59.
        query->click();
        QCOMPARE(page.rows()->rowCount(), 1);
        QCOMPARE(page.journalReport().master.size(), 1);

        child<QCheckBox>(&page, u"dayChk"_s)->setChecked(false);
        child<QComboBox>(&page, u"kindCbx"_s)->setCurrentIndex(0);
        query->click();
        child<QPushButton>(&page, u"verifyBtn"_s)->click();
        QCOMPARE(ts.msgs.shown.last().kind, u"inform"_s);
        // Editing seq 2 makes verify warn, name entry 2 and select grid row 1, the zero-based row
        // of seq 2.
        ts.exec(u"UPDATE journal SET detail='改过' WHERE seq=2"_s);
        child<QPushButton>(&page, u"verifyBtn"_s)->click();
        QCOMPARE(ts.msgs.shown.last().kind, u"warn"_s);
        QVERIFY(ts.msgs.last().contains(u"第2条"_s));
        QCOMPARE(page.grid()->view()->currentIndex().row(), 1);
    }

    // The goods browser colours goods red within the shop's window.
    void browserColourFollowsTheWindow()
    {
        TestStore ts;
        // 2024-03-25 is 20 days after today: near under the 60-day default, not under 10.
        insertGoods(ts.db(), {.barcode = u"C"_s, .youxiaoqi = u"2024-03-25"_s});
        goods::GoodsModel m(ts.db(), allGoodsColumns());
        m.setToday(QDate(2024, 3, 5));
        m.select();
        QVERIFY(m.isNearExpiry(0));
        m.setNearExpiryDays(10);
        QVERIFY(!m.isNearExpiry(0));
    }

    void settingsPageKeepsTheExpirySettings()
    {
        TestStore ts;
        // Defaults are a 60-day window and no refusal; what saveSettings writes is what
        // expiry::load reads next.
        QCOMPARE(expiry::load(ts.db()).nearDays, 60);
        QVERIFY(!expiry::load(ts.db()).refuse);
        backdesk::StoreSettings s = backdesk::loadSettings(ts.db());
        s.expiredRefuse = true;
        s.nearExpiryDays = 30;
        backdesk::saveSettings(ts.db(), s);
        QVERIFY(expiry::load(ts.db()).refuse);
        QCOMPARE(expiry::load(ts.db()).nearDays, 30);
        QCOMPARE(backdesk::loadSettings(ts.db()).nearExpiryDays, 30);
    }
};

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
