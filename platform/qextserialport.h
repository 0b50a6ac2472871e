// Serial port class with the qextserialport interface, built on QtSerialPort.
// Settings use qextserialport's enumeration values and are mapped to
// QSerialPort's own; values set while closed are kept and applied at open.
// QSerialPort opens the device; each setting is then applied on its own, and
// one the device refuses leaves the device's own value (the open fails only
// when the device cannot be opened). Reading and writing go to its descriptor
// directly. While the port is open a reader thread drains the tty into a
// receive queue, so nothing is lost while the owner's thread is busy; each
// bytesAvailable() call also takes what the tty holds at that moment, so
// polling needs no event loop (event-driven ports hand bytes out once
// readyRead() has announced them). The queue holds at most readBufferSize() bytes:
// beyond that the oldest are dropped, counted and warned about. Writes,
// settings and close stay in the caller's thread and never block: what the
// tty does not take at once is queued and drained as it takes more; close()
// hands the tty what it takes at once and drops the rest of the queue.
// bytesAvailable() of an open port whose device has gone returns -1 and, the
// first time after each open, emits deviceRemoved() directly; readAll()
// reads the count bytesAvailable() reports. A full output buffer is not a
// removal; a hang-up, an I/O error of the device or its path going away is.
// Port names may be plain names (ttyUSB0) or full paths (/dev/pts/7, or a
// symlink to one).
#ifndef QEXTSERIALPORT_H
#define QEXTSERIALPORT_H

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QSerialPort;
class QSocketNotifier;
struct QextSerialReader;

enum BaudRateType {
    BAUD1200 = 1200,
    BAUD2400 = 2400,
    BAUD4800 = 4800,
    BAUD9600 = 9600,
    BAUD14400 = 14400,
    BAUD19200 = 19200,
    BAUD38400 = 38400,
    BAUD56000 = 56000,
    BAUD57600 = 57600,
    BAUD115200 = 115200,
    BAUD128000 = 128000,
    BAUD256000 = 256000
};

enum DataBitsType { DATA_5 = 5, DATA_6 = 6, DATA_7 = 7, DATA_8 = 8 };

enum ParityType { PAR_NONE = 0, PAR_ODD = 1, PAR_EVEN = 2, PAR_MARK = 3, PAR_SPACE = 4 };

enum StopBitsType { STOP_1 = 0, STOP_1_5 = 1, STOP_2 = 2 };

enum FlowType { FLOW_OFF = 0, FLOW_HARDWARE = 1, FLOW_XONXOFF = 2 };

struct PortSettings {
    BaudRateType BaudRate;
    DataBitsType DataBits;
    ParityType Parity;
    StopBitsType StopBits;
    FlowType FlowControl;
    long Timeout_Millisec;
};

// The device a port name stands for: a path starting with "/", "./" or "../"
// as it is, any other name under /dev (ttyUSB0 is /dev/ttyUSB0).
QString qextPortDevicePath(const QString &name);

class QextSerialPort : public QIODevice
{
    Q_OBJECT
public:
    enum QueryMode { Polling, EventDriven };

    explicit QextSerialPort(QueryMode mode = EventDriven, QObject *parent = nullptr);
    explicit QextSerialPort(const QString &name, QueryMode mode = EventDriven,
                            QObject *parent = nullptr);
    QextSerialPort(const QString &name, const PortSettings &s, QueryMode mode = EventDriven,
                   QObject *parent = nullptr);
    ~QextSerialPort() override;

    void setPortName(const QString &name);
    QString portName() const;
    void setQueryMode(QueryMode mode);
    QueryMode queryMode() const;

    // Out-of-range values (e.g. 0 from a box without a current item) are
    // ignored and the previous setting stays.
    void setBaudRate(BaudRateType rate);
    void setDataBits(DataBitsType bits);
    void setParity(ParityType parity);
    void setStopBits(StopBitsType stop);
    void setFlowControl(FlowType flow);
    void setTimeout(long millisec);

    BaudRateType baudRate() const;
    DataBitsType dataBits() const;
    ParityType parity() const;
    StopBitsType stopBits() const;
    FlowType flowControl() const;
    long timeout() const;

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    bool waitForReadyRead(int msecs) override;
    bool waitForBytesWritten(int msecs) override;
    // Hands the tty what it takes now, without waiting; true if any went.
    bool flush();

    // Hides QIODevice::readAll(): reads exactly what bytesAvailable() reports.
    QByteArray readAll();

    // Bound of the receive queue (default 64 MiB) and the bytes dropped at
    // it since open.
    void setReadBufferSize(qint64 size);
    qint64 readBufferSize() const;
    qint64 droppedBytes() const;

signals:
    void deviceRemoved();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    void applySettings();
    void pump() const;
    void startReader();
    void stopReader() const;
    void markGone() const;
    bool hungUp() const;
    qint64 writeNow(const char *data, qint64 size);
    qint64 sendQueued();
    void onWritable();
    void onReaderData();
    void dropNotifiers();
    qint64 held() const;
    QByteArray take(qint64 n);

    QSerialPort *m_port;
    QString m_name;
    QByteArray m_devicePath;   // while open
    QueryMode m_mode;
    PortSettings m_settings;
    mutable int m_fd = -1;
    mutable QSocketNotifier *m_writeNotifier = nullptr;
    // Receive queue and reader thread; the queue is shared with the thread.
    QextSerialReader *m_reader;
    mutable QByteArray m_tx;   // queued for the tty; starts at m_txHead
    mutable int m_txHead = 0;
    mutable bool m_gone = false;
    mutable bool m_removalReported = false;
};

#endif
