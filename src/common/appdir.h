#pragma once

#include <QString>

// Two folders, each with a trailing separator.
//
// appDir(): the shop's folder, where every file of the shop lives (db.mdb,
// cash.ini, output.txt, held sales, backups, secret.key, ...). It is the
// program's own folder when that folder is writable and not an installed
// package's (a build folder or a copied folder keep working); otherwise
// $PHARMACY_SHOP_DIR when set (a shop that shares one folder), else
// $XDG_DATA_HOME/pharmacy (~/.local/share/pharmacy). Created on first use.
//
// programDir(): the folder of the running executable, for what is installed
// with the programs: plugins, help pages, the other program.
//
// Tests point both at a fresh temporary folder; an empty folder makes the
// next call find it again.
QString appDir();
void setAppDir(const QString &dir);

QString programDir();
void setProgramDir(const QString &dir);

// The file an installed package puts beside its programs: its folder is then
// never the shop's, even for a user who may write there.
inline const QString kInstalledMarker = QStringLiteral("INSTALLED");
