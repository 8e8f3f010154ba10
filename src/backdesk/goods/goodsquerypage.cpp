/*
 * Builds a read-only goods search page with two ways to query one GoodsModel shown in a table. The
 * first way is a text box with a fuzzy-match check box. The second is a pair of date editors that
 * filter by update date. The model gets its column set from queryColumns and the connection from
 * store::db(). The first non-spontaneous show loads every item once; after that, only the two
 * query handlers change what the grid holds. Enter in the text box runs the same handler as the
 * query button, and any StoreError from a load becomes a warning without closing the page.
 */
#include "backdesk/goods/goodsquerypage.h"

#include "backdesk/goods/goodsmodel.h"
#include "common/messages.h"
#include "store/store.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace backdesk {

namespace {

// Field names paired with grid captions, in display order. GoodsModel takes this list as its whole
// column set, so a field not listed here is not shown.
QList<goods::GoodsModel::Column> queryColumns()
{
    const struct {
        const char *field;
        const char16_t *caption;
    } cols[] = {
        {"barcode", u"条码"},      {"goods_no", u"货号"},     {"name", u"名称"},         {"size", u"规格"},
        {"class_name", u"类别"},   {"price", u"零售价"},      {"price2", u"会员价"},     {"costprice", u"进价"},
        {"bamount", u"库存数量"},  {"sold", u"已售出"},       {"bunit", u"单位"},        {"sunit", u"拆零单位"},
        {"samount", u"拆零"},      {"sprice", u"拆零价格"},   {"btos", u"拆零X"},        {"pihao", u"批号"},
        {"piwen", u"批文"},        {"youxiaoqi", u"有效期"},  {"changjia", u"生产厂家"}, {"ifaddup", u"参与积分"},
        {"ifdis", u"参与打折"},    {"in_date", u"更新日期"},  {"remark", u"备注"},
    };
    QList<goods::GoodsModel::Column> out;
    for (const auto &c : cols)
        out << goods::GoodsModel::Column{QLatin1String(c.field), QString::fromUtf16(c.caption)};
    return out;
}

// Named date editor with a year-month-day display and a popup calendar; it is used for both ends
// of the update-date range.
QDateEdit *dateBox(const char *name, QDate start)
{
    auto *d = new QDateEdit(start);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

}  // namespace

goodsquerysheet::goodsquerysheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("goodsquerysheet"));
    queryEdit = new QLineEdit;
    queryEdit->setObjectName(QStringLiteral("queryEdit"));
    // The page filters the search box's own keystrokes so that Enter can start a query (see
    // eventFilter).
    queryEdit->installEventFilter(this);
    queryBtn = new QPushButton(QStringLiteral("查询"));
    queryBtn->setObjectName(QStringLiteral("queryBtn"));
    mohuChk = new QCheckBox(QStringLiteral("模糊查询"));
    mohuChk->setObjectName(QStringLiteral("mohuChk"));
    // Fuzzy matching starts on; its state is read afresh at each query, not stored.
    mohuChk->setChecked(true);
    formdate = dateBox("formdate", QDate(2012, 1, 1));
    todate = dateBox("todate", QDate(2012, 10, 1));
    bsSkinButton11 = new QPushButton(QStringLiteral("查询"));
    bsSkinButton11->setObjectName(QStringLiteral("bsSkinButton11"));
    connect(queryBtn, &QPushButton::clicked, this, &goodsquerysheet::queryBtnClick);
    connect(bsSkinButton11, &QPushButton::clicked, this, &goodsquerysheet::bsSkinButton11Click);

    // Parented to the page, so the model lives as long as the grid that shows it.
    m_model = new goods::GoodsModel(store::db(), queryColumns(), this);
    DBGrid1 = new QTableView;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    // The grid only displays results; nothing typed into it reaches the model.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);

    auto *byText = new QHBoxLayout;
    byText->addWidget(new QLabel(QStringLiteral("药品编号/条形码/货号/名称：")));
    byText->addWidget(queryEdit, 1);
    byText->addWidget(queryBtn);
    byText->addWidget(mohuChk);
    byText->addSpacing(24);
    byText->addWidget(new QLabel(QStringLiteral("更新时间：")));
    byText->addWidget(new QLabel(QStringLiteral("从")));
    byText->addWidget(formdate);
    byText->addWidget(new QLabel(QStringLiteral("至")));
    byText->addWidget(todate);
    byText->addWidget(bsSkinButton11);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(byText);
    lay->addWidget(DBGrid1, 1);
}

void goodsquerysheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as a window restored by the system, are ignored. m_opened limits the
    // full load to the first show, so returning to the page keeps the last query's results.
    if (event->spontaneous() || m_opened)
        return;
    // The result set starts as every item; later it stays until the next query.
    m_opened = true;
    try {
        // If this select throws, m_opened stays true, so the full load is not retried on later
        // shows.
        m_model->select();
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("查询失败：") + e.storeText());
    }
    // The focus goes to the search box whether or not the load succeeded.
    queryEdit->setFocus();
}

bool goodsquerysheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == queryEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            queryBtnClick();
            // Returning true consumes the key, so the line edit never sees this Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void goodsquerysheet::queryBtnClick()
{
    try {
        // The model, the fuzzy flag and the raw typed text go to searchGoodsByText, which runs the
        // query on the model.
        goods::searchGoodsByText(*m_model, mohuChk->isChecked(), queryEdit->text());
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("查询失败：") + e.storeText());
    }
}

void goodsquerysheet::bsSkinButton11Click()
{
    // The date filter replaces whatever filter the model held; select then reloads the rows under
    // it.
    m_model->setFilter(goods::GoodsFilter::updatedBetween(formdate->date(), todate->date()));
    try {
        m_model->select();
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("查询失败：") + e.storeText());
    }
}

}  // namespace backdesk
