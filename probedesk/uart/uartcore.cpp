#include "uart/uartcore.h"

#include "textcodec.h"
#include "uihelpers.h"
#include "uart/uarthexview.h"

#include <QPlainTextEdit>
#include <QTextDocument>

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
    // One poll can bring megabytes after a busy spell: as many steps as it takes.
    int drop = 0;
    while (buffer.size() - drop > UartTrimThreshold)
        drop += UartTrimAmount;
    if (drop > 0)
        buffer.remove(0, drop);
}

QString uartDisplayText(const QByteArray &bytes, bool hex)
{
    if (hex)
        return hex_dump(bytes);
    QByteArray copy = bytes;
    copy.replace('\0', ' ');
    return fromGb(copy);
}

QString uartLastBlocks(const QString &text, int maxBlocks)
{
    if (maxBlocks <= 0)
        return text;
    const QChar *data = text.constData();
    int separators = 0;
    for (int i = text.size() - 1; i >= 0; --i) {
        const ushort c = data[i].unicode();
        int start = i;
        if (c == '\n') {
            if (i > 0 && data[i - 1] == QLatin1Char('\r'))
                start = i - 1;
        } else if (c != '\r' && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1) {
            continue;
        }
        if (++separators == maxBlocks)
            return text.mid(i + 1);
        i = start;
    }
    return text;
}

void uartShowBytes(QPlainTextEdit *edit, const QByteArray &bytes, bool hex)
{
    if (hex) {
        UartHexView::of(edit)->show(bytes);
        return;
    }
    // Undo is of no use in a read-only area; keeping it only costs memory.
    QTextDocument *doc = edit->document();
    if (edit->isReadOnly() && doc->isUndoRedoEnabled())
        doc->setUndoRedoEnabled(false);
    // Blocks beyond the maximum would be laid out only to be dropped again.
    edit->setPlainText(uartLastBlocks(uartDisplayText(bytes, false), edit->maximumBlockCount()));
    edit->moveCursor(QTextCursor::End);
}

QString uartEchoText(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return fromGb(end < 0 ? bytes : bytes.left(end));
}
