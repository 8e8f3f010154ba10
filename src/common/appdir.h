#pragma once

#include <QString>

// The folder of the running executable with a trailing separator: every file
// the programs keep without another folder lives there. Tests point it at a
// fresh temporary folder.
QString appDir();
void setAppDir(const QString &dir);
