/*
 * Exercises myTcpServer from outside: TcpPeer sockets connect, send and close as remote clients,
 * while Owner records every connect, read and disconnect signal as an Event in arrival order,
 * pulling a client's bytes by ID inside the read handler. Tests then check the event list, the
 * server's count and what each peer received. Several tests block the event loop with
 * QThread::msleep so that connections, data and closes pile up at the system before the server
 * sees any of them.
 */
#include "testmain.h"
#include "netpeer.h"
#include "net/mytcpserver.h"

#include <QHostAddress>
#include <QThread>
#include <memory>
#include <vector>

#include <sys/socket.h>

namespace {

// One recorded server signal; ip and port are the remote peer's, as the signal gave them.
struct Event {
    char kind;   // 'C' connect, 'R' read, 'D' disconnect
    int id;
    QString ip;
    int port;
    QByteArray data;   // for 'R': what the owner read by ID at once
};

// Owner of a server as the tabs are: reads a client's bytes by ID when told.
class Owner : public QObject
{
    Q_OBJECT
public:
    // limit goes to SetMaxClients before listening; port 0 lets the system pick a free port, read
    // back through port().
    explicit Owner(int limit = 10) : server(new myTcpServer(this))
    {
        server->SetMaxClients(limit);
        connect(server, &myTcpServer::ClientConnect, this, [this](int id, QString ip, int port) {
            events.append({'C', id, ip, port, {}});
        });
        connect(server, &myTcpServer::ClientReadData, this, [this](int id, QString ip, int port) {
            // The read happens inside the handler, so each 'R' event holds exactly what was
            // available then; readOf joins them.
            events.append({'R', id, ip, port, server->ReadAllFromClient(id)});
        });
        connect(server, &myTcpServer::ClientDisConnect, this, [this](int id, QString ip, int port) {
            events.append({'D', id, ip, port, {}});
        });
        server->listen(QHostAddress::AnyIPv4, 0);
    }
    quint16 port() const { return server->serverPort(); }
    // A bool adds 0 or 1, so this counts the events of one kind.
    int countOf(char kind) const
    {
        int n = 0;
        for (const Event &e : events)
            n += e.kind == kind;
        return n;
    }
    // IDs in the order their events arrived.
    QList<int> idsOf(char kind) const
    {
        QList<int> ids;
        for (const Event &e : events)
            if (e.kind == kind)
                ids << e.id;
        return ids;
    }
    // All bytes read for one ID, joined in order; empty if none were read or the ID is unknown.
    QByteArray readOf(int id) const
    {
        QByteArray all;
        for (const Event &e : events)
            if (e.kind == 'R' && e.id == id)
                all += e.data;
        return all;
    }

    myTcpServer *server;
    QList<Event> events;
};

// Byte i is (i * 7 + i / 251) & 0xff; the i / 251 term shifts the sequence every 251 bytes, so it
// does not repeat every 256 as i * 7 alone would. For i = 251: 1757 + 1 = 1758, and 1758 & 0xff =
// 222.
QByteArray pattern(int size)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xff);
    return b;
}

} // namespace

class TestNetTcpServer : public QObject
{
    Q_OBJECT
private slots:
    void clientsAnnouncedWithAddress();
    void limit_data();
    void limit();
    void piecesGatheredIntoOneRead();
    void largeStreamArrivesComplete();
    void writeReachesOnlyThatClient();
    void departure_data();
    void departure();
    void dataSentJustBeforeLeavingIsAnnouncedFirst();
    void reusedDescriptorGetsNewId();
    void closeAllInOrder();
    void closeAllWithPeerThatNeverReads();
    void destroyedWithClientsConnected();
    void closesArrivedWhileBusyFreeSlots_data();
    void closesArrivedWhileBusyFreeSlots();
    void liveClientsKeepSlotsWhileBusy();
};

void TestNetTcpServer::clientsAnnouncedWithAddress()
{
    Owner o;
    std::vector<std::unique_ptr<TcpPeer>> peers;
    for (int i = 0; i < 5; ++i) {
        peers.emplace_back(new TcpPeer);
        QVERIFY(peers.back()->connectTo(o.port()));
    }
    // The loop below pairs events.at(i) with peers[i], so the announcements must come in connect
    // order.
    QTRY_COMPARE(o.countOf('C'), 5);
    QCOMPARE(o.server->count(), 5);
    QSet<int> ids;
    for (int i = 0; i < 5; ++i) {
        const Event &e = o.events.at(i);
        QCOMPARE(e.ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(e.port, int(peers[size_t(i)]->localPort()));
        QVERIFY(e.id > 0);
        ids.insert(e.id);
    }
    QCOMPARE(ids.size(), 5);
}

void TestNetTcpServer::limit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("clients");
    QTest::newRow("none allowed") << 0 << 2;
    QTest::newRow("single client") << 1 << 3;
    QTest::newRow("three of five") << 3 << 5;
    QTest::newRow("under the limit") << 10 << 4;
}

void TestNetTcpServer::limit()
{
    QFETCH(int, limit);
    QFETCH(int, clients);
    Owner o(limit);
    std::vector<std::unique_ptr<TcpPeer>> peers;
    // For "three of five", accepted is 3: peers 0 to 2 are taken and peers 3 and 4 refused; "none
    // allowed" refuses both.
    const int accepted = qMin(limit, clients);
    for (int i = 0; i < clients; ++i) {
        peers.emplace_back(new TcpPeer);
        QVERIFY(peers.back()->connectTo(o.port()));
        // Waiting for each announcement before the next connect makes the first accepted peers the
        // ones the server takes, so events.at(i) belongs to peers[i].
        if (i < accepted)
            QTRY_COMPARE(o.countOf('C'), i + 1);
    }
    // Every refused peer sees its connection closed; nobody hears of it.
    for (int i = accepted; i < clients; ++i)
        QTRY_VERIFY(peers[size_t(i)]->closedByPeer());
    QCOMPARE(o.countOf('C'), accepted);
    QCOMPARE(o.countOf('D'), 0);
    QCOMPARE(o.server->count(), accepted);
    // The accepted ones keep working both ways.
    for (int i = 0; i < accepted; ++i) {
        const QByteArray msg = "to " + QByteArray::number(i);
        // For a known ID, WriteToClient returns the byte count written.
        QCOMPARE(o.server->WriteToClient(o.events.at(i).id, msg), qint64(msg.size()));
        QTRY_COMPARE(peers[size_t(i)]->received(), msg);
        QVERIFY(peers[size_t(i)]->send("from " + QByteArray::number(i)));
        QTRY_COMPARE(o.readOf(o.events.at(i).id), "from " + QByteArray::number(i));
    }
    // Lowering the limit closes nobody.
    o.server->SetMaxClients(0);
    // Gives the server a chance to act on the new limit before counting.
    QTest::qWait(50);
    QCOMPARE(o.server->count(), accepted);
}

void TestNetTcpServer::piecesGatheredIntoOneRead()
{
    Owner o;
    TcpPeer p;
    QVERIFY(p.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 1);
    QVERIFY(p.send("first,"));
    QVERIFY(p.send("second,"));
    QVERIFY(p.send("third"));
    // The three sends happen before the event loop runs, so the server sees all of them as one
    // read event.
    QTRY_COMPARE(o.countOf('R'), 1);
    QCOMPARE(o.events.last().data, QByteArray("first,second,third"));
    QCOMPARE(o.events.last().id, o.events.first().id);
    QCOMPARE(o.events.last().ip, QStringLiteral("127.0.0.1"));
    QCOMPARE(o.events.last().port, int(p.localPort()));
}

void TestNetTcpServer::largeStreamArrivesComplete()
{
    Owner o;
    TcpPeer p;
    QVERIFY(p.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 1);
    const QByteArray big = pattern(3 * 1024 * 1024 + 17);
    // The peer writes from the test thread; the loop runs while it waits.
    qint64 sent = 0;
    while (sent < big.size()) {
        // 3 MiB + 17 bytes in 256 KiB chunks: twelve full chunks, then one of 17 bytes.
        const QByteArray chunk = big.mid(int(sent), 256 * 1024);
        QVERIFY(p.send(chunk));
        sent += chunk.size();
        // Running events between chunks lets the server read while the test thread keeps sending.
        QCoreApplication::processEvents();
    }
    const int id = o.events.first().id;
    QTRY_COMPARE(o.readOf(id).size(), big.size());
    QCOMPARE(o.readOf(id), big);
    // The socket's read buffer is bounded, so no single read is larger.
    for (const Event &e : o.events)
        QVERIFY(e.data.size() <= myTcpClient::readLimit);
}

void TestNetTcpServer::writeReachesOnlyThatClient()
{
    Owner o;
    TcpPeer a, b, c;
    QVERIFY(a.connectTo(o.port()));
    QVERIFY(b.connectTo(o.port()));
    QVERIFY(c.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 3);
    const QList<int> ids = o.idsOf('C');
    // ids[1] is b's: only b gets "only b", then "all" goes to every client, so b holds both.
    QCOMPARE(o.server->WriteToClient(ids[1], "only b"), qint64(6));
    o.server->WriteToAll("all");
    QTRY_COMPARE(b.received(), QByteArray("only ball"));
    QTRY_COMPARE(a.received(), QByteArray("all"));
    QTRY_COMPARE(c.received(), QByteArray("all"));
    // WriteToLast reaches c, the most recently connected client.
    o.server->WriteToLast("last");
    QTRY_COMPARE(c.received(), QByteArray("alllast"));
    // Unknown IDs: nothing written, nothing read.
    QCOMPARE(o.server->WriteToClient(ids.last() + 1000, "x"), qint64(-1));
    QCOMPARE(o.server->ReadAllFromClient(ids.last() + 1000), QByteArray());
    // The last client gone, writing to it does nothing.
    c.close();
    QTRY_COMPARE(o.countOf('D'), 1);
    // With c gone, WriteToLast reaches nobody else: a and b receive nothing more.
    o.server->WriteToLast("gone");
    QTest::qWait(20);
    QCOMPARE(a.received(), QByteArray("all"));
    QCOMPARE(b.received(), QByteArray("only ball"));
}

void TestNetTcpServer::departure_data()
{
    QTest::addColumn<bool>("withReset");
    QTest::newRow("orderly close") << false;
    QTest::newRow("reset") << true;
}

void TestNetTcpServer::departure()
{
    QFETCH(bool, withReset);
    Owner o;
    TcpPeer a, b;
    QVERIFY(a.connectTo(o.port()));
    QVERIFY(b.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 2);
    const quint16 aPort = a.localPort();
    // Both an abrupt reset and an orderly close must yield one 'D' carrying the ID, address and
    // port of a's 'C'.
    if (withReset)
        a.reset();
    else
        a.close();
    QTRY_COMPARE(o.countOf('D'), 1);
    const Event &c = o.events.at(0);
    const Event &d = o.events.last();
    QCOMPARE(d.kind, 'D');
    QCOMPARE(d.id, c.id);
    QCOMPARE(d.ip, QStringLiteral("127.0.0.1"));
    QCOMPARE(d.port, int(aPort));
    QCOMPARE(o.server->count(), 1);
    // A departed ID can no longer be written to.
    QCOMPARE(o.server->WriteToClient(c.id, "x"), qint64(-1));
    // The other client is untouched.
    QVERIFY(b.send("still here"));
    QTRY_COMPARE(o.readOf(o.events.at(1).id), QByteArray("still here"));
}

void TestNetTcpServer::dataSentJustBeforeLeavingIsAnnouncedFirst()
{
    Owner o;
    TcpPeer p;
    QVERIFY(p.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 1);
    QVERIFY(p.send("last words"));
    p.close();
    // Exactly C, R, D in that order: the bytes sent before the close are announced before the
    // departure.
    QTRY_COMPARE(o.countOf('D'), 1);
    QCOMPARE(o.events.size(), 3);
    QCOMPARE(o.events.at(1).kind, 'R');
    QCOMPARE(o.events.at(1).data, QByteArray("last words"));
    QCOMPARE(o.events.at(1).id, o.events.at(0).id);
    QCOMPARE(o.events.at(2).kind, 'D');
}

void TestNetTcpServer::reusedDescriptorGetsNewId()
{
    Owner o;
    TcpPeer first;
    QVERIFY(first.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 1);
    const int oldId = o.events.first().id;
    QVERIFY(first.send("old"));
    // Closing and reconnecting at once lets the system hand the same descriptor to the second
    // client; the test requires a fresh ID anyway.
    first.close();
    // The next client comes at once and may get the same descriptor.
    TcpPeer second;
    QVERIFY(second.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 2);
    QTRY_COMPARE(o.countOf('D'), 1);
    const int newId = o.idsOf('C').last();
    QVERIFY(newId != oldId);
    QCOMPARE(o.readOf(oldId), QByteArray("old"));
    QCOMPARE(o.idsOf('D'), QList<int>() << oldId);
    // The old ID reaches nobody; the new one reaches the new client.
    QCOMPARE(o.server->WriteToClient(oldId, "stale"), qint64(-1));
    QCOMPARE(o.server->WriteToClient(newId, "fresh"), qint64(5));
    QTRY_COMPARE(second.received(), QByteArray("fresh"));
    QVERIFY(second.send("new"));
    QTRY_COMPARE(o.readOf(newId), QByteArray("new"));
    // The old ID's bytes stay as first read; the new client's data never lands on it.
    QCOMPARE(o.readOf(oldId), QByteArray("old"));

    // Many quick comers and goers: IDs keep growing.
    QList<int> seen = o.idsOf('C');
    for (int i = 0; i < 10; ++i) {
        TcpPeer p;
        QVERIFY(p.connectTo(o.port()));
        QTRY_COMPARE(o.countOf('C'), 3 + i);
        p.close();
        // Each peer is announced and gone before the next connects, so counts rise by one per
        // round: round i expects 3 + i connects and 2 + i departures.
        QTRY_COMPARE(o.countOf('D'), 2 + i);
    }
    const QList<int> ids = o.idsOf('C');
    // IDs must rise strictly in connect order.
    for (int i = 1; i < ids.size(); ++i)
        QVERIFY(ids[i] > ids[i - 1]);
}

void TestNetTcpServer::closeAllInOrder()
{
    Owner o;
    TcpPeer a, b, c;
    QVERIFY(a.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 1);
    QVERIFY(b.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 2);
    QVERIFY(c.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 3);
    QVERIFY(b.send("pending"));
    // Waits until b's bytes are either buffered in its server-side socket or already read.
    QTRY_VERIFY(o.server->findChildren<myTcpClient *>().at(1)->bytesAvailable() > 0
                || o.countOf('R') == 1);
    // CloseAllClients must announce everything before returning: b's pending bytes as a read, then
    // one 'D' per client in connect order.
    o.server->CloseAllClients();
    o.server->close();
    // Everything is announced by the time the call returns.
    QCOMPARE(o.server->count(), 0);
    QCOMPARE(o.idsOf('D'), o.idsOf('C'));
    QCOMPARE(o.readOf(o.idsOf('C').at(1)), QByteArray("pending"));
    QTRY_VERIFY(a.closedByPeer());
    QTRY_VERIFY(b.closedByPeer());
    QTRY_VERIFY(c.closedByPeer());
    // Each departed client is heard of once only.
    QTest::qWait(50);
    QCOMPARE(o.countOf('D'), 3);
}

void TestNetTcpServer::closeAllWithPeerThatNeverReads()
{
    Owner o;
    TcpPeer stuck, fine;
    // stuck never reads, so the server's writes to it back up.
    QVERIFY(stuck.connectTo(o.port(), 4096));
    QTRY_COMPARE(o.countOf('C'), 1);
    QVERIFY(fine.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 2);
    const int stuckId = o.events.first().id;
    // Far more than the socket buffers hold: the server cannot flush.
    const QByteArray lump = pattern(8 * 1024 * 1024);
    // The whole lump is taken at once, so WriteToClient returns its full size even though little
    // of it can leave.
    QCOMPARE(o.server->WriteToClient(stuckId, lump), qint64(lump.size()));
    QTest::qWait(50);
    // The close still announces both departures at once, though the stuck socket cannot flush.
    o.server->CloseAllClients();
    o.server->close();
    QCOMPARE(o.server->count(), 0);
    QCOMPARE(o.idsOf('D'), o.idsOf('C'));
    QTRY_VERIFY(fine.closedByPeer());
    // The stuck socket is given up within the grace time, then deleted.
    QTRY_VERIFY_WITH_TIMEOUT(o.server->findChildren<myTcpClient *>().isEmpty(),
                             myTcpServer::closeGraceMs + 5000);
    QTRY_VERIFY(stuck.closedByPeer());
    // Deleting the stuck socket later adds no second 'D'.
    QCOMPARE(o.countOf('D'), 2);
}

void TestNetTcpServer::destroyedWithClientsConnected()
{
    auto *o = new Owner;
    TcpPeer a, b;
    QVERIFY(a.connectTo(o->port()));
    QVERIFY(b.connectTo(o->port()));
    QTRY_COMPARE(o->countOf('C'), 2);
    QVERIFY(a.send("unread"));
    QTest::qWait(20);   // the gathering is under way
    // The server goes with its Owner parent while a's bytes are unread; the peers must see their
    // connections closed and nothing may fire afterwards.
    delete o;
    QTRY_VERIFY(a.closedByPeer());
    QTRY_VERIFY(b.closedByPeer());
    QTest::qWait(150);  // any timer left behind would fire now
}

// The event loop does not run between the peers' steps: connections, data and
// closes arrive at the system meanwhile, as while the window is busy.
void TestNetTcpServer::closesArrivedWhileBusyFreeSlots_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("listedBefore");   // accepted before the busy spell
    QTest::addColumn<bool>("withReset");
    QTest::addColumn<int>("payload");         // bytes each leaving peer sends
    QTest::newRow("ten come, send and go") << 10 << false << false << 12;
    QTest::newRow("listed client closes") << 1 << true << false << 12;
    QTest::newRow("listed client resets") << 1 << true << true << 0;
    QTest::newRow("reset before being accepted") << 2 << false << true << 0;
    // 3 * readLimit + 5 bytes per peer need at least four reads to arrive.
    QTest::newRow("more than one read buffer") << 2 << true << false
                                               << int(3 * myTcpClient::readLimit + 5);
}

void TestNetTcpServer::closesArrivedWhileBusyFreeSlots()
{
    QFETCH(int, limit);
    QFETCH(bool, listedBefore);
    QFETCH(bool, withReset);
    QFETCH(int, payload);
    Owner o(limit);
    // Room in the system for everything sent before the close; accepted
    // connections take it from the listening socket.
    const int room = 4 * payload + 65536;
    setsockopt(int(o.server->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    std::vector<std::unique_ptr<TcpPeer>> leaving;
    for (int i = 0; i < limit; ++i) {
        leaving.emplace_back(new TcpPeer);
        QVERIFY(leaving.back()->connectTo(o.port()));
    }
    // With listedBefore, the leaving peers are announced before they go; otherwise they are still
    // unaccepted when they send and close.
    if (listedBefore)
        QTRY_COMPARE(o.countOf('C'), limit);
    QList<int> leavingPorts;
    QList<QByteArray> sent;
    for (int i = 0; i < limit; ++i) {
        TcpPeer &p = *leaving[size_t(i)];
        leavingPorts << p.localPort();
        QByteArray bytes = pattern(payload);
        if (payload > 0)
            bytes.replace(0, 1, QByteArray::number(i % 10));
        sent << bytes;
        QVERIFY(p.send(bytes));
        withReset ? p.reset() : p.close();
    }
    TcpPeer staying;
    QVERIFY(staying.connectTo(o.port()));
    QVERIFY(staying.send("hello"));
    // The loop is blocked: all sends, closes and the newcomer's connect reach the system before
    // the server handles any.
    QThread::msleep(100);

    // Every leaving peer is still announced, so there are limit + 1 connects: each leaver's slot
    // frees once it departs, letting the newcomer in even with the limit full.
    QTRY_COMPARE(o.countOf('C'), limit + 1);
    QTRY_COMPARE(o.readOf(o.idsOf('C').last()), QByteArray("hello"));
    QVERIFY(!staying.closedByPeer());
    QCOMPARE(o.server->count(), 1);
    QCOMPARE(o.countOf('D'), limit);
    // Each leaving client: online, its bytes, offline; all before the newcomer.
    const QList<int> ids = o.idsOf('C');
    // Index of the first event of that kind and ID, or -1.
    auto indexOf = [&o](char kind, int id) {
        for (int k = 0; k < o.events.size(); ++k)
            if (o.events.at(k).kind == kind && o.events.at(k).id == id)
                return k;
        return -1;
    };
    const int newcomerAt = indexOf('C', ids.last());
    for (int i = 0; i < limit; ++i) {
        const int id = ids.at(i);
        const int connectAt = indexOf('C', id);
        const int disconnectAt = indexOf('D', id);
        QCOMPARE(o.events.at(connectAt).port, leavingPorts.at(i));
        QCOMPARE(o.events.at(disconnectAt).port, leavingPorts.at(i));
        QVERIFY(connectAt < disconnectAt && disconnectAt < newcomerAt);
        // No event for this ID may follow its departure.
        for (int k = disconnectAt; k < o.events.size(); ++k)
            QVERIFY(o.events.at(k).id != id || k == disconnectAt);
        // After a reset the bytes need not arrive, so payloads are compared only after an orderly
        // close.
        if (!withReset)
            QCOMPARE(o.readOf(id), sent.at(i));
    }
    QCOMPARE(o.server->WriteToClient(ids.last(), "welcome"), qint64(7));
    QTRY_COMPARE(staying.received(), QByteArray("welcome"));
}

void TestNetTcpServer::liveClientsKeepSlotsWhileBusy()
{
    Owner o(2);
    TcpPeer a, b;
    QVERIFY(a.connectTo(o.port()));
    QVERIFY(b.connectTo(o.port()));
    QTRY_COMPARE(o.countOf('C'), 2);
    const QList<int> ids = o.idsOf('C');

    // Both still connected, one with bytes waiting: the newcomer is refused.
    QVERIFY(a.send("still here"));
    TcpPeer refused;
    QVERIFY(refused.connectTo(o.port()));
    QThread::msleep(100);
    QTRY_VERIFY(refused.closedByPeer());
    QTRY_COMPARE(o.readOf(ids.at(0)), QByteArray("still here"));
    QCOMPARE(o.countOf('C'), 2);
    QCOMPARE(o.countOf('D'), 0);
    QCOMPARE(o.server->count(), 2);

    // One of them gone meanwhile: exactly one newcomer takes its slot.
    b.close();
    TcpPeer next, third;
    QVERIFY(next.connectTo(o.port()));
    QVERIFY(third.connectTo(o.port()));
    QThread::msleep(100);
    QTRY_VERIFY(third.closedByPeer());
    QTRY_COMPARE(o.countOf('C'), 3);
    QCOMPARE(o.idsOf('D'), QList<int>() << ids.at(1));
    QVERIFY(!next.closedByPeer());
    QVERIFY(!a.closedByPeer());
    QCOMPARE(o.server->count(), 2);
    QVERIFY(a.send("a"));
    QVERIFY(next.send("n"));
    // a's reads join: the earlier "still here" plus "a".
    QTRY_COMPARE(o.readOf(ids.at(0)), QByteArray("still herea"));
    QTRY_COMPARE(o.readOf(o.idsOf('C').last()), QByteArray("n"));
}

PD_TEST_MAIN(TestNetTcpServer)
#include "test_net_tcpserver.moc"
