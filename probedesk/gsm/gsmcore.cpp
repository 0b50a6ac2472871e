#include "gsm/gsmcore.h"

#include "hextext.h"
#include "textcodec.h"
#include "uihelpers.h"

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
    const QString cut = gsmCutAtNul(text);
    QString out;
    out.reserve(cut.size() * 4);
    for (const QChar c : cut)
        out += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return upper ? out.toUpper() : out;
}

bool gsmSmsNeedsUcs2(const QString &message)
{
    for (const QChar c : message) {
        const ushort u = c.unicode();
        if (u == 0)
            break;
        if (u > 0x7F || u == uchar(GsmCtrlZ) || u == uchar(GsmEsc))
            return true;
    }
    return false;
}

QList<QByteArray> gsmSmsCommands(const QString &number, const QString &message)
{
    if (!gsmSmsNeedsUcs2(message)) {
        return {QByteArrayLiteral("AT+CSCS=\"GSM\"\r"), QByteArrayLiteral("AT+CMGF=1\r"),
                "AT+CMGS=\"" + toGb(number) + "\"\r",
                toGb(gsmCutAtNul(message)) + GsmCtrlZ};
    }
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
        t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        t.replace(QLatin1String("\r\r"), QLatin1String("\r"));
        bytes = toGb(t);
    }
    if (bytes.contains(GsmCtrlZ) || bytes.contains(GsmEsc))
        return false;
    *out = bytes + GsmCtrlZ;
    return true;
}

QString gsmRecvText(const QByteArray &bytes, bool hex, QTextDecoder *decoder)
{
    if (hex)
        return hex_dump(bytes);
    QByteArray copy = bytes;
    copy.replace('\0', ' ');
    return decoder->toUnicode(copy);
}

QString gsmEchoText(const QByteArray &bytes, bool hex)
{
    if (hex)
        return hex_dump(bytes);
    const int nul = bytes.indexOf('\0');
    return fromGb(nul < 0 ? bytes : bytes.left(nul));
}

QString gsmStamp()
{
    return QTime::currentTime().toString(QStringLiteral("\n[hh:mm:ss]"));
}

QString gsmRawText(const QTextDocument *doc)
{
    QString text = doc->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void gsmInsertPlain(QTextEdit *edit, const QString &text, bool newBlock)
{
    QTextDocument *doc = edit->document();
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    if (newBlock && !doc->isEmpty())
        c.insertBlock();
    c.insertText(text);
    edit->moveCursor(QTextCursor::End);
}

void gsmBoundView(QTextEdit *edit, int maxChars)
{
    QTextDocument *doc = edit->document();
    const int count = doc->characterCount() - 1;   // without the final paragraph end
    if (count <= maxChars)
        return;
    int cut = count - maxChars / 2;
    if (doc->characterAt(cut).isLowSurrogate())
        ++cut;
    QTextCursor c(doc);
    c.setPosition(0);
    c.setPosition(cut, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    edit->moveCursor(QTextCursor::End);
}

GsmQueue::GsmQueue()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { runDue(); });
}

GsmQueue::~GsmQueue() = default;

void GsmQueue::add(const QList<Step> &steps)
{
    for (const Step &s : steps)
        m_steps.enqueue(s);
    if (!m_running && !m_timer.isActive())
        runDue();
}

void GsmQueue::dropWrites()
{
    QQueue<Step> kept;
    for (const Step &s : qAsConst(m_steps)) {
        if (!s.writes)
            kept.enqueue(s);
    }
    m_steps = kept;
}

void GsmQueue::runDue()
{
    if (m_running)
        return;
    m_running = true;
    while (!m_steps.isEmpty()) {
        const Step s = m_steps.dequeue();
        s.run();
        if (s.pauseAfterMs > 0) {
            m_timer.start(s.pauseAfterMs);
            break;
        }
    }
    m_running = false;
}
