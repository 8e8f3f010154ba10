/*
 * Supplies the test doubles and fixtures. ScriptedMessages logs each message with its kind and
 * answers questions from a queue. TestStore builds a throwaway store, either a file in a temporary
 * folder or a fresh schema on the PostgreSQL server named by PHARMACY_TEST_PG. Its constructor
 * installs the folder and message sink before creating and opening the store, and its destructor
 * closes the store before dropping the schema. The statement helpers run on the store's connection
 * and end the whole run with qFatal on any error.
 */
#include "support/testsupport.h"

#include "common/appdir.h"
#include "store/store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QCoreApplication>
#include <QTest>
#include <libpq-fe.h>

void ScriptedMessages::inform(const QString &text, const QString &caption)
{
    shown.append({QStringLiteral("inform"), text, caption, QString()});
}

void ScriptedMessages::warn(const QString &text, const QString &caption)
{
    shown.append({QStringLiteral("warn"), text, caption, QString()});
}

void ScriptedMessages::warnDetails(const QString &text, const QString &details, const QString &caption)
{
    shown.append({QStringLiteral("warn"), text, caption, details});
}

bool ScriptedMessages::askYesNo(const QString &text, const QString &caption)
{
    shown.append({QStringLiteral("ask"), text, caption, QString()});
    // An empty script answers yes; otherwise answers are taken in order, and any scripted answer
    // other than Yes reads as false here.
    return answers.isEmpty() ? true : answers.takeFirst() == Answer::Yes;
}

Messages::Answer ScriptedMessages::askYesNoCancel(const QString &text, const QString &caption)
{
    shown.append({QStringLiteral("ask3"), text, caption, QString()});
    return answers.isEmpty() ? Answer::Yes : answers.takeFirst();
}

QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.text;
    return out;
}

bool TestStore::onServer()
{
    return !qEnvironmentVariableIsEmpty("PHARMACY_TEST_PG");
}

QString TestStore::serverLocation(const QString &schema)
{
    QString uri = qEnvironmentVariable("PHARMACY_TEST_PG");
    // A URI that already has a query part gets '&', otherwise '?'. %3D is an encoded '=', so the
    // server starts the session with search_path set to the schema.
    uri += uri.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return uri + QStringLiteral("options=-csearch_path%3D") + schema;
}

QString TestStore::serverDir()
{
    const QString uri = qEnvironmentVariable("PHARMACY_TEST_PG");
    // Takes the text after host= up to the next '&': for a URI ending in ?host=/tmp&port=5433 the
    // result is /tmp.
    return uri.mid(uri.indexOf(QStringLiteral("host=")) + 5).section(QLatin1Char('&'), 0, 0);
}

ServerPasswords::ServerPasswords(const QByteArray &lines)
{
    if (lines.isEmpty())
        return;
    if (!m_file.open() || m_file.write(lines) != lines.size())
        qFatal("no password file");
    m_file.close();
    // libpq ignores a password file others can read.
    m_file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qputenv("PGPASSFILE", QFile::encodeName(m_file.fileName()));
}

ServerPasswords::~ServerPasswords()
{
    qunsetenv("PGPASSFILE");
}

void TestStore::serverExec(const QString &statement)
{
    PGconn *c = PQconnectdb(qgetenv("PHARMACY_TEST_PG").constData());
    if (PQstatus(c) != CONNECTION_OK)
        qFatal("test server: %s", PQerrorMessage(c));
    // Keeps the server's notices, such as the ones DROP SCHEMA ... CASCADE sends for each dropped
    // object, out of the test output.
    PQclear(PQexec(c, "SET client_min_messages=warning"));
    PGresult *r = PQexec(c, statement.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    // The error text is copied before PQfinish frees the connection that owns it.
    const QByteArray err = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    if (!ok)
        qFatal("%s: %s", qPrintable(statement), err.constData());
}

TestStore::TestStore()
{
    if (!m_dir.isValid())
        qFatal("no temporary folder");
    setAppDir(dir());
    setProgramDir(dir());
    setMessages(&msgs);
    store::NewStore opts;
    opts.adminName = QStringLiteral("admin");
    opts.adminPassword = QStringLiteral("admin");
    if (onServer()) {
        // The counter is shared by every TestStore in the process, so two stores in one run get
        // distinct schemas such as t4321_1 and t4321_2.
        static int n = 0;
        m_schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
        serverExec(QStringLiteral("CREATE SCHEMA ") + m_schema);
        m_location = serverLocation(m_schema);
    } else {
        m_location = path();
    }
    // Creation comes first, then opening at the same location (file path or URI), so db() works
    // from here on.
    store::create(m_location, opts);
    store::open(m_location);
}

TestStore::~TestStore()
{
    store::close();
    setMessages(nullptr);
    // Only a server-backed store has a schema to drop; a file store goes away with the temporary
    // folder.
    if (!m_schema.isEmpty())
        serverExec(QStringLiteral("DROP SCHEMA ") + m_schema + QStringLiteral(" CASCADE"));
}

void TestStore::refuseRows(const QString &when, const QString &message, const QString &condition) const
{
    // Doubles each single quote so the message becomes one SQL string literal: it's becomes
    // 'it''s'.
    const QString quotedMessage = QLatin1Char('\'') + QString(message).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    if (!onServer()) {
        // SQLite form: `when` is spliced in as written, for example BEFORE UPDATE ON goods,
        // followed by an optional WHEN clause, and the trigger body aborts with the message.
        exec(QStringLiteral("CREATE TRIGGER refuse_rows %1%2 BEGIN SELECT RAISE(ABORT,%3); END")
                 .arg(when, condition.isEmpty() ? QString() : QStringLiteral(" WHEN ") + condition, quotedMessage));
        return;
    }
    // PostgreSQL needs a trigger function under the fixed name refuse_rows, so stopRefusing must
    // run before another refuseRows can create it again.
    exec(QStringLiteral("CREATE FUNCTION refuse_rows() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN RAISE EXCEPTION %1; END$$").arg(quotedMessage));
    exec(QStringLiteral("CREATE TRIGGER refuse_rows %1 FOR EACH ROW%2 EXECUTE FUNCTION refuse_rows()")
             .arg(when, condition.isEmpty() ? QString() : QStringLiteral(" WHEN (") + condition + QLatin1Char(')')));
}

void TestStore::stopRefusing(const QString &when) const
{
    if (!onServer()) {
        exec(QStringLiteral("DROP TRIGGER refuse_rows"));
        return;
    }
    // PostgreSQL's DROP TRIGGER needs the table, taken as the last word of `when`: BEFORE UPDATE
    // ON goods gives goods. The function is dropped after the trigger that uses it.
    exec(QStringLiteral("DROP TRIGGER refuse_rows ON ") + when.section(QLatin1Char(' '), -1));
    exec(QStringLiteral("DROP FUNCTION refuse_rows()"));
}

QSqlDatabase TestStore::db() const
{
    return store::db();
}

void TestStore::exec(const QString &statement) const
{
    QSqlQuery q(db());
    if (!q.exec(statement))
        qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
}

QString TestStore::joined(const QString &statement) const
{
    QStringList out;
    // Rows come through readRows on the store's connection; an empty result gives an empty string.
    for (const QVariantList &r : readRows(db(), statement))
        out << r.value(0).toString();
    return out.join(QLatin1Char(','));
}

QVariant TestStore::scalar(const QString &statement) const
{
    QSqlQuery q(db());
    // A statement that succeeds but yields no row is also fatal, so callers always get the first
    // column of the first row.
    if (!q.exec(statement) || !q.next())
        qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    return q.value(0);
}
