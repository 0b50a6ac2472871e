// Text rules shared by the pages of the network tab.
#ifndef NETTEXT_H
#define NETTEXT_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

// How bytes are shown in a message line.
enum class NetForm {
    Hex,        // "41 0D 0A "
    RecvText,   // up to the first NUL; CR LF and LF are line breaks
    EchoText,   // up to the first NUL; CR dropped, LF is a line break
};

// Send box text to bytes: hex pairs, or text with CR removed, LF sent as
// CR LF, encoded in GB18030.
QByteArray net_sendBytes(const QString &text, bool hex);

// Display form of bytes as plain text; line breaks are '\n'.
QString net_displayText(const QByteArray &bytes, NetForm form);

// Bytes that matter for the display: text forms end at the first NUL.
QByteArray net_shownBytes(const QByteArray &bytes, NetForm form);

// Plain text as it can go into a message paragraph unchanged: '\n' becomes a
// line break inside the paragraph, characters the document would take for
// paragraph or frame breaks or objects are replaced.
QString net_plainLiteral(const QString &text);

// Current time of day, "hh:mm:ss".
QString net_timeStamp();

// Dotted text for IPv4 addresses, also IPv4-mapped ones.
QString net_addressText(const QHostAddress &address);

// First IPv4 address of the list as dotted text, "0.0.0.0" if none.
QString net_firstIPv4(const QList<QHostAddress> &addresses);

// A network interface as far as the local address choice needs it.
struct NetInterface {
    bool up;
    QList<QHostAddress> addresses;
};

// The local address shown: the first IPv4 address of the host-name lookup
// that is not a loopback address; else the first such address of an
// interface that is up; else the lookup's first IPv4 address ("0.0.0.0" if
// it has none).
QString net_chooseLocalIp(const QList<QHostAddress> &lookup,
                          const QList<NetInterface> &interfaces);

// The local host's address as chosen above; looked up once per process.
QString net_lookupLocalIp();

#endif
