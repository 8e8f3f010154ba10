/*
 * Stock-in page: a form for registering a new goods item or restocking one already on file, plus
 * side panels for split-unit sale and category editing. Leaving the barcode box (seen through
 * focusChanged) looks the code up. If the user accepts a restock, the form is filled from the
 * stored row and m_restockMode, m_previousStock, m_previousCost and m_restockCode are set. The
 * save button checks the number boxes and builds a StockInEntry. It can replace the entered cost
 * with the weighted average, then calls restockGoods or insertGoods. The category panel edits
 * through a CategoryModel, and each save refreshes the category combo box.
 */
#include "backdesk/goods/goodsinpage.h"

#include "backdesk/goods/categorymodel.h"
#include "backdesk/goods/goodscore.h"
#include "backdesk/goods/goodsmodel.h"
#include "backdesk/goods/ui/enterchain.h"
#include "backdesk/goods/ui/gridedit.h"
#include "common/messages.h"
#include "common/moneytext.h"
#include "store/store.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace backdesk {

namespace {

// The whole-unit names offered; the split units are the same without "箱".
const QStringList kUnits = {u"盒"_s, u"包"_s, u"件"_s, u"个"_s, u"瓶"_s, u"次"_s, u"卷"_s,
                            u"箱"_s, u"贴"_s, u"支"_s, u"只"_s, u"根"_s, u"付"_s, u"排"_s,
                            u"板"_s, u"片"_s, u"克"_s, u"张"_s, u"粒"_s};

// Restored whenever the amount label leaves its restock wording: after a save or when a restock is
// declined.
const QString kAmountCaption = QStringLiteral("数量(*):");

// A combo box that says when its list is about to open.
class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Run just before the list opens. buildControls sets it to reload the categories, so names
    // saved elsewhere show up without reopening the page.
    std::function<void()> aboutToDrop;
    void showPopup() override
    {
        if (aboutToDrop)
            aboutToDrop();
        QComboBox::showPopup();
    }
};

// A maxLength of 0 or less leaves QLineEdit's own limit in place.
QLineEdit *lineEdit(const char *name, int maxLength = 0)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Trims, then parses. For example "12 " gives 12, while "" or "abc" gives 0.
qint64 wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// What the stock columns hold (16-bit).
constexpr qint64 kMaxStockQuantity = 32767;

// A typed count: empty counts as 0; anything else must be a whole number the
// stock columns can hold. 19 digits would otherwise read as 0.
bool quantityInRange(const QString &text)
{
    // Examples: "" passes and reads as 0 later. "40000" fails as over 32767, "-1" fails as
    // negative, and "1.5" fails because it does not parse.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok && n >= 0 && n <= kMaxStockQuantity;
}

// An empty box passes. Otherwise the parsed amount must be non-negative and satisfy isInputSized.
bool priceInRange(const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    const Money m = MoneyFromText(text);
    return m >= Money() && m.isInputSized();
}

}  // namespace

// The page is connected to the application-wide focus signal because the exit handlers depend on
// where focus lands. The destructor removes this connection.
GoodsInsheet::GoodsInsheet(QWidget *parent) : QWidget(parent), m_keys(new EnterChain(this))
{
    setObjectName(QStringLiteral("GoodsInsheet"));
    buildControls();
    connect(qApp, &QApplication::focusChanged, this, &GoodsInsheet::focusChanged);
}

void GoodsInsheet::buildControls()
{
    // The limits on these boxes equal the widths kFields gives barcode, name, piwen, pihao and
    // size.
    barcodeinputEdit = lineEdit("barcodeinputEdit", 30);
    barcodeinputEdit->setToolTip(QStringLiteral("药品的唯一编号，不得重复"));
    nameEdit = lineEdit("nameEdit", 50);
    goodsNoEdit = lineEdit("goodsNoEdit");
    changjiaEdit = lineEdit("changjiaEdit");
    auto *classes = new DropDownCombo;
    // The pointer is set through the subclass before it is stored as a plain QComboBox.
    classes->aboutToDrop = [this] { classCbxDropDown(); };
    classCbx = classes;
    classCbx->setObjectName(QStringLiteral("classCbx"));
    piwenEdit = lineEdit("piwenEdit", 30);
    pihaoEdit = lineEdit("pihaoEdit", 15);
    // The date box starts at a fixed default, which is kept between items; only a restock with a
    // valid stored expiry replaces it.
    youxiaoqi = new QDateEdit(QDate(2012, 1, 1));
    youxiaoqi->setObjectName(QStringLiteral("youxiaoqi"));
    youxiaoqi->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    youxiaoqi->setCalendarPopup(true);
    sizeEdit = lineEdit("sizeEdit", 20);
    bunitCbx = new QComboBox;
    bunitCbx->setObjectName(QStringLiteral("bunitCbx"));
    bunitCbx->setEditable(true);
    // A unit typed by hand becomes the current text but is not added to the list.
    bunitCbx->setInsertPolicy(QComboBox::NoInsert);
    bunitCbx->addItems(kUnits);
    bunitCbx->setCurrentText(QStringLiteral("盒"));
    costpriceEdit = lineEdit("costpriceEdit");
    priceEdit = lineEdit("priceEdit");
    price2Edit = lineEdit("price2Edit");
    amountLbl = new QLabel(QStringLiteral("入库数量(*)："));
    amountLbl->setObjectName(QStringLiteral("amountLbl"));
    bamountEdit = lineEdit("bamountEdit");
    remarkEdit = lineEdit("remarkEdit");
    bsSkinButton1 = new QPushButton(QStringLiteral("药品入库"));
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    avgPriceChk = new QCheckBox(QStringLiteral("平均进价"));
    avgPriceChk->setObjectName(QStringLiteral("avgPriceChk"));
    ifdisCbx = new QCheckBox(QStringLiteral("是否打折"));
    ifdisCbx->setObjectName(QStringLiteral("ifdisCbx"));
    ifdisCbx->setChecked(true);
    ifaddupCbx = new QCheckBox(QStringLiteral("是否参与积分"));
    ifaddupCbx->setObjectName(QStringLiteral("ifaddupCbx"));
    ifaddupCbx->setChecked(true);
    // The boxes are tidied when editing ends, so a typed amount is shown again in the page's money
    // format.
    for (QLineEdit *box : {costpriceEdit, priceEdit, price2Edit})
        connect(box, &QLineEdit::editingFinished, this, [this, box] { formatMoneyBox(box); });

    // Split-unit group.
    chailingGrb = new QGroupBox(QStringLiteral("拆零销售"));
    chailingGrb->setObjectName(QStringLiteral("chailingGrb"));
    sunitCbx = new QComboBox;
    sunitCbx->setObjectName(QStringLiteral("sunitCbx"));
    sunitCbx->setEditable(true);
    sunitCbx->setInsertPolicy(QComboBox::NoInsert);
    for (const QString &u : kUnits)
        if (u != u"箱")
            sunitCbx->addItem(u);
    // No split unit is preselected; the box starts empty.
    sunitCbx->setCurrentIndex(-1);
    btosEdit = lineEdit("btosEdit");
    btosEdit->setToolTip(QStringLiteral("一个整单位可拆零为几个拆零单位"));
    spriceEdit = lineEdit("spriceEdit");
    connect(spriceEdit, &QLineEdit::editingFinished, this, [this] { formatMoneyBox(spriceEdit); });
    auto *split = new QGridLayout(chailingGrb);
    split->addWidget(new QLabel(QStringLiteral("拆零单位：")), 0, 0);
    split->addWidget(sunitCbx, 0, 1, 1, 3);
    split->addWidget(new QLabel(QStringLiteral("一个整单位=")), 1, 0);
    split->addWidget(btosEdit, 1, 1, 1, 2);
    split->addWidget(new QLabel(QStringLiteral("拆零单位")), 1, 3);
    split->addWidget(new QLabel(QStringLiteral("拆零价格：")), 2, 0);
    split->addWidget(spriceEdit, 2, 1, 1, 3);
    // The group stays hidden until bsSkinSpeedButton9 is toggled on.
    chailingGrb->hide();

    bsSkinSpeedButton9 = new QToolButton;
    bsSkinSpeedButton9->setObjectName(QStringLiteral("bsSkinSpeedButton9"));
    bsSkinSpeedButton9->setText(QStringLiteral("设置拆零销售"));
    bsSkinSpeedButton9->setCheckable(true);
    connect(bsSkinSpeedButton9, &QToolButton::toggled, this, &GoodsInsheet::bsSkinSpeedButton9Click);

    // Category management group.
    classpal = new QGroupBox(QStringLiteral("商品类别管理"));
    classpal->setObjectName(QStringLiteral("classpal"));
    auto *pal = new QVBoxLayout(classpal);
    auto *nav = new QHBoxLayout;
    // Each entry pairs an object name and caption with a pointer to the member slot its button
    // triggers.
    const struct {
        const char *name;
        const char16_t *text;
        void (GoodsInsheet::*slot)();
    } navButtons[] = {
        {"classInsertBtn", u"增加", &GoodsInsheet::classInsert},
        {"classDeleteBtn", u"删除", &GoodsInsheet::classDelete},
        {"classEditBtn", u"编辑", &GoodsInsheet::classEdit},
        {"classSaveBtn", u"保存", &GoodsInsheet::classSave},
        {"classCancelBtn", u"取消", &GoodsInsheet::classCancel},
    };
    for (const auto &b : navButtons) {
        auto *btn = new QToolButton;
        btn->setObjectName(QLatin1String(b.name));
        btn->setText(QString::fromUtf16(b.text));
        btn->setToolTip(QString::fromUtf16(b.text));
        connect(btn, &QToolButton::clicked, this, b.slot);
        nav->addWidget(btn);
    }
    nav->addStretch();
    pal->addLayout(nav);
    classGrid = new QTableView;
    classGrid->setObjectName(QStringLiteral("classGrid"));
    classGrid->horizontalHeader()->setStretchLastSection(true);
    // Besides double-click and F2, typing any key on a cell starts editing it.
    classGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    pal->addWidget(classGrid);
    // These navigation buttons sit inside classpal, which is shown only after
    // bsSkinSpeedButton11Click has set m_classes. The class slots therefore always find a model.
    classpal->hide();

    bsSkinSpeedButton11 = new QToolButton;
    bsSkinSpeedButton11->setObjectName(QStringLiteral("bsSkinSpeedButton11"));
    bsSkinSpeedButton11->setText(QStringLiteral("类别管理"));
    connect(bsSkinSpeedButton11, &QToolButton::clicked, this, &GoodsInsheet::bsSkinSpeedButton11Click);

    connect(bsSkinButton1, &QPushButton::clicked, this, &GoodsInsheet::bsSkinButton1Click);

    // Form: label and box pairs in two columns.
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    const struct {
        const char16_t *label;
        QWidget *box;
    } fields[] = {
        {u"药品编号/条形码(*)：", barcodeinputEdit}, {u"药品名称(*)：", nameEdit},
        {u"药品货号：", goodsNoEdit},                {u"生产厂家：", changjiaEdit},
        {u"药品类别：", classCbx},                   {u"批文：", piwenEdit},
        {u"批号：", pihaoEdit},                      {u"有效期：", youxiaoqi},
        {u"规格：", sizeEdit},                       {u"单位：", bunitCbx},
        {u"药品进价：", costpriceEdit},              {u"零售价(*)：", priceEdit},
        {u"会员价/批发价:", price2Edit},             {nullptr, bamountEdit},
        {u"备注：", remarkEdit},
    };
    int row = 0;
    int labelWidth = 0;
    for (const auto &f : fields) {
        // The amount row reuses amountLbl, whose text changes in restock mode. That label is left
        // out of labelWidth so its longer caption cannot widen the column.
        QLabel *label = f.label ? new QLabel(QString::fromUtf16(f.label)) : amountLbl;
        label->setBuddy(f.box);
        form->addWidget(label, row, 0, Qt::AlignRight);
        form->addWidget(f.box, row, 1);
        if (f.label)
            labelWidth = qMax(labelWidth, label->sizeHint().width());
        ++row;
    }
    // The restock caption with the stock on hand is longer than the other
    // labels: it wraps within their column instead of pushing the form aside.
    amountLbl->setWordWrap(true);
    amountLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amountLbl->setFixedWidth(labelWidth);
    auto *checks = new QHBoxLayout;
    checks->addWidget(avgPriceChk);
    checks->addWidget(ifdisCbx);
    checks->addWidget(ifaddupCbx);
    checks->addStretch();
    form->addLayout(checks, row++, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bsSkinButton1);
    buttons->addWidget(bsSkinSpeedButton9);
    buttons->addWidget(bsSkinSpeedButton11);
    buttons->addStretch();
    form->addLayout(buttons, row++, 1);
    form->setColumnMinimumWidth(1, 260);

    auto *side = new QVBoxLayout;
    side->addWidget(chailingGrb);
    side->addWidget(classpal, 1);
    side->addStretch();

    auto *top = new QHBoxLayout(this);
    top->addLayout(form);
    top->addSpacing(16);
    top->addLayout(side, 1);

    // Focus order runs down the form, then through the save button, the check boxes and the
    // split-unit boxes.
    m_keys->setOrder({barcodeinputEdit, nameEdit, goodsNoEdit, changjiaEdit, classCbx, piwenEdit, pihaoEdit,
                      youxiaoqi, sizeEdit, bunitCbx, costpriceEdit, priceEdit, price2Edit, bamountEdit, remarkEdit,
                      bsSkinButton1, avgPriceChk, ifdisCbx, ifaddupCbx, sunitCbx, btosEdit, spriceEdit});
    m_keys->setJump(spriceEdit, bamountEdit);
    m_keys->pickOnly(classCbx);
    for (QWidget *w : {costpriceEdit, priceEdit, spriceEdit})
        m_keys->allowOnly(w, kMoneyChars);
    for (QWidget *w : {bamountEdit, btosEdit})
        m_keys->allowOnly(w, kDigits);
}

// Spontaneous shows, such as the window being restored by the system, are ignored. Only a show the
// program triggers reloads categories and resets focus.
void GoodsInsheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        GoodsInsheetShow();
}

void GoodsInsheet::GoodsInsheetShow()
{
    classCbxDropDown();
    barcodeinputEdit->setFocus();
}

void GoodsInsheet::classCbxDropDown()
{
    // The current text is kept before clear() and put back, so reloading does not lose the chosen
    // category.
    const QString current = classCbx->currentText();
    QStringList names;
    try {
        names = goods::categoryNames(store::db());
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("读取药品类别失败：") + e.storeText());
        return;
    }
    classCbx->clear();
    classCbx->addItems(names);
    setCategoryText(current);
}

void GoodsInsheet::setCategoryText(const QString &name)
{
    // An empty name leaves the combo box with no selection rather than picking the first category.
    if (name.isEmpty()) {
        classCbx->setCurrentIndex(-1);
        return;
    }
    int at = classCbx->findText(name, Qt::MatchExactly);
    if (at < 0) {
        // A category no longer in the list still shows for the item that has it.
        classCbx->addItem(name);
        at = classCbx->count() - 1;
    }
    classCbx->setCurrentIndex(at);
}

GoodsInsheet::~GoodsInsheet()
{
    // ~QWidget destroys the boxes after this part of the page is gone; the
    // focus they give up (editingFinished, focusChanged) must not reach it.
    disconnect(qApp, &QApplication::focusChanged, this, &GoodsInsheet::focusChanged);
    // Every child's connections to this page are cut, which covers the editingFinished lambdas set
    // up in buildControls.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

// Example: tabbing from the barcode box to the name box runs the lookup. Clicking another window
// gives a null or outside now, so nothing runs.
void GoodsInsheet::focusChanged(QWidget *old, QWidget *now)
{
    // Leaving a box for another control of this page, as the form's exit
    // handlers see it; switching pages or windows is not leaving.
    if (!old || !now || !isAncestorOf(now))
        return;
    if (old == barcodeinputEdit)
        barcodeinputEditExit();
    else if (old == bamountEdit)
        bamountEditExit();
}

// An empty box stays empty, so an unset price is not turned into 0. A zero amount is shown as "0".
void GoodsInsheet::formatMoneyBox(QLineEdit *box)
{
    if (box->text().trimmed().isEmpty())
        return;
    const Money m = MoneyFromText(box->text());
    box->setText(m.isZero() ? QStringLiteral("0") : goods::moneyEditText(m));
}

void GoodsInsheet::barcodeinputEditExit()
{
    const QString code = barcodeinputEdit->text().trimmed();
    if (code.isEmpty())
        return;
    std::optional<goods::GoodsItem> item;
    try {
        item = goods::findGoods(store::db(), code);
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("查询药品失败：") + e.storeText());
        return;
    }
    // An unknown code means a new item. Any restock state from a previous lookup is cleared so the
    // save inserts.
    if (!item) {
        m_restockMode = false;
        m_previousStock = 0;
        m_previousCost = Money();
        m_restockCode.clear();
        return;
    }
    // The code is taken from the stored row, not from the typed text. A case-insensitive match
    // such as typed "ab12" for stored "AB12" therefore restocks the stored row.
    if (messages().askYesNo(QStringLiteral("此编号已存在，可能此商品已经录入，是否进行补货操作？"))) {
        const goods::GoodsItem &g = *item;
        nameEdit->setText(g.name);
        goodsNoEdit->setText(g.goodsNo);
        changjiaEdit->setText(g.changjia);
        // Categories are reloaded first, so setCategoryText can select the item's category or
        // append it when it is no longer listed.
        classCbxDropDown();
        setCategoryText(g.className);
        piwenEdit->setText(g.piwen);
        pihaoEdit->setText(g.pihao);
        if (g.youxiaoqi.isValid())
            youxiaoqi->setDate(g.youxiaoqi);
        bunitCbx->setCurrentText(g.bunit);
        sunitCbx->setCurrentText(g.sunit);
        btosEdit->setText(QString::number(g.btos));
        spriceEdit->setText(goods::moneyEditText(g.sprice));
        costpriceEdit->setText(goods::moneyEditText(g.costprice));
        priceEdit->setText(goods::moneyEditText(g.price));
        // A NULL member price leaves the box empty.
        price2Edit->setText(g.price2 ? goods::moneyEditText(*g.price2) : QString());
        sizeEdit->setText(g.size);
        remarkEdit->setText(g.remark);
        ifdisCbx->setChecked(g.ifdis);
        ifaddupCbx->setChecked(g.ifaddup);
        // A negative stock is shown and averaged as 0, the same rule weightedAverageCost applies.
        m_previousStock = g.bamount < 0 ? 0 : g.bamount;
        amountLbl->setText(QStringLiteral("本次入库：（库存数量：%1)").arg(m_previousStock));
        // The box is cleared because the count typed now is the delivery to add, not the stock on
        // hand.
        bamountEdit->clear();
        m_previousCost = g.costprice;
        m_restockCode = g.barcode;
        m_restockMode = true;
        costpriceEdit->setFocus();
        costpriceEdit->selectAll();
    } else {
        // Declining clears the code and the main boxes and sends focus back to the code. The typed
        // code is therefore not saved as a duplicate.
        for (QLineEdit *e : {barcodeinputEdit, nameEdit, goodsNoEdit, costpriceEdit, priceEdit, remarkEdit})
            e->clear();
        amountLbl->setText(kAmountCaption);
        m_restockMode = false;
        m_previousStock = 0;
        m_previousCost = Money();
        m_restockCode.clear();
        barcodeinputEdit->setFocus();
    }
}

void GoodsInsheet::bamountEditExit()
{
    // Only an empty box warns. Blanks or non-digits pass here and are caught by the range check on
    // save.
    if (!bamountEdit->text().isEmpty())
        return;
    messages().warn(QStringLiteral("未填写入库数量，请返回"));
    bamountEdit->setFocus();
}

void GoodsInsheet::bsSkinButton1Click()
{
    const QString code = barcodeinputEdit->text();
    // Nothing is saved without a code; focus just returns to the code box.
    if (code.trimmed().isEmpty()) {
        barcodeinputEdit->setFocus();
        return;
    }
    // Amounts and counts past what a pharmacy can mean would wrap in sums.
    const struct {
        QLineEdit *box;
        bool price;
        const char16_t *caption;
    } bounded[] = {{costpriceEdit, true, u"药品进价"}, {priceEdit, true, u"零售价"}, {price2Edit, true, u"会员价"},
                   {spriceEdit, true, u"拆零价格"}, {btosEdit, false, u"拆零数"}, {bamountEdit, false, u"入库数量"}};
    // The boxes are checked in table order, and the first that fails gets the warning and focus.
    // For example, a count of "40000" is rejected with a range up to 32767.
    for (const auto &b : bounded) {
        if (b.price ? priceInRange(b.box->text()) : quantityInRange(b.box->text()))
            continue;
        messages().warn(b.price ? QStringLiteral("“%1”须填写0到99999999.99之间的金额。").arg(QString::fromUtf16(b.caption))
                                : QStringLiteral("“%1”须填写0到%2之间的整数。").arg(QString::fromUtf16(b.caption)).arg(kMaxStockQuantity));
        b.box->setFocus();
        b.box->selectAll();
        return;
    }
    goods::StockInEntry e;
    e.barcode = code;
    e.name = nameEdit->text();
    e.goodsNo = goodsNoEdit->text();
    e.changjia = changjiaEdit->text();
    e.className = classCbx->currentText();
    e.piwen = piwenEdit->text();
    e.pihao = pihaoEdit->text();
    e.youxiaoqi = youxiaoqi->date();
    e.size = sizeEdit->text();
    e.bunit = bunitCbx->currentText();
    e.sunit = sunitCbx->currentText();
    // Counts reach here only empty or in range, so wholeNumber gives 0 only for an empty box.
    e.btos = wholeNumber(btosEdit->text());
    e.sprice = MoneyFromText(spriceEdit->text());
    e.price = MoneyFromText(priceEdit->text());
    e.price2 = MoneyFromText(price2Edit->text());
    e.quantity = wholeNumber(bamountEdit->text());
    e.remark = remarkEdit->text();
    e.ifdis = ifdisCbx->isChecked();
    e.ifaddup = ifaddupCbx->isChecked();
    e.costprice = MoneyFromText(costpriceEdit->text());
    // m_previousStock and m_previousCost are zero unless a restock was accepted, so for a new item
    // the average is just the entered cost. Example restock: 10 on hand at 2.0000 plus 5 at 3.5000
    // saves 2.5000.
    if (avgPriceChk->isChecked()) {
        const auto avg = goods::weightedAverageCost(m_previousStock, m_previousCost, e.quantity, e.costprice);
        // Nothing comes back when stock and delivery sum to 0. The save stops, so no cost is
        // written.
        if (!avg) {
            messages().warn(QStringLiteral("无法计算平均进价：库存数量与本次入库数量合计为 0。请填写入库数量，或取消“平均进价”。"));
            bamountEdit->setFocus();
            return;
        }
        e.costprice = *avg;
    }
    try {
        // The mode set at the barcode lookup picks the statement. A restock targets the stored
        // code kept in m_restockCode.
        if (m_restockMode)
            goods::restockGoods(store::db(), m_restockCode, e, m_today());
        else
            goods::insertGoods(store::db(), e, m_today());
    } catch (const StoreError &err) {
        // The typed code is passed so that a duplicate-code message can name it.
        messages().warn(QStringLiteral("入库错误\n") + goods::goodsErrorText(err, code));
        return;
    }
    messages().inform(QStringLiteral("条码为：") + code + QStringLiteral("名称为\"") + e.name + QStringLiteral("\"的商品已入库。"));
    clearAfterSave();
}

void GoodsInsheet::clearAfterSave()
{
    // The label and the cost/stock state are reset. Category, remark, expiry date and the check
    // boxes are kept for the next item.
    amountLbl->setText(kAmountCaption);
    for (QLineEdit *e : {barcodeinputEdit, nameEdit, costpriceEdit, priceEdit, price2Edit, bamountEdit, goodsNoEdit,
                         sizeEdit, changjiaEdit, pihaoEdit, piwenEdit, spriceEdit, btosEdit})
        e->clear();
    // Both unit boxes are blanked rather than reset to the default unit.
    bunitCbx->setCurrentText(QString());
    sunitCbx->setCurrentText(QString());
    m_previousStock = 0;
    m_previousCost = Money();
    // Category, remark, expiry date and the check boxes stay for the next item.
    barcodeinputEdit->setFocus();
}

void GoodsInsheet::bsSkinSpeedButton11Click()
{
    const bool show = classpal->isHidden();
    // Opening the panel builds a new model. The grid is switched to it before the old one is
    // deleted, so the view never holds a deleted model.
    if (show) {
        // A fresh model each time: the store may have been reopened since.
        auto *fresh = new goods::CategoryModel(store::db(), this);
        classGrid->setModel(fresh);
        delete m_classes;
        m_classes = fresh;
        m_classes->select();
    }
    // The same button both opens and closes the panel.
    classpal->setVisible(show);
}

// Only shows or hides the group; the split boxes keep their values either way.
void GoodsInsheet::bsSkinSpeedButton9Click(bool down)
{
    chailingGrb->setVisible(down);
}

void GoodsInsheet::classInsert()
{
    // The new row goes above the current one, or at the end when no cell is current. The editor
    // opens on its first column right away.
    const int row = classGrid->currentIndex().isValid() ? classGrid->currentIndex().row() : m_classes->rowCount();
    m_classes->insertRow(row);
    const QModelIndex at = m_classes->index(row, 0);
    classGrid->setCurrentIndex(at);
    classGrid->setFocus();
    classGrid->edit(at);
}

void GoodsInsheet::classDelete()
{
    const QModelIndex at = classGrid->currentIndex();
    if (!at.isValid())
        return;
    if (!messages().askYesNo(QStringLiteral("确定删除此类别吗？")))
        return;
    // A deletion is saved at once rather than waiting for the save button.
    m_classes->removeRow(at.row());
    classSave();
}

void GoodsInsheet::classEdit()
{
    const QModelIndex at = classGrid->currentIndex();
    if (!at.isValid())
        return;
    classGrid->setFocus();
    classGrid->edit(at);
}

void GoodsInsheet::classSave()
{
    // A cell still being typed into counts.
    commitOpenEditor(classGrid);
    try {
        // On failure the model keeps its unsaved changes, so the user can fix them and save again.
        m_classes->save();
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("保存失败：") + goods::categoryErrorText(e));
        return;
    }
    // After a save the model is reselected and the category combo box reloaded, so the form offers
    // the new names.
    m_classes->select();
    classCbxDropDown();
}

void GoodsInsheet::classCancel()
{
    // Drops every unsaved insert, edit and delete in the model.
    m_classes->revertAll();
}

}  // namespace backdesk
