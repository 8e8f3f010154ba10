#pragma once

#include <QList>
#include <QString>
#include <utility>

// The counter's own settings file, cash.ini beside the program, section
// "cash". A missing file or key gives the default; the file is created only
// when a dialog writes to it. Booleans are stored as "1"/"0" and any
// non-zero integer reads as true. The file is the plain INI file a shop edits
// by hand (IniFile): backslashes, key order, comments and its encoding stay.
struct CashIni {
    QString datapath;                 // default appDir() + "db.mdb"
    QString dazheK = QStringLiteral("109");     // whole-sale discount key (numeric-pad minus)
    QString jifenK = QStringLiteral("107");     // member card key (numeric-pad plus)
    QString shuliangK = QStringLiteral("106");  // quantity key (numeric-pad multiply)
    QString dazhe = QStringLiteral("-");        // names shown for those keys
    QString jifen = QStringLiteral("+");
    QString shuliang = QStringLiteral("*");
    bool dayin = false;     // receipts not sent to a printer
    bool guxian = false;    // customer pole display in use
    bool beijing = false;   // full-screen background window
    bool printC = false;    // receipts go to the printC helper library
    bool opt1 = false;      // round to one decimal, half up
    bool opt2 = false;      // drop the fraction of a yuan
    bool bigtitle = false;  // receipt title in double size
    int com = 0;            // 0 COM1, 1 COM2
    int print = 0;          // 0 LPT1, 1 LPT2, 2 LPT3, 3 USB through printC
    int bianju = 3;         // blank lines after a receipt
    int color = 0;          // hue offset 0..255
    QString pic;            // background picture, default appDir() + "bg.bmp"

    // Printer port the receipts go to: "LPT1".."LPT3"; left as it was for USB
    // and for values out of range.
    QString printerPort;

    static QString path();  // appDir() + "cash.ini"
    // Every key as the file holds it (the settings dialog shows these).
    static CashIni load();
    // The values the counter runs with: `print` 3 forces printC and bigtitle
    // for the run without touching the file.
    static CashIni loadForRun();
    void applyPrintRule();

    // Writers: only the keys a dialog changes ever land in the file, all of
    // one call in one replacement of the file. A write that fails is told to
    // the user (kCashIniWriteFailedText) and returns false.
    using Values = QList<std::pair<QString, QString>>;
    static bool write(const Values &values);
    static bool writeText(const QString &key, const QString &value);
    static bool writeBool(const QString &key, bool value);
    static bool writeInt(const QString &key, int value);
    static QString boolText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
};

// %1: the file's path.
inline const QString kCashIniWriteFailedText =
    QStringLiteral("设置无法保存到文件 %1。\n请检查该文件是否只读、文件夹是否可写、磁盘是否已满。");

// The decimal number in the text, or 254 when it is not a number.
int KeyCodeFromText(const QString &text);
