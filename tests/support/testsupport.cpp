#include "support/testsupport.h"

#include "common/appdir.h"
#include "store/store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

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
    store::create(path(), opts);
    store::open(path());
}

TestStore::~TestStore()
{
    store::close();
    setMessages(nullptr);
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

QVariant TestStore::scalar(const QString &statement) const
{
    QSqlQuery q(db());
    if (!q.exec(statement) || !q.next())
        qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    return q.value(0);
}
