// The member register: opening the list, the search, the footer, a batch of
// cards, the export and a member's purchase history.
#include "bench.h"

#include "backdesk/analysis/tds2excel.h"
#include "backdesk/members/membermodel.h"
#include "backdesk/members/memberstore.h"
#include "backdesk/members/purchasehistory.h"
#include "store/store.h"

#include <QDate>
#include <QDir>
#include <QIdentityProxyModel>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const char *kMemberColumns =
    "SELECT rowid,card_id,name,addup,tel,discount,buy_times,exchange,mtype,status,fromdate,enddate,birthday,lunar,"
    "addr,email,remark FROM member";

// The first rows of the list, as many as a worksheet of the export format
// holds (the whole register of 100,000 would be refused).
class FirstRows : public QIdentityProxyModel {
public:
    explicit FirstRows(int n) : m_n(n) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return std::min(m_n, QIdentityProxyModel::rowCount(parent));
    }

private:
    int m_n;
};

}  // namespace

void addMemberOps(QList<Op> &ops, Bare &bare, const QString &dir)
{
    using namespace backdesk::members;
    const QSqlDatabase db = store::db();
    auto model = std::make_shared<MemberTableModel>(db);

    // A member with purchases, found the way the history window is opened.
    Sql pick(db, QStringLiteral("SELECT card_id FROM orderlist WHERE card_id<>'' ORDER BY rowid DESC LIMIT 1"));
    pick.exec();
    pick.next();
    const QString card = pick.value(0).toString();
    const std::string cardStd = card.toStdString();
    Sql named(db, QStringLiteral("SELECT name FROM member WHERE card_id=:c"));
    named.bind(QStringLiteral(":c"), card).exec();
    named.next();
    const QString name = named.value(0).toString();
    const std::string nameStd = name.toStdString();

    // The member page as a user meets it: shown (the list and the first
    // screen; the footer's sums follow once that is up, a row of their own
    // below), then shown again on a list already there.
    const std::string byIds = std::string(kMemberColumns) + " WHERE rowid IN (%s)";
    const auto showPage = [=] {
        model->setFilter({});
        model->select();
        readFirstScreen(*model);
    };
    const auto bareShow = [&bare, byIds] { bareFirstBlock(bare, "SELECT rowid FROM member ORDER BY rowid", byIds); };
    ops.append({QStringLiteral("会员管理：第一次显示（新页面：列表、首屏）"), 5,
                [=] {
                    MemberTableModel page(db);
                    page.select();
                    readFirstScreen(page);
                },
                bareShow});
    ops.append({QStringLiteral("会员管理：再次显示（列表重读、首屏）"), 10, showPage, bareShow});
    ops.append({QStringLiteral("会员查询：按姓名（卡号→电话→姓名）"), 30,
                [=] {
                    model->setFilter(searchFilter(db, name));
                    model->select();
                    readFirstScreen(*model);
                },
                [&bare, nameStd, byIds] {
                    bare.query("SELECT 1 FROM member WHERE card_id=? LIMIT 1", {nameStd});
                    bare.query("SELECT 1 FROM member WHERE tel=? LIMIT 1", {nameStd});
                    bareFirstBlock(bare, "SELECT rowid FROM member WHERE name=? ORDER BY rowid", byIds, 64, {nameStd});
                }});
    ops.append({QStringLiteral("会员页脚：全体会员的积分、次数与兑换合计（首屏之后）"), 30, [=] { totals(db); },
                [&bare] { bare.query("SELECT sum(addup),sum(buy_times),sum(exchange) FROM member"); }});

    // The batch runs on fresh numbers each time; the cards are removed
    // before the next run, outside the timing.
    const auto removeBatch = [db] {
        Sql del(db, QStringLiteral("DELETE FROM member WHERE card_id LIKE 'BK%'"));
        del.exec();
    };
    ops.append({QStringLiteral("批量发卡：10,000 张（一个事务）"), 3,
                [=] {
                    Batch b;
                    b.prefix = QStringLiteral("BK");
                    b.first = 1;
                    b.last = 10000;
                    b.length = 7;
                    b.discount = 95;
                    b.enddate = QDate(2030, 12, 31);
                    b.mtype = QStringLiteral("普通会员");
                    b.status = true;
                    b.today = QDate::currentDate();
                    if (makeBatch(db, b).made != 10000)
                        throw std::runtime_error("batch stopped early");
                },
                [&bare] {
                    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
                    bare.beginAction();
                    bare.repeat("INSERT INTO member(card_id,discount,enddate,fromdate,remark,mtype,status)"
                                " SELECT ?1,95,'2030-12-31',?2,NULL,'普通会员',1"
                                " WHERE NOT EXISTS(SELECT 1 FROM member WHERE upper(card_id)=upper(?1))",
                                10000, [&](int i) {
                                    char cardNo[16];
                                    std::snprintf(cardNo, sizeof cardNo, "BK%05d", i + 1);
                                    return std::vector<std::string>{cardNo, today};
                                });
                    bare.exec("COMMIT");
                },
                removeBatch});

    // The export writes the list as it stands: no statement runs, so there
    // is no bare figure.
    const QString target = QDir(dir).filePath(QStringLiteral("bench-members.xls"));
    auto view = std::make_shared<FirstRows>(65535);
    ops.append({QStringLiteral("会员导出：65,535 位会员写入工作表"), 5,
                [=] { TDS2Excel(view.get()).SaveAs(target, true); },
                {},
                [=] {
                    if (view->sourceModel() != model.get()) {
                        model->setFilter({});
                        model->select();
                        view->setSourceModel(model.get());
                    }
                }});
    ops.append({QStringLiteral("消费记录：一位会员的明细与合计"), 30,
                [=] {
                    purchaseHistory(db, card);
                    purchaseTotals(db, card);
                },
                [&bare, cardStd] {
                    const std::string from =
                        " FROM order_detail INNER JOIN orderlist ON order_detail.order_id=orderlist.order_id"
                        " INNER JOIN goods ON order_detail.barcode=goods.barcode WHERE orderlist.card_id=?";
                    bare.query(("SELECT order_detail.order_id,goods.goods_no,goods.name,order_detail.amount,"
                                "order_detail.subtotal,orderlist.date" + from + " ORDER BY order_detail.detail_id")
                                   .c_str(),
                               {cardStd});
                    bare.query(("SELECT coalesce(sum(order_detail.amount),0),coalesce(sum(order_detail.subtotal),0)" + from)
                                   .c_str(),
                               {cardStd});
                }});
}
