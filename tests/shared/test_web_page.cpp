/*
 * Two tests run against a local HttpTestServer. The first loads a page in a QWebPageChrome and
 * checks that the page request, the image request it triggers and the page's own script all see
 * one fixed phone user-agent. The second gives a NetworkCookie jar to a QNetworkAccessManager and
 * checks that a Set-Cookie reply lands in the jar. It then replaces the jar's whole list and
 * checks that the next request sends only the new cookie. Finally it empties the jar and checks
 * that the working directory holds no files.
 */
#include "testmain.h"
#include "httpserver.h"

#include "cookiejar.h"
#include "phonepage.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebFrame>

namespace {

// The exact string that both the request headers and the page title are compared against. The
// title is compared through toLatin1(), so this must stay Latin-1.
const QByteArray phoneAgent =
    "Mozilla/5.0 (Linux; U; Android 2.3.7; en-us; Nexus One Build/FRF91) AppleWebKit/533.1 "
    "(KHTML, like Gecko) Version/4.0 Mobile Safari/533.1";

} // namespace

class TestWebPage : public QObject
{
    Q_OBJECT

private slots:
    void phonePageSendsPhoneAgent();
    void cookieListReadAndReplaced();
};

void TestWebPage::phonePageSendsPhoneAgent()
{
    HttpTestServer server;
    QVERIFY(server.start());
    server.serve("/a.html",
                 "<html><body><script>document.title = navigator.userAgent;"
                 "</script><img src=\"/b.png\"></body></html>",
                 200, "text/html");
    QWebPageChrome page;
    QSignalSpy loaded(&page, &QWebPage::loadFinished);
    page.mainFrame()->load(QUrl(server.baseUrl() + "/a.html"));
    // Waits up to 20 s, with events running, for exactly one loadFinished.
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);

    // Every request, page and sub-resource, and the page's own script see it.
    const QList<HttpTestServer::Request> requests = server.requests();
    // The two requests are /a.html and the /b.png its img tag asks for. /b.png has no answer, so
    // it gets a 404, but it is still recorded.
    QCOMPARE(requests.size(), 2);
    for (const HttpTestServer::Request &r : requests)
        QCOMPARE(r.header("User-Agent"), phoneAgent);
    QCOMPARE(page.mainFrame()->title().toLatin1(), phoneAgent);
}

void TestWebPage::cookieListReadAndReplaced()
{
    HttpTestServer server;
    QVERIFY(server.start());
    server.serve("/set", "ok", 200, "text/html", {{"Set-Cookie", "sid=abc; path=/"}});
    server.serve("/echo", "ok", 200, "text/html");

    QNetworkAccessManager manager;
    auto *jar = new NetworkCookie(nullptr);
    manager.setCookieJar(jar); // the manager takes it
    QNetworkReply *r = manager.get(QNetworkRequest(QUrl(server.baseUrl() + "/set")));
    QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 20000);
    r->deleteLater();

    QList<QNetworkCookie> cookies = jar->allCookies();
    QCOMPARE(cookies.size(), 1);
    QCOMPARE(cookies.at(0).name(), QByteArray("sid"));
    QCOMPARE(cookies.at(0).value(), QByteArray("abc"));

    // Replace the whole list: the next request carries only the new cookie.
    QNetworkCookie other("token", "xyz");
    // The domain and path must match the /echo URL or the jar would not send the cookie. This
    // relies on baseUrl() naming the host 127.0.0.1.
    other.setDomain("127.0.0.1");
    other.setPath("/");
    jar->setAllCookies({other});
    QCOMPARE(jar->allCookies().size(), 1);
    r = manager.get(QNetworkRequest(QUrl(server.baseUrl() + "/echo")));
    QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 20000);
    r->deleteLater();
    // The last recorded request is /echo. The whole header must equal "token=xyz", so the earlier
    // sid cookie must be gone from the jar.
    QCOMPARE(server.requests().last().header("Cookie"), QByteArray("token=xyz"));

    // An empty list leaves the jar empty.
    jar->setAllCookies({});
    QVERIFY(jar->allCookies().isEmpty());
    // Nothing was written to disk.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

PD_TEST_MAIN(TestWebPage)
#include "test_web_page.moc"
