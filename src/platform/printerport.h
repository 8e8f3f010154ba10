#pragma once

#include <QByteArray>
#include <QString>

// The receipt printer's parallel port. The programs name a port "LPT1",
// "LPT2" or "LPT3"; this layer maps the name to a device file (Linux
// /dev/lp0../dev/lp2, Windows "LPT1:"). A shop with another device (a USB
// printer at /dev/usb/lp0) or a test sets PHARMACY_LPT1..3 in the environment
// or calls setDevicePath; cash.ini keeps only the port number.
namespace printerport {

// Empty for a name that is not LPT1..LPT3.
QString devicePath(const QString &port);
// An empty path drops the override.
void setDevicePath(const QString &port, const QString &path);

// Writes the bytes to the port as they are. A missing device is never
// created. False when the port is unknown, cannot be opened or refuses bytes.
bool write(const QString &port, const QByteArray &bytes);

enum class PrintResult { Printed, NoFile, PortFailed };
// Copies a text file to the port line by line, each line ending in CR LF
// (the form receipt printers expect whatever the file's own line ends are).
PrintResult printFile(const QString &port, const QString &filePath);

// ESC "p" 0 60 255: the pulse on drawer pin 0 that opens the cash drawer.
QByteArray drawerPulse();

}  // namespace printerport
