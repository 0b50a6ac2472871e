#include "net/nettext.h"

#include "hextext.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTime>

QByteArray net_sendBytes(const QString &text, bool hex)
{
    if (text.isEmpty())
        return QByteArray();
    if (hex)
        return HexToBytes(text);
    QString t = text;
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return toGb(t);
}

QByteArray net_shownBytes(const QByteArray &bytes, NetForm form)
{
    if (form == NetForm::Hex)
        return bytes;
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

QString net_displayText(const QByteArray &bytes, NetForm form)
{
    if (form == NetForm::Hex)
        return hex_dump(bytes);
    QString t = fromGb(net_shownBytes(bytes, form));
    if (form == NetForm::RecvText)
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    else
        t.remove(QLatin1Char('\r'));
    return t;
}

QString net_htmlLiteral(const QString &text)
{
    if (text.isEmpty())
        return QString();
    // The view would start a new paragraph at these: a lone CR and a
    // paragraph separator show as the blank they are between words, the
    // view's own frame markers as the replacement character.
    QString t = text;
    for (QChar &c : t) {
        const ushort u = c.unicode();
        if (u == '\r' || u == 0x2029)
            c = QLatin1Char(' ');
        else if (u == 0xfdd0 || u == 0xfdd1)
            c = QChar(QChar::ReplacementCharacter);
    }
    QString html = t.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<span style=\"white-space:pre-wrap\">") + html
           + QLatin1String("</span>");
}

QString net_timeStamp()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

QString net_addressText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    return address.toString();
}

QString net_firstIPv4(const QList<QHostAddress> &addresses)
{
    for (const QHostAddress &a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    }
    return QStringLiteral("0.0.0.0");
}

QString net_lookupLocalIp()
{
    static const QString ip =
        net_firstIPv4(QHostInfo::fromName(QHostInfo::localHostName()).addresses());
    return ip;
}
