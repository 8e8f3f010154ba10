#pragma once

#include <QString>

// Sending receipt files to the printer: a parallel port through the
// printer-port layer, or the helper library libprintC.so (printC.dll on
// Windows) in the program folder, loaded at each use.
struct PrinterSettings {
    QString port;          // "LPT1".."LPT3"
    bool viaHelper = false;  // the printC flag
    bool noPrinter = false;  // dayin: "暂时不使用打印机"
};

enum class PrintOutcome { Sent, Skipped, PortFailed, NoFile };

// Copies the file to the port line by line. Skipped when dayin is on.
PrintOutcome PrintToPort(const QString &file, const QString &port, bool noPrinter);
// Hands the file's full path to OpenPrintForm of the helper library. A
// missing library or entry point prints nothing and says nothing.
void PrintViaHelperLibrary(const QString &file);
// The path checkout and reprint take: the helper library when the printC
// flag is on, else the port.
PrintOutcome PrintReceiptFile(const QString &file, const PrinterSettings &settings);
// The drawer pulse alone (Insert). dayin does not stop it. With the helper
// library in use the pulse goes through it, as the receipts do.
PrintOutcome OpenCashDrawer(const PrinterSettings &settings);

QString helperLibraryPath();

inline const QString kPrinterNotConnectedText = QStringLiteral("错误：打印机未连接好！");
inline const QString kReprintedText = QStringLiteral("已打印上一单小票");
inline const QString kNoLastReceiptText = QStringLiteral("找不到上一单小票，无法打印！");
