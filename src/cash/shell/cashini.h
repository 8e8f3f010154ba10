#pragma once

#include <QString>
#include <QVariant>

// The counter's own settings file, cash.ini beside the program, section
// "cash". A missing file or key gives the default; the file is created only
// when a dialog writes to it. Booleans are stored as "1"/"0" and any
// non-zero integer reads as true.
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

    // Writers, one key at a time, so that nothing but the keys a dialog
    // changes ever lands in the file.
    static void writeText(const QString &key, const QString &value);
    static void writeBool(const QString &key, bool value);
    static void writeInt(const QString &key, int value);
};

// The decimal number in the text, or 254 when it is not a number.
int KeyCodeFromText(const QString &text);
