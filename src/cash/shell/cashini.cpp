#include "cash/shell/cashini.h"

#include "common/appdir.h"

#include <QSettings>

namespace {

QString key(const QString &name)
{
    return QStringLiteral("cash/") + name;
}

QString readText(const QSettings &s, const QString &name, const QString &def)
{
    return s.value(key(name), def).toString();
}

int readInt(const QSettings &s, const QString &name, int def)
{
    const QVariant v = s.value(key(name));
    if (!v.isValid())
        return def;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : def;
}

bool readBool(const QSettings &s, const QString &name)
{
    return readInt(s, name, 0) != 0;
}

}  // namespace

QString CashIni::path()
{
    return appDir() + QStringLiteral("cash.ini");
}

CashIni CashIni::load()
{
    const QSettings s(path(), QSettings::IniFormat);
    CashIni c;
    c.datapath = readText(s, QStringLiteral("datapath"), appDir() + QStringLiteral("db.mdb"));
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
    c.com = readInt(s, QStringLiteral("com"), 0);
    c.print = readInt(s, QStringLiteral("print"), 0);
    c.bianju = readInt(s, QStringLiteral("bianju"), 3);
    c.color = readInt(s, QStringLiteral("color"), 0);
    c.pic = readText(s, QStringLiteral("pic"), appDir() + QStringLiteral("bg.bmp"));
    return c;
}

CashIni CashIni::loadForRun()
{
    CashIni c = load();
    c.applyPrintRule();
    return c;
}

void CashIni::applyPrintRule()
{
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

void CashIni::writeText(const QString &name, const QString &value)
{
    QSettings s(path(), QSettings::IniFormat);
    s.setValue(key(name), value);
    s.sync();
}

void CashIni::writeBool(const QString &name, bool value)
{
    writeText(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void CashIni::writeInt(const QString &name, int value)
{
    writeText(name, QString::number(value));
}

int KeyCodeFromText(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 254;
}
