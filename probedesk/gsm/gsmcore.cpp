/*
 * Builds GSM command bytes and display text without any window, and runs queued steps. The
 * builders for short messages, connections and GPRS payloads return byte arrays that the window
 * passes to GsmQueue. gsmRecvText and gsmEchoText turn port bytes into text, and gsmAppendBounded
 * places that text in a document within GsmViewBounds. GsmQueue runs its steps in order on the
 * calling thread. A single-shot timer resumes it after a step's pause, and `m_running` stops a
 * step that adds steps from running them inside itself.
 */
#include "gsm/gsmcore.h"

#include "hextext.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTime>

QString gsmCutAtNul(const QString &text)
{
    const int nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString gsmUcs2Hex(const QString &text, bool upper)
{
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const QString cut = gsmCutAtNul(text);
    // Exactly four digits per unit, so the buffer is sized once; a surrogate pair gives two
    // groups. For example, "Aé" in upper case gives "004100E9".
    QString out(cut.size() * 4, Qt::Uninitialized);
    QChar *p = out.data();
    for (const QChar c : cut) {
        const ushort u = c.unicode();
        for (int shift = 12; shift >= 0; shift -= 4)
            *p++ = QLatin1Char(digits[(u >> shift) & 0xF]);
    }
    return out;
}

bool gsmSmsNeedsUcs2(const QString &message)
{
    for (const QChar c : message) {
        const ushort u = c.unicode();
        // Characters after the first U+0000 are cut before sending, so they do not decide the
        // mode.
        if (u == 0)
            break;
        // Ctrl-Z or ESC in a text-mode message would end or cancel it, so such a message goes as
        // UCS2 hex.
        if (u > 0x7F || u == uchar(GsmCtrlZ) || u == uchar(GsmEsc))
            return true;
    }
    return false;
}

QList<QByteArray> gsmSmsCommands(const QString &number, const QString &message)
{
    if (!gsmSmsNeedsUcs2(message)) {
        // Text mode: the message and its ctrl-Z form one command.
        return {QByteArrayLiteral("AT+CSCS=\"GSM\"\r"), QByteArrayLiteral("AT+CMGF=1\r"),
                "AT+CMGS=\"" + toGb(number) + "\"\r",
                toGb(gsmCutAtNul(message)) + GsmCtrlZ};
    }
    // UCS2 mode: the number is also sent as hex, e.g. "10086" gives "00310030003000380036". Ctrl-Z
    // is a separate command, so gsm_run puts a pause before it.
    return {QByteArrayLiteral("AT+CSCS=\"UCS2\"\r"), QByteArrayLiteral("AT+CMGF=1\r"),
            QByteArrayLiteral("AT+CSMP=17,167,0,8\r"),
            "AT+CMGS=\"" + gsmUcs2Hex(number, false).toLatin1() + "\"\r",
            gsmUcs2Hex(message, false).toLatin1(), QByteArray(1, GsmCtrlZ)};
}

QList<QByteArray> gsmConnectCommands(const QString &proto, int localPort,
                                     const QString &address, int serverPort)
{
    const QByteArray p = toGb(proto);
    return {"AT+CLPORT=\"" + p + "\",\"" + QByteArray::number(localPort) + "\"\r",
            "AT+CIPSTART=\"" + p + "\",\"" + toGb(address) + "\",\""
                + QByteArray::number(serverPort) + "\"\r"};
}

bool gsmGprsPayload(const QString &text, bool hex, bool newLine, QByteArray *out)
{
    // `out` is cleared first, so it stays empty when the function returns false.
    out->clear();
    QByteArray bytes;
    if (hex) {
        bytes = HexToBytes(text);
        if (newLine)
            bytes += "\r\n";
    } else {
        QString t = gsmCutAtNul(text);
        if (newLine)
            t += QLatin1String("\r\n");
        // Each LF becomes CR LF, and then CR CR collapses to CR, so an existing CR LF stays as it
        // was: "a\r\nb" becomes "a\r\r\nb" and then "a\r\nb". The newline added above goes through
        // the same steps.
        t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        t.replace(QLatin1String("\r\r"), QLatin1String("\r"));
        bytes = toGb(t);
    }
    // The check runs on the final bytes, so hex input is rejected too.
    if (bytes.contains(GsmCtrlZ) || bytes.contains(GsmEsc))
        return false;
    *out = bytes + GsmCtrlZ;
    return true;
}

QString gsmRecvText(const QByteArray &bytes, bool hex, QTextDecoder *decoder, int maxChars)
{
    if (hex)
        return hex_dump(bytes.right(maxChars / 3));

    // A UTF-16 unit takes at most four bytes.
    const int budget = 4 * maxChars;
    int from = 0;
    if (bytes.size() > budget) {
        // Complete the character a former poll began (the decoder gives it
        // out once whole), then step over whole characters from there or
        // from a byte below 0x30 shortly before the cut, which is never
        // part of a longer character.
        int start = 0;
        // Up to four leading bytes go to the decoder one at a time, until it returns text and so
        // completes any character left from the previous poll. Zero bytes are fed as blanks, to
        // match the copy below.
        while (start < bytes.size() && start < 4) {
            const char b = bytes.at(start) == '\0' ? ' ' : bytes.at(start);
            ++start;
            if (!decoder->toUnicode(&b, 1).isEmpty())
                break;
        }
        // For example, 200000 bytes with a budget of 131072 give a cut at 68928. The scan goes
        // back from the cut by at most 64 KiB, looking for a byte below 0x30 to start from;
        // otherwise it starts where the loop above stopped.
        const int cut = bytes.size() - budget;
        const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
        for (int i = cut - 1; i >= qMax(start, cut - 64 * 1024); --i) {
            if (p[i] < 0x30) {
                start = i + 1;
                break;
            }
        }
        // Walks whole characters up to the cut, so decoding begins on a character boundary.
        from = gsmGbCharStart(bytes, start, cut);
    }
    QByteArray copy = bytes.mid(from);
    copy.replace('\0', ' ');
    // The decoder sees only the bytes from `from`, and tail_chars trims the result to `maxChars`.
    return tail_chars(decoder->toUnicode(copy), maxChars);
}

QString gsmEchoText(const QByteArray &bytes, bool hex, int maxChars)
{
    if (hex)
        return hex_dump(bytes.right(maxChars / 3));
    const int nul = bytes.indexOf('\0');
    return tail_chars(fromGb(nul < 0 ? bytes : bytes.left(nul)), maxChars);
}

int gsmGbCharStart(const QByteArray &bytes, int start, int from)
{
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    const int n = bytes.size();
    int i = start;
    while (i < from) {
        // Bytes below 0x81, and 0xFF, are single. Any other lead byte takes a digit second byte
        // for four bytes, or else two. For example, with 'A', B0 A1, 81 30 81 30 and `from` 2: i
        // goes 0, 1, 3 and 3 is returned.
        if (p[i] < 0x81 || p[i] == 0xFF)
            i += 1;
        else if (i + 1 < n && p[i + 1] >= 0x30 && p[i + 1] <= 0x39)
            i += 4;   // four-byte form: its second byte is a digit
        else
            i += 2;
    }
    // A final character may reach past the end, so the result is limited to the size.
    return qMin(i, n);
}

QString gsmStamp()
{
    // The stamp begins with a line break, so even when appended to the last paragraph it starts a
    // new line.
    return QTime::currentTime().toString(QStringLiteral("\n[hh:mm:ss]"));
}

QString gsmRawText(const QTextDocument *doc)
{
    QString text = doc->toRawText();
    // In raw text, paragraph breaks appear as U+2029; they become LF here.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void gsmAppendBounded(QTextDocument *doc, const QString &text, bool newBlock,
                      const GsmViewBounds &bounds)
{
    // Every paragraph break as the document makes it, one character each
    // (U+FDD0 and U+FDD1 are the document's frame marks).
    QString t = text;
    // CR LF becomes one LF before lone CRs are replaced, so "a\r\nb\rc" becomes "a\nb\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const ushort otherBreaks[] = {'\r', QChar::ParagraphSeparator, 0xFDD0, 0xFDD1};
    for (const ushort b : otherBreaks)
        t.replace(QChar(b), QLatin1Char('\n'));
    if (newBlock && !doc->isEmpty())
        t.prepend(QLatin1Char('\n'));

    // Only the newest part of a long text goes in, and nothing before it.
    bool whole = false;
    // Keeps at most the last `addChars` characters and the text after break number `addBreaks`,
    // counting from the end. For example, 40000 characters with 32768 allowed start at 7232. Any
    // trim makes the text replace the whole document.
    int from = qMax(0, t.size() - bounds.addChars);
    for (int i = t.size() - 1, breaks = 0; i >= from; --i) {
        if (t.at(i) == QLatin1Char('\n') && ++breaks > bounds.addBreaks) {
            from = i + 1;
            break;
        }
    }
    if (from > 0) {
        t = tail_chars(t, t.size() - from);
        whole = true;
    }

    // characterCount includes the document's final paragraph separator, hence the -1.
    const int count = whole ? 0 : doc->characterCount() - 1;
    const int lastBreak = t.lastIndexOf(QLatin1Char('\n'));
    // The length of the last paragraph after the append: the characters after the last break, or,
    // with no break, the text plus the current last block.
    const int lastParagraph = lastBreak >= 0
                                  ? t.size() - lastBreak - 1
                                  : t.size() + (whole ? 0 : doc->lastBlock().length() - 1);
    // Over `chars`, half is kept, e.g. 256K of 512K. A last paragraph over `paragraph` keeps at
    // most 32K.
    int keep = count + t.size();
    if (keep > bounds.chars)
        keep = bounds.chars / 2;
    if (lastParagraph > bounds.paragraph)
        keep = qMin(keep, bounds.paragraph / 2);
    const int drop = count + t.size() - keep;
    // When all the old text would go, the kept tail of the new text replaces everything; otherwise
    // only the oldest part of the document is cut.
    if (drop >= count) {
        whole = true;
        t = tail_chars(t, keep);
    } else if (drop > 0) {
        // A change of its own: what stays is moved, not laid out again.
        trim_document_front(doc, count - drop, count - drop);
    }

    // Replacing everything is one change, so the scroll bar stays.
    QTextCursor c(doc);
    c.beginEditBlock();
    c.movePosition(QTextCursor::End);
    if (whole)
        c.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
    c.insertText(t);
    c.endEditBlock();
}

void gsmInsertPlain(QTextEdit *edit, const QString &text, bool newBlock)
{
    gsmAppendBounded(edit->document(), text, newBlock);
    // Moving the cursor to the end keeps the newest text in sight.
    edit->moveCursor(QTextCursor::End);
}

GsmQueue::GsmQueue()
{
    m_timer.setSingleShot(true);
    // A precise timer keeps the pauses close to the milliseconds asked for.
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { runDue(); });
}

GsmQueue::~GsmQueue() = default;

void GsmQueue::add(const QList<Step> &steps)
{
    for (const Step &s : steps)
        m_steps.enqueue(s);
    // A run already under way, or a pause still pending, will reach the new steps later. A step
    // that calls add during runDue only enqueues, and the running loop picks the new steps up.
    if (!m_running && !m_timer.isActive())
        runDue();
}

void GsmQueue::dropWrites()
{
    QQueue<Step> kept;
    // Non-write steps, such as help display, are kept. A pending timer still fires and runs them.
    for (const Step &s : qAsConst(m_steps)) {
        if (!s.writes)
            kept.enqueue(s);
    }
    m_steps = kept;
}

void GsmQueue::runDue()
{
    // Runs queued steps until one has a pause, then starts the timer and stops; the timeout calls
    // back here to resume.
    if (m_running)
        return;
    m_running = true;
    while (!m_steps.isEmpty()) {
        const Step s = m_steps.dequeue();
        s.run();
        // A pause after the last queued step still holds back any steps added later, until the
        // timer fires.
        if (s.pauseAfterMs > 0) {
            m_timer.start(s.pauseAfterMs);
            break;
        }
    }
    m_running = false;
}
