/*
 * Shows, in a fixed-size dialog, every purchase line of one card, taken from
 * members::purchaseHistory, in a read-only six-column grid. A footer holds the quantity and amount
 * totals from members::purchaseTotals. The constructor builds the widgets and fills the rows, and
 * only then connects the grid's footer request, so filling computes the footer once. A store error
 * while reading the lines gives a warning and an empty list; one while totalling leaves the footer
 * at zero.
 */
#include "backdesk/members/memviewform.h"

#include "backdesk/members/purchasehistory.h"
#include "common/messages.h"
#include "common/moneytext.h"
#include "common/ui/footergrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace backdesk {

namespace {
struct Col {
    const char *caption;
    int chars;
};
// Captions and character widths in grid column order; the model's six columns and the width loop
// both depend on this list having six entries.
const Col kCols[] = {{"流水号", 15}, {"货号", 15}, {"商品名称", 32}, {"数量", 5}, {"销售价", 12}, {"日期", 11}};
}  // namespace

TmemviewForm::TmemviewForm(const QSqlDatabase &db, const QString &card, QWidget *parent)
    : QDialog(parent), m_db(db), m_card(card), m_label(new QLabel(this)), m_grid(new FooterGrid(this)),
      m_model(new QStandardItemModel(0, 6, this)), m_ok(new QPushButton(QStringLiteral("确定"), this))
{
    setObjectName(QStringLiteral("memviewForm"));
    setWindowTitle(QStringLiteral("会员购买记录"));
    m_label->setObjectName(QStringLiteral("Label1"));
    m_grid->setObjectName(QStringLiteral("memviewDBGrid"));
    m_ok->setObjectName(QStringLiteral("OKbtn"));
    m_ok->setDefault(true);

    QStringList captions;
    for (const Col &c : kCols)
        captions << QString::fromUtf8(c.caption);
    m_model->setHorizontalHeaderLabels(captions);
    QTableView *v = m_grid->view();
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->verticalHeader()->hide();
    m_grid->setModel(m_model);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_label);
    lay->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    lay->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TmemviewForm::OKbtnClick);

    FormCreate();
    // Connected after the rows are in, so that filling asks for one footer.
    connect(m_grid, &FooterGrid::footerNeedsUpdate, this, &TmemviewForm::memviewDBGridUpdateFooter);

    // Each width is set from its character count first, then the resulting pixel widths are added
    // up to size the dialog.
    int total = 0;
    for (int c = 0; c < 6; ++c) {
        m_grid->setColumnWidthChars(c, kCols[c].chars);
        total += v->columnWidth(c);
    }
    // A dialog of fixed size, centred over the window that opens it.
    resize(total + 40, 420);
    setFixedSize(size());
    m_ok->setFocus();
}

void TmemviewForm::FormCreate()
{
    QList<members::PurchaseLine> lines;
    try {
        lines = members::purchaseHistory(m_db, m_card);
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("无法读取购买记录：") + e.storeText());
    }
    // Clears earlier rows, so a second fill does not append duplicates.
    m_model->setRowCount(0);
    for (const members::PurchaseLine &l : lines) {
        QList<QStandardItem *> row{new QStandardItem(l.orderId), new QStandardItem(l.goodsNo),
                                   new QStandardItem(l.goodsName), new QStandardItem(QString::number(l.quantity)),
                                   new QStandardItem(l.amount ? moneyHash(*l.amount) : QString()),
                                   new QStandardItem(sqlDate(l.date))};
        // The quantity and price cells are right-aligned like numbers.
        row[3]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row[4]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_model->appendRow(row);
    }
    // Called directly, because the footer signal is not yet connected at this point.
    memviewDBGridUpdateFooter();
}

void TmemviewForm::setMemberLine(const QString &text)
{
    m_label->setText(text);
}

void TmemviewForm::OKbtnClick()
{
    accept();
}

void TmemviewForm::memviewDBGridUpdateFooter()
{
    members::PurchaseTotals t;
    try {
        t = members::purchaseTotals(m_db, m_card);
    } catch (const StoreError &) {
        // The list already told the user; the footer stays at zero.
    }
    // Footer cells are addressed by caption, so these texts must match the captions in kCols.
    m_grid->setFooterText(QStringLiteral("流水号"), QStringLiteral("合计:"));
    m_grid->setFooterText(QStringLiteral("数量"), QString::number(t.quantity));
    m_grid->setFooterText(QStringLiteral("销售价"), FormatMoney(t.amount));
}

}  // namespace backdesk
