// The GPS tab's cases that bound a time: closing during a flood, and chunks
// that once kept the window from running for seconds.
#include "testmain.h"
#include "test_gps_window.h"
#include "gps_flooder.h"
#include "gps/gpscore.h"
#include "netpeer.h"

#include <QTcpSocket>

namespace {

// Bounds (see boundMs): a quit that first works through the board's backlog,
// or a framer that rescans a long run of '*', takes seconds.
constexpr double kQuitBoundMs = 1000;
constexpr double kChunkBoundMs = 500;

} // namespace

class TestGpsTimed : public QObject, public GpsWindow
{
    Q_OBJECT
private slots:
    void init() { startWindow(); }
    void cleanup() { stopWindow(); }

    void closingDuringFloodQuits();
    void heavyChunksKeepWindowLive_data();
    void heavyChunksKeepWindowLive();
};

// Closing the window while a flooding board waits for its positioning: the
// application quits without first working through what the board sent.
void TestGpsTimed::closingDuringFloodQuits()
{
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    startListening();
    TcpPeer board;
    QVERIFY(board.connectTo(port));
    QTRY_VERIFY(viewText().contains(QStringLiteral("上线通知")));
    Flooder flood(board.descriptor(), "$KQPLO,5231.2000,N,01324.3000,E*\r\n",
                  QByteArray(64 * 1024, 'x') + "\r\n");
    flood.start(5000, 400 * kMiB);
    QElapsedTimer t;
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, []() { QCoreApplication::exit(1); });
    QTimer::singleShot(1000, w.get(), [&]() {
        t.start();
        fallback.start(int(boundMs(kQuitBoundMs)) * 2);
        w->close();
    });
    QCOMPARE(qApp->exec(), 0);
    qInfo("quit %lld ms after the close", t.elapsed());
    QVERIFY2(t.elapsed() < boundMs(kQuitBoundMs), qPrintable(QString::number(t.elapsed())));
}

void TestGpsTimed::heavyChunksKeepWindowLive_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QByteArray>("payload");

    QByteArray noDollar;
    for (int i = 0; noDollar.size() < 1024 * 1024; ++i)
        noDollar += "0123456789abcdefghijklmnopqrstuvwxyz" + QByteArray::number(i);
    noDollar.truncate(1024 * 1024);
    const QByteArray stars(64 * 1024, '*');
    QTest::newRow("64 KiB of stars from the port") << false << stars;
    QTest::newRow("64 KiB of stars over TCP") << true << stars;
    QTest::newRow("1 MiB without a dollar from the port") << false << noDollar;
    QTest::newRow("1 MiB without a dollar over TCP") << true << noDollar;
    QTest::newRow("a 6 KB sentence full of stars") << false << "$GPGGA," + QByteArray(6000, '*');
}

void TestGpsTimed::heavyChunksKeepWindowLive()
{
    QFETCH(bool, tcp);
    QFETCH(QByteArray, payload);
    QTcpSocket board;
    if (tcp) {
        startListening();
        board.connectToHost(QHostAddress::LocalHost, port);
        QTRY_VERIFY(viewText().contains(QStringLiteral("上线通知")));
    } else {
        openSerial();
    }
    StallProbe probe;
    probe.start();
    const QByteArray all = payload + nmea("GPGSV,1,1,09") + kEnd;
    if (tcp)
        board.write(all);
    else
        feedPty(pty->masterFd(), all);
    waitShown(QStringLiteral("END-OF-INPUT"), 30000);
    probe.stop();
    qInfo("%s", probe.summary().constData());
    QVERIFY2(probe.longestBusyMs() < boundMs(kChunkBoundMs), probe.summary().constData());
    QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("09"));
    const QString text = viewText();
    QVERIFY(text.size() <= GpsViewMaxChars);
    QVERIFY(text.endsWith(QStringLiteral("END-OF-INPUT\n")));
}

PD_TEST_MAIN(TestGpsTimed)
#include "test_gps_timed.moc"
