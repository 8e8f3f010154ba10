/*
 * Reads and writes the counter's cash.ini through IniFile. load() reads every key in section
 * "cash", each with a fallback taken from the struct's own defaults or from appDir(), and clamps
 * com and bianju. loadForRun() then applies the print rule, which derives printerPort or forces
 * the USB receipt flags. The writers set only the given keys and save the file once, warning the
 * user when the save fails. KeyCodeFromText turns a stored key code back into a number.
 */
#include "cash/shell/cashini.h"

#include <algorithm>

#include "common/appdir.h"

#include "common/inifile.h"
#include "common/messages.h"

#include <QDir>

namespace {

const QString kSection = QStringLiteral("cash");

QString readText(const IniFile &f, const QString &name, const QString &def)
{
    return f.value(kSection, name, def);
}

// A missing key and text that is not a whole number both give def; surrounding blanks are ignored,
// so " 2 " reads as 2 and "two" reads as def.
int readInt(const IniFile &f, const QString &name, int def)
{
    const std::optional<QString> v = f.value(kSection, name);
    if (!v)
        return def;
    bool ok = false;
    const int n = v->trimmed().toInt(&ok);
    return ok ? n : def;
}

bool readBool(const IniFile &f, const QString &name)
{
    // Any non-zero number is true, so "2" is true while "yes" or an empty value is false.
    return readInt(f, name, 0) != 0;
}

}  // namespace

QString CashIni::path()
{
    return appDir() + QStringLiteral("cash.ini");
}

CashIni CashIni::load()
{
    // The file is opened once and every key below is read from this one snapshot.
    const IniFile s(path());
    CashIni c;
    // The default depends on where the program runs, so it is computed here rather than in the
    // struct.
    c.datapath = readText(s, QStringLiteral("datapath"), appDir() + QStringLiteral("db.mdb"));
    // Passing the member itself as the fallback keeps the struct's built-in default when the key
    // is absent.
    c.dazheK = readText(s, QStringLiteral("dazheK"), c.dazheK);
    c.jifenK = readText(s, QStringLiteral("jifenK"), c.jifenK);
    c.shuliangK = readText(s, QStringLiteral("shuliangK"), c.shuliangK);
    c.dazhe = readText(s, QStringLiteral("dazhe"), c.dazhe);
    c.jifen = readText(s, QStringLiteral("jifen"), c.jifen);
    c.shuliang = readText(s, QStringLiteral("shuliang"), c.shuliang);
    c.dayin = readBool(s, QStringLiteral("dayin"));
    c.guxian = readBool(s, QStringLiteral("guxian"));
    c.beijing = readBool(s, QStringLiteral("beijing"));
    c.printC = readBool(s, QStringLiteral("printC"));
    c.opt1 = readBool(s, QStringLiteral("opt1"));
    c.opt2 = readBool(s, QStringLiteral("opt2"));
    c.bigtitle = readBool(s, QStringLiteral("bigtitle"));
    // Out-of-range values (com=2147483647) are held to what the port and the
    // receipt can use.
    c.com = std::clamp(readInt(s, QStringLiteral("com"), 0), 0, 255);
    // print is not clamped; applyPrintRule leaves printerPort untouched for any value other than 0
    // to 3.
    c.print = readInt(s, QStringLiteral("print"), 0);
    // For example, bianju=99 becomes 30 and -1 becomes 0; a missing key gives 3.
    c.bianju = std::clamp(readInt(s, QStringLiteral("bianju"), 3), 0, 30);
    c.color = readInt(s, QStringLiteral("color"), 0);
    c.pic = readText(s, QStringLiteral("pic"), appDir() + QStringLiteral("bg.bmp"));
    return c;
}

CashIni CashIni::loadForRun()
{
    // load() alone never derives printerPort, so it stays empty until the print rule below runs.
    CashIni c = load();
    c.applyPrintRule();
    return c;
}

void CashIni::applyPrintRule()
{
    // Values 0 to 2 choose the parallel port. Value 3 sets no port but turns on printC and
    // bigtitle in memory only. Any other value changes nothing, so printerPort keeps whatever it
    // held before.
    switch (print) {
    case 0: printerPort = QStringLiteral("LPT1"); break;
    case 1: printerPort = QStringLiteral("LPT2"); break;
    case 2: printerPort = QStringLiteral("LPT3"); break;
    case 3:
        printC = true;
        bigtitle = true;
        break;
    default: break;
    }
}

// All pairs are set in one IniFile and saved once, so a dialog's changes land together or not at
// all. The warning shows the path with the platform's own separators.
bool CashIni::write(const Values &values)
{
    IniFile f(path());
    for (const auto &[name, value] : values)
        f.setValue(kSection, name, value);
    if (f.save())
        return true;
    messages().warn(kCashIniWriteFailedText.arg(QDir::toNativeSeparators(path())), QStringLiteral("提示"));
    return false;
}

bool CashIni::writeText(const QString &name, const QString &value)
{
    return write({{name, value}});
}

bool CashIni::writeBool(const QString &name, bool value)
{
    return writeText(name, boolText(value));
}

bool CashIni::writeInt(const QString &name, int value)
{
    return writeText(name, QString::number(value));
}

// Examples: "109" gives 109 and " 107 " gives 107, while "" or "abc" gives 254.
int KeyCodeFromText(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 254;
}
