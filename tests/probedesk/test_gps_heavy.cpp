// The GPS tab under heavy and hostile input from real boards (a pseudo-
// terminal and loopback TCP peers): memory stays bounded and the window
// keeps answering.
#include "testmain.h"
#include "test_gps_window.h"
#include "gps/gpscore.h"
#include "netpeer.h"

#include <QScopeGuard>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <atomic>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace {

const qint64 kMiB = 1024;   // in KiB

// From its own thread, sends `head` once and then `block` over and over at
// full speed for `ms` milliseconds, while noting the process's largest
// resident size. It stops early once the process has grown by `limitKiB`,
// so a faulty build cannot eat the machine's memory.
class Flooder
{
public:
    Flooder(int fd, const QByteArray &head, const QByteArray &block) : fd(fd), head(head), block(block) {}
    ~Flooder()
    {
        halt = true;
        if (worker.joinable())
            worker.join();
    }
    void start(int ms, qint64 limitKiB)
    {
        base = residentKiB();
        peak = base.load();
        worker = std::thread([this, ms, limitKiB]() { run(ms, limitKiB); });
    }
    bool finished() const { return done; }
    qint64 bytesSent() const { return sent; }
    qint64 grownKiB() const { return peak - base; }

private:
    void run(int ms, qint64 limitKiB)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 sampled = -10;
        QByteArray data = head;
        int offset = 0;
        while (!halt && clock.elapsed() < ms) {
            if (clock.elapsed() - sampled >= 10) {
                sampled = clock.elapsed();
                peak = qMax(peak.load(), residentKiB());
                if (peak - base > limitKiB)
                    break;
            }
            const ssize_t n = ::send(fd, data.constData() + offset, size_t(data.size() - offset),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                offset += int(n);
                if (offset == data.size()) {
                    data = block;
                    offset = 0;
                }
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 5);
            } else if (n < 0 && errno != EINTR) {
                break;
            }
        }
        done = true;
    }

    int fd;
    QByteArray head;
    QByteArray block;
    std::thread worker;
    std::atomic<bool> halt{false};
    std::atomic<bool> done{false};
    std::atomic<qint64> sent{0};
    std::atomic<qint64> base{0};
    std::atomic<qint64> peak{0};
};

} // namespace

class TestGpsHeavy : public QObject, public GpsWindow
{
    Q_OBJECT
private slots:
    void init() { startWindow(); }
    void cleanup() { stopWindow(); }

    void floodDuringPositioning();
    void closingDuringFloodQuits();
    void heavyChunksKeepWindowLive_data();
    void heavyChunksKeepWindowLive();
    void mapTypeChangesKeepMemoryFlat();
    void boardThatNeverReads_data();
    void boardThatNeverReads();
};

// A board that asks for the three-second positioning and then streams at
// full speed: the bytes wait in the socket, not in the process.
void TestGpsHeavy::floodDuringPositioning()
{
    startListening();
    TcpPeer board;
    QVERIFY(board.connectTo(port));
    QTRY_VERIFY(viewText().contains(QStringLiteral("上线通知")));

    QByteArray block;
    for (int i = 0; block.size() < 64 * 1024; ++i)
        block += nmea("GPGGA,073000.50,5231.20000,N,01324.30000,E,1,08,0.9," + QByteArray::number(i % 1000)
                      + ".5,M,46.9,M,,");
    // The positioning holds the framer for three seconds; the flood goes on
    // for four.
    Flooder flood(board.descriptor(), "$KQPLO,5231.2000,N,01324.3000,E*\r\n", block);
    flood.start(4000, 400 * kMiB);
    QTRY_VERIFY_WITH_TIMEOUT(flood.finished(), 15000);
    if (kMeasuresMemory)
        QVERIFY2(flood.grownKiB() < 100 * kMiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(flood.grownKiB())));
    QVERIFY2(flood.bytesSent() > 1024 * 1024, qPrintable(QString::number(flood.bytesSent())));

    // Once the positioning is over the board is heard again (sent from a
    // thread: the socket stays full until the window has read its way here).
    std::thread tail([&board]() { board.send("\r\n" + nmea("GPGSV,1,1,12") + kEnd); });
    const auto joinTail = qScopeGuard([&tail]() { tail.join(); });
    waitShown(QStringLiteral("END-OF-INPUT"), 30000);
    QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("12"));
    QVERIFY(ui->label_lgps_high->text().endsWith(QStringLiteral(".5米")));
    QVERIFY(viewText().size() <= GpsViewMaxChars);
}

// Closing the window while a flooding board waits for its positioning: the
// application quits without first working through what the board sent.
void TestGpsHeavy::closingDuringFloodQuits()
{
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    startListening();
    TcpPeer board;
    QVERIFY(board.connectTo(port));
    QTRY_VERIFY(viewText().contains(QStringLiteral("上线通知")));
    Flooder flood(board.descriptor(), "$KQPLO,5231.2000,N,01324.3000,E*\r\n",
                  QByteArray(64 * 1024, 'x') + "\r\n");
    flood.start(5000, 400 * kMiB);
    QTimer::singleShot(1000, w.get(), [this]() { w->close(); });
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, []() { QCoreApplication::exit(1); });
    fallback.start(3000);
    QElapsedTimer t;
    t.start();
    QCOMPARE(qApp->exec(), 0);
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
}

void TestGpsHeavy::heavyChunksKeepWindowLive_data()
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

void TestGpsHeavy::heavyChunksKeepWindowLive()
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
    QVERIFY2(probe.longestGapMs() < 250, qPrintable(QString::number(probe.longestGapMs())));
    QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("09"));
    const QString text = viewText();
    QVERIFY(text.size() <= GpsViewMaxChars);
    QVERIFY(text.endsWith(QStringLiteral("END-OF-INPUT\n")));
}

// Each type change builds a new map on the page; the old ones must go.
void TestGpsHeavy::mapTypeChangesKeepMemoryFlat()
{
    openSerial();
    auto changes = [this](int pairs, const QByteArray &marker) {
        QByteArray s;
        for (int i = 0; i < pairs; ++i)
            s += "$KQSET,,S,,,*\r\n$KQSET,,N,,,*\r\n";
        feedPty(pty->masterFd(), s + "\r\n" + marker + "\r\n");
        waitShown(QString::fromLatin1(marker), 60000);
    };
    changes(50, "WARMED-UP");
    const qint64 base = residentKiB();
    changes(500, "THOUSAND-DONE");
    const qint64 grown = residentKiB() - base;
    if (kMeasuresMemory)
        QVERIFY2(grown < 40 * kMiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
    QCOMPARE(js(QStringLiteral("map.getMapType()")).toString(), QStringLiteral("normal"));
    QCOMPARE(js(QStringLiteral("document.getElementById('allmap').getElementsByTagName('canvas').length")).toInt(), 1);
}

// 40 map requests at 2048 x 2048 RGB565 (8 MiB a frame) to a board that
// reads nothing: what waits to be written stays bounded, and each reply
// that does not fit is reported in one line.
void TestGpsHeavy::boardThatNeverReads_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("serial port") << false;
    QTest::newRow("TCP client") << true;
}

void TestGpsHeavy::boardThatNeverReads()
{
    QFETCH(bool, tcp);
    TcpPeer board;
    if (tcp) {
        startListening();
        QVERIFY(board.connectTo(port, 4096));
        QTRY_VERIFY(viewText().contains(QStringLiteral("上线通知")));
    } else {
        openSerial();
    }
    QByteArray requests = "$KQSET,,,,2048,2048*\r\n";
    for (int i = 0; i < 40; ++i)
        requests += "$KQLOC,5231.20000,N,01324.30000,E*\r\n";
    requests += nmea("GPGSV,1,1,05") + kEnd;

    StallProbe probe;
    probe.start(true);
    const qint64 base = residentKiB();
    if (tcp)
        QVERIFY(board.send(requests));
    else
        feedPty(pty->masterFd(), requests);
    waitShown(QStringLiteral("END-OF-INPUT"), 60000);
    probe.stop();
    const qint64 grown = probe.peakKiB() - base;
    if (kMeasuresMemory)
        QVERIFY2(grown < 150 * kMiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));

    const QString notice = QStringLiteral("发送缓冲已满，丢弃 8388617 字节");
    const int dropped = viewText().count(notice);
    QVERIFY2(dropped >= 30 && dropped <= 37, qPrintable(QString::number(dropped)));
    QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("05"));
    const QTextBlock line = ui->recvEdit_gps->document()->find(notice).block();
    QCOMPARE(line.text(), notice);
}

PD_TEST_MAIN(TestGpsHeavy)
#include "test_gps_heavy.moc"
