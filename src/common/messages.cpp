/*
 * Holds the single installed Messages pointer; messages() asserts that one is set, and
 * setMessages() stores the pointer without deleting the old one.
 */
#include "common/messages.h"

#include <QtGlobal>

namespace {
Messages *g_messages = nullptr;
}

Messages &messages()
{
    Q_ASSERT_X(g_messages, "messages", "no Messages installed");
    return *g_messages;
}

void setMessages(Messages *m)
{
    g_messages = m;
}
