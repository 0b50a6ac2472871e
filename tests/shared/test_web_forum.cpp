/*
 * Checks the discuz forum client against a local HttpTestServer that serves canned pages and
 * records every request. A login first GETs the form page, reads the form action and formhash from
 * it, then POSTs a form-encoded body with the escaped user name and a hex password digest. The
 * client reports the outcome once through the loginResult signal. Further tests cover the rule for
 * where a password may travel over plain http, sharing a QWebView's network manager and cookie
 * jar, replacing a login in flight, and logout carrying the last formhash.
 */
#include "testmain.h"
#include "httpserver.h"

#include "forumlogin.h"
#include "textcodec.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QWebView>

namespace {

// Exact path of the first GET; the server answers only paths it was told to serve, so any change
// here or in the client breaks every login test.
const QString loginPath = QStringLiteral(
    "/member.php?mod=logging&action=login&infloat=yes&handlekey=login&inajax=1"
    "&ajaxtarget=fwin_content_login&mobile=yes");
const QString postPath =
    QStringLiteral("/member.php?mod=logging&action=login&loginsubmit=yes&mobile=yes");

// The form sits inside CDATA with &amp; entities in its action; the tests expect the POST at
// postPath, so the client must decode the entities and resolve the relative action against the
// base address.
const QByteArray loginPage =
    "<?xml version=\"1.0\" encoding=\"gbk\"?><root><![CDATA[<form method=\"post\" "
    "action=\"member.php?mod=logging&amp;action=login&amp;loginsubmit=yes&amp;mobile=yes\">"
    "<input type=\"hidden\" name=\"formhash\" value=\"a1b2c3d4\" />]]></root>";

// The login form, and a successful answer to its post.
void serveLogin(HttpTestServer &server, const HttpTestServer::Headers &postHeaders = {})
{
    // Both replies are registered before the client starts, because the GET and the POST follow
    // each other without the test stepping in.
    server.serve(loginPath, loginPage, 200, "text/html");
    // The reply body only has to contain the success marker; postHeaders lets a test attach
    // headers such as Set-Cookie to this reply.
    server.serve(postPath, "cuName", 200, "text/html", postHeaders);
}

QString expectedBody(const QString &base, const QString &user, const QString &md5)
{
    QString referer = base + "/forum.php?mobile=yes";
    referer.replace(":", "%3A").replace("/", "%2F");
    return "formhash=a1b2c3d4&referer=" + referer + "&username=" + user + "&password=" + md5
           + "&questionid=0&answer=&cookietime=2592000&loginsubmit=true";
}

} // namespace

// Each slot ending in _data fills a table, and QtTest runs the slot of the same name once per row.
class TestWebForum : public QObject
{
    Q_OBJECT

private slots:
    void urlEscape_data();
    void urlEscape();
    void login_data();
    void login();
    void networkErrorIsFailedLogin();
    void plainHttpOnlyToLoopback_data();
    void plainHttpOnlyToLoopback();
    void plainHttpToOtherHostPostsNothing();
    void viewSharesCookiesAndKeepsItsReplies();
    void loginTwiceReportsOnce();
    void logoutUsesFormHash();
};

void TestWebForum::urlEscape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("address") << "http://a.b/forum.php?mobile=yes&x=1"
                             << "http%3A%2F%2Fa.b%2Fforum.php?mobile=yes&x=1";
    QTest::newRow("Chinese") << "中" << "%D6%D0";
    // discuz_url_escape touches only ':', '/' and non-ASCII text, so spaces, '+', '%', '=' and '&'
    // pass through unchanged.
    QTest::newRow("others stay") << "a b+c%d=e&f" << "a b+c%d=e&f";
    QTest::newRow("empty") << "" << "";
}

void TestWebForum::urlEscape()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(discuz::discuz_url_escape(text), escaped);
}

void TestWebForum::login_data()
{
    QTest::addColumn<QByteArray>("formPage");
    QTest::addColumn<QByteArray>("answerPage");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("sentUser");
    QTest::addColumn<QString>("sentHash");
    QTest::addColumn<bool>("result");

    // The digest the client must send in the password field when the password is "secret"; the
    // plain password never appears in the body.
    const QString secretMd5 = QStringLiteral("5eb65d433a752f20d1da4eb86c784c8a");
    QTest::newRow("logged in (cuName)")
        << loginPage << QByteArray("<div id=\"cuName\">kx</div>") << "kx" << "secret" << true
        << "kx" << secretMd5 << true;
    QTest::newRow("logged in (alert_right)")
        << loginPage << QByteArray("<p class=\"alert_right\">ok</p>") << "kx" << "secret"
        << true << "kx" << secretMd5 << true;
    QTest::newRow("refused") << loginPage << QByteArray("<p class=\"alert_error\">no</p>")
                             << "kx" << "secret" << true << "kx" << secretMd5 << false;
    // Unlike discuz_url_escape, the user name field is fully percent-encoded, including '&', '=',
    // space, ':' and '/', so it cannot split or add form fields.
    QTest::newRow("user name percent-encoded")
        << loginPage << QByteArray("cuName") << "张三&x=1 a:b/c" << "密码" << true
        << "%D5%C5%C8%FD%26x%3D1%20a%3Ab%2Fc" << "d2293e30f0c964c5f6242486aa8a483c" << true;
    // A form page without an action, without a formhash, or with an unterminated value makes the
    // client give up after the GET, send no POST and report false.
    QTest::newRow("no form action")
        << QByteArray("<input name=\"formhash\" value=\"a1b2c3d4\" />") << QByteArray("cuName")
        << "kx" << "secret" << false << "" << "" << false;
    QTest::newRow("no form hash")
        << QByteArray("<form action=\"member.php\">") << QByteArray("cuName") << "kx"
        << "secret" << false << "" << "" << false;
    QTest::newRow("form hash without closing quote")
        << QByteArray("<form action=\"member.php\"><input name=\"formhash\" value=\"a1b2")
        << QByteArray("cuName") << "kx" << "secret" << false << "" << "" << false;
}

void TestWebForum::login()
{
    QFETCH(QByteArray, formPage);
    QFETCH(QByteArray, answerPage);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, posted);
    QFETCH(QString, sentUser);
    QFETCH(QString, sentHash);
    QFETCH(bool, result);

    HttpTestServer server;
    QVERIFY(server.start());
    server.serve(loginPath, formPage, 200, "text/html");
    server.serve(postPath, answerPage, 200, "text/html");

    discuz forum(server.baseUrl());
    QSignalSpy results(&forum, &discuz::loginResult);
    forum.discuz_login(user, password);
    // The signal arrives after the network round trips, so the test polls for up to 20 seconds
    // instead of checking straight away.
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
    QCOMPARE(results.at(0).at(0).toBool(), result);

    const QList<HttpTestServer::Request> requests = server.requests();
    QCOMPARE(requests.at(0).method, QByteArray("GET"));
    QCOMPARE(requests.at(0).path, loginPath);
    // The GET is always the first request; a second request exists only when the form page could
    // be parsed.
    QCOMPARE(requests.size(), posted ? 2 : 1);
    if (!posted)
        return;
    const HttpTestServer::Request &post = requests.at(1);
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(post.path, postPath);
    QCOMPARE(post.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(post.body, expectedBody(server.baseUrl(), sentUser, sentHash).toLatin1());
    // The password in its encoded bytes must not reach the server, only its digest.
    QVERIFY(!post.body.contains(toGb(password)));
}

void TestWebForum::networkErrorIsFailedLogin()
{
    // A port nobody listens on.
    QTcpServer probe;
    // Port 0 makes the system pick a free port, and closing the socket right away leaves a port
    // that refuses connections, so the client meets a network error.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    discuz forum(base);
    QSignalSpy results(&forum, &discuz::loginResult);
    forum.discuz_login("kx", "secret");
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
    // A connection error is reported through the same signal as a refusal, with false.
    QCOMPARE(results.at(0).at(0).toBool(), false);
}

void TestWebForum::plainHttpOnlyToLoopback_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("localhost") << "http://localhost" << true;
    QTest::newRow("localhost, capitals and port") << "http://LOCALHOST:8080" << true;
    QTest::newRow("127.0.0.1, port and folder") << "http://127.0.0.1:8080/bbs" << true;
    QTest::newRow("elsewhere in 127/8") << "http://127.0.0.5" << true;
    QTest::newRow("scheme in capitals") << "HTTP://127.0.0.1" << true;
    // Address forms such as "127.1", uppercase schemes and hosts, and IPv4-mapped IPv6 loopback
    // all count as loopback; https is allowed to any host.
    QTest::newRow("short form of 127.0.0.1") << "http://127.1" << true;
    QTest::newRow("IPv6 loopback") << "http://[::1]:81" << true;
    QTest::newRow("IPv4-mapped loopback") << "http://[::ffff:127.0.0.1]" << true;
    QTest::newRow("https, named host") << "https://forum.example.com" << true;
    QTest::newRow("https, private address") << "https://192.168.1.10" << true;

    QTest::newRow("named host") << "http://forum.example.com" << false;
    QTest::newRow("private address") << "http://192.168.1.10" << false;
    QTest::newRow("IPv4-mapped private address") << "http://[::ffff:192.168.1.10]" << false;
    QTest::newRow("any address") << "http://0.0.0.0" << false;
    QTest::newRow("name starting like loopback") << "http://127.0.0.1.example.com" << false;
    QTest::newRow("localhost as a subdomain") << "http://localhost.example.com" << false;
    QTest::newRow("localhost as user name") << "http://localhost@forum.example.com" << false;
    QTest::newRow("fully qualified localhost") << "http://localhost." << false;
    QTest::newRow("other scheme") << "ftp://127.0.0.1" << false;
    QTest::newRow("no scheme") << "127.0.0.1" << false;
    QTest::newRow("empty") << "" << false;
}

void TestWebForum::plainHttpOnlyToLoopback()
{
    QFETCH(QString, base);
    QFETCH(bool, allowed);
    QCOMPARE(discuz::mayPostPasswordTo(base), allowed);
}

// A forum on another host over plain http, reached through a proxy on
// 127.0.0.1 (so the forum's name is never looked up here): the form page is
// fetched, the password is not posted.
void TestWebForum::plainHttpToOtherHostPostsNothing()
{
    const QString base = QStringLiteral("http://forum.example.com");
    HttpTestServer proxy;
    QVERIFY(proxy.start());
    // A client using an http proxy sends the full address in the request line, so the proxy server
    // sees and serves absolute URLs as paths.
    proxy.serve(base + loginPath, loginPage, 200, "text/html");
    proxy.serve(base + postPath, "cuName", 200, "text/html");

    QWebView view;
    view.page()->networkAccessManager()->setProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    // Passing the view makes the client send through the view's network manager, so it goes
    // through the proxy set above.
    discuz forum(base, &view);
    QSignalSpy results(&forum, &discuz::loginResult);
    forum.discuz_login("kx", "secret");
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
    QCOMPARE(results.at(0).at(0).toBool(), false);
    // Only the form GET reached the proxy; the POST was held back because mayPostPasswordTo
    // refuses plain http to this host.
    QCOMPARE(proxy.requestedPaths(), QStringList{base + loginPath});
}

void TestWebForum::viewSharesCookiesAndKeepsItsReplies()
{
    HttpTestServer server;
    QVERIFY(server.start());
    serveLogin(server, {{"Set-Cookie", "auth=tok123; path=/"}});
    server.serve("/other.html", "<html>page</html>", 200, "text/html");

    QWebView view;
    discuz forum(server.baseUrl(), &view);
    QSignalSpy results(&forum, &discuz::loginResult);
    QSignalSpy viewLoaded(&view, &QWebView::loadFinished);
    forum.discuz_login("kx", "secret");
    // Started while the login is under way, to show that the client handles only its own replies
    // and leaves the view's page load alone.
    view.load(QUrl(server.baseUrl() + "/other.html")); // the view's own request
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
    QCOMPARE(results.at(0).at(0).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(viewLoaded.size(), 1, 20000);
    QVERIFY(viewLoaded.at(0).at(0).toBool());
    // Three requests: the form GET, the login POST and the view's own GET of /other.html.
    QCOMPARE(server.requests().size(), 3);

    const QList<QNetworkCookie> cookies =
        view.page()->networkAccessManager()->cookieJar()->cookiesForUrl(QUrl(server.baseUrl()));
    // The cookie set by the POST reply sits in the view's cookie jar, so the client and the view
    // share one.
    QCOMPARE(cookies.size(), 1);
    QCOMPARE(cookies.at(0).name(), QByteArray("auth"));
}

void TestWebForum::loginTwiceReportsOnce()
{
    HttpTestServer server;
    QVERIFY(server.start());
    serveLogin(server);
    discuz forum(server.baseUrl());
    QSignalSpy results(&forum, &discuz::loginResult);
    forum.discuz_login("kx", "secret");
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
    forum.discuz_login("kx", "secret");
    forum.discuz_login("kx", "secret"); // replaces the request in flight
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 20000);
    // Two requests from the first login and three more for the second and third calls, while only
    // two results are reported because the replaced login never reports.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 5, 20000);
    // Waits a while longer so that a late signal from the replaced request would show up in the
    // count below.
    QTest::qWait(300);
    QCOMPARE(results.size(), 2);
}

void TestWebForum::logoutUsesFormHash()
{
    HttpTestServer server;
    QVERIFY(server.start());
    serveLogin(server);
    discuz forum(server.baseUrl());
    QSignalSpy results(&forum, &discuz::loginResult);

    // Before any login the formhash is still empty, so the logout path carries "formhash=" with no
    // value.
    forum.discuz_logout();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 20000);
    QCOMPARE(server.requests().at(0).path,
             QStringLiteral("/member.php?mod=logging&action=logout&formhash=&mobile=yes"));

    forum.discuz_login("kx", "secret");
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
    // discuz_check_login returns true after a successful login, and by the time it returns it has
    // emitted loginResult a second time.
    QVERIFY(forum.discuz_check_login());
    QCOMPARE(results.size(), 2);
    forum.discuz_logout();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 4, 20000);
    // The fourth request is the logout, after the first logout, the form GET and the POST, and it
    // carries the formhash read from the form page.
    QCOMPARE(server.requests().at(3).path,
             QStringLiteral("/member.php?mod=logging&action=logout&formhash=a1b2c3d4&mobile=yes"));
    QTest::qWait(200);
    QCOMPARE(results.size(), 2); // the logout's reply is not examined
}

PD_TEST_MAIN(TestWebForum)
#include "test_web_forum.moc"
