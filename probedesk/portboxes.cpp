#include "portboxes.h"

#include <QComboBox>

#include "qextserialenumerator.h"
#include "qextserialport.h"

void fill_port_box(QComboBox *box)
{
    const QString current = box->currentText();
    box->blockSignals(true);
    box->clear();
    const QList<QextPortInfo> ports = QextSerialEnumerator::getPorts();
    for (const QextPortInfo &info : ports)
        box->addItem(info.portName, info.friendName);
    if (!current.isEmpty())
        box->setCurrentIndex(box->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
    box->blockSignals(false);
    box->setToolTip(box->currentData().toString());
}

void fill_port_setting_boxes(QComboBox *baudRate, QComboBox *parity, QComboBox *dataBits,
                             QComboBox *stopBits)
{
    baudRate->clear();
    const int rates[] = {1200, 2400, 4800, 9600, 14400, 19200,
                         38400, 56000, 57600, 115200, 128000, 256000};
    for (int r : rates)
        baudRate->addItem(QString::number(r), r);
    baudRate->setCurrentIndex(9);

    for (int bits = 5; bits <= 8; ++bits)
        dataBits->addItem(QString::number(bits), bits);
    dataBits->setCurrentIndex(3);

    parity->addItem(QStringLiteral("无"), int(PAR_NONE));
    parity->addItem(QStringLiteral("奇校验"), int(PAR_ODD));
    parity->addItem(QStringLiteral("偶校验"), int(PAR_EVEN));

    stopBits->addItem(QStringLiteral("1"), int(STOP_1));
    stopBits->addItem(QStringLiteral("2"), int(STOP_2));
}
