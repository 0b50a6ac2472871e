#include "netpeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
// closed before returning, so another process may take the port in the meantime.
quint16 freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

namespace {

quint16 boundPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

// ---- TcpPeer ---------------------------------------------------------------

TcpPeer::~TcpPeer()
{
    close();
}

bool TcpPeer::connectTo(quint16 port, int recvBuffer)
{
    close();
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Set before connect, so the small buffer is already in place when the connection is made.
    if (recvBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &recvBuffer, sizeof recvBuffer);
    const sockaddr_in a = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        close();
        return false;
    }
    // The connect above runs blocking, so it returns only after the handshake; only the later
    // reads and writes are non-blocking.
    setNonBlocking(fd);
    return true;
}

void TcpPeer::adopt(int descriptor)
{
    close();
    fd = descriptor;
    setNonBlocking(fd);
}

quint16 TcpPeer::localPort() const
{
    return boundPort(fd);
}

bool TcpPeer::send(const QByteArray &bytes)
{
    qint64 done = 0;
    while (fd >= 0 && done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of
        // SIGPIPE, which would end the test process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done),
                                 MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The socket is full: wait up to one second for room, then try again. There is no
            // overall time limit.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 1000);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return fd >= 0;
}

void TcpPeer::poll()
{
    char buf[65536];
    // Reads until the socket has nothing more (EAGAIN) or is closed. eof stays set until close(),
    // so later calls read nothing.
    while (fd >= 0 && !eof) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0)
            inbox.append(buf, int(n));
        else if (n == 0)
            eof = true;
        else if (errno == EINTR)
            continue;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        else
            eof = true;   // reset counts as closed
    }
}

void TcpPeer::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    eof = false;
    inbox.clear();
}

void TcpPeer::reset()
{
    if (fd >= 0) {
        // Linger on with a zero timeout makes close send RST and drop unsent data instead of
        // closing in order with FIN.
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    close();
}

// ---- TcpListenPeer ---------------------------------------------------------

TcpListenPeer::~TcpListenPeer()
{
    close();
}

bool TcpListenPeer::listen(int backlog, quint16 port)
{
    close();
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in a = loopback(port);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0
        || ::listen(fd, backlog) != 0) {
        close();
        return false;
    }
    setNonBlocking(fd);
    portNo = boundPort(fd);
    return true;
}

bool TcpListenPeer::accept(TcpPeer &peer)
{
    if (fd < 0)
        return false;
    // The listener is non-blocking, so with no connection waiting this fails at once instead of
    // blocking.
    const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0)
        return false;
    peer.adopt(c);
    return true;
}

void TcpListenPeer::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    portNo = 0;
}

// ---- UdpPeer ---------------------------------------------------------------

UdpPeer::~UdpPeer()
{
    if (fd >= 0)
        ::close(fd);
}

bool UdpPeer::bind(quint16 port)
{
    if (fd >= 0)
        ::close(fd);
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A 4 MiB receive buffer keeps datagrams from being dropped while the test is not reading; the
    // kernel may cap the size.
    const int big = 4 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    const sockaddr_in a = loopback(port);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        fd = -1;
        return false;
    }
    setNonBlocking(fd);
    portNo = boundPort(fd);
    return true;
}

bool UdpPeer::sendTo(quint16 port, const QByteArray &datagram)
{
    const sockaddr_in a = loopback(port);
    // A datagram counts as sent only if every byte went out in one sendto.
    return fd >= 0
        && ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                    reinterpret_cast<const sockaddr *>(&a), sizeof a)
               == datagram.size();
}

QList<QPair<quint16, QByteArray>> UdpPeer::received()
{
    char buf[65536];
    // Drains every queued datagram until recvfrom fails. inbox is never cleared, so each call
    // returns all datagrams read since the peer was created.
    while (fd >= 0) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0,
                                     reinterpret_cast<sockaddr *>(&from), &len);
        if (n < 0)
            break;
        inbox.append(qMakePair(quint16(ntohs(from.sin_port)), QByteArray(buf, int(n))));
    }
    return inbox;
}

// ---- helpers ---------------------------------------------------------------

quint16 unusedTcpPort()
{
    TcpListenPeer l;
    if (!l.listen())
        return 0;
    return l.port();   // closed on return; nothing listens there any more
}
