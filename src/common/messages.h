#pragma once

#include <QString>

// Every message box and question of both programs goes through this, so that
// windows can be driven by tests without blocking on a modal box.
class Messages {
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~Messages() = default;
    virtual void inform(const QString &text, const QString &caption = QStringLiteral("提示")) = 0;
    virtual void warn(const QString &text, const QString &caption = QStringLiteral("提示")) = 0;
    virtual bool askYesNo(const QString &text, const QString &caption = QStringLiteral("提示")) = 0;
    virtual Answer askYesNoCancel(const QString &text, const QString &caption = QStringLiteral("提示")) = 0;
};

// The program's one instance; the programs install the message-box one at
// start, tests install a scripted one.
Messages &messages();
void setMessages(Messages *m);
