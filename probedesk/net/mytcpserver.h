// TCP server accepting several clients, each named by an integer client ID.
#ifndef MYTCPSERVER_H
#define MYTCPSERVER_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class QSocketNotifier;
class QTimer;

class myTcpClient : public QTcpSocket
{
    Q_OBJECT

public:
    myTcpClient(QObject *parent, int clientID);
    ~myTcpClient() override;

    int clientID;

    // Peer address and port as they were at the accept; Qt clears its own
    // copies when the socket closes. An empty address: Qt's own values.
    void keepPeer(const QString &ip = QString(), int port = 0);
    QString peerText() const { return peerIp; }
    int peerPortKept() const { return peerPortNo; }

    // Announces bytes still waiting to be read, at once.
    void flushPending();
    // True while connected here although the peer has already closed or
    // reset the connection: the event loop has not yet handled it.
    bool peerGone() const;
    // Handles such a close now: what the peer sent before it is announced
    // (the owner reads it), then the disconnection. False when the owner
    // leaves bytes unread, so that the close cannot be reached yet.
    bool takeClose();
    // Closes without waiting: unsent bytes may flush in the background, but
    // the socket is aborted after graceMs and deletes itself once closed.
    void closeInBackground(int graceMs);

    static const int gatherMs = 100;
    static const qint64 readLimit = 64 * 1024;

signals:
    void ClientReadData(int clientID, QString IP, int Port);
    void ClientDisConnect(int clientID, QString IP, int Port);

private slots:
    void ReadData();
    void DisConnect();
    void gatherDone();

private:
    QTimer *gatherTimer;
    QString peerIp;
    int peerPortNo = 0;
};

class myTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit myTcpServer(QObject *parent = nullptr);
    ~myTcpServer() override;

    // As QTcpServer's, but connections are accepted here, so that a client
    // keeps the address the system reports with its connection even when it
    // is gone again before its socket is set up.
    bool listen(const QHostAddress &address = QHostAddress::Any, quint16 port = 0);
    void close();

    void SetMaxClients(int n);
    // Bytes taken for sending, -1 when the ID is not listed or the write fails.
    qint64 WriteToClient(int clientID, const QByteArray &bytes);
    QByteArray ReadAllFromClient(int clientID);
    // Bytes taken for the client and not yet sent, -1 when the ID is not listed.
    qint64 BytesToWriteToClient(int clientID) const;
    void CloseAllClients();
    void WriteToAll(const QByteArray &bytes);
    void WriteToLast(const QByteArray &bytes);

    int count() const { return clientCount; }
    // Longest time a closed client with unsent bytes may keep flushing.
    static const int closeGraceMs = 5000;
    // Pause after the system refused to accept (out of descriptors).
    static const int acceptRetryMs = 100;

signals:
    void ClientReadData(int clientID, QString IP, int Port);
    void ClientConnect(int clientID, QString IP, int Port);
    void ClientDisConnect(int clientID, QString IP, int Port);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private slots:
    void DisConnect(int clientID, QString IP, int Port);
    void ClientReadData_slots(int clientID, QString IP, int Port);

private:
    void acceptPending();
    void takeArrivedCloses();
    int indexOf(int clientID) const;
    void release(int index);

    QList<myTcpClient *> tcpClientList;
    QList<int> clientIdList;
    QPointer<myTcpClient> lastClient;
    int clientCount = 0;
    int maxClients = 10;
    int nextClientId = 1;   // IDs only grow, so a departed client's ID never returns
    QSocketNotifier *acceptNotifier = nullptr;
    QString acceptedIp;     // peer of the connection being handed over
    int acceptedPort = 0;
};

#endif
