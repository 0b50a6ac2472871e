// Serial port class with the qextserialport interface, built on QtSerialPort.
// Settings use qextserialport's enumeration values and are mapped to
// QSerialPort's own; values set while closed are kept and applied at open.
// In polling mode bytesAvailable() pulls what the tty holds without blocking.
// bytesAvailable() of an open port whose device has gone returns -1 and, the
// first time after each open, emits deviceRemoved() directly; readAll()
// reads the count bytesAvailable() reports. Port names may be plain names
// (ttyUSB0) or full paths (/dev/pts/7, or a symlink to one).
#ifndef QEXTSERIALPORT_H
#define QEXTSERIALPORT_H

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QSerialPort;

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
    bool flush();

    // Hides QIODevice::readAll(): reads exactly what bytesAvailable() reports.
    QByteArray readAll();

signals:
    void deviceRemoved();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    void applySettings();
    void pump() const;
    bool deviceGone() const;
    void markGone() const;
    void onPortError(int error);

    QSerialPort *m_port;
    QString m_name;
    QString m_location;   // device path while open
    QueryMode m_mode;
    PortSettings m_settings;
    mutable QByteArray m_pending;   // bytes saved from a port that went away
    mutable bool m_gone = false;
    mutable bool m_removalReported = false;
};

#endif
