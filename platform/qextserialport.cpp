#include "qextserialport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const PortSettings kDefaultSettings = {BAUD9600, DATA_8, PAR_NONE, STOP_1, FLOW_OFF, 10};

// Bytes asked of the tty per read call.
const int kReadChunk = 64 * 1024;
// Bound on what one call pulls in, so a flooding device cannot stall the caller.
const qint64 kMaxDrain = 1024 * 1024;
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

// Where QSerialPort looks for a port of this name.
QString systemLocation(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./"))
        || name.startsWith(QLatin1String("../")))
        return name;
    return QLatin1String("/dev/") + name;
}

} // namespace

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
      m_settings(kDefaultSettings)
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
    dropNotifiers();
    if (m_port->isOpen())
        m_port->close();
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
    if (m_port->isOpen())
        m_port->setBaudRate(qint32(rate));
}

void QextSerialPort::setDataBits(DataBitsType bits)
{
    if (int(bits) < 5 || int(bits) > 8)
        return;
    m_settings.DataBits = bits;
    if (m_port->isOpen())
        m_port->setDataBits(toQt(bits));
}

void QextSerialPort::setParity(ParityType parity)
{
    if (int(parity) < PAR_NONE || int(parity) > PAR_SPACE)
        return;
    m_settings.Parity = parity;
    if (m_port->isOpen())
        m_port->setParity(toQt(parity));
}

void QextSerialPort::setStopBits(StopBitsType stop)
{
    if (int(stop) < STOP_1 || int(stop) > STOP_2)
        return;
    m_settings.StopBits = stop;
    if (m_port->isOpen())
        m_port->setStopBits(toQt(stop));
}

void QextSerialPort::setFlowControl(FlowType flow)
{
    if (int(flow) < FLOW_OFF || int(flow) > FLOW_XONXOFF)
        return;
    m_settings.FlowControl = flow;
    if (m_port->isOpen())
        m_port->setFlowControl(toQt(flow));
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

void QextSerialPort::applySettings()
{
    m_port->setBaudRate(qint32(m_settings.BaudRate));
    m_port->setDataBits(toQt(m_settings.DataBits));
    m_port->setParity(toQt(m_settings.Parity));
    m_port->setStopBits(toQt(m_settings.StopBits));
    m_port->setFlowControl(toQt(m_settings.FlowControl));
}

bool QextSerialPort::open(OpenMode mode)
{
    if (isOpen()) {
        setErrorString(tr("Port is already open"));
        return false;
    }
    m_rx.clear();
    m_rxHead = 0;
    m_tx.clear();
    m_txHead = 0;
    m_gone = false;
    m_removalReported = false;
    m_port->setPortName(m_name);
    applySettings();
    if (!m_port->open(mode & (ReadOnly | WriteOnly))) {
        setErrorString(m_port->errorString());
        m_port->clearError();
        return false;
    }
    // The descriptor is ours to read: QSerialPort's own reader stays off.
    for (QSocketNotifier *n : m_port->findChildren<QSocketNotifier *>())
        n->setEnabled(false);
    m_fd = int(m_port->handle());
    m_devicePath = QFile::encodeName(systemLocation(m_name));
    if (mode & ReadOnly) {
        m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, &QextSerialPort::onReadable);
    }
    if (mode & WriteOnly) {
        m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        m_writeNotifier->setEnabled(false);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &QextSerialPort::onWritable);
    }
    return QIODevice::open(mode | Unbuffered);
}

void QextSerialPort::close()
{
    if (m_fd >= 0 && !m_gone)
        sendQueued();   // what the tty takes now; the rest is dropped
    dropNotifiers();
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    m_fd = -1;
    m_rx.clear();
    m_rxHead = 0;
    m_tx.clear();
    m_txHead = 0;
    m_gone = false;
    if (isOpen())
        QIODevice::close();
}

void QextSerialPort::dropNotifiers()
{
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
}

// Keeps what was already received, then lets go of the dead device. The outer
// device stays open until the caller closes it.
void QextSerialPort::markGone() const
{
    if (m_gone)
        return;
    m_gone = true;
    // Notifiers must be off before the descriptor closes; they are deleted
    // at close(), as this may run inside one of their own signals.
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    m_tx.clear();
    m_txHead = 0;
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    m_fd = -1;
}

bool QextSerialPort::hungUp() const
{
    pollfd pfd;
    std::memset(&pfd, 0, sizeof pfd);
    pfd.fd = m_fd;
    pfd.events = POLLIN;
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// Reads what the tty holds now into the receive buffer, up to about `limit`
// bytes. Returns the bytes read; a device error marks the port gone.
qint64 QextSerialPort::drain(qint64 limit) const
{
    qint64 total = 0;
    while (m_fd >= 0 && total < limit) {
        if (m_rxHead > 0 && m_rx.capacity() - m_rx.size() < kReadChunk)
            compact(m_rx, m_rxHead);
        const int size = m_rx.size();
        if (m_rx.capacity() - size < kReadChunk)
            m_rx.reserve(qMax(size + kReadChunk, m_rx.capacity() * 2));
        m_rx.resize(size + kReadChunk);
        const ssize_t r = ::read(m_fd, m_rx.data() + size, size_t(m_rx.size() - size));
        const int err = errno;
        m_rx.resize(size + int(qMax<ssize_t>(r, 0)));
        if (r > 0) {
            total += r;
            continue;
        }
        if (r < 0 && err == EINTR)
            continue;
        if (r < 0 && isDeviceError(err))
            markGone();
        break;   // 0 (nothing now, VMIN 0) or EAGAIN
    }
    return total;
}

// Pulls in what the tty holds now, without waiting, and notices a device
// that has gone away.
void QextSerialPort::pump() const
{
    if (m_gone || m_fd < 0 || !isOpen())
        return;
    pollfd pfd;
    std::memset(&pfd, 0, sizeof pfd);
    pfd.fd = m_fd;
    pfd.events = POLLIN;
    if (::poll(&pfd, 1, 0) > 0) {
        const bool hangUp = pfd.revents & (POLLHUP | POLLERR | POLLNVAL);
        // Event-driven ports read in the notifier, but what a dying device
        // still holds is taken here.
        if ((pfd.revents & POLLIN) && (openMode() & ReadOnly) && (m_mode == Polling || hangUp))
            drain(kMaxDrain);
        if (hangUp) {
            markGone();
            return;
        }
    }
    struct stat st;
    if (!m_gone && ::stat(m_devicePath.constData(), &st) != 0)
        markGone();
}

void QextSerialPort::onReadable()
{
    if (m_gone || m_fd < 0)
        return;
    const qint64 got = drain(kMaxDrain);
    // Readable but nothing to read: hang-up (a tty with VMIN 0 reads 0 then).
    if (got == 0 && !m_gone && hungUp())
        markGone();
    if (got > 0 && m_mode == EventDriven)
        emit readyRead();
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

QByteArray QextSerialPort::readAll()
{
    const qint64 n = bytesAvailable();
    if (n <= 0 || !isOpen())
        return QByteArray();
    QByteArray out;
    if (m_rxHead == 0 && n == m_rx.size()) {
        out.swap(m_rx);
    } else {
        out = m_rx.mid(m_rxHead, int(n));
        m_rxHead += int(n);
        compact(m_rx, m_rxHead);
    }
    return out;
}

qint64 QextSerialPort::readData(char *data, qint64 maxSize)
{
    if (m_mode == Polling && held() == 0)
        pump();
    const qint64 n = qMin(maxSize, held());
    if (n > 0) {
        std::memcpy(data, m_rx.constData() + m_rxHead, size_t(n));
        m_rxHead += int(n);
        compact(m_rx, m_rxHead);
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
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pollfd pfd;
        std::memset(&pfd, 0, sizeof pfd);
        pfd.fd = m_fd;
        pfd.events = POLLIN;
        const int left = msecs < 0 ? -1 : qMax(0, msecs - int(clock.elapsed()));
        const int r = ::poll(&pfd, 1, left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        const qint64 got = drain(kMaxDrain);
        if (got > 0) {
            emit readyRead();
            return true;
        }
        if (m_gone || hungUp()) {
            markGone();
            return false;
        }
        if (left == 0)
            return false;
    }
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
