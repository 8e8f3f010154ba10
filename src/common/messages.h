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
    // A warning whose technical cause (the engine's own text) is shown only
    // under "details"; the text itself is the Chinese message.
    virtual void warnDetails(const QString &text, const QString &details, const QString &caption = QStringLiteral("提示"))
    {
        Q_UNUSED(details);
        warn(text, caption);
    }
};

// The program's one instance; the programs install the message-box one at
// start, tests install a scripted one.
Messages &messages();
void setMessages(Messages *m);
