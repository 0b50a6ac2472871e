/*
 * Catchers nest: each one installs the shared handler and becomes current; its destructor restores
 * the previous handler and catcher, so messages reach the newest one.
 */
#include "messagecatcher.h"

namespace {
MessageCatcher *current = nullptr;
}

MessageCatcher::MessageCatcher()
    : previousCatcher(current)
{
    current = this;
    previousHandler = qInstallMessageHandler(handle);
}

MessageCatcher::~MessageCatcher()
{
    qInstallMessageHandler(previousHandler);
    current = previousCatcher;
}

void MessageCatcher::handle(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (current)
        current->messages.append(msg);
}
