/*
 * Tests for QextSerialPort and QextSerialEnumerator that run against pseudo-terminal pairs from
 * PtyPair. Each test opens a pty and points a port at its slave path. It then checks from the
 * master side what reached the tty (line settings, bytes) and what the port reports back. The
 * assertions set these rules for the port. Settings set before open apply at open and settings set
 * while open apply at once. A closed port reports 0. Once a removal is seen, bytesAvailable
 * returns -1 and deviceRemoved fires once per open. The helpers in the anonymous namespace build
 * deterministic data, read with a timeout, count this process's threads and write to the far end
 * from a separate thread.
 */
#include "ptypair.h"
#include "qextserialenumerator.h"
#include "qextserialport.h"
#include "testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <unistd.h>
#include <memory>
#include <thread>

// Registers QueryMode as a metatype so QTest::addColumn and QFETCH can carry it in the data tables
// of the mode-parameterised tests.
Q_DECLARE_METATYPE(QextSerialPort::QueryMode)

namespace {

// Returns 256 bytes holding 0 through 255 in order, so a round trip checks that every byte value,
// including 0, CR, LF and the high half, passes unchanged.
QByteArray allByteValues()
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    return all;
}

// Returns n deterministic pseudo-random bytes from a fixed seed, so the same n always yields the
// same data and a lost, doubled or reordered byte shows up in a plain comparison.
QByteArray patterned(int n)
{
    QByteArray data(n, '\0');
    quint32 x = 12345;
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined; the char cast then keeps
        // bits 16 to 23 of the new state as the byte.
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 16);
    }
    return data;
}

// Builds PortSettings from plain ints by casting, which checks nothing, so callers pass the enum's
// own values, e.g. settings(9600, 7, 2, 2) for 9600 baud, 7 bits, parity value 2 and stop value 2;
// flow control is always off.
PortSettings settings(int baud, int bits, int parity, int stop)
{
    return PortSettings{BaudRateType(baud), DataBitsType(bits), ParityType(parity),
                        StopBitsType(stop), FLOW_OFF, 10};
}

// Threads of this process.
int threadCount()
{
    // Counts the entries of /proc/self/task, one per thread on Linux; removalEndsReader uses it to
    // see the port's reader thread start and end.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Writes `data` to the far end from a thread of its own, without blocking:
// a full pty is retried until the port layer has made room.
class FarEndWriter
{
public:
    // Makes the fd non-blocking so a full pty makes write return at once instead of hanging, which
    // lets the loop check m_stop between tries; each write call sends at most 65536 bytes.
    FarEndWriter(int fd, const QByteArray &data) : m_fd(fd), m_data(data)
    {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        // The thread starts in the constructor body rather than the initializer list, so every
        // member declared after m_thread is already initialised before the lambda touches it.
        m_thread = std::thread([this] {
            qint64 done = 0;
            while (done < m_data.size() && !m_stop) {
                const ssize_t n = ::write(m_fd, m_data.constData() + done,
                                          size_t(qMin<qint64>(m_data.size() - done, 65536)));
                if (n > 0) {
                    done += n;
                } else {
                    // A non-positive result waits up to 10 ms for POLLOUT and then tries again, so
                    // the loop only ends when all data is out or m_stop is set.
                    pollfd pfd = {m_fd, POLLOUT, 0};
                    ::poll(&pfd, 1, 10);
                }
            }
            // m_written is stored before m_finished is set, so once waitDone reports true the
            // count is final.
            m_written = done;
            // The flag is set under the mutex so waitDone cannot test the predicate and then miss
            // this notify.
            std::lock_guard<std::mutex> g(m_lock);
            m_finished = true;
            m_done.notify_all();
        });
    }
    // Because the fd is non-blocking and poll times out after 10 ms, setting m_stop ends the loop
    // quickly even when the far end never drains, so the join does not hang.
    ~FarEndWriter()
    {
        m_stop = true;
        m_thread.join();
    }
    // Waits without an event loop; false when the writer is still stuck.
    bool waitDone(int ms)
    {
        // wait_for with a predicate copes with spurious wakeups, returns true at once if the
        // writer already finished, and returns the predicate's value when the time runs out.
        std::unique_lock<std::mutex> g(m_lock);
        return m_done.wait_for(g, std::chrono::milliseconds(ms), [this] { return m_finished; });
    }
    qint64 written() const { return m_written; }

private:
    int m_fd;
    // The writer keeps its own copy of the bytes, so the caller's array may go away while the
    // thread still sends.
    QByteArray m_data;
    std::thread m_thread;
    // Read by the writer thread on every round; set only by the destructor.
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_written{0};
    std::mutex m_lock;
    std::condition_variable m_done;
    // Guarded by m_lock and read only through the waitDone predicate.
    bool m_finished = false;
};

int systemPortCount()
{
    // The OS's own port count, used as a baseline: the enumerator tests expect extra ports to come
    // after these, and they assume the count does not change during the test.
    return QSerialPortInfo::availablePorts().size();
}

// Stop-bits data value (0 one, 2 two) as the tty shows it.
int ttyStop(int stop) { return stop == STOP_2 ? 2 : 1; }

// Reads from the port until `want` bytes came or the line stays silent too long.
QByteArray collect(QextSerialPort &port, int want)
{
    // Loops on readAll until want bytes arrived or 20 s passed; the result can be short, or longer
    // if more came, so callers compare it with the expected bytes.
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < want && clock.elapsed() < 20000) {
        got += port.readAll();
        if (got.size() < want)
            QTest::qWait(5);
    }
    return got;
}

} // namespace

// Each private slot is one test; a slot with a _data twin runs once per row that the twin adds.
class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void settingsReachTty_data();
    void settingsReachTty();
    void outOfRangeSettingsKeepPrevious();
    void allByteValuesBothWays_data();
    void allByteValuesBothWays();
    void pollingNeedsNoEventLoop();
    void bulkTransfer_data();
    void bulkTransfer();
    void largeWriteToSlowReader_data();
    void largeWriteToSlowReader();
    void queuedWriteThenUnplug();
    void closedPortReportsNothing();
    void openFailures_data();
    void openFailures();
    void portHeldElsewhere();
    void removal_data();
    void removal();
    void removalSlotRunsInsideCall();
    void heldBytesOutliveRemoval();
    void reopenAfterUnplug();
    void enumeratorExtraPorts();
    void setUpNotificationsReportsPresentPorts();
    void refusedSettingKeepsPortOpen_data();
    void refusedSettingKeepsPortOpen();
    void readsWhileOwnerBusy_data();
    void readsWhileOwnerBusy();
    void fullQueueDropsOldestCounted();
    void removalEndsReader();
};

void TestSerialPort::settingsReachTty_data()
{
    QTest::addColumn<bool>("whileOpen");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("parity");  // 0 none, 1 odd, 2 even (box data)
    QTest::addColumn<int>("stop");    // 0 one, 2 two (box data)

    // Five line settings, each added twice (set before open and set while open), which gives ten
    // rows.
    const struct { const char *name; int baud, bits, parity, stop; } rows[] = {
        {"1200 5N1", 1200, 5, 0, 0},
        {"9600 6O2", 9600, 6, 1, 2},
        {"115200 7E1", 115200, 7, 2, 0},
        {"256000 8O2", 256000, 8, 1, 2},
        {"57600 8E2", 57600, 8, 2, 2},
    };
    for (bool whileOpen : {false, true}) {
        for (const auto &r : rows) {
            QTest::newRow(qPrintable(QString::fromLatin1(r.name)
                                     + (whileOpen ? " while open" : " before open")))
                << whileOpen << r.baud << r.bits << r.parity << r.stop;
        }
    }
}

void TestSerialPort::settingsReachTty()
{
    QFETCH(bool, whileOpen);
    QFETCH(int, baud);
    QFETCH(int, bits);
    QFETCH(int, parity);
    QFETCH(int, stop);

    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), QextSerialPort::Polling);

    if (whileOpen) {
        // Start from settings that differ in every field from the target.
        const int startBaud = baud == 4800 ? 19200 : 4800;
        const int startBits = bits == 8 ? 5 : 8;
        const int startParity = parity == 0 ? 2 : 0;
        const int startStop = stop == 0 ? 2 : 0;
        port.setBaudRate(BaudRateType(startBaud));
        port.setDataBits(DataBitsType(startBits));
        port.setParity(ParityType(startParity));
        port.setStopBits(StopBitsType(startStop));
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        // Confirms the start values really reached the tty, so the checks below prove the change
        // was made and are not left over from the start.
        QCOMPARE(pty.baudRate(), startBaud);
        QCOMPARE(pty.dataBits(), startBits);
        QCOMPARE(pty.parity(), startParity);
        QCOMPARE(pty.stopBits(), ttyStop(startStop));
    }

    port.setBaudRate(BaudRateType(baud));
    port.setDataBits(DataBitsType(bits));
    port.setParity(ParityType(parity));
    port.setStopBits(StopBitsType(stop));
    if (!whileOpen)
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

    // The pty reads the terminal settings back from the tty, so these checks show what the port
    // actually applied rather than what it stored.
    QCOMPARE(pty.baudRate(), baud);
    QCOMPARE(pty.dataBits(), bits);
    QCOMPARE(pty.parity(), parity);
    QCOMPARE(pty.stopBits(), ttyStop(stop));

    QCOMPARE(int(port.baudRate()), baud);
    QCOMPARE(int(port.dataBits()), bits);
    QCOMPARE(int(port.parity()), parity);
    QCOMPARE(int(port.stopBits()), stop);

    // The settings outlive a close and apply again at the next open.
    port.close();
    // Reopening must apply the stored settings to the tty again.
    QVERIFY(port.open(QIODevice::ReadWrite));
    QCOMPARE(pty.baudRate(), baud);
    QCOMPARE(pty.dataBits(), bits);
    QCOMPARE(pty.parity(), parity);
    QCOMPARE(pty.stopBits(), ttyStop(stop));
}

void TestSerialPort::outOfRangeSettingsKeepPrevious()
{
    // A settings box without a current item hands 0 to every setter.
    PtyPair pty;
    QVERIFY(pty.open());
    // Starts from valid 9600, 7 bits, parity 2, stop 2; each out-of-range value below must be
    // ignored, so those values still reach the tty at open.
    QextSerialPort port(pty.slavePath(), settings(9600, 7, 2, 2), QextSerialPort::Polling);
    port.setBaudRate(BaudRateType(0));
    port.setDataBits(DataBitsType(0));
    port.setParity(ParityType(9));
    port.setStopBits(StopBitsType(7));
    port.setFlowControl(FlowType(-1));
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QCOMPARE(pty.baudRate(), 9600);
    QCOMPARE(pty.dataBits(), 7);
    QCOMPARE(pty.parity(), 2);
    QCOMPARE(pty.stopBits(), 2);

    // While open, invalid values must change neither the tty nor the port's getters.
    port.setBaudRate(BaudRateType(0));
    port.setDataBits(DataBitsType(0));
    QCOMPARE(pty.baudRate(), 9600);
    QCOMPARE(pty.dataBits(), 7);
    QCOMPARE(int(port.baudRate()), 9600);
    QCOMPARE(int(port.dataBits()), 7);
}

void TestSerialPort::allByteValuesBothWays_data()
{
    QTest::addColumn<QextSerialPort::QueryMode>("mode");
    QTest::newRow("polling") << QextSerialPort::Polling;
    QTest::newRow("event driven") << QextSerialPort::EventDriven;
}

void TestSerialPort::allByteValuesBothWays()
{
    QFETCH(QextSerialPort::QueryMode, mode);
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), settings(115200, 8, 0, 0), mode);
    QSignalSpy readyRead(&port, &QIODevice::readyRead);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

    const QByteArray all = allByteValues();
    // Port to far end first, then far end to port, each with all 256 byte values.
    QCOMPARE(port.write(all), qint64(all.size()));
    QCOMPARE(pty.readExactly(all.size(), 10000), all);

    QVERIFY(pty.write(all));
    QCOMPARE(collect(port, all.size()), all);
    // Exactly 256 bytes came and none are left buffered.
    QCOMPARE(port.bytesAvailable(), qint64(0));

    // readyRead is expected only in event-driven mode; a polling port must never emit it.
    if (mode == QextSerialPort::EventDriven)
        QVERIFY(readyRead.count() > 0);
    else
        QCOMPARE(readyRead.count(), 0);
}

void TestSerialPort::pollingNeedsNoEventLoop()
{
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), settings(115200, 8, 0, 0), QextSerialPort::Polling);
    QVERIFY(port.open(QIODevice::ReadWrite));
    QCOMPARE(port.bytesAvailable(), qint64(0));
    QVERIFY(port.readAll().isEmpty());

    // No events are processed here: the count must come from the tty itself.
    QVERIFY(pty.write("hello\r\n"));
    QElapsedTimer clock;
    clock.start();
    qint64 n = 0;
    // QThread::msleep processes no events, so the count has to come from the port querying the tty
    // or its own reader, not from queued notifications.
    while ((n = port.bytesAvailable()) < 7 && clock.elapsed() < 10000)
        QThread::msleep(5);
    QCOMPARE(n, qint64(7));
    QCOMPARE(port.readAll(), QByteArray("hello\r\n"));
    QCOMPARE(port.bytesAvailable(), qint64(0));
    QVERIFY(port.readAll().isEmpty());

    // A write reaches the tty without the event loop running.
    QCOMPARE(port.write("AT\r"), qint64(3));
    QCOMPARE(pty.readExactly(3, 10000), QByteArray("AT\r"));
}

void TestSerialPort::bulkTransfer_data()
{
    QTest::addColumn<QextSerialPort::QueryMode>("mode");
    QTest::newRow("polling") << QextSerialPort::Polling;
    QTest::newRow("event driven") << QextSerialPort::EventDriven;
}

void TestSerialPort::bulkTransfer()
{
    QFETCH(QextSerialPort::QueryMode, mode);
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), settings(115200, 8, 0, 0), mode);
    QVERIFY(port.open(QIODevice::ReadWrite));

    // Far more than the tty buffers hold, both ways.
    const QByteArray in = patterned(200000);
    std::atomic<bool> written{false};
    std::thread writer([&] { written = pty.write(in); });
    const QByteArray got = collect(port, in.size());
    writer.join();
    QVERIFY(written);
    QCOMPARE(got.size(), in.size());
    QVERIFY(got == in);

    // 100000 bytes in base64 give 133336 bytes, sent from port to far end while a separate thread
    // reads them with a 30 s limit.
    const QByteArray out = patterned(100000).toBase64();
    QByteArray received;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        received = pty.readExactly(out.size(), 30000);
        done = true;
    });
    QCOMPARE(port.write(out), qint64(out.size()));
    // QTRY_VERIFY_WITH_TIMEOUT runs the event loop while it waits, letting the port push out its
    // queued output.
    QTRY_VERIFY_WITH_TIMEOUT(done, 40000);
    reader.join();
    QCOMPARE(received.size(), out.size());
    QVERIFY(received == out);
}

void TestSerialPort::largeWriteToSlowReader_data()
{
    QTest::addColumn<QextSerialPort::QueryMode>("mode");
    QTest::addColumn<bool>("eventLoop");  // false: drained by waitForBytesWritten
    QTest::addColumn<int>("piece");       // bytes per write call
    // A piece of 0 means the whole buffer goes in one write call.
    QTest::newRow("one write, event loop") << QextSerialPort::Polling << true << 0;
    QTest::newRow("64 KiB writes, event loop") << QextSerialPort::Polling << true << 65536;
    QTest::newRow("64 KiB writes, waitForBytesWritten")
        << QextSerialPort::Polling << false << 65536;
    QTest::newRow("event driven, 1000-byte writes")
        << QextSerialPort::EventDriven << true << 1000;
}

void TestSerialPort::largeWriteToSlowReader()
{
    // Far more than the tty's output buffer: the write must queue, not fail,
    // and a full buffer is not a removed device.
    QFETCH(QextSerialPort::QueryMode, mode);
    QFETCH(bool, eventLoop);
    QFETCH(int, piece);
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), settings(115200, 8, 0, 0), mode);
    QSignalSpy removed(&port, &QextSerialPort::deviceRemoved);
    QSignalSpy written(&port, &QIODevice::bytesWritten);
    QVERIFY(port.open(QIODevice::ReadWrite));

    // 3 MiB plus 17 bytes makes the last piece short: with 65536-byte pieces that is 48 full
    // writes and one of 17 bytes, and with 1000-byte pieces it is 3145 full writes and one of 745.
    const QByteArray out = patterned(3 * 1024 * 1024 + 17);
    QByteArray received;
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    // The reader appends to received without a lock; the main thread reads received only after
    // reader.join, which orders the two.
    std::thread reader([&] {
        // Slow far end: small reads with pauses.
        QElapsedTimer clock;
        clock.start();
        // The loop ends on full data, on stop from the guard, or after 40 s, so the join below
        // cannot wait forever.
        while (received.size() < out.size() && !stop && clock.elapsed() < 40000) {
            received += pty.readExactly(qMin<qint64>(8192, out.size() - received.size()), 200);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        done = true;
    });
    // Also when a check fails early.
    const std::unique_ptr<void, std::function<void(void *)>> joiner(&reader, [&](void *) {
        stop = true;
        // The normal path has already joined, so the guard joins only when the function leaves
        // early.
        if (reader.joinable())
            reader.join();
    });

    // Every call goes on while the tty's output buffer is full.
    const int step = piece > 0 ? piece : out.size();
    for (int at = 0; at < out.size(); at += step) {
        const QByteArray part = out.mid(at, step);
        QCOMPARE(port.write(part), qint64(part.size()));
    }
    // Output still queued after every write returned shows that write queued the data rather than
    // blocking until it was sent.
    QVERIFY(port.bytesToWrite() > 0);
    // A full output buffer must not make bytesAvailable report -1 as if the device had gone.
    QCOMPARE(port.bytesAvailable(), qint64(0));
    // Stays 0 unless bytesAvailable returns a negative value during the waitForBytesWritten drain;
    // in the event-loop rows it is never updated.
    qint64 lowest = 0;
    if (eventLoop) {
        // Also ends if the reader gave up, so a stalled transfer fails in the comparisons below
        // instead of here.
        QTRY_VERIFY_WITH_TIMEOUT(port.bytesToWrite() == 0 || done, 45000);
    } else {
        QElapsedTimer clock;
        clock.start();
        while (port.bytesToWrite() > 0 && clock.elapsed() < 45000) {
            // Drains the queue without the event loop, 50 ms per call.
            port.waitForBytesWritten(50);
            lowest = qMin(lowest, port.bytesAvailable());
        }
    }
    reader.join();
    QCOMPARE(port.bytesToWrite(), qint64(0));
    QCOMPARE(received.size(), out.size());
    QVERIFY(received == out);
    QVERIFY(written.count() > 0);
    // The bytesWritten counts, added up, must be positive and no more than the total sent.
    qint64 reported = 0;
    for (const QList<QVariant> &args : written)
        reported += args.at(0).toLongLong();
    QVERIFY(reported > 0 && reported <= out.size());

    // Still a working port.
    QCOMPARE(lowest, qint64(0));
    QCOMPARE(port.bytesAvailable(), qint64(0));
    QCOMPARE(removed.count(), 0);
    QVERIFY(port.isOpen());
    QCOMPARE(port.write("end"), qint64(3));
    QCOMPARE(pty.readExactly(3, 10000), QByteArray("end"));
    QVERIFY(pty.write("back"));
    QCOMPARE(collect(port, 4), QByteArray("back"));
}

void TestSerialPort::queuedWriteThenUnplug()
{
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), QextSerialPort::Polling);
    QSignalSpy removed(&port, &QextSerialPort::deviceRemoved);
    QVERIFY(port.open(QIODevice::ReadWrite));
    // Nobody reads the far end, so most of this 1 MiB stays queued in the port.
    const QByteArray out = patterned(1024 * 1024);
    QCOMPARE(port.write(out), qint64(out.size()));
    QVERIFY(port.bytesToWrite() > 0);
    QTest::qWait(50);
    QCOMPARE(port.bytesAvailable(), qint64(0));
    QCOMPARE(removed.count(), 0);

    // Nobody reads; then the device goes with output still queued.
    pty.unplug();
    // After the unplug the test expects -1 and one signal, the queued output dropped (bytesToWrite
    // 0), waitForBytesWritten false and write -1. Closing must not emit again.
    QTRY_COMPARE_WITH_TIMEOUT(port.bytesAvailable(), qint64(-1), 10000);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(port.bytesToWrite(), qint64(0));
    QVERIFY(!port.waitForBytesWritten(100));
    QCOMPARE(port.write("x"), qint64(-1));
    port.close();
    QCOMPARE(removed.count(), 1);
}

void TestSerialPort::closedPortReportsNothing()
{
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), QextSerialPort::Polling);
    QSignalSpy removed(&port, &QextSerialPort::deviceRemoved);
    // The port is never opened: bytes waiting on the tty must not be reported, and the answer is
    // 0, not -1.
    QVERIFY(pty.write("data"));
    QCOMPARE(port.bytesAvailable(), qint64(0));
    QVERIFY(port.readAll().isEmpty());

    // Closed after an unplug, too.
    pty.unplug();
    // Even after an unplug a closed port reports 0 and emits nothing.
    QCOMPARE(port.bytesAvailable(), qint64(0));
    QVERIFY(port.readAll().isEmpty());
    QCOMPARE(removed.count(), 0);
}

void TestSerialPort::openFailures_data()
{
    QTest::addColumn<QString>("name");
    // Four names that must each fail to open, leaving the port closed with an error text and no
    // removal signal.
    QTest::newRow("empty name") << QString();
    QTest::newRow("missing path") << QStringLiteral("/nonexistent/ttyPD9");
    QTest::newRow("missing device") << QStringLiteral("ttyPDnone");
    QTest::newRow("not a tty") << QStringLiteral("plainfile");
}

void TestSerialPort::openFailures()
{
    QFETCH(QString, name);
    if (name == QLatin1String("plainfile")) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // The regular file created in the current directory is passed by its absolute path.
        name = QFileInfo(f).absoluteFilePath();
    }
    QextSerialPort port(name, QextSerialPort::Polling);
    QSignalSpy removed(&port, &QextSerialPort::deviceRemoved);
    QVERIFY(!port.open(QIODevice::ReadWrite));
    QVERIFY(!port.isOpen());
    QVERIFY(!port.errorString().isEmpty());
    QCOMPARE(port.bytesAvailable(), qint64(0));
    // QIODevice warns when writing to a device that is not open; ignoreMessage both hides that
    // warning and makes the test fail if it does not appear.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QextSerialPort): device not open");
    QCOMPARE(port.write("x"), qint64(-1));
    QCOMPARE(removed.count(), 0);
}

void TestSerialPort::portHeldElsewhere()
{
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort holder(pty.slavePath(), QextSerialPort::Polling);
    QVERIFY(holder.open(QIODevice::ReadWrite));

    QextSerialPort second(pty.slavePath(), QextSerialPort::Polling);
    // The test expects a second open of a tty that another port holds to fail.
    QVERIFY(!second.open(QIODevice::ReadWrite));
    QVERIFY(!second.isOpen());
    QVERIFY(!second.errorString().isEmpty());

    // The holder is not disturbed, and the port is free once it lets go.
    QCOMPARE(holder.write("still"), qint64(5));
    QCOMPARE(pty.readExactly(5, 10000), QByteArray("still"));
    holder.close();
    // Once the holder closes, the same port object that failed can open.
    QVERIFY2(second.open(QIODevice::ReadWrite), qPrintable(second.errorString()));
}

void TestSerialPort::removal_data()
{
    QTest::addColumn<QextSerialPort::QueryMode>("mode");
    QTest::addColumn<bool>("hangUp");  // false: only the device node goes
    // Removal by hang-up in both modes, and in polling mode also by deleting the device node.
    QTest::newRow("hang-up, polling") << QextSerialPort::Polling << true;
    QTest::newRow("hang-up, event driven") << QextSerialPort::EventDriven << true;
    QTest::newRow("node removed, polling") << QextSerialPort::Polling << false;
}

void TestSerialPort::removal()
{
    QFETCH(QextSerialPort::QueryMode, mode);
    QFETCH(bool, hangUp);
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), mode);
    QSignalSpy removed(&port, &QextSerialPort::deviceRemoved);
    QVERIFY(port.open(QIODevice::ReadWrite));
    QCOMPARE(port.bytesAvailable(), qint64(0));

    if (hangUp)
        pty.unplug();
    else
        QVERIFY(QFile::remove(pty.slavePath()));

    // The port stays open after the removal: bytesAvailable turns -1 and deviceRemoved fires
    // exactly once.
    QTRY_COMPARE_WITH_TIMEOUT(port.bytesAvailable(), qint64(-1), 10000);
    QCOMPARE(removed.count(), 1);
    QVERIFY(port.isOpen());

    // Later calls while still open: -1, silently.
    QTest::qWait(50);
    QCOMPARE(port.bytesAvailable(), qint64(-1));
    QVERIFY(port.readAll().isEmpty());
    QCOMPARE(port.write("x"), qint64(-1));
    QCOMPARE(removed.count(), 1);

    port.close();
    QVERIFY(!port.isOpen());
    // After close the port reports 0 again and no further signal comes.
    QCOMPARE(port.bytesAvailable(), qint64(0));
    QCOMPARE(removed.count(), 1);
}

void TestSerialPort::removalSlotRunsInsideCall()
{
    // As a terminal does it: the removal slot makes one last read, then closes.
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), QextSerialPort::Polling);
    QVERIFY(port.open(QIODevice::ReadWrite));

    // inCall is true only around the bytesAvailable call, so the slot can record whether
    // deviceRemoved was emitted from inside that call; with a direct connection on this thread it
    // runs synchronously.
    bool inCall = false;
    int slotRuns = 0;
    bool ranInside = true;
    qint64 nestedCount = 0;
    // Starts non-empty so a slot that never ran, or never read, fails the isEmpty check.
    QByteArray nestedRead = "unset";
    connect(&port, &QextSerialPort::deviceRemoved, this, [&] {
        ++slotRuns;
        // Inside the slot the test expects -1 and an empty read, and closing the port from there
        // must be allowed.
        ranInside = ranInside && inCall;
        nestedCount = port.bytesAvailable();
        nestedRead = port.readAll();
        port.close();
    });

    pty.unplug();
    qint64 result = 0;
    QElapsedTimer clock;
    clock.start();
    while (result != -1 && clock.elapsed() < 10000) {
        inCall = true;
        // Even though the slot closed the port during this call, the call must still return -1.
        result = port.bytesAvailable();
        inCall = false;
        if (result != -1)
            QTest::qWait(10);
    }
    QCOMPARE(result, qint64(-1));
    QCOMPARE(slotRuns, 1);
    QVERIFY(ranInside);
    QCOMPARE(nestedCount, qint64(-1));
    QVERIFY(nestedRead.isEmpty());
    QVERIFY(!port.isOpen());
    // Later calls on the now-closed port give 0 and do not run the slot again.
    QCOMPARE(port.bytesAvailable(), qint64(0));
    QCOMPARE(slotRuns, 1);
}

void TestSerialPort::heldBytesOutliveRemoval()
{
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), QextSerialPort::Polling);
    QSignalSpy removed(&port, &QextSerialPort::deviceRemoved);
    QVERIFY(port.open(QIODevice::ReadWrite));

    QVERIFY(pty.write("tail"));
    // Waiting until the port holds the 4 bytes means they sit in the port's buffer, not the tty's,
    // when the unplug comes.
    QTRY_COMPARE_WITH_TIMEOUT(port.bytesAvailable(), qint64(4), 10000);
    pty.unplug();
    QTest::qWait(50);

    // What the port already held is still handed out before the removal.
    QCOMPARE(port.bytesAvailable(), qint64(4));
    QCOMPARE(port.readAll(), QByteArray("tail"));
    QCOMPARE(removed.count(), 0);
    // Only after the held bytes are read does the removal show as -1 and a signal.
    QTRY_COMPARE_WITH_TIMEOUT(port.bytesAvailable(), qint64(-1), 10000);
    QCOMPARE(removed.count(), 1);
}

void TestSerialPort::reopenAfterUnplug()
{
    PtyPair first;
    QVERIFY(first.open());
    // 19200 baud, 7 bits, parity 1, stop 2: these must carry over to a different device after the
    // port name changes.
    QextSerialPort port(first.slavePath(), settings(19200, 7, 1, 2), QextSerialPort::Polling);
    QSignalSpy removed(&port, &QextSerialPort::deviceRemoved);
    QVERIFY(port.open(QIODevice::ReadWrite));
    first.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(port.bytesAvailable(), qint64(-1), 10000);
    QCOMPARE(removed.count(), 1);
    port.close();

    // Opening the same name fails while the device is away.
    QVERIFY(!port.open(QIODevice::ReadWrite));

    PtyPair second;
    QVERIFY(second.open());
    // Renaming the closed port keeps its settings, which the checks below read back from the new
    // tty.
    port.setPortName(second.slavePath());
    QCOMPARE(port.portName(), second.slavePath());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QCOMPARE(second.baudRate(), 19200);
    QCOMPARE(second.dataBits(), 7);
    QCOMPARE(second.parity(), 1);
    QCOMPARE(second.stopBits(), 2);
    QCOMPARE(port.bytesAvailable(), qint64(0));

    QVERIFY(second.write("again"));
    QCOMPARE(collect(port, 5), QByteArray("again"));
    QCOMPARE(port.write("ok"), qint64(2));
    QCOMPARE(second.readExactly(2, 10000), QByteArray("ok"));
    QCOMPARE(removed.count(), 1);

    // After a new open the removal is reported once more.
    second.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(port.bytesAvailable(), qint64(-1), 10000);
    QCOMPARE(port.bytesAvailable(), qint64(-1));
    // Each new open is reported again, so the second unplug brings the count to 2.
    QCOMPARE(removed.count(), 2);
}

void TestSerialPort::enumeratorExtraPorts()
{
    PtyPair a;
    PtyPair b;
    QVERIFY(a.open());
    QVERIFY(b.open());
    const QString missing = QDir::current().filePath(QStringLiteral("ttyGone"));
    // The extra-ports environment variable is a colon-separated list. Here the test expects the
    // empty entry to be skipped and the missing path left out, with b and a then following the
    // system ports in list order.
    qputenv("PROBEDESK_EXTRA_PORTS",
            QFile::encodeName(b.slavePath() + ':' + missing + "::" + a.slavePath()));

    const int base = systemPortCount();
    QList<QextPortInfo> ports = QextSerialEnumerator::getPorts();
    QCOMPARE(ports.size(), base + 2);
    const QStringList want = {b.slavePath(), a.slavePath()};
    for (int i = 0; i < 2; ++i) {
        const QextPortInfo &p = ports.at(base + i);
        // Each extra port's portName, physName and friendName are all its path.
        QCOMPARE(p.portName, want.at(i));
        QCOMPARE(p.physName, want.at(i));
        QCOMPARE(p.friendName, want.at(i));
    }

    // A listed port that is opened by its reported name works.
    QextSerialPort port(ports.at(base).portName, QextSerialPort::Polling);
    QVERIFY(port.open(QIODevice::ReadWrite));
    port.close();

    b.unplug();
    ports = QextSerialEnumerator::getPorts();
    // Once b's node is gone it is dropped from the list, leaving only a after the system ports.
    QCOMPARE(ports.size(), base + 1);
    QCOMPARE(ports.last().portName, a.slavePath());

    // The path coming back lists it again.
    QFile touch(missing);
    QVERIFY(touch.open(QIODevice::WriteOnly));
    touch.close();
    ports = QextSerialEnumerator::getPorts();
    QCOMPARE(ports.size(), base + 2);
    QCOMPARE(ports.at(base).portName, missing);

    qunsetenv("PROBEDESK_EXTRA_PORTS");
    // Without the variable only the system ports remain.
    QCOMPARE(QextSerialEnumerator::getPorts().size(), base);
}

void TestSerialPort::setUpNotificationsReportsPresentPorts()
{
    PtyPair a;
    PtyPair b;
    QVERIFY(a.open());
    QVERIFY(b.open());
    qputenv("PROBEDESK_EXTRA_PORTS", QFile::encodeName(a.slavePath() + ':' + b.slavePath()));

    QextSerialEnumerator enumerator;
    QSignalSpy discovered(&enumerator, &QextSerialEnumerator::deviceDiscovered);
    QSignalSpy removed(&enumerator, &QextSerialEnumerator::deviceRemoved);
    QVERIFY(discovered.isValid());
    const QList<QextPortInfo> ports = QextSerialEnumerator::getPorts();
    // setUpNotifications must emit deviceDiscovered once for each port getPorts lists, in the same
    // order, before it returns, since the counts are checked right after with no event loop.
    enumerator.setUpNotifications();

    QCOMPARE(discovered.count(), ports.size());
    for (int i = 0; i < ports.size(); ++i) {
        const QextPortInfo p = qvariant_cast<QextPortInfo>(discovered.at(i).at(0));
        QCOMPARE(p.portName, ports.at(i).portName);
        QCOMPARE(p.friendName, ports.at(i).friendName);
    }
    QCOMPARE(qvariant_cast<QextPortInfo>(discovered.last().at(0)).portName, b.slavePath());

    // Nothing is reported after set-up, whatever comes and goes.
    a.unplug();
    PtyPair c;
    QVERIFY(c.open());
    QTest::qWait(200);
    QCOMPARE(discovered.count(), ports.size());
    QCOMPARE(removed.count(), 0);
    qunsetenv("PROBEDESK_EXTRA_PORTS");
}

void TestSerialPort::refusedSettingKeepsPortOpen_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("refused");
    // Four custom rates, each both refused and taken, plus 115200 refused, which gives nine rows.
    for (int baud : {14400, 56000, 128000, 256000}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 refused").arg(baud))) << baud << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 taken").arg(baud))) << baud << false;
    }
    QTest::newRow("115200, standard rate") << 115200 << true;
}

void TestSerialPort::refusedSettingKeepsPortOpen()
{
    QFETCH(int, baud);
    QFETCH(bool, refused);
    PtyPair pty;
    QVERIFY(pty.open());
    // Per the checks below, refusing custom rates must not stop 115200 from reaching the tty.
    if (refused)
        pty.refuseCustomRates();
    QextSerialPort port(pty.slavePath(), settings(baud, 7, 2, 2), QextSerialPort::Polling);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

    // The other settings still reach the device; a refused rate leaves the
    // device's own value, and the port keeps the value asked for.
    QCOMPARE(pty.dataBits(), 7);
    QCOMPARE(pty.parity(), 2);
    QCOMPARE(pty.stopBits(), 2);
    // A refused custom rate leaves the tty's own rate in place; every other row expects the
    // asked-for rate on the tty.
    if (!refused || baud == 115200)
        QCOMPARE(pty.baudRate(), baud);
    else
        QVERIFY(pty.baudRate() != baud);
    QCOMPARE(int(port.baudRate()), baud);

    QCOMPARE(port.write("ping"), qint64(4));
    QCOMPARE(pty.readExactly(4, 10000), QByteArray("ping"));
    QVERIFY(pty.write(allByteValues()));
    QCOMPARE(collect(port, 256), allByteValues());

    // Asked again while open: refused once more, the port stays usable.
    port.setBaudRate(BaudRateType(baud));
    QVERIFY(port.isOpen());
    QCOMPARE(port.write("pong"), qint64(4));
    QCOMPARE(pty.readExactly(4, 10000), QByteArray("pong"));
}

void TestSerialPort::readsWhileOwnerBusy_data()
{
    QTest::addColumn<QextSerialPort::QueryMode>("mode");
    QTest::newRow("polling") << QextSerialPort::Polling;
    QTest::newRow("event driven") << QextSerialPort::EventDriven;
}

void TestSerialPort::readsWhileOwnerBusy()
{
    // Far more than the tty buffers: the far end only gets rid of it all if
    // the port reads while its owner's thread does nothing.
    QFETCH(QextSerialPort::QueryMode, mode);
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), settings(115200, 8, 0, 0), mode);
    QSignalSpy removed(&port, &QextSerialPort::deviceRemoved);
    QVERIFY(port.open(QIODevice::ReadWrite));
    const QByteArray data = patterned(4 * 1024 * 1024);
    {
        FarEndWriter writer(pty.masterFd(), data);
        QVERIFY2(writer.waitDone(20000),
                 qPrintable(QStringLiteral("far end stuck after %1 bytes").arg(writer.written())));
    }
    // Hex forms make a mismatch print readably; the default 64 MiB read buffer holds all 4 MiB, so
    // nothing may be dropped.
    QCOMPARE(collect(port, data.size()).toHex(), data.toHex());
    QCOMPARE(port.bytesAvailable(), qint64(0));
    QCOMPARE(port.droppedBytes(), qint64(0));
    QCOMPARE(removed.count(), 0);
}

void TestSerialPort::fullQueueDropsOldestCounted()
{
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), settings(115200, 8, 0, 0), QextSerialPort::Polling);
    // The default read buffer is 64 MiB; it is bounded to 256 KiB before open.
    QCOMPARE(port.readBufferSize(), qint64(64 * 1024 * 1024));
    const qint64 bound = 256 * 1024;
    port.setReadBufferSize(bound);
    QVERIFY(port.open(QIODevice::ReadWrite));
    const QByteArray data = patterned(1024 * 1024 + 5);
    {
        FarEndWriter writer(pty.masterFd(), data);
        QVERIFY(writer.waitDone(20000));
    }
    // Waits until kept plus dropped bytes account for all 1048581 bytes sent.
    QTRY_COMPARE_WITH_TIMEOUT(port.bytesAvailable() + port.droppedBytes(), qint64(data.size()),
                              10000);
    // The buffer keeps the newest 262144 bytes and counts the oldest 786437 as dropped, so readAll
    // must match the tail of the data.
    QCOMPARE(port.bytesAvailable(), bound);
    QCOMPARE(port.droppedBytes(), data.size() - bound);
    QVERIFY(port.readAll() == data.right(int(bound)));

    // A new open starts with nothing dropped.
    port.close();
    // Closing resets the dropped count to 0.
    QCOMPARE(port.droppedBytes(), qint64(0));
}

void TestSerialPort::removalEndsReader()
{
    const int before = threadCount();
    PtyPair pty;
    QVERIFY(pty.open());
    QextSerialPort port(pty.slavePath(), QextSerialPort::Polling);
    QSignalSpy removed(&port, &QextSerialPort::deviceRemoved);
    QVERIFY(port.open(QIODevice::ReadWrite));
    // An open port runs exactly one extra thread, its reader.
    QCOMPARE(threadCount(), before + 1);

    const QByteArray data = patterned(300 * 1000);
    QVERIFY(pty.write(data));
    QTRY_COMPARE_WITH_TIMEOUT(port.bytesAvailable(), qint64(data.size()), 10000);
    pty.unplug();

    // What came before the removal first, then -1 and one signal.
    QTest::qWait(50);
    // Bytes buffered before the unplug are handed out first; the signal comes only after they are
    // read.
    QCOMPARE(removed.count(), 0);
    QVERIFY(port.readAll() == data);
    // The first -1 emits the signal, the second must not emit again, and by then the reader thread
    // has ended.
    QCOMPARE(port.bytesAvailable(), qint64(-1));
    QCOMPARE(port.bytesAvailable(), qint64(-1));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(threadCount(), before);
    port.close();
    QCOMPARE(threadCount(), before);

    // Closing an open port ends its reader as well.
    PtyPair other;
    QVERIFY(other.open());
    port.setPortName(other.slavePath());
    QVERIFY(port.open(QIODevice::ReadWrite));
    QCOMPARE(threadCount(), before + 1);
    port.close();
    // Closing a port that is still open ends its reader too, and no removal is signalled.
    QCOMPARE(threadCount(), before);
    QCOMPARE(removed.count(), 1);
}

// The .moc include below is needed because TestSerialPort, a Q_OBJECT class, is declared in this
// .cpp file.
PD_TEST_MAIN(TestSerialPort)
#include "test_serialport.moc"
