// A small HTTP server for the web class tests that records each request's
// method, path, headers and body. Listens on 127.0.0.1 or on a given address.
#ifndef TEST_WEB_SERVER_H
#define TEST_WEB_SERVER_H

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>

// One parsed request. Headers keep their order and any duplicates.
struct WebRequest {
    QByteArray method;
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Name matching ignores case and returns the first match. A missing header and an empty one
    // both give an empty array.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.toLower() == name.toLower())
                return h.second;
        return QByteArray();
    }
};

// The extra headers are written after the fixed Content-Length, Content-Type and Connection lines,
// so they add to those lines rather than replace them.
struct WebAnswer {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

class WebServer : public QObject
{
public:
    QList<WebRequest> requests;
    QHash<QString, WebAnswer> answers; // by path; others get 404

    // Port 0 lets the system pick a free port; base() reads it back. Each accepted socket is made
    // a child of the server, so it dies with the server, and it deletes itself once disconnected.
    bool start(const QHostAddress &address = QHostAddress::LocalHost)
    {
        connect(&tcp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = tcp.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        return tcp.listen(address, 0);
    }
    // The port is whatever tcp is listening on, so call this only after start() has succeeded.
    QString base(const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("http://%1:%2").arg(host).arg(tcp.serverPort());
    }
    void serve(const QString &path, const QByteArray &body, int status = 200,
               QList<QPair<QByteArray, QByteArray>> headers = {})
    {
        answers.insert(path, WebAnswer{status, body, headers});
    }

private:
    // Bytes collect per socket until the blank line that ends the head. Lines are split on '\n'
    // and trimmed, which also drops each '\r'. The handler then waits for Content-Length body
    // bytes, answers once from answers (or with 404) and closes the connection.
    void onRead(QTcpSocket *s)
    {
        QByteArray &buf = pending[s];
        buf += s->readAll();
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        WebRequest r;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = QString::fromLatin1(first.value(1));
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            // Lines without a name before the colon are skipped.
            if (colon > 0)
                r.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        const int length = r.header("Content-Length").toInt();
        // Example: end 100, buffer 150 bytes, Content-Length 60 gives 150-100-4 = 46 < 60, so it
        // waits for more bytes.
        if (buf.size() - end - 4 < length)
            return;
        r.body = buf.mid(end + 4, length);
        pending.remove(s);
        requests.append(r);
        const WebAnswer a = answers.value(r.path, WebAnswer{404, "not found", {}});
        // The reason phrase is always "X" and the Content-Type is always text/html, whatever the
        // answer's extra headers say.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Length: "
                          + QByteArray::number(a.body.size())
                          + "\r\nContent-Type: text/html\r\nConnection: close\r\n";
        for (const auto &h : a.headers)
            head += h.first + ": " + h.second + "\r\n";
        s->write(head + "\r\n" + a.body);
        s->disconnectFromHost();
    }

    QTcpServer tcp;
    // Holds a socket's partial request until it is complete; the entry is removed once the request
    // is answered.
    QHash<QTcpSocket *, QByteArray> pending;
};

#endif
