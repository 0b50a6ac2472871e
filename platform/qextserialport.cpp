#include "qextserialport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QtDebug>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const PortSettings kDefaultSettings = {BAUD9600, DATA_8, PAR_NONE, STOP_1, FLOW_OFF, 10};

// Bytes asked of the tty per read call.
const int kReadChunk = 64 * 1024;
// Bound on what one call pulls in, so a flooding device cannot stall the caller.
const qint64 kMaxDrain = 1024 * 1024;
// Default bound of the receive queue.
const qint64 kDefaultQueueBound = 64 * 1024 * 1024;
// Consumed head of a buffer is dropped once it is this large.
const int kCompactAt = 256 * 1024;

bool isDeviceError(int err)
{
    return err == EIO || err == ENXIO || err == ENODEV || err == EBADF;
}

// Drops the consumed head of `buffer` when it has grown large.
void compact(QByteArray &buffer, int &head)
{
    if (head == buffer.size()) {
        buffer.clear();
        head = 0;
    } else if (head >= kCompactAt && head >= buffer.size() / 2) {
        buffer.remove(0, head);
        head = 0;
    }
}

// Rates the tty takes as Bxxx constants; others are custom rates, which
// many drivers (and pseudo-terminals) refuse.
bool isStandardRate(int rate)
{
    static const int rates[] = {50,     75,      110,     134,     150,     200,
                                300,    600,     1200,    1800,    2400,    4800,
                                9600,   19200,   38400,   57600,   115200,  230400,
                                460800, 500000,  576000,  921600,  1000000, 1152000,
                                1500000, 2000000, 2500000, 3000000, 3500000, 4000000};
    for (int r : rates)
        if (r == rate)
            return true;
    return false;
}

QSerialPort::DataBits toQt(DataBitsType bits)
{
    return QSerialPort::DataBits(int(bits));
}

QSerialPort::Parity toQt(ParityType parity)
{
    switch (parity) {
    case PAR_ODD: return QSerialPort::OddParity;
    case PAR_EVEN: return QSerialPort::EvenParity;
    case PAR_MARK: return QSerialPort::MarkParity;
    case PAR_SPACE: return QSerialPort::SpaceParity;
    case PAR_NONE: break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(StopBitsType stop)
{
    switch (stop) {
    case STOP_1_5: return QSerialPort::OneAndHalfStop;
    case STOP_2: return QSerialPort::TwoStop;
    case STOP_1: break;
    }
    return QSerialPort::OneStop;
}

QSerialPort::FlowControl toQt(FlowType flow)
{
    switch (flow) {
    case FLOW_HARDWARE: return QSerialPort::HardwareControl;
    case FLOW_XONXOFF: return QSerialPort::SoftwareControl;
    case FLOW_OFF: break;
    }
    return QSerialPort::NoFlowControl;
}

} // namespace

// Where QSerialPort looks for a port of this name.
QString qextPortDevicePath(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./"))
        || name.startsWith(QLatin1String("../")))
        return name;
    return QLatin1String("/dev/") + name;
}

// Receive queue shared between the owner's thread and the reader thread, and
// the reader thread itself. Every read of the descriptor happens with `lock`
// held, so bytes enter the queue in the order the tty gave them.
struct QextSerialReader {
    std::mutex lock;
    std::condition_variable arrived;
    QByteArray rx;           // received, not yet read; starts at rxHead
    int rxHead = 0;
    qint64 received = 0;     // bytes put into the queue since open
    qint64 published = 0;    // of those, announced to an event-driven owner
    qint64 dropped = 0;      // bytes dropped at the bound since open
    qint64 bound = kDefaultQueueBound;
    bool ended = false;      // the thread saw the device fail
    bool failed = false;     // a read reported a device error
    std::thread thread;
    int wakeFd[2] = {-1, -1};   // owner -> thread: stop
    // Thread -> owner: bytes came. An eventfd watched in the owner's thread,
    // so that nothing but the descriptor crosses between the threads.
    int notifyFd = -1;
    QSocketNotifier *notifier = nullptr;
    std::atomic<bool> notifyPending{false};

    qint64 held() const { return rx.size() - rxHead; }
    // What the owner may read: event-driven owners see bytes once readyRead()
    // has announced them.
    qint64 visible(QextSerialPort::QueryMode mode) const
    {
        return mode == QextSerialPort::Polling ? held()
                                               : qMax<qint64>(0, held() - (received - published));
    }
    qint64 drain(int fd);
    void clear()
    {
        rx.clear();
        rxHead = 0;
        received = 0;
        published = 0;
        dropped = 0;
        ended = false;
        failed = false;
    }
    void run(int fd);
};

QextSerialPort::QextSerialPort(QueryMode mode, QObject *parent)
    : QextSerialPort(QString(), kDefaultSettings, mode, parent)
{
}

QextSerialPort::QextSerialPort(const QString &name, QueryMode mode, QObject *parent)
    : QextSerialPort(name, kDefaultSettings, mode, parent)
{
}

QextSerialPort::QextSerialPort(const QString &name, const PortSettings &s, QueryMode mode,
                               QObject *parent)
    : QIODevice(parent), m_port(new QSerialPort(this)), m_name(name), m_mode(mode),
      m_settings(kDefaultSettings), m_reader(new QextSerialReader)
{
    setBaudRate(s.BaudRate);
    setDataBits(s.DataBits);
    setParity(s.Parity);
    setStopBits(s.StopBits);
    setFlowControl(s.FlowControl);
    setTimeout(s.Timeout_Millisec);
}

QextSerialPort::~QextSerialPort()
{
    stopReader();
    dropNotifiers();
    if (m_port->isOpen())
        m_port->close();
    delete m_reader;
}

void QextSerialPort::setPortName(const QString &name)
{
    m_name = name;
}

QString QextSerialPort::portName() const
{
    return m_name;
}

void QextSerialPort::setQueryMode(QueryMode mode)
{
    m_mode = mode;
}

QextSerialPort::QueryMode QextSerialPort::queryMode() const
{
    return m_mode;
}

void QextSerialPort::setBaudRate(BaudRateType rate)
{
    if (int(rate) <= 0)
        return;
    m_settings.BaudRate = rate;
    if (m_port->isOpen() && !m_port->setBaudRate(qint32(rate)))
        m_port->clearError();   // refused: the device keeps its value
}

void QextSerialPort::setDataBits(DataBitsType bits)
{
    if (int(bits) < 5 || int(bits) > 8)
        return;
    m_settings.DataBits = bits;
    if (m_port->isOpen() && !m_port->setDataBits(toQt(bits)))
        m_port->clearError();   // refused: the device keeps its value
}

void QextSerialPort::setParity(ParityType parity)
{
    if (int(parity) < PAR_NONE || int(parity) > PAR_SPACE)
        return;
    m_settings.Parity = parity;
    if (m_port->isOpen() && !m_port->setParity(toQt(parity)))
        m_port->clearError();   // refused: the device keeps its value
}

void QextSerialPort::setStopBits(StopBitsType stop)
{
    if (int(stop) < STOP_1 || int(stop) > STOP_2)
        return;
    m_settings.StopBits = stop;
    if (m_port->isOpen() && !m_port->setStopBits(toQt(stop)))
        m_port->clearError();   // refused: the device keeps its value
}

void QextSerialPort::setFlowControl(FlowType flow)
{
    if (int(flow) < FLOW_OFF || int(flow) > FLOW_XONXOFF)
        return;
    m_settings.FlowControl = flow;
    if (m_port->isOpen() && !m_port->setFlowControl(toQt(flow)))
        m_port->clearError();   // refused: the device keeps its value
}

void QextSerialPort::setTimeout(long millisec)
{
    m_settings.Timeout_Millisec = millisec;
}

BaudRateType QextSerialPort::baudRate() const { return m_settings.BaudRate; }
DataBitsType QextSerialPort::dataBits() const { return m_settings.DataBits; }
ParityType QextSerialPort::parity() const { return m_settings.Parity; }
StopBitsType QextSerialPort::stopBits() const { return m_settings.StopBits; }
FlowType QextSerialPort::flowControl() const { return m_settings.FlowControl; }
long QextSerialPort::timeout() const { return m_settings.Timeout_Millisec; }

// Applies each setting to the open device on its own; one it refuses leaves
// the device's value and does not keep the others from being applied.
void QextSerialPort::applySettings()
{
    if (!m_port->setBaudRate(qint32(m_settings.BaudRate)))
        m_port->clearError();
    if (!m_port->setDataBits(toQt(m_settings.DataBits)))
        m_port->clearError();
    if (!m_port->setParity(toQt(m_settings.Parity)))
        m_port->clearError();
    if (!m_port->setStopBits(toQt(m_settings.StopBits)))
        m_port->clearError();
    if (!m_port->setFlowControl(toQt(m_settings.FlowControl)))
        m_port->clearError();
}

bool QextSerialPort::open(OpenMode mode)
{
    if (isOpen()) {
        setErrorString(tr("Port is already open"));
        return false;
    }
    m_reader->clear();
    m_reader->notifyPending = false;
    m_tx.clear();
    m_txHead = 0;
    m_gone = false;
    m_removalReported = false;
    m_port->setPortName(m_name);
    // Opened with a format every tty takes; the settings follow one by one.
    const int rate = int(m_settings.BaudRate);
    m_port->setBaudRate(isStandardRate(rate) ? rate : 9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(mode & (ReadOnly | WriteOnly))) {
        setErrorString(m_port->errorString());
        m_port->clearError();
        return false;
    }
    applySettings();
    // The descriptor is ours to read: QSerialPort's own reader stays off.
    for (QSocketNotifier *n : m_port->findChildren<QSocketNotifier *>())
        n->setEnabled(false);
    m_fd = int(m_port->handle());
    m_devicePath = QFile::encodeName(qextPortDevicePath(m_name));
    if (mode & WriteOnly) {
        m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        m_writeNotifier->setEnabled(false);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &QextSerialPort::onWritable);
    }
    if (mode & ReadOnly)
        startReader();
    return QIODevice::open(mode | Unbuffered);
}

void QextSerialPort::close()
{
    if (m_fd >= 0 && !m_gone)
        sendQueued();   // what the tty takes now; the rest is dropped
    stopReader();
    dropNotifiers();
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    m_fd = -1;
    {
        std::lock_guard<std::mutex> g(m_reader->lock);
        m_reader->clear();
    }
    m_tx.clear();
    m_txHead = 0;
    m_gone = false;
    if (isOpen())
        QIODevice::close();
}

void QextSerialPort::dropNotifiers()
{
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
}

void QextSerialPort::setReadBufferSize(qint64 size)
{
    std::lock_guard<std::mutex> g(m_reader->lock);
    m_reader->bound = size > 0 ? size : kDefaultQueueBound;
}

qint64 QextSerialPort::readBufferSize() const
{
    std::lock_guard<std::mutex> g(m_reader->lock);
    return m_reader->bound;
}

qint64 QextSerialPort::droppedBytes() const
{
    std::lock_guard<std::mutex> g(m_reader->lock);
    return m_reader->dropped;
}

qint64 QextSerialPort::held() const
{
    std::lock_guard<std::mutex> g(m_reader->lock);
    return m_reader->visible(m_mode);
}

void QextSerialPort::startReader()
{
    QextSerialReader *r = m_reader;
    r->notifyFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (r->notifyFd < 0 || ::pipe2(r->wakeFd, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("QextSerialPort: no reader thread for %s: %s", m_devicePath.constData(),
                 std::strerror(errno));
        stopReader();
        return;   // bytesAvailable() still reads what the tty holds
    }
    r->notifier = new QSocketNotifier(r->notifyFd, QSocketNotifier::Read, this);
    connect(r->notifier, &QSocketNotifier::activated, this, &QextSerialPort::onReaderData);
    r->thread = std::thread(&QextSerialReader::run, r, m_fd);
}

void QextSerialPort::stopReader() const
{
    QextSerialReader *r = m_reader;
    if (r->thread.joinable()) {
        const char wake = 1;
        while (::write(r->wakeFd[1], &wake, 1) < 0 && errno == EINTR) {
        }
        r->thread.join();
    }
    if (r->notifier) {
        // This may run inside the notifier's own signal.
        r->notifier->setEnabled(false);
        r->notifier->deleteLater();
        r->notifier = nullptr;
    }
    for (int *fd : {&r->wakeFd[0], &r->wakeFd[1], &r->notifyFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

// Reads what the tty holds now into the queue, up to about kMaxDrain bytes;
// the caller holds the lock. Returns the bytes read; a device error sets
// `failed`. Beyond the bound the oldest bytes are dropped and counted.
qint64 QextSerialReader::drain(int fd)
{
    qint64 total = 0;
    while (fd >= 0 && !failed && total < kMaxDrain) {
        if (rxHead > 0 && rx.capacity() - rx.size() < kReadChunk)
            compact(rx, rxHead);
        const int size = rx.size();
        if (rx.capacity() - size < kReadChunk)
            rx.reserve(qMax(size + kReadChunk, rx.capacity() * 2));
        rx.resize(size + kReadChunk);
        const ssize_t n = ::read(fd, rx.data() + size, size_t(rx.size() - size));
        const int err = errno;
        rx.resize(size + int(qMax<ssize_t>(n, 0)));
        if (n > 0) {
            total += n;
            continue;
        }
        if (n < 0 && err == EINTR)
            continue;
        if (n < 0 && isDeviceError(err))
            failed = true;
        break;   // 0 (nothing now, VMIN 0) or EAGAIN
    }
    received += total;
    const qint64 excess = held() - bound;
    if (excess > 0) {
        if (dropped == 0)
            qWarning("QextSerialPort: receive queue full, dropping the oldest bytes");
        dropped += excess;
        rxHead += int(excess);
        compact(rx, rxHead);
    }
    return total;
}

// The reader thread: waits for the tty, drains it into the queue, and ends
// when asked to (wake pipe) or when the device fails.
void QextSerialReader::run(int fd)
{
    for (;;) {
        pollfd pfd[2];
        std::memset(pfd, 0, sizeof pfd);
        pfd[0].fd = fd;
        pfd[0].events = POLLIN;
        pfd[1].fd = wakeFd[0];
        pfd[1].events = POLLIN;
        const int r = ::poll(pfd, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || pfd[1].revents)
            return;
        const short ev = pfd[0].revents;
        qint64 got = 0;
        bool end = false;
        {
            std::lock_guard<std::mutex> g(lock);
            got = drain(fd);
            // Readable, nothing read and hung up: a tty with VMIN 0 reads 0 then.
            end = failed || (ev & POLLNVAL) || (got == 0 && (ev & (POLLHUP | POLLERR)));
            ended = end;
        }
        if (got > 0 || end)
            arrived.notify_all();
        if (got > 0 && !notifyPending.exchange(true)) {
            const quint64 one = 1;
            while (::write(notifyFd, &one, sizeof one) < 0 && errno == EINTR) {
            }
        }
        if (end)
            return;
        if (got == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));   // taken by a poll call
    }
}

void QextSerialPort::onReaderData()
{
    quint64 count = 0;
    if (m_reader->notifyFd >= 0)
        while (::read(m_reader->notifyFd, &count, sizeof count) < 0 && errno == EINTR) {
        }
    m_reader->notifyPending = false;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> g(m_reader->lock);
        fresh = m_reader->received > m_reader->published;
        m_reader->published = m_reader->received;
    }
    if (m_mode == EventDriven && isOpen() && fresh)
        emit readyRead();
}

// Keeps what was already received, then lets go of the dead device. The outer
// device stays open until the caller closes it.
void QextSerialPort::markGone() const
{
    if (m_gone)
        return;
    m_gone = true;
    stopReader();
    {
        // What the dying device still holds is kept, and shown to any owner.
        std::lock_guard<std::mutex> g(m_reader->lock);
        if (m_fd >= 0 && (openMode() & ReadOnly))
            m_reader->drain(m_fd);
        m_reader->published = m_reader->received;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    m_tx.clear();
    m_txHead = 0;
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    m_fd = -1;
}

// Pulls in what the tty holds now, without waiting, and notices a device
// that has gone away.
void QextSerialPort::pump() const
{
    if (m_gone || m_fd < 0 || !isOpen())
        return;
    bool gone = false;
    qint64 got = 0;
    {
        std::lock_guard<std::mutex> g(m_reader->lock);
        // Event-driven ports read in the reader thread only, so that each
        // arrival is announced by readyRead().
        if ((openMode() & ReadOnly) && m_mode == Polling)
            got = m_reader->drain(m_fd);
        gone = m_reader->ended || m_reader->failed;
    }
    // A hung-up tty is gone once what it held has been taken.
    if (!gone && got < kMaxDrain) {
        pollfd pfd;
        std::memset(&pfd, 0, sizeof pfd);
        pfd.fd = m_fd;
        pfd.events = POLLIN;
        gone = ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
    }
    struct stat st;
    if (gone || ::stat(m_devicePath.constData(), &st) != 0)
        markGone();
}

qint64 QextSerialPort::bytesAvailable() const
{
    if (!isOpen())
        return 0;
    pump();
    const qint64 n = held();
    if (n > 0 || !m_gone)
        return n;
    if (!m_removalReported) {
        m_removalReported = true;
        emit const_cast<QextSerialPort *>(this)->deviceRemoved();
    }
    return -1;
}

// Takes up to n queued bytes.
QByteArray QextSerialPort::take(qint64 n)
{
    std::lock_guard<std::mutex> g(m_reader->lock);
    QextSerialReader *r = m_reader;
    n = qMin(n, r->visible(m_mode));
    QByteArray out;
    if (n <= 0)
        return out;
    if (r->rxHead == 0 && n == r->rx.size()) {
        out.swap(r->rx);
    } else {
        out = r->rx.mid(r->rxHead, int(n));
        r->rxHead += int(n);
        compact(r->rx, r->rxHead);
    }
    return out;
}

QByteArray QextSerialPort::readAll()
{
    const qint64 n = bytesAvailable();
    if (n <= 0 || !isOpen())
        return QByteArray();
    return take(n);
}

qint64 QextSerialPort::readData(char *data, qint64 maxSize)
{
    if (m_mode == Polling && held() == 0)
        pump();
    qint64 n = 0;
    {
        std::lock_guard<std::mutex> g(m_reader->lock);
        QextSerialReader *r = m_reader;
        n = qMin(maxSize, r->visible(m_mode));
        if (n > 0) {
            std::memcpy(data, r->rx.constData() + r->rxHead, size_t(n));
            r->rxHead += int(n);
            compact(r->rx, r->rxHead);
        }
    }
    if (n == 0 && m_gone)
        return -1;
    return n;
}

// Writes what the tty takes now; -1 on a device error (the port is then gone).
qint64 QextSerialPort::writeNow(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size && m_fd >= 0) {
        const ssize_t r = ::write(m_fd, data + done, size_t(size - done));
        if (r > 0) {
            done += r;
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && isDeviceError(errno)) {
            markGone();
            return -1;
        }
        break;   // EAGAIN: the output buffer is full for now
    }
    return done;
}

// Hands queued bytes to the tty as far as it takes them; emits bytesWritten.
qint64 QextSerialPort::sendQueued()
{
    const qint64 pending = m_tx.size() - m_txHead;
    if (pending <= 0)
        return 0;
    const qint64 n = writeNow(m_tx.constData() + m_txHead, pending);
    if (n < 0)
        return -1;
    m_txHead += int(n);
    compact(m_tx, m_txHead);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(m_txHead < m_tx.size());
    if (n > 0)
        emit bytesWritten(n);
    return n;
}

bool QextSerialPort::hungUp() const
{
    pollfd pfd;
    std::memset(&pfd, 0, sizeof pfd);
    pfd.fd = m_fd;
    pfd.events = POLLOUT;
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void QextSerialPort::onWritable()
{
    if (m_gone || m_fd < 0)
        return;
    if (sendQueued() == 0 && hungUp())
        markGone();
}

qint64 QextSerialPort::writeData(const char *data, qint64 maxSize)
{
    if (m_gone || m_fd < 0) {
        setErrorString(tr("Device is gone"));
        return -1;
    }
    qint64 done = 0;
    if (m_txHead == m_tx.size()) {
        done = writeNow(data, maxSize);
        if (done < 0) {
            setErrorString(tr("Device is gone"));
            return -1;
        }
    }
    if (done < maxSize) {
        m_tx.append(data + done, int(maxSize - done));
        if (m_writeNotifier)
            m_writeNotifier->setEnabled(true);
    }
    return maxSize;
}

qint64 QextSerialPort::bytesToWrite() const
{
    return m_tx.size() - m_txHead;
}

bool QextSerialPort::waitForReadyRead(int msecs)
{
    if (m_gone || m_fd < 0 || !(openMode() & ReadOnly))
        return false;
    QextSerialReader *r = m_reader;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msecs);
    bool got = false;
    {
        std::unique_lock<std::mutex> g(r->lock);
        const qint64 before = r->received;
        for (;;) {
            r->drain(m_fd);
            got = r->received > before;
            if (got)
                r->published = r->received;
            if (got || r->ended || r->failed || !r->thread.joinable())
                break;
            if (msecs < 0)
                r->arrived.wait(g);
            else if (r->arrived.wait_until(g, deadline) == std::cv_status::timeout) {
                r->drain(m_fd);
                got = r->received > before;
                if (got)
                    r->published = r->received;
                break;
            }
        }
    }
    if (got)
        emit readyRead();
    return got;
}

bool QextSerialPort::waitForBytesWritten(int msecs)
{
    if (m_gone || m_fd < 0 || bytesToWrite() == 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pollfd pfd;
        std::memset(&pfd, 0, sizeof pfd);
        pfd.fd = m_fd;
        pfd.events = POLLOUT;
        const int left = msecs < 0 ? -1 : qMax(0, msecs - int(clock.elapsed()));
        const int r = ::poll(&pfd, 1, left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            markGone();
            return false;
        }
        const qint64 n = sendQueued();
        if (n > 0)
            return true;
        if (n < 0 || left == 0)
            return false;
    }
}

bool QextSerialPort::flush()
{
    if (m_gone || m_fd < 0)
        return false;
    return sendQueued() > 0;
}
