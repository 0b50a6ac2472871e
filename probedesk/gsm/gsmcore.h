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
// A view holding more characters than this drops its oldest half.
constexpr int GsmViewMaxChars = 512 * 1024;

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
// character split across polls.
QString gsmRecvText(const QByteArray &bytes, bool hex, QTextDecoder *decoder);
// Echo text of a command: GB18030 text before its first zero byte, or hex.
QString gsmEchoText(const QByteArray &bytes, bool hex);

// "\n[hh:mm:ss]" of the current time.
QString gsmStamp();

// Document text with paragraph breaks as LF and every other character kept.
QString gsmRawText(const QTextDocument *doc);

// Plain text at the end of a view, in the current block or as a new one.
void gsmInsertPlain(QTextEdit *edit, const QString &text, bool newBlock);
// Drops the oldest half of a view that grew beyond `maxChars`.
void gsmBoundView(QTextEdit *edit, int maxChars = GsmViewMaxChars);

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
