// The plain INI files a shop edits by hand (cash.ini, backdesk.ini).
#include "cash/shell/cashini.h"
#include "common/appdir.h"
#include "common/inifile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Encodes text as GBK bytes, to plant files in that encoding.
QByteArray gbk(const QString &text)
{
    QStringEncoder enc("GBK");
    return enc.encode(text);
}

// Decodes GBK bytes back to text, so a written file can be checked as text.
QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder dec("GBK");
    return dec.decode(bytes);
}

// Writes bytes to path as they are; a failed open fails the current test.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Reads the whole file, or gives an empty array if it cannot be opened, so a comparison on a
// missing file fails instead of crashing.
QByteArray get(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TstIniFile : public QObject {
    Q_OBJECT
private slots:
    void backslashesKept()
    {
        TestStore s;
        // Backslashes in values are plain characters, not escapes, so Windows paths come back as
        // typed.
        put(CashIni::path(), "[cash]\r\ndatapath=C:\\shop\\db.mdb\r\npic=D:\\pics\\bg.bmp\r\n");
        const CashIni ini = CashIni::load();
        QCOMPARE(ini.datapath, u"C:\\shop\\db.mdb"_s);
        QCOMPARE(ini.pic, u"D:\\pics\\bg.bmp"_s);
        // Writing another key leaves them as they were, byte for byte.
        QVERIFY(CashIni::writeBool(u"opt1"_s, true));
        // writeBool stores true as 1, appended after the last key and using the file's CRLF line
        // ends.
        QCOMPARE(get(CashIni::path()),
                 QByteArray("[cash]\r\ndatapath=C:\\shop\\db.mdb\r\npic=D:\\pics\\bg.bmp\r\nopt1=1\r\n"));
        // A successful write shows no message.
        QVERIFY(s.msgs.shown.isEmpty());
    }

    void orderCommentsAndUnknownLinesKept()
    {
        TestStore s;
        // A hand-edited file: a comment, blanks around an equals sign, a # note, a line with no =,
        // a blank line, and a second section that also has dazheK.
        const QByteArray before = "; counter settings, edited by hand\n"
                                  "[cash]\n"
                                  "shuliangK = 106\n"
                                  "dazheK=109\n"
                                  "# a note\n"
                                  "this line means nothing\n"
                                  "jifenK=107\n"
                                  "\n"
                                  "[other]\n"
                                  "dazheK=1\n";
        put(CashIni::path(), before);
        // Reading takes dazheK from [cash] only and trims the blanks around shuliangK's value.
        QCOMPARE(CashIni::load().dazheK, u"109"_s);
        QCOMPARE(CashIni::load().shuliangK, u"106"_s);
        // shuliangK is written with its current value, so its line must stay byte for byte; color
        // is a new key.
        QVERIFY(CashIni::write({{u"dazheK"_s, u"120"_s}, {u"shuliangK"_s, u"106"_s}, {u"color"_s, u"40"_s}}));
        // The changed key keeps its place and its spelling; the new one goes
        // after the last key of the section; nothing else moves.
        QCOMPARE(get(CashIni::path()), QByteArray("; counter settings, edited by hand\n"
                                                  "[cash]\n"
                                                  "shuliangK = 106\n"
                                                  "dazheK=120\n"
                                                  "# a note\n"
                                                  "this line means nothing\n"
                                                  "jifenK=107\n"
                                                  "color=40\n"
                                                  "\n"
                                                  "[other]\n"
                                                  "dazheK=1\n"));
        QCOMPARE(CashIni::load().dazheK, u"120"_s);
        // [other] keeps its own dazheK=1, so keys are matched within their own section only.
        QCOMPARE(IniFile(CashIni::path()).value(u"other"_s, u"dazheK"_s, QString()), u"1"_s);
    }

    void gbkFileReadAndWrittenInGbk()
    {
        TestStore s;
        // CRLF text in GBK holding a comment, values, and a path with Chinese characters.
        const QString text = u"; 收银台设置\r\n[cash]\r\ndazhe=减\r\npic=C:\\图片\\背景.bmp\r\n"_s;
        put(CashIni::path(), gbk(text));
        IniFile f(CashIni::path());
        // The file has no BOM. Its bytes are read as GBK and its CRLF line ends are noticed, and
        // both are kept when writing.
        QCOMPARE(f.encoding(), IniFile::Encoding::Gbk);
        QVERIFY(f.crlf());
        const CashIni ini = CashIni::load();
        QCOMPARE(ini.dazhe, u"减"_s);
        QCOMPARE(ini.pic, u"C:\\图片\\背景.bmp"_s);
        // dazhe changes in place, and the new key jifen goes after pic; the whole file is written
        // back in GBK.
        QVERIFY(CashIni::write({{u"jifen"_s, u"加"_s}, {u"dazhe"_s, u"折"_s}}));
        const QByteArray after = get(CashIni::path());
        QCOMPARE(after, gbk(u"; 收银台设置\r\n[cash]\r\ndazhe=折\r\npic=C:\\图片\\背景.bmp\r\njifen=加\r\n"_s));
        QCOMPARE(fromGbk(after).count(u"收银台设置"_s), 1);
        QCOMPARE(CashIni::load().jifen, u"加"_s);
    }

    void utf8FileStaysUtf8()
    {
        TestStore s;
        // UTF-8 with a BOM is detected as Utf8, and the BOM and LF line ends stay on writing.
        put(CashIni::path(), "\xEF\xBB\xBF[cash]\ndazhe=" + u"减"_s.toUtf8() + "\n");
        QCOMPARE(IniFile(CashIni::path()).encoding(), IniFile::Encoding::Utf8);
        QCOMPARE(CashIni::load().dazhe, u"减"_s);
        QVERIFY(CashIni::writeText(u"jifen"_s, u"加"_s));
        QCOMPARE(get(CashIni::path()), "\xEF\xBB\xBF[cash]\ndazhe=" + u"减"_s.toUtf8() + "\njifen=" + u"加"_s.toUtf8() + "\n");
        // Without a BOM too.
        put(CashIni::path(), "[cash]\r\ndazhe=" + u"减"_s.toUtf8() + "\r\n");
        QCOMPARE(CashIni::load().dazhe, u"减"_s);
        QVERIFY(CashIni::writeText(u"dazhe"_s, u"折"_s));
        QCOMPARE(get(CashIni::path()), "[cash]\r\ndazhe=" + u"折"_s.toUtf8() + "\r\n");
    }

    void newFileAndNewSection()
    {
        TestStore s;
        QVERIFY(!QFile::exists(CashIni::path()));
        // With no file, writeInt creates one with a [cash] section and LF line ends.
        QVERIFY(CashIni::writeInt(u"bianju"_s, 5));
        QCOMPARE(get(CashIni::path()), QByteArray("[cash]\nbianju=5\n"));
        // A file of another section gains "[cash]" at its end, after a blank line.
        put(CashIni::path(), "[misc]\r\nx=1");
        QVERIFY(CashIni::writeInt(u"com"_s, 1));
        QCOMPARE(get(CashIni::path()), QByteArray("[misc]\r\nx=1\r\n\r\n[cash]\r\ncom=1\r\n"));
        // A file without a last line end keeps its other lines as they were.
        put(CashIni::path(), "[cash]\r\ncom=1");
        QVERIFY(CashIni::writeInt(u"print"_s, 2));
        QCOMPARE(get(CashIni::path()), QByteArray("[cash]\r\ncom=1\r\nprint=2\r\n"));
        // Writing print again replaces its line instead of adding a second one.
        QVERIFY(CashIni::writeInt(u"print"_s, 3));
        QCOMPARE(get(CashIni::path()), QByteArray("[cash]\r\ncom=1\r\nprint=3\r\n"));
    }

    void readsAsTheProfileFunctionsDo()
    {
        IniFile f;
        // Parses bytes without a file, to cover lookups of keys before any section, case,
        // duplicates, blanks, quotes, empty values, an empty key and an unclosed section line.
        f.parse("top=before any section\n"
                "[Cash]\n"
                "  DAZHEK =  120  \n"
                "dazhek=999\n"
                "pic=\"C:\\my shop\\bg.bmp\"\n"
                "name=' a '\n"
                "empty=\n"
                "=no key\n"
                "[cash2\n");
        // Keys before the first section are found under the empty section name.
        QCOMPARE(f.value(u""_s, u"top"_s, QString()), u"before any section"_s);
        QCOMPARE(f.value(u"cash"_s, u"dazheK"_s, QString()), u"120"_s);  // no case, first wins, blanks dropped
        // Double and single quotes are both removed on reading, and blanks inside them are kept.
        QCOMPARE(f.value(u"cash"_s, u"pic"_s, QString()), u"C:\\my shop\\bg.bmp"_s);
        QCOMPARE(f.value(u"cash"_s, u"name"_s, QString()), u" a "_s);
        // An empty value still counts as a value; the default is returned only for a missing key.
        QCOMPARE(f.value(u"cash"_s, u"empty"_s, u"default"_s), QString());
        QVERIFY(!f.contains(u"cash"_s, u"missing"_s));
        QVERIFY(!f.contains(u"cash2"_s, u"top"_s));
        // A quoted value stays quoted; blanks at the ends are kept by quotes.
        f.setValue(u"cash"_s, u"pic"_s, u"D:\\bg.bmp"_s);
        // setValue changes the first matching line and keeps its key spelling and leading blanks.
        // A value with blanks at its ends gets double quotes, and a value that was quoted stays
        // quoted.
        f.setValue(u"cash"_s, u"dazhek"_s, u" 7 "_s);
        // A line break would split the line, so it is written as a space. The new key goes after
        // empty=, the last key line, because =no key has no key.
        f.setValue(u"cash"_s, u"multi"_s, u"a\nb"_s);
        QCOMPARE(f.toBytes(), QByteArray("top=before any section\n"
                                         "[Cash]\n"
                                         "  DAZHEK =  \" 7 \"\n"
                                         "dazhek=999\n"
                                         "pic=\"D:\\bg.bmp\"\n"
                                         "name=' a '\n"
                                         "empty=\n"
                                         "multi=a b\n"
                                         "=no key\n"
                                         "[cash2\n"));
        // Reading the edited line gives back the blanks kept by the quotes.
        QCOMPARE(f.value(u"cash"_s, u"dazheK"_s, QString()), u" 7 "_s);
    }

    void failedWriteReportedInChinese()
    {
        TestStore s;
        // The program's folder is gone: nothing can be written there.
        setAppDir(s.dir() + u"gone/"_s);
        // With the program's folder missing, writeBool fails and shows one warning that names the
        // file in native separators.
        QVERIFY(!CashIni::writeBool(u"opt1"_s, true));
        QCOMPARE(s.msgs.shown.size(), 1);
        QCOMPARE(s.msgs.shown[0].kind, u"warn"_s);
        QVERIFY(s.msgs.last().startsWith(u"设置无法保存到文件 "_s));
        QVERIFY(s.msgs.last().contains(QDir::toNativeSeparators(s.dir() + u"gone/cash.ini"_s)));
        setAppDir(s.dir());

        // A settings file that cannot be read is not overwritten.
        QVERIFY(QDir(s.dir()).mkdir(u"cash.ini"_s));
        IniFile f(CashIni::path());
        QVERIFY(f.readFailed());
        f.setValue(u"cash"_s, u"opt1"_s, u"1"_s);
        QVERIFY(!f.save());
        // CashIni fails here as well, with a second warning, and the folder stays.
        QVERIFY(!CashIni::writeBool(u"opt1"_s, true));
        QCOMPARE(s.msgs.shown.size(), 2);
        QVERIFY(QFileInfo(CashIni::path()).isDir());
    }

    void replacedAtomically()
    {
        TestStore s;
        put(CashIni::path(), "[cash]\ncom=0\n");
        QVERIFY(CashIni::writeInt(u"com"_s, 1));
        // No temporary file is left beside it.
        const QStringList left = QDir(s.dir()).entryList({u"cash.ini*"_s}, QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{u"cash.ini"_s});
    }
};

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
