// Port enumeration with the qextserialport interface: the ports QtSerialPort
// finds, then every port listed in PROBEDESK_EXTRA_PORTS (colon-separated)
// whose device exists; a plain name is looked for under /dev, as the port
// opens it. No hot-plug notifications are registered.
#ifndef QEXTSERIALENUMERATOR_H
#define QEXTSERIALENUMERATOR_H

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

struct QextPortInfo {
    QString portName;
    QString physName;
    QString friendName;
    QString enumName;
    int vendorID = 0;
    int productID = 0;
};

Q_DECLARE_METATYPE(QextPortInfo)

class QextSerialEnumerator : public QObject
{
    Q_OBJECT
public:
    explicit QextSerialEnumerator(QObject *parent = nullptr);

    static QList<QextPortInfo> getPorts();

    // Reports the ports present now through deviceDiscovered(); nothing after.
    void setUpNotifications();

signals:
    void deviceDiscovered(const QextPortInfo &info);
    void deviceRemoved(const QextPortInfo &info);
};

#endif
