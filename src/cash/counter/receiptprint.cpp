/*
 * Sends receipt files or the drawer pulse to the printer, either to a port through printerport or
 * through the helper library's OpenPrintForm. PrintReceiptFile and OpenCashDrawer choose the route
 * from PrinterSettings.viaHelper.
 */
#include "cash/counter/receiptprint.h"

#include "common/appdir.h"
#include "platform/printerport.h"

#include <QFile>
#include <QLibrary>

PrintOutcome PrintToPort(const QString &file, const QString &port, bool noPrinter)
{
    if (noPrinter)
        return PrintOutcome::Skipped;
    switch (printerport::printFile(port, file)) {
    case printerport::PrintResult::Printed: return PrintOutcome::Sent;
    case printerport::PrintResult::NoFile: return PrintOutcome::NoFile;
    // A port failure, and any result not listed here, falls through to PortFailed.
    case printerport::PrintResult::PortFailed: break;
    }
    return PrintOutcome::PortFailed;
}

QString helperLibraryPath()
{
#ifdef Q_OS_WIN
    return programDir() + QStringLiteral("printC.dll");
#else
    return programDir() + QStringLiteral("libprintC.so");
#endif
}

void PrintViaHelperLibrary(const QString &file)
{
    const QString path = helperLibraryPath();
    if (!QFile::exists(path))
        return;
    QLibrary lib(path);
    if (!lib.load())
        return;
    using OpenPrintFormFn = void (*)(const char *);
    if (auto fn = reinterpret_cast<OpenPrintFormFn>(lib.resolve("OpenPrintForm"))) {
        // The path goes in the file system's local 8-bit encoding, the form a C string argument
        // can carry.
        const QByteArray arg = QFile::encodeName(file);
        fn(arg.constData());
    }
    lib.unload();
}

PrintOutcome PrintReceiptFile(const QString &file, const PrinterSettings &settings)
{
    if (settings.viaHelper) {
        // The helper reports nothing back, so only a missing file can be detected; everything else
        // counts as Sent.
        if (!QFile::exists(file))
            return PrintOutcome::NoFile;
        PrintViaHelperLibrary(file);
        return PrintOutcome::Sent;
    }
    return PrintToPort(file, settings.port, settings.noPrinter);
}

PrintOutcome OpenCashDrawer(const PrinterSettings &settings)
{
    if (settings.viaHelper) {
        // The pulse is written to a file in appDir, truncated each time, because the helper takes
        // only a file path.
        const QString file = appDir() + QStringLiteral("drawer.bin");
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return PrintOutcome::PortFailed;
        f.write(printerport::drawerPulse());
        f.close();
        PrintViaHelperLibrary(file);
        return PrintOutcome::Sent;
    }
    return printerport::write(settings.port, printerport::drawerPulse()) ? PrintOutcome::Sent : PrintOutcome::PortFailed;
}
