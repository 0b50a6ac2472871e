/*
 * Tests the UDP page of the main window end to end over loopback. Each test gets a fresh window
 * from init, binds a free port through the page's link button, and exchanges datagrams with
 * UdpPeer helpers that bind their own ports and record what they receive. The checks read the log
 * view through netLines, netLineCount, netShown and netColours, and read the reader's counters
 * received and dropped. Together they cover display, send targets, error handling, overload during
 * floods and the lifetime of the reader thread.
 */
#include "testmain.h"
#include "netpage.h"
#include "netpeer.h"
#include "net/nettext.h"
#include "net/udpreader.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <atomic>
#include <thread>

class TestNetUdp : public QObject, private NetWindow
{
    Q_OBJECT
private slots:
    void initTestCase() { netQuietStartup(); }
    void init();
    void cleanup();

    void startState();
    void receive_data();
    void receive();
    void emptyDatagramMakesNoLine();
    void send_data();
    void send();
    void targets();
    void busyPort();
    void refusedDatagramKeepsSocketBound();
    void unreachablePeerKeepsSocketBound();
    void manyDatagramsAllTakenIn();
    void smallThenLargestDatagramBothShown();
    void floodKeepsOrderAndCounts_data();
    void floodKeepsOrderAndCounts();
    void closeDuringFlood();

private:
    void bindPage();
    QByteArrayList takeDatagrams(UdpPeer &peer);

    quint16 port = 0;
};

void TestNetUdp::init()
{
    // Every test starts with a new window, so no page state carries over.
    openWindow();
}

void TestNetUdp::cleanup()
{
    // closeDuringFlood replaces the window it deletes, so there is always one to close here.
    closeWindow();
}

void TestNetUdp::bindPage()
{
    // A free UDP port: bind a peer, note its port, let it go.
    {
        UdpPeer probe;
        QVERIFY(probe.bind());
        // The probe is destroyed at the end of the block, which releases the port before the page
        // binds it.
        port = probe.port();
    }
    ui->udp_port_c->setValue(port);
    // Clicking the link button opens the port; its label then changes and sending becomes enabled.
    ui->udp_link->click();
    QCOMPARE(ui->udp_link->text(), QStringLiteral("断开"));
    QVERIFY(ui->udp_send->isEnabled());
    // The log holds only the open-success line.
    QCOMPARE(netLines(ui->txtDataUdp), QStringList{QStringLiteral("打开端口成功")});
}

void TestNetUdp::startState()
{
    // Before binding, sending is off and the ports default to 6000 and 6001.
    QCOMPARE(ui->udp_link->text(), QStringLiteral("打开"));
    QVERIFY(!ui->udp_send->isEnabled());
    QCOMPARE(ui->udp_port_c->value(), 6000);
    QCOMPARE(ui->udp_port_d->value(), 6001);
    // Both address editors start with the looked-up local address.
    QCOMPARE(ui->udp_ip_c->text(), net_lookupLocalIp());
    QCOMPARE(ui->udp_ip_d->text(), net_lookupLocalIp());
    // Every line edit inside the two address editors stays editable.
    for (QWidget *editor : {static_cast<QWidget *>(ui->udp_ip_c), static_cast<QWidget *>(ui->udp_ip_d)}) {
        for (QLineEdit *field : editor->findChildren<QLineEdit *>())
            QVERIFY(field->isEnabled());
    }
    QCOMPARE(ui->udp_send_obj->count(), 0);
}

void TestNetUdp::receive_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QStringList>("shown");
    // Each shown data line ends with the separator blank, and CR LF splits the datagram into two
    // shown lines.
    QTest::newRow("line break") << QByteArray("A\r\nB") << false << QStringList{"A", "B "};
    // Received text stops at NUL.
    QTest::newRow("up to NUL") << QByteArray("x\0y", 3) << false << QStringList{"x "};
    QTest::newRow("literal") << QByteArray("<u>a</u>  &lt;") << false
                             << QStringList{"<u>a</u>  &lt; "};
    QTest::newRow("GB18030") << toGb(QStringLiteral("你好")) << false
                             << QStringList{QStringLiteral("你好 ")};
    // The head of a hex message gets a HEX marker, and the dump ends with its own blank plus the
    // separator.
    QTest::newRow("hex") << QByteArray("A\r\n\0", 4) << true << QStringList{"41 0D 0A 00  "};
}

void TestNetUdp::receive()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, hex);
    QFETCH(QStringList, shown);
    bindPage();
    ui->ckHexReceiveUdp->setChecked(hex);
    UdpPeer peer;
    QVERIFY(peer.bind());
    QVERIFY(peer.sendTo(port, datagram));
    // Two paragraphs are expected: the open-success line and the message with its head and data.
    QTRY_COMPARE(netLineCount(ui->txtDataUdp), 2);
    // The head shows TT in place of the time, followed by the sender's address and port in
    // brackets.
    QCOMPARE(netLines(ui->txtDataUdp).mid(1),
             QStringList{QStringLiteral("[127.0.0.1:%1] TT%2")
                             .arg(QString::number(peer.port()), hex ? QStringLiteral(" HEX") : QString())}
                 + shown);
    // The head and the received data have different colours.
    QCOMPARE(netColours(ui->txtDataUdp), (QStringList{"#4682b4", "#0000ff"}));
}

void TestNetUdp::emptyDatagramMakesNoLine()
{
    bindPage();
    UdpPeer peer;
    QVERIFY(peer.bind());
    // An empty datagram is sent first, and only after appears, so the count stays at two.
    QVERIFY(peer.sendTo(port, QByteArray()));
    QVERIFY(peer.sendTo(port, "after"));
    QTRY_COMPARE(netLineCount(ui->txtDataUdp), 2);
    QCOMPARE(netLines(ui->txtDataUdp).last(), QStringLiteral("after "));
}

QByteArrayList TestNetUdp::takeDatagrams(UdpPeer &peer)
{
    QByteArrayList all;
    // received pairs each datagram's source port with its data, and only the data is kept here.
    for (const auto &d : peer.received())
        all << d.second;
    return all;
}

void TestNetUdp::send_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hexSend");
    QTest::addColumn<bool>("hexShow");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("echo");
    QTest::newRow("text") << QStringLiteral("ab\ncd") << false << false
                          << QByteArray("ab\r\ncd") << QStringList{"ab", "cd "};
    QTest::newRow("hex send") << QStringLiteral("41 42") << true << false << QByteArray("AB")
                              << QStringList{"AB "};
    // When one's own sent data is shown as hex, the head gets no HEX marker.
    QTest::newRow("hex shown, no marker") << QStringLiteral("hi") << false << true
                                          << QByteArray("hi") << QStringList{"68 69  "};
    QTest::newRow("GB18030") << QStringLiteral("中") << false << false
                             << QByteArray("\xD6\xD0") << QStringList{QStringLiteral("中 ")};
}

void TestNetUdp::send()
{
    QFETCH(QString, text);
    QFETCH(bool, hexSend);
    QFETCH(bool, hexShow);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, echo);
    bindPage();
    UdpPeer peer;
    QVERIFY(peer.bind());
    ui->udp_ip_d->setText(QStringLiteral("127.0.0.1"));
    ui->udp_port_d->setValue(peer.port());
    ui->ckHexSendUdp->setChecked(hexSend);
    ui->ckHexReceiveUdp->setChecked(hexShow);
    ui->udp_textEdit->setPlainText(text);
    ui->udp_send->click();
    QTRY_COMPARE(peer.received().size(), 1);
    QCOMPARE(peer.received().first().second, bytes);
    // The datagram leaves from the page's bound port.
    QCOMPARE(peer.received().first().first, port);   // leaves from the bound port
    QCOMPARE(netLines(ui->txtDataUdp).mid(1),
             QStringList{QStringLiteral("[%1:%2] TT").arg(net_lookupLocalIp()).arg(port)} + echo);
    // Sent echo has its own data colour, different from received data.
    QCOMPARE(netColours(ui->txtDataUdp), (QStringList{"#4682b4", "#008000"}));
}

void TestNetUdp::targets()
{
    bindPage();
    UdpPeer one, two;
    QVERIFY(one.bind());
    QVERIFY(two.bind());
    const QString first = QStringLiteral("127.0.0.1:%1").arg(one.port());
    const QString second = QStringLiteral("127.0.0.1:%1").arg(two.port());
    ui->udp_ip_d->setText(QStringLiteral("127.0.0.1"));
    ui->udp_port_d->setValue(one.port());
    // An empty box remembers the target and sends nothing.
    ui->udp_send->click();
    // Even with nothing to send, the target is added to the list and becomes current.
    QCOMPARE(ui->udp_send_obj->count(), 1);
    QCOMPARE(ui->udp_send_obj->currentText(), first);
    // An empty send logs no line.
    QCOMPARE(netLineCount(ui->txtDataUdp), 1);

    ui->udp_textEdit->setPlainText(QStringLiteral("1"));
    ui->udp_send->click();
    // Sending to the same target again does not add it a second time.
    QCOMPARE(ui->udp_send_obj->count(), 1);
    ui->udp_port_d->setValue(two.port());
    ui->udp_send->click();
    QCOMPARE(ui->udp_send_obj->count(), 2);
    QCOMPARE(ui->udp_send_obj->itemText(1), second);
    // A new target is appended, but the selection stays on the first entry.
    QCOMPARE(ui->udp_send_obj->currentIndex(), 0);
    QTRY_COMPARE(takeDatagrams(one), QByteArrayList{"1"});
    QTRY_COMPARE(takeDatagrams(two), QByteArrayList{"1"});

    // Choosing an entry puts its address and port back.
    ui->udp_ip_d->setText(QStringLiteral("10.9.8.7"));
    ui->udp_send_obj->setCurrentIndex(1);
    // Selecting entry 1 overwrites the edited address and the port.
    QCOMPARE(ui->udp_ip_d->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(ui->udp_port_d->value(), int(two.port()));
    ui->udp_port_d->setValue(1);
    ui->udp_send_obj->setCurrentIndex(0);
    // Selecting entry 0 restores its port, replacing 1.
    QCOMPARE(ui->udp_port_d->value(), int(one.port()));

    // Closing: sending is off again.
    ui->udp_link->click();
    QCOMPARE(ui->udp_link->text(), QStringLiteral("打开"));
    QVERIFY(!ui->udp_send->isEnabled());
    QCOMPARE(netLines(ui->txtDataUdp).last(), QStringLiteral("断开端口成功"));
    // This datagram is sent while the page is closed, so it must never appear.
    QVERIFY(one.sendTo(port, "closed"));
    // Opening again binds the same port and takes datagrams.
    ui->udp_link->click();
    QCOMPARE(ui->udp_link->text(), QStringLiteral("断开"));
    QVERIFY(one.sendTo(port, "open"));
    QTRY_COMPARE(netLines(ui->txtDataUdp).last(), QStringLiteral("open "));
    // After reopening, the datagram sent while closed is absent.
    QVERIFY(!netShown(ui->txtDataUdp).contains(QStringLiteral("closed")));
}

void TestNetUdp::busyPort()
{
    UdpPeer other;
    QVERIFY(other.bind());
    // The peer already holds this port, so the page's bind fails.
    ui->udp_port_c->setValue(other.port());
    ui->udp_link->click();
    QCOMPARE(ui->udp_link->text(), QStringLiteral("打开"));
    QVERIFY(!ui->udp_send->isEnabled());
    QCOMPARE(netLines(ui->txtDataUdp), QStringList{QStringLiteral("打开端口失败")});
    // Another port binds afterwards.
    ui->udp_rx_clean->click();
    bindPage();
}

void TestNetUdp::refusedDatagramKeepsSocketBound()
{
    bindPage();
    UdpPeer peer;
    QVERIFY(peer.bind());
    ui->udp_ip_d->setText(QStringLiteral("127.0.0.1"));
    ui->udp_port_d->setValue(peer.port());
    // 70000 bytes exceed the largest UDP payload, so the send fails at once and an error line with
    // its reason is logged.
    ui->udp_textEdit->setPlainText(QString(70000, QLatin1Char('o')));
    ui->udp_send->click();
    QStringList lines = netLines(ui->txtDataUdp);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.last().startsWith(QStringLiteral("错误,原因:")), qPrintable(lines.last()));
    // The failure leaves the port open and sending enabled.
    QCOMPARE(ui->udp_link->text(), QStringLiteral("断开"));
    QVERIFY(ui->udp_send->isEnabled());

    ui->udp_textEdit->setPlainText(QStringLiteral("small"));
    ui->udp_send->click();
    QTRY_COMPARE(takeDatagrams(peer), QByteArrayList{"small"});
    // Receiving still works after the failed send.
    QVERIFY(peer.sendTo(port, "back"));
    QTRY_COMPARE(netLines(ui->txtDataUdp).last(), QStringLiteral("back "));
}

void TestNetUdp::unreachablePeerKeepsSocketBound()
{
    bindPage();
    ui->udp_ip_d->setText(QStringLiteral("127.0.0.1"));
    // The port of a peer that binds and is then destroyed, so nothing listens on it.
    quint16 nobody;
    {
        UdpPeer gone;
        QVERIFY(gone.bind());
        nobody = gone.port();
    }
    ui->udp_port_d->setValue(nobody);
    ui->udp_textEdit->setPlainText(QStringLiteral("void"));
    ui->udp_send->click();
    // Two sends and a short wait happen before checking that the socket still receives.
    ui->udp_send->click();
    QTest::qWait(50);
    // Whatever the system reports, a working socket stays open.
    UdpPeer peer;
    QVERIFY(peer.bind());
    QVERIFY(peer.sendTo(port, "still"));
    QTRY_COMPARE(netLines(ui->txtDataUdp).last(), QStringLiteral("still "));
    QCOMPARE(ui->udp_link->text(), QStringLiteral("断开"));
}

void TestNetUdp::manyDatagramsAllTakenIn()
{
    bindPage();
    UdpPeer peer;
    QVERIFY(peer.bind());
    // The NetLog is found as a child of the view.
    auto *log = ui->txtDataUdp->findChild<NetLog *>();
    const QByteArray datagram(64, 'd');
    const int rounds = 40;
    const int perRound = 100;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < perRound; ++i)
            QVERIFY(peer.sendTo(port, datagram));
        // After each round of 100 datagrams of 64 bytes, all must be counted: 6400 bytes after the
        // first round and 256000 after the last.
        QTRY_COMPARE(log->dataBytesSeen(), qint64((r + 1) * perRound * datagram.size()));
    }
    QVERIFY(peer.sendTo(port, "the last one"));
    QTRY_COMPARE(netLines(ui->txtDataUdp).last(), QStringLiteral("the last one "));
}

void TestNetUdp::smallThenLargestDatagramBothShown()
{
    bindPage();
    ui->ckHexReceiveUdp->setChecked(true);
    UdpPeer peer;
    QVERIFY(peer.bind());
    // 65507 bytes is the largest UDP payload over IPv4.
    QByteArray large(65507, 0);
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 13);
    for (int round = 0; round < 2; ++round) {
        QVERIFY(peer.sendTo(port, "hello world"));
        QVERIFY(peer.sendTo(port, large));
    }
    // Two rounds of 11 bytes plus 65507 bytes make 131036 bytes.
    QTRY_COMPARE(ui->txtDataUdp->findChild<NetLog *>()->dataBytesSeen(), qint64(2 * (11 + 65507)));
    QString text = netShown(ui->txtDataUdp);
    // Both datagrams fit, so no line was skipped.
    QVERIFY(!text.contains(QStringLiteral("接收过快")));
    // The large one goes on in further paragraphs.
    text.remove(QRegularExpression(QStringLiteral("(?<=[0-9A-F]{2} )\n(?=[0-9A-F]{2} )")));
    const QString head = QStringLiteral("[127.0.0.1:%1] TT HEX").arg(peer.port());
    QStringList expected{QStringLiteral("打开端口成功")};
    for (int round = 0; round < 2; ++round)
        expected << head << hex_dump("hello world") + QLatin1Char(' ') << head
                 << hex_dump(large) + QLatin1Char(' ');
    // netShown keeps the time stamps, so they are replaced with TT to match the expected head.
    text.replace(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d")), QStringLiteral("TT"));
    QCOMPARE(text.split(QLatin1Char('\n')), expected);
}

namespace {

// Threads of this process.
int threadCount()
{
    // Each entry under /proc/self/task is one thread of the process, which relies on Linux's
    // /proc.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

void TestNetUdp::floodKeepsOrderAndCounts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("windowBusy");
    // More lines than the area keeps: the older ones are skipped.
    QTest::newRow("beyond the area") << 60000 << false;
    // The window takes nothing while they come: the queue's bound drops the newest.
    QTest::newRow("beyond the queue") << UdpReader::maxQueued + 3000 << true;
}

void TestNetUdp::floodKeepsOrderAndCounts()
{
    QFETCH(int, count);
    QFETCH(bool, windowBusy);
    bindPage();
    ui->udp_rx_clean->click();
    auto *reader = w->findChild<UdpReader *>();
    auto *log = ui->txtDataUdp->findChild<NetLog *>();
    UdpPeer peer;
    QVERIFY(peer.bind());
    // In bursts the system's receive buffer holds, so that it drops none.
    const int burst = 200;
    for (int sent = 0; sent < count;) {
        // Each burst is 200 datagrams, or whatever remains.
        const int end = qMin(count, sent + burst);
        for (; sent < end; ++sent)
            QVERIFY(peer.sendTo(port, QByteArray::number(sent).rightJustified(8, '0')));
        // When busy, the test thread sleeps instead of running the event loop, so the window takes
        // nothing while the reader keeps filling its queue.
        if (windowBusy) {
            QElapsedTimer waited;
            waited.start();
            while (reader->received() < sent && waited.elapsed() < 5000)
                QThread::usleep(200);
            // The reader received every datagram, even those it then dropped from its queue.
            QCOMPARE(reader->received(), qint64(sent));
        } else {
            // QTRY_COMPARE runs the event loop, so the window drains the reader as it goes.
            QTRY_COMPARE(reader->received(), qint64(sent));
        }
    }
    // Datagrams are dropped only when the window was busy: the 3000 beyond maxQueued.
    QCOMPARE(reader->dropped(), windowBusy ? qint64(count - UdpReader::maxQueued) : 0);
    // Every datagram carries eight digits, and all are counted even when never shown.
    QTRY_COMPARE(log->dataBytesSeen(), qint64(count) * 8);

    // Every datagram shows in order, or a notice in its place counts it. The
    // area keeps its newest text: the first kept line may be cut.
    QStringList lines = netLines(ui->txtDataUdp);
    const QRegularExpression notice(QStringLiteral("^接收过快，未显示(\\d+)行$"));
    const QString head = QStringLiteral("[127.0.0.1:%1] TT").arg(peer.port());
    // Lines before the first head or notice belong to a cut message and are removed.
    while (!lines.isEmpty() && lines.first() != head && !notice.match(lines.first()).hasMatch())
        lines.removeFirst();
    // next is the number expected next; it stays -1 until the first data line sets it.
    qint64 next = -1, skipped = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = notice.match(lines.at(i));
        if (m.hasMatch()) {
            // A notice before any shown number cannot be placed, so it is not counted.
            if (next >= 0) {
                // A notice stands for that many numbers, so the expected number moves past them.
                next += m.captured(1).toLongLong();
                skipped += m.captured(1).toLongLong();
            }
            continue;
        }
        QCOMPARE(lines.at(i), head);
        QVERIFY(++i < lines.size());
        if (next < 0)
            next = lines.at(i).toLongLong();
        // Each data line is the zero-padded number followed by the separator blank.
        QCOMPARE(lines.at(i), QString::number(next).rightJustified(8, QLatin1Char('0')) + QLatin1Char(' '));
        ++next;
    }
    // Reaching count means every number from 0 to count-1 was either shown or counted by a notice.
    QCOMPARE(next, qint64(count));
    QVERIFY2(lines.size() > 10000, qPrintable(QString::number(lines.size())));
    // Notices before the first number are ignored here, so this is a bound rather than an
    // equality.
    QVERIFY(skipped <= log->linesSkipped());
    if (windowBusy) {
        // The dropped ones were the newest.
        QCOMPARE(lines.last(), QStringLiteral("接收过快，未显示%1行").arg(count - UdpReader::maxQueued));
    }
}

void TestNetUdp::closeDuringFlood()
{
    // Threads are counted before the page starts its reader.
    const int before = threadCount();
    bindPage();
    QCOMPARE(threadCount(), before + 1);   // the reader
    auto *reader = w->findChild<UdpReader *>();
    std::atomic<bool> stop{false};
    // The sender thread captures the port by value and sends increasing numbers until stop is set.
    std::thread flood([&, to = port] {
        UdpPeer peer;
        if (!peer.bind())
            return;
        for (qint64 n = 0; !stop; ++n)
            peer.sendTo(to, QByteArray::number(n));
    });
    // The test waits until the flood is well under way before closing.
    QTRY_VERIFY(reader->received() > 10000);
    ui->udp_link->click();
    // The reader is no longer running when the click returns.
    QVERIFY(!reader->isRunning());
    QCOMPARE(threadCount(), before + 1);   // the sender
    QCOMPARE(ui->udp_link->text(), QStringLiteral("打开"));
    // The close notice is the last line, and nothing arrives after it.
    QCOMPARE(netLines(ui->txtDataUdp).last(), QStringLiteral("断开端口成功"));
    // Nothing comes after the notice, and the port is free again.
    QTest::qWait(100);
    QCOMPARE(netLines(ui->txtDataUdp).last(), QStringLiteral("断开端口成功"));
    {
        UdpPeer again;
        // Binding the same port succeeds, so the page released it.
        QVERIFY(again.bind(port));
    }

    // Closing the window while the page reads a flood.
    ui->udp_link->click();
    QCOMPARE(ui->udp_link->text(), QStringLiteral("断开"));
    QTRY_VERIFY(reader->received() > 10000);
    // Deleting the window while the flood runs must stop the reader thread as well.
    delete w;
    w = nullptr;
    // Only the sender thread remains.
    QCOMPARE(threadCount(), before + 1);
    stop = true;
    flood.join();
    // A new window gives cleanup one to close.
    w = new MainWindow;
    ui = w->form();
}

PD_TEST_MAIN(TestNetUdp)
#include "test_net_udp.moc"
