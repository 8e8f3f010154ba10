#pragma once

#include "backdesk/analysis/ui/report.h"

#include <QDate>
#include <QSqlDatabase>

// The back office's five report definitions. Each comes without rows and
// variables: the page that opens it sets `master` (and `detail`) from its
// statement and answers the variables.
namespace backdesk {

// "日统计报表": whole orderlist rows; detail rows barcode, gname, amount,
// unit, subtotal; variables date, sum_amount.
report::Report dayReport();
// "低库存报表": goods rows (name, goods_no, size, costprice, bamount).
report::Report kucunReport(const report::Rows &goods = {});
// "月统计报表": rows sum1, sum2, date; variables month, sum3.
report::Report yueReport();
// "月销售排行报表": rows goods_no, name, class_name, price, sum3; variables
// month, sum1, sum2 (money).
report::Report paihangReport();
// "年统计报表": rows yue, sum1, sum2, with a bar chart of sum1 by month;
// variables year, sum3.
report::Report nianReport();

// The reports with their rows and variables, as the statistics pages open
// them (and the stock page the low-stock report). Building them runs the
// variables' statements; those throw StoreError.
report::Report dayReportFor(const QSqlDatabase &db, QDate day);
report::Report kucunReportFor(const QSqlDatabase &db);  // threshold: setting.low_warning, or 3
report::Report yueReportFor(const QSqlDatabase &db, QDate from, QDate to);
report::Report paihangReportFor(const QSqlDatabase &db, QDate from, QDate to);
report::Report nianReportFor(const QSqlDatabase &db, int year);

// The variables of each report (lower-case names); unknown names give Null.
QVariant dayReportGetValue(const QSqlDatabase &db, QDate day, const QString &name);
QVariant yueReportGetValue(const QSqlDatabase &db, QDate from, QDate to, const QString &name);
QVariant paihangReportGetValue(const QSqlDatabase &db, QDate from, QDate to, const QString &name);
QVariant nianReportGetValue(const QSqlDatabase &db, int year, const QString &name);

}  // namespace backdesk
