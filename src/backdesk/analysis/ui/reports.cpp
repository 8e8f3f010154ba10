/*
 * Defines the five store reports and binds each one to its data. The plain makers set up bands
 * whose column positions are in millimetres across the 180 mm body. The *For functions fill the
 * master rows from analysis queries and install a variables callback for title and summary values.
 * Each *GetValue function maps the lower-case variable names to a label or a query, and gives a
 * null QVariant for any other name. Master rows are read when a *For function runs, while
 * variables are fetched only when build evaluates the boxes that name them.
 */
#include "backdesk/analysis/ui/reports.h"

#include "backdesk/analysis/salesstats.h"

#include <memory>
#include <optional>

namespace backdesk {

using namespace report;

namespace {

// Fixed prefix followed by a value from the report's variables callback.
Box varBox(double x, double width, const QString &prefix, const QString &name, Format f = Format::Text)
{
    Box b;
    b.x = x;
    b.width = width;
    b.text = prefix;
    b.value = variable(name);
    b.format = f;
    return b;
}

// A 70 mm box from 110 to 180 mm, right-aligned so that its text ends at the body's right edge.
Box rightTitle(const QString &name)
{
    Box b = varBox(kBodyWidth - 70, 70, QString(), name);
    b.align = Qt::AlignRight;
    return b;
}

Line line(const QList<Box> &boxes, bool lineBelow = false)
{
    Line l;
    l.boxes = boxes;
    l.lineBelow = lineBelow;
    return l;
}

// Bold column heads with a rule under them.
Line heads(const QList<Box> &boxes)
{
    Line l = headLine(boxes);
    l.lineBelow = true;
    return l;
}

// Bold, and 9 mm high instead of 7, so the totals stand apart.
Line summaryLine(const QList<Box> &boxes)
{
    Line l = headLine(boxes);
    l.height = 9;
    return l;
}

// Three columns: a label, takings and gross profit.
QList<double> threeColumns()
{
    // Column starts for three 60 mm columns that fill the 180 mm body.
    return {0, 60, 120};
}

}  // namespace

// One master line per receipt, followed by shaded 6 mm lines for its goods. Profit is computed per
// row by difference, and the totals sum the master rows. Rows and callbacks come from
// dayReportFor.
Report dayReport()
{
    Report r;
    r.name = QStringLiteral("dayReport");
    r.title = QStringLiteral("日统计报表");
    // The upper-case name is lowered by Scope::variable, so dayReportGetValue sees "date".
    r.titleRight = rightTitle(QStringLiteral("DATE"));
    r.pageHeader = {heads({textBox(0, 30, QStringLiteral("流水号")), textBox(30, 25, QStringLiteral("销售员")),
                           textBox(55, 28, QStringLiteral("总价(元)")), textBox(83, 28, QStringLiteral("成本(元)")),
                           textBox(111, 28, QStringLiteral("利润(元)")), textBox(139, 41, QStringLiteral("积分卡"))})};
    // Widths add up to 180 mm, ending at 139 + 41. The rule under each receipt separates it from
    // the next one.
    r.masterData = {line({fieldBox(0, 30, QStringLiteral("order_id")), fieldBox(30, 25, QStringLiteral("seller")),
                          moneyBox(55, 28, field(QStringLiteral("total_money"))),
                          moneyBox(83, 28, field(QStringLiteral("total_cost"))),
                          moneyBox(111, 28, difference(QStringLiteral("total_money"), QStringLiteral("total_cost"))),
                          fieldBox(139, 41, QStringLiteral("card_id"))},
                         true)};
    // The labels are fixed text, so these detail cells go to the worksheet as text, not numbers.
    Box barcode = fieldBox(4, 50, QStringLiteral("barcode"));
    barcode.text = QStringLiteral("条码：");
    Box amount = fieldBox(110, 20, QStringLiteral("amount"));
    amount.text = QStringLiteral("数量：");
    Box unit = fieldBox(130, 20, QStringLiteral("unit"));
    unit.text = QStringLiteral("单位：");
    Line detail = line({barcode, fieldBox(54, 56, QStringLiteral("gname")), amount, unit,
                        moneyBox(150, 30, field(QStringLiteral("subtotal")), QStringLiteral("售价："))});
    detail.shaded = true;
    detail.height = 6;
    r.detailData = {detail};
    // The quantity comes from the callback, while takings and profit are sums over the master
    // rows. The boxes span 15 + 50 + 62 + 53 = 165 mm after the label.
    r.summary = {summaryLine({textBox(0, 15, QStringLiteral("合计：")),
                              varBox(15, 50, QStringLiteral("本日售出商品数量："), QStringLiteral("sum_amount"), Format::Whole),
                              moneyBox(65, 62, sum(QStringLiteral("total_money")), QStringLiteral("本日销售额："), QStringLiteral("元")),
                              moneyBox(127, 53, sumDifference(QStringLiteral("total_money"), QStringLiteral("total_cost")),
                                       QStringLiteral("毛利润："), QStringLiteral("元"))})};
    return r;
}

// Sets no title-right box and no page header, so the column heads print once, before the first
// row. The summary counts the listed goods.
Report kucunReport(const Rows &goods)
{
    Report r;
    r.name = QStringLiteral("kucunReport");
    r.title = QStringLiteral("低库存报表");
    r.titlePointSize = 12;
    r.masterHeader = {heads({textBox(0, 60, QStringLiteral("名称")), textBox(60, 35, QStringLiteral("货号")),
                             textBox(95, 35, QStringLiteral("规格")), textBox(130, 25, QStringLiteral("进价")),
                             textBox(155, 25, QStringLiteral("库存数量"))})};
    r.masterData = {line({fieldBox(0, 60, QStringLiteral("name")), fieldBox(60, 35, QStringLiteral("goods_no")),
                          fieldBox(95, 35, QStringLiteral("size")), moneyBox(130, 25, field(QStringLiteral("costprice"))),
                          fieldBox(155, 25, QStringLiteral("bamount"), Format::Whole)})};
    // No prefix and Whole format, so the count goes to the worksheet as an integer cell.
    Box n;
    n.x = 15;
    n.width = 40;
    n.value = count();
    n.format = Format::Whole;
    r.summary = {summaryLine({textBox(0, 15, QStringLiteral("合计：")), n})};
    r.master = goods;
    return r;
}

// Dates are formatted as Chinese dates. The piece count comes from the callback; takings and
// profit sum the daily rows.
Report yueReport()
{
    const QList<double> x = threeColumns();
    Report r;
    r.name = QStringLiteral("yueReport");
    r.title = QStringLiteral("月统计报表");
    r.titleRight = rightTitle(QStringLiteral("month"));
    r.pageHeader = {heads({textBox(x[0], 60, QStringLiteral("日期")), textBox(x[1], 60, QStringLiteral("销售额")),
                           textBox(x[2], 60, QStringLiteral("毛利润"))})};
    r.masterData = {line({fieldBox(x[0], 60, QStringLiteral("date"), Format::ChineseDate),
                          moneyBox(x[1], 60, field(QStringLiteral("sum1"))),
                          moneyBox(x[2], 60, field(QStringLiteral("sum2")))})};
    r.summary = {summaryLine({textBox(0, 15, QStringLiteral("合计：")),
                              varBox(15, 50, QStringLiteral("本月售出商品件数："), QStringLiteral("sum3"), Format::Whole),
                              moneyBox(65, 62, sum(QStringLiteral("sum1")), QStringLiteral("本月销售额："), QStringLiteral("元")),
                              moneyBox(127, 53, sum(QStringLiteral("sum2")), QStringLiteral("毛利润："), QStringLiteral("元"))})};
    return r;
}

// The piece total sums the rows' sum3 fields, while takings and profit for the whole range come
// from the callback as raw money values.
Report paihangReport()
{
    Report r;
    r.name = QStringLiteral("paihangReport");
    r.title = QStringLiteral("月销售排行报表");
    r.titleRight = rightTitle(QStringLiteral("month"));
    r.pageHeader = {heads({textBox(0, 30, QStringLiteral("货号")), textBox(30, 55, QStringLiteral("名称")),
                           textBox(85, 30, QStringLiteral("类别")), textBox(115, 25, QStringLiteral("零售价")),
                           textBox(140, 40, QStringLiteral("本月累计售出件数"))})};
    r.masterData = {line({fieldBox(0, 30, QStringLiteral("goods_no")), fieldBox(30, 55, QStringLiteral("name")),
                          fieldBox(85, 30, QStringLiteral("class_name")), moneyBox(115, 25, field(QStringLiteral("price"))),
                          fieldBox(140, 40, QStringLiteral("sum3"), Format::Whole)})};
    Box total;
    total.x = 15;
    total.width = 50;
    total.text = QStringLiteral("本月售出商品件数：");
    total.value = sum(QStringLiteral("sum3"));
    total.format = Format::Whole;
    Box takings = varBox(65, 55, QStringLiteral("销售额："), QStringLiteral("sum1"), Format::Money);
    Box profit = varBox(120, 60, QStringLiteral("毛利润："), QStringLiteral("sum2"), Format::Money);
    r.summary = {summaryLine({textBox(0, 15, QStringLiteral("合计：")), total, takings, profit})};
    return r;
}

// Each master row is a month, drawn with a suffix. The takings chart sits after the month rows and
// before the summary.
Report nianReport()
{
    const QList<double> x = threeColumns();
    Report r;
    r.name = QStringLiteral("nianReport");
    r.title = QStringLiteral("年统计报表");
    r.titleRight = rightTitle(QStringLiteral("year"));
    r.pageHeader = {heads({textBox(x[0], 60, QStringLiteral("月份")), textBox(x[1], 60, QStringLiteral("销售额")),
                           textBox(x[2], 60, QStringLiteral("毛利润"))})};
    Box month = fieldBox(x[0], 60, QStringLiteral("yue"));
    month.suffix = QStringLiteral("月");
    r.masterData = {line({month, moneyBox(x[1], 60, field(QStringLiteral("sum1"))),
                          moneyBox(x[2], 60, field(QStringLiteral("sum2")))})};
    Chart chart;
    chart.labelField = QStringLiteral("yue");
    chart.labelSuffix = QStringLiteral("月");
    chart.valueField = QStringLiteral("sum1");
    chart.caption = QStringLiteral("月份销售额图表");
    r.masterFooterChart = chart;
    r.summary = {summaryLine({textBox(0, 15, QStringLiteral("合计：")),
                              varBox(15, 55, QStringLiteral("本年度共售出商品件数："), QStringLiteral("sum3"), Format::Whole),
                              moneyBox(70, 58, sum(QStringLiteral("sum1")), QStringLiteral("年销售额："), QStringLiteral("元")),
                              moneyBox(128, 52, sum(QStringLiteral("sum2")), QStringLiteral("毛利润："), QStringLiteral("元"))})};
    return r;
}

// Unknown names give a null QVariant: empty under Text format, 0 under Whole.
QVariant dayReportGetValue(const QSqlDatabase &db, QDate day, const QString &name)
{
    if (name == u"date")
        return day.toString(QStringLiteral("yyyy-MM-dd"));
    if (name == u"sum_amount")
        return analysis::dayQuantity(db, day);
    return {};
}

QVariant yueReportGetValue(const QSqlDatabase &db, QDate from, QDate to, const QString &name)
{
    if (name == u"month")
        return analysis::monthLabel(from, to);
    if (name == u"sum3")
        return analysis::rangeQuantity(db, from, to);
    return {};
}

// Runs the range-totals query on each call. paihangReportFor caches those two names instead.
QVariant paihangReportGetValue(const QSqlDatabase &db, QDate from, QDate to, const QString &name)
{
    if (name == u"month")
        return analysis::monthLabel(from, to);
    if (name == u"sum1")
        return analysis::rangeTotals(db, from, to).takings.raw();
    if (name == u"sum2")
        return analysis::rangeTotals(db, from, to).profit.raw();
    return {};
}

QVariant nianReportGetValue(const QSqlDatabase &db, int year, const QString &name)
{
    if (name == u"year")
        return QString::number(year) + QStringLiteral("年");
    if (name == u"sum3")
        return analysis::yearQuantity(db, year);
    return {};
}

// Detail lines are hashed once by order id, and each receipt looks up its own lines by the
// order_id text. A receipt without lines gets an empty list. The lambdas keep copies of the hash,
// the database handle and the day.
Report dayReportFor(const QSqlDatabase &db, QDate day)
{
    Report r = dayReport();
    r.master = analysis::dayReportReceipts(db, day);
    const QHash<QString, Rows> lines = analysis::dayReportLines(db, day);
    r.detail = [lines](const Row &m) { return lines.value(m.value(QStringLiteral("order_id")).toString()); };
    r.variables = [db, day](const QString &name) { return dayReportGetValue(db, day, name); };
    return r;
}

// The threshold is read first and then used to select the low-stock goods.
Report kucunReportFor(const QSqlDatabase &db)
{
    return kucunReport(analysis::lowStockRows(db, analysis::lowStockThreshold(db)));
}

Report yueReportFor(const QSqlDatabase &db, QDate from, QDate to)
{
    Report r = yueReport();
    r.master = analysis::monthReportRows(db, from, to);
    r.variables = [db, from, to](const QString &name) { return yueReportGetValue(db, from, to, name); };
    return r;
}

Report paihangReportFor(const QSqlDatabase &db, QDate from, QDate to)
{
    Report r = paihangReport();
    r.master = analysis::rankingRows(db, from, to);
    // The range's totals are read once for both figures of the summary.
    auto totals = std::make_shared<std::optional<analysis::Totals>>();
    r.variables = [db, from, to, totals](const QString &name) -> QVariant {
        if (name != u"sum1" && name != u"sum2")
            return paihangReportGetValue(db, from, to, name);
        if (!*totals)
            *totals = analysis::rangeTotals(db, from, to);
        return name == u"sum1" ? (*totals)->takings.raw() : (*totals)->profit.raw();
    };
    return r;
}

Report nianReportFor(const QSqlDatabase &db, int year)
{
    Report r = nianReport();
    r.master = analysis::yearReportRows(db, year);
    r.variables = [db, year](const QString &name) { return nianReportGetValue(db, year, name); };
    return r;
}

}  // namespace backdesk
