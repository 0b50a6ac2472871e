/*
 * Converts between the send box, received bytes and the text the message area shows, and picks the
 * local IPv4 address the pages display. Outgoing text becomes bytes through net_sendBytes.
 * Incoming bytes go through net_shownBytes and net_displayText, then net_plainLiteral, so that a
 * line's text can be inserted into one paragraph. net_lookupLocalIp gathers the host-name lookup
 * and the interfaces, hands them to net_chooseLocalIp, and keeps the answer for the rest of the
 * process.
 */
#include "net/nettext.h"

#include "hextext.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTime>

#include <cstring>

QByteArray net_sendBytes(const QString &text, bool hex)
{
    // Empty text gives empty bytes before either conversion is tried.
    if (text.isEmpty())
        return QByteArray();
    if (hex)
        return HexToBytes(text);
    QString t = text;
    // CR goes first so that existing CR LF pairs are not doubled: "a\r\nb" becomes "a\nb" and then
    // "a\r\nb", never "a\r\r\nb".
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return toGb(t);
}

QByteArray net_shownBytes(const QByteArray &bytes, NetForm form)
{
    if (form == NetForm::Hex)
        return bytes;
    // memchr finds the first NUL in the raw bytes, so "AB\0C" shows as "AB"; with no NUL the whole
    // array is returned.
    const void *nul = memchr(bytes.constData(), 0, size_t(bytes.size()));
    return nul ? bytes.left(int(static_cast<const char *>(nul) - bytes.constData())) : bytes;
}

QString net_displayText(const QByteArray &bytes, NetForm form)
{
    if (form == NetForm::Hex)
        return hex_dump(bytes);
    QString t = fromGb(net_shownBytes(bytes, form));
    // In RecvText a lone CR survives here; net_plainLiteral later turns it into a blank. EchoText
    // drops every CR.
    if (form == NetForm::RecvText)
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    else
        t.remove(QLatin1Char('\r'));
    return t;
}

QString net_plainLiteral(const QString &text)
{
    QString t = text;
    // The loop works in place on the copy; '\n' becomes a line separator, so a break stays inside
    // the paragraph instead of starting a new one.
    for (QChar &c : t) {
        const ushort u = c.unicode();
        if (u == '\n')
            c = QChar(QChar::LineSeparator);
        else if (u == '\r' || u == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
        else if (u == 0xfdd0 || u == 0xfdd1 || u == QChar::ObjectReplacementCharacter)
            c = QChar(QChar::ReplacementCharacter);
    }
    return t;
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

QString net_chooseLocalIp(const QList<QHostAddress> &lookup,
                          const QList<NetInterface> &interfaces)
{
    auto usable = [](const QHostAddress &a) {
        return a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback();
    };
    // Lookup addresses win over interface addresses; down interfaces are passed over entirely.
    for (const QHostAddress &a : lookup) {
        if (usable(a))
            return a.toString();
    }
    for (const NetInterface &i : interfaces) {
        if (!i.up)
            continue;
        for (const QHostAddress &a : i.addresses) {
            if (usable(a))
                return a.toString();
        }
    }
    // This fallback may return a loopback address, since only the IPv4 test applies here.
    return net_firstIPv4(lookup);
}

QString net_lookupLocalIp()
{
    // A function-local static initialises once, even across threads; the first caller bears the
    // blocking host-name lookup.
    static const QString ip = [] {
        QList<NetInterface> interfaces;
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
            NetInterface n{i.flags().testFlag(QNetworkInterface::IsUp), {}};
            for (const QNetworkAddressEntry &e : i.addressEntries())
                n.addresses << e.ip();
            interfaces << n;
        }
        return net_chooseLocalIp(QHostInfo::fromName(QHostInfo::localHostName()).addresses(),
                                 interfaces);
    }();
    return ip;
}
