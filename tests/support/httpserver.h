// Minimal HTTP/1.1 server on 127.0.0.1 (random port) for tests. It runs on
// the event loop of the thread that created it; every answer carries
// Content-Length and "Connection: close". Unknown paths get 404.
#ifndef HTTPSERVER_H
#define HTTPSERVER_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit HttpTestServer(QObject *parent = nullptr);
    ~HttpTestServer() override;

    bool start();
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT"

    // Answer for a request target (path, with the query if the request has
    // one). Replaces an earlier answer or stall for the same path.
    void serve(const QString &path, const QByteArray &body, int status = 200,
               const QByteArray &contentType = "application/octet-stream",
               Headers extraHeaders = {});
    // Accept requests for the path and never answer them.
    void stall(const QString &path);

    // Request targets in the order the requests arrived.
    QStringList requestedPaths() const { return requested; }

signals:
    void requestReceived(const QString &path);

private:
    struct Answer {
        QByteArray body;
        int status = 200;
        QByteArray contentType;
        Headers headers;
        bool stall = false;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &path);

    QTcpServer server;
    QHash<QString, Answer> answers;
    QStringList requested;
    QHash<QTcpSocket *, QByteArray> pending;
    QSet<QTcpSocket *> handled;
};

#endif
