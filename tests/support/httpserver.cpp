#include "httpserver.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

HttpTestServer::HttpTestServer(QObject *parent) : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
}

HttpTestServer::~HttpTestServer()
{
    server.close();
    for (QTcpSocket *socket : findChildren<QTcpSocket *>()) {
        socket->disconnect(this);
        delete socket;
    }
}

bool HttpTestServer::start()
{
    return server.isListening() || server.listen(QHostAddress::LocalHost, 0);
}

quint16 HttpTestServer::port() const
{
    return server.serverPort();
}

QString HttpTestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void HttpTestServer::serve(const QString &path, const QByteArray &body, int status,
                           const QByteArray &contentType, Headers extraHeaders)
{
    Answer a;
    a.body = body;
    a.status = status;
    a.contentType = contentType;
    a.headers = extraHeaders;
    answers.insert(path, a);
}

void HttpTestServer::stall(const QString &path)
{
    Answer a;
    a.stall = true;
    answers.insert(path, a);
}

void HttpTestServer::onNewConnection()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        socket->setParent(this);
        pending.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending.remove(socket);
            handled.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void HttpTestServer::onReadyRead(QTcpSocket *socket)
{
    if (handled.contains(socket)) {
        socket->readAll();
        return;
    }
    QByteArray &buf = pending[socket];
    buf += socket->readAll();
    const int headEnd = buf.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buf.left(headEnd).split('\n');
    // Wait for a request body, if any, so closing does not reset the line.
    qint64 bodyLength = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            bodyLength = line.mid(colon + 1).trimmed().toLongLong();
    }
    if (buf.size() - (headEnd + 4) < bodyLength)
        return;
    const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromLatin1(parts.value(1));
    handled.insert(socket);
    pending.remove(socket);
    requested.append(path);
    emit requestReceived(path);
    answer(socket, path);
}

void HttpTestServer::answer(QTcpSocket *socket, const QString &path)
{
    Answer a;
    auto it = answers.constFind(path);
    if (it != answers.constEnd()) {
        a = it.value();
    } else {
        a.status = 404;
        a.contentType = "text/plain";
        a.body = "not found\n";
    }
    if (a.stall)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonPhrase(a.status)
                      + "\r\n";
    head += "Content-Type: " + a.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto &h : a.headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "\r\n";
    socket->write(head + a.body);
    socket->disconnectFromHost();
}
