// Collects the Qt messages (debug, warning, ...) logged while it lives
// instead of printing them; the previous handler comes back on destruction.
#ifndef MESSAGECATCHER_H
#define MESSAGECATCHER_H

#include <QStringList>
#include <QtGlobal>

class MessageCatcher
{
public:
    MessageCatcher();
    ~MessageCatcher();
    MessageCatcher(const MessageCatcher &) = delete;
    MessageCatcher &operator=(const MessageCatcher &) = delete;

    QStringList messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &msg);

    QtMessageHandler previousHandler = nullptr;
    MessageCatcher *previousCatcher = nullptr;
};

#endif
