/*
 * Checks the fixed-point Money type and the text helpers around it with Qt Test data-driven slots.
 * Each *_data slot fills a table of named rows, and the slot of the same name fetches those
 * columns row by row and compares results. The expected raw values show amounts held as a qint64
 * count of ten-thousandths of a yuan, so "12" parses to 120000. The cases cover parsing, reading
 * shown text back, rounding, arithmetic with a chosen rounding, overflow exceptions, display and
 * locale formatting, sale serials, and column-width cutting and padding for a double-byte
 * encoding.
 */
#include "common/ansitext.h"
#include "common/moneytext.h"
#include "store/money.h"

#include <QDateTime>
#include <limits>
#include <QTest>

// Lets Money be held in a QVariant, which Qt Test needs for any type used as a data column.
Q_DECLARE_METATYPE(Money)

static Money yuan(const char *text)
{
    return Money::parse(QString::fromLatin1(text)).value();
}

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        // "12.34" becomes 12.34 × 10000 = 123400, and a bare leading or trailing point is
        // accepted.
        QTest::newRow("whole") << "12" << true << qint64(120000);
        QTest::newRow("decimals") << "12.34" << true << qint64(123400);
        QTest::newRow("leading point") << ".5" << true << qint64(5000);
        QTest::newRow("trailing point") << "5." << true << qint64(50000);
        QTest::newRow("negative") << "-0.05" << true << qint64(-500);
        QTest::newRow("blanks") << " 7.125 " << true << qint64(71250);
        // Digits past the fourth decimal round half to even: 0.00005 is half a unit above an even
        // 0, so it gives 0; 0.00015 is 1.5 units, so it gives the even 2; 0.000051 is past half,
        // so it gives 1.
        QTest::newRow("fifth decimal half to even down") << "0.00005" << true << qint64(0);
        QTest::newRow("fifth decimal half to even up") << "0.00015" << true << qint64(2);
        QTest::newRow("past half") << "0.000051" << true << qint64(1);
        // The raw of 0 on failure rows only fills the column, because parse reads raw only when ok
        // is true.
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("sign alone") << "-" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        // Twenty nines times 10000 is about 1e24, far past the qint64 range, so parsing reports
        // failure.
        QTest::newRow("too large") << "99999999999999999999" << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        const auto m = Money::parse(text);
        QCOMPARE(m.has_value(), ok);
        if (ok)
            QCOMPARE(m->raw(), raw);
    }

    void moneyFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("raw");
        // Commas are removed wherever they sit, so "1,2" reads as 12 yuan, and ￥1,234.50 gives
        // 1234.50 × 10000 = 12345000.
        QTest::newRow("sign and thousands") << QStringLiteral("￥1,234.50") << qint64(12345000);
        QTest::newRow("comma inside") << "1,2" << qint64(120000);
        // Text that is not a number reads as zero instead of failing, so "abc" and "" cannot be
        // told apart from "0".
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("not a number") << "abc" << qint64(0);
        QTest::newRow("plain") << "0.5" << qint64(5000);
        // The sign leads every formatted amount: its first character goes.
        QTest::newRow("sign not first") << QStringLiteral("1￥2") << qint64(0);
        // A minus before the sign leaves text that is not a number, so a negative display string
        // reads back as zero.
        QTest::newRow("negative display") << QStringLiteral("-￥3.00") << qint64(0);
    }
    void moneyFromText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, raw);
        QCOMPARE(MoneyFromText(text).raw(), raw);
    }

    void rounding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("halfUp");
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QString>("both");
        QTest::newRow("12.34") << "12.34" << "12.30" << "12.00" << "12.00";
        QTest::newRow("12.35") << "12.35" << "12.40" << "12.00" << "12.00";
        QTest::newRow("12.90") << "12.90" << "12.90" << "12.00" << "12.00";
        // Rounding can carry into the yuan: 12.96 rounds to 13.00, which has no small change left
        // to drop, so the combined column keeps 13.00.
        QTest::newRow("12.96 carries") << "12.96" << "13.00" << "12.00" << "13.00";
        // (x + 0.005) lands exactly on a half tenth: to the even tenth.
        QTest::newRow("tie to even up") << "12.345" << "12.40" << "12.00" << "12.00";
        QTest::newRow("tie to even down") << "12.245" << "12.20" << "12.00" << "12.00";
        QTest::newRow("zero") << "0" << "0.00" << "0.00" << "0.00";
        // Half-up rounding to tenths moves -12.35 up to -12.30. Dropping small change cuts toward
        // zero, so -0.99 drops to 0.00, but after rounding to -1.00 it stays -1.00.
        QTest::newRow("negative") << "-12.35" << "-12.30" << "-12.00" << "-12.00";
        QTest::newRow("negative drop toward zero") << "-0.99" << "-1.00" << "0.00" << "-1.00";
    }
    void rounding()
    {
        QFETCH(QString, value);
        QFETCH(QString, halfUp);
        QFETCH(QString, dropped);
        QFETCH(QString, both);
        const Money m = Money::parse(value).value();
        QCOMPARE(m.roundHalfUpTenth().toPlain(2), halfUp);
        QCOMPARE(m.dropSmallChange().toPlain(2), dropped);
        QCOMPARE(m.roundHalfUpTenth().dropSmallChange().toPlain(2), both);
    }

    void arithmetic()
    {
        // 3 x 0.1 is exactly 0.3, and a percentage keeps the fourth decimal.
        QCOMPARE((yuan("0.1") * 3).raw(), yuan("0.3").raw());
        // 9.99 is raw 99900, and 99900 × 85 / 100 = 84915 exactly, so the fourth decimal survives.
        QCOMPARE(yuan("9.99").mulDiv(85, 100).raw(), qint64(84915));
        // 0.0005 is raw 5, and a tenth of it is 0.5 units. HalfEven gives 0, and for raw 15 (1.5
        // units) it gives 2.
        QCOMPARE(yuan("0.0005").mulDiv(1, 10, Money::Rounding::HalfEven).raw(), qint64(0));
        QCOMPARE(yuan("0.0015").mulDiv(1, 10, Money::Rounding::HalfEven).raw(), qint64(2));
        QCOMPARE(yuan("0.0005").mulDiv(1, 10, Money::Rounding::HalfUp).raw(), qint64(1));
        // HalfUp sends -0.5 units to -1, so on mulDiv it rounds ties away from zero.
        QCOMPARE(yuan("-0.0005").mulDiv(1, 10, Money::Rounding::HalfUp).raw(), qint64(-1));
        // Large sums do not overflow in the product.
        const Money big = Money::fromYuan(900000000000LL);
        QCOMPARE(big.mulDiv(10000, 10000).raw(), big.raw());
    }

    // Past 64 bits a sum or product throws instead of wrapping (a cost of
    // 9e14 yuan times 19 used to give a negative receivable).
    void overflowThrows()
    {
        // fromRaw takes the raw count as is, so these sit exactly at the ends of the qint64 range.
        const Money top = Money::fromRaw(std::numeric_limits<qint64>::max());
        const Money bottom = Money::fromRaw(std::numeric_limits<qint64>::min());
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, top + Money::fromRaw(1));
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, bottom - Money::fromRaw(1));
        // Negating the minimum has no positive counterpart in two's complement.
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, -bottom);
        // 9e14 yuan is raw 9e18, still in range, but times 19 it is not.
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, yuan("900000000000000") * 19);
        // 1e15 yuan times 10000 is 1e19, so the conversion itself throws.
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, Money::fromYuan(1000000000000000LL));
        // The result, max × 3 / 2, lies past the range.
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, top.mulDiv(3, 2));
        // The top raw ends in 807, which rounds half up to the next multiple of 1000, and that
        // multiple is past the maximum.
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, top.roundToStep(1000, Money::Rounding::HalfUp));
        Money sum = top;
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, sum += Money::fromRaw(1));
        QCOMPARE(sum, top);  // unchanged by the refused sum
        // What a typed box takes: up to 99,999,999.99 yuan either way.
        QVERIFY(yuan("99999999.99").isInputSized());
        QVERIFY(yuan("-99999999.99").isInputSized());
        QVERIFY(!yuan("100000000").isInputSized());
        QVERIFY(!yuan("-100000000").isInputSized());
    }

    void displayForms_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("yuan");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("hash");
        // The hash form drops the zero before the point, as in ￥.50 and -￥.26. In the signed forms
        // the minus comes before ￥.
        QTest::newRow("half yuan") << "0.5" << QStringLiteral("￥0.50") << "0.50" << QStringLiteral("￥.50");
        QTest::newRow("zero") << "0" << QStringLiteral("￥0.00") << "0.00" << QStringLiteral("￥.00");
        QTest::newRow("large") << "1234.5" << QStringLiteral("￥1234.50") << "1234.50" << QStringLiteral("￥1234.50");
        // Display rounds to cents with ties away from zero: 2.345 shows as 2.35 and -0.255 as
        // -0.26.
        QTest::newRow("third decimal rounds half up") << "2.345" << QStringLiteral("￥2.35") << "2.35" << QStringLiteral("￥2.35");
        QTest::newRow("negative") << "-3" << QStringLiteral("-￥3.00") << "-3.00" << QStringLiteral("-￥3.00");
        QTest::newRow("negative under a yuan") << "-0.255" << QStringLiteral("-￥0.26") << "-0.26" << QStringLiteral("-￥.26");
    }
    void displayForms()
    {
        QFETCH(QString, value);
        QFETCH(QString, yuan);
        QFETCH(QString, plain);
        QFETCH(QString, hash);
        const Money m = Money::parse(value).value();
        QCOMPARE(moneyYuan(m), yuan);
        QCOMPARE(moneyPlain(m), plain);
        QCOMPARE(moneyHash(m), hash);
        // What is shown reads back as the shown value (a leading minus is
        // not a number once the first character is dropped).
        if (m.raw() >= 0)
            QCOMPARE(MoneyFromText(moneyYuan(m)).raw(), m.toCents().raw());
    }

    void formatMoney()
    {
        const QLocale zh(QLocale::Chinese, QLocale::China);
        // The Chinese locale groups thousands with commas and rounds 1234567.891 to two decimals.
        QCOMPARE(FormatMoney(yuan("1234.5"), zh), QStringLiteral("￥1,234.50"));
        QCOMPARE(FormatMoney(yuan("0"), zh), QStringLiteral("￥0.00"));
        QCOMPARE(FormatMoney(yuan("1234567.891"), zh), QStringLiteral("￥1,234,567.89"));
        // Negative amounts take the locale's own negative pattern.
        QCOMPARE(FormatMoney(yuan("-5"), zh), QStringLiteral("(￥5.00)"));
        const QLocale de(QLocale::German, QLocale::Germany);
        // The German form uses its own separators, a trailing no-break space and the euro sign.
        QCOMPARE(FormatMoney(yuan("1234.5"), de), QStringLiteral("1.234,50\u00A0€"));
        // A system locale without a currency (C, POSIX) falls back to the Chinese form.
        QCOMPARE(FormatMoney(yuan("1234.5"), QLocale::c()), QStringLiteral("￥1,234.50"));
        QCOMPARE(FormatMoney(yuan("-5"), QLocale::c()), QStringLiteral("(￥5.00)"));
        // The default locale is shared by the whole process, so it is saved and restored around
        // the one-argument call. The expected ￥7.00 shows that this call reads the default.
        const QLocale before;
        QLocale::setDefault(QLocale::c());
        QCOMPARE(FormatMoney(yuan("7")), QStringLiteral("￥7.00"));
        QLocale::setDefault(before);
    }

    void saleSerial()
    {
        const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 4));
        // The serial is the last digit of the year followed by two digits each for month, day,
        // hour, minute and second: 6 03 07 09 05 04, which makes 11 characters.
        QCOMPARE(SaleSerial(t), QStringLiteral("60307090504"));
        QCOMPARE(SaleSerial(t).size(), 11);
    }

    void gbk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cutAt");
        QTest::addColumn<QString>("cut");
        // Width counts ASCII as 1 column and Chinese or fullwidth characters such as ￥ as 2.
        QTest::newRow("ascii") << "abc" << 3 << 2 << "ab";
        QTest::newRow("chinese") << QStringLiteral("感冒灵") << 6 << 4 << QStringLiteral("感冒");
        // A cut at 5 would split 灵, so that character is left out and 4 columns remain.
        QTest::newRow("split character left out") << QStringLiteral("感冒灵") << 6 << 5 << QStringLiteral("感冒");
        QTest::newRow("mixed") << QStringLiteral("a感b") << 4 << 2 << QStringLiteral("a");
        QTest::newRow("fullwidth sign") << QStringLiteral("￥1") << 3 << 3 << QStringLiteral("￥1");
        QTest::newRow("empty") << "" << 0 << 5 << "";
    }
    void gbk()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, cutAt);
        QFETCH(QString, cut);
        QCOMPARE(ansi::width(text), width);
        QCOMPARE(ansi::cut(text, cutAt), cut);
        // Padding fills up to 10 columns but never truncates, so the width is the larger of 10 and
        // the text width.
        QCOMPARE(ansi::width(ansi::padRight(text, 10)), std::max(10, width));
        QVERIFY(ansi::padLeft(text, 10).endsWith(text));
        // Encoding then decoding must give back the same text.
        QCOMPARE(ansi::decode(ansi::encode(text)), text);
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
