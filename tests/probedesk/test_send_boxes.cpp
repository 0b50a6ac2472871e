// Send boxes of every tab taking a long payload without blanks: the window
// stays responsive, and the network pages send the text unchanged.
#include "testmain.h"
#include "netpage.h"
#include "netpeer.h"

#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// Longest stall allowed (see boundMs); word wrap of the paste took 2.7-9.3 s.
constexpr double kPasteBoundMs = 1000;

// 256 KiB of hex digits in one line, as a pasted dump would be.
QString hexDigits()
{
    static const char digits[] = "0123456789ABCDEF";
    QString text(256 * 1024, Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i)
        text[i] = QLatin1Char(digits[(i * 7 + i / 13) % 16]);
    return text;
}

// Brings every tab page holding `widget` to the front.
void bringToFront(QWidget *widget)
{
    for (QWidget *page = widget; page; page = page->parentWidget()) {
        QWidget *stack = page->parentWidget();
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && qobject_cast<QStackedWidget *>(stack))
            tabs->setCurrentWidget(page);
    }
}

} // namespace

class TestSendBoxes : public QObject, private NetWindow
{
    Q_OBJECT
private slots:
    void initTestCase() { netQuietStartup(); }
    void init();
    void cleanup();

    void longPayloadStallsLittle_data();
    void longPayloadStallsLittle();

private:
    void sendThroughPage(const QString &box, int size, QByteArray &got);

};

void TestSendBoxes::init()
{
    openWindow();
}

void TestSendBoxes::cleanup()
{
    closeWindow();
}

void TestSendBoxes::longPayloadStallsLittle_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("sendable");   // characters the page sends at once; 0: not a network page
    for (const char *box : {"uart_sendEdit", "gsm_sendEdit", "gsm_GPRStext", "gsm_smstextEdit"})
        QTest::newRow(box) << QString::fromLatin1(box) << 0;
    QTest::newRow("tcp_server_textEdit") << QStringLiteral("tcp_server_textEdit") << 256 * 1024;
    QTest::newRow("tcp_client_textEdit") << QStringLiteral("tcp_client_textEdit") << 256 * 1024;
    // One datagram carries at most this much.
    QTest::newRow("udp_textEdit") << QStringLiteral("udp_textEdit") << 65507;
}

void TestSendBoxes::longPayloadStallsLittle()
{
    QFETCH(QString, box);
    QFETCH(int, sendable);
    auto *edit = w->findChild<QPlainTextEdit *>(box);
    QVERIFY(edit);
    bringToFront(edit);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(edit->isVisible());

    const QString text = hexDigits();
    StallProbe probe;
    probe.start();
    QTest::qWait(30);
    edit->setPlainText(text);
    QTest::qWait(300);   // the layout and painting that follow
    probe.stop();
    qInfo("%s", probe.summary().constData());
    QVERIFY2(probe.longestBusyMs() < boundMs(kPasteBoundMs), probe.summary().constData());
    QCOMPARE(edit->toPlainText(), text);

    if (sendable == 0)
        return;
    const QByteArray bytes = text.left(sendable).toLatin1();
    if (sendable < text.size())
        edit->setPlainText(QString::fromLatin1(bytes));
    QByteArray got;
    sendThroughPage(box, bytes.size(), got);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(got.size(), bytes.size());
    QVERIFY(got == bytes);
}

// Sends the box's text to a loopback peer with its page's send button;
// `got` is what the peer received (at least `size` bytes, or the first datagram).
void TestSendBoxes::sendThroughPage(const QString &box, int size, QByteArray &got)
{
    auto collect = [&](TcpPeer &peer) {
        QTRY_VERIFY_WITH_TIMEOUT((got += peer.takeReceived()).size() >= size, 10000);
    };
    if (box == QLatin1String("tcp_server_textEdit")) {
        const quint16 port = unusedTcpPort();
        ui->tcp_port_s->setValue(port);
        ui->tcp_server_link->click();
        TcpPeer peer;
        QVERIFY(peer.connectTo(port));
        QTRY_COMPARE_WITH_TIMEOUT(ui->cboxClient->count(), 2, 5000);
        ui->cboxClient->setCurrentIndex(1);
        ui->tcp_server_send->click();
        collect(peer);
    } else if (box == QLatin1String("tcp_client_textEdit")) {
        TcpListenPeer listener;
        QVERIFY(listener.listen());
        ui->tcp_ip_c->setText(QStringLiteral("127.0.0.1"));
        ui->tcp_port_c->setValue(listener.port());
        ui->tcp_client_link->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui->tcp_client_link->text(), QStringLiteral("断开"), 5000);
        TcpPeer peer;
        QVERIFY(listener.accept(peer));
        ui->tcp_client_send->click();
        collect(peer);
    } else if (box == QLatin1String("udp_textEdit")) {
        UdpPeer peer;
        QVERIFY(peer.bind());
        ui->udp_port_c->setValue(unusedTcpPort());
        ui->udp_link->click();
        ui->udp_ip_d->setText(QStringLiteral("127.0.0.1"));
        ui->udp_port_d->setValue(peer.port());
        ui->udp_send->click();
        QList<QPair<quint16, QByteArray>> datagrams;
        QTRY_VERIFY_WITH_TIMEOUT(!(datagrams += peer.received()).isEmpty(), 5000);
        got = datagrams.first().second;
    }
}

PD_TEST_MAIN(TestSendBoxes)
#include "test_send_boxes.moc"
