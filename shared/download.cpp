#include "download.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <zlib.h>

namespace {

int getWaitSlice = 10;
int waitDataSlice = 10;
const int waitDoneSlice = 10;
int idleTimeoutMs = 30000;

// A header value made only of decimal digits; -1 otherwise.
qint64 declaredLength(const QByteArray &value)
{
    const QByteArray v = value.trimmed();
    if (v.isEmpty() || v.size() > 18)
        return -1;
    for (const char c : v)
        if (c < '0' || c > '9')
            return -1;
    return v.toLongLong();
}

// Lets the application process events for sliceMs milliseconds.
void runSlice(int sliceMs)
{
    QEventLoop loop;
    QTimer::singleShot(sliceMs, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

BodyInflater::BodyInflater(bool deflateCoding) : z(new z_stream{}), bareFallback(deflateCoding)
{
    broken = inflateInit2(z.get(), MAX_WBITS + 32) != Z_OK;
}

BodyInflater::~BodyInflater()
{
    if (!broken)
        inflateEnd(z.get());
}

bool BodyInflater::fail()
{
    if (!broken)
        inflateEnd(z.get());
    broken = true;
    head.clear();
    return false;
}

// Starts again on everything so far as a bare deflate stream.
bool BodyInflater::restartBare(QByteArray &out, qint64 limit)
{
    bareFallback = false;
    gzip = false;
    inflateEnd(z.get());
    *z = z_stream{};
    if (inflateInit2(z.get(), -MAX_WBITS) != Z_OK) {
        broken = true;
        head.clear();
        return false;
    }
    const QByteArray all = head;
    head.clear();
    return feed(all, out, limit);
}

bool BodyInflater::feed(const QByteArray &in, QByteArray &out, qint64 limit)
{
    if (broken)
        return false;
    if (in.isEmpty())
        return true;
    if (!started) {
        started = true;
        gzip = quint8(in.at(0)) == 0x1f;
    }
    if (bareFallback)
        head += in;
    z->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z->avail_in = uInt(in.size());
    char buf[64 * 1024];
    for (;;) {
        if (streamEnded) {
            if (z->avail_in == 0)
                break;
            // Only another gzip member may follow the end.
            if (!gzip || inflateReset2(z.get(), 16 + MAX_WBITS) != Z_OK)
                return fail();
            streamEnded = false;
        }
        z->next_out = reinterpret_cast<Bytef *>(buf);
        z->avail_out = sizeof buf;
        const int rc = inflate(z.get(), Z_NO_FLUSH);
        const qint64 n = qint64(sizeof buf) - z->avail_out;
        if (rc == Z_DATA_ERROR && bareFallback && n == 0 && z->total_out == 0)
            return restartBare(out, limit);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return fail();
        if (n > limit - out.size())
            return fail();
        out.append(buf, int(n));
        if (bareFallback && (n > 0 || rc == Z_STREAM_END)) {
            bareFallback = false;
            head.clear();
        }
        if (rc == Z_STREAM_END) {
            streamEnded = true;
            continue;
        }
        // A full buffer may leave output pending even when all input is
        // taken; room left over means zlib needs more input.
        if (z->avail_out > 0)
            break;
    }
    return true;
}

void Download::setSlices(int getWaitMs, int waitDataMs)
{
    getWaitSlice = qMax(1, getWaitMs);
    waitDataSlice = qMax(1, waitDataMs);
}

void Download::setTransferTimeout(int ms)
{
    idleTimeoutMs = qMax(1, ms);
}

int Download::transferTimeout()
{
    return idleTimeoutMs;
}

Download::Download(const QUrl &url, QWidget *parent)
    : QDialog(parent), manager(new QNetworkAccessManager(this))
{
    connect(manager, &QNetworkAccessManager::finished, this, &Download::replyFinished);
    if (!url.isEmpty())
        get(url);
}

Download::~Download()
{
    // No reply may reach a half-destroyed object.
    manager->disconnect(this);
    delete manager;
}

void Download::get(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The header the network stack would send; naming it here keeps the
    // coded bytes and their declared length visible, so both the bound and
    // the framing are checked on what really arrives. Connection is named
    // first so that the request's header lines keep their usual order.
    request.setRawHeader("Connection", "Keep-Alive");
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    QNetworkReply *reply = manager->get(request);
    Transfer &t = transfers[reply];
    t.idle = new QTimer(reply);
    t.idle->setSingleShot(true);
    t.idle->setInterval(idleTimeoutMs);
    connect(t.idle, &QTimer::timeout, this, [this, reply] { abortTransfer(reply); });
    connect(reply, &QNetworkReply::metaDataChanged, this,
            [this, reply] { checkDeclaredLength(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { collect(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply] {
        auto it = transfers.find(reply);
        if (it != transfers.end() && !it->aborted)
            it->idle->start();
    });
    t.idle->start();
}

void Download::abortTransfer(QNetworkReply *reply)
{
    auto it = transfers.find(reply);
    if (it == transfers.end() || it->aborted)
        return;
    it->aborted = true;
    it->body.clear();
    it->idle->stop();
    reply->abort();
}

// A coded body is inflated here as it arrives.
void Download::checkLateCoding(QNetworkReply *reply, Transfer &t)
{
    const QByteArray coding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!t.inflater && t.raw == 0
        && (coding == "gzip" || coding == "x-gzip" || coding == "deflate"))
        t.inflater = std::make_shared<BodyInflater>(coding == "deflate");
}

// A declared length beyond the bound ends the request before the body.
void Download::checkDeclaredLength(QNetworkReply *reply)
{
    auto it = transfers.find(reply);
    if (it == transfers.end() || it->aborted)
        return;
    checkLateCoding(reply, *it);
    if (!it->inflater && declaredLength(reply->rawHeader("Content-Length")) > maxBody)
        abortTransfer(reply);
}

void Download::collect(QNetworkReply *reply)
{
    auto it = transfers.find(reply);
    if (it == transfers.end() || it->aborted)
        return;
    it->idle->start();
    if (!take(reply, *it))
        abortTransfer(reply);
}

bool Download::take(QNetworkReply *reply, Transfer &t)
{
    if (!t.inflater) {
        if (reply->bytesAvailable() > maxBody - t.body.size())
            return false;
        const QByteArray data = reply->readAll();
        t.raw += data.size();
        t.body += data;
        return true;
    }
    // The coded bytes are bounded too: a stream that decodes to little or
    // nothing must not run on for ever. The margin covers what coding adds
    // to a body that does not compress.
    if (reply->bytesAvailable() > maxBody + maxBody / 512 + 65536 - t.raw)
        return false;
    const QByteArray data = reply->readAll();
    t.raw += data.size();
    return t.inflater->feed(data, t.body, maxBody);
}

bool Download::bodyComplete(QNetworkReply *reply, const Transfer &t) const
{
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if ((code >= 100 && code < 200) || code == 204 || code == 304)
        return true;
    if (t.inflater && !t.inflater->ended())
        return false;
    if (reply->hasRawHeader("Content-Length"))
        return declaredLength(reply->rawHeader("Content-Length")) == t.raw;
    if (needLength)
        return false;
    // Without a length only a chunked body says where it ends; a connection
    // closed by a reset looks like an orderly end to the network stack.
    return reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
}

QByteArray Download::takeData()
{
    QByteArray data = replyData;
    replyData.clear();
    finished = false;
    return data;
}

void Download::replyFinished(QNetworkReply *reply)
{
    status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Transfer t = transfers.take(reply);
    if (t.idle)
        t.idle->stop();
    if (!t.aborted && reply->error() == QNetworkReply::NoError) {
        checkLateCoding(reply, t);
        if (!take(reply, t))
            t.aborted = true;
    }
    if (t.aborted || reply->error() != QNetworkReply::NoError || !bodyComplete(reply, t)) {
        done = true;
        reply->deleteLater();
        emit downerror();
        emit downresult(false);
        return;
    }
    replyData = t.body;
    finished = true;
    done = true;
    reply->deleteLater();
    emit downfinshed();
    emit downresult(true);
}

void Download::waitDone()
{
    while (!done)
        runSlice(waitDoneSlice);
}

QByteArray Download::getWait(const QUrl &url, qint64 timeoutMs)
{
    get(url);
    return waitFor(timeoutMs, getWaitSlice);
}

QByteArray Download::waitData(qint64 timeoutMs)
{
    return waitFor(timeoutMs, waitDataSlice);
}

QByteArray Download::waitFor(qint64 timeoutMs, int sliceMs)
{
    if (timeoutMs <= 0)
        return QByteArray();
    if (finished)
        return takeData();
    qint64 elapsed = sliceMs;
    for (;;) {
        runSlice(sliceMs);
        if (timeoutMs <= elapsed)
            return QByteArray();
        elapsed += sliceMs;
        if (finished)
            return takeData();
    }
}
