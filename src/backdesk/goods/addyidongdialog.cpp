/*
 * Modal dialog that records one stock change. Typing a barcode looks up the goods name into a
 * read-only box. The user then gives quantity, reason, date and remark, and the Enter key follows
 * the order set on m_keys. OK checks that the quantity is a whole number and the barcode is not
 * empty, then passes a StockChange to goods::addStockChange. The dialog closes only after a
 * successful save; a store error is shown and the inputs stay for another try.
 */
#include "backdesk/goods/addyidongdialog.h"

#include "backdesk/goods/goodscore.h"
#include "backdesk/goods/stockcore.h"
#include "backdesk/goods/ui/enterchain.h"
#include "common/messages.h"
#include "store/store.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace backdesk {

TaddyidongForm::TaddyidongForm(QWidget *parent, QDate today) : QDialog(parent), m_keys(new EnterChain(this))
{
    setObjectName(QStringLiteral("TaddyidongForm"));
    setWindowTitle(QStringLiteral("增加库存异动"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // The widgets are created without a parent. They are reparented to the dialog when their
    // layouts are installed on it below.
    DBEdit1 = new QLineEdit;
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaxLength(30);
    DBEdit2 = new QLineEdit;
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    // The name box is filled only by DBEdit1Changed; the user can neither type in it nor tab to
    // it.
    DBEdit2->setReadOnly(true);
    DBEdit2->setFocusPolicy(Qt::NoFocus);
    DBEdit3 = new QLineEdit;
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    DBComboBox1 = new QComboBox;
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->addItems({QStringLiteral("损坏"), QStringLiteral("退货"), QStringLiteral("自用"), QStringLiteral("赠送"),
                           QStringLiteral("其他")});
    // No reason is selected at start, and OK does not require one.
    DBComboBox1->setCurrentIndex(-1);
    bsSkinDBDateEdit1 = new QDateEdit(today);
    bsSkinDBDateEdit1->setObjectName(QStringLiteral("bsSkinDBDateEdit1"));
    bsSkinDBDateEdit1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    bsSkinDBDateEdit1->setCalendarPopup(true);
    DBMemo1 = new QPlainTextEdit;
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setTabChangesFocus(true);
    OKbtn = new QPushButton(QStringLiteral("确定"));
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    // Neither button is auto-default, so Enter in a field does not click OK through the dialog's
    // default-button handling.
    OKbtn->setAutoDefault(false);
    bsSkinButton1 = new QPushButton(QStringLiteral("取消"));
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    bsSkinButton1->setAutoDefault(false);
    connect(OKbtn, &QPushButton::clicked, this, &TaddyidongForm::OKbtnClick);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TaddyidongForm::bsSkinButton1Click);
    // Every keystroke in the barcode box runs a name lookup.
    connect(DBEdit1, &QLineEdit::textChanged, this, &TaddyidongForm::DBEdit1Changed);

    auto *form = new QGridLayout;
    const struct {
        const char16_t *label;
        QWidget *box;
    } rows[] = {
        {u"条形码:", DBEdit1}, {u"商品名称:", DBEdit2}, {u"数    量:", DBEdit3},
        {u"异动原因:", DBComboBox1}, {u"日    期:", bsSkinDBDateEdit1}, {u"备    注:", DBMemo1},
    };
    int row = 0;
    for (const auto &r : rows) {
        auto *label = new QLabel(QString::fromUtf16(r.label));
        label->setBuddy(r.box);
        form->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
        form->addWidget(r.box, row++, 1);
    }
    DBMemo1->setFixedHeight(72);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKbtn);
    buttons->addWidget(bsSkinButton1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);

    // The read-only name box is left out of the Enter order.
    m_keys->setOrder({DBEdit1, DBEdit3, DBComboBox1, bsSkinDBDateEdit1, DBMemo1, OKbtn});
    m_keys->pickOnly(DBComboBox1);
    DBEdit1->setFocus();
}

void TaddyidongForm::DBEdit1Changed(const QString &code)
{
    try {
        DBEdit2->setText(goods::goodsNameOf(store::db(), code));
    } catch (const StoreError &) {
        DBEdit2->clear();  // the name is only a help while typing
    }
}

void TaddyidongForm::OKbtnClick()
{
    bool whole = false;
    // Surrounding spaces are ignored: " 12 " gives 12. "1.5", letters or an empty box leave whole
    // false.
    const qint64 amount = DBEdit3->text().trimmed().toLongLong(&whole);
    if (!whole) {
        // Nothing to record yet: back to the quantity for correction.
        DBEdit3->setFocus();
        DBEdit3->selectAll();
        return;
    }
    // The quantity is checked first, and the barcode is tested untrimmed, so a barcode of only
    // spaces passes this check.
    if (DBEdit1->text().isEmpty()) {
        DBEdit1->setFocus();
        return;
    }
    goods::StockChange c;
    c.barcode = DBEdit1->text();
    c.amount = amount;
    c.reason = DBComboBox1->currentText();
    c.date = bsSkinDBDateEdit1->date();
    c.remark = DBMemo1->toPlainText();
    try {
        goods::addStockChange(store::db(), c);
    } catch (const StoreError &e) {
        // The dialog stays open with everything the user typed, and goodsErrorText gets the
        // barcode for its message.
        messages().warn(QStringLiteral("库存异动未保存：") + goods::goodsErrorText(e, c.barcode));
        return;
    }
    accept();
}

void TaddyidongForm::bsSkinButton1Click()
{
    reject();
}

}  // namespace backdesk
