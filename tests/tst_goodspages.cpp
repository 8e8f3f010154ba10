// The goods pages driven from the keyboard, offscreen.
#include "backdesk/goods/goodscore.h"
#include "backdesk/goods/stockcore.h"
#include "common/moneytext.h"
#include "backdesk/goods/goodsbrowsepage.h"
#include "backdesk/goods/addyidongdialog.h"
#include "backdesk/goods/goodsinpage.h"
#include "backdesk/goods/goodsquerypage.h"
#include "backdesk/goods/kucunpage.h"
#include "backdesk/goods/yidongpage.h"
#include "backdesk/analysis/ui/previewform.h"
#include "backdesk/shell/mainform.h"
#include "common/ui/footergrid.h"
#include "backdesk/goods/ui/goodsgrid.h"
#include "backdesk/goods/ui/gridprint.h"
#include "store/sql.h"
#include "store/store.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using backdesk::GoodsInsheet;
using backdesk::Goodsbrwsheet;

namespace {

// The fixed "today" that every page here reads through its clock hook, so stock-in dates and
// expiry colours come out the same on every run.
const QDate kToday(2024, 3, 15);

// Seeds one item straight into the store, with its stock-in date set to 2020-01-01. The name is
// "旧名" plus the code, so pages can be checked against a known name. Cost is parsed from a decimal
// string such as "1.25", and the retail price is always 9 yuan. The parse result is dereferenced
// unchecked, so every cost passed in must be a valid amount.
void addGoods(const QString &code, int stock, const char *cost, const QString &cls = QString())
{
    goods::StockInEntry e;
    e.barcode = code;
    e.name = u"旧名"_s + code;
    e.quantity = stock;
    e.costprice = *Money::parse(QString::fromLatin1(cost));
    e.price = Money::fromYuan(9);
    e.className = cls;
    e.remark = u"旧备注"_s;
    e.youxiaoqi = QDate(2026, 5, 1);
    e.ifdis = false;
    goods::insertGoods(store::db(), e, QDate(2020, 1, 1));
}

// Finds a named child control. If it is missing, qFatal stops the whole run instead of letting a
// later test dereference null.
template <class W>
W *child(QWidget *w, const char *name)
{
    W *c = w->findChild<W *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Types as the keyboard and the input method would: ASCII as key presses,
// Chinese as committed input-method text.
void typeText(QWidget *w, const QString &text)
{
    // QTest::keyClick takes only a single char, so non-ASCII text such as "创可贴" is sent one
    // character at a time as an input-method commit. A line edit accepts that the way it would
    // accept a Chinese IME.
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(w, char(ch.unicode()));
        } else {
            // Each commit event carries exactly one character, so validators and text-changed
            // handlers fire once per character, as they do for ASCII key presses.
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(w, &commit);
        }
    }
}

void enter(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

// A stock-in page with its clock pinned to kToday, shown and active before any test touches it.
// The keyboard-driven steps rely on QApplication::focusWidget(), which only follows key presses
// once the window is active.
struct Page {
    GoodsInsheet page;
    Page()
    {
        page.setClock([] { return kToday; });
        // The size keeps the page within the offscreen screen, so that no layout gets squeezed.
        page.resize(780, 560);
        page.show();
        if (!QTest::qWaitForWindowActive(&page))
            qFatal("page not active");
    }
    template <class W>
    W *c(const char *name) { return child<W>(&page, name); }
    QLineEdit *edit(const char *name) { return c<QLineEdit>(name); }
    // The tests follow the focus the page moves itself after each Enter, so every step checks
    // where the page put the cursor rather than setting it.
    QWidget *focus() const { return QApplication::focusWidget(); }
    // Types into the focused control and presses Enter.
    void type(const QString &text)
    {
        typeText(focus(), text);
        enter(focus());
    }
};

// Runs `act` on the modal window that the next call opens, once it has the
// focus; a window still open afterwards is closed so that no test hangs.
void onModal(std::function<void(QWidget *)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // Key events from QTest go to the focused widget, so the dialog must be active before
        // `act` types into it. If activation times out, `act` is skipped and the window is only
        // closed.
        dialog->activateWindow();
        if (QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }))
            act(dialog);
        // A window left open would keep its event loop, and so the test, from returning. The
        // failure is recorded and the window is closed so the run continues.
        if (dialog->isVisible()) {
            QTest::qFail("the window stayed open", __FILE__, __LINE__);
            dialog->close();
        }
    });
}

// The codes the browser lists, top to bottom.
QStringList listed(const Goodsbrwsheet &b)
{
    QStringList out;
    for (int r = 0; r < b.model()->rowCount(); ++r)
        out << b.model()->storeValue(r, u"barcode"_s).toString();
    return out;
}

// Moves through the combo box with arrow keys, as a user would, so its change signals fire once
// per step. Each step moves one row toward `target`, so the loop ends once the box reaches it. An
// entry that is not listed stops the run.
void pick(QComboBox *box, const QString &entry)
{
    box->setFocus();
    const int target = box->findText(entry);
    if (target < 0)
        qFatal("no entry %s", qPrintable(entry));
    while (box->currentIndex() != target)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// A browse page set up like Page: pinned clock, fixed size, and active before use.
struct Browser {
    Goodsbrwsheet page;
    Browser()
    {
        page.setClock([] { return kToday; });
        page.resize(780, 560);  // within the offscreen screen
        page.show();
        if (!QTest::qWaitForWindowActive(&page))
            qFatal("page not active");
    }
    template <class W>
    W *c(const char *name) { return child<W>(&page, name); }
    // Returns null rather than stopping the run when no action has that name.
    QAction *action(const char *name) { return page.findChild<QAction *>(QLatin1String(name)); }
    QTableView *grid() { return page.grid(); }
    int column(const char *field) { return page.model()->columnOf(QLatin1String(field)); }
    // -1 when the code is not listed, which gives `cell` and `typeInto` an invalid index.
    int row(const QString &code) { return int(listed(page).indexOf(code)); }
    QVariant cell(const QString &code, const char *field, int role = Qt::DisplayRole)
    {
        // The model is queried directly, so this reads what the model reports for a role, such as
        // BackgroundRole, not what the view painted.
        return page.model()->index(row(code), column(field)).data(role);
    }
    // Goes to the cell and types into it as into a grid in edit mode.
    void typeInto(const QString &code, const char *field, const QString &text)
    {
        // The first character goes to the grid itself, which opens the editor on the current cell
        // (or is ignored while read-only). The rest goes to whatever then has the focus, which is
        // the editor when one opened; Return commits it.
        grid()->setFocus();
        grid()->setCurrentIndex(page.model()->index(row(code), column(field)));
        typeText(grid(), text.left(1));
        typeText(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
};

// Reads one column of one item straight from the goods table, bypassing the pages. The column name
// is spliced into the SQL, while the code is bound. An item that is not found gives an invalid
// QVariant, so toInt() reads 0 and toString() reads empty.
QVariant goodsValue(const TestStore &ts, const QString &code, const char *column)
{
    Sql q(ts.db(), u"SELECT %1 FROM goods WHERE barcode=:b"_s.arg(QLatin1String(column)));
    q.bind(u":b"_s, code).exec();
    return q.next() ? q.value(0) : QVariant();
}

}  // namespace

// Each slot builds its own TestStore, so no test sees another's goods. `ts.msgs` records the
// messages a page shows and hands back queued answers to its questions.
class TestGoodsPages : public QObject {
    Q_OBJECT
private slots:
    // Restock arithmetic: 10 on hand at cost 5 plus 30 at 6. Averaged, that is (10×5 + 30×6)/40 =
    // 230/40 = 5.75; without averaging, the new cost 6 replaces the old one. Stock on hand of -3
    // is treated as 0 for the average, (0×5 + 30×6)/30 = 6, while the stored stock still becomes
    // -3 + 30 = 27.
    void restockWithAndWithoutAverage_data()
    {
        QTest::addColumn<int>("onHand");
        QTest::addColumn<bool>("average");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<int>("stock");
        QTest::newRow("average") << 10 << true << u"5.7500"_s << 40;
        QTest::newRow("new cost") << 10 << false << u"6.0000"_s << 40;
        QTest::newRow("negative stock counts as none") << -3 << true << u"6.0000"_s << 27;
    }
    void restockWithAndWithoutAverage()
    {
        QFETCH(int, onHand);
        QFETCH(bool, average);
        QFETCH(QString, cost);
        QFETCH(int, stock);
        TestStore ts;
        addGoods(u"R1"_s, onHand, "5", u"感冒药"_s);
        Page p;
        // The page opens with the focus in the barcode box, ready for a scanner or typed code.
        QCOMPARE(p.focus(), p.edit("barcodeinputEdit"));
        // Blanks around the code do not hide the item on file.
        p.type(u" R1  "_s);
        // The page asks whether to restock; with no answer queued in `ts.msgs`, the page goes
        // ahead with the restock.
        QCOMPARE(ts.msgs.last(), u"此编号已存在，可能此商品已经录入，是否进行补货操作？"_s);
        QVERIFY(p.page.restockMode());
        // The caption shows the stock clamped at 0, so the -3 row expects "0".
        QCOMPARE(p.c<QLabel>("amountLbl")->text(), u"本次入库：（库存数量：%1)"_s.arg(qMax(onHand, 0)));
        QCOMPARE(p.edit("nameEdit")->text(), u"旧名R1"_s);
        QCOMPARE(p.c<QComboBox>("classCbx")->currentText(), u"感冒药"_s);
        QVERIFY(!p.c<QCheckBox>("ifdisCbx")->isChecked());
        // Ready to overtype the cost.
        QCOMPARE(p.focus(), p.edit("costpriceEdit"));
        // The old cost is shown with two decimals and fully selected, so typing replaces it rather
        // than appending.
        QCOMPARE(p.edit("costpriceEdit")->selectedText(), u"5.00"_s);
        p.type(u"6"_s);
        p.type(QString());  // retail price kept
        p.type(QString());  // member price
        QCOMPARE(p.focus(), p.edit("bamountEdit"));
        // The check box is set directly, since there is no Enter step that lands on it.
        p.c<QCheckBox>("avgPriceChk")->setChecked(average);
        p.type(u"30"_s);
        p.type(u"补货"_s);
        QCOMPARE(p.focus(), p.c<QPushButton>("bsSkinButton1"));
        enter(p.focus());

        // The confirmation quotes the code exactly as typed, blanks included, even though the
        // lookup ignored them.
        QCOMPARE(ts.msgs.last(), u"条码为： R1  名称为\"旧名R1\"的商品已入库。"_s);
        // Money is stored as a raw integer; toPlain(4) prints it with four decimals, so the
        // averaged 5.75 reads "5.7500".
        QCOMPARE(Money::fromRaw(goodsValue(ts, u"R1"_s, "costprice").toLongLong()).toPlain(4), cost);
        QCOMPARE(goodsValue(ts, u"R1"_s, "bamount").toInt(), stock);
        QCOMPARE(goodsValue(ts, u"R1"_s, "in_date").toString(), u"2024-03-15"_s);
        QCOMPARE(goodsValue(ts, u"R1"_s, "remark").toString(), u"补货"_s);
        // Still one row: the restock updated the item on file instead of inserting a second one.
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goods"_s).toInt(), 1);
        QCOMPARE(p.focus(), p.edit("barcodeinputEdit"));
    }

    // A code typed in another case finds the item on file, and the long
    // restock caption leaves the form where it stood.
    void restockByCodeInAnyCase()
    {
        // 32000 on hand makes the caption long enough to wrap, and 32000 + 4 = 32004 stays under
        // the 32767 ceiling that stock-in enforces.
        TestStore ts;
        addGoods(u"AB12"_s, 32000, "5");
        Page p;
        // Records the barcode box's x position before the caption changes, to check the layout did
        // not shift.
        const int boxAt = p.edit("barcodeinputEdit")->mapTo(&p.page, QPoint()).x();
        p.type(u"ab12"_s);
        QCOMPARE(ts.msgs.last(), u"此编号已存在，可能此商品已经录入，是否进行补货操作？"_s);
        QVERIFY(p.page.restockMode());
        QCOMPARE(p.edit("nameEdit")->text(), u"旧名AB12"_s);
        QCOMPARE(p.c<QLabel>("amountLbl")->text(), u"本次入库：（库存数量：32000)"_s);
        // Lets pending layout requests run so that positions and the label height are final before
        // they are compared.
        QApplication::processEvents();
        QCOMPARE(p.edit("barcodeinputEdit")->mapTo(&p.page, QPoint()).x(), boxAt);
        auto *label = p.c<QLabel>("amountLbl");
        // A label at least as tall as its heightForWidth shows every wrapped line.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));  // wrapped, not cut
        // Three bare Enters keep the cost, retail price and member price, which brings the focus
        // to the quantity.
        p.type(QString());
        p.type(QString());
        p.type(QString());
        QCOMPARE(p.focus(), p.edit("bamountEdit"));
        p.type(u"4"_s);
        p.type(QString());
        enter(p.focus());
        QCOMPARE(goodsValue(ts, u"AB12"_s, "bamount").toInt(), 32004);
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goods"_s).toInt(), 1);
    }

    // Walks a new item through every field by Enter alone, then checks what was stored and what
    // the form kept for the next entry.
    void newItemKeepsBlanksAndSomeValues()
    {
        TestStore ts;
        ts.exec(u"INSERT INTO class(class_name) VALUES('外用药')"_s);
        Page p;
        // The trailing blanks are kept in the stored code, as the `goodsValue` lookups with "N1  "
        // show.
        p.type(u"N1  "_s);
        QVERIFY(!p.page.restockMode());
        // A new code asks nothing: no message is shown and the page stays in new-item mode.
        QVERIFY(ts.msgs.shown.isEmpty());
        p.type(u"创可贴"_s);
        p.type(u"HX1"_s);
        p.type(u"某厂"_s);
        QCOMPARE(p.focus(), p.c<QComboBox>("classCbx"));
        // An x typed into the category box selects nothing (index stays -1), so the category can
        // only be one that already exists.
        QTest::keyClicks(p.focus(), u"x"_s);  // a category can only be picked
        QCOMPARE(p.c<QComboBox>("classCbx")->currentIndex(), -1);
        QTest::keyClick(p.focus(), Qt::Key_Down);
        QCOMPARE(p.c<QComboBox>("classCbx")->currentText(), u"外用药"_s);
        enter(p.focus());
        p.type(u"国药准字"_s);
        p.type(u"B01"_s);
        QCOMPARE(p.focus(), p.c<QDateEdit>("youxiaoqi"));
        p.c<QDateEdit>("youxiaoqi")->setDate(QDate(2027, 6, 30));
        enter(p.focus());
        p.type(u"10片"_s);
        p.type(QString());  // unit "盒"
        QCOMPARE(p.focus(), p.edit("costpriceEdit"));
        // The cost box drops the letters, so "a1.5b" stores 1.5 yuan, raw 15000 (1 yuan is 10000
        // raw, as the retail price 2.50 → 25000 shows).
        p.type(u"a1.5b"_s);  // only digits and the point get in
        // In order: retail price, then member price, then quantity.
        p.type(u"2.50"_s);
        p.type(u"2"_s);
        // "1x2" drops the x, which gives the quantity 12 checked below.
        p.type(u"1x2"_s);
        p.type(u"备注一"_s);
        p.c<QCheckBox>("ifaddupCbx")->setChecked(false);
        // Enter on the remark field saves the item.
        enter(p.focus());

        QCOMPARE(ts.msgs.last(), u"条码为：N1  名称为\"创可贴\"的商品已入库。"_s);
        QCOMPARE(goodsValue(ts, u"N1  "_s, "name").toString(), u"创可贴"_s);
        QCOMPARE(goodsValue(ts, u"N1  "_s, "costprice").toLongLong(), 15000);
        QCOMPARE(goodsValue(ts, u"N1  "_s, "price").toLongLong(), 25000);
        QCOMPARE(goodsValue(ts, u"N1  "_s, "bamount").toInt(), 12);
        QCOMPARE(goodsValue(ts, u"N1  "_s, "class_name").toString(), u"外用药"_s);
        QCOMPARE(goodsValue(ts, u"N1  "_s, "bunit").toString(), u"盒"_s);
        QCOMPARE(goodsValue(ts, u"N1  "_s, "youxiaoqi").toString(), u"2027-06-30"_s);
        QCOMPARE(goodsValue(ts, u"N1  "_s, "ifaddup").toInt(), 0);

        // Cleared for the next item, except category, remark, expiry and check boxes.
        for (const char *name : {"barcodeinputEdit", "nameEdit", "costpriceEdit", "priceEdit", "bamountEdit",
                                 "goodsNoEdit", "sizeEdit", "changjiaEdit", "pihaoEdit", "piwenEdit"})
            QVERIFY2(p.edit(name)->text().isEmpty(), name);
        QCOMPARE(p.c<QComboBox>("bunitCbx")->currentText(), QString());
        QCOMPARE(p.c<QComboBox>("classCbx")->currentText(), u"外用药"_s);
        QCOMPARE(p.edit("remarkEdit")->text(), u"备注一"_s);
        QCOMPARE(p.c<QDateEdit>("youxiaoqi")->date(), QDate(2027, 6, 30));
        QVERIFY(!p.c<QCheckBox>("ifaddupCbx")->isChecked());
        // The check box is checked here although the item was stocked with it untouched, so
        // clearing the form leaves it checked.
        QVERIFY(p.c<QCheckBox>("ifdisCbx")->isChecked());
        // The caption falls back from the restock text to the plain quantity label.
        QCOMPARE(p.c<QLabel>("amountLbl")->text(), u"数量(*):"_s);
    }

    // Answering No to the restock question abandons that code: the focus returns to an empty
    // barcode box, and even the remark typed beforehand is cleared.
    void answeringNoAsksForAnotherCode()
    {
        TestStore ts;
        addGoods(u"R2"_s, 5, "1");
        Page p;
        p.edit("remarkEdit")->setText(u"留着"_s);
        // The queued No is the answer the page gets to its next question.
        ts.msgs.answers << Messages::Answer::No;
        p.type(u"R2"_s);
        QVERIFY(!p.page.restockMode());
        QCOMPARE(p.focus(), p.edit("barcodeinputEdit"));
        QVERIFY(p.edit("barcodeinputEdit")->text().isEmpty());
        QVERIFY(p.edit("remarkEdit")->text().isEmpty());
        QCOMPARE(p.c<QLabel>("amountLbl")->text(), u"数量(*):"_s);
    }

    // Pressing Enter on an empty quantity shows a warning and keeps the focus there; once a number
    // is typed, Enter moves on to the remark.
    void quantityCannotBeLeftEmpty()
    {
        TestStore ts;
        Page p;
        p.edit("bamountEdit")->setFocus();
        QCOMPARE(p.focus(), p.edit("bamountEdit"));
        enter(p.focus());
        QCOMPARE(ts.msgs.last(), u"未填写入库数量，请返回"_s);
        QCOMPARE(p.focus(), p.edit("bamountEdit"));
        p.type(u"3"_s);
        QCOMPARE(p.focus(), p.edit("remarkEdit"));
    }

    // Three ways a save is refused. In each, nothing is written and the form keeps what was typed.
    void refusedSavesKeepTheForm()
    {
        TestStore ts;
        // 31 characters, one more than the 30 the goods category column holds according to the
        // message checked below.
        const QString longClass = QString(31, QChar(u'类'));
        ts.exec(u"INSERT INTO class(class_name) VALUES('%1')"_s.arg(longClass));
        Page p;
        // Nothing on hand and nothing delivered: no average can be formed.
        p.type(u"Z1"_s);
        p.type(u"零库存"_s);
        p.edit("bamountEdit")->setFocus();
        // With stock 0 on a new item and 0 delivered, an average would divide by zero, so the save
        // is refused.
        p.type(u"0"_s);
        p.c<QCheckBox>("avgPriceChk")->setChecked(true);
        p.c<QPushButton>("bsSkinButton1")->click();
        QVERIFY(ts.msgs.last().startsWith(u"无法计算平均进价"_s));
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goods"_s).toInt(), 0);

        // A category longer than the goods column holds.
        p.c<QCheckBox>("avgPriceChk")->setChecked(false);
        p.c<QComboBox>("classCbx")->setFocus();
        // The only category on file is the long one, so a single Down selects it.
        QTest::keyClick(p.focus(), Qt::Key_Down);
        QCOMPARE(p.c<QComboBox>("classCbx")->currentText(), longClass);
        p.c<QPushButton>("bsSkinButton1")->click();
        // The refusal names the field and its limit; the code and name stay in the form for
        // correction.
        QCOMPARE(ts.msgs.last(), u"入库错误\n“类别”太长，最多 30 个字。"_s);
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goods"_s).toInt(), 0);
        QCOMPARE(p.edit("barcodeinputEdit")->text(), u"Z1"_s);
        QCOMPARE(p.edit("nameEdit")->text(), u"零库存"_s);

        // No code: the focus goes to the code box and nothing is said.
        ts.msgs.clear();
        p.edit("barcodeinputEdit")->clear();
        // An empty code is refused without a message; the focus simply goes back to the code box.
        p.c<QPushButton>("bsSkinButton1")->click();
        QVERIFY(ts.msgs.shown.isEmpty());
        QCOMPARE(p.focus(), p.edit("barcodeinputEdit"));
    }

    // Prices and counts past what a pharmacy can mean are refused before
    // anything is written (a 19-digit quantity used to read as 0).
    void stockInBounds_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Price fields accept 0 to 99999999.99; count fields accept 0 to 32767, the range of a
        // signed 16-bit integer.
        const QString priceMsg = u"“药品进价”须填写0到99999999.99之间的金额。"_s;
        const QString countMsg = u"“入库数量”须填写0到32767之间的整数。"_s;
        QTest::newRow("cost 9e14") << u"costpriceEdit"_s << u"900000000000000"_s << priceMsg;
        QTest::newRow("cost 1e8") << u"costpriceEdit"_s << u"100000000"_s << priceMsg;
        QTest::newRow("member price negative") << u"price2Edit"_s << u"-5"_s << u"“会员价”须填写0到99999999.99之间的金额。"_s;
        QTest::newRow("19 digits") << u"bamountEdit"_s << u"1234567890123456789"_s << countMsg;
        // 32768 is the first value past that range.
        QTest::newRow("past 16 bits") << u"bamountEdit"_s << u"32768"_s << countMsg;
        QTest::newRow("split count") << u"btosEdit"_s << u"99999"_s << u"“拆零数”须填写0到32767之间的整数。"_s;
    }
    void stockInBounds()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TestStore ts;
        Page p;
        // A valid new item with quantity 5 and price 3, so the one field overwritten per row is
        // the only bad input.
        p.type(u"B1"_s);
        p.type(u"大数"_s);
        p.edit("bamountEdit")->setText(u"5"_s);
        p.edit("priceEdit")->setText(u"3"_s);
        p.edit(box.toLatin1().constData())->setText(text);
        p.c<QPushButton>("bsSkinButton1")->click();
        QCOMPARE(ts.msgs.last(), message);
        // The page puts the focus on the offending box so the user can retype it.
        QCOMPARE(p.focus(), p.edit(box.toLatin1().constData()));
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goods"_s).toInt(), 0);
    }

    // The split-unit group and the category palette are hidden until their buttons open them, and
    // each button closes its panel again.
    void splitUnitsAndCategories()
    {
        TestStore ts;
        Page p;
        auto *group = p.c<QGroupBox>("chailingGrb");
        QVERIFY(group->isHidden());
        QTest::mouseClick(p.c<QToolButton>("bsSkinSpeedButton9"), Qt::LeftButton);
        QVERIFY(group->isVisible());
        p.c<QComboBox>("sunitCbx")->setFocus();
        p.type(u"片"_s);
        // "1x0" loses the x, leaving a split count of 10.
        p.type(u"1x0"_s);
        QCOMPARE(p.edit("btosEdit")->text(), u"10"_s);
        // The next field takes 0.8, and Enter from it jumps to the quantity.
        p.type(u"0.8"_s);
        QCOMPARE(p.focus(), p.edit("bamountEdit"));
        p.type(u"1"_s);
        QTest::mouseClick(p.c<QToolButton>("bsSkinSpeedButton9"), Qt::LeftButton);
        QVERIFY(group->isHidden());

        // Categories are added and refused in place.
        auto *pal = p.c<QGroupBox>("classpal");
        QVERIFY(pal->isHidden());
        QTest::mouseClick(p.c<QToolButton>("bsSkinSpeedButton11"), Qt::LeftButton);
        QVERIFY(pal->isVisible());
        // The same name twice: the first save adds it and the second is refused as a duplicate.
        for (const QString &name : {u"中成药"_s, u"中成药"_s}) {
            QTest::mouseClick(p.c<QToolButton>("classInsertBtn"), Qt::LeftButton);
            typeText(p.focus(), name);
            QTest::mouseClick(p.c<QToolButton>("classSaveBtn"), Qt::LeftButton);
        }
        QCOMPARE(ts.msgs.last(), u"保存失败：该类别名称已存在。"_s);
        // Cancelling the refused insert leaves a single row in the class table, and the category
        // combo picks up the new category without a reload.
        QTest::mouseClick(p.c<QToolButton>("classCancelBtn"), Qt::LeftButton);
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM class"_s).toInt(), 1);
        auto *classes = p.c<QComboBox>("classCbx");
        QCOMPARE(classes->count(), 1);
        QCOMPARE(classes->itemText(0), u"中成药"_s);

        auto *grid = p.c<QTableView>("classGrid");
        // Deleting the selected palette row removes it from the class table.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::mouseClick(p.c<QToolButton>("classDeleteBtn"), Qt::LeftButton);
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM class"_s).toInt(), 0);
    }

    // Categories and stock levels filter together. With low_warning 5, stock of 5 or less counts
    // as low: G1 (6) and G4 (9) are not low, while G2 (5) and G3 (-2) are.
    void browserFiltersAndReturning()
    {
        TestStore ts;
        const QString oneil = u"O'Neil"_s;
        // The quote in O'Neil is doubled for the SQL literal; filtering by it must still work,
        // which checks that the name is not spliced raw into the page's query.
        ts.exec(u"INSERT INTO class(class_name) VALUES('O''Neil'),('其他')"_s);
        ts.exec(u"UPDATE setting SET low_warning=5"_s);
        addGoods(u"G1"_s, 6, "1", oneil);
        addGoods(u"G2"_s, 5, "1", oneil);
        addGoods(u"G3"_s, -2, "1", u"其他"_s);
        addGoods(u"G4"_s, 9, "1");
        Browser b;
        auto *types = b.c<QComboBox>("typeCbx");
        auto *stock = b.c<QComboBox>("kucunCbx");
        // All-categories entry first, the two stored categories, then the ungrouped entry last.
        QCOMPARE(types->count(), 4);
        QCOMPARE(types->itemText(0), u"所有类别"_s);
        QCOMPARE(types->itemText(3), u"未分组"_s);
        QCOMPARE(stock->currentText(), u"所有库存"_s);
        QCOMPARE(listed(b.page), (QStringList{u"G1"_s, u"G2"_s, u"G3"_s, u"G4"_s}));

        pick(types, oneil);
        QCOMPARE(listed(b.page), (QStringList{u"G1"_s, u"G2"_s}));
        pick(stock, u"低库存"_s);
        // Within O'Neil, only G2 is at or below 5.
        QCOMPARE(listed(b.page), QStringList{u"G2"_s});
        pick(types, u"所有类别"_s);
        // All categories with low stock: G2 and G3, where -2 counts as low.
        QCOMPARE(listed(b.page), (QStringList{u"G2"_s, u"G3"_s}));
        pick(types, u"未分组"_s);
        // Ungrouped holds only G4, at 9, which is not low.
        QCOMPARE(listed(b.page), QStringList());

        // Coming back lists everything, though the stock list still says low stock.
        b.page.hide();
        b.page.show();
        QCOMPARE(types->currentText(), u"所有类别"_s);
        QCOMPARE(stock->currentText(), u"低库存"_s);
        QCOMPARE(listed(b.page).size(), 4);
        pick(types, u"其他"_s);
        QCOMPARE(listed(b.page), QStringList{u"G3"_s});
    }

    // Title clicks share a single direction flag. Colours mark low stock (yellow, at or below
    // low_warning) and expiry within 59 days or unknown (red).
    void browserSortsAndColours()
    {
        TestStore ts;
        ts.exec(u"UPDATE setting SET low_warning=5"_s);
        addGoods(u"A"_s, 5, "1");
        addGoods(u"B"_s, 6, "3");
        addGoods(u"C"_s, 7, "2");
        // From 2024-03-15, 31 days reach April 15 and 28 more reach May 13, so A expires in 59
        // days and is red, while B at 60 days is not.
        ts.exec(u"UPDATE goods SET youxiaoqi='2024-05-13' WHERE barcode='A'"_s);  // 59 days ahead
        ts.exec(u"UPDATE goods SET youxiaoqi='2024-05-14' WHERE barcode='B'"_s);  // 60 days ahead
        ts.exec(u"UPDATE goods SET youxiaoqi=NULL WHERE barcode='C'"_s);
        Browser b;
        const QHeaderView *h = b.grid()->horizontalHeader();
        // Scrolls the column into view first, since a click outside the viewport would miss its
        // title.
        auto clickTitle = [&](const char *field) {
            const int col = b.column(field);
            b.grid()->scrollTo(b.page.model()->index(0, col));
            // The middle of the title: its edges resize the column.
            const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, 5);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        };
        // One direction flag for every title: descending first, then it alternates.
        clickTitle("costprice");
        // Cost descending: B (3), C (2), A (1).
        QCOMPARE(listed(b.page), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
        clickTitle("bamount");
        // The next click sorts ascending even though it is a different column: stock A 5, B 6, C
        // 7.
        QCOMPARE(listed(b.page), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        clickTitle("bamount");
        QCOMPARE(listed(b.page), (QStringList{u"C"_s, u"B"_s, u"A"_s}));

        const QVariant yellow = QColor(Qt::yellow), red = QColor(Qt::red);
        QCOMPARE(b.cell(u"A"_s, "bamount", Qt::BackgroundRole), yellow);
        // Stock 6 is above the limit of 5, so no background role is set.
        QVERIFY(b.cell(u"B"_s, "bamount", Qt::BackgroundRole).isNull());
        QCOMPARE(b.cell(u"A"_s, "youxiaoqi", Qt::BackgroundRole), red);
        QVERIFY(b.cell(u"B"_s, "youxiaoqi", Qt::BackgroundRole).isNull());
        QCOMPARE(b.cell(u"C"_s, "youxiaoqi", Qt::BackgroundRole), red);
        // Costs display with the yuan sign and two decimals.
        QCOMPARE(b.cell(u"B"_s, "costprice").toString(), u"￥3.00"_s);

        // The grid's find box searches the current column from the current row.
        b.grid()->setFocus();
        b.grid()->setCurrentIndex(b.page.model()->index(0, b.column("name")));
        // Ctrl+F opens a find box over the grid and moves the focus into it.
        QTest::keyClick(b.grid(), Qt::Key_F, Qt::ControlModifier);
        auto *find = b.c<QLineEdit>("findEdit");
        QCOMPARE(QApplication::focusWidget(), find);
        // Typing searches the name column incrementally from the current row; "名b" is not found in
        // the uppercase names "旧名A" to "旧名C" yet lands on B, so the match ignores case.
        typeText(find, u"名b"_s);
        QCOMPARE(b.grid()->currentIndex().row(), b.row(u"B"_s));
        // Escape hides the find box and returns the focus to the grid.
        QTest::keyClick(find, Qt::Key_Escape);
        QVERIFY(find->isHidden());
        QCOMPARE(QApplication::focusWidget(), b.grid());
        QCOMPARE(b.grid()->model()->headerData(b.column("sold"), Qt::Horizontal).toString(), u"已卖出"_s);
        // The model has 23 columns, the same number the print layout below is expected to produce.
        QCOMPARE(b.grid()->model()->columnCount(), 23);
    }

    // Covers edit mode, a row save and its refusals, the code column closing once sales exist, and
    // the edit and lock actions.
    void browserEditing()
    {
        TestStore ts;
        addGoods(u"E1"_s, 3, "1");
        addGoods(u"E2"_s, 3, "1");
        Browser b;
        // Read-only until edit mode.
        b.typeInto(u"E1"_s, "price", u"7"_s);
        QCOMPARE(b.cell(u"E1"_s, "price").toString(), u"￥9.00"_s);

        b.action("N4")->trigger();
        QVERIFY(b.page.isEditMode());
        QVERIFY(b.c<QToolButton>("edtBtn")->property("editMode").toBool());
        b.typeInto(u"E1"_s, "price", u"12.5"_s);
        // Moving to another row commits the edited row to the store: 12.5 yuan is raw 125000.
        QTest::keyClick(b.grid(), Qt::Key_Down);  // leaving the row saves it
        QCOMPARE(goodsValue(ts, u"E1"_s, "price").toLongLong(), 125000);

        // Refusals name their cause and keep the row.
        b.typeInto(u"E2"_s, "barcode", u"E1"_s);
        QTest::keyClick(b.grid(), Qt::Key_Up);
        QCOMPARE(ts.msgs.last(), u"保存失败：条码“E1”已存在，药品编号不得重复。"_s);
        QTRY_COMPARE(b.grid()->currentIndex().row(), 1);
        b.typeInto(u"E1"_s, "barcode", u"E3"_s);  // the edited row still shows E1
        // 40000 exceeds the stored stock range of -32768 to 32767, so the explicit save is refused
        // with that range.
        b.typeInto(u"E3"_s, "bamount", u"40000"_s);
        b.c<QToolButton>("navSave")->click();
        QCOMPARE(ts.msgs.last(), u"保存失败：“库存”超出范围，须在 -32768 到 32767 之间。"_s);
        b.typeInto(u"E3"_s, "bamount", u"4"_s);
        b.c<QToolButton>("navSave")->click();
        QCOMPARE(goodsValue(ts, u"E3"_s, "bamount").toInt(), 4);

        // Once a sale exists the code column is closed, even in edit mode.
        ts.exec(u"INSERT INTO orderlist(order_id,date,total_money,total_cost,seller,card_id) VALUES('x','2024-01-01',0,0,'a','')"_s);
        // The focus is moved off the grid before the next typeInto, which then sets it back on the
        // grid.
        b.c<QComboBox>("typeCbx")->setFocus();
        b.typeInto(u"E3"_s, "barcode", u"E9"_s);
        QCOMPARE(b.cell(u"E3"_s, "barcode").toString(), u"E3"_s);
        b.c<QToolButton>("navSave")->click();
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goods WHERE barcode='E9'"_s).toInt(), 0);

        // Lock mode from the other menu.
        auto *editItem = b.action("editMenu");
        // Starting unchecked, triggering toggles the action to checked, which turns edit mode on;
        // N5 then locks again and resets the button's editMode property.
        editItem->setChecked(false);
        editItem->trigger();  // checks it: editable
        QVERIFY(b.page.isEditMode());
        b.action("N5")->trigger();
        QVERIFY(!b.page.isEditMode());
        QVERIFY(!b.c<QToolButton>("edtBtn")->property("editMode").toBool());
    }

    // The clear-stock action asks first: No leaves stock alone, and with no answer queued the
    // second call sets stock to zero for every item while sold amounts are kept.
    void clearingStockAsksFirst()
    {
        TestStore ts;
        addGoods(u"Q1"_s, 8, "1");
        ts.exec(u"UPDATE goods SET samount=2"_s);
        Browser b;
        // The queued No applies only to the first question.
        ts.msgs.answers << Messages::Answer::No;
        b.action("N3")->trigger();
        QCOMPARE(ts.msgs.last(), u"库存清零功能将把所有库存清零，确认要进行此操作吗？"_s);
        QCOMPARE(goodsValue(ts, u"Q1"_s, "bamount").toInt(), 8);
        b.action("N3")->trigger();
        QCOMPARE(goodsValue(ts, u"Q1"_s, "bamount").toInt(), 0);
        QCOMPARE(goodsValue(ts, u"Q1"_s, "samount").toInt(), 2);
        // The grid reloads after clearing, so it shows 0 without reopening the page.
        QCOMPARE(b.cell(u"Q1"_s, "bamount").toInt(), 0);
    }

    // The export writes a spreadsheet file, which is then converted to CSV with LibreOffice and
    // checked cell by cell. The test skips when LibreOffice is not installed.
    void exportOpensInASpreadsheet()
    {
        TestStore ts;
        addGoods(u"X1"_s, 3, "1.25", u"感冒药"_s);
        addGoods(u"X2"_s, 4, "2");
        ts.exec(u"UPDATE goods SET price=125000, price2=NULL WHERE barcode='X1'"_s);
        Browser b;
        QTemporaryDir out;
        const QString file = out.filePath(u"商品库存表.xls"_s);
        QString suggested;
        // The file dialog is replaced: the hook records the suggested base name and returns a path
        // in the temporary directory.
        b.page.askExportFile = [&](const QString &name) {
            suggested = name;
            return file;
        };
        QTest::mouseClick(b.c<QToolButton>("bsSkinSpeedButton15"), Qt::LeftButton);
        QCOMPARE(suggested, u"商品库存表"_s);
        QCOMPARE(ts.msgs.last(), u"数据已成功导出"_s);
        // A written file of more than 100 bytes is accepted even when LibreOffice is not
        // available.
        QVERIFY(QFile(file).size() > 100);

        const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed; the file was written but not opened");
        QProcess convert;
        // The LibreOffice profile is placed in the temporary directory so that the conversion
        // neither reads nor writes the user's own settings.
        convert.start(soffice, {u"-env:UserInstallation=file://"_s + out.filePath(u"profile"_s), u"--headless"_s,
                                u"--convert-to"_s, u"csv:Text - txt - csv (StarCalc):44,34,76"_s, u"--outdir"_s, out.path(), file});
        // Waits up to 120 seconds, since a first LibreOffice start can be slow.
        QVERIFY(convert.waitForFinished(120000));
        QFile csv(out.filePath(u"商品库存表.csv"_s));
        // On failure, LibreOffice's error output becomes the failure message.
        QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(QString::fromLocal8Bit(convert.readAllStandardError())));
        // A header line plus one line per item: three lines in all.
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).startsWith(u"条码,货号,药品名称,规格,类别,单位,库存,已卖出,零售价,会员价,进价"_s), qPrintable(lines.at(0)));
        const QStringList x1 = lines.at(1).split(u',');
        QCOMPARE(x1.at(0), u"X1"_s);
        QCOMPARE(x1.at(2), u"旧名X1"_s);
        QCOMPARE(x1.at(4), u"感冒药"_s);
        QCOMPARE(x1.at(6), u"3"_s);
        // The raw price 125000 exports as 12.5, with no trailing zero or currency sign; the NULL
        // member price becomes an empty cell.
        QCOMPARE(x1.at(8), u"12.5"_s);
        QCOMPARE(x1.at(9), QString());  // no member price
        QCOMPARE(x1.at(10), u"1.25"_s);
        QCOMPARE(x1.at(17), u"2026-05-01"_s);
    }

    // The print path is handed the grid exactly as shown, filtered rows only, and the layout fits
    // every column across a landscape page.
    void printsTheGridAsShown()
    {
        TestStore ts;
        for (int i = 0; i < 60; ++i)
            addGoods(u"P%1"_s.arg(i, 2, 10, QLatin1Char('0')), i, "1");
        // A 300-character remark on one row; the column widths must still fit the page.
        Sql(ts.db(), u"UPDATE goods SET remark=:r WHERE barcode='P07'"_s).bind(u":r"_s, QString(300, u'长')).exec();
        Browser b;
        // With the default threshold of 10 and low meaning 10 or less, the rows with stock 0 to 10
        // stay, which is 11 rows.
        pick(b.c<QComboBox>("kucunCbx"), u"低库存"_s);  // threshold 10 in a new store
        QTableView *printed = nullptr;
        // The preview hook receives the view itself, so the test can print it without opening a
        // preview window.
        b.page.showPrintPreview = [&](QTableView *grid) { printed = grid; };
        QTest::mouseClick(b.c<QToolButton>("bsSkinSpeedButton14"), Qt::LeftButton);
        QCOMPARE(printed, b.grid());

        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(u"grid.pdf"_s));
        backdesk::GridPrint print(printed, u"商品库存表"_s);
        backdesk::GridPrint::setUpPrinter(&printer);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        const auto layout = print.layOut(&printer);
        // All 23 model columns are printed.
        QCOMPARE(layout.columns.size(), 23);
        double total = 0;
        for (double w : layout.widths)
            total += w;
        // The widths add up to no more than the page width, with 0.5 allowed for rounding, and at
        // least 90% of it.
        QVERIFY(total <= layout.pageWidth + 0.5);
        QVERIFY(total >= layout.pageWidth * 0.9);  // fitted to the width
        int rows = 0;
        for (const auto &page : layout.pages)
            rows += int(page.size());
        // Summed over every page, the row count equals the 11 rows shown rather than the 60 on
        // file.
        QCOMPARE(rows, 11);  // the filtered rows only
        print.paint(&printer);
        QVERIFY(QFile(out.filePath(u"grid.pdf"_s)).size() > 1000);
    }

    // The query page searches barcodes and article numbers, partial or exact, and filters by an
    // update-date range that includes both ends.
    void queryPage()
    {
        TestStore ts;
        addGoods(u"X123"_s, 1, "1");
        addGoods(u"Y9"_s, 1, "1");
        ts.exec(u"UPDATE goods SET goods_no='HX-12' WHERE barcode='Y9'"_s);
        // The update dates sit on and just after the default end date of 2012-10-01.
        ts.exec(u"UPDATE goods SET in_date='2012-10-01' WHERE barcode='X123'"_s);
        ts.exec(u"UPDATE goods SET in_date='2012-10-02' WHERE barcode='Y9'"_s);
        backdesk::goodsquerysheet page;
        page.resize(780, 560);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto codes = [&] {
            QStringList out;
            for (int r = 0; r < page.model()->rowCount(); ++r)
                out << page.model()->storeValue(r, u"barcode"_s).toString();
            return out;
        };
        QCOMPARE(codes().size(), 2);
        auto *text = child<QLineEdit>(&page, "queryEdit");
        QCOMPARE(QApplication::focusWidget(), text);
        // Enter searches: a partial code first, then the article number.
        typeText(text, u"12"_s);
        enter(text);
        // With partial matching on, "12" matches within X123 and not within Y9.
        QCOMPARE(codes(), QStringList{u"X123"_s});
        text->clear();
        typeText(text, u"HX"_s);
        enter(text);
        // "HX" matches Y9's article number HX-12.
        QCOMPARE(codes(), QStringList{u"Y9"_s});
        // Exact match only when partial search is off; a quote is just a character.
        child<QCheckBox>(&page, "mohuChk")->setChecked(false);
        // With partial matching off, "X12'" matches nothing exactly, and the quote causes no error
        // message.
        text->setText(u"X12'"_s);
        QTest::mouseClick(child<QPushButton>(&page, "queryBtn"), Qt::LeftButton);
        QCOMPARE(codes(), QStringList());
        QVERIFY(ts.msgs.shown.isEmpty());

        // The update-date range holds both ends.
        QCOMPARE(child<QDateEdit>(&page, "formdate")->date(), QDate(2012, 1, 1));
        QCOMPARE(child<QDateEdit>(&page, "todate")->date(), QDate(2012, 10, 1));
        QTest::mouseClick(child<QPushButton>(&page, "bsSkinButton11"), Qt::LeftButton);
        // 2012-10-01 equals the end date and is included; Y9 on 2012-10-02 is not.
        QCOMPARE(codes(), QStringList{u"X123"_s});
        QCOMPARE(page.model()->headerData(8, Qt::Horizontal).toString(), u"库存数量"_s);
    }

    // Stock valuation grouped by category. Negative stock is left out of the sums, and the margin
    // is (expected sales − cost value) / expected sales, shown as 0.00% when sales are 0.
    void valuationPage()
    {
        TestStore ts;
        // The page is opened on an empty store to check its footer before any goods exist.
        backdesk::kucunSheet empty;
        empty.show();
        FooterGrid *grid = empty.grid();
        // Nothing in stock: no rows, a footer of zeros.
        QCOMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(grid->footerText(u"商品类别"_s), u"合计:"_s);
        // The quantity footer is blank rather than 0 with no rows.
        QCOMPARE(grid->footerText(u"库存数量"_s), QString());
        QCOMPARE(grid->footerText(u"进货价值"_s), FormatMoney(Money()));
        QCOMPARE(grid->footerText(u"平均毛利率"_s), u"0.00%"_s);

        addGoods(u"A1"_s, 3, "2", u"甲"_s);
        addGoods(u"F1"_s, 2, "1.5", u"赠品"_s);
        // N1's -4 is not netted against A1's 3: the 甲 row shows 3.
        addGoods(u"N1"_s, -4, "1", u"甲"_s);
        // Raw 30000 makes A1's retail price 3 yuan.
        ts.exec(u"UPDATE goods SET price=30000 WHERE barcode='A1'"_s);
        ts.exec(u"UPDATE goods SET price=0 WHERE barcode='F1'"_s);
        // The refresh button reloads the grid from the goods added after the page was built.
        QTest::mouseClick(child<QPushButton>(&empty, "bsSkinButton4"), Qt::LeftButton);
        const QAbstractItemModel *m = grid->model();
        QCOMPARE(m->rowCount(), 2);
        auto rowOf = [&](const QString &cls) {
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 0).data().toString() == cls)
                    return r;
            return -1;
        };
        const int a = rowOf(u"甲"_s), f = rowOf(u"赠品"_s);
        // 甲: stock 3; cost value 3×2 = 6; expected sales 3×3 = 9; margin (9 − 6)/9 = 33.33%.
        QCOMPARE(m->index(a, 1).data().toString(), u"3"_s);
        QCOMPARE(m->index(a, 2).data().toString(), u"￥6.00"_s);
        QCOMPARE(m->index(a, 3).data().toString(), u"￥9.00"_s);
        QCOMPARE(m->index(a, 4).data().toString(), u"33.33%"_s);
        QCOMPARE(m->index(f, 4).data().toString(), u"0.00%"_s);  // retail price 0
        // Footer: stock 3 + 2 = 5; cost value 6 + 2×1.5 = 9; expected sales 9 + 0 = 9.
        QCOMPARE(grid->footerText(u"库存数量"_s), u"5"_s);
        QCOMPARE(grid->footerText(u"进货价值"_s), FormatMoney(Money::fromYuan(9)));
        QCOMPARE(grid->footerText(u"预计销售"_s), FormatMoney(Money::fromYuan(9)));
        // The footer margin works from the totals, (9 − 9)/9 = 0.00%, not from an average of the
        // row margins.
        QCOMPARE(grid->footerText(u"平均毛利率"_s), u"0.00%"_s);
    }

    // The low-stock report, with the limit at 4, takes L1 at 4 and L2 at -1 but not L3 at 5, and
    // shows them in a modal preview.
    void lowStockReportThroughThePreview()
    {
        TestStore ts;
        ts.exec(u"UPDATE setting SET low_warning=4"_s);
        addGoods(u"L1"_s, 4, "1");
        addGoods(u"L2"_s, -1, "1");
        addGoods(u"L3"_s, 5, "1");
        backdesk::kucunSheet page;
        page.show();
        QStringList shown;
        // The hook runs inside the preview's modal loop, reads the first page's texts from the
        // built report, then closes the window so that the click returns.
        onModal([&](QWidget *dialog) {
            if (auto *preview = qobject_cast<backdesk::TpreviewForm *>(dialog))
                shown = preview->builtReport().texts(0);
            dialog->close();
        });
        QTest::mouseClick(child<QPushButton>(&page, "bsSkinButton8"), Qt::LeftButton);
        QVERIFY(shown.contains(u"低库存报表"_s));
        QVERIFY(shown.contains(u"旧名L1"_s));
        QVERIFY(shown.contains(u"旧名L2"_s));
        QVERIFY(!shown.contains(u"旧名L3"_s));
    }

    // The stock-change dialog driven by keyboard. A change amount is subtracted from stock, so -5
    // on 10 leaves 15. The record keeps amount, reason, date and remark.
    void stockChangeDialog()
    {
        TestStore ts;
        addGoods(u"K1"_s, 10, "1");
        // Created with kToday, but the date is set explicitly below.
        backdesk::TaddyidongForm form(nullptr, kToday);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *code = child<QLineEdit>(&form, "DBEdit1");
        QCOMPARE(QApplication::focusWidget(), code);
        // Typing a known code fills the name before Enter is pressed.
        typeText(code, u"K1"_s);
        QCOMPARE(child<QLineEdit>(&form, "DBEdit2")->text(), u"旧名K1"_s);
        enter(code);
        // Not a whole number: nothing happens, the dialog stays for correction.
        typeText(QApplication::focusWidget(), u"1.5"_s);
        QTest::mouseClick(child<QPushButton>(&form, "OKbtn"), Qt::LeftButton);
        QVERIFY(form.isVisible());
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goodschange"_s).toInt(), 0);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&form, "DBEdit3"));
        // A negative amount raises stock: 10 − (-5) = 15.
        typeText(QApplication::focusWidget(), u"-5"_s);  // puts five back
        enter(QApplication::focusWidget());
        auto *reason = child<QComboBox>(&form, "DBComboBox1");
        QCOMPARE(QApplication::focusWidget(), reason);
        // A letter selects nothing, so the reason can only be picked from the list.
        typeText(reason, u"x"_s);
        QCOMPARE(reason->currentIndex(), -1);
        // Two Downs from no selection pick the second reason, stored as "退货".
        QTest::keyClick(reason, Qt::Key_Down);
        QTest::keyClick(reason, Qt::Key_Down);
        enter(reason);
        child<QDateEdit>(&form, "bsSkinDBDateEdit1")->setDate(QDate(2024, 3, 1));
        enter(QApplication::focusWidget());
        typeText(QApplication::focusWidget(), u"供应商"_s);
        enter(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&form, "OKbtn"));
        enter(QApplication::focusWidget());
        // Enter on OK accepts the dialog once every field is valid.
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(goodsValue(ts, u"K1"_s, "bamount").toInt(), 15);
        // Concatenated in SQL so one scalar checks all four stored fields at once.
        QCOMPARE(ts.scalar(u"SELECT amount||reason||change_date||remark FROM goodschange"_s).toString(),
                 u"-5退货2024-03-01供应商"_s);
    }

    void stockChangePage()
    {
        TestStore ts;
        addGoods(u"K1"_s, 10, "1");
        // A seeded change of 2 with a 40-character remark; it takes 10 down to 8, and the grid
        // shows only the first 15 characters of the remark.
        goods::addStockChange(store::db(), {u"K1"_s, 2, u"损坏"_s, kToday, QString(40, QChar(u'长'))});
        backdesk::yidongSheet page;
        page.setClock([] { return kToday; });
        page.resize(780, 560);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTableView *grid = page.grid();
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->index(0, 1).data().toString(), u"旧名K1"_s);
        QCOMPARE(grid->model()->index(0, 5).data().toString(), QString(15, QChar(u'长')));

        // A new change through the dialog, typed as a user would.
        onModal([](QWidget *dialog) {
            typeText(QApplication::focusWidget(), u"K1"_s);
            enter(QApplication::focusWidget());
            typeText(QApplication::focusWidget(), u"3"_s);
            QTest::mouseClick(child<QPushButton>(dialog, "OKbtn"), Qt::LeftButton);
        });
        // Typing code, Enter and amount 3 in the dialog adds a second record dated kToday and
        // takes stock from 8 to 5.
        QTest::mouseClick(child<QPushButton>(&page, "addYidongBtn"), Qt::LeftButton);
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->index(1, 4).data().toString(), u"2024-03-15"_s);
        QCOMPARE(goodsValue(ts, u"K1"_s, "bamount").toInt(), 5);

        // Cancel writes nothing.
        onModal([](QWidget *dialog) {
            typeText(QApplication::focusWidget(), u"K1"_s);
            QTest::mouseClick(child<QPushButton>(dialog, "bsSkinButton1"), Qt::LeftButton);
        });
        // Cancelling after only a code leaves two records in goodschange.
        QTest::mouseClick(child<QPushButton>(&page, "addYidongBtn"), Qt::LeftButton);
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goodschange"_s).toInt(), 2);

        // Delete asks, then removes the record only.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // The Delete key asks first; the queued No keeps both rows, and the second press goes
        // ahead.
        ts.msgs.answers << Messages::Answer::No;
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(ts.msgs.last(), u"是否确认删除选中数据？"_s);
        QCOMPARE(grid->model()->rowCount(), 2);
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(grid->model()->rowCount(), 1);
        // Removing a change record does not give its amount back: stock stays at 5.
        QCOMPARE(goodsValue(ts, u"K1"_s, "bamount").toInt(), 5);
    }

    // The main window's button handlers open each goods page in turn, and data entered on one page
    // is visible on the others.
    void mainWindowLeadsToThePages()
    {
        TestStore ts;
        backdesk::TmainForm w(u"admin"_s);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The first handler opens the stock-in page as the current sheet.
        w.bsSkinButtonsBar1Sections0Items0Click();
        auto *in = qobject_cast<GoodsInsheet *>(w.currentSheet());
        QVERIFY(in);
        child<QLineEdit>(in, "barcodeinputEdit")->setText(u"M1"_s);
        child<QLineEdit>(in, "nameEdit")->setText(u"新药"_s);
        child<QLineEdit>(in, "bamountEdit")->setText(u"2"_s);
        child<QPushButton>(in, "bsSkinButton1")->click();
        // The save goes through the same button as on a standalone page, so the same confirmation
        // appears.
        QCOMPARE(ts.msgs.last(), u"条码为：M1名称为\"新药\"的商品已入库。"_s);

        // The browser shows what was just stocked in.
        w.bsSkinButtonsBar1Sections0Items1Click();
        auto *browser = qobject_cast<Goodsbrwsheet *>(w.currentSheet());
        QVERIFY(browser);
        // The browser reads the store when it opens and shows the item just saved.
        QCOMPARE(listed(*browser), QStringList{u"M1"_s});
        w.ButtonsBarSections0Items2Click();
        QVERIFY(qobject_cast<backdesk::goodsquerysheet *>(w.currentSheet()));
        w.ButtonsBarSections0Items3Click();
        QVERIFY(qobject_cast<backdesk::yidongSheet *>(w.currentSheet()));
        w.bsSkinButtonsBar1Sections3Items3Click();
        auto *stock = qobject_cast<backdesk::kucunSheet *>(w.currentSheet());
        QVERIFY(stock);
        // The valuation page's stock footer counts the 2 units just stocked in.
        QCOMPARE(stock->grid()->footerText(u"库存数量"_s), u"2"_s);
    }
};

// QTEST_MAIN creates the QApplication; the offscreen platform these tests assume is chosen when
// the program is run.
QTEST_MAIN(TestGoodsPages)
#include "tst_goodspages.moc"
