// The goods pages driven from the keyboard, offscreen.
#include "backdesk/goods/goodscore.h"
#include "backdesk/goods/goodsinpage.h"
#include "store/store.h"
#include "support/testsupport.h"

#include <QApplication>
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

namespace {

const QDate kToday(2024, 3, 15);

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
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(w, char(ch.unicode()));
        } else {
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

struct Page {
    GoodsInsheet page;
    Page()
    {
        page.setClock([] { return kToday; });
        page.resize(900, 600);
        page.show();
        if (!QTest::qWaitForWindowActive(&page))
            qFatal("page not active");
    }
    template <class W>
    W *c(const char *name) { return child<W>(&page, name); }
    QLineEdit *edit(const char *name) { return c<QLineEdit>(name); }
    QWidget *focus() const { return QApplication::focusWidget(); }
    // Types into the focused control and presses Enter.
    void type(const QString &text)
    {
        typeText(focus(), text);
        enter(focus());
    }
};

QVariant goodsValue(const TestStore &ts, const QString &code, const char *column)
{
    Sql q(ts.db(), u"SELECT %1 FROM goods WHERE barcode=:b"_s.arg(QLatin1String(column)));
    q.bind(u":b"_s, code).exec();
    return q.next() ? q.value(0) : QVariant();
}

}  // namespace

class TestGoodsPages : public QObject {
    Q_OBJECT
private slots:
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
        QCOMPARE(p.focus(), p.edit("barcodeinputEdit"));
        // Blanks around the code do not hide the item on file.
        p.type(u" R1  "_s);
        QCOMPARE(ts.msgs.last(), u"此编号已存在，可能此商品已经录入，是否进行补货操作？"_s);
        QVERIFY(p.page.restockMode());
        QCOMPARE(p.c<QLabel>("amountLbl")->text(), u"本次入库：（库存数量：%1)"_s.arg(qMax(onHand, 0)));
        QCOMPARE(p.edit("nameEdit")->text(), u"旧名R1"_s);
        QCOMPARE(p.c<QComboBox>("classCbx")->currentText(), u"感冒药"_s);
        QVERIFY(!p.c<QCheckBox>("ifdisCbx")->isChecked());
        // Ready to overtype the cost.
        QCOMPARE(p.focus(), p.edit("costpriceEdit"));
        QCOMPARE(p.edit("costpriceEdit")->selectedText(), u"5.00"_s);
        p.type(u"6"_s);
        p.type(QString());  // retail price kept
        p.type(QString());  // member price
        QCOMPARE(p.focus(), p.edit("bamountEdit"));
        p.c<QCheckBox>("avgPriceChk")->setChecked(average);
        p.type(u"30"_s);
        p.type(u"补货"_s);
        QCOMPARE(p.focus(), p.c<QPushButton>("bsSkinButton1"));
        enter(p.focus());

        QCOMPARE(ts.msgs.last(), u"条码为： R1  名称为\"旧名R1\"的商品已入库。"_s);
        QCOMPARE(Money::fromRaw(goodsValue(ts, u"R1"_s, "costprice").toLongLong()).toPlain(4), cost);
        QCOMPARE(goodsValue(ts, u"R1"_s, "bamount").toInt(), stock);
        QCOMPARE(goodsValue(ts, u"R1"_s, "in_date").toString(), u"2024-03-15"_s);
        QCOMPARE(goodsValue(ts, u"R1"_s, "remark").toString(), u"补货"_s);
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goods"_s).toInt(), 1);
        QCOMPARE(p.focus(), p.edit("barcodeinputEdit"));
    }

    void newItemKeepsBlanksAndSomeValues()
    {
        TestStore ts;
        ts.exec(u"INSERT INTO class(class_name) VALUES('外用药')"_s);
        Page p;
        p.type(u"N1  "_s);
        QVERIFY(!p.page.restockMode());
        QVERIFY(ts.msgs.shown.isEmpty());
        p.type(u"创可贴"_s);
        p.type(u"HX1"_s);
        p.type(u"某厂"_s);
        QCOMPARE(p.focus(), p.c<QComboBox>("classCbx"));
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
        p.type(u"a1.5b"_s);  // only digits and the point get in
        p.type(u"2.50"_s);
        p.type(u"2"_s);
        p.type(u"1x2"_s);
        p.type(u"备注一"_s);
        p.c<QCheckBox>("ifaddupCbx")->setChecked(false);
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
        QVERIFY(p.c<QCheckBox>("ifdisCbx")->isChecked());
        QCOMPARE(p.c<QLabel>("amountLbl")->text(), u"数量(*):"_s);
    }

    void answeringNoAsksForAnotherCode()
    {
        TestStore ts;
        addGoods(u"R2"_s, 5, "1");
        Page p;
        p.edit("remarkEdit")->setText(u"留着"_s);
        ts.msgs.answers << Messages::Answer::No;
        p.type(u"R2"_s);
        QVERIFY(!p.page.restockMode());
        QCOMPARE(p.focus(), p.edit("barcodeinputEdit"));
        QVERIFY(p.edit("barcodeinputEdit")->text().isEmpty());
        QVERIFY(p.edit("remarkEdit")->text().isEmpty());
        QCOMPARE(p.c<QLabel>("amountLbl")->text(), u"数量(*):"_s);
    }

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

    void refusedSavesKeepTheForm()
    {
        TestStore ts;
        const QString longClass = QString(31, QChar(u'类'));
        ts.exec(u"INSERT INTO class(class_name) VALUES('%1')"_s.arg(longClass));
        Page p;
        // Nothing on hand and nothing delivered: no average can be formed.
        p.type(u"Z1"_s);
        p.type(u"零库存"_s);
        p.edit("bamountEdit")->setFocus();
        p.type(u"0"_s);
        p.c<QCheckBox>("avgPriceChk")->setChecked(true);
        p.c<QPushButton>("bsSkinButton1")->click();
        QVERIFY(ts.msgs.last().startsWith(u"无法计算平均进价"_s));
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goods"_s).toInt(), 0);

        // A category longer than the goods column holds.
        p.c<QCheckBox>("avgPriceChk")->setChecked(false);
        p.c<QComboBox>("classCbx")->setFocus();
        QTest::keyClick(p.focus(), Qt::Key_Down);
        QCOMPARE(p.c<QComboBox>("classCbx")->currentText(), longClass);
        p.c<QPushButton>("bsSkinButton1")->click();
        QCOMPARE(ts.msgs.last(), u"入库错误\n“类别”太长，最多 30 个字。"_s);
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM goods"_s).toInt(), 0);
        QCOMPARE(p.edit("barcodeinputEdit")->text(), u"Z1"_s);
        QCOMPARE(p.edit("nameEdit")->text(), u"零库存"_s);

        // No code: the focus goes to the code box and nothing is said.
        ts.msgs.clear();
        p.edit("barcodeinputEdit")->clear();
        p.c<QPushButton>("bsSkinButton1")->click();
        QVERIFY(ts.msgs.shown.isEmpty());
        QCOMPARE(p.focus(), p.edit("barcodeinputEdit"));
    }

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
        p.type(u"1x0"_s);
        QCOMPARE(p.edit("btosEdit")->text(), u"10"_s);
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
        for (const QString &name : {u"中成药"_s, u"中成药"_s}) {
            QTest::mouseClick(p.c<QToolButton>("classInsertBtn"), Qt::LeftButton);
            typeText(p.focus(), name);
            QTest::mouseClick(p.c<QToolButton>("classSaveBtn"), Qt::LeftButton);
        }
        QCOMPARE(ts.msgs.last(), u"保存失败：该类别名称已存在。"_s);
        QTest::mouseClick(p.c<QToolButton>("classCancelBtn"), Qt::LeftButton);
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM class"_s).toInt(), 1);
        auto *classes = p.c<QComboBox>("classCbx");
        QCOMPARE(classes->count(), 1);
        QCOMPARE(classes->itemText(0), u"中成药"_s);

        auto *grid = p.c<QTableView>("classGrid");
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::mouseClick(p.c<QToolButton>("classDeleteBtn"), Qt::LeftButton);
        QCOMPARE(ts.scalar(u"SELECT count(*) FROM class"_s).toInt(), 0);
    }
};

QTEST_MAIN(TestGoodsPages)
#include "tst_goodspages.moc"
