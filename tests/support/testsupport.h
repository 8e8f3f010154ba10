#pragma once

#include "common/messages.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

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

// A fresh program folder (appDir) with a fresh store db.mdb opened as the
// default connection; messages go to `msgs`. Administrator "admin" with the
// password "admin".
class TestStore {
public:
    TestStore();
    ~TestStore();
    QString dir() const { return m_dir.path() + QLatin1Char('/'); }
    QString path() const { return dir() + QStringLiteral("db.mdb"); }
    QSqlDatabase db() const;
    // Runs a statement, failing the test on error.
    void exec(const QString &statement) const;
    QVariant scalar(const QString &statement) const;
    ScriptedMessages msgs;

private:
    QTemporaryDir m_dir;
};
