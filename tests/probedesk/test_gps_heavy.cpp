// The GPS tab under heavy and hostile input from real boards (a pseudo-
// terminal and loopback TCP peers): memory stays bounded and what the boards
// send is still handled.
#include "testmain.h"
#include "test_gps_window.h"
#include "gps_flooder.h"
#include "gps/gpscore.h"
#include "netpeer.h"

#include <QScopeGuard>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <thread>

class TestGpsHeavy : public QObject, public GpsWindow
{
    Q_OBJECT
private slots:
    void init() { startWindow(); }
    void cleanup() { stopWindow(); }

    void floodDuringPositioning();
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
