// GSM tab: set-up, port settings, open and close, loss of the port.
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "portboxes.h"

#include "dialogs.h"
#include "qextserialenumerator.h"
#include "qextserialport.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <QTimer>

namespace {

// The settings the port starts with; the setting boxes can change them afterwards through the
// slots below.
const PortSettings kGsmSettings = {BAUD115200, DATA_8, PAR_NONE, STOP_1, FLOW_OFF, 10};

} // namespace

// The port box is filled before the port is created, because the port takes its name from the
// box's current text. The queue and the decoder exist before any slot is connected.
void MainWindow::gsm_init()
{
    gsm_fillPortBox();
    gsm_fillSettingBoxes();

    gsmReadTimer = new QTimer(this);
    gsmReadTimer->setObjectName(QStringLiteral("gsmReadTimer"));
    // In polling mode nothing signals incoming data, so this timer calls gsm_read every 10 ms; it
    // runs only while the port is open.
    gsmReadTimer->setInterval(10);

    gsmPort = new QextSerialPort(ui->gsm_portBox->currentText(), kGsmSettings,
                                 QextSerialPort::Polling);

    gsmEnumerator = new QextSerialEnumerator(this);
    gsmEnumerator->setUpNotifications();

    gsmQueue.reset(new GsmQueue);
    gsm_resetRecvDecoder();

    // These are connected after the boxes are filled, so filling the boxes does not reach the
    // slots.
    connect(ui->gsm_baudRateBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(gsm_onBaudRateChanged(int)));
    connect(ui->gsm_parityBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(gsm_onParityChanged(int)));
    connect(ui->gsm_dataBitsBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(gsm_onDataBitsChanged(int)));
    connect(ui->gsm_stopBitsBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(gsm_onStopBitsChanged(int)));
    // Typing a name and picking an item both lead to gsm_onPortNameChanged, which closes an open
    // port.
    connect(ui->gsm_portBox, SIGNAL(editTextChanged(QString)), this,
            SLOT(gsm_onPortNameChanged(QString)));
    connect(ui->gsm_portBox, SIGNAL(currentIndexChanged(QString)), this,
            SLOT(gsm_onPortNameChanged(QString)));
    connect(gsmPort, &QextSerialPort::deviceRemoved, this, &MainWindow::gsm_port_remove);
    connect(gsmReadTimer, &QTimer::timeout, this, &MainWindow::gsm_read);

    // Starts closed: the setting boxes are enabled and every command widget is disabled.
    gsm_setOpenState(false);

    set_console_colours(ui->gsm_recvEdit);
    set_console_colours(ui->gsm_txEdit);
    setup_fed_view(ui->gsm_recvEdit);
    setup_fed_view(ui->gsm_txEdit);
    // Converter results may be long and without separators: word wrap of
    // such a text lays out in quadratic time, and a scroll bar showing up
    // afterwards would lay it all out again.
    for (QTextEdit *e : {ui->gsm_chtextEdit, ui->gsm_ucs2textEdit})
        e->setWordWrapMode(QTextOption::WrapAnywhere);
    ui->gsm_stringEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    for (QAbstractScrollArea *a : {static_cast<QAbstractScrollArea *>(ui->gsm_chtextEdit),
                                   static_cast<QAbstractScrollArea *>(ui->gsm_ucs2textEdit),
                                   static_cast<QAbstractScrollArea *>(ui->gsm_stringEdit),
                                   static_cast<QAbstractScrollArea *>(ui->gsm_hexEdit)})
        a->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void MainWindow::gsm_fillPortBox()
{
    fill_port_box(ui->gsm_portBox);
}

void MainWindow::gsm_fillSettingBoxes()
{
    fill_port_setting_boxes(ui->gsm_baudRateBox, ui->gsm_parityBox, ui->gsm_dataBitsBox,
                            ui->gsm_stopBitsBox);
}

// The two groups are opposite. Settings can be edited only while the port is closed, and commands
// can be used only while it is open.
void MainWindow::gsm_setOpenState(bool open)
{
    QWidget *const settings[] = {ui->gsm_portBox, ui->gsm_baudRateBox, ui->gsm_dataBitsBox,
                                 ui->gsm_parityBox, ui->gsm_stopBitsBox};
    for (QWidget *w : settings)
        w->setEnabled(!open);

    QWidget *const commands[] = {
        ui->gsm_CNUMButton,     ui->gsm_COPSButton,      ui->gsm_CGSNButton,
        ui->gsm_CGMIButton,     ui->gsm_CPINButton,      ui->gsm_CSQButton,
        ui->gsm_CGMMButton,     ui->gsm_ATE1Button,      ui->gsm_ATE0Button,
        ui->gsm_callButton,     ui->gsm_hangoffButton,   ui->gsm_answerButton,
        ui->gsm_ATDLButton,     ui->gsm_CLIP1Button,     ui->gsm_CLIP0Button,
        ui->gsm_COLP1Button,    ui->gsm_COLP0Button,     ui->gsm_sendsmsButton,
        ui->gsm_readsmsButton,  ui->gsm_querysmsButton,  ui->gsm_volumeslider,
        ui->gsm_set_myphonenum, ui->gsm_sendButton,      ui->gsm_sendButton1,
        ui->gsm_sendButton2,    ui->gsm_sendButton3,     ui->gsm_sendButton4,
        ui->gsm_sendButton5,    ui->gsm_sendButton6,     ui->gsm_sendButton7,
        ui->gsm_sendButton8,    ui->gsm_IPinit,          ui->gsm_TCPIPlink,
        ui->gsm_UDPIPlink,      ui->gsm_IPlinkclose,     ui->gsm_CIPSHUTButton,
        ui->gsm_CIPSTATUSButton, ui->gsm_GPRSsend};
    for (QWidget *w : commands)
        w->setEnabled(open);

    ui->gsm_OpenCloseButton->setText(open ? tr("关闭串口") : tr("打开串口"));
}

void MainWindow::gsm_onBaudRateChanged(int idx)
{
    // Each box holds the serial library's enum value as item data. It is cast back and applied to
    // the port at once, whether the port is open or not.
    gsmPort->setBaudRate(BaudRateType(ui->gsm_baudRateBox->itemData(idx).toInt()));
}

void MainWindow::gsm_onDataBitsChanged(int idx)
{
    gsmPort->setDataBits(DataBitsType(ui->gsm_dataBitsBox->itemData(idx).toInt()));
}

void MainWindow::gsm_onParityChanged(int idx)
{
    gsmPort->setParity(ParityType(ui->gsm_parityBox->itemData(idx).toInt()));
}

void MainWindow::gsm_onStopBitsChanged(int idx)
{
    gsmPort->setStopBits(StopBitsType(ui->gsm_stopBitsBox->itemData(idx).toInt()));
}

void MainWindow::gsm_onPortNameChanged(const QString &)
{
    if (gsmPort->isOpen())
        gsm_closePort();
    // A new name takes effect only at the next open, which reads it from the box again.
    ui->gsm_portBox->setToolTip(ui->gsm_portBox->currentData().toString());
}

// Stops polling, takes in what is still waiting, closes the port and drops
// the commands not yet written.
void MainWindow::gsm_closePort()
{
    // The timer stops first, so no poll runs during the close.
    gsmReadTimer->stop();
    // One last read takes in bytes still waiting. It is skipped during a removal, when the device
    // is gone, and `gsmClosing` keeps it from running twice.
    if (!gsmClosing && !gsmRemoving) {
        gsmClosing = true;
        gsm_read();
        gsmClosing = false;
    }
    gsmPort->close();
    // Only write steps are dropped; queued help steps still run.
    gsmQueue->dropWrites();
    gsm_setOpenState(false);
}

void MainWindow::on_gsm_OpenCloseButton_clicked()
{
    if (gsmPort->isOpen()) {
        gsm_closePort();
        return;
    }

    // The name is read from the box each time the port opens.
    gsmPort->setPortName(ui->gsm_portBox->currentText());
    gsmPort->open(QIODevice::ReadWrite);
    if (gsmPort->isOpen()) {
        // A fresh decoder, so a half character left from an earlier session does not join the new
        // stream.
        gsm_resetRecvDecoder();
        gsmReadTimer->start();
        gsm_setOpenState(true);
        return;
    }
    gsmReadTimer->stop();
    show_port_open_failed(this);
}

void MainWindow::gsm_port_remove()
{
    // A removal that arrives while one is already being handled returns at once.
    if (gsmRemoving)
        return;
    // While `gsmRemoving` is set, gsm_closePort skips its last read from the missing device.
    gsmRemoving = true;
    if (gsmPort->isOpen())
        gsm_closePort();
    gsmRemoving = false;
    // The message appears even when the port was already closed.
    show_port_removed(this);
}

void MainWindow::gsm_resetRecvDecoder()
{
    // A fresh GB18030 decoder with no partial bytes pending.
    gsmRecvDecoder.reset(gbCodec()->makeDecoder());
}
