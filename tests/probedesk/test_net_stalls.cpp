// The network tab's message areas under payloads that once froze the window.
#include "testmain.h"
#include "netpage.h"
#include "netpeer.h"

// Drives the network window through NetWindow's helpers; each test gets a freshly opened window
// that is closed afterwards.
class TestNetStalls : public QObject, private NetWindow
{
    Q_OBJECT
private slots:
    void initTestCase() { netQuietStartup(); }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void longLineWithoutBlanksStallsLittle();

private:
    // Word wrap of an unbroken line took 250-400 ms per 64 KiB read.
    static constexpr double kLongLineBoundMs = 200;
    quint16 port = 0;
};

void TestNetStalls::longLineWithoutBlanksStallsLittle()
{
    netListen(ui, 10, &port);
    TcpPeer peer;
    QVERIFY(peer.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    ui->txtDataServer->resize(400, 300);
    w->show();
    // 64 KiB of digits with no blank or line break: byte i is '0' + (i * 7) % 10, so i = 3 gives
    // '1' and the sequence repeats every 10 bytes.
    QByteArray digits(64 * 1024, '0');
    for (int i = 0; i < digits.size(); ++i)
        digits[i] = char('0' + i * 7 % 10);
    auto *log = ui->txtDataServer->findChild<NetLog *>();
    StallProbe probe;
    probe.start();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(peer.send(digits));
        // Each 64 KiB must be seen before the next is sent, so the log handles one chunk at a
        // time.
        QTRY_COMPARE(log->dataBytesSeen(), qint64(digits.size()) * (i + 1));
    }
    QTRY_VERIFY(ui->txtDataServer->toPlainText().endsWith(QString::fromLatin1(digits.right(100))));
    QTest::qWait(50);
    qInfo("long line: %s", probe.summary().constData());
    QVERIFY2(probe.longestBusyMs() < boundMs(kLongLineBoundMs), probe.summary().constData());
    QString text = netShown(ui->txtDataServer);
    // Line breaks between two digits are removed, so the whole line must still appear unbroken.
    text.remove(QRegularExpression(QStringLiteral("(?<=\\d)\\n(?=\\d)")));
    QVERIFY(text.contains(QString::fromLatin1(digits)));
}

PD_TEST_MAIN(TestNetStalls)
#include "test_net_stalls.moc"
