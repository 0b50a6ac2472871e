// Serial terminal: set-up, port settings, open and close.
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "portboxes.h"

#include "dialogs.h"
#include "qextserialenumerator.h"
#include "qextserialport.h"
#include "serversettings.h"
#include "textcodec.h"
#include "uart/uartcore.h"

#include <QTimer>
#include <QUrl>

namespace {

// Starting settings of the port object: 115200 baud, 8 data bits, no parity, one stop bit, no flow
// control and a 10 ms timeout; the settings boxes change them later through the slots below.
const PortSettings kUartSettings = {BAUD115200, DATA_8, PAR_NONE, STOP_1, FLOW_OFF, 10};

// Host of the maker's forum, named in the hint shown when no port exists.
QString forumHost()
{
    // Only the host part of makerUpdateBase() is used; when the URL has no host, the hint falls
    // back to "localhost".
    const QString host = QUrl(makerUpdateBase()).host();
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

} // namespace

// Must run before any other uart_ handler, since the slots, timers and send and receive paths use
// uartPort and the timers without checking for null. The port starts closed: the lost flag and the
// remembered name are cleared, and uart_setOpenState(false) disables the send controls until an
// open succeeds.
void MainWindow::uart_init()
{
    uartPortLost = false;
    uartPortName.clear();

    uart_fillPortBox();
    uart_fillSettingBoxes();
    uart_setOpenState(false);

    // The read timer gets the same 10 ms that the open handler passes to start(). The send and
    // cycle timers take their intervals from spin boxes when they are started.
    uartReadTimer = new QTimer(this);
    uartReadTimer->setObjectName(QStringLiteral("uartReadTimer"));
    uartReadTimer->setInterval(10);
    uartSendTimer = new QTimer(this);
    uartSendTimer->setObjectName(QStringLiteral("uartSendTimer"));
    uartCycleTimer = new QTimer(this);
    uartCycleTimer->setObjectName(QStringLiteral("uartCycleTimer"));

    // In polling mode nothing signals arriving data, so bytes are taken only when uartReadTimer
    // fires uart_read. The port name given here is only a first value; the open handler sets the
    // name again from the box before each open.
    uartPort = new QextSerialPort(ui->uart_portBox->currentText(), kUartSettings,
                                  QextSerialPort::Polling);

    // The enumerator's device notifications and the port's own deviceRemoved all lead to
    // uart_port_remove, which guards itself against being re-entered.
    uartEnumerator = new QextSerialEnumerator(this);
    uartEnumerator->setUpNotifications();

    // Each settings box applies its change to the port object at once by casting the item's int
    // data to the qextserialport enum, so the item data filled in by fill_port_setting_boxes must
    // be those enum values.
    connect(ui->uart_baudRateBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(onBaudRateChanged(int)));
    connect(ui->uart_parityBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(onParityChanged(int)));
    connect(ui->uart_dataBitsBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(onDataBitsChanged(int)));
    connect(ui->uart_stopBitsBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(onStopBitsChanged(int)));
    // Typing a name and picking a list entry both reach onPortNameChanged, so either one closes an
    // open port.
    connect(ui->uart_portBox, SIGNAL(editTextChanged(QString)), this,
            SLOT(onPortNameChanged(QString)));
    connect(ui->uart_portBox, SIGNAL(currentIndexChanged(QString)), this,
            SLOT(onPortNameChanged(QString)));
    connect(uartEnumerator, &QextSerialEnumerator::deviceDiscovered, this,
            &MainWindow::uart_port_remove);
    connect(uartEnumerator, &QextSerialEnumerator::deviceRemoved, this,
            &MainWindow::uart_port_remove);
    connect(uartPort, &QextSerialPort::deviceRemoved, this, &MainWindow::uart_port_remove);
    connect(uartReadTimer, &QTimer::timeout, this, &MainWindow::uart_read);
    connect(uartSendTimer, &QTimer::timeout, this, &MainWindow::uart_sendtimeout);
    connect(uartCycleTimer, &QTimer::timeout, this, &MainWindow::uart_cycletimeout);

    set_console_colours(ui->uart_recvEdit);

    // The same three counters are zeroed by the clear-counters button.
    uartRxCount = 0;
    uartTxCount = 0;
    uartRxCountLast = 0;
}

void MainWindow::uart_fillPortBox()
{
    fill_port_box(ui->uart_portBox);
}

void MainWindow::uart_fillSettingBoxes()
{
    fill_port_setting_boxes(ui->uart_baudRateBox, ui->uart_parityBox, ui->uart_dataBitsBox,
                            ui->uart_stopBitsBox);
}

// The port-settings boxes are locked while the port is open, and the send controls work only while
// it is open. The button text changes with the state, but the open/close handler decides by
// uartPort->isOpen() and never by the text.
void MainWindow::uart_setOpenState(bool open)
{
    ui->uart_portBox->setEnabled(!open);
    ui->uart_baudRateBox->setEnabled(!open);
    ui->uart_dataBitsBox->setEnabled(!open);
    ui->uart_parityBox->setEnabled(!open);
    ui->uart_stopBitsBox->setEnabled(!open);

    QWidget *const sendWidgets[] = {
        ui->uart_sendButton,  ui->uart_sendButton1, ui->uart_sendButton2,
        ui->uart_sendButton3, ui->uart_sendButton4, ui->uart_sendButton5,
        ui->uart_sendButton6, ui->uart_sendButton7, ui->uart_sendButton8,
        ui->uart_sendButton9, ui->uart_sendButton10, ui->uart_sendButton_cycle,
        ui->uart_sendfile,    ui->uart_sendtimer_ck};
    for (QWidget *w : sendWidgets)
        w->setEnabled(open);

    ui->uart_OpenCloseButton->setText(open ? tr("关闭串口") : tr("打开串口"));
}

// While the port is open the boxes are disabled, so the user changes these settings on a closed
// port object and they are in place at the next open.
void MainWindow::onBaudRateChanged(int idx)
{
    uartPort->setBaudRate(BaudRateType(ui->uart_baudRateBox->itemData(idx).toInt()));
}

void MainWindow::onDataBitsChanged(int idx)
{
    uartPort->setDataBits(DataBitsType(ui->uart_dataBitsBox->itemData(idx).toInt()));
}

void MainWindow::onParityChanged(int idx)
{
    uartPort->setParity(ParityType(ui->uart_parityBox->itemData(idx).toInt()));
}

void MainWindow::onStopBitsChanged(int idx)
{
    uartPort->setStopBits(StopBitsType(ui->uart_stopBitsBox->itemData(idx).toInt()));
}

void MainWindow::onPortNameChanged(const QString &)
{
    if (uartPort->isOpen())
        uartPort->close();
    // The tooltip shows the current item's data as text.
    ui->uart_portBox->setToolTip(ui->uart_portBox->currentData().toString());
}

// Close path: the timer is stopped first so that no poll runs during the close. One last uart_read
// then drains what is still in the port; uartLastReadBusy set during that read lifts uart_read's
// bound on held capture bytes and keeps this read from running twice when the close is entered
// again. Finally the whole buffer is shown once, since polls with data only show its tail.
void MainWindow::on_uart_OpenCloseButton_clicked()
{
    if (uartPort->isOpen()) {
        uartReadTimer->stop();
        if (!uartLastReadBusy) {
            uartLastReadBusy = true;
            uart_read();
        }
        uartLastReadBusy = false;
        uartPort->close();
        uartPortLost = false;
        uart_setOpenState(false);
        uart_showRecv(uartRecvBuffer);
        return;
    }

    // The name comes from the box's text, so a typed name that is not in the list can also be
    // opened; on success polling starts and the name the port reports is kept.
    const QString name = ui->uart_portBox->currentText();
    uartPort->setPortName(name);
    uartPort->open(QIODevice::ReadWrite);
    if (uartPort->isOpen()) {
        uartReadTimer->start(10);
        uart_setOpenState(true);
        uartPortName = uartPort->portName();
        return;
    }

    // An empty name means the box lists no port: that case always shows the missing-port dialog
    // and appends the hint to the receive area. The open-failed dialog is suppressed when
    // uart_iserror_check is checked.
    uartReadTimer->stop();
    if (!name.isEmpty()) {
        if (!ui->uart_iserror_check->isChecked())
            show_port_open_failed(this);
    } else {
        show_port_missing(this);
        ui->uart_recvEdit->appendPlainText(
            tr("\nCOM口不存在，请检查是否插入好USB转TTL模块，是否安装好驱动。\n\nUSB转TTL模块购买链接:\n")
            + QStringLiteral("http://") + forumHost()
            + QStringLiteral("/forum.php?mod=viewthread&tid=15657"));
    }
}

// uartRemoveBusy makes a nested call return at once, for example one raised by the final read
// inside the close path.
void MainWindow::uart_port_remove()
{
    // The close path's last read can report the same removal again.
    if (uartRemoveBusy)
        return;
    uartRemoveBusy = true;
    if (uartPort->isOpen())
        on_uart_OpenCloseButton_clicked();
    // This has to come after the close, because the close path sets uartPortLost back to false.
    uartPortLost = true;
    uartRemoveBusy = false;
    // The removed-port dialog follows whenever the error checkbox is clear, whether or not the
    // port was open.
    if (!ui->uart_iserror_check->isChecked())
        show_port_removed(this);
}
