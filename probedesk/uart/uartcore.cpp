#include "uart/uartcore.h"

#include "textcodec.h"
#include "uihelpers.h"

UartPollState::Refresh UartPollState::idlePoll(qint64 received)
{
    ++idlePolls;
    if (idlePolls == 5 && received != shownReceived) {
        shownReceived = received;
        return Whole;
    }
    return None;
}

UartPollState::Refresh UartPollState::dataPoll()
{
    idlePolls = 0;
    if (++dataPolls > 10) {
        dataPolls = 0;
        return Tail;
    }
    return None;
}

void uartTrimBuffer(QByteArray &buffer)
{
    if (buffer.size() > UartTrimThreshold)
        buffer.remove(0, UartTrimAmount);
}

QString uartDisplayText(const QByteArray &bytes, bool hex)
{
    if (hex)
        return hex_dump(bytes);
    QByteArray copy = bytes;
    copy.replace('\0', ' ');
    return fromGb(copy);
}

QString uartEchoText(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return fromGb(end < 0 ? bytes : bytes.left(end));
}
