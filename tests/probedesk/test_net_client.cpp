/*
 * Drives the TCP-client page of MainWindow against real loopback peers: TcpListenPeer accepts and
 * TcpPeer plays the server side, sending, reading and closing on demand. Each case runs between
 * openWindow() and closeWindow(). The checks follow the link button's label, whether the send
 * button is enabled, the lines and colours in txtDataClient, and the state of the page's
 * QTcpSocket. Cases cover connecting, sending and receiving in text, hex and GB18030 form, a
 * refused connection, an attempt that hangs and is aborted, the server closing, and disconnecting
 * while data is still unsent.
 */
#include "testmain.h"
#include "netpage.h"
#include "netpeer.h"
#include "net/nettext.h"
#include "textcodec.h"

#include <QTcpSocket>

// Each private slot is a Qt Test case. QTest runs initTestCase once, then calls init() before and
// cleanup() after every case, and runs each _data slot to supply rows to the case of the same
// name.
class TestNetClient : public QObject, private NetWindow
{
    Q_OBJECT
private slots:
    void initTestCase() { netQuietStartup(); }
    void init();
    void cleanup();

    void startState();
    void connectSendReceive_data();
    void connectSendReceive();
    void refused();
    void attemptTimesOutAndIsAborted();
    void serverCloses();
    void disconnect();
    void disconnectWithPeerThatNeverReads();

private:
    // Connects the page to the listener and accepts the connection.
    void connectPage(TcpListenPeer &listener, TcpPeer &server);
    // Looks only at direct children, so a socket owned by some nested object is never returned.
    // findChild gives null when nothing matches.
    QTcpSocket *socket() const { return w->findChild<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly); }

};

void TestNetClient::init()
{
    openWindow();
    // Every case aims at the loopback address so the page reaches the local test peers. startState
    // checks the real default on a separately built window.
    ui->tcp_ip_c->setText(QStringLiteral("127.0.0.1"));
}

void TestNetClient::cleanup()
{
    closeWindow();
}

// Leaves the page connected, with server holding the accepted end and exactly one line shown, so
// callers can count later lines from index 1.
void TestNetClient::connectPage(TcpListenPeer &listener, TcpPeer &server)
{
    QVERIFY(listener.listen());
    ui->tcp_port_c->setValue(listener.port());
    ui->tcp_client_link->click();
    QTRY_COMPARE(ui->tcp_client_link->text(), QStringLiteral("断开"));
    // The accept is retried until it succeeds. The isOpen() test, evaluated first, stops a second
    // accept once server already holds the connection.
    QTRY_VERIFY(server.isOpen() || listener.accept(server));
    QCOMPARE(netLines(ui->txtDataClient), QStringList{QStringLiteral("连接服务器成功")});
    QVERIFY(ui->tcp_client_send->isEnabled());
}

void TestNetClient::startState()
{
    QCOMPARE(ui->tcp_client_link->text(), QStringLiteral("连接"));
    QVERIFY(!ui->tcp_client_send->isEnabled());
    QCOMPARE(ui->tcp_port_c->value(), 6000);
    // A newly constructed MainWindow is checked so the address shows the construction default, not
    // the loopback text that init() wrote.
    delete w;
    w = new MainWindow;
    ui = w->form();
    QCOMPARE(ui->tcp_ip_c->text(), net_lookupLocalIp());
    // Unlike on the server page, every octet field of the client address stays editable.
    for (QLineEdit *field : ui->tcp_ip_c->findChildren<QLineEdit *>())
        QVERIFY(field->isEnabled());
    // The socket already exists before any connect and starts unconnected.
    QCOMPARE(socket()->state(), QAbstractSocket::UnconnectedState);
}

void TestNetClient::connectSendReceive_data()
{
    QTest::addColumn<bool>("hexShow");
    QTest::addColumn<bool>("hexSend");
    QTest::addColumn<QByteArray>("incoming");
    QTest::addColumn<QStringList>("shownIn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("outgoing");
    QTest::addColumn<QStringList>("shownOut");
    // In text mode CR LF ends a line, so "\r\nA" shows as an empty line and then "A " with a
    // trailing blank. An outgoing LF goes out as CR LF, so "ab\ncd" becomes the six bytes a b CR
    // LF c d.
    QTest::newRow("text") << false << false << QByteArray("\r\nA") << QStringList{"", "A "}
                          << QStringLiteral("ab\ncd") << QByteArray("ab\r\ncd")
                          << QStringList{"ab", "cd "};
    // With hex display each byte is shown as two hex digits and a blank, and the block ends with
    // one extra blank.
    QTest::newRow("hex shown, text sent")
        << true << false << QByteArray("\r\nA") << QStringList{"0D 0A 41  "}
        << QStringLiteral("hi") << QByteArray("hi") << QStringList{"68 69  "};
    // With hex sending, "00 41" is parsed into the bytes 0x00 0x41. The shown echo stops at the
    // NUL and leaves only a blank, just as the incoming "a\0b" shows only "a ".
    QTest::newRow("hex sent") << false << true << QByteArray("a\0b", 3) << QStringList{"a "}
                              << QStringLiteral("00 41") << QByteArray("\0A", 2)
                              << QStringList{" "};
    // Both directions go through GB18030. Angle brackets, the ampersand and doubled blanks show
    // literally rather than being read as markup.
    QTest::newRow("GB18030 and markup")
        << false << false << toGb(QStringLiteral("<收到>  &")) << QStringList{"<收到>  & "}
        << QStringLiteral("<发>") << toGb(QStringLiteral("<发>")) << QStringList{"<发> "};
}

void TestNetClient::connectSendReceive()
{
    QFETCH(bool, hexShow);
    QFETCH(bool, hexSend);
    QFETCH(QByteArray, incoming);
    QFETCH(QStringList, shownIn);
    QFETCH(QString, text);
    QFETCH(QByteArray, outgoing);
    QFETCH(QStringList, shownOut);
    TcpListenPeer listener;
    TcpPeer server;
    connectPage(listener, server);
    ui->ckHexReceiveClient->setChecked(hexShow);
    ui->ckHexSendClient->setChecked(hexSend);
    // Hex display appends " HEX" to each block header, in both directions.
    const QString marker = hexShow ? QStringLiteral(" HEX") : QString();

    QVERIFY(server.send(incoming));
    // Waits for the received block; the check below then skips the success notice with mid(1).
    QTRY_COMPARE(netLineCount(ui->txtDataClient), 2);
    // A received block's header names the remote end: the listener's address and port.
    QCOMPARE(netLines(ui->txtDataClient).mid(1),
             QStringList{QStringLiteral("[127.0.0.1:%1] TT%2").arg(listener.port()).arg(marker)}
                 + shownIn);

    ui->tcp_client_textEdit->setPlainText(text);
    ui->tcp_client_send->click();
    // Polls until the server has read exactly the expected bytes, which shows the send finished
    // and the echo was added.
    QTRY_COMPARE(server.received(), outgoing);
    // Skips the success notice, the received header and its lines. The sent header names the
    // page's own local port, not the server's.
    QCOMPARE(netLines(ui->txtDataClient).mid(2 + shownIn.size()),
             QStringList{QStringLiteral("[127.0.0.1:%1] TT%2").arg(socket()->localPort()).arg(marker)}
                 + shownOut);
    // One colour for the connection notice, one for the received block and one for the sent block,
    // in the order they were added.
    QCOMPARE(netColours(ui->txtDataClient),
             (QStringList{"#4682b4", "#0000ff", "#008000"}));
}

void TestNetClient::refused()
{
    // Nothing listens on this port, so the loopback connect is refused at once.
    ui->tcp_port_c->setValue(unusedTcpPort());
    ui->tcp_client_link->click();
    // A refusal gives two lines: one that carries the socket's error text and a plain failure
    // notice.
    QTRY_COMPARE(netLineCount(ui->txtDataClient), 2);
    const QStringList lines = netLines(ui->txtDataClient);
    QCOMPARE(lines.at(0), QStringLiteral("连接服务器失败,原因:Connection refused"));
    QCOMPARE(lines.at(1), QStringLiteral("连接服务器失败"));
    QCOMPARE(ui->tcp_client_link->text(), QStringLiteral("连接"));
    QVERIFY(!ui->tcp_client_send->isEnabled());
    // Trying again works once something listens.
    TcpListenPeer listener;
    TcpPeer server;
    QVERIFY(listener.listen());
    ui->tcp_port_c->setValue(listener.port());
    ui->tcp_client_link->click();
    // The failed attempt leaves the page able to connect on the next click.
    QTRY_COMPARE(ui->tcp_client_link->text(), QStringLiteral("断开"));
}

void TestNetClient::attemptTimesOutAndIsAborted()
{
    // Backlog 0 with one connection waiting: further connects get no answer.
    TcpListenPeer listener;
    // The listener never accepts until told to, so after filler its queue is full.
    QVERIFY(listener.listen(0));
    TcpPeer filler;
    QVERIFY(filler.connectTo(listener.port()));
    ui->tcp_port_c->setValue(listener.port());
    ui->tcp_client_link->click();
    ui->tcp_client_link->click();   // during the attempt: ignored
    // The label only changes once a connection succeeds, so it still reads 连接 during the attempt.
    QCOMPARE(ui->tcp_client_link->text(), QStringLiteral("连接"));
    // The page gives up within five seconds and shows only the plain failure notice. Unlike
    // refused(), no reason line is added.
    QTRY_COMPARE_WITH_TIMEOUT(netLines(ui->txtDataClient),
                              QStringList{QStringLiteral("连接服务器失败")}, 5000);
    // Giving up aborts the socket rather than leaving the attempt running.
    QCOMPARE(socket()->state(), QAbstractSocket::UnconnectedState);

    // Room again in the queue: the given-up attempt must not complete later.
    TcpPeer first;
    // Accepting filler frees the queue slot.
    QVERIFY(listener.accept(first));
    QTest::qWait(1500);   // past the first SYN retry
    TcpPeer late;
    // Nothing is waiting in the queue, so the abandoned attempt sent no further connection
    // request.
    QVERIFY(!listener.accept(late));
    QCOMPARE(socket()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(ui->tcp_client_link->text(), QStringLiteral("连接"));
    // Giving up adds nothing more after the single failure notice.
    QCOMPARE(netLineCount(ui->txtDataClient), 1);
}

void TestNetClient::serverCloses()
{
    TcpListenPeer listener;
    TcpPeer server;
    connectPage(listener, server);
    // Data written just before the close is still shown, ahead of the reason line.
    QVERIFY(server.send("last"));
    server.close();
    QTRY_COMPARE(ui->tcp_client_link->text(), QStringLiteral("连接"));
    // A remote close adds only the reason line, with no separate plain failure notice as in
    // refused().
    QCOMPARE(netLines(ui->txtDataClient),
             (QStringList{QStringLiteral("连接服务器成功"),
                          QStringLiteral("[127.0.0.1:%1] TT").arg(listener.port()),
                          QStringLiteral("last "),
                          QStringLiteral("连接服务器失败,原因:The remote host closed the connection")}));
    QVERIFY(!ui->tcp_client_send->isEnabled());
}

void TestNetClient::disconnect()
{
    TcpListenPeer listener;
    TcpPeer server;
    connectPage(listener, server);
    // Clicking while connected disconnects, and the label changes before the click returns.
    ui->tcp_client_link->click();
    QCOMPARE(ui->tcp_client_link->text(), QStringLiteral("连接"));
    QCOMPARE(netLines(ui->txtDataClient),
             (QStringList{QStringLiteral("连接服务器成功"), QStringLiteral("断开连接成功")}));
    QVERIFY(!ui->tcp_client_send->isEnabled());
    // The far end sees an orderly close.
    QTRY_VERIFY(server.closedByPeer());
    // The clear button empties the receive area completely.
    ui->tcp_client_rx_clean->click();
    QCOMPARE(netShown(ui->txtDataClient), QString());
}

void TestNetClient::disconnectWithPeerThatNeverReads()
{
    TcpListenPeer listener;
    QVERIFY(listener.listen());
    TcpPeer server;
    ui->tcp_port_c->setValue(listener.port());
    ui->tcp_client_link->click();
    QTRY_COMPARE(ui->tcp_client_link->text(), QStringLiteral("断开"));
    // The server end is accepted but never read from.
    QTRY_VERIFY(server.isOpen() || listener.accept(server));
    // The box is emptied right after the send.
    ui->client_send_clean->setChecked(true);
    // 8 * 1024 * 1024 gives 8,388,608 characters. Because the peer never reads, part of this stays
    // unsent in the socket.
    ui->tcp_client_textEdit->setPlainText(QString(8 * 1024 * 1024, QLatin1Char('q')));
    ui->tcp_client_send->click();
    QCOMPARE(ui->tcp_client_textEdit->toPlainText(), QString());
    // Lets the event loop start writing before the disconnect.
    QTest::qWait(50);

    ui->tcp_client_link->click();
    // The window is not held while the rest cannot go out.
    QCOMPARE(ui->tcp_client_link->text(), QStringLiteral("断开"));
    ui->tcp_client_link->click();   // ignored while the disconnection runs
    // The disconnection completes on its own even though data is still unsent.
    QTRY_COMPARE(ui->tcp_client_link->text(), QStringLiteral("连接"));
    QCOMPARE(socket()->state(), QAbstractSocket::UnconnectedState);
    const QStringList lines = netLines(ui->txtDataClient);
    QCOMPARE(lines.last(), QStringLiteral("断开连接成功"));
    // The ignored second click adds no second success line.
    QCOMPARE(lines.count(QStringLiteral("断开连接成功")), 1);
    QVERIFY(!ui->tcp_client_send->isEnabled());
}

PD_TEST_MAIN(TestNetClient)
#include "test_net_client.moc"
