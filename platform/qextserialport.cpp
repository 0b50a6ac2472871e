#include "qextserialport.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QSerialPort>

#include <cstring>
#include <poll.h>

namespace {

const PortSettings kDefaultSettings = {BAUD9600, DATA_8, PAR_NONE, STOP_1, FLOW_OFF, 10};

// Bound on the chunks one poll pulls in, so a flooding device cannot stall the caller.
const int kMaxPumpRounds = 64;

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

    connect(m_port, &QSerialPort::readyRead, this, [this] {
        if (m_mode == EventDriven)
            emit readyRead();
    });
    connect(m_port, &QSerialPort::bytesWritten, this, &QIODevice::bytesWritten);
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onPortError(int(e)); });
}

QextSerialPort::~QextSerialPort()
{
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
    m_pending.clear();
    m_gone = false;
    m_removalReported = false;
    m_port->setPortName(m_name);
    applySettings();
    if (!m_port->open(mode & (ReadOnly | WriteOnly))) {
        setErrorString(m_port->errorString());
        m_port->clearError();
        return false;
    }
    m_location = systemLocation(m_name);
    return QIODevice::open(mode | Unbuffered);
}

void QextSerialPort::close()
{
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    m_pending.clear();
    m_gone = false;
    if (isOpen())
        QIODevice::close();
}

bool QextSerialPort::deviceGone() const
{
    if (m_port->error() == QSerialPort::ResourceError)
        return true;
    return !QFileInfo::exists(m_location);
}

// Keeps what was already read, then lets go of the dead device. The outer
// device stays open until the caller closes it.
void QextSerialPort::markGone() const
{
    if (m_gone)
        return;
    m_gone = true;
    if (m_port->isOpen()) {
        m_pending += m_port->readAll();
        m_port->close();
    }
    m_port->clearError();
}

void QextSerialPort::onPortError(int error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !isOpen())
        return;
    // Not from inside QSerialPort's own handler: look again once it has returned.
    QMetaObject::invokeMethod(this, [this] {
        if (!isOpen() || m_gone || !m_port->isOpen())
            return;
        pump();
    }, Qt::QueuedConnection);
}

// Pulls in what the tty holds now, without waiting, and notices a device
// that has gone away.
void QextSerialPort::pump() const
{
    if (m_gone || !isOpen())
        return;
    if (!m_port->isOpen()) {
        markGone();
        return;
    }
    for (int round = 0; round < kMaxPumpRounds; ++round) {
        pollfd pfd;
        std::memset(&pfd, 0, sizeof pfd);
        pfd.fd = int(m_port->handle());
        pfd.events = POLLIN;
        if (::poll(&pfd, 1, 0) < 0)
            break;
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            markGone();
            return;
        }
        if (!(pfd.revents & POLLIN) || m_mode != Polling)
            break;
        const qint64 before = m_port->bytesAvailable();
        m_port->waitForReadyRead(0);
        if (!m_port->isOpen() || m_port->bytesAvailable() == before)
            break;
    }
    if (deviceGone())
        markGone();
}

qint64 QextSerialPort::bytesAvailable() const
{
    if (!isOpen())
        return 0;
    pump();
    qint64 n = QIODevice::bytesAvailable() + m_pending.size();
    if (m_port->isOpen())
        n += m_port->bytesAvailable();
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
    return read(n);
}

qint64 QextSerialPort::readData(char *data, qint64 maxSize)
{
    if (m_mode == Polling && m_pending.isEmpty() && m_port->isOpen() && m_port->bytesAvailable() == 0)
        pump();
    qint64 done = 0;
    if (!m_pending.isEmpty()) {
        done = qMin<qint64>(maxSize, m_pending.size());
        std::memcpy(data, m_pending.constData(), size_t(done));
        m_pending.remove(0, int(done));
    }
    if (done < maxSize && m_port->isOpen()) {
        const qint64 r = m_port->read(data + done, maxSize - done);
        if (r > 0)
            done += r;
    }
    if (done == 0 && m_gone)
        return -1;
    return done;
}

qint64 QextSerialPort::writeData(const char *data, qint64 maxSize)
{
    if (m_gone || !m_port->isOpen()) {
        setErrorString(tr("Device is gone"));
        return -1;
    }
    const qint64 n = m_port->write(data, maxSize);
    if (n < 0)
        setErrorString(m_port->errorString());
    else
        m_port->flush();
    return n;
}

qint64 QextSerialPort::bytesToWrite() const
{
    return m_port->isOpen() ? m_port->bytesToWrite() : 0;
}

bool QextSerialPort::waitForReadyRead(int msecs)
{
    if (m_gone || !m_port->isOpen())
        return false;
    return m_port->waitForReadyRead(msecs);
}

bool QextSerialPort::waitForBytesWritten(int msecs)
{
    if (m_gone || !m_port->isOpen())
        return false;
    return m_port->waitForBytesWritten(msecs);
}

bool QextSerialPort::flush()
{
    if (m_gone || !m_port->isOpen())
        return false;
    return m_port->flush();
}
