#pragma once

#include <QString>

// Starting the counter with the user's desktop session: the per-user Run key
// value "cash register" on Windows, an XDG autostart entry on Linux
// ($XDG_CONFIG_HOME/autostart/cash-register.desktop).
namespace platform {

// The executable of the counter in this installation.
QString cashExecutablePath();
// Registers `program` to start at sign-in (replacing an older entry), or
// removes the entry. False when the entry cannot be written or removed.
bool setAutostart(bool on, const QString &program);
// The command the entry holds now; empty when there is none.
QString autostartCommand();
// Where the entry lives (a file on Linux, the registry key on Windows).
QString autostartLocation();

}  // namespace platform
