#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of the text-message window that do not depend on the gateway.
namespace sms {

// The installation's key file secret.key cannot be read or written.
inline const QString kSecretKeyFailedText =
    QStringLiteral("密钥文件 secret.key 已损坏或无法写入，短信账号没有保存。请检查程序文件夹的权限，或删除该文件后重新登录。");
inline const QString kPasswordUnreadableText =
    QStringLiteral("保存的短信账号密码无法读取（密钥文件 secret.key 已损坏或不是本机的），请重新输入密码后登录。");

// An active member with a mobile telephone, as the member list shows it.
struct MemberRow {
    QString cardId, name, tel, points, birthday, mtype, discount, buyTimes, remark;
};
// Active members whose telephone has 11 characters beginning with "1", in
// the store's order. Throws StoreError.
QList<MemberRow> members(const QSqlDatabase &db);

// Exactly 11 digits, the first "1", the second 3, 5 or 8.
bool isMobileNumber(const QString &number);
// The index of the first line that is not a mobile number, or -1.
int firstInvalidLine(const QStringList &lines);

// "还可以输入N个汉字": (120 − the text's GBK bytes) / 2, toward zero; below
// zero for a longer text.
int chineseCharsLeft(const QString &text);

// The result line of a sending for the gateway's status code; empty for a
// code the window does not know.
QString sendStatusText(int code);

// The account of the gateway service, the one row of dx. The password is
// kept sealed (common/sealedsecret.h); an older store's clear one still
// reads, and is sealed at the next save.
struct Account {
    QString user;
    QString password;
    bool passwordUnreadable = false;  // sealed with another installation's key
};
Account loadAccount(const QSqlDatabase &db);
void saveAccount(const QSqlDatabase &db, const QString &user, const QString &password);

// appDir + "dxinfo.txt", the log of sendings, newest first, in the shop's
// ANSI text with CR LF line ends.
QString logPath();
struct LogEntry {
    QDateTime when;
    QString account, text, status, sent, failed;
};
QStringList logEntryLines(const LogEntry &e);
// Puts the entry in front of the log; false when the file cannot be written.
bool prependLog(const LogEntry &e);
// The log's text; nothing when there is no readable file.
std::optional<QString> readLog();
bool clearLog();

}  // namespace sms
