/*
 * Tests Download against a local HttpTestServer that init() makes anew for every test. Download
 * fetches one URL at a time and reports each request with downfinshed or downerror, followed by
 * downresult(bool). A body stays stored until takeData() hands it over: a failed request keeps an
 * earlier untaken body, and a later success replaces it. Rows also cover redirects, refused
 * connections, the length requirement, the byte bound counted after decompression, tails after
 * coded streams, BodyInflater fed in pieces and the transfer time-out. setSlices and
 * setTransferTimeout are process-wide, so tests that change them put back 10, 10 and 30000 before
 * they end.
 */
#include "download.h"
#include "httpserver.h"
#include "testmain.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>

#include <algorithm>

namespace {

// Coded bodies with more after the end of their first stream: what they
// decode to when whole, or an empty `plain` when they must fail.
struct CodedTail {
    const char *name;
    QByteArray coded;
    QByteArray encoding;
    QByteArray plain;
};

// Every body is encoded from 1000 bytes of 'A' or 'B', so the expected plain is just their
// concatenation. Only whole gzip members may follow a gzip member, and any tail after a zlib or
// bare deflate stream fails.
QList<CodedTail> codedTails()
{
    const QByteArray a(1000, 'A'), b(1000, 'B');
    const QByteArray gzA = HttpTestServer::encodeBody(a, "gzip");
    const QByteArray gzB = HttpTestServer::encodeBody(b, "gzip");
    const QByteArray zlibA = HttpTestServer::encodeBody(a, "zlib");
    const QByteArray bareA = HttpTestServer::encodeBody(a, "bare");
    // 200 KiB of zeros, larger than every size in codedSizes, so each of the two members is a long
    // stream.
    const QByteArray big(200 * 1024, '\0');
    const QByteArray gzBig = HttpTestServer::encodeBody(big, "gzip");
    return {
        {"gzip, two members", gzA + gzB, "gzip", a + b},
        {"gzip, three members with an empty one", gzA + HttpTestServer::encodeBody("", "gzip") + gzB,
         "gzip", a + b},
        {"gzip, two large members", gzBig + gzBig, "gzip", big + big},
        {"gzip, two members under the deflate coding", gzA + gzB, "deflate", a + b},
        {"gzip, member then garbage", gzA + "garbage", "gzip", {}},
        {"gzip, member then zero bytes", gzA + QByteArray(8, '\0'), "gzip", {}},
        {"gzip, member then one header byte", gzA + gzB.left(1), "gzip", {}},
        {"gzip, member then a cut member", gzA + gzB.left(gzB.size() - 4), "gzip", {}},
        {"gzip, member then a zlib stream", gzA + zlibA, "gzip", {}},
        {"zlib, then more bytes", zlibA + "more", "deflate", {}},
        {"zlib, then a second stream", zlibA + zlibA, "deflate", {}},
        {"zlib, then a gzip member", zlibA + gzB, "deflate", {}},
        {"zlib under the gzip coding, then a gzip member", zlibA + gzB, "gzip", {}},
        {"bare deflate, then more bytes", bareA + "more", "deflate", {}},
    };
}

// Decoded sizes around 64 KiB and 128 KiB. Zero bytes of many of these sizes
// leave decoded output pending in a full buffer after the last coded byte
// was taken.
const QList<int> codedSizes{65535,  65536,  65537,  65538,  65600,  65664,  65665, 65744,
                            131072, 131074, 131133, 131200, 131259, 131261, 131300};

} // namespace

// Records the order of the three signals of one Download.
struct SignalLog : QObject {
    // Entries are filled in arrival order: a success reads finished then result:true, and a
    // failure reads error then result:false.
    QStringList events;
    explicit SignalLog(Download *d)
    {
        // The log is the connection context, so these lambdas are disconnected when the log goes
        // out of scope, even if the Download lives on.
        connect(d, &Download::downfinshed, this, [this] { events << "finished"; });
        connect(d, &Download::downerror, this, [this] { events << "error"; });
        connect(d, &Download::downresult, this,
                [this](bool ok) { events << (ok ? "result:true" : "result:false"); });
    }
};

class TestDownload : public QObject
{
    Q_OBJECT

private:
    HttpTestServer *server = nullptr;
    QUrl url(const QString &path) const { return QUrl(server->baseUrl() + path); }

private slots:
    void init()
    {
        // A fresh server per test, so served paths and the request log start empty and
        // requestedPaths() sees only this test's requests.
        server = new HttpTestServer(this);
        QVERIFY(server->start());
    }
    void cleanup()
    {
        delete server;
        server = nullptr;
    }

    // One request per row: what is signalled and what is stored.
    void singleReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("lastStatus");

        const QStringList ok{"finished", "result:true"};
        const QStringList bad{"error", "result:false"};
        QByteArray binary;
        // All 256 byte values, to show that the body is stored byte for byte.
        for (int i = 0; i < 256; ++i)
            binary.append(char(i));
        QTest::newRow("200 text") << 200 << QByteArray("1,a.dll,1\r\n") << ok
                                  << QByteArray("1,a.dll,1\r\n") << 200;
        QTest::newRow("200 binary") << 200 << binary << ok << binary << 200;
        QTest::newRow("200 empty body") << 200 << QByteArray() << ok << QByteArray() << 200;
        // Error statuses store nothing but still set lastStatus to the code received.
        QTest::newRow("404") << 404 << QByteArray("missing") << bad << QByteArray() << 404;
        QTest::newRow("500") << 500 << QByteArray("oops") << bad << QByteArray() << 500;
        QTest::newRow("403") << 403 << QByteArray("no") << bad << QByteArray() << 403;
    }
    void singleReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        QFETCH(QByteArray, stored);
        QFETCH(int, lastStatus);

        server->serve("/f", body, status);
        Download *d = new Download(url("/f"));
        SignalLog log(d);
        // Two events mean both signals of the one request have arrived; 20 s is only an upper
        // bound on how long the event loop spins.
        QTRY_COMPARE_WITH_TIMEOUT(log.events.size(), 2, 20000);
        QCOMPARE(log.events, events);
        // The rows expect isFinished() to be true only while a successful body is stored and
        // untaken.
        QCOMPARE(d->isFinished(), events.first() == "finished");
        QVERIFY(d->isDone());
        QCOMPARE(d->lastStatus(), lastStatus);
        QCOMPARE(d->takeData(), stored);
        // takeData() hands the body over and clears it, so isFinished() drops and a second take is
        // empty.
        QVERIFY(!d->isFinished());
        QCOMPARE(d->takeData(), QByteArray());
        // Each row issues exactly one request, error rows included: nothing is retried.
        QCOMPARE(server->requestedPaths(), QStringList{"/f"});
        delete d;
    }

    // The request goes out as the network stack's own GET would: same
    // header lines in the same order.
    void requestLinesAsPlainGet()
    {
        server->serve("/f", "body");
        QNetworkAccessManager plain;
        // The plain QNetworkAccessManager request goes first, so it is request 0 and the
        // Download's request is request 1.
        QNetworkReply *reply = plain.get(QNetworkRequest(url("/f")));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        delete reply;
        Download d(url("/f"));
        QSignalSpy result(&d, &Download::downresult);
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 20000);
        const QList<HttpTestServer::Request> requests = server->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).method, QByteArray("GET"));
        QCOMPARE(requests.at(1).path, QStringLiteral("/f"));
        // Header lists compare in order, so any added, missing or reordered line fails.
        QCOMPARE(requests.at(1).headers, requests.at(0).headers);
    }

    void emptyUrlIssuesNothing()
    {
        // Braces rather than parentheses, because Download d(QUrl()) would declare a function.
        Download d{QUrl()};
        QSignalSpy result(&d, &Download::downresult);
        QVERIFY(!d.isFinished());
        QVERIFY(!d.isDone());
        QCOMPARE(d.lastStatus(), 0);
        QCOMPARE(d.takeData(), QByteArray());
        QVERIFY(!d.isFinished());
        // Gives any queued request or signal time to show before the counts are checked.
        QTest::qWait(200);
        QCOMPARE(result.count(), 0);
        QVERIFY(server->requestedPaths().isEmpty());
    }

    void errorKeepsEarlierUntakenBody()
    {
        server->serve("/good", "first body");
        Download d{QUrl()};
        QSignalSpy result(&d, &Download::downresult);
        d.get(url("/good"));
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 20000);
        d.get(url("/missing"));
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 2, 20000);
        QCOMPARE(result.at(1).at(0).toBool(), false);
        QCOMPARE(d.lastStatus(), 404);
        // Still true after the 404, because the failed request left the first body in place.
        QVERIFY(d.isFinished());
        QCOMPARE(d.takeData(), QByteArray("first body"));
    }

    void secondReplyReplacesFirst()
    {
        server->serve("/a", "AAAA");
        server->serve("/b", "BB");
        Download d{QUrl()};
        QSignalSpy result(&d, &Download::downresult);
        d.get(url("/a"));
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 20000);
        d.get(url("/b"));
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 2, 20000);
        QCOMPARE(result.at(0).at(0).toBool(), true);
        QCOMPARE(result.at(1).at(0).toBool(), true);
        // The second success replaced the untaken AAAA rather than appending to it.
        QCOMPARE(d.takeData(), QByteArray("BB"));
        QCOMPARE(d.takeData(), QByteArray());
    }

    // A redirect is not followed: its own body is what is stored.
    void redirectNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("301") << 301;
        QTest::newRow("302") << 302;
        QTest::newRow("307") << 307;
    }
    void redirectNotFollowed()
    {
        QFETCH(int, status);
        server->serve("/target", "target body");
        // The Location points at a served path, so following it would show up as a second request.
        server->serve("/moved", "moved body", status, "text/plain",
                      {{"Location", (server->baseUrl() + "/target").toLatin1()}});
        Download d(url("/moved"));
        SignalLog log(&d);
        QTRY_COMPARE_WITH_TIMEOUT(log.events.size(), 2, 20000);
        // The 3xx reply counts as a success, with its own body.
        QCOMPARE(log.events, (QStringList{"finished", "result:true"}));
        QCOMPARE(d.lastStatus(), status);
        QCOMPARE(d.takeData(), QByteArray("moved body"));
        // Waits, so that a late follow-up request or an extra signal would be seen.
        QTest::qWait(200);
        QCOMPARE(server->requestedPaths(), QStringList{"/moved"});
        QCOMPARE(log.events.size(), 2);
    }

    // Exactly one downresult per request, whatever the outcome.
    void oneResultPerRequest()
    {
        // Binding port 0 gets a free port from the system; closing it then leaves a port where
        // connections are refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QUrl refused(QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort()));
        closed.close();

        server->serve("/ok", "ok");
        server->serve("/moved", "m", 302, "text/plain", {{"Location", "/ok"}});
        Download d{QUrl()};
        QSignalSpy result(&d, &Download::downresult);
        QSignalSpy errors(&d, &Download::downerror);
        QSignalSpy finished(&d, &Download::downfinshed);
        // In order: 200, 404, a refused connection, a 302 with a relative Location, and a scheme
        // the network stack cannot handle. The oks expected below follow the same order.
        const QList<QUrl> urls{url("/ok"), url("/missing"), refused, url("/moved"),
                               QUrl("nosuchscheme://host/x")};
        for (const QUrl &u : urls) {
            const int before = result.count();
            d.get(u);
            // Each request is awaited before the next, so results cannot overlap; before + 1
            // checks that exactly one arrives.
            QTRY_COMPARE_WITH_TIMEOUT(result.count(), before + 1, 20000);
        }
        QTest::qWait(300);
        QCOMPARE(result.count(), urls.size());
        QList<bool> oks;
        for (const auto &args : result)
            oks << args.at(0).toBool();
        // The three failures give three downerror signals, and the two successes give two
        // downfinshed signals.
        QCOMPARE(oks, (QList<bool>{true, false, false, true, false}));
        QCOMPARE(errors.count(), 3);
        QCOMPARE(finished.count(), 2);
        // 0 after the unknown scheme: a request with no HTTP reply leaves no status, not the 302
        // of the request before it.
        QCOMPARE(d.lastStatus(), 0);
    }

    void refusedConnectionHasNoStatus()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        server->serve("/ok", "ok");
        Download d(url("/ok"));
        QSignalSpy result(&d, &Download::downresult);
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 20000);
        QCOMPARE(d.lastStatus(), 200);
        d.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)));
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 2, 20000);
        QCOMPARE(result.at(1).at(0).toBool(), false);
        // The status is reset to 0 rather than keeping the previous 200, while the untaken ok body
        // stays.
        QCOMPARE(d.lastStatus(), 0);
        QCOMPARE(d.takeData(), QByteArray("ok"));
    }

    // A stalled request gives no signal before the transfer time-out.
    void stalledRequestStaysSilent()
    {
        server->stall("/slow");
        Download d(url("/slow"));
        QSignalSpy result(&d, &Download::downresult);
        // Waits until the server has the request, so the silence that follows comes from a stalled
        // reply and not from one still unsent.
        QTRY_COMPARE_WITH_TIMEOUT(server->requestedPaths(), QStringList{"/slow"}, 20000);
        // 300 ms is far below the default 30000 ms time-out.
        QTest::qWait(300);
        QCOMPARE(result.count(), 0);
        QVERIFY(!d.isDone());
    }

    void getWaitZeroReturnsAtOnceButRequests()
    {
        server->serve("/f", "later");
        Download d{QUrl()};
        QSignalSpy result(&d, &Download::downresult);
        // With a zero wait, getWait returns empty at once, yet the request still goes out and its
        // result arrives later.
        QCOMPARE(d.getWait(url("/f"), 0), QByteArray());
        QCOMPARE(result.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 20000);
        QCOMPARE(server->requestedPaths(), QStringList{"/f"});
        // The result stored the body rather than returning it, so takeData() still holds it.
        QCOMPARE(d.takeData(), QByteArray("later"));
    }

    void getWaitReturnsEarlierBodyAtOnce()
    {
        server->serve("/one", "one");
        server->serve("/two", "two");
        Download d(url("/one"));
        QSignalSpy result(&d, &Download::downresult);
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 20000);
        // The untaken earlier body is returned at once, without waiting out the 60 s, while /two
        // is still requested.
        QCOMPARE(d.getWait(url("/two"), 60000), QByteArray("one"));
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 2, 20000);
        QCOMPARE(d.takeData(), QByteArray("two"));
    }

    void getWaitTakesBody_data()
    {
        QTest::addColumn<int>("getSlice");
        QTest::addColumn<int>("dataSlice");
        QTest::newRow("default slices") << 10 << 10;
        QTest::newRow("flashkit slices") << 50 << 100;
    }
    void getWaitTakesBody()
    {
        QFETCH(int, getSlice);
        QFETCH(int, dataSlice);
        // Slices are static; the second row uses larger ones, and the end of the test puts back 10
        // and 10.
        Download::setSlices(getSlice, dataSlice);
        server->serve("/f", "payload");
        Download d{QUrl()};
        QCOMPARE(d.getWait(url("/f"), 60000), QByteArray("payload"));
        // getWait took the body, so nothing stays stored, though the request is done.
        QVERIFY(!d.isFinished());
        QVERIFY(d.isDone());

        d.get(url("/f"));
        // waitData waits for the body of a get() already issued and takes it in the same way.
        QCOMPARE(d.waitData(60000), QByteArray("payload"));
        QVERIFY(!d.isFinished());
        Download::setSlices(10, 10);
    }

    // A body that arrives during the last slice is not returned but stays.
    void waitDataTimeoutKeepsLateBody()
    {
        server->stall("/slow");
        Download d(url("/slow"));
        QTRY_COMPARE_WITH_TIMEOUT(server->requestedPaths().size(), 1, 20000);
        // A short wait on a stalled request and a negative wait both return empty and store
        // nothing.
        QCOMPARE(d.waitData(30), QByteArray());
        QCOMPARE(d.waitData(-5), QByteArray());
        QVERIFY(!d.isFinished());

        // A request issued inside the one slice of waitData(100): the wait
        // returns empty, and the body is stored when it arrives.
        Download::setSlices(10, 100);
        server->serve("/f", "late");
        QSignalSpy result(&d, &Download::downresult);
        // A zero-delay timer fires from the event loop that waitData runs, so the request is
        // issued during the wait.
        QTimer::singleShot(0, &d, [&] { d.get(url("/f")); });
        QCOMPARE(d.waitData(100), QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 20000);
        // The body the wait missed is stored when its result arrives.
        QCOMPARE(d.takeData(), QByteArray("late"));
        Download::setSlices(10, 10);
    }

    void waitDoneReturnsAfterError()
    {
        Download d(url("/missing"));
        // waitDone returns once the request has ended, whether it failed or not.
        d.waitDone();
        QVERIFY(d.isDone());
        // A 404 stores nothing, so isFinished() stays false.
        QVERIFY(!d.isFinished());
        QCOMPARE(d.lastStatus(), 404);
    }

    // Bodies whose framing does not say they are whole, or that pass the
    // bound, end as failures with nothing stored; an earlier untaken body
    // stays.
    void hostileReplies_data()
    {
        // response is sent raw, and reset makes the server reset the connection instead of closing
        // it. needLength goes to setRequireLength, and stored is the body expected on success.
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("needLength");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("stored");

        const QByteArray hundred(100, 'x');
        const QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        const QByteArray chunkedWhole =
            head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
        const QByteArray chunkedGarbage =
            head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\n" + hundred;
        // A reply whose declared length matches its body, for the row that requires a length.
        const QByteArray sized = head + "Content-Length: 100\r\n\r\n" + hundred;
        QTest::newRow("no length, reset after 100 bytes")
            << head + "\r\n" + hundred << true << false << false << QByteArray();
        QTest::newRow("no length, orderly close")
            << head + "\r\n" + hundred << false << false << false << QByteArray();
        QTest::newRow("length, cut short by close")
            << head + "Content-Length: 1000\r\n\r\n" + hundred << false << false << false << QByteArray();
        QTest::newRow("length, cut short by reset")
            << head + "Content-Length: 1000\r\n\r\n" + hundred << true << false << false << QByteArray();
        // Bytes past the declared length are dropped, and the first 10 are stored.
        QTest::newRow("length, more bytes than declared")
            << head + "Content-Length: 10\r\n\r\n" + hundred << false << false << true
            << QByteArray(10, 'x');
        // 1e2 is not taken as 100.
        QTest::newRow("length not a number")
            << head + "Content-Length: 1e2\r\n\r\n" + hundred << false << false << false << QByteArray();
        QTest::newRow("chunked, whole")
            << head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"
            << false << false << true << QByteArray("hello world");
        QTest::newRow("chunked, cut before last chunk")
            << head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n64\r\nabc"
            << false << false << false << QByteArray();
        QTest::newRow("chunked, negative size line")
            << head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n-5\r\nabcde\r\n0\r\n\r\n"
            << false << false << false << QByteArray();
        QTest::newRow("chunked, reset before last chunk")
            << head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n" << true << false << false
            << QByteArray();
        // qCompress prefixes four length bytes; dropping them leaves a zlib stream, which is what
        // the deflate coding carries.
        const QByteArray coded = qCompress(QByteArray(4000, 'y')).mid(4);
        const QByteArray codedHead = head + "Content-Encoding: deflate\r\nContent-Length: ";
        QTest::newRow("coded, whole")
            << codedHead + QByteArray::number(coded.size()) + "\r\n\r\n" + coded << false << true
            << true << QByteArray(4000, 'y');
        // The declared length matches the bytes sent, but those bytes stop before the stream ends.
        QTest::newRow("coded, stream cut inside its length")
            << codedHead + QByteArray::number(coded.size() - 4) + "\r\n\r\n" + coded.left(coded.size() - 4)
            << false << false << false << QByteArray();
        // Dropping the zlib stream's two-byte header and four-byte Adler-32 trailer leaves a bare
        // deflate stream, which the row expects to decode too.
        const QByteArray bare = coded.mid(2, coded.size() - 6);
        QTest::newRow("coded, bare deflate stream")
            << codedHead + QByteArray::number(bare.size()) + "\r\n\r\n" + bare << false << true
            << true << QByteArray(4000, 'y');
        QTest::newRow("coded, bare deflate stream cut short")
            << codedHead + QByteArray::number(bare.size() - 4) + "\r\n\r\n" + bare.left(bare.size() - 4)
            << false << false << false << QByteArray();
        QTest::newRow("coded, not a stream")
            << codedHead + "10\r\n\r\n0123456789" << false << false << false << QByteArray();
        // Update files and firmware images need a declared length.
        QTest::newRow("length required, chunked")
            << chunkedWhole << false << true << false << QByteArray();
        QTest::newRow("length required, chunked with garbage size line")
            << chunkedGarbage << false << true << false << QByteArray();
        QTest::newRow("length required, no length")
            << head + "\r\n" + hundred << false << true << false << QByteArray();
        QTest::newRow("length required, reset before the declared end")
            << head + "Content-Length: 101\r\n\r\n" + hundred << true << true << false
            << QByteArray();
        QTest::newRow("length required, length matches")
            << sized << false << true << true << hundred;
        // A 204 with no body is a success that stores an empty body.
        QTest::newRow("204 without body")
            << QByteArray("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n") << false
            << false << true << QByteArray();
    }
    void hostileReplies()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, reset);
        QFETCH(bool, needLength);
        QFETCH(bool, ok);
        QFETCH(QByteArray, stored);

        server->serve("/earlier", "earlier");
        server->serveRaw("/f", response, reset);
        Download d(url("/earlier"));
        QSignalSpy result(&d, &Download::downresult);
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 20000);
        // For a failing row, the earlier body is left untaken to show that the failure keeps it.
        // For a passing row, it is taken so that only the new body is compared.
        if (!ok)
            QVERIFY(d.isFinished());
        else
            d.takeData();
        // Attached after the first request, so it logs only the second request's signals.
        SignalLog log(&d);
        // Set between requests, so it applies to the get() that follows.
        d.setRequireLength(needLength);
        d.get(url("/f"));
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 2, 20000);
        QCOMPARE(result.at(1).at(0).toBool(), ok);
        QCOMPARE(log.events, ok ? (QStringList{"finished", "result:true"})
                                : (QStringList{"error", "result:false"}));
        QCOMPARE(d.takeData(), ok ? stored : QByteArray("earlier"));
    }

    // The bound counts the bytes as they arrive, after decompression; past
    // it the request ends as a failure and an earlier untaken body stays.
    void sizeBound_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("ok");

        // Lengths are bytes for sized rows and KiB of plain or coded data for the other kinds. The
        // rows expect smallLimit to admit 1 MiB of gzip output but not 1.25 MiB.
        const qint64 small = Download::smallLimit;
        QTest::newRow("endless, no length") << "stream" << qint64(-1) << small << false;
        QTest::newRow("endless, file bound") << "stream" << qint64(-1) << Download::fileLimit
                                             << false;
        // A declared length of 3 GiB, far past the bound.
        QTest::newRow("3 GiB with its length") << "sized" << (qint64(3) << 30) << small << false;
        QTest::newRow("exactly the bound") << "sized" << small << small << true;
        QTest::newRow("one byte past the bound") << "sized" << small + 1 << small << false;
        QTest::newRow("compressed, 16 MiB inflated") << "deflate" << qint64(16 * 1024) << small << false;
        QTest::newRow("compressed, 512 KiB inflated") << "deflate" << qint64(512) << small
                                                       << true;
        QTest::newRow("two gzip members, 1 MiB inflated") << "gzip members" << qint64(512)
                                                           << small << true;
        QTest::newRow("two gzip members, 1.25 MiB inflated") << "gzip members" << qint64(640)
                                                              << small << false;
        // Neither row produces any output, yet 2048 KiB of coded input fails while 64 KiB passes,
        // so the rows expect coded input without output to be bounded as well.
        QTest::newRow("compressed, 2 MiB that inflate to nothing") << "empty blocks"
                                                                   << qint64(2048) << small << false;
        QTest::newRow("compressed, 64 KiB that inflate to nothing") << "empty blocks"
                                                                    << qint64(64) << small << true;
    }
    void sizeBound()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, length);
        QFETCH(qint64, limit);
        QFETCH(bool, ok);

        QByteArray expected;
        if (kind == "stream") {
            // An endless body with no length, which can only end by passing the bound.
            server->serveStream("/big", -1, false);
        } else if (kind == "sized") {
            server->serveStream("/big", length, true);
            if (ok)
                expected = QByteArray(int(length), '\0');
        } else if (kind == "empty blocks") {
            // A zlib stream of empty stored blocks: length KiB that decode to
            // nothing.
            QByteArray coded("\x78\x01", 2);
            const QByteArray emptyBlock("\x00\x00\x00\xff\xff", 5);
            // Empty blocks are added until the coded size reaches length KiB. For 64, 13107 blocks
            // give 2 + 65535 = 65537 bytes, the first count at or over 65536, before the last six
            // bytes are added.
            while (coded.size() < length * 1024)
                coded += emptyBlock;
            coded += QByteArray("\x03\x00\x00\x00\x00\x01", 6);
            server->serve("/big", coded, 200, "text/plain", {{"Content-Encoding", "deflate"}});
        } else if (kind == "gzip members") {
            const QByteArray plain(int(length * 1024), '\0');
            const QByteArray member = HttpTestServer::encodeBody(plain, "gzip");
            // Two identical members, so the decoded body is plain twice; at 512 KiB each that
            // makes 1 MiB.
            server->serveCoded("/big", member + member, "gzip");
            expected = plain + plain;
        } else {
            // HTTP's deflate coding is the zlib format: qCompress without its
            // four-byte length prefix.
            const QByteArray plain(int(length * 1024), '\0');
            server->serve("/big", qCompress(plain, 9).mid(4), 200, "text/plain",
                          {{"Content-Encoding", "deflate"}});
            expected = plain;
        }
        server->serve("/earlier", "earlier");
        Download d(url("/earlier"));
        QSignalSpy result(&d, &Download::downresult);
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 20000);
        // The bound is set after the earlier body arrived, so it applies only to /big.
        d.setMaxBytes(limit);
        d.get(url("/big"));
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 2, 20000);
        QCOMPARE(result.at(1).at(0).toBool(), ok);
        // A failure leaves the earlier body stored; a success replaces it with the full expected
        // body.
        QCOMPARE(d.takeData(), ok ? expected : QByteArray("earlier"));
    }

    // Coded bodies of every format are stored whole at sizes where the
    // decoder's output buffer fills just before the coded bytes end.
    void codedBodyWhole_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("size");
        // Three formats times 15 sizes gives 45 rows, with tags such as bare 65536.
        for (const char *format : {"bare", "zlib", "gzip"})
            for (const int size : codedSizes)
                QTest::addRow("%s %d", format, size) << QByteArray(format) << size;
    }
    void codedBodyWhole()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, size);
        const QByteArray plain(size, '\0');
        server->serveCoded("/f", HttpTestServer::encodeBody(plain, format),
                           HttpTestServer::encodingOf(format));
        Download d{QUrl()};
        // fileLimit lifts the bound; with a length required, success also shows that the coded
        // reply declares one.
        d.setMaxBytes(Download::fileLimit);
        d.setRequireLength(true);
        QSignalSpy result(&d, &Download::downresult);
        d.get(url("/f"));
        // Waits on the spy itself for the one result.
        QVERIFY(result.wait(20000));
        QCOMPARE(result.at(0).at(0).toBool(), true);
        QCOMPARE(d.takeData(), plain);
    }

    // After the end of a coded stream only further gzip members may follow;
    // anything else fails the request, and a body is never stored cut short.
    void codedBodyTail_data()
    {
        QTest::addColumn<QByteArray>("coded");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<bool>("needLength");
        // Every tail runs twice, with and without a required length, for 28 rows.
        for (const CodedTail &t : codedTails())
            for (const bool needLength : {false, true})
                QTest::addRow("%s%s", t.name, needLength ? ", length required" : "")
                    << t.coded << t.encoding << t.plain << needLength;
    }
    void codedBodyTail()
    {
        QFETCH(QByteArray, coded);
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, plain);
        QFETCH(bool, needLength);
        // The failing tails are exactly the ones with an empty plain.
        const bool ok = !plain.isEmpty();
        server->serve("/earlier", "earlier");
        server->serveCoded("/f", coded, encoding);
        Download d(url("/earlier"));
        QSignalSpy result(&d, &Download::downresult);
        // The earlier body is left untaken, so a failure can be seen to keep it.
        QVERIFY(result.wait(20000));
        // Set only after the first result, so the earlier request runs under the defaults.
        d.setMaxBytes(Download::fileLimit);
        d.setRequireLength(needLength);
        d.get(url("/f"));
        QVERIFY(result.wait(20000));
        QCOMPARE(result.at(1).at(0).toBool(), ok);
        QCOMPARE(d.takeData(), ok ? plain : QByteArray("earlier"));
    }

    // The decoder gives the same answer however the coded bytes are split
    // into reads: whole bodies decode whole, the others never end whole.
    void inflaterInPieces_data()
    {
        QTest::addColumn<QByteArray>("coded");
        QTest::addColumn<bool>("deflateCoding");
        QTest::addColumn<QByteArray>("plain");
        // Tail rows keep their plain as the expectation; deflateCoding is true where the header
        // value is deflate.
        for (const CodedTail &t : codedTails())
            QTest::newRow(t.name) << t.coded << (t.encoding == "deflate") << t.plain;
        for (const char *format : {"bare", "zlib", "gzip"})
            for (const int size : {65600, 131200}) {
                // Two sizes from codedSizes, encoded in each format; only gzip is fed with
                // deflateCoding false.
                const QByteArray plain(size, '\0');
                QTest::addRow("%s %d", format, size)
                    << HttpTestServer::encodeBody(plain, format) << (QByteArray(format) != "gzip")
                    << plain;
            }
    }
    void inflaterInPieces()
    {
        QFETCH(QByteArray, coded);
        QFETCH(bool, deflateCoding);
        QFETCH(QByteArray, plain);
        // Seeded with the coded size, so each row's random cuts repeat from run to run.
        QRandomGenerator random(coded.size());
        // Bodies of up to 300 bytes get one pass per offset, so 250 bytes gives passes 0 to 249;
        // longer bodies get 100 passes.
        const int splits = coded.size() <= 300 ? coded.size() : 100;
        for (int i = 0; i < splits; ++i) {
            // First all in one read; then for short bodies a cut at every
            // place and a few more at random, for long ones random reads.
            QList<int> cuts;
            if (i > 0 && coded.size() <= 300) {
                cuts << i;
                for (int j = 0; j < 5; ++j)
                    cuts << int(random.bounded(coded.size()));
            } else if (i > 0) {
                // Steps of 1 to 40 bytes cut the reads every few bytes across the whole body.
                for (int at = 0; at < coded.size(); at += 1 + int(random.bounded(40)))
                    cuts << at;
            }
            // Random cuts come unordered, so sorting makes every slice run forward; a repeated cut
            // just feeds an empty slice.
            std::sort(cuts.begin(), cuts.end());
            // The last cut is the end of the body, so every byte is fed.
            cuts << coded.size();
            BodyInflater inflater(deflateCoding);
            QByteArray out;
            bool fed = true;
            int from = 0;
            for (const int to : cuts) {
                // Once a feed fails, && stops any further feeds and fed stays false.
                fed = fed && inflater.feed(coded.mid(from, to - from), out, Download::fileLimit);
                from = to;
            }
            if (!plain.isEmpty()) {
                // The pass number is printed so that a failing split can be found.
                QVERIFY2(fed && inflater.ended(), qPrintable(QString::number(i)));
                QCOMPARE(out, plain);
            } else {
                // For every split, a failing body must either be refused by a feed or stop short
                // of its end.
                QVERIFY2(!fed || !inflater.ended(), qPrintable(QString::number(i)));
            }
        }
    }

    // A transfer that stops making progress ends as a failure; one that
    // keeps sending does not, however long it takes in all.
    void stalledTransferTimesOut()
    {
        // 300 ms, so a stalled reply times out well within the 20 s wait.
        Download::setTransferTimeout(300);
        server->stall("/slow");
        server->serveRaw("/cut", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this");
        server->serve("/earlier", "earlier");
        Download d(url("/earlier"));
        QSignalSpy result(&d, &Download::downresult);
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 20000);
        SignalLog log(&d);
        d.get(url("/slow"));
        // The stalled /slow ends as an error with the usual pair of signals.
        QTRY_COMPARE_WITH_TIMEOUT(result.count(), 2, 20000);
        QCOMPARE(result.at(1).at(0).toBool(), false);
        QCOMPARE(log.events, (QStringList{"error", "result:false"}));
        QVERIFY(d.isDone());
        // The timed-out request leaves the earlier body stored.
        QCOMPARE(d.takeData(), QByteArray("earlier"));
        Download::setTransferTimeout(30000);
    }
    void progressingTransferCompletes()
    {
        // Confirms that the previous test put the default back; this relies on the slots running
        // in declaration order.
        QCOMPARE(Download::transferTimeout(), 30000);
        Download::setTransferTimeout(200);
        // 8 MiB with a length, sent steadily; the row expects the 200 ms time-out to apply to
        // pauses in the data, not to the whole transfer.
        server->serveStream("/long", 8 << 20, true);
        Download d{QUrl()};
        // The bound is raised to fileLimit so that it does not stop the 8 MiB body.
        d.setMaxBytes(Download::fileLimit);
        QCOMPARE(d.getWait(url("/long"), 20000).size(), 8 << 20);
        Download::setTransferTimeout(30000);
    }

    // Deleting a Download with a request in flight must not crash.
    void deleteWhileInFlight()
    {
        server->stall("/slow");
        auto *d = new Download(url("/slow"));
        // Deletes only once the server has the request, so the reply is still outstanding.
        QTRY_COMPARE_WITH_TIMEOUT(server->requestedPaths().size(), 1, 20000);
        delete d;
        // Lets any events queued for the deleted request run.
        QTest::qWait(100);
    }
};

PD_TEST_MAIN(TestDownload)
#include "test_download.moc"
