#pragma once

// The counter's start, in order: splash, title, store and sign-in, main
// window, birthday reminder, then the message loop.

#include <QString>

// Shown when the store file of the shop folder (no other one named in
// cash.ini) is not there at all: %1 the file, %2 the shop folder.
inline const QString kNoStoreText = QStringLiteral(
    "没有找到店铺数据库：%1\n\n请先从应用程序菜单启动“后台管理”新建店铺，"
    "后台管理会把数据库建在店铺文件夹 %2 中，然后再启动收银系统。");

// Opens the store named by cash.ini and signs the cashier in. False when the
// store cannot be opened (after the start-up error box) or nobody signed in;
// the program then ends without showing the counter.
bool DataModuleCreate();
// Closes the store; errors while closing are ignored.
void DataModuleDestroy();

// The whole program; returns its exit code.
int runCash();
