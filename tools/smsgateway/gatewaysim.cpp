/*
 * A loopback TCP server that answers a line-based text protocol. Each connection gets a Session
 * keyed by its socket. Incoming bytes are buffered until a newline, then split on spaces,
 * percent-decoded and passed to answer, and its reply line is written back. Each reply is a
 * numeric code and a description, then any extra fields. Login state is kept per session, while
 * the accounts, their balances and the sent counter are shared by every connection.
 */
#include "gatewaysim.h"

#include "common/ansitext.h"

#include <QRegularExpression>
#include <QTcpSocket>

namespace {

// Status codes the window knows, and the simulator's own.
constexpr int kSent = 0;
constexpr int kEmpty = -2;
constexpr int kDataError = 7001;
constexpr int kRefused = 7061;
constexpr int kNoText = 7002;
constexpr int kForbidden = 7005;
constexpr int kBadLogin = 1001;
constexpr int kNotLoggedIn = 1002;
constexpr int kUnknown = 9999;

// Every token is percent-encoded, so a field that holds spaces or newlines stays one
// space-separated token. An example is the "\r\n"-joined number lists of SEND. An empty
// description still leaves the separator, so a plain success is "0 \n".
QByteArray line(int code, const QString &description, const QList<QByteArray> &fields = {})
{
    QByteArray out = QByteArray::number(code) + ' ' + ansi::encode(description).toPercentEncoding();
    for (const QByteArray &f : fields)
        out += ' ' + f.toPercentEncoding();
    return out + '\n';
}

}  // namespace

bool GatewaySim::listen(quint16 port)
{
    connect(&m_server, &QTcpServer::newConnection, this, &GatewaySim::onConnection);
    return m_server.listen(QHostAddress::LocalHost, port);
}

void GatewaySim::onConnection()
{
    // The loop drains every pending connection, because one newConnection signal can stand for
    // several.
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
        m_sessions.insert(s, Session{});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        // deleteLater is used, not delete, because the socket is still inside its own disconnected
        // emission.
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            m_sessions.remove(s);
            s->deleteLater();
        });
    }
}

void GatewaySim::onReadyRead(QTcpSocket *s)
{
    auto it = m_sessions.find(s);
    if (it == m_sessions.end())
        return;
    // A read may carry half a request or several, so bytes wait in pending and only complete lines
    // are consumed.
    it->pending += s->readAll();
    qsizetype nl;
    while ((nl = it->pending.indexOf('\n')) >= 0) {
        QByteArray request = it->pending.left(nl);
        it->pending.remove(0, nl + 1);
        // The CR is chopped so that clients ending lines with CRLF are understood too.
        if (request.endsWith('\r'))
            request.chop(1);
        QList<QByteArray> fields = request.split(' ');
        for (QByteArray &f : fields)
            f = QByteArray::fromPercentEncoding(f);
        s->write(answer(*it, fields));
    }
}

QByteArray GatewaySim::answer(Session &session, const QList<QByteArray> &fields)
{
    const QByteArray verb = fields.value(0);
    auto arg = [&](int i) { return ansi::decode(fields.value(i)); };
    auto forbiddenIn = [&](const QString &text) -> QString {
        for (const QString &w : forbiddenWords) {
            if (text.contains(w))
                return w;
        }
        return {};
    };

    // LOGIN and CHECK need no session. A wrong name or password gives 1001 and leaves the session
    // as it was.
    if (verb == "LOGIN") {
        const auto acc = accounts.constFind(arg(1));
        if (acc == accounts.constEnd() || acc->password != arg(2))
            return line(kBadLogin, QStringLiteral("用户名或密码错误"));
        session.account = arg(1);
        return line(kSent, {});
    }
    if (verb == "CHECK") {
        const QString text = arg(1).trimmed();
        if (text.isEmpty())
            return line(kNoText, QStringLiteral("短信内容为空"));
        if (const QString w = forbiddenIn(text); !w.isEmpty())
            return line(kForbidden, QStringLiteral("短信内容含有非法字符：") + w);
        return line(kSent, {});
    }
    // STATS reports the open connections and the texts sent by all accounts since start.
    if (verb == "STATS")
        return line(kSent, {}, {QByteArray::number(m_sessions.size()), QByteArray::number(m_sent)});
    if (verb == "LOGOUT") {
        session.account.clear();
        return line(kSent, {});
    }
    // Before login, BALANCE, PASSWD and SEND get 1002, and any other verb gets 9999.
    if (session.account.isEmpty())
        return line(verb == "BALANCE" || verb == "PASSWD" || verb == "SEND" ? kNotLoggedIn : kUnknown,
                    verb == "BALANCE" || verb == "PASSWD" || verb == "SEND" ? QStringLiteral("未登录") : QStringLiteral("未知命令"));
    // This is a reference into the shared table, so balance and password changes are seen by every
    // session using the account.
    Account &acc = accounts[session.account];
    if (verb == "BALANCE")
        return line(kSent, {}, {QByteArray::number(acc.balance)});
    if (verb == "PASSWD") {
        acc.password = arg(1);
        return line(kSent, {});
    }
    if (verb == "SEND") {
        const QString numbers = arg(1);
        const QString text = arg(2).trimmed();
        if (numbers.trimmed().isEmpty() || text.isEmpty())
            return line(kEmpty, QStringLiteral("号码为空或发送内容为空"));
        if (!forbiddenIn(text).isEmpty())
            return line(kDataError, QStringLiteral("数据校验错误"));
        // Numbers come one per line in the first field, and each must be 11 digits beginning with
        // 1.
        static const QRegularExpression mobile(QStringLiteral("^1[0-9]{10}$"));
        QByteArray sent, failed;
        for (QString n : numbers.split(QLatin1Char('\n'))) {
            n = n.trimmed();
            if (n.isEmpty())
                continue;
            // Each accepted number costs 10. Take a balance of 25 and three valid numbers: two are
            // sent (25→15→5) and the third is refused, because 5 < 10.
            bool refused = !mobile.match(n).hasMatch() || acc.balance < 10;
            for (const QString &p : refusedPrefixes)
                refused = refused || n.startsWith(p);
            if (refused) {
                failed += n.toLatin1() + "\r\n";
            } else {
                acc.balance -= 10;
                ++m_sent;
                sent += n.toLatin1() + "\r\n";
            }
        }
        // A partial refusal still charges for the numbers sent and returns both lists with code
        // 7061.
        if (!failed.isEmpty())
            return line(kRefused, QStringLiteral("部分号码被拒绝"), {sent, failed});
        return line(kSent, {}, {sent, failed});
    }
    return line(kUnknown, QStringLiteral("未知命令"));
}
