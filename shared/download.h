// HTTP GET helper: fetches the body of one URL and reports the result with
// signals, so the GUI never blocks. Users create it with new and no parent,
// connect downresult(bool) and collect the body with takeData().
//
// Every finished request gives exactly one downresult(bool): true when the
// body was stored (after downfinshed()), false on any error (after
// downerror()); a failed request leaves an earlier untaken body in place.
// Redirects are not followed: a 3xx reply counts as successful with whatever
// body it carries.
//
// Every request is bounded: a body larger than maxBytes() (counted after
// decompression, as it arrives) aborts the request, and so does a transfer
// that makes no progress for transferTimeout() ms; both end as a failure
// with nothing stored. A body counts only when its framing says it is whole:
// the declared length arrived or a chunked body ended with its last chunk,
// and a coded body ended with its stream (gzip members may follow one
// another; any other bytes after the end fail the request).
// With requireLength() the reply must also declare its length.
//
// The blocking forms (getWait, waitData, waitDone) process events in slices
// while they wait. Slice lengths differ between programs: 10 ms for both
// getWait and waitData by default; flashkit's main sets 50 and 100 ms with
// setSlices(50, 100) before creating any window.
#ifndef DOWNLOAD_H
#define DOWNLOAD_H

#include <QByteArray>
#include <QDialog>
#include <QHash>

#include <memory>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
struct z_stream_s;

// Streaming decoder of a coded body as it arrives in pieces of any size: a
// gzip body (all of its members, one after the other) or a zlib stream; with
// the "deflate" coding also a bare deflate stream, as some servers send it.
// Bytes after the end of the stream, other than further gzip members, break
// the body.
class BodyInflater
{
public:
    explicit BodyInflater(bool deflateCoding);
    ~BodyInflater();
    BodyInflater(const BodyInflater &) = delete;
    BodyInflater &operator=(const BodyInflater &) = delete;

    // Appends the decoded bytes of `in` to `out`; false once the body is
    // broken or when `out` would pass `limit`.
    bool feed(const QByteArray &in, QByteArray &out, qint64 limit);
    // True when the coded bytes so far end exactly with a whole stream (or
    // gzip member).
    bool ended() const { return streamEnded; }

private:
    bool fail();
    bool restartBare(QByteArray &out, qint64 limit);

    std::unique_ptr<z_stream_s> z;
    bool streamEnded = false;
    bool broken = false;
    bool bareFallback;     // a "deflate" body may yet turn out to be bare
    bool started = false;
    bool gzip = false;     // the body starts with a gzip member
    QByteArray head;       // coded bytes seen while the fallback is open
};

class Download : public QDialog
{
    Q_OBJECT

public:
    explicit Download(const QUrl &url, QWidget *parent = nullptr);
    ~Download() override;

    // Issues a GET; returns at once. Each call is a new request.
    void get(const QUrl &url);
    // Returns the stored body and clears it.
    QByteArray takeData();
    // True while a body is stored and not taken.
    bool isFinished() const { return finished; }
    // True once any reply, successful or failed, has arrived.
    bool isDone() const { return done; }
    // Processes events until isDone(); no time-out.
    void waitDone();
    // Issues a GET, then waits up to timeoutMs for a stored body and takes
    // it; empty on time-out. With timeoutMs <= 0 returns empty at once (the
    // request still runs and its body is stored when it arrives).
    QByteArray getWait(const QUrl &url, qint64 timeoutMs);
    // As getWait without issuing a request.
    QByteArray waitData(qint64 timeoutMs);
    // HTTP status code of the last finished reply, 0 when none or when the
    // reply carried no status (e.g. connection refused).
    int lastStatus() const { return status; }

    // Slice lengths in ms of getWait and waitData for this program.
    static void setSlices(int getWaitMs, int waitDataMs);

    // Size bounds: lists and indexes, update files and firmware images.
    static constexpr qint64 smallLimit = 1024 * 1024;
    static constexpr qint64 fileLimit = 64 * 1024 * 1024;
    // Largest body accepted by later requests; smallLimit by default.
    void setMaxBytes(qint64 bytes) { maxBody = bytes; }
    qint64 maxBytes() const { return maxBody; }
    // When set, a body counts only with a Content-Length that it matches.
    void setRequireLength(bool on) { needLength = on; }
    bool requireLength() const { return needLength; }
    // Time without progress after which a request is aborted, for requests
    // issued later; 30 s unless set.
    static void setTransferTimeout(int ms);
    static int transferTimeout();

signals:
    void downfinshed();
    void downerror();
    void downresult(bool ok);

public slots:
    void replyFinished(QNetworkReply *reply);

private:
    struct Transfer {
        QByteArray body;                        // decoded bytes so far
        qint64 raw = 0;                         // bytes as they came, still coded
        std::shared_ptr<BodyInflater> inflater; // set for a coded body
        QTimer *idle = nullptr;
        bool aborted = false;                   // too large, broken or stalled
    };

    QByteArray waitFor(qint64 timeoutMs, int sliceMs);
    void collect(QNetworkReply *reply);
    bool take(QNetworkReply *reply, Transfer &t);
    void checkLateCoding(QNetworkReply *reply, Transfer &t);
    void checkDeclaredLength(QNetworkReply *reply);
    void abortTransfer(QNetworkReply *reply);
    bool bodyComplete(QNetworkReply *reply, const Transfer &t) const;

    QHash<QNetworkReply *, Transfer> transfers;
    qint64 maxBody = smallLimit;
    bool needLength = false;

    QByteArray replyData;
    bool finished = false;
    bool done = false;
    QNetworkAccessManager *manager;
    int status = 0;
};

#endif
