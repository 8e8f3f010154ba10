#pragma once

#include "common/messages.h"

// Messages shown as modal message boxes over the active window.
class BoxMessages : public Messages {
public:
    void inform(const QString &text, const QString &caption) override;
    void warn(const QString &text, const QString &caption) override;
    bool askYesNo(const QString &text, const QString &caption) override;
    Answer askYesNoCancel(const QString &text, const QString &caption) override;
    void warnDetails(const QString &text, const QString &details, const QString &caption) override;
};
