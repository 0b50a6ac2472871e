// Minimal HTTP/1.1 server for tests, on 127.0.0.1 or a given address (random
// port). It runs on the event loop of the thread that created it and records
// every request; every answer carries Content-Length and "Connection: close".
// Unknown paths get 404.
#ifndef HTTPSERVER_H
#define HTTPSERVER_H

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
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

    struct Request {
        QByteArray method;
        QString path; // the request target, with the query if any
        Headers headers;
        QByteArray body;

        // Value of the first header of that name (any case); empty if none.
        QByteArray header(const QByteArray &name) const;
    };

    explicit HttpTestServer(QObject *parent = nullptr);
    ~HttpTestServer() override;

    bool start(const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const;
    QString baseUrl() const; // "http://ADDRESS:PORT", e.g. "http://127.0.0.1:PORT"

    // Answer for a request target (path, with the query if the request has
    // one). Replaces an earlier answer or stall for the same path.
    void serve(const QString &path, const QByteArray &body, int status = 200,
               const QByteArray &contentType = "application/octet-stream",
               Headers extraHeaders = {});
    // Accept requests for the path and never answer them.
    void stall(const QString &path);
    // Hostile answers. serveRaw writes `response` (status line, headers and
    // body exactly as given), then closes the connection, or resets it when
    // `reset` is set. serveStream answers 200 with `length` zero bytes
    // written as fast as the client reads them (endless when length < 0),
    // with a Content-Length header only when `declareLength` is set.
    void serveRaw(const QString &path, const QByteArray &response, bool reset = false);
    void serveStream(const QString &path, qint64 length, bool declareLength);

    // `plain` coded with zlib as "gzip" (one gzip member), "zlib" (the zlib
    // format, HTTP's deflate coding) or "bare" (a deflate stream without
    // header or check value).
    static QByteArray encodeBody(const QByteArray &plain, const QByteArray &format);
    // The Content-Encoding of that format: "gzip" or "deflate".
    static QByteArray encodingOf(const QByteArray &format);
    // Serves an already coded body under the given Content-Encoding; the
    // Content-Length is that of the coded bytes.
    void serveCoded(const QString &path, const QByteArray &coded, const QByteArray &encoding);

    // Requests, and their targets, in the order they arrived.
    QList<Request> requests() const { return received; }
    QStringList requestedPaths() const;

signals:
    void requestReceived(const QString &path);

private:
    struct Answer {
        QByteArray body;
        int status = 200;
        QByteArray contentType;
        Headers headers;
        bool stall = false;
        bool raw = false;
        bool reset = false;
        bool stream = false;
        qint64 streamLength = -1;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &path);
    void feedStream(QTcpSocket *socket);

    QTcpServer server;
    QHash<QString, Answer> answers;
    QList<Request> received;
    QHash<QTcpSocket *, QByteArray> pending;
    QSet<QTcpSocket *> handled;
    QHash<QTcpSocket *, qint64> streamLeft; // bytes still to send, < 0 endless
};

#endif
