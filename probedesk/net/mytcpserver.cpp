#include "net/mytcpserver.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

// Dotted text for IPv4 peers, also when the stack reports them IPv4-mapped.
QString addressText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    return address.toString();
}

} // namespace

// ---- myTcpClient -----------------------------------------------------------

myTcpClient::myTcpClient(QObject *parent, int clientID)
    : QTcpSocket(parent), clientID(clientID), gatherTimer(new QTimer(this))
{
    gatherTimer->setSingleShot(true);
    gatherTimer->setInterval(gatherMs);
    connect(gatherTimer, &QTimer::timeout, this, &myTcpClient::gatherDone);
    connect(this, SIGNAL(readyRead()), this, SLOT(ReadData()));
    connect(this, SIGNAL(disconnected()), this, SLOT(DisConnect()));
}

myTcpClient::~myTcpClient()
{
    // The base destructor aborts a live connection; nobody may hear of that
    // from a half-destroyed socket.
    blockSignals(true);
    if (state() != UnconnectedState)
        abort();
}

void myTcpClient::keepPeer(const QString &ip, int port)
{
    if (!ip.isEmpty()) {
        peerIp = ip;
        peerPortNo = port;
    } else {
        peerIp = addressText(peerAddress());
        peerPortNo = peerPort();
    }
}

void myTcpClient::ReadData()
{
    // Bytes arriving within the gathering time are announced together; a
    // full read buffer cannot gather more, so it is announced at once.
    if (bytesAvailable() >= readLimit) {
        gatherDone();
        return;
    }
    if (!gatherTimer->isActive())
        gatherTimer->start();
}

void myTcpClient::gatherDone()
{
    gatherTimer->stop();
    if (bytesAvailable() > 0)
        emit ClientReadData(clientID, peerIp, peerPortNo);
}

void myTcpClient::flushPending()
{
    gatherDone();
}

bool myTcpClient::peerGone() const
{
    if (state() != ConnectedState)
        return false;
    // POLLRDHUP: the peer's FIN has arrived, even with its data still unread.
    pollfd p{int(socketDescriptor()), POLLRDHUP, 0};
    if (p.fd < 0)
        return false;
    int r;
    do {
        r = ::poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

bool myTcpClient::takeClose()
{
    QPointer<myTcpClient> self(this);
    // Bytes not yet taken by the owner: in the system and in the read buffer.
    auto unread = [this]() {
        int queued = 0;
        ::ioctl(int(socketDescriptor()), FIONREAD, &queued);
        return qint64(queued) + bytesAvailable();
    };
    while (self && state() == ConnectedState) {
        const qint64 before = unread();
        // Reads the next piece, or the end: then the socket disconnects.
        waitForReadyRead(0);
        if (!self || state() != ConnectedState)
            break;
        // The owner takes what was read, which also makes room for more.
        flushPending();
        if (!self || state() != ConnectedState)
            break;
        if (unread() >= before)
            return false;
    }
    return true;
}

void myTcpClient::DisConnect()
{
    // What the peer sent before leaving is announced while it is still listed.
    flushPending();
    emit ClientDisConnect(clientID, peerIp, peerPortNo);
}

void myTcpClient::closeInBackground(int graceMs)
{
    gatherTimer->stop();
    if (state() == UnconnectedState) {
        deleteLater();
        return;
    }
    connect(this, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(graceMs, this, [this]() { abort(); });
    if (state() == ConnectedState)
        disconnectFromHost();
}

// ---- myTcpServer -----------------------------------------------------------

myTcpServer::myTcpServer(QObject *parent) : QTcpServer(parent) {}

myTcpServer::~myTcpServer()
{
    delete acceptNotifier;   // before the base closes the descriptor
    tcpClientList.clear();
    clientIdList.clear();
}

bool myTcpServer::listen(const QHostAddress &address, quint16 port)
{
    if (!QTcpServer::listen(address, port))
        return false;
    pauseAccepting();   // the base accepts without asking for the peer
    acceptNotifier = new QSocketNotifier(socketDescriptor(), QSocketNotifier::Read, this);
    connect(acceptNotifier, &QSocketNotifier::activated, this, &myTcpServer::acceptPending);
    return true;
}

void myTcpServer::close()
{
    if (acceptNotifier) {
        // May run inside the notifier's own signal.
        acceptNotifier->setEnabled(false);
        acceptNotifier->deleteLater();
        acceptNotifier = nullptr;
    }
    QTcpServer::close();
}

void myTcpServer::acceptPending()
{
    while (acceptNotifier) {
        sockaddr_storage peer;
        socklen_t length = sizeof peer;
        const int fd = ::accept4(int(socketDescriptor()), reinterpret_cast<sockaddr *>(&peer),
                                 &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: try again a little later
                // rather than spin on a connection that stays waiting.
                acceptNotifier->setEnabled(false);
                QTimer::singleShot(acceptRetryMs, acceptNotifier,
                                   [n = acceptNotifier] { n->setEnabled(true); });
            }
            return;
        }
        const QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
        acceptedIp = addressText(address);
        acceptedPort = peer.ss_family == AF_INET6
            ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port)
            : ntohs(reinterpret_cast<const sockaddr_in *>(&peer)->sin_port);
        incomingConnection(fd);
        acceptedIp.clear();
        acceptedPort = 0;
        emit newConnection();
    }
}

void myTcpServer::SetMaxClients(int n)
{
    maxClients = n;
}

void myTcpServer::incomingConnection(qintptr socketDescriptor)
{
    const QString ip = acceptedIp;
    const int port = acceptedPort;
    // Clients whose peers are already gone do not hold a slot.
    if (clientCount >= maxClients)
        takeArrivedCloses();
    auto *client = new myTcpClient(this, 0);
    client->setSocketDescriptor(socketDescriptor);
    if (clientCount >= maxClients || !isListening()) {
        client->close();
        delete client;
        return;
    }
    // The OS hands out a departed client's descriptor again at once; the ID
    // follows the descriptor but never repeats within the server's life.
    const int id = qMax(int(socketDescriptor), nextClientId);
    nextClientId = id + 1;
    client->clientID = id;
    client->keepPeer(ip, port);
    client->setReadBufferSize(myTcpClient::readLimit);
    connect(client, SIGNAL(ClientReadData(int, QString, int)), this,
            SLOT(ClientReadData_slots(int, QString, int)));
    connect(client, SIGNAL(ClientDisConnect(int, QString, int)), this,
            SLOT(DisConnect(int, QString, int)));

    emit ClientConnect(id, client->peerText(), client->peerPortKept());

    tcpClientList.append(client);
    clientIdList.append(id);
    ++clientCount;
    lastClient = client;
}

void myTcpServer::takeArrivedCloses()
{
    QList<QPointer<myTcpClient>> gone;
    for (int i = 0; i < clientCount; ++i) {
        if (tcpClientList.at(i)->peerGone())
            gone << tcpClientList.at(i);
    }
    if (gone.isEmpty())
        return;
    // The owner's slots run meanwhile; no connection is accepted inside them.
    QPointer<QSocketNotifier> notifier = acceptNotifier;
    const bool accepting = notifier && notifier->isEnabled();
    if (accepting)
        notifier->setEnabled(false);
    for (const QPointer<myTcpClient> &client : qAsConst(gone)) {
        if (client && tcpClientList.contains(client.data()))
            client->takeClose();
    }
    if (accepting && notifier && notifier == acceptNotifier)
        notifier->setEnabled(true);
}

int myTcpServer::indexOf(int clientID) const
{
    for (int i = 0; i < clientCount; ++i) {
        if (clientIdList.at(i) == clientID)
            return i;
    }
    return -1;
}

void myTcpServer::release(int index)
{
    myTcpClient *client = tcpClientList.takeAt(index);
    clientIdList.removeAt(index);
    --clientCount;
    disconnect(client, nullptr, this, nullptr);
}

void myTcpServer::DisConnect(int clientID, QString IP, int Port)
{
    const int i = indexOf(clientID);
    if (i < 0)
        return;
    myTcpClient *client = tcpClientList.at(i);
    release(i);
    // This runs inside the socket's own signal: delete it afterwards.
    client->deleteLater();
    emit ClientDisConnect(clientID, IP, Port);
}

void myTcpServer::ClientReadData_slots(int clientID, QString IP, int Port)
{
    if (indexOf(clientID) >= 0)
        emit ClientReadData(clientID, IP, Port);
}

qint64 myTcpServer::WriteToClient(int clientID, const QByteArray &bytes)
{
    const int i = indexOf(clientID);
    if (i < 0)
        return -1;
    return tcpClientList.at(i)->write(bytes);
}

QByteArray myTcpServer::ReadAllFromClient(int clientID)
{
    const int i = indexOf(clientID);
    if (i < 0)
        return QByteArray();
    return tcpClientList.at(i)->readAll();
}

qint64 myTcpServer::BytesToWriteToClient(int clientID) const
{
    const int i = indexOf(clientID);
    return i < 0 ? -1 : tcpClientList.at(i)->bytesToWrite();
}

void myTcpServer::CloseAllClients()
{
    while (clientCount > 0) {
        myTcpClient *client = tcpClientList.first();
        const int id = clientIdList.first();
        client->flushPending();
        if (clientCount == 0 || tcpClientList.first() != client)
            continue;   // the owner's read found it gone
        // Without unsent bytes this disconnects at once and DisConnect
        // removes and announces the client.
        client->disconnectFromHost();
        if (clientCount > 0 && tcpClientList.first() == client) {
            release(0);
            client->closeInBackground(closeGraceMs);
            emit ClientDisConnect(id, client->peerText(), client->peerPortKept());
        }
    }
}

void myTcpServer::WriteToAll(const QByteArray &bytes)
{
    for (int i = 0; i < clientCount; ++i)
        tcpClientList.at(i)->write(bytes);
}

void myTcpServer::WriteToLast(const QByteArray &bytes)
{
    if (lastClient && indexOf(lastClient->clientID) >= 0)
        lastClient->write(bytes);
}
