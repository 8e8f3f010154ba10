#pragma once

#include <QString>

// The SMS gateway library (libMDP.so / MDP.dll), bound once when the back
// office starts, and the process-wide connection to the gateway. Texts go to
// the library in the shop's ANSI text. Without the library every operation
// answers as an unreachable gateway would.
namespace sms {

// Binds the library in `folder` (the program's folder). False when it is
// missing or lacks an operation.
bool loadGateway(const QString &folder);
bool gatewayLoaded();

// Where the gateway service is: appDir + "MDP.ini", keys gateway/server
// (default 127.0.0.1) and gateway/port (default 9900).
struct GatewayAddress {
    QString server;
    int port = 9900;
};
GatewayAddress gatewayAddress();

// The connection of the whole program: handle 0 is no connection.
struct Connection {
    qint32 handle = 0;
    bool loggedIn = false;
};
Connection &connection();

constexpr qint32 kNoConnection = -1;

qint32 open(const QString &server, int port);
void setTimeout(qint32 handle, int milliseconds);
qint32 login(qint32 handle, const QString &user, const QString &password);
// The account balance as the gateway reports it (not yet divided by 10).
qint32 queryBalance(qint32 handle);
void modifyPassword(qint32 handle, const QString &password);
qint32 checkContent(qint32 handle, const QString &text);
QString lastErrorText(qint32 handle);

struct SendResult {
    qint32 code = kNoConnection;
    QString sent;    // numbers sent, one per line
    QString failed;  // numbers refused, one per line
};
// `numbers` one per line (CR LF). The answer buffers are twice the numbers'
// length, as the gateway expects.
SendResult massSend(qint32 handle, const QString &numbers, const QString &text);
void logout(qint32 handle);
void close(qint32 handle);

}  // namespace sms
