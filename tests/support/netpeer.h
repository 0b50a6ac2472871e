// Loopback peers on plain non-blocking sockets, for tests of the network
// code. They run in the test's thread without an event loop of their own, so
// a peer reads only when asked and can refuse to read at all.
#ifndef NETPEER_H
#define NETPEER_H

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <netinet/in.h>

// 127.0.0.1:port (0: any free port).
sockaddr_in loopback(quint16 port);
// A TCP port on 127.0.0.1 that was free a moment ago (0 when none was found).
quint16 freeLoopbackPort();

// A TCP client.
class TcpPeer
{
public:
    TcpPeer() = default;
    ~TcpPeer();
    TcpPeer(const TcpPeer &) = delete;
    TcpPeer &operator=(const TcpPeer &) = delete;

    // Connects to 127.0.0.1:port; a small receive buffer (bytes, 0 = the
    // system's) makes a peer that does not read fill up early.
    bool connectTo(quint16 port, int recvBuffer = 0);
    bool isOpen() const { return fd >= 0; }
    quint16 localPort() const;
    int descriptor() const { return fd; }

    // Writes everything (waiting for room as needed); false on error.
    bool send(const QByteArray &bytes);
    // Reads what is there now, without waiting; appends to received().
    void poll();
    QByteArray received() { poll(); return inbox; }
    QByteArray takeReceived() { poll(); QByteArray b = inbox; inbox.clear(); return b; }
    // True once the other side has closed (after the bytes before it).
    bool closedByPeer() { poll(); return eof; }

    void close();       // orderly close
    void reset();       // close with RST
    void adopt(int descriptor);  // takes over a connected socket

private:
    int fd = -1;
    QByteArray inbox;
    bool eof = false;
};

// A TCP listener that accepts only when asked. With backlog 0 and one
// connection waiting, further connects are never answered.
class TcpListenPeer
{
public:
    TcpListenPeer() = default;
    ~TcpListenPeer();
    TcpListenPeer(const TcpListenPeer &) = delete;
    TcpListenPeer &operator=(const TcpListenPeer &) = delete;

    bool listen(int backlog = 8, quint16 port = 0);
    quint16 port() const { return portNo; }
    // Accepts a waiting connection, if any, into the peer; false if none.
    bool accept(TcpPeer &peer);
    void close();

private:
    int fd = -1;
    quint16 portNo = 0;
};

// A UDP socket on 127.0.0.1.
class UdpPeer
{
public:
    UdpPeer() = default;
    ~UdpPeer();
    UdpPeer(const UdpPeer &) = delete;
    UdpPeer &operator=(const UdpPeer &) = delete;

    bool bind(quint16 port = 0);
    quint16 port() const { return portNo; }
    bool sendTo(quint16 port, const QByteArray &datagram);
    // Datagrams received so far with the sender's port, oldest first.
    QList<QPair<quint16, QByteArray>> received();

private:
    int fd = -1;
    quint16 portNo = 0;
    QList<QPair<quint16, QByteArray>> inbox;
};

// A port on 127.0.0.1 that nothing listens on right now.
quint16 unusedTcpPort();

#endif
