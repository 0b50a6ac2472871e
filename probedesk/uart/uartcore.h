// Receive-path rules of the serial terminal that need no window.
#ifndef UARTCORE_H
#define UARTCORE_H

#include <QByteArray>
#include <QString>

class QPlainTextEdit;

// When the receive area is rebuilt: every 11th poll with data shows the
// buffer's tail, the fifth idle poll in a row shows the whole buffer once
// when bytes came in since the last such refresh.
class UartPollState
{
public:
    enum Refresh { None, Tail, Whole };

    // `received` counts every byte received so far and is never reset.
    Refresh idlePoll(qint64 received);
    Refresh dataPoll();

private:
    int idlePolls = 0;
    int dataPolls = 0;
    qint64 shownReceived = 0;
};

constexpr int UartTrimThreshold = 0x100000; // more than 1 MiB held ...
constexpr int UartTrimAmount = 0x80000;     // ... drops the oldest 512 KiB
constexpr int UartTailBytes = 2000;
// Received bytes kept for the capture file while it is being opened (its
// dialogs let the polling go on); beyond this the port keeps them.
constexpr int UartCaptureHoldMax = 0x100000;

// While the buffer holds more than 1 MiB, drops its oldest 512 KiB.
void uartTrimBuffer(QByteArray &buffer);

// Receive-area text: hex dump, or GB18030 text with NUL shown as a blank.
QString uartDisplayText(const QByteArray &bytes, bool hex);

// The part of `text` that a document keeping at most `maxBlocks` blocks
// holds after the whole text was put in: its last `maxBlocks` paragraphs.
// Paragraphs end at "\r\n", "\n", "\r", U+2029, U+FDD0 and U+FDD1, as when
// plain text is put into a document. maxBlocks <= 0 keeps everything.
QString uartLastBlocks(const QString &text, int maxBlocks);

// Replaces the content of the receive area with `bytes` in the chosen form
// and puts the cursor at the end, scrolled into view. Only the blocks the
// area keeps are handed to it; the hex form is laid out by UartHexView.
void uartShowBytes(QPlainTextEdit *edit, const QByteArray &bytes, bool hex);

// Echo text of sent bytes: GB18030 text up to the first NUL.
QString uartEchoText(const QByteArray &bytes);

#endif
