/*
 * Collects ports from QtSerialPort, then adds each name from PROBEDESK_EXTRA_PORTS whose device
 * file exists, resolved the same way the port opens it. The list is built afresh on each call, and
 * setUpNotifications() reports it once through deviceDiscovered().
 */
#include "qextserialenumerator.h"
#include "qextserialport.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

namespace {

// Registered at static initialization so that QextPortInfo can travel through queued signal
// connections.
const int kPortInfoTypeId = qRegisterMetaType<QextPortInfo>("QextPortInfo");

} // namespace

QextSerialEnumerator::QextSerialEnumerator(QObject *parent)
    : QObject(parent)
{
    Q_UNUSED(kPortInfoTypeId);
}

QList<QextPortInfo> QextSerialEnumerator::getPorts()
{
    QList<QextPortInfo> ports;
    const QList<QSerialPortInfo> found = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &p : found) {
        QextPortInfo info;
        info.portName = p.portName();
        info.physName = p.systemLocation();
        info.friendName = p.description();
        // With no identifier reported, the ID stays at its default of 0.
        if (p.hasVendorIdentifier())
            info.vendorID = p.vendorIdentifier();
        if (p.hasProductIdentifier())
            info.productID = p.productIdentifier();
        ports.append(info);
    }

    // An unset variable yields an empty list, and empty entries such as "a::b" are skipped.
    const QStringList extra = QString::fromLocal8Bit(qgetenv("PROBEDESK_EXTRA_PORTS"))
                                  .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &name : extra) {
        // Looked for where the port will open it: plain names under /dev.
        const QString device = qextPortDevicePath(name);
        // A name whose device is absent is dropped without notice; names are not checked against
        // ports already found.
        if (!QFileInfo::exists(device))
            continue;
        QextPortInfo info;
        info.portName = name;
        info.physName = device;
        info.friendName = name;
        ports.append(info);
    }
    return ports;
}

void QextSerialEnumerator::setUpNotifications()
{
    const QList<QextPortInfo> ports = getPorts();
    for (const QextPortInfo &info : ports)
        emit deviceDiscovered(info);
}
