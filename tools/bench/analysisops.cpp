// The back office's statistics pages and report rows.
#include "bench.h"

#include "backdesk/analysis/salesstats.h"
#include "store/store.h"

#include <QDate>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// Formats a date as ISO text; the bare engines bind every value as text, so these strings are what
// the date columns are compared with.
std::string iso(QDate d)
{
    return d.toString(Qt::ISODate).toStdString();
}
}  // namespace

// Each op pairs the core calls a back-office page makes with the statements the bare engine runs
// for the same rows. Core lambdas capture the handle and the dates by value; bare lambdas capture
// `bare` by reference, so it must outlive the ops list.
void addAnalysisOps(QList<Op> &ops, Bare &bare)
{
    using namespace analysis;
    const QSqlDatabase db = store::db();
    // Yesterday is the last day a store made by makeBigStore has receipts for, so the day pages
    // are never empty there.
    const QDate day = QDate::currentDate().addDays(-1);
    // The whole month before the day's month: a day in March gives February's 1st and, through
    // monthEnd, its last day (the 29th in a leap year), since adding a month and stepping back one
    // day lands on the month's last day.
    const QDate monthStart = QDate(day.year(), day.month(), 1).addMonths(-1);
    const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
    // The whole previous calendar year, read below as the half-open range from its 1 January up
    // to, but not including, the next year's 1 January.
    const int year = day.year() - 1;
    const std::string d = iso(day), mf = iso(monthStart), mt = iso(monthEnd);
    const std::string ya = iso(QDate(year, 1, 1)), yb = iso(QDate(year + 1, 1, 1));

    // The number is the timed repetitions; the day pages run 30 times, the month pages 10 and the
    // year pages 5.
    ops.append({QStringLiteral("日汇总页：一天的小票与页脚合计"), 30,
                [=] {
                    dayReceipts(db, day, kAllOperators);
                    dayTotals(db, day);
                },
                [&bare, d] {
                    // The fourth column is the receipt's margin, computed in SQL as money minus
                    // cost.
                    bare.query("SELECT order_id, card_id, total_money, total_money-total_cost, seller FROM orderlist"
                               " WHERE date=? ORDER BY order_id",
                               {d});
                    // coalesce turns the sum over a day without receipts into 0 instead of NULL.
                    bare.query("SELECT coalesce(sum(total_money),0), coalesce(sum(total_cost),0) FROM orderlist WHERE date=?",
                               {d});
                }});
    ops.append({QStringLiteral("日报表：小票及其明细行"), 30,
                [=] {
                    dayReportReceipts(db, day);
                    dayReportLines(db, day);
                    dayQuantity(db, day);
                },
                [&bare, d] {
                    bare.query("SELECT order_id, date, total_money, total_cost, seller, card_id, Sales_id FROM orderlist"
                               " WHERE date=? ORDER BY order_id",
                               {d});
                    bare.query("SELECT d.order_id, d.barcode, g.name AS gname, d.amount, d.unit, d.subtotal FROM orderlist o"
                               " JOIN order_detail d ON d.order_id=o.order_id LEFT JOIN goods g ON g.barcode=d.barcode"
                               " WHERE o.date=? ORDER BY d.order_id, d.detail_id",
                               {d});
                    bare.query("SELECT coalesce(sum(d.amount),0) FROM orderlist o JOIN order_detail d"
                               " ON d.order_id=o.order_id WHERE o.date=?",
                               {d});
                }});
    ops.append({QStringLiteral("月统计页：一个月的小票与页脚"), 10,
                [=] {
                    const Table t = rangeReceipts(db, monthStart, monthEnd, kAllOperators);
                    columnSum(t, QStringLiteral("销售额"));
                },
                [&bare, mf, mt] {
                    bare.query("SELECT order_id, total_money, seller FROM orderlist WHERE date>=? AND date<=?"
                               " ORDER BY date, order_id",
                               {mf, mt});
                }});
    // Report rows: the rows and every sum the report asks for.
    ops.append({QStringLiteral("月报表：逐日合计与件数"), 10,
                [=] {
                    monthReportRows(db, monthStart, monthEnd);
                    rangeQuantity(db, monthStart, monthEnd);
                },
                [&bare, mf, mt] {
                    // sales_day holds one row of sums per day; receipts>0 leaves out days without
                    // sales, and sum2 is the day's margin.
                    bare.query("SELECT takings AS sum1, takings-cost AS sum2, date FROM sales_day"
                               " WHERE date>=? AND date<=? AND receipts>0 ORDER BY date",
                               {mf, mt});
                    bare.query("SELECT coalesce(sum(quantity),0) FROM sales_day WHERE date>=? AND date<=?", {mf, mt});
                }});
    ops.append({QStringLiteral("月销售排行（报表：排行与两项合计）"), 10,
                [=] {
                    rankingRows(db, monthStart, monthEnd);
                    rangeTotals(db, monthStart, monthEnd);
                },
                [&bare, mf, mt] {
                    bare.query("SELECT coalesce(sum(takings),0), coalesce(sum(cost),0) FROM sales_day"
                               " WHERE date>=? AND date<=?",
                               {mf, mt});
                    // The core adds up the lines by barcode and the goods by item
                    // in the program: the same two reads here, added up in plain
                    // C++ maps, without Qt's values.
                    std::unordered_map<std::string, qint64> sold;
                    // Only receipts with a positive total cost count, so returns (negative
                    // quantities and cost) and zero-cost receipts are left out, as are lines
                    // without a barcode.
                    bare.forEach("SELECT d.barcode, d.amount FROM orderlist o JOIN order_detail d ON d.order_id=o.order_id"
                                 " WHERE o.total_cost>0 AND o.date>=? AND o.date<=? AND d.barcode IS NOT NULL",
                                 {mf, mt}, [&](const std::vector<std::string_view> &r) {
                                     // Quantities arrive as text and are parsed as base-10
                                     // integers; a null cell becomes an empty string and so adds
                                     // 0.
                                     sold[std::string(r[0])] += std::strtoll(std::string(r[1]).c_str(), nullptr, 10);
                                 });
                    std::unordered_map<std::string, std::pair<std::vector<std::string>, qint64>> items;
                    std::string key;
                    bare.forEach("SELECT barcode, goods_no, name, class_name, price FROM goods", {},
                                 [&](const std::vector<std::string_view> &r) {
                                     // Goods with no sales in the range never enter the item map.
                                     const auto it = sold.find(std::string(r[0]));
                                     if (it == sold.end())
                                         return;
                                     // The key joins goods_no, name, class_name and price, each
                                     // cell prefixed with \2 if present or \1 if null and ended
                                     // with a NUL, so a null and an empty cell differ and no two
                                     // splits of the same text collide: name "A" then a null class
                                     // gives "\2A\0\1\0".
                                     key.clear();
                                     for (size_t c = 1; c < r.size(); ++c)
                                         key.append(r[c].data() ? "\2" : "\1").append(r[c]).push_back('\0');
                                     auto &item = items[key];
                                     // The first barcode with a given key fills in the item's
                                     // fields; later barcodes with identical fields only add their
                                     // quantity, so they merge into one row.
                                     if (item.first.empty())
                                         item.first.assign(r.begin() + 1, r.end());
                                     item.second += it->second;
                                 });
                    // Pointers into the map stay valid because the map is not changed after this
                    // point.
                    std::vector<const std::pair<std::vector<std::string>, qint64> *> ranked;
                    for (const auto &[k, item] : items)
                        ranked.push_back(&item);
                    // Sorts by quantity, largest first; std::sort is not stable, so equal
                    // quantities come out in no fixed order.
                    std::sort(ranked.begin(), ranked.end(), [](auto *a, auto *b) { return a->second > b->second; });
                }});
    ops.append({QStringLiteral("年统计：全年销售额与毛利"), 5, [=] { yearTotals(db, year); },
                [&bare, ya, yb] {
                    bare.query("SELECT coalesce(sum(takings),0), coalesce(sum(cost),0) FROM sales_day"
                               " WHERE date>=? AND date<?",
                               {ya, yb});
                }});
    ops.append({QStringLiteral("年报表：逐月合计与全年件数"), 5,
                [=] {
                    yearReportRows(db, year);
                    yearQuantity(db, year);
                },
                [&bare, ya, yb] {
                    // Reads the year's day rows that had sales; the bare side does not group them
                    // by month.
                    bare.query("SELECT date, takings, cost FROM sales_day WHERE date>=? AND date<? AND receipts>0",
                               {ya, yb});
                    bare.query("SELECT coalesce(sum(quantity),0) FROM sales_day WHERE date>=? AND date<?", {ya, yb});
                }});
}
