// The returns dialog driven from the keyboard, and what a return records.
#include "cash/counter/refundform.h"
#include "cash/shell/cashglobals.h"
#include "cash/shell/mainform.h"
#include "store/sql.h"
#include "store/store.h"
#include "support/goodsfixture.h"
#include "support/selection.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// Each slot runs against a fresh TestStore that init() seeds with three goods, one member card and
// two receipts, plus an open refund dialog; cleanup() destroys the dialog before the store it
// writes to.
class TestRefund : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> ts;
    // The dialog under test; open() replaces it, and some slots reset it themselves before cleanup
    // runs.
    std::unique_ptr<TrefundForm> form;

    // Looks a control up by object name and stops the whole run with qFatal when it is absent, so
    // a renamed control fails at once instead of dereferencing null; the default type fits the
    // many line edits.
    template <class T = QLineEdit>
    T *child(const char *name) const
    {
        T *w = form->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QTreeWidget *list() const { return child<QTreeWidget>("ListView"); }

    QVariant scalar(const QString &sql) const { return ts->scalar(sql); }
    int goodsInt(const char *barcode, const char *col) const
    {
        // Column and barcode are spliced into the statement text, so both must be fixed names
        // written in the tests; a missing row gives a null value, which toInt turns into 0.
        return scalar(u"SELECT %1 FROM goods WHERE barcode='%2'"_s.arg(QLatin1String(col), QLatin1String(barcode))).toInt();
    }
    // The return recorded last: its order_id (fourteen digits).
    QString returnId() const
    {
        // The seeded receipts have eleven-digit ids, so the length filter keeps only returns, and
        // rowid DESC picks the newest; with no return yet the result is an empty string.
        return scalar(u"SELECT order_id FROM orderlist WHERE length(order_id)=14 ORDER BY rowid DESC LIMIT 1"_s).toString();
    }
    int orderCount() const { return scalar(u"SELECT count(*) FROM orderlist"_s).toInt(); }

    void open()
    {
        // The cashier name given here is the seller that the recorded return is checked against.
        form = std::make_unique<TrefundForm>(u"收银员"_s, 10);
        form->show();
        // Keyboard clicks only reach the focused control once the window is active; a failed wait
        // marks the test failed but returns only from open().
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void findReceipt(const QString &serial)
    {
        QLineEdit *e = child("liushuhaoEdit");
        // Cleared first so a second look-up replaces the previous serial instead of appending to
        // it.
        e->clear();
        QTest::keyClicks(e, serial);
        // Return is what starts the look-up; typing alone does not.
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Reads the check box in column 0 of every top-level row, in list order, which is how the
    // tests see which rows are marked for return.
    QList<bool> ticks() const
    {
        QList<bool> out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out << (list()->topLevelItem(i)->checkState(0) == Qt::Checked);
        return out;
    }

private slots:
    void init()
    {
        ts = std::make_unique<TestStore>();
        const QSqlDatabase db = ts->db();
        // The money columns hold ten-thousandths of a yuan (250000 reads back as 25.00), while the
        // fixture takes fen: 6901 sells at 12.50 with cost 8.00 and 10 boxes in stock.
        insertGoods(db, {.barcode = u"6901"_s, .name = u"阿莫西林"_s, .goodsNo = u"A1"_s, .priceFen = 1250,
                         .costFen = 800, .bamount = 10});
        insertGoods(db, {.barcode = u"6902"_s, .name = u"板蓝根"_s, .goodsNo = u"B1"_s, .priceFen = 500,
                         .costFen = 300, .bamount = 4});
        // 6903 has a loose unit at 1.50 each, 10 to a box, and stock of 2 boxes plus 7 loose; the
        // return tests count on this split to check the box carry.
        insertGoods(db, {.barcode = u"6903"_s, .name = u"维生素C"_s, .goodsNo = u"C1"_s, .priceFen = 2000,
                         .costFen = 2000, .sunit = u"片"_s, .spriceFen = 150, .btos = 10, .bamount = 2, .samount = 7});
        MemberSpec m;
        m.cardId = u"M001"_s;
        m.addup = 100;
        insertMember(db, m);
        // Starting from 100 points and 3 visits, a recorded return is later seen to lower the
        // points and raise the visit count.
        ts->exec(u"UPDATE member SET buy_times=3"_s);
        // Receipt with card M001: 2 boxes of 6901 for 25.00, 1 box of 6902 for 5.00 and 6 tablets
        // of 6903 for 9.00, 39.00 in all.
        ts->exec(u"INSERT INTO orderlist(order_id,date,total_money,total_cost,seller,card_id,Sales_id)"
                 " VALUES('60305091530','2026-03-05',390000,280000,'收银员','M001',-1)"_s);
        ts->exec(u"INSERT INTO order_detail(order_id,barcode,amount,unit,subtotal) VALUES"
                 " ('60305091530','6901',2,'盒',250000),('60305091530','6902',1,'盒',50000),"
                 " ('60305091530','6903',6,'片',90000)"_s);
        // A second receipt with no card and a single line, used to show a look-up replacing the
        // list and clearing the card field.
        ts->exec(u"INSERT INTO orderlist(order_id,date,total_money,total_cost,seller,card_id,Sales_id)"
                 " VALUES('60306100000','2026-03-06',50000,30000,'收银员','',-1)"_s);
        ts->exec(u"INSERT INTO order_detail(order_id,barcode,amount,unit,subtotal) VALUES ('60306100000','6902',1,'盒',50000)"_s);
        open();
    }
    void cleanup()
    {
        form.reset();
        ts.reset();
    }

    // A receipt of three lines, two of them ticked with → and returned.
    void receiptTwoOfThreeLinesReturned()
    {
        findReceipt(u"60305091530"_s);
        QCOMPARE(list()->topLevelItemCount(), 3);
        // Nothing is ticked after a look-up; the cashier marks each line to return.
        QCOMPARE(ticks(), (QList<bool>{false, false, false}));
        QCOMPARE(list()->topLevelItem(2)->text(4), u"￥9.00"_s);
        QCOMPARE(child("cardNoEdit")->text(), u"M001"_s);
        QCOMPARE(child("amountEdit")->text(), u"0"_s);
        // Focus lands on the list after a successful look-up, so the arrow keys work at once.
        QCOMPARE(form->focusWidget(), list());

        // Right ticks the current row and Down moves on: this ticks rows 0 and 2, skipping 6902.
        QTest::keyClick(list(), Qt::Key_Right);
        QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), Qt::Key_Right);
        QCOMPARE(ticks(), (QList<bool>{true, false, true}));
        // Totals of the ticked rows: 2 + 6 = 8 items and 25.00 + 9.00 = 34.00.
        QCOMPARE(child("amountEdit")->text(), u"8"_s);
        QCOMPARE(child("moneyEdit")->text(), u"34.00"_s);

        QTest::mouseClick(child<QPushButton>("OKbtn"), Qt::LeftButton);
        QCOMPARE(ts->msgs.last(), u"退货操作成功！"_s);
        QVERIFY(!form->isVisible());

        const QString id = returnId();
        QVERIFY2(QRegularExpression(u"^\\d{14}$"_s).match(id).hasMatch(), qPrintable(id));
        Sql head(ts->db(), u"SELECT total_money,total_cost,card_id,seller,Sales_id,date FROM orderlist WHERE order_id=:id"_s);
        head.bind(u":id"_s, id).exec();
        QVERIFY(head.next());
        QCOMPARE(head.money(0), Money::fromYuan(-34));
        // 2 boxes at 8.00 and 6 tablets at 20.00 / 10
        QCOMPARE(head.money(1), Money::fromYuan(-28));
        QCOMPARE(head.value(2).toString(), u"M001"_s);
        QCOMPARE(head.value(3).toString(), u"收银员"_s);
        // The return stores a NULL Sales_id where the seeded receipts have -1, and the current
        // date rather than the receipt's.
        QVERIFY(head.value(4).isNull());
        QCOMPARE(head.value(5).toString(), QDate::currentDate().toString(Qt::ISODate));

        Sql lines(ts->db(), u"SELECT barcode,amount,subtotal,unit FROM order_detail WHERE order_id=:id ORDER BY detail_id"_s);
        lines.bind(u":id"_s, id).exec();
        QStringList got;
        while (lines.next())
            got << lines.value(0).toString() + u" "_s + lines.value(1).toString() + u" "_s
                       + lines.money(2).toPlain() + u" ["_s + lines.value(3).toString() + u"]"_s;
        // Detail rows follow list order, with negative quantity and money, and the unit column
        // comes back empty even for the tablet row.
        QCOMPARE(got, (QStringList{u"6901 -2 -25.00 []"_s, u"6903 -6 -9.00 []"_s}));

        // Returned boxes go back to stock: 10 + 2 = 12, while the unticked 6902 stays at 4.
        QCOMPARE(goodsInt("6901", "bamount"), 12);
        QCOMPARE(goodsInt("6902", "bamount"), 4);
        // 7 loose tablets and 6 returned make one more box and 3 loose
        QCOMPARE(goodsInt("6903", "bamount"), 3);
        QCOMPARE(goodsInt("6903", "samount"), 3);
        // Points fall by the refund over ten: 100 - 34.00 / 10 = 96.6; the return still counts as
        // a visit, so 3 becomes 4.
        QCOMPARE(scalar(u"SELECT addup FROM member WHERE card_id='M001'"_s).toDouble(), 96.6);
        QCOMPARE(scalar(u"SELECT buy_times FROM member WHERE card_id='M001'"_s).toInt(), 4);
    }

    // The refund typed over the computed one goes into the header; the
    // detail rows keep the rows' money. Points go back by refund / rate.
    void overwrittenRefund()
    {
        findReceipt(u"60305091530"_s);
        QTest::keyClick(list(), Qt::Key_Right);
        // Return on the list moves focus to the quantity field, and each further Return steps to
        // the next field and then to the button.
        QTest::keyClick(list(), Qt::Key_Return);
        QCOMPARE(form->focusWidget(), child("amountEdit"));
        QTest::keyClick(child("amountEdit"), Qt::Key_Return);
        QLineEdit *money = child("moneyEdit");
        QCOMPARE(form->focusWidget(), money);
        money->selectAll();
        QTest::keyClicks(money, u"2x0"_s);  // the letter is swallowed
        QCOMPARE(money->text(), u"20"_s);
        QTest::keyClick(money, Qt::Key_Return);
        QTest::keyClick(child("cardNoEdit"), Qt::Key_Return);
        QCOMPARE(form->focusWidget(), child<QPushButton>("OKbtn"));
        QTest::keyClick(child<QPushButton>("OKbtn"), Qt::Key_Return);  // Enter on "退货" records
        QCOMPARE(ts->msgs.last(), u"退货操作成功！"_s);
        QVERIFY(!form->isVisible());

        const QString id = returnId();
        // The typed 20.00 is stored as -200000, the ticked row keeps its -25.00, and points fall
        // by 20.00 / 10 = 2, to 98.
        QCOMPARE(scalar(u"SELECT total_money FROM orderlist WHERE order_id='%1'"_s.arg(id)).toLongLong(), -200000);
        QCOMPARE(scalar(u"SELECT subtotal FROM order_detail WHERE order_id='%1'"_s.arg(id)).toLongLong(), -250000);
        QCOMPARE(scalar(u"SELECT addup FROM member WHERE card_id='M001'"_s).toDouble(), 98.0);
    }

    // A second serial replaces every row, those added by code included, and
    // resets the totals; an unknown one leaves the list alone.
    void lookUpsReplaceTheList()
    {
        findReceipt(u"60305091530"_s);
        QTest::keyClick(list(), Qt::Key_Right);
        // An unknown serial only shows a message: the three rows and the one ticked row (2 items)
        // stay.
        findReceipt(u"99999999999"_s);
        QCOMPARE(ts->msgs.last(), u"无此流水号，请重新输入"_s);
        QCOMPARE(list()->topLevelItemCount(), 3);
        QCOMPARE(child("amountEdit")->text(), u"2"_s);

        // The quoted text is looked up as a plain value, so it matches no receipt.
        findReceipt(u"x' OR '1'='1"_s);  // a value, never part of the statement
        QCOMPARE(ts->msgs.last(), u"无此流水号，请重新输入"_s);

        // The second receipt replaces the list and resets both totals and the card field to what
        // that receipt holds.
        findReceipt(u"60306100000"_s);
        QCOMPARE(list()->topLevelItemCount(), 1);
        QCOMPARE(child("amountEdit")->text(), u"0"_s);
        QCOMPARE(child("moneyEdit")->text(), u"0"_s);
        QCOMPARE(child("cardNoEdit")->text(), QString());
    }

    // The code page: a goods number is listed under the barcode, ticked, with
    // the whole-unit price proposed; bad numbers are refused.
    void goodsByCode()
    {
        // Right in the serial field switches to the second page, where goods are entered by code,
        // and puts focus on the code field.
        QTest::keyClick(child("liushuhaoEdit"), Qt::Key_Right);
        QCOMPARE(child<QTabWidget>("pages")->currentIndex(), 1);
        QLineEdit *code = child("barcodeinputEdit");
        QCOMPARE(form->focusWidget(), code);

        QTest::keyClicks(code, u"NOPE"_s);
        QTest::keyClick(code, Qt::Key_Return);
        // An unknown code shows a message and leaves focus in the code field for another try.
        QCOMPARE(ts->msgs.last(), u"查无此商品。"_s);
        QCOMPARE(form->focusWidget(), code);

        code->clear();
        // B1 is the goods number of 6902; the quantity field proposes 1 and the control named
        // goodsNameEdit proposes the box price, 5.00.
        QTest::keyClicks(code, u"B1"_s);
        QTest::keyClick(code, Qt::Key_Return);
        QLineEdit *num = child("goodsNumEdit");
        QLineEdit *money = child("goodsNameEdit");
        QCOMPARE(form->focusWidget(), num);
        QCOMPARE(num->text(), u"1"_s);
        QCOMPARE(money->text(), u"5.00"_s);

        struct Bad {
            QString num, money, message;
        };
        // Quantities must be whole numbers from 1 to 32767; the money may not be empty, malformed,
        // negative or past the allowed size.
        const Bad bad[] = {{u"1.5"_s, u"5.00"_s, u"数量格式不对，请填写1到32767之间的整数"_s},
                           {u"0"_s, u"5.00"_s, u"数量格式不对，请填写1到32767之间的整数"_s},
                           {u"40000"_s, u"5.00"_s, u"数量格式不对，请填写1到32767之间的整数"_s},
                           {u"2"_s, QString(), u"金额格式不对，请重新填写"_s},
                           {u"2"_s, u"1.2.3"_s, u"金额格式不对，请重新填写"_s},
                           {u"2"_s, u"-50"_s, u"金额格式不对，请重新填写"_s},
                           {u"2"_s, u"100000000000000"_s, u"金额格式不对，请重新填写"_s}};
        for (const Bad &b : bad) {
            num->setText(b.num);
            money->setText(b.money);
            QTest::mouseClick(child<QPushButton>("goodsOkBtn"), Qt::LeftButton);
            QCOMPARE(ts->msgs.last(), b.message);
            // Every refused entry leaves the list empty.
            QCOMPARE(list()->topLevelItemCount(), 0);
        }

        num->clear();
        num->setFocus();
        // The quantity field drops the letter and keeps only the digit.
        QTest::keyClicks(num, u"3a"_s);
        QCOMPARE(num->text(), u"3"_s);
        QTest::keyClick(num, Qt::Key_Return);
        QCOMPARE(form->focusWidget(), money);
        money->setText(u"15"_s);
        QTest::keyClick(money, Qt::Key_Return);
        QCOMPARE(form->focusWidget(), child<QPushButton>("goodsOkBtn"));
        // A row added by code is listed under its barcode and ticked at once, so the totals take
        // its 3 items and 15.00 right away.
        QTest::keyClick(child<QPushButton>("goodsOkBtn"), Qt::Key_Return);  // Enter on "确定" adds

        QCOMPARE(list()->topLevelItemCount(), 1);
        const QTreeWidgetItem *row = list()->topLevelItem(0);
        QCOMPARE(row->text(0), u"6902"_s);
        QCOMPARE(row->text(3), u"3"_s);
        QCOMPARE(row->text(4), u"￥15.00"_s);
        QCOMPARE(ticks(), QList<bool>{true});
        QCOMPARE(child("amountEdit")->text(), u"3"_s);
        QCOMPARE(child("moneyEdit")->text(), u"15.00"_s);
        // The three fields are emptied and focus goes back to the code field, ready for the next
        // item.
        QVERIFY(code->text().isEmpty() && num->text().isEmpty() && money->text().isEmpty());
        QCOMPARE(form->focusWidget(), code);

        QTest::mouseClick(child<QPushButton>("OKbtn"), Qt::LeftButton);
        // Recording puts the 3 boxes back: 4 + 3 = 7, in one detail row with amount -3.
        QCOMPARE(goodsInt("6902", "bamount"), 7);
        QCOMPARE(scalar(u"SELECT count(*) FROM order_detail WHERE amount=-3"_s).toInt(), 1);
    }

    // The selected row is plainly drawn in the selection colour, with the
    // focus in the list and elsewhere; the other rows are not.
    void selectionVisible()
    {
        findReceipt(u"60305091530"_s);
        QTreeWidget *l = list();
        QCOMPARE(form->focusWidget(), l);
        QCOMPARE(l->currentItem(), l->topLevelItem(0));
        QVERIFY(l->topLevelItem(0)->isSelected());
        const QModelIndex first = l->model()->index(0, 0), second = l->model()->index(1, 0);
        // selectionShare is read as visibly selected above 0.5 and as not selected at exactly 0;
        // the drawn share is printed when the check fails.
        QVERIFY2(selectionShare(l, first) > 0.5, QByteArray::number(selectionShare(l, first)));
        QCOMPARE(selectionShare(l, second), 0.0);
        QTest::keyClick(l, Qt::Key_Down);
        QVERIFY(selectionShare(l, second) > 0.5);
        QCOMPARE(selectionShare(l, first), 0.0);
        // Moving focus to the quantity field must keep the row drawn as selected, not only while
        // the list has focus.
        QTest::keyClick(l, Qt::Key_Return);  // on to the quantity field
        QCOMPARE(form->focusWidget(), child("amountEdit"));
        QVERIFY(selectionShare(l, second) > 0.5);
        // Without an active window (no window manager to make it so).
        QWidget other;
        // A second window takes activation so the last check covers the dialog drawn as an
        // inactive window.
        other.show();
        other.activateWindow();
        QTest::qWaitFor([&] { return !form->isActiveWindow(); });
        QVERIFY(selectionShare(l, second) > 0.5);
    }

    // A 13-digit barcode, a long name and the money column fit the list.
    void columnsNotClipped()
    {
        // The goods are added after the dialog opened; they are found when the code is typed.
        insertGoods(ts->db(), {.barcode = u"6901234567892"_s, .name = u"复方氨酚烷胺胶囊"_s, .goodsNo = u"L13"_s,
                               .priceFen = 1234500});
        QTest::keyClick(child("liushuhaoEdit"), Qt::Key_Right);
        QTest::keyClicks(child("barcodeinputEdit"), u"6901234567892"_s);
        QTest::keyClick(child("barcodeinputEdit"), Qt::Key_Return);
        // Return in the quantity and money fields accepts the proposed 1 and 12345.00, and Return
        // on the button adds the row.
        QTest::keyClick(child("goodsNumEdit"), Qt::Key_Return);
        QTest::keyClick(child("goodsNameEdit"), Qt::Key_Return);
        QTest::keyClick(child<QPushButton>("goodsOkBtn"), Qt::Key_Return);
        QTreeWidget *l = list();
        QCOMPARE(l->topLevelItemCount(), 1);
        QCOMPARE(l->topLevelItem(0)->text(4), u"￥12345.00"_s);
        for (int c = 0; c < 5; ++c) {
            // The cast is needed because QTreeView declares sizeHintForColumn protected, while
            // QAbstractItemView makes it public; virtual dispatch still reaches the tree view's
            // own version.
            QVERIFY2(l->columnWidth(c) >= static_cast<QAbstractItemView *>(l)->sizeHintForColumn(c), qPrintable(QString::number(c)));
            // and inside the list, not past its right edge
            QVERIFY2(l->header()->sectionViewportPosition(c) + l->columnWidth(c) <= l->viewport()->width(),
                     qPrintable(QString::number(c)));
        }
    }

    void clickAndDelete()
    {
        findReceipt(u"60305091530"_s);
        QTreeWidget *l = list();
        const QRect r1 = l->visualItemRect(l->topLevelItem(1));
        // A click on a row toggles its tick, so a second click on the same row clears it.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r1.center());
        QCOMPARE(ticks(), (QList<bool>{false, true, false}));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r1.center());
        QCOMPARE(ticks(), (QList<bool>{false, false, false}));
        // The clicked row is now current: Right ticks it, and Delete removes it, which takes its
        // items out of the totals.
        QTest::keyClick(l, Qt::Key_Right);
        QTest::keyClick(l, Qt::Key_Delete);
        QCOMPARE(l->topLevelItemCount(), 2);
        QCOMPARE(child("amountEdit")->text(), u"0"_s);
    }

    // Nothing is written without a ticked line: an empty list closes the
    // dialog, unticked rows are refused with a message; Escape cancels.
    void nothingToReturn()
    {
        const int before = orderCount();
        // With an empty list OK closes the dialog and writes no order.
        QTest::mouseClick(child<QPushButton>("OKbtn"), Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QCOMPARE(orderCount(), before);

        // A new dialog replaces the closed one.
        open();
        findReceipt(u"60305091530"_s);
        QTest::mouseClick(child<QPushButton>("OKbtn"), Qt::LeftButton);
        QVERIFY(form->isVisible());
        // Rows listed but none ticked: the dialog stays open, shows the hint and leaves the card's
        // visit count as it was.
        QCOMPARE(ts->msgs.last(), u"请先在列表中按→键选择要退货的商品"_s);
        QCOMPARE(scalar(u"SELECT buy_times FROM member WHERE card_id='M001'"_s).toInt(), 3);

        QTest::keyClick(list(), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QCOMPARE(orderCount(), before);
    }

    // One transaction: a return that the store refuses half-way leaves
    // nothing behind, and the dialog stays open with a message.
    void failedReturnWritesNothing()
    {
        // 6903 at 32767 boxes is at the limit, so carrying loose tablets into one more box must
        // fail.
        ts->exec(u"UPDATE goods SET bamount=32767 WHERE barcode='6903'"_s);
        findReceipt(u"60305091530"_s);
        QTest::keyClick(list(), Qt::Key_Right);
        QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), Qt::Key_Right);
        ts->exec(u"UPDATE goods SET samount=9 WHERE barcode='6903'"_s);  // 9 + 6 opens a box past the limit
        const int before = orderCount();
        QTest::mouseClick(child<QPushButton>("OKbtn"), Qt::LeftButton);
        QVERIFY(ts->msgs.last().startsWith(u"退货没有记录，请重试："_s));
        QVERIFY(form->isVisible());
        QCOMPARE(orderCount(), before);
        // 6901 comes first in the list, yet its stock is still 10 afterwards: every write of the
        // return is undone together, the order row and the visit count included.
        QCOMPARE(goodsInt("6901", "bamount"), 10);
        QCOMPARE(scalar(u"SELECT buy_times FROM member WHERE card_id='M001'"_s).toInt(), 3);
    }

    // The counter's "退货" opens the dialog for the signed-in cashier.
    void fromTheCounter()
    {
        // The slot's own dialog is dropped so the only refund dialog is the one the counter opens.
        form.reset();
        resetCashGlobals();
        cashGlobals().operatorName = u"李四"_s;
        TmainForm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QString title;
        // The timer is armed before the click: the dialog runs modally, so the queued call fires
        // while it is showing and drives it to record a return; a failed QVERIFY there returns
        // only from the lambda.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<TrefundForm *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            title = dlg->windowTitle();
            QLineEdit *serial = dlg->findChild<QLineEdit *>(u"liushuhaoEdit"_s);
            QTest::keyClicks(serial, u"60306100000"_s);
            QTest::keyClick(serial, Qt::Key_Return);
            auto *l = dlg->findChild<QTreeWidget *>(u"ListView"_s);
            QTest::keyClick(l, Qt::Key_Right);
            QTest::mouseClick(dlg->findChild<QPushButton *>(u"OKbtn"_s), Qt::LeftButton);
        });
        QTest::mouseClick(w.findChild<QPushButton *>(u"refundBtn"_s), Qt::LeftButton);
        QCOMPARE(title, u"退货操作"_s);
        // The return is recorded under the cashier signed in at the counter, and the modal dialog
        // is gone once OK has been pressed.
        QCOMPARE(scalar(u"SELECT seller FROM orderlist WHERE order_id='%1'"_s.arg(returnId())).toString(), u"李四"_s);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // Two returns in the same second get distinct fourteen-digit ids.
    // A negative refund, typed or pasted, is refused by the dialog and by the
    // core: it would be money paid in and give the card points.
    void negativeRefundRefused()
    {
        findReceipt(u"60305091530"_s);
        QTest::keyClick(list(), Qt::Key_Right);
        QLineEdit *money = child("moneyEdit");
        // Set directly rather than typed, so the field's key filtering is not what refuses it.
        money->setText(u"-50"_s);
        QTest::mouseClick(child<QPushButton>("OKbtn"), Qt::LeftButton);
        QCOMPARE(ts->msgs.last(), u"退款金额须在0到99999999.99元之间，请重新填写"_s);
        // Still only the two seeded receipts: neither refused amount writes an order.
        QCOMPARE(orderCount(), 2);
        money->setText(u"100000000"_s);
        QTest::mouseClick(child<QPushButton>("OKbtn"), Qt::LeftButton);
        QCOMPARE(orderCount(), 2);

        ReturnRecord r;
        r.rows = {RefundRow{u"6901"_s, u"A1"_s, u"阿莫西林"_s, 1, Money::fromYuan(50), true}};
        r.cardId = u"M001"_s;
        r.refund = -Money::fromYuan(50);
        // The core rejects a negative refund by throwing StoreError, and so it does for a row
        // whose money is negative.
        QVERIFY_THROWS_EXCEPTION(StoreError, RecordReturn(ts->db(), r, QDateTime::currentDateTime()));
        r.refund = Money::fromYuan(50);
        r.rows[0].money = -Money::fromYuan(50);
        QVERIFY_THROWS_EXCEPTION(StoreError, RecordReturn(ts->db(), r, QDateTime::currentDateTime()));
        QCOMPARE(orderCount(), 2);
        // Neither failed call changes the points.
        QCOMPARE(scalar(u"SELECT addup FROM member WHERE card_id='M001'"_s).toDouble(), 100.0);
    }

    void returnsInOneSecond()
    {
        ReturnRecord r;
        r.rows = {RefundRow{u"6902"_s, u"B1"_s, u"板蓝根"_s, 1, Money::fromYuan(5), true}};
        r.refund = Money::fromYuan(5);
        r.seller = u"收银员"_s;
        // A fixed time: the id is built from the date and time down to the second.
        const QDateTime now({2026, 3, 7}, {8, 0, 0});
        const QString a = RecordReturn(ts->db(), r, now).orderId;
        const QString b = RecordReturn(ts->db(), r, now).orderId;
        QCOMPARE(a, u"20260307080000"_s);
        // The second return at the same moment takes the next second instead of repeating the
        // first id.
        QCOMPARE(b, u"20260307080001"_s);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestRefund)
#include "tst_refund.moc"
