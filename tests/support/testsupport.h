#pragma once

#include "common/messages.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>

// Records every message and question; answers questions from a script
// (Yes when the script is empty).
class ScriptedMessages : public Messages {
public:
    struct Shown {
        QString kind;  // inform, warn, ask, ask3
        QString text;
        QString caption;
        QString details;  // warnDetails only
    };
    QList<Shown> shown;
    QList<Answer> answers;

    void inform(const QString &text, const QString &caption) override;
    void warn(const QString &text, const QString &caption) override;
    bool askYesNo(const QString &text, const QString &caption) override;
    Answer askYesNoCancel(const QString &text, const QString &caption) override;
    void warnDetails(const QString &text, const QString &details, const QString &caption) override;

    QStringList texts() const;
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }
};

// A fresh program folder (appDir) with a fresh store opened as the default
// connection; messages go to `msgs`. Administrator "admin" with the password
// "admin". The store is db.mdb in the folder, or, when the test runs against
// the test server (PHARMACY_TEST_PG holds its URI), a fresh schema of the
// test database.
// A libpq password file (PGPASSFILE) for as long as it lives; none when the
// lines are empty.
class ServerPasswords {
public:
    explicit ServerPasswords(const QByteArray &lines);
    ~ServerPasswords();

private:
    QTemporaryFile m_file;
};

class TestStore {
public:
    TestStore();
    ~TestStore();
    // Whether this run's stores live on the test server.
    static bool onServer();
    // The test server's URI for `schema` (search_path set to it).
    static QString serverLocation(const QString &schema);
    // Runs one statement on the test server's database outside any store.
    static void serverExec(const QString &statement);
    // The folder of the test server's socket (host=... of its URI).
    static QString serverDir();
    QString dir() const { return m_dir.path() + QLatin1Char('/'); }
    QString path() const { return dir() + QStringLiteral("db.mdb"); }
    // What store::open takes: path(), or the server URI.
    QString location() const { return m_location; }
    QSqlDatabase db() const;
    // From now on the store refuses, with `message`, each row that `when`
    // names ("BEFORE UPDATE ON goods"), or only those where `condition`
    // (on NEW) holds: a store failure in the middle of an action.
    void refuseRows(const QString &when, const QString &message, const QString &condition = {}) const;
    void stopRefusing(const QString &when) const;
    // Runs a statement, failing the test on error.
    void exec(const QString &statement) const;
    QVariant scalar(const QString &statement) const;
    // The first column of every row, as text joined by ",".
    QString joined(const QString &statement) const;
    ScriptedMessages msgs;

private:
    QTemporaryDir m_dir;
    QString m_location;
    QString m_schema;
};

// Skips a test that is about the store file itself (upgrade of older files,
// file permissions, the WAL journal) when stores live on the test server.
#define SKIP_ON_SERVER() \
    do { \
        if (TestStore::onServer()) \
            QSKIP("about the store file"); \
    } while (false)
