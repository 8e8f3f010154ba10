#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// The gateway simulator: accounts with balances, numbers it refuses, words
// it forbids in a text. Speaks the protocol of docs/sms-gateway.md.
class GatewaySim : public QObject {
    Q_OBJECT
public:
    struct Account {
        QString password;
        qint64 balance = 0;
    };
    QHash<QString, Account> accounts;
    QStringList refusedPrefixes;
    QStringList forbiddenWords;

    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }

private:
    struct Session {
        QString account;  // empty while not logged in
        QByteArray pending;
    };
    void onConnection();
    void onReadyRead(QTcpSocket *s);
    QByteArray answer(Session &session, const QList<QByteArray> &fields);

    QTcpServer m_server;
    QHash<QTcpSocket *, Session> m_sessions;
    qint64 m_sent = 0;
};
