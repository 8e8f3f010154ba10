// Sales statistics, the statistics reports and the worksheet export, over a
// store of known receipts.
#include "backdesk/analysis/salesstats.h"
#include "backdesk/analysis/tds2excel.h"
#include "backdesk/analysis/ui/report.h"
#include "backdesk/analysis/ui/reports.h"
#include "store/sql.h"
#include "support/testsupport.h"
#include "analysisfixture.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace analysis;
namespace rpt = backdesk::report;

namespace {

// Turns spaced hex such as "0908 0800" into raw bytes, so the expected exports can be written in
// readable groups.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Writes the export into an in-memory buffer, so the whole byte stream can be compared; `titles`
// decides whether the header row is written.
QByteArray exported(TDS2Excel &x, bool titles)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    x.write(&buf, titles);
    return buf.data();
}

// The text of a PDF as poppler reads it.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // pdftotext writes to standard output because of the "-" argument. A run that takes over 30 s
    // or exits nonzero gives an empty text, which then fails every expectTexts check.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    // Bold Chinese faces map some glyphs back to their Kangxi radicals
    // (U+2F49 for 月); read those as the ideographs they show.
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // NFKC maps each of these radicals to a single unified ideograph, so replacing the character
    // in place keeps the text's length and positions.
    for (QChar &c : text)
        if (c.unicode() >= 0x2F00 && c.unicode() <= 0x2FD5)
            c = QString(c).normalized(QString::NormalizationForm_KC).at(0);
    return text;
}

// Builds the report, saves it as PDF and returns what a PDF reader finds in it.
QString builtPdfText(const rpt::Built &b, const QString &dir)
{
    // The PDF is named after the report and saved in the test's own folder; if ANALYSIS_KEEP_PDF
    // names a folder, a copy is also kept there.
    const QString path = dir + b.name + QStringLiteral(".pdf");
    rpt::savePdf(b, path);
    if (const QByteArray keep = qgetenv("ANALYSIS_KEEP_PDF"); !keep.isEmpty())
        QFile::copy(path, QString::fromLocal8Bit(keep) + QLatin1Char('/') + b.name + QStringLiteral(".pdf"));
    return pdfText(path);
}

void expectTexts(const QString &text, const QStringList &expected)
{
    // Each expected fragment is checked on its own, and the failure message names the missing
    // fragment together with the full extracted text.
    for (const QString &e : expected)
        QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" missing from:\n") + text));
}

}  // namespace

class TestAnalysis : public QObject {
    Q_OBJECT
private slots:
    // An empty model still produces the framing records; with titles, one text cell per column
    // header comes between them.
    void exportEmptyWithTitles()
    {
        TestStore s;
        QSqlQueryModel m;
        // The two header names are set on the model, and the exporter writes them only when titles
        // are requested.
        m.setQuery(QStringLiteral("SELECT card_id, addup FROM member"), s.db());
        m.setHeaderData(0, Qt::Horizontal, QStringLiteral("卡号"));
        m.setHeaderData(1, Qt::Horizontal, QStringLiteral("积分"));
        TDS2Excel x(&m);
        QCOMPARE(exported(x, true), hex("0908 0800 0000 1000 0000 0000 4200 0200 a803"
                                        "0402 0c00 0000 0000 0000 0400 bfa8 bac5"
                                        "0402 0c00 0000 0100 0000 0400 bbfd b7d6"
                                        "0a00 0000"));
        // Without titles: the two framing records only.
        QCOMPARE(exported(x, false), hex("0908 0800 0000 1000 0000 0000 4200 0200 a803 0a00 0000"));
    }

    void exportCellKinds()
    {
        TestStore s;
        // One row per cell kind: a string, a NULL, the integers 1000 and -1, a status shown as
        // YesNo, and dates with and without a time of day.
        s.exec(QStringLiteral("INSERT INTO member(card_id,addup,buy_times,status,fromdate) VALUES"
                              "('A1',NULL,1000,1,'2012-03-05'),('B2',12.5,-1,0,'2012-03-05 08:30:00')"));
        QSqlQueryModel m;
        // ORDER BY card_id fixes A1 before B2, so the expected bytes list A1's cells first.
        m.setQuery(QStringLiteral("SELECT card_id, addup, buy_times, status, fromdate FROM member ORDER BY card_id"), s.db());
        TDS2Excel x(&m);
        // Only columns 3 and 4 get explicit kinds; the other columns are exported as their values
        // come from the model.
        x.setKind(3, TDS2Excel::Kind::YesNo);
        x.setKind(4, TDS2Excel::Kind::DateTime);
        QCOMPARE(exported(x, false),
                 hex("0908 0800 0000 1000 0000 0000 4200 0200 a803"
                     // A1 | empty (format 0x17) | 1000 packed as 4002 | True | date alone
                     "0402 0a00 0000 0000 0000 0200 4131"
                     "0102 0600 0000 0100 1700"
                     "7e02 0a00 0000 0200 0000 a20f 0000"
                     "0402 0c00 0000 0300 0000 0400 5472 7565"
                     "0402 1200 0000 0400 0000 0a00 3230 3132 2d30 332d 3035"
                     // B2 | 12.5 as a double | -1 packed | False | date and time
                     "0402 0a00 0100 0000 0000 0200 4232"
                     "0302 0e00 0100 0100 0000 0000 0000 0000 2940"
                     "7e02 0a00 0100 0200 0000 feff ffff"
                     "0402 0d00 0100 0300 0000 0500 4661 6c73 65"
                     "0402 1b00 0100 0400 0000 1300 3230 3132 2d30 332d 3035 2030 383a 3330 3a30 30"
                     "0a00 0000"));
    }

    void exportMoneyMemoAndFile()
    {
        TestStore s;
        // 备注 repeated 200 times plus "end" makes 403 characters, well past any short-text limit a
        // cell could impose.
        const QString memo = QStringLiteral("备注").repeated(200) + QStringLiteral("end");
        // The memo is bound as a parameter, so its length and characters reach the store
        // unchanged.
        Sql(s.db(), QStringLiteral("INSERT INTO member(card_id,remark) VALUES('C3',:r)")).bind(QStringLiteral(":r"), memo).exec();
        // receipt() comes from analysisfixture.h; the 1234.5 total it stores is what the money
        // export below reads from orderlist.
        receipt(s, "X1", "2012-03-05", "1234.5", "0", QStringLiteral("张三"));
        QSqlQueryModel m;
        m.setQuery(QStringLiteral("SELECT remark FROM member"), s.db());
        TDS2Excel x(&m);
        const QByteArray bytes = exported(x, false);
        // The whole memo in one text cell: 800 + 3 bytes of GBK.
        const QByteArray gbk = QByteArray("\xb1\xb8\xd7\xa2").repeated(200) + QByteArray("end");
        // Offset 18 skips the opening record, the first 18 bytes of every export above. Offset 30
        // adds the 12 bytes that come before a cell's text in those exports.
        QCOMPARE(bytes.mid(18, 4), hex("0402 2b03"));
        QCOMPARE(bytes.mid(30, gbk.size()), gbk);

        QSqlQueryModel money;
        money.setQuery(QStringLiteral("SELECT total_money FROM orderlist"), s.db());
        TDS2Excel y(&money);
        y.setKind(0, TDS2Excel::Kind::Money);
        const QString path = s.dir() + QStringLiteral("out.xls");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The 5000-byte file is written first so that, if SaveAs did not truncate, trailing x
        // bytes would follow the short export and the comparison would fail.
        old.write(QByteArray(5000, 'x'));  // an older, longer file is replaced whole
        old.close();
        y.SaveAs(path, false);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), hex("0908 0800 0000 1000 0000 0000 4200 0200 a803"
                                  "0302 0e00 0000 0000 0000 0000 0000 004a 9340"  // 1234.5
                                  "0a00 0000"));
        // A folder that does not exist: the file system's error reaches the caller.
        QVERIFY_THROWS_EXCEPTION(ExportError, y.SaveAs(s.dir() + QStringLiteral("no/such/x.xls"), true));
    }

    void spreadsheetProgramOpensExport()
    {
        // The export is read back by a real spreadsheet program when LibreOffice is installed;
        // otherwise the test is skipped.
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed");
        TestStore s;
        s.exec(QStringLiteral("INSERT INTO member(card_id,addup,buy_times,status) VALUES('A1',NULL,1000,1),('B2',12.5,7,0)"));
        QSqlQueryModel m;
        m.setQuery(QStringLiteral("SELECT card_id, addup, buy_times, status FROM member ORDER BY card_id"), s.db());
        m.setHeaderData(0, Qt::Horizontal, QStringLiteral("card"));
        m.setHeaderData(1, Qt::Horizontal, QStringLiteral("points"));
        m.setHeaderData(2, Qt::Horizontal, QStringLiteral("times"));
        m.setHeaderData(3, Qt::Horizontal, QStringLiteral("status"));
        TDS2Excel x(&m);
        x.setKind(3, TDS2Excel::Kind::YesNo);
        x.SaveAs(s.dir() + QStringLiteral("members.xls"), true);
        QProcess p;
        p.setWorkingDirectory(s.dir());
        // A private user profile in the test folder keeps the conversion away from the user's own
        // LibreOffice settings; --convert-to csv writes members.csv beside the .xls.
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + s.dir() + QStringLiteral("lo"),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                          QStringLiteral("--outdir"), s.dir(), s.dir() + QStringLiteral("members.xls")});
        // Waits up to 120 s for the headless conversion to finish.
        QVERIFY(p.waitForFinished(120000));
        QFile csv(s.dir() + QStringLiteral("members.csv"));
        // When no CSV appears, LibreOffice's standard error becomes the failure message.
        QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(p.readAllStandardError())));
        // Line ends are normalised, so the comparison holds whether the converter writes CRLF or
        // LF.
        const QString text = QString::fromUtf8(csv.readAll()).trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // A1's empty second field is its NULL points; the YesNo column reads back as True and
        // False.
        QCOMPARE(text, QStringLiteral("card,points,times,status\nA1,,1000,True\nB2,12.5,7,False"));
    }

    void dayReport()
    {
        TestStore s;
        // shop() fills the store with the fixture's receipts; every figure checked below, such as
        // 45.30 sold on 2012-03-05, comes from them.
        shop(s);
        const rpt::Built b = rpt::build(backdesk::dayReportFor(s.db(), day("2012-03-05")));
        // One day's receipts fit on a single page.
        QCOMPARE(b.pages.size(), 1);
        const QString text = builtPdfText(b, s.dir());
        expectTexts(text, {QStringLiteral("日统计报表"), QStringLiteral("2012-03-05"), QStringLiteral("流水号"),
                           QStringLiteral("销售员"), QStringLiteral("总价(元)"), QStringLiteral("成本(元)"),
                           QStringLiteral("利润(元)"), QStringLiteral("积分卡"), QStringLiteral("20305080001"),
                           QStringLiteral("￥31.00"), QStringLiteral("￥20.00"), QStringLiteral("￥11.00"),
                           QStringLiteral("M001"), QStringLiteral("条码：6901"), QStringLiteral("感冒灵颗粒"),
                           QStringLiteral("数量：2"), QStringLiteral("单位：盒"), QStringLiteral("售价：￥31.00"),
                           QStringLiteral("合计："), QStringLiteral("本日售出商品数量：7"),
                           QStringLiteral("本日销售额：￥45.30元"), QStringLiteral("毛利润：￥16.00元")});
        // Each receipt's lines come under its own row only, the 0.50 receipt
        // with its split unit, the deleted item without a name.
        const QStringList t = b.texts(0);
        // at() gives a text's position among the page's items in the order the report placed them,
        // so the comparisons below check nesting under each receipt row.
        const auto at = [&](const QString &x) { return t.indexOf(x); };
        QVERIFY(at(QStringLiteral("20305080001")) < at(QStringLiteral("条码：6901")));
        QVERIFY(at(QStringLiteral("条码：6901")) < at(QStringLiteral("20305090002")));
        QVERIFY(at(QStringLiteral("20305090002")) < at(QStringLiteral("单位：粒")));
        QVERIFY(at(QStringLiteral("单位：粒")) < at(QStringLiteral("20305100003")));
        // 条码：6902 appears on exactly two detail lines of the day.
        QCOMPARE(t.count(QStringLiteral("条码：6902")), 2);
        const int deleted = at(QStringLiteral("条码：6999"));
        QVERIFY(deleted > at(QStringLiteral("20305100003")));
        // The item right after the deleted good's barcode is an empty text, so the name slot stays
        // empty rather than being skipped.
        QCOMPARE(t.value(deleted + 1), QString());
        // Amounts below one yuan keep their leading zero: ￥0.50 and never ￥.50.
        QVERIFY(t.contains(QStringLiteral("￥.50")) == false);
        QVERIFY(t.contains(QStringLiteral("￥0.50")));

        // A day without receipts: title, heads and a zero summary.
        const rpt::Built empty = rpt::build(backdesk::dayReportFor(s.db(), day("2012-03-07")));
        expectTexts(builtPdfText(empty, s.dir()),
                    {QStringLiteral("日统计报表"), QStringLiteral("2012-03-07"), QStringLiteral("流水号"),
                     QStringLiteral("本日售出商品数量：0"), QStringLiteral("本日销售额：￥0.00元"),
                     QStringLiteral("毛利润：￥0.00元")});
    }

    void monthReports()
    {
        TestStore s;
        shop(s);
        // The range 1 to 31 March includes a day at ￥-15.50, which shows that such a day lowers
        // the month's sales total.
        const rpt::Built month = rpt::build(backdesk::yueReportFor(s.db(), day("2012-03-01"), day("2012-03-31")));
        expectTexts(builtPdfText(month, s.dir()),
                    {QStringLiteral("月统计报表"), QStringLiteral("2012年03月"), QStringLiteral("日期"),
                     QStringLiteral("销售额"), QStringLiteral("毛利润"), QStringLiteral("2012年03月05日"),
                     QStringLiteral("￥45.30"), QStringLiteral("￥16.00"), QStringLiteral("2012年03月06日"),
                     QStringLiteral("￥-15.50"), QStringLiteral("2012年03月31日"), QStringLiteral("合计："),
                     QStringLiteral("本月售出商品件数：17"), QStringLiteral("本月销售额：￥145.30元"),
                     QStringLiteral("毛利润：￥116.00元")});
        // Both bounds are inclusive and nothing spills over: 1 April and 29 February fall outside.
        QVERIFY(!month.texts(0).contains(QStringLiteral("2012年04月01日")));
        QVERIFY(!month.texts(0).contains(QStringLiteral("2012年02月29日")));

        // Two months: both in the title, one row per day with receipts.
        const rpt::Built two = rpt::build(backdesk::yueReportFor(s.db(), day("2012-02-15"), day("2012-04-14")));
        const QStringList t = two.texts(0);
        QVERIFY(t.contains(QStringLiteral("2012年02月-2012年04月")));
        // The anchored regex matches only full day cells, never the month title, so six day rows
        // are counted across February to April.
        QCOMPARE(t.filter(QRegularExpression(QStringLiteral("^2012年\\d\\d月\\d\\d日$"))).size(), 6);

        // Ranking: costless receipts and deleted goods drop out; split units
        // count with whole ones; the summary covers every receipt.
        const rpt::Built rank = rpt::build(backdesk::paihangReportFor(s.db(), day("2012-03-01"), day("2012-03-31")));
        expectTexts(builtPdfText(rank, s.dir()),
                    {QStringLiteral("月销售排行报表"), QStringLiteral("2012年03月"), QStringLiteral("货号"),
                     QStringLiteral("名称"), QStringLiteral("类别"), QStringLiteral("零售价"),
                     QStringLiteral("本月累计售出件数"), QStringLiteral("感冒灵颗粒"), QStringLiteral("感冒用药"),
                     QStringLiteral("￥15.50"), QStringLiteral("本月售出商品件数：5"),
                     QStringLiteral("销售额：￥145.30"), QStringLiteral("毛利润：￥116.00")});
        const QStringList r = rank.texts(0);
        // A01 must come before A02, because the ranking lists the best-selling items first.
        const int a01 = r.indexOf(QStringLiteral("A01")), a02 = r.indexOf(QStringLiteral("A02"));
        QVERIFY(a01 >= 0 && a02 > a01);
        // Four items after the goods number comes the units column, after name, class and price:
        // A01 sold 3 and A02 sold 2.
        QCOMPARE(r.value(a01 + 4), QStringLiteral("3"));
        QCOMPARE(r.value(a02 + 4), QStringLiteral("2"));
        QVERIFY(!r.contains(QStringLiteral("A03")));
    }

    // Rows of one read share their values; changing one changes no other.
    void rowsOfOneReadStayApart()
    {
        // dataRows takes the column names and then the values row after row, so four values over
        // two names make two rows.
        const Rows rows = dataRows({QStringLiteral("a"), QStringLiteral("b")}, {1, QStringLiteral("x"), 2, QStringLiteral("y")});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].value(QStringLiteral("b")).toString(), QStringLiteral("y"));
        QVERIFY(!rows[0].contains(QStringLiteral("c")));
        // insert on the copy both replaces a key the rows share and adds a new key; the checks
        // then read the copy first, then both originals.
        Row changed = rows[0];
        changed.insert(QStringLiteral("a"), 10);
        changed.insert(QStringLiteral("c"), 3);
        QCOMPARE(changed.value(QStringLiteral("a")).toInt(), 10);
        QCOMPARE(changed.value(QStringLiteral("b")).toString(), QStringLiteral("x"));
        QCOMPARE(changed.value(QStringLiteral("c")).toInt(), 3);
        QCOMPARE(rows[0].value(QStringLiteral("a")).toInt(), 1);
        QCOMPARE(rows[1].value(QStringLiteral("a")).toInt(), 2);
        QVERIFY(!rows[0].contains(QStringLiteral("c")));
        // A row can also be built directly from pairs; a key it lacks reads as a null QVariant.
        const Row own{{QStringLiteral("yue"), 3}, {QStringLiteral("sum1"), 5}};
        QCOMPARE(own.value(QStringLiteral("sum1")).toInt(), 5);
        QVERIFY(own.value(QStringLiteral("none")).isNull());
    }

    // The ranking's rows as "goods_no|name|class_name|price|units", sorted,
    // after checking them against the engine's own GROUP BY and their order.
    static QStringList rankingAsEngineWould(const QSqlDatabase &db, QDate from, QDate to)
    {
        // NULL is printed as ∅ so that it stays distinct from an empty string in the compared
        // lines, as in the |无货号||∅|1 and ∅|无货号|∅|∅|3 rows of rankingGroupsAsTheEngineWould.
        const auto text = [](const QVariant &v) { return v.isNull() ? QStringLiteral("∅") : v.toString(); };
        const auto line = [&](const QList<QVariant> &cells) {
            QStringList parts;
            for (const QVariant &c : cells)
                parts << text(c);
            return parts.join(QLatin1Char('|'));
        };
        QStringList got;
        for (const Row &r : rankingRows(db, from, to))
            got << line({r.value(QStringLiteral("goods_no")), r.value(QStringLiteral("name")), r.value(QStringLiteral("class_name")),
                         r.value(QStringLiteral("price")), r.value(QStringLiteral("sum3"))});
        // Best-selling first.
        for (int i = 1; i < got.size(); ++i) {
            // section(..., 4) is the fifth field, the units. An error text is returned in place of
            // the rows, so the caller's comparison fails and shows where the order broke.
            if (got[i - 1].section(QLatin1Char('|'), 4).toLongLong() < got[i].section(QLatin1Char('|'), 4).toLongLong())
                return {QStringLiteral("out of order at %1").arg(i)};
        }
        QStringList want;
        // The reference query keeps only receipts with total_cost>0 in the inclusive date range,
        // and coalesce turns a sum over only NULL amounts into 0.
        forEachRow(db,
                   QStringLiteral("SELECT goods_no,name,class_name,price,coalesce(sum(order_detail.amount),0) FROM "
                                  "(goods INNER JOIN order_detail ON goods.barcode = order_detail.barcode) "
                                  "INNER JOIN orderlist ON order_detail.order_id = orderlist.order_id "
                                  "WHERE total_cost>0 AND date>=? AND date<=? GROUP BY goods_no,name,class_name,price"),
                   {from, to}, [&](const RowView &r) { want << line({r.value(0), r.value(1), r.value(2), r.value(3), r.value(4)}); });
        // Both sides are sorted before comparing, because items tied on units may come in any
        // order.
        got.sort();
        want.sort();
        // A mismatch is returned as a text with both counts, so the caller's QCOMPARE shows them.
        if (got != want)
            return {QStringLiteral("%1 rows, the engine's %2").arg(got.size()).arg(want.size())};
        return got;
    }

    // A big shop's month: its rows are made in two halves at once.
    void rankingOfManyItems()
    {
        TestStore s;
        // Integer halving folds barcodes g1 to g24000 into items N0 to N12000: N0 holds only g1,
        // N12000 holds only g24000, and every other item holds two barcodes, which gives 12001
        // items.
        s.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<24000) "
                              "INSERT INTO goods(barcode,goods_no,name,class_name,price) "
                              "SELECT 'g'||i, 'N'||(i/2), '药品'||(i/2), '类'||((i/2)%7), 100*(i/2) FROM n"));
        s.exec(QStringLiteral("INSERT INTO orderlist(order_id,date,total_money,total_cost) VALUES('S1','2026-03-05',100,60)"));
        // Barcode gi sells i%5 units on receipt S1, whose cost of 60 keeps it in the ranking.
        s.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<24000) "
                              "INSERT INTO order_detail(order_id,barcode,amount) SELECT 'S1', 'g'||i, i%5 FROM n"));
        const QStringList got = rankingAsEngineWould(s.db(), QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(got.size(), 12001);  // two barcodes an item, but for the first and the last
        // N6000 is g12000 (12000%5 = 0 units) plus g12001 (1 unit), its class is 6000%7 = 1, and
        // its price is 100*6000.
        QVERIFY(got.contains(QStringLiteral("N6000|药品6000|类1|600000|1")));  // g12000 and g12001: 0 and 1
    }

    // The ranking adds up in the program; the engine's own GROUP BY over the
    // same receipts is the reference, on awkward goods and lines.
    void rankingGroupsAsTheEngineWould()
    {
        TestStore s;
        // Dropping this index allows the duplicate S1 receipt inserted below.
        s.exec(QStringLiteral("drop index ux_orderlist_id"));
        s.exec(QStringLiteral(
            "insert into goods(barcode,goods_no,name,class_name,price) values"
            "('b1','N1','感冒灵','感冒',1550),('b2','N1','感冒灵','感冒',1550),"  // two barcodes, one item
            "('b3','N1','感冒灵','感冒',1600),"                                 // another price
            "('b4',null,'无货号',null,null),('b5','','无货号','',null),"          // null and empty differ
            "('b6','N6','只退不卖','其他',100),('b7','N7','无数量','其他',200),('b8','N8','零','其他',300)"));
        // Z1 (cost 0), R1 (negative cost) and the second S1 (cost 0) fail total_cost>0; X1 and X2
        // fall just outside March.
        s.exec(QStringLiteral(
            "insert into orderlist(order_id,date,total_money,total_cost) values"
            "('S1','2026-03-01',100,60),('S2','2026-03-15',100,60),('S3','2026-03-31',100,60),"
            "('Z1','2026-03-10',0,0),('R1','2026-03-11',-100,-60),('S1','2026-03-20',50,0),"
            "('X1','2026-02-28',100,60),('X2','2026-04-01',100,60)"));
        s.exec(QStringLiteral(
            "insert into order_detail(order_id,barcode,amount) values"
            "('S1','b1',2),('S2','b2',3),('S3','b3',4),('S1','b4',1),('S2','b5',1),('S3','b4',2),"
            "('Z1','b6',5),('R1','b6',-1),('S2','b7',null),('S3','b8',1),('S3','b8',-1),"
            "('S2','gone',9),('S3',null,9),('X1','b1',100),('X2','b1',100)"));
        const QStringList got = rankingAsEngineWould(s.db(), QDate(2026, 3, 1), QDate(2026, 3, 31));
        // b1 (2) and b2 (3) merge into N1 at 1550 for 5; b3 at 1600 stays separate with 4. b4's
        // null goods_no sums 1+2=3 apart from b5's empty one with 1. b6 sells only on dropped
        // receipts, so it is absent. b7's NULL amount gives 0, and b8's +1 and -1 cancel to 0.
        // 'gone' and the NULL barcode match no goods.
        QCOMPARE(got, (QStringList{QStringLiteral("N1|感冒灵|感冒|1550|5"), QStringLiteral("N1|感冒灵|感冒|1600|4"),
                                   QStringLiteral("N7|无数量|其他|200|0"), QStringLiteral("N8|零|其他|300|0"),
                                   QStringLiteral("|无货号||∅|1"), QStringLiteral("∅|无货号|∅|∅|3")}));
        // A month with no receipts gives no ranking rows at all.
        QVERIFY(rankingRows(s.db(), QDate(2026, 5, 1), QDate(2026, 5, 31)).isEmpty());
    }

    void yearReport()
    {
        TestStore s;
        shop(s);
        const rpt::Built b = rpt::build(backdesk::nianReportFor(s.db(), 2012));
        expectTexts(builtPdfText(b, s.dir()),
                    {QStringLiteral("年统计报表"), QStringLiteral("2012年"), QStringLiteral("月份"),
                     QStringLiteral("2月"), QStringLiteral("￥5.00"), QStringLiteral("￥2.00"), QStringLiteral("3月"),
                     QStringLiteral("￥145.30"), QStringLiteral("￥116.00"), QStringLiteral("4月"),
                     QStringLiteral("月份销售额图表"), QStringLiteral("本年度共售出商品件数：19"),
                     QStringLiteral("年销售额：￥170.30元"), QStringLiteral("毛利润：￥126.00元")});
        // One bar per month with receipts.
        const rpt::Item *chart = nullptr;
        // The loop keeps the last chart item it finds on the first page.
        for (const rpt::Item &it : b.pages[0].items)
            if (it.kind == rpt::Item::Kind::Chart)
                chart = &it;
        QVERIFY(chart);
        QCOMPARE(chart->chartLabels, (QStringList{QStringLiteral("2月"), QStringLiteral("3月"), QStringLiteral("4月")}));
        // The bars use the fixture's yuan() amounts: 5 + 145.3 + 20 make the 170.30 year total
        // checked above.
        QCOMPARE(chart->chartValues, (QList<qint64>{yuan("5"), yuan("145.3"), yuan("20")}));
    }

    void yearEntries()
    {
        const QDate today = day("2012-06-01");
        // 本年度 resolves to the year of `today`; an entry in Chinese numerals or an empty entry
        // gives no year.
        QCOMPARE(yearOfEntry(QStringLiteral("本年度"), today), std::optional<int>(2012));
        QCOMPARE(yearOfEntry(QStringLiteral("2009"), today), std::optional<int>(2009));
        QCOMPARE(yearOfEntry(QStringLiteral("二〇〇九"), today), std::nullopt);
        QCOMPARE(yearOfEntry(QString(), today), std::nullopt);
    }

    void longReportRepeatsPageHeader()
    {
        // No store is used here: the day report's layout gets 60 made-up receipts, each with one
        // detail line, enough to need at least two pages.
        rpt::Report r = backdesk::dayReport();
        for (int i = 0; i < 60; ++i)
            r.master << rpt::Row{{QStringLiteral("order_id"), QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'))},
                                 {QStringLiteral("total_money"), yuan("1")}};
        r.detail = [](const rpt::Row &) { return rpt::Rows{{{QStringLiteral("barcode"), QStringLiteral("6901")}}}; };
        const rpt::Built b = rpt::build(r);
        QVERIFY(b.pages.size() >= 2);
        QStringList all;
        for (int p = 0; p < b.pages.size(); ++p) {
            const QStringList t = b.texts(p);
            // Every page repeats the column heads once, only the first page carries the title, and
            // each page shows its own number out of the total.
            QCOMPARE(t.count(QStringLiteral("流水号")), 1);
            QCOMPARE(t.contains(QStringLiteral("日统计报表")), p == 0);
            QVERIFY(t.contains(QStringLiteral("第%1页 共%2页").arg(p + 1).arg(b.pages.size())));
            for (const rpt::Item &it : b.pages[p].items)
                QVERIFY(it.rect.bottom() <= rpt::kPageHeight - 3);
            all << t;
        }
        // Every receipt once, in order, and the summary at the very end.
        QCOMPARE(all.filter(QRegularExpression(QStringLiteral("^R\\d{3}$"))).size(), 60);
        // 60 receipts of yuan("1") each give the ￥60.00 summary, which appears only on the last
        // page.
        QVERIFY(b.texts(int(b.pages.size()) - 1).contains(QStringLiteral("本日销售额：￥60.00元")));
        // The worksheet: title row, heads once, then the rows.
        QCOMPARE(b.sheet.value(0).value(0).toString(), QStringLiteral("日统计报表"));
        QCOMPARE(b.sheet.value(1).value(0).toString(), QStringLiteral("流水号"));
        QCOMPARE(b.sheet.value(2).value(0).toString(), QStringLiteral("R000"));
        // In the worksheet the money is a plain double, 1.0 for yuan("1"), not a formatted ￥ text.
        QCOMPARE(b.sheet.value(2).value(2), QVariant(1.0));
    }

    void lowStockReport()
    {
        TestStore s;
        shop(s);
        s.exec(QStringLiteral("UPDATE setting SET low_warning=NULL"));  // empty: 3
        const rpt::Built b = rpt::build(backdesk::kucunReportFor(s.db()));
        expectTexts(builtPdfText(b, s.dir()),
                    {QStringLiteral("低库存报表"), QStringLiteral("名称"), QStringLiteral("货号"), QStringLiteral("规格"),
                     QStringLiteral("进价"), QStringLiteral("库存数量"), QStringLiteral("感冒灵颗粒"),
                     QStringLiteral("10g*9袋"), QStringLiteral("￥10.00"), QStringLiteral("维生素C片")});
        const QStringList t = b.texts(0);
        // 阿莫西林胶囊 must stay off the low-stock list under this threshold.
        QVERIFY(!t.contains(QStringLiteral("阿莫西林胶囊")));
        // The value right after 合计： is the number of listed goods, here the two named above.
        QCOMPARE(t.value(t.indexOf(QStringLiteral("合计：")) + 1), QStringLiteral("2"));
    }
};

// QTEST_MAIN supplies main() and runs each private slot of TestAnalysis as a test.
QTEST_MAIN(TestAnalysis)
#include "tst_analysis.moc"
