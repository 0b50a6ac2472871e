/*
 * Fills the serial-port combo boxes used by the serial tabs and shows their fixed message boxes.
 * fill_port_box refills the port list from the enumerator, with each port's friendly name as item
 * data, and uses that name as the tooltip. fill_port_setting_boxes stores the port layer's enum
 * value as each item's data, so the tabs' change slots can cast itemData straight to that type.
 */
#include "portboxes.h"

#include <QComboBox>
#include <QPalette>
#include <QWidget>

#include "dialogs.h"

#include "qextserialenumerator.h"
#include "qextserialport.h"

void fill_port_box(QComboBox *box)
{
    // The text is saved before clear() so that a port still present stays chosen; a port that
    // vanished gives findText -1 and leaves no selection.
    const QString current = box->currentText();
    // Blocked so that clearing and refilling fire no currentIndexChanged into the port-name slots,
    // which close an open port.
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
    // Index 9 of the rates above is 115200.
    baudRate->setCurrentIndex(9);

    for (int bits = 5; bits <= 8; ++bits)
        dataBits->addItem(QString::number(bits), bits);
    // Index 3 of 5..8 is 8 data bits.
    dataBits->setCurrentIndex(3);

    parity->addItem(QStringLiteral("无"), int(PAR_NONE));
    parity->addItem(QStringLiteral("奇校验"), int(PAR_ODD));
    parity->addItem(QStringLiteral("偶校验"), int(PAR_EVEN));

    stopBits->addItem(QStringLiteral("1"), int(STOP_1));
    stopBits->addItem(QStringLiteral("2"), int(STOP_2));
}

void show_port_missing(QWidget *parent)
{
    Dialogs::information(parent, QStringLiteral("出错啦！"), QStringLiteral("打开端口失败：\n端口不存在;"));
}

void show_port_open_failed(QWidget *parent)
{
    Dialogs::information(parent, QStringLiteral("出错啦！"),
                         QStringLiteral("打开端口失败，可能的原因：\n1.端口不存在;\n2.端口被占用;\n3.端口已卸载"));
}

void show_port_removed(QWidget *parent)
{
    Dialogs::information(parent, QStringLiteral("出错啦！"), QStringLiteral("端口已卸载！"));
}

void set_console_colours(QWidget *view)
{
    QPalette pal = view->palette();
    pal.setBrush(QPalette::All, QPalette::Base, QBrush(Qt::black));
    pal.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::white));
    view->setPalette(pal);
}
