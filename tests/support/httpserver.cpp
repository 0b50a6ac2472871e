/*
 * HttpTestServer answers each connection's single request from a table of Answers keyed by path;
 * unknown paths get a 404. serve, serveCoded, stall, serveRaw and serveStream fill the table.
 * Sockets are children of the server. Their per-socket state lives in pending (a partial head),
 * handled (already answered) and streamLeft (stream bytes still to send), and all three are
 * cleared on disconnect. onReadyRead parses and records the request and emits requestReceived.
 * answer() then writes a normal reply, raw bytes, a stream, or nothing at all.
 */
#include "httpserver.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <sys/socket.h>
#include <zlib.h>

namespace {

// Any status not listed gets the generic phrase "Status".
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

QByteArray HttpTestServer::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.toLower() == name.toLower())
            return h.second;
    return QByteArray();
}

HttpTestServer::HttpTestServer(QObject *parent) : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
}

HttpTestServer::~HttpTestServer()
{
    server.close();
    for (QTcpSocket *socket : findChildren<QTcpSocket *>()) {
        // Dropping the connections first means that closing the socket during delete does not run
        // the disconnected lambda, which would queue deleteLater on a socket already being
        // deleted.
        socket->disconnect(this);
        delete socket;
    }
}

bool HttpTestServer::start(const QHostAddress &address)
{
    // Calling start again while listening returns true and keeps the port.
    return server.isListening() || server.listen(address, 0);
}

quint16 HttpTestServer::port() const
{
    return server.serverPort();
}

QString HttpTestServer::baseUrl() const
{
    const QHostAddress address = server.serverAddress();
    QString host = address.toString();
    if (address.isNull() || address == QHostAddress::Any || address == QHostAddress::AnyIPv4)
        host = QStringLiteral("127.0.0.1");
    else if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http://%1:%2").arg(host).arg(port());
}

QStringList HttpTestServer::requestedPaths() const
{
    QStringList paths;
    for (const Request &r : received)
        paths.append(r.path);
    return paths;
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

QByteArray HttpTestServer::encodeBody(const QByteArray &plain, const QByteArray &format)
{
    // The zlib window bits choose the wrapper: 16+MAX_WBITS gives a gzip header, -MAX_WBITS gives
    // raw deflate, and plain MAX_WBITS gives a zlib stream.
    const int bits = format == "gzip" ? 16 + MAX_WBITS : format == "bare" ? -MAX_WBITS : MAX_WBITS;
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound is an upper bound, so a single deflate with Z_FINISH should finish the stream.
    // If it does not return Z_STREAM_END, the caller gets an empty array.
    QByteArray out(int(deflateBound(&z, uLong(plain.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

QByteArray HttpTestServer::encodingOf(const QByteArray &format)
{
    // Both the zlib format and the bare format are labelled "deflate".
    return format == "gzip" ? "gzip" : "deflate";
}

void HttpTestServer::serveCoded(const QString &path, const QByteArray &coded,
                                const QByteArray &encoding)
{
    serve(path, coded, 200, "application/octet-stream", {{"Content-Encoding", encoding}});
}

void HttpTestServer::stall(const QString &path)
{
    Answer a;
    // A stalled path gets no reply at all, and the connection stays open until the client closes
    // it.
    a.stall = true;
    answers.insert(path, a);
}

void HttpTestServer::serveRaw(const QString &path, const QByteArray &response, bool reset)
{
    Answer a;
    a.raw = true;
    a.body = response;
    a.reset = reset;
    answers.insert(path, a);
}

void HttpTestServer::serveStream(const QString &path, qint64 length, bool declareLength)
{
    Answer a;
    a.stream = true;
    a.streamLength = length;
    a.contentType = "application/octet-stream";
    // A negative length means an endless stream, and it never declares a length.
    if (declareLength && length >= 0)
        a.headers.append({"Content-Length", QByteArray::number(length)});
    answers.insert(path, a);
}

void HttpTestServer::feedStream(QTcpSocket *socket)
{
    static const QByteArray block(64 * 1024, '\0');
    auto it = streamLeft.find(socket);
    if (it == streamLeft.end())
        return;
    // Keeps about four 64 KiB blocks queued; bytesWritten calls back in for more. Example: length
    // 100000 writes 65536 then 34464; on the next pass left is 0, so the socket closes after its
    // buffer drains.
    while (socket->bytesToWrite() < 4 * block.size()) {
        qint64 &left = it.value();
        if (left == 0) {
            streamLeft.erase(it);
            socket->disconnectFromHost();
            return;
        }
        // With left negative, every pass writes a full block and the count is never lowered.
        const qint64 n = left < 0 ? block.size() : qMin<qint64>(left, block.size());
        socket->write(block.constData(), n);
        if (left > 0)
            left -= n;
    }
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
            streamLeft.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected raise no new signal, so they are read
        // now.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void HttpTestServer::onReadyRead(QTcpSocket *socket)
{
    // Once a request has been answered, further bytes are read and dropped so they do not pile up.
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
    Request request;
    const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
    request.method = parts.value(0);
    request.path = QString::fromLatin1(parts.value(1));
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Wait for the whole body, so closing does not reset the line.
    const qint64 bodyLength = request.header("Content-Length").toLongLong();
    // Example: headEnd 100, Content-Length 10, buffer 110 gives 110-104 = 6 < 10, so it waits.
    if (buf.size() - (headEnd + 4) < bodyLength)
        return;
    request.body = buf.mid(headEnd + 4, int(bodyLength));
    const QString path = request.path;
    // The request is recorded before the emit so that a directly connected slot sees it in
    // received. The answer is written after the emit, so such a slot may still change what this
    // path answers.
    handled.insert(socket);
    pending.remove(socket);
    received.append(request);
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
    // Nothing is written, and the socket stays open.
    if (a.stall)
        return;
    if (a.raw) {
        socket->write(a.body);
        socket->flush();
        if (a.reset) {
            // Linger 0: closing sends a reset instead of an orderly end.
            const struct linger lg = {1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
            // abort() discards any unwritten buffer; the flush above has already handed the bytes
            // to the socket.
            socket->abort();
        } else {
            socket->disconnectFromHost();
        }
        return;
    }
    if (a.stream) {
        // A stream always has status 200 and carries no Content-Length unless one was declared.
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + a.contentType + "\r\n";
        for (const auto &h : a.headers)
            head += h.first + ": " + h.second + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        // The remaining count is stored before the first feed, and bytesWritten keeps feeding
        // until it reaches 0.
        streamLeft.insert(socket, a.streamLength);
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feedStream(socket); });
        feedStream(socket);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonPhrase(a.status)
                      + "\r\n";
    head += "Content-Type: " + a.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    // Extra headers follow the fixed ones, so an extra Content-Length or Content-Type is sent as a
    // second line and does not replace the first.
    for (const auto &h : a.headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "\r\n";
    socket->write(head + a.body);
    socket->disconnectFromHost();
}
