// smsgateway [--port N] [--account NAME:PASSWORD:BALANCE]... [--refuse PREFIX]...
//            [--forbid WORD]...
// Listens on 127.0.0.1 (port 9900 by default, 0 for any free one) and prints
// "listening on PORT" when ready.
#include "gatewaysim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("SMS gateway simulator (loopback only)"));
    cli.addHelpOption();
    // The value is read with toUInt and cast to quint16. 0 lets the system pick a free port, which
    // sim.port() reports afterwards.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port, 0 for any"), QStringLiteral("N"),
                                  QStringLiteral("9900"));
    const QCommandLineOption account(QStringLiteral("account"), QStringLiteral("an account"),
                                     QStringLiteral("NAME:PASSWORD:BALANCE"));
    const QCommandLineOption refuse(QStringLiteral("refuse"), QStringLiteral("refuse numbers starting so"), QStringLiteral("PREFIX"));
    const QCommandLineOption forbid(QStringLiteral("forbid"), QStringLiteral("a word refused in texts"), QStringLiteral("WORD"));
    cli.addOptions({port, account, refuse, forbid});
    cli.process(app);

    GatewaySim sim;
    // --account may be given many times. The value is split on ':', so a password containing ':'
    // gives more than three parts and ends the program with 2.
    for (const QString &a : cli.values(account)) {
        const QStringList parts = a.split(QLatin1Char(':'));
        if (parts.size() != 3) {
            QTextStream(stderr) << "bad --account " << a << '\n';
            return 2;
        }
        // A balance that is not a number becomes 0, and a repeated name replaces the earlier
        // account.
        sim.accounts.insert(parts[0], {parts[1], parts[2].toLongLong()});
    }
    sim.refusedPrefixes = cli.values(refuse);
    sim.forbiddenWords = cli.values(forbid);
    if (!sim.listen(quint16(cli.value(port).toUInt()))) {
        QTextStream(stderr) << "cannot listen on port " << cli.value(port) << '\n';
        return 1;
    }
    // Qt::endl flushes, so a script waiting for this line learns the real port, even when 0 was
    // asked for.
    QTextStream(stdout) << "listening on " << sim.port() << Qt::endl;
    return app.exec();
}
