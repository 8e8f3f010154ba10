#pragma once

#include <QString>

// Starting the counter with the user's desktop session: the per-user Run key
// value "cash register" on Windows, an XDG autostart entry on Linux
// ($XDG_CONFIG_HOME/autostart/cash-register.desktop), a copy of the
// installed menu entry when there is one.
namespace platform {

// The counter's menu entry as a package installs it.
inline const QString kCashDesktopEntry = QStringLiteral("pharmacy-cash.desktop");

// The executable of the counter in this installation.
QString cashExecutablePath();
// The installed menu entry of the counter when this is a package's
// installation (PREFIX/share/applications/pharmacy-cash.desktop beside
// PREFIX/lib/pharmacy); empty otherwise. On Linux the autostart entry is a
// copy of it.
QString installedEntryPath();
// Registers `program` to start at sign-in (replacing an older entry), or
// removes the entry. False when the entry cannot be written or removed.
bool setAutostart(bool on, const QString &program);
// The command the entry holds now; empty when there is none.
QString autostartCommand();
// Where the entry lives (a file on Linux, the registry key on Windows).
QString autostartLocation();

}  // namespace platform
