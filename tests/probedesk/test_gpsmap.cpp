// The GPS map page with the provider's settings: a host that refuses and a
// host that never answers both leave the page with its offline map.
#include "testmain.h"
#include "dialoganswers.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

#include <memory>

class TestGpsMap : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void providerRefuses();
    void providerNeverAnswers();

private:
    // Sets the three map variables only around the MainWindow constructor and unsets them right
    // after, so the window reads them while it is built and later tests do not inherit them. The
    // scan timer named comScanTimer is stopped so it does not run during the map checks.
    void makeWindow(const QByteArray &base);
    QVariant js(const QString &code)
    {
        return ui->webView_gps->page()->mainFrame()->evaluateJavaScript(code);
    }

    // Created before the window and, in cleanup, destroyed after it.
    std::unique_ptr<DialogAnswers> answers;
    std::unique_ptr<MainWindow> w;
    Ui::MainWindow *ui = nullptr;
};

void TestGpsMap::makeWindow(const QByteArray &base)
{
    qputenv("MAP_API_URL", base);
    qputenv("MAP_API_KEY", "abcdefghijklmnopqrstuvwx");
    qputenv("MAP_CONVERTER_URL", base);
    answers.reset(new DialogAnswers);
    w.reset(new MainWindow);
    ui = w->form();
    qunsetenv("MAP_API_URL");
    qunsetenv("MAP_API_KEY");
    qunsetenv("MAP_CONVERTER_URL");
    w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
    w->show();
}

void TestGpsMap::cleanup()
{
    // The window goes first so it is gone before its answers object.
    w.reset();
    answers.reset();
}

void TestGpsMap::providerRefuses()
{
    makeWindow("http://127.0.0.1:1");
    // Polls until the page has defined fixed_position and built a map in offline mode.
    QTRY_VERIFY(js(QStringLiteral("typeof fixed_position === 'function' && !!map && BMap.offline === true")).toBool());
    QCOMPARE(js(QStringLiteral("document.getElementsByTagName('script')[0].src")).toString(),
             QStringLiteral("http://127.0.0.1:1/api?v=1.3&ak=abcdefghijklmnopqrstuvwx&services=true"));
    QCOMPARE(js(QStringLiteral("document.getElementsByTagName('script')[1].src")).toString(),
             QStringLiteral("http://127.0.0.1:1/map/jsdemo/demo/convertor.js"));
    // The first argument is the longitude, as the next check reads it back from
    // map.getCenter().lng.
    js(QStringLiteral("fixed_position(13.405, 52.52);"));
    QTRY_COMPARE(js(QStringLiteral("map.getCenter().lng")).toDouble(), 13.405);
}

void TestGpsMap::providerNeverAnswers()
{
    QTcpServer silent;
    // Port 0 lets the system pick a free port, read back with serverPort.
    QVERIFY(silent.listen(QHostAddress::AnyIPv4, 0));
    QByteArray request;
    QList<QTcpSocket *> held;
    // Accepts connections but never writes a reply, keeping each socket in held so it stays open;
    // every byte the page sends is appended to request.
    connect(&silent, &QTcpServer::newConnection, this, [&]() {
        while (QTcpSocket *s = silent.nextPendingConnection()) {
            held << s;
            connect(s, &QTcpSocket::readyRead, this, [&request, s]() { request += s->readAll(); });
        }
    });
    makeWindow("http://127.0.0.1:" + QByteArray::number(silent.serverPort()));
    QTRY_VERIFY(request.contains("GET /api?v=1.3&ak=abcdefghijklmnopqrstuvwx&services=true"));
    // While the request hangs, no map exists yet.
    QVERIFY(!js(QStringLiteral("typeof map !== 'undefined' && !!map")).toBool());
    // After five seconds the page is loaded again with its own map only.
    QTRY_VERIFY_WITH_TIMEOUT(js(QStringLiteral("typeof map !== 'undefined' && !!map && BMap.offline === true")).toBool(), 15000);
    // The reloaded page's first script has an empty src, so no provider script is loaded.
    QCOMPARE(js(QStringLiteral("document.getElementsByTagName('script')[0].src")).toString(), QString());
    js(QStringLiteral("my_setMapType(BMAP_HYBRID_MAP);"));
    // After switching the map type, zoom and center still hold the page's starting values 10 and
    // 116.4035.
    QCOMPARE(js(QStringLiteral("map.getMapType() + ' ' + map.getZoom() + ' ' + map.getCenter().lng")).toString(),
             QStringLiteral("hybrid 10 116.4035"));
    // Deleting the sockets here drops their readyRead connections, whose lambdas hold a reference
    // to the local request.
    qDeleteAll(held);
}

PD_TEST_MAIN(TestGpsMap)
#include "test_gpsmap.moc"
