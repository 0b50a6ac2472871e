/*
 * Exercises the TCP-server page of MainWindow with loopback TcpPeer clients. listen() starts the
 * page with a client limit and records the port. Each accepted client then appears in cboxClient
 * after the fixed first item 广播, whose data is 0. The checks cover the notices, the received and
 * echoed lines in txtDataServer, the bytes each peer gets and what a stop leaves behind. Cases
 * cover text, hex and GB18030 display, gathering of pieces into one line, broadcast and
 * single-target sends, the client limit, peers that reset or leave at once, peers that never read,
 * closing the window with live connections, and the message area's character cap and undo
 * settings. They also cover many clients arriving while the GUI thread is blocked.
 */
#include "testmain.h"
#include "netpage.h"
#include "netpeer.h"
#include "net/mytcpserver.h"
#include "net/nettext.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <QThread>

#include <memory>
#include <vector>

// Each private slot is a Qt Test case, wrapped by init() and cleanup(); every *_data slot feeds
// rows to the case of the same name.
class TestNetServer : public QObject, private NetWindow
{
    Q_OBJECT
private slots:
    void initTestCase() { netQuietStartup(); }
    void init();
    void cleanup();

    void startState();
    void clientsComeAndGo();
    void received_data();
    void received();
    void piecesWithinGatheringAreOneLine();
    void send_data();
    void send();
    void emptySendBoxDoesNothing();
    void sendClearsBoxWhenAsked();
    void limitRefusesSilently();
    void clientLeavingAtOnceKeepsItsBytes();
    void stopWithPeerThatNeverReads();
    void listenOnBusyPort();
    void colours();
    void windowClosedWithPeersConnected();
    void messageAreasKeepNoUndo();
    void twoClientsAtOnceBothShown();
    void largeEchoThenStopKeepsNewestText();
    void resetClientKeepsItsAddress();
    void longEchoOfManyLinesAddsNoLine();
    void clientsGoneWhileBusyFreeTheirSlots();

private:
    // The limit is the most clients the page accepts; 10 unless a case asks otherwise.
    void listen(int limit = 10);
    // Gives the combo index of the item for a peer's local port, or -1 when there is none, as
    // QComboBox::findText does.
    int clientItem(quint16 peerPort) const;
    // Gives the same address form the page uses in its combo items, notices and block headers.
    QString address(quint16 port) const
    {
        return QStringLiteral("127.0.0.1:%1").arg(port);
    }

    // Filled through netListen by listen(); the cases connect their peers to it.
    quint16 port = 0;
};

void TestNetServer::init()
{
    openWindow();
}

void TestNetServer::cleanup()
{
    closeWindow();
}

void TestNetServer::listen(int limit)
{
    // Passes port by address; later cases connect to the value it holds afterwards.
    netListen(ui, limit, &port);
}

int TestNetServer::clientItem(quint16 peerPort) const
{
    return ui->cboxClient->findText(address(peerPort));
}

void TestNetServer::startState()
{
    QCOMPARE(ui->tcp_server_link->text(), QStringLiteral("监听"));
    QVERIFY(!ui->tcp_server_send->isEnabled());
    QCOMPARE(ui->tcp_port_s->value(), 6000);
    QCOMPARE(ui->tcp_ip_s->text(), net_lookupLocalIp());
    // Four octet fields are shown but disabled, so the listening address cannot be edited.
    const QList<QLineEdit *> fields = ui->tcp_ip_s->findChildren<QLineEdit *>();
    QCOMPARE(fields.size(), 4);
    for (QLineEdit *field : fields)
        QVERIFY(!field->isEnabled());   // shown for information only
    // Before any client, only the broadcast item exists, and its data 0 is the broadcast id.
    QCOMPARE(ui->cboxClient->count(), 1);
    QCOMPARE(ui->cboxClient->itemText(0), QStringLiteral("广播"));
    QCOMPARE(ui->cboxClient->itemData(0).toInt(), 0);
    QCOMPARE(netShown(ui->txtDataServer), QString());
}

void TestNetServer::clientsComeAndGo()
{
    listen();
    QVERIFY(ui->tcp_server_send->isEnabled());
    std::vector<std::unique_ptr<TcpPeer>> peers;
    for (int i = 0; i < 4; ++i) {
        peers.emplace_back(new TcpPeer);
        QVERIFY(peers.back()->connectTo(port));
        // Each accepted client adds one item; the count includes the broadcast item, hence i + 2.
        QTRY_COMPARE(ui->cboxClient->count(), i + 2);
    }
    QStringList expected{QStringLiteral("监听成功")};
    QSet<int> ids;
    for (int i = 0; i < 4; ++i) {
        const quint16 p = peers[size_t(i)]->localPort();
        expected << QStringLiteral("上线通知:[%1]  TT").arg(address(p));
        QCOMPARE(ui->cboxClient->itemText(i + 1), address(p));
        ids.insert(ui->cboxClient->itemData(i + 1).toInt());
    }
    // The four clients get distinct ids, none equal to 0, so 0 stays reserved for broadcast.
    QCOMPARE(ids.size(), 4);
    QVERIFY(!ids.contains(0));

    // The second one leaves while it is the current item.
    ui->cboxClient->setCurrentIndex(2);
    const quint16 gone = peers[1]->localPort();
    peers[1]->close();
    // The departed client's item goes away even though it was the current one.
    QTRY_COMPARE(ui->cboxClient->count(), 4);
    QCOMPARE(clientItem(gone), -1);
    expected << QStringLiteral("下线通知:[%1]  TT").arg(address(gone));
    // Online notices appear in arrival order, then the one offline notice.
    QCOMPARE(netLines(ui->txtDataServer), expected);

    // Stop: the others leave in order of arrival, then the stop notice.
    ui->tcp_server_link->click();
    for (int i : {0, 2, 3})
        expected << QStringLiteral("下线通知:[%1]  TT").arg(address(peers[size_t(i)]->localPort()));
    expected << QStringLiteral("停止监听成功");
    // Compared without waiting, so the offline notices and the stop notice are all written before
    // the click returns.
    QCOMPARE(netLines(ui->txtDataServer), expected);
    QCOMPARE(ui->cboxClient->count(), 1);
    QCOMPARE(ui->tcp_server_link->text(), QStringLiteral("监听"));
    QVERIFY(!ui->tcp_server_send->isEnabled());
    for (int i : {0, 2, 3})
        QTRY_VERIFY(peers[size_t(i)]->closedByPeer());
    // The second client closed itself earlier, so it gets no close from the server.
    QVERIFY(!peers[1]->isOpen());
}

void TestNetServer::received_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("text") << QByteArray("hello") << false << QStringList{"hello"};
    // Both CR LF and a lone LF end a line, so this row shows three lines.
    QTest::newRow("CR LF and LF") << QByteArray("ab\r\ncd\nef") << false
                                  << QStringList{"ab", "cd", "ef"};
    // Display stops at the first NUL, so "A\0B" shows only "A".
    QTest::newRow("up to NUL") << QByteArray("A\0B", 3) << false << QStringList{"A"};
    // A lone CR does not break the line; each one shows as a blank, so "A\rB\r" becomes "A B ".
    QTest::newRow("lone CR is a blank") << QByteArray("A\rB\r") << false << QStringList{"A B "};
    QTest::newRow("markup and blanks literal")
        << QByteArray("<b>x</b> &amp;   y") << false << QStringList{"<b>x</b> &amp;   y"};
    QTest::newRow("GB18030") << toGb(QStringLiteral("温度")) << false
                             << QStringList{QStringLiteral("温度")};
    // With hex display every byte is shown, including the NUL, CR and LF, each as two hex digits
    // and a blank.
    QTest::newRow("hex") << QByteArray("A\0B\r\n", 5) << true
                         << QStringList{"41 00 42 0D 0A "};
}

void TestNetServer::received()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hex);
    QFETCH(QStringList, shown);
    ui->ckHexReceiveServer->setChecked(hex);
    listen();
    TcpPeer peer;
    QVERIFY(peer.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    QVERIFY(peer.send(bytes));
    // Waits until the data block is shown; the expected lines are the listen notice, the online
    // notice, the block header and the decoded lines.
    QTRY_COMPARE(netLineCount(ui->txtDataServer), 3);
    // A received header is the client's address, two blanks and TT, plus " HEX" when hex display
    // is on.
    const QStringList expected =
        QStringList{QStringLiteral("监听成功"),
                    QStringLiteral("上线通知:[%1]  TT").arg(address(peer.localPort())),
                    QStringLiteral("[%1]  TT%2").arg(address(peer.localPort()),
                                                     hex ? QStringLiteral(" HEX") : QString())}
        + shown;
    QCOMPARE(netLines(ui->txtDataServer), expected);
}

void TestNetServer::piecesWithinGatheringAreOneLine()
{
    listen();
    TcpPeer peer;
    QVERIFY(peer.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    QVERIFY(peer.send("12"));
    QVERIFY(peer.send("34"));
    // The two sends arrive close together and are gathered into one block with one header, so "12"
    // and "34" show as the single line "1234".
    QTRY_COMPARE(netLineCount(ui->txtDataServer), 3);
    QCOMPARE(netLines(ui->txtDataServer).mid(2),
             (QStringList{QStringLiteral("[%1]  TT").arg(address(peer.localPort())), "1234"}));
}

void TestNetServer::send_data()
{
    QTest::addColumn<int>("target");   // 0 broadcast, else the n-th client
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hexSend");
    QTest::addColumn<bool>("hexShow");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("echo");
    // Target 2 is the second connected peer. LF in the text goes out as CR LF, and the echo ends
    // with a blank.
    QTest::newRow("text to one") << 2 << QStringLiteral("ab\ncd") << false << false
                                 << QByteArray("ab\r\ncd") << QStringList{"ab", "cd "};
    QTest::newRow("GB18030 to all") << 0 << QStringLiteral("开灯") << false << false
                                    << toGb(QStringLiteral("开灯")) << QStringList{"开灯 "};
    // "41 00 0d" is parsed as hex into A, NUL and CR. The echo stops at the NUL and shows "A ".
    QTest::newRow("hex to one") << 1 << QStringLiteral("41 00 0d") << true << false
                                << QByteArray("A\0\r", 3) << QStringList{"A "};
    // With hex display the echo of "hi" becomes "68 69" with two trailing blanks.
    QTest::newRow("hex shown") << 0 << QStringLiteral("hi") << false << true
                               << QByteArray("hi") << QStringList{"68 69  "};
    QTest::newRow("markup literal") << 3 << QStringLiteral("<i>&") << false << false
                                    << QByteArray("<i>&") << QStringList{"<i>& "};
}

void TestNetServer::send()
{
    QFETCH(int, target);
    QFETCH(QString, text);
    QFETCH(bool, hexSend);
    QFETCH(bool, hexShow);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, echo);
    listen();
    std::vector<std::unique_ptr<TcpPeer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.emplace_back(new TcpPeer);
        QVERIFY(peers.back()->connectTo(port));
        QTRY_COMPARE(ui->cboxClient->count(), i + 2);
    }
    // Index 0 is the broadcast item; index n is the n-th peer to connect, since items are added in
    // arrival order.
    ui->cboxClient->setCurrentIndex(target);
    ui->ckHexSendServer->setChecked(hexSend);
    ui->ckHexReceiveServer->setChecked(hexShow);
    ui->tcp_server_textEdit->setPlainText(text);
    const int before = netLineCount(ui->txtDataServer);
    ui->tcp_server_send->click();

    for (int i = 0; i < 3; ++i) {
        if (target == 0 || target == i + 1)
            QTRY_COMPARE(peers[size_t(i)]->received(), bytes);
    }
    // Gives a copy meant for another peer time to arrive before checking that the others got
    // nothing.
    QTest::qWait(50);
    for (int i = 0; i < 3; ++i) {
        if (target != 0 && target != i + 1)
            QCOMPARE(peers[size_t(i)]->received(), QByteArray());
    }
    // The sent header names the target: "To 广播" for broadcast, else "To [address]" of the chosen
    // peer.
    const QString label = target == 0
        ? QStringLiteral("To 广播")
        : QStringLiteral("To [%1]").arg(address(peers[size_t(target - 1)]->localPort()));
    // The sent header starts with the server's own looked-up address and listening port, not the
    // loopback address.
    const QStringList expected =
        QStringList{QStringLiteral("[%1:%2] %3 TT%4")
                        .arg(net_lookupLocalIp(), QString::number(port), label,
                             hexShow ? QStringLiteral(" HEX") : QString())}
        + echo;
    QCOMPARE(netLines(ui->txtDataServer).mid(before), expected);
    QCOMPARE(ui->tcp_server_textEdit->toPlainText(), text);   // kept unless asked
}

void TestNetServer::emptySendBoxDoesNothing()
{
    listen();
    TcpPeer peer;
    QVERIFY(peer.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    // Clicking with an empty box adds no line and sends no byte.
    const QString before = netShown(ui->txtDataServer);
    ui->tcp_server_send->click();
    QTest::qWait(50);
    QCOMPARE(netShown(ui->txtDataServer), before);
    QCOMPARE(peer.received(), QByteArray());
}

void TestNetServer::sendClearsBoxWhenAsked()
{
    listen();
    ui->server_send_clean->setChecked(true);
    ui->tcp_server_textEdit->setPlainText(QStringLiteral("x"));
    ui->tcp_server_send->click();   // to 广播 without clients: shown all the same
    // The box is emptied only because server_send_clean is checked; send() shows that it is kept
    // otherwise.
    QCOMPARE(ui->tcp_server_textEdit->toPlainText(), QString());
    QCOMPARE(netLines(ui->txtDataServer).mid(1),
             (QStringList{QStringLiteral("[%1:%2] To 广播 TT").arg(net_lookupLocalIp()).arg(port),
                          "x "}));
    ui->tcp_server_tx_clean->click();
    ui->tcp_server_rx_clean->click();
    // After both clear buttons the area is completely empty, including the notices.
    QCOMPARE(netShown(ui->txtDataServer), QString());
}

void TestNetServer::limitRefusesSilently()
{
    // With a limit of 1, a second client is closed at once without an item or a notice.
    listen(1);
    TcpPeer first, second;
    QVERIFY(first.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    QVERIFY(second.connectTo(port));
    QTRY_VERIFY(second.closedByPeer());
    QTest::qWait(50);
    QCOMPARE(ui->cboxClient->count(), 2);
    // Only the listen notice and the first client's online notice are shown; the refused client
    // left no trace.
    QCOMPARE(netLineCount(ui->txtDataServer), 2);
    QVERIFY(first.send("ok"));
    // The first client is still served after the refusal.
    QTRY_COMPARE(netLineCount(ui->txtDataServer), 3);
}

void TestNetServer::clientLeavingAtOnceKeepsItsBytes()
{
    listen();
    TcpPeer first;
    QVERIFY(first.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    const quint16 firstPort = first.localPort();
    QVERIFY(first.send("bye"));
    first.close();
    // The next client comes at once and may take the same descriptor.
    TcpPeer next;
    QVERIFY(next.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    // The item shows the new client's address, not one left over from the departed client.
    QTRY_COMPARE(ui->cboxClient->itemText(1), address(next.localPort()));
    QTRY_VERIFY(netShown(ui->txtDataServer).contains(QStringLiteral("下线通知")));

    const QStringList lines = netLines(ui->txtDataServer);
    const int data = lines.indexOf(QStringLiteral("bye"));
    QVERIFY(data > 0);
    // "bye" shows under the first client's own header, not the newcomer's.
    QCOMPARE(lines.at(data - 1), QStringLiteral("[%1]  TT").arg(address(firstPort)));
    // The departed client's data is shown before its offline notice.
    QVERIFY(data < lines.indexOf(QStringLiteral("下线通知:[%1]  TT").arg(address(firstPort))));

    // The remaining item reaches the new client only.
    ui->cboxClient->setCurrentIndex(1);
    ui->tcp_server_textEdit->setPlainText(QStringLiteral("hi"));
    ui->tcp_server_send->click();
    // Only the new client receives the send to the remaining item.
    QTRY_COMPARE(next.received(), QByteArray("hi"));
}

void TestNetServer::stopWithPeerThatNeverReads()
{
    listen();
    TcpPeer stuck, fine;
    // stuck never reads, as in longEchoOfManyLinesAddsNoLine, so the 4 MiB send below cannot all
    // be delivered.
    QVERIFY(stuck.connectTo(port, 4096));
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    QVERIFY(fine.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 3);
    ui->cboxClient->setCurrentIndex(1);
    // 4 * 1024 * 1024 gives 4,194,304 characters sent to stuck alone, so data is still pending at
    // the stop.
    ui->tcp_server_textEdit->setPlainText(QString(4 * 1024 * 1024, QLatin1Char('z')));
    ui->tcp_server_send->click();
    QTest::qWait(50);

    ui->tcp_server_link->click();
    // Done when the click returns.
    QCOMPARE(ui->cboxClient->count(), 1);
    QCOMPARE(ui->tcp_server_link->text(), QStringLiteral("监听"));
    const QStringList lines = netLines(ui->txtDataServer);
    // A stop gives offline notices in arrival order, then the stop notice, even though stuck still
    // has unsent data.
    QCOMPARE(lines.mid(lines.size() - 3),
             (QStringList{QStringLiteral("下线通知:[%1]  TT").arg(address(stuck.localPort())),
                          QStringLiteral("下线通知:[%1]  TT").arg(address(fine.localPort())),
                          QStringLiteral("停止监听成功")}));
    // The reading client is closed promptly.
    QTRY_VERIFY(fine.closedByPeer());
    auto *server = w->findChild<myTcpServer *>();
    // The client objects may stay children of the server for up to closeGraceMs after the stop.
    // The wait allows that plus five seconds before requiring all of them gone.
    QTRY_VERIFY_WITH_TIMEOUT(server->findChildren<myTcpClient *>().isEmpty(),
                             myTcpServer::closeGraceMs + 5000);
    // stuck is closed in the end too.
    QTRY_VERIFY(stuck.closedByPeer());
    // Listening again works.
    ui->tcp_server_link->click();
    // A new listen succeeds straight after; the label reads 停止 while listening.
    QCOMPARE(ui->tcp_server_link->text(), QStringLiteral("停止"));
}

void TestNetServer::listenOnBusyPort()
{
    TcpListenPeer other;
    QVERIFY(other.listen());
    // Another listener already holds this port, so the page cannot listen on it.
    ui->tcp_port_s->setValue(other.port());
    ui->tcp_server_link->click();
    QCOMPARE(ui->tcp_server_link->text(), QStringLiteral("监听"));
    QVERIFY(!ui->tcp_server_send->isEnabled());
    const QStringList lines = netLines(ui->txtDataServer);
    QCOMPARE(lines.size(), 1);
    // Exactly one line: the failure prefix followed by the reason; the label and send button stay
    // as before listening.
    QVERIFY2(lines.first().startsWith(QStringLiteral("监听失败,原因:")), qPrintable(lines.first()));
}

void TestNetServer::colours()
{
    listen();
    TcpPeer peer;
    QVERIFY(peer.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    QVERIFY(peer.send("in"));
    QTRY_COMPARE(netLineCount(ui->txtDataServer), 3);
    ui->tcp_server_textEdit->setPlainText(QStringLiteral("out"));
    ui->tcp_server_send->click();
    // Both notices share one colour, while the received block and the sent block each have their
    // own.
    QCOMPARE(netColours(ui->txtDataServer),
             (QStringList{"#4682b4", "#4682b4", "#0000ff", "#008000"}));
    // The cursor ends at the end of the area after the newest text.
    QVERIFY(ui->txtDataServer->textCursor().atEnd());
}

void TestNetServer::windowClosedWithPeersConnected()
{
    listen();
    TcpPeer a, b;
    QVERIFY(a.connectTo(port));
    QVERIFY(b.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 3);
    QVERIFY(a.send("pending"));   // still being gathered
    // The client page is connected to one of them as well, the UDP page bound.
    ui->tcp_ip_c->setText(QStringLiteral("127.0.0.1"));
    // The client page connects to this very server, so the page is one of its own peers when the
    // window goes away.
    ui->tcp_port_c->setValue(port);
    ui->tcp_client_link->click();
    QTRY_COMPARE(ui->tcp_client_link->text(), QStringLiteral("断开"));
    ui->udp_port_c->setValue(unusedTcpPort());
    ui->udp_link->click();
    // Destroys the window while the server, the client page and the UDP page are all active, with
    // data still pending.
    delete w;
    w = nullptr;
    // Both outside peers see their connections closed.
    QTRY_VERIFY(a.closedByPeer());
    QTRY_VERIFY(b.closedByPeer());
    QTest::qWait(150);   // nothing left behind may fire
    // Puts a new MainWindow back in place before cleanup() runs.
    w = new MainWindow;
    ui = w->form();
}

void TestNetServer::messageAreasKeepNoUndo()
{
    listen();
    TcpPeer peer;
    QVERIFY(peer.connectTo(port));
    for (int i = 0; i < 5; ++i) {
        QVERIFY(peer.send(QByteArray(1000, 'u')));
        // Each 1000-byte send is shown as its own block, so the count grows by one each time.
        QTRY_COMPARE(netLineCount(ui->txtDataServer), 3 + i);
    }
    ui->tcp_server_rx_clean->click();
    QVERIFY(peer.send("again"));
    // After clearing, the next block is the only thing counted.
    QTRY_COMPARE(netLineCount(ui->txtDataServer), 1);
    // All three message areas keep no undo history, so cleared or trimmed text is not retained,
    // and they wrap anywhere.
    for (QTextEdit *view : {ui->txtDataServer, ui->txtDataClient, ui->txtDataUdp}) {
        QVERIFY2(!view->document()->isUndoRedoEnabled(), qPrintable(view->objectName()));
        QCOMPARE(view->document()->availableUndoSteps(), 0);
        QCOMPARE(view->wordWrapMode(), QTextOption::WrapAnywhere);
    }
}

void TestNetServer::twoClientsAtOnceBothShown()
{
    ui->ckHexReceiveServer->setChecked(true);
    listen();
    TcpPeer a, b;
    QVERIFY(a.connectTo(port));
    QVERIFY(b.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 3);
    const QByteArray dataA(12000, 'a'), dataB(12000, 'b');
    for (int round = 0; round < 2; ++round) {
        QVERIFY(a.send(dataA));
        QVERIFY(b.send(dataB));
        // Waits until the view has taken in all 24,000 bytes of the round, 12,000 from each
        // client, before sending the next.
        QTRY_COMPARE(ui->txtDataServer->findChild<NetLog *>()->dataBytesSeen(),
                     qint64(24000 * (round + 1)));
    }
    // Each line shows whole; a long one goes on in further paragraphs.
    QTRY_VERIFY(netShown(ui->txtDataServer).count(QStringLiteral(" HEX")) == 4);
    QString text = netShown(ui->txtDataServer);
    // No 接收过快 line appears, so neither block was dropped.
    QVERIFY(!text.contains(QStringLiteral("接收过快")));
    // Removes the line breaks that split one long hex dump across paragraphs. A break counts only
    // when a hex pair and blank come before it and another pair follows.
    text.remove(QRegularExpression(QStringLiteral("(?<=[0-9A-F]{2} )\\n(?=[0-9A-F]{2} )")));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Three lines of notices (listen and two online), then four header-and-data pairs.
    QCOMPARE(lines.size(), 3 + 2 * 4);
    QStringList data = lines.mid(3);
    // Every data line is one client's whole dump, with no bytes of the other mixed in.
    for (int i = 1; i < data.size(); i += 2)
        QVERIFY(data[i] == hex_dump(dataA) || data[i] == hex_dump(dataB));
    QCOMPARE(data.count(hex_dump(dataA)), 2);
    QCOMPARE(data.count(hex_dump(dataB)), 2);
}

void TestNetServer::largeEchoThenStopKeepsNewestText()
{
    listen();
    TcpPeer peer;
    QVERIFY(peer.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    // 4,000,000 characters to the broadcast item, the default current index, so the one peer gets
    // them.
    ui->tcp_server_textEdit->setPlainText(QString(4 * 1000 * 1000, QLatin1Char('z')));
    ui->tcp_server_send->click();
    // The echo of the full text has been shown once the area ends with "zzz" and a blank.
    QTRY_VERIFY(ui->txtDataServer->toPlainText().endsWith(QStringLiteral("zzz ")));
    ui->tcp_server_link->click();
    const QStringList lines = netLines(ui->txtDataServer);
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{QStringLiteral("下线通知:[%1]  TT").arg(address(peer.localPort())),
                          QStringLiteral("停止监听成功")}));
    // Before the notices: the echo's last characters, as many as the area keeps.
    QString echo = lines.mid(0, lines.size() - 2).join(QString());
    QVERIFY2(echo.endsWith(QStringLiteral("zzz ")), qPrintable(echo.right(80)));
    // Drops the echo's trailing blank.
    echo.chop(1);
    // Removes everything before the first z, which drops the header.
    echo.remove(QRegularExpression(QStringLiteral("^[^z]*")));
    // The area keeps close to NetLog::maxChars characters, here at least maxChars - 300 z's,
    // rather than much less.
    QVERIFY2(echo.size() > NetLog::maxChars - 300, qPrintable(QString::number(echo.size())));
    // Only z's remain, so the trimming dropped older text and never inserted anything.
    QCOMPARE(echo, QString(echo.size(), QLatin1Char('z')));
}

void TestNetServer::resetClientKeepsItsAddress()
{
    listen();
    TcpPeer peer;
    QVERIFY(peer.connectTo(port));
    const QString peerAddress = address(peer.localPort());
    peer.reset();   // gone before the page handles the connection
    QTRY_VERIFY(netShown(ui->txtDataServer).contains(QStringLiteral("下线通知")));
    // The notices still name the peer's real address even though it reset before the page handled
    // it.
    QCOMPARE(netLines(ui->txtDataServer),
             (QStringList{QStringLiteral("监听成功"),
                          QStringLiteral("上线通知:[%1]  TT").arg(peerAddress),
                          QStringLiteral("下线通知:[%1]  TT").arg(peerAddress)}));
    QCOMPARE(ui->cboxClient->count(), 1);

    // The same for a client that resets while it is being gathered.
    TcpPeer other;
    QVERIFY(other.connectTo(port));
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    QCOMPARE(ui->cboxClient->itemText(1), address(other.localPort()));
    const QString otherAddress = address(other.localPort());
    QVERIFY(other.send("last words"));
    other.reset();
    QTRY_VERIFY(netShown(ui->txtDataServer).count(QStringLiteral("下线通知")) == 2);
    QCOMPARE(netLines(ui->txtDataServer).last(), QStringLiteral("下线通知:[%1]  TT").arg(otherAddress));
    // No notice falls back to the empty address form "[:0]".
    QVERIFY(!netShown(ui->txtDataServer).contains(QStringLiteral("[:0]")));
}

void TestNetServer::longEchoOfManyLinesAddsNoLine()
{
    listen();
    TcpPeer peer;
    QVERIFY(peer.connectTo(port, 4096));   // never reads
    QTRY_COMPARE(ui->cboxClient->count(), 2);
    ui->cboxClient->setCurrentIndex(1);
    // 4096 lines of 1023 characters plus a newline make 4,194,304 characters, far beyond what the
    // area keeps.
    const QString line(1023, QLatin1Char('x'));
    QStringList sent;
    for (int i = 0; i < 4096; ++i)
        sent << line;
    ui->tcp_server_textEdit->setPlainText(sent.join(QLatin1Char('\n')));
    ui->tcp_server_send->click();
    // The stop comes straight after the send, while most of the data is still unsent.
    ui->tcp_server_link->click();
    const QStringList lines = netLines(ui->txtDataServer);
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{QStringLiteral("下线通知:[%1]  TT").arg(address(peer.localPort())),
                          QStringLiteral("停止监听成功")}));
    // Before them the echo's newest lines as sent, the oldest kept one cut
    // at its front, and no line that was not sent.
    const int head = lines.indexOf(QRegularExpression(
        QStringLiteral("^\\[.*\\] To \\[%1\\] TT$").arg(address(peer.localPort()))));
    QVERIFY(head >= 0);
    // Takes the lines between the header and the two closing notices.
    QStringList echo = lines.mid(head + 1, lines.size() - 2 - (head + 1));
    // At about 1024 characters a line, at least maxChars / 1024 - 2 whole or cut lines must be
    // kept.
    QVERIFY2(echo.size() >= NetLog::maxChars / 1024 - 2, qPrintable(QString::number(echo.size())));
    // The first kept line is a cut tail of a sent line.
    QVERIFY(line.endsWith(echo.takeFirst()));
    // The newest line ends the echo with its trailing blank.
    QCOMPARE(echo.takeLast(), line + QLatin1Char(' '));
    // Every line in between equals a sent line, so trimming added no line and split none.
    QCOMPARE(echo, sent.mid(0, echo.size()));
}

// While the window is busy, ten clients come, send a line and go, and an
// eleventh comes to stay: the ten are shown in full and free their slots.
void TestNetServer::clientsGoneWhileBusyFreeTheirSlots()
{
    // The limit of 10 is reached by the ten leaving clients alone, so the eleventh is accepted
    // only if their slots were freed.
    listen(10);
    std::vector<std::unique_ptr<TcpPeer>> leaving;
    QStringList expected{QStringLiteral("监听成功")};
    QStringList departures;
    for (int i = 0; i < 10; ++i) {
        leaving.emplace_back(new TcpPeer);
        TcpPeer &p = *leaving.back();
        QVERIFY(p.connectTo(port));
        const QString from = address(p.localPort());
        expected << QStringLiteral("上线通知:[%1]  TT").arg(from);
        departures << QStringLiteral("[%1]  TT").arg(from) << QStringLiteral("line %1").arg(i)
                   << QStringLiteral("下线通知:[%1]  TT").arg(from);
        QVERIFY(p.send("line " + QByteArray::number(i)));
        // Each client connects, sends and closes before the page can react, because the test does
        // not yield to the event loop.
        p.close();
    }
    TcpPeer staying;
    QVERIFY(staying.connectTo(port));
    QVERIFY(staying.send("eleventh"));
    const QString stayingAddress = address(staying.localPort());
    // Blocks the GUI thread so that all eleven connections and their data queue up while the
    // window is busy.
    QThread::msleep(200);

    QTRY_VERIFY(netShown(ui->txtDataServer).contains(QStringLiteral("eleventh")));
    // All ten online notices come first, then each leaving client's header, line and offline
    // notice in turn, then the eleventh's notice and block.
    expected << departures << QStringLiteral("上线通知:[%1]  TT").arg(stayingAddress)
             << QStringLiteral("[%1]  TT").arg(stayingAddress) << QStringLiteral("eleventh");
    QCOMPARE(netLines(ui->txtDataServer), expected);
    // Only the staying client has an item, so the ten departed ones left nothing behind.
    QCOMPARE(ui->cboxClient->count(), 2);
    QCOMPARE(ui->cboxClient->itemText(1), stayingAddress);
    // The eleventh was not refused by the limit.
    QVERIFY(!staying.closedByPeer());
    ui->cboxClient->setCurrentIndex(1);
    ui->tcp_server_textEdit->setPlainText(QStringLiteral("welcome"));
    ui->tcp_server_send->click();
    // The send reaches the staying client through its item.
    QTRY_COMPARE(staying.received(), QByteArray("welcome"));
}

PD_TEST_MAIN(TestNetServer)
#include "test_net_server.moc"
