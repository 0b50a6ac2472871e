// GSM tab pieces that need no window: command bytes, UCS2 hex, display
// text, the help texts and the command queue.
#ifndef GSMCORE_H
#define GSMCORE_H

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QString>
#include <QTextCodec>
#include <QTimer>

#include <functional>
#include <memory>

class QTextDocument;
class QTextEdit;

// Pause between the commands of a sequence.
constexpr int GsmCommandPauseMs = 100;
// Bounds of the receive and echo views. Each view shows the newest part of
// what reached it, unbroken.
struct GsmViewBounds {
    // A view holding more characters than this drops its oldest half.
    int chars = 512 * 1024;
    // A last paragraph longer than this keeps its newest half alone: every
    // change lays out the whole paragraph again.
    int paragraph = 64 * 1024;
    // One append adds at most this many characters and line breaks (the
    // newest); the view then holds nothing older. Laying out costs about
    // the same per line and per few dozen characters.
    int addChars = 32 * 1024;
    int addBreaks = 1000;
};

constexpr char GsmCtrlZ = 0x1A;
constexpr char GsmEsc = 0x1B;

// Text up to its first U+0000.
QString gsmCutAtNul(const QString &text);
// Four hex digits per UTF-16 unit, up to the first U+0000.
QString gsmUcs2Hex(const QString &text, bool upper);

// The commands of a short message to `number`, in order; a text message
// goes by GSM text mode unless it holds a character above 0x7F, ctrl-Z or
// ESC before its first U+0000.
bool gsmSmsNeedsUcs2(const QString &message);
QList<QByteArray> gsmSmsCommands(const QString &number, const QString &message);

// "AT+CLPORT" and "AT+CIPSTART" for `proto` ("TCP" or "UDP").
QList<QByteArray> gsmConnectCommands(const QString &proto, int localPort,
                                     const QString &address, int serverPort);

// GPRS payload closed by ctrl-Z. Text: cut at U+0000, line breaks as CR LF.
// Hex: the parsed bytes as they are. False (and `out` empty) when the data
// holds 0x1A or 0x1B, which would end or cancel the send early.
bool gsmGprsPayload(const QString &text, bool hex, bool newLine, QByteArray *out);

// Receive view text of one poll; NUL shows as a blank. `decoder` carries a
// character split across polls. Only the last `maxChars` characters are
// made: older bytes of a long poll are stepped over, not decoded or dumped.
QString gsmRecvText(const QByteArray &bytes, bool hex, QTextDecoder *decoder,
                    int maxChars = GsmViewBounds().addChars);
// Echo text of a command: GB18030 text before its first zero byte, or hex;
// its last `maxChars` characters.
QString gsmEchoText(const QByteArray &bytes, bool hex,
                    int maxChars = GsmViewBounds().addChars);

// Start of the first GB18030 character at or after `from`, counting
// character lengths from `start`, where one begins.
int gsmGbCharStart(const QByteArray &bytes, int start, int from);

// "\n[hh:mm:ss]" of the current time.
QString gsmStamp();

// Document text with paragraph breaks as LF and every other character kept.
QString gsmRawText(const QTextDocument *doc);

// Plain text at the end of `doc`, in the last paragraph or as a new one,
// within `bounds`. What the document will not keep is dropped before the
// text goes in (its own change: the rest is only moved, not laid out again),
// and text it would not keep never goes in.
void gsmAppendBounded(QTextDocument *doc, const QString &text, bool newBlock,
                      const GsmViewBounds &bounds = GsmViewBounds());
// The same at the end of a view, which then shows its end.
void gsmInsertPlain(QTextEdit *edit, const QString &text, bool newBlock);

struct GsmHelp {
    QString title;
    QString example;
    QString detail;
};

enum class GsmHelpId {
    Cnum, Cops, Cpin, Csq, Cgmi, Cgmm, Cgsn, Ate1, Ate0, Ath, Ata, Atd, Atdl,
    Clip, Colp, Sms, Cpms, Cmgr
};
GsmHelp gsmHelp(GsmHelpId id);

// Runs steps one after another; a step with a pause lets the next one run
// that long after it. Steps added while others wait run after them.
class GsmQueue
{
public:
    struct Step {
        std::function<void()> run;
        int pauseAfterMs = 0;
        bool writes = true;   // dropped when the port closes
    };

    GsmQueue();
    ~GsmQueue();
    GsmQueue(const GsmQueue &) = delete;
    GsmQueue &operator=(const GsmQueue &) = delete;

    // Runs at once what needs no waiting when nothing is pending.
    void add(const QList<Step> &steps);
    // Forgets every step that writes to the port.
    void dropWrites();
    bool busy() const { return m_running || m_timer.isActive() || !m_steps.isEmpty(); }

private:
    void runDue();

    QQueue<Step> m_steps;
    QTimer m_timer;
    bool m_running = false;
};

#endif
