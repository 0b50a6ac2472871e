// GPS tab: set-up, serial and TCP sources.
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "portboxes.h"
#include "uihelpers.h"

#include "dialogs.h"
#include "gps/gpscore.h"
#include "net/mytcpserver.h"
#include "net/nettext.h"
#include "qextserialenumerator.h"
#include "qextserialport.h"

#include <QDebug>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

namespace {

// Settings for constructing gpsPort; afterwards the setting boxes' handlers change baud rate,
// parity, data bits and stop bits one at a time.
const PortSettings kGpsSettings = {BAUD115200, DATA_8, PAR_NONE, STOP_1, FLOW_OFF, 10};

} // namespace

// Boxes are filled before gpsPort exists and their change signals are connected only after it is
// created, so filling them cannot reach a handler that dereferences a null gpsPort; the map page
// is loaded last.
void MainWindow::gps_init()
{
    gps_fillPortBox();
    gps_fillSettingBoxes();
    setup_fed_view(ui->recvEdit_gps);

    // The label set here is the text on_gps_tcp_server_link_clicked compares to choose between
    // listening and stopping.
    ui->gps_tcp_port_s->setValue(6000);
    ui->gps_tcp_server_link->setText(tr("监听"));

    gpsTcpServer = new myTcpServer(this);
    gpsTcpServer->setObjectName(QStringLiteral("gpsTcpServer"));
    connect(gpsTcpServer, &myTcpServer::ClientConnect, this,
            &MainWindow::gps_tcp_server_ClientConnect);
    connect(gpsTcpServer, &myTcpServer::ClientDisConnect, this,
            &MainWindow::gps_tcp_server_ClientDisConnect);
    connect(gpsTcpServer, &myTcpServer::ClientReadData, this,
            &MainWindow::gps_tcp_server_readdata);

    // gpsPageLoaded stays false until webView_gps_loadFinished sets it; the map loader also clears
    // it before each load.
    gpsPageLoaded = false;
    gpsImageFormat = 0;
    gpsImageWidth = 320;
    gpsImageHeight = 240;

    // In polling mode nothing announces incoming bytes, so this 10 ms timer, running only while
    // the port is open, drives onReadyRead_gps.
    gpsReadTimer = new QTimer(this);
    gpsReadTimer->setObjectName(QStringLiteral("gpsReadTimer"));
    gpsReadTimer->setInterval(10);

    gpsPort = new QextSerialPort(ui->gps_portBox->currentText(), kGpsSettings,
                                 QextSerialPort::Polling);

    gpsEnumerator = new QextSerialEnumerator(this);
    gpsEnumerator->setUpNotifications();

    connect(ui->baudRateBox_gps, SIGNAL(currentIndexChanged(int)), this,
            SLOT(onBaudRateChanged_gps(int)));
    connect(ui->parityBox_gps, SIGNAL(currentIndexChanged(int)), this,
            SLOT(onParityChanged_gps(int)));
    connect(ui->dataBitsBox_gps, SIGNAL(currentIndexChanged(int)), this,
            SLOT(onDataBitsChanged_gps(int)));
    connect(ui->stopBitsBox_gps, SIGNAL(currentIndexChanged(int)), this,
            SLOT(onStopBitsChanged_gps(int)));
    // Both a typed name and a picked item refresh the tooltip.
    connect(ui->gps_portBox, SIGNAL(editTextChanged(QString)), this,
            SLOT(onPortNameChanged_gps(QString)));
    connect(ui->gps_portBox, SIGNAL(currentIndexChanged(QString)), this,
            SLOT(onPortNameChanged_gps(QString)));
    connect(ui->openCloseButton_gps, &QPushButton::clicked, this,
            &MainWindow::onOpenCloseButtonClicked_gps);
    // bytesAvailable() emits deviceRemoved() directly, so remove_port_gps runs inside the
    // bytesAvailable() call that finds the device gone.
    connect(gpsPort, &QextSerialPort::deviceRemoved, this, &MainWindow::remove_port_gps);
    connect(gpsReadTimer, &QTimer::timeout, this, &MainWindow::onReadyRead_gps);
    connect(ui->webView_gps, &QWebView::loadFinished, this, &MainWindow::webView_gps_loadFinished);


    gpsLatitude = "0";
    gpsLongitude = "0";

    gps_loadMapPage();
}

void MainWindow::gps_fillPortBox()
{
    fill_port_box(ui->gps_portBox);
}

void MainWindow::gps_fillSettingBoxes()
{
    fill_port_setting_boxes(ui->baudRateBox_gps, ui->parityBox_gps, ui->dataBitsBox_gps,
                            ui->stopBitsBox_gps);
}

void MainWindow::onPortNameChanged_gps(const QString &)
{
    // The tooltip shows the data stored with the current item; refreshPortLists stores the port's
    // friendly name there.
    ui->gps_portBox->setToolTip(ui->gps_portBox->currentData().toString());
}

void MainWindow::onBaudRateChanged_gps(int idx)
{
    // No current item gives idx -1, invalid item data and toInt() 0; the port ignores that value
    // and keeps its previous baud rate. The three handlers below work the same way.
    gpsPort->setBaudRate(BaudRateType(ui->baudRateBox_gps->itemData(idx).toInt()));
}

void MainWindow::onParityChanged_gps(int idx)
{
    gpsPort->setParity(ParityType(ui->parityBox_gps->itemData(idx).toInt()));
}

void MainWindow::onDataBitsChanged_gps(int idx)
{
    gpsPort->setDataBits(DataBitsType(ui->dataBitsBox_gps->itemData(idx).toInt()));
}

void MainWindow::onStopBitsChanged_gps(int idx)
{
    gpsPort->setStopBits(StopBitsType(ui->stopBitsBox_gps->itemData(idx).toInt()));
}

// While open, the port name, its settings and the source selector gps_com cannot be edited.
void MainWindow::gps_setOpenState()
{
    gpsReadTimer->start();
    for (QWidget *w : {static_cast<QWidget *>(ui->gps_portBox), static_cast<QWidget *>(ui->baudRateBox_gps),
                       static_cast<QWidget *>(ui->dataBitsBox_gps), static_cast<QWidget *>(ui->parityBox_gps),
                       static_cast<QWidget *>(ui->stopBitsBox_gps)})
        w->setEnabled(false);
    ui->openCloseButton_gps->setText(tr("关闭串口"));
    ui->gps_com->setEnabled(false);
}

// Also the path remove_port_gps takes after the device has gone.
void MainWindow::gps_setClosedState()
{
    gpsPort->close();
    gpsReadTimer->stop();
    for (QWidget *w : {static_cast<QWidget *>(ui->gps_portBox), static_cast<QWidget *>(ui->baudRateBox_gps),
                       static_cast<QWidget *>(ui->dataBitsBox_gps), static_cast<QWidget *>(ui->parityBox_gps),
                       static_cast<QWidget *>(ui->stopBitsBox_gps)})
        w->setEnabled(true);
    ui->openCloseButton_gps->setText(tr("打开串口"));
    ui->gps_com->setEnabled(true);
}

// The name is taken from the box at each open, and the settings the handlers set while closed are
// applied by open(). Success is judged by isOpen(); a failure keeps the closed state and shows a
// box.
void MainWindow::onOpenCloseButtonClicked_gps()
{
    if (gpsPort->isOpen()) {
        gps_setClosedState();
        return;
    }
    gpsPort->setPortName(ui->gps_portBox->currentText());
    gpsPort->open(QIODevice::ReadWrite);
    if (gpsPort->isOpen()) {
        gps_setOpenState();
        return;
    }
    show_port_open_failed(this);
}

void MainWindow::onReadyRead_gps()
{
    // A handler waiting inside the framer reads the port itself.
    if (gpsParseBusy)
        return;
    // n < 0: remove_port_gps has closed the port and nothing is read.
    const qint64 n = gpsPort->bytesAvailable();
    // Zero means nothing arrived since the last poll.
    if (n <= 0)
        return;
    // A flood is taken in bounded slices; the rest waits in the port.
    const QByteArray data = gpsPort->read(GpsReadChunk);
    if (data.isEmpty())
        return;
    // The hex display choice is read at each poll, so toggling it affects the next slice.
    gpsShowHex = ui->checkBox_gps_re16->isChecked();
    gps_sentence_parse(QString(), data);
}

void MainWindow::remove_port_gps()
{
    // The port may already be closed, so only an open one is switched to the closed state; the
    // removal notice is shown either way.
    if (gpsPort->isOpen())
        gps_setClosedState();
    show_port_removed(this);
}

void MainWindow::on_gps_com_currentIndexChanged(int index)
{
    ui->gps_com_stacked->setCurrentIndex(index);
}

void MainWindow::on_gps_cleanButton_clicked()
{
    ui->recvEdit_gps->clear();
}

void MainWindow::gps_clearBuffer()
{
    gpsSentenceBuffer.clear();
    gpsShowFrom = 0;
}

int MainWindow::gps_tcpHeldBytes() const
{
    // Total of all held TCP chunks, e.g. chunks of 100, 200 and 50 bytes give 350; compared with
    // GpsTcpHoldBytes before taking more.
    int n = 0;
    for (const QByteArray &chunk : gpsTcpChunks)
        n += chunk.size();
    return n;
}

void MainWindow::gps_viewNotice(const QString &html)
{
    gpsViewAppendHtml(ui->recvEdit_gps, html);
    // Text that a waiting handler shows later goes below the notice.
    gpsViewNewParagraph(ui->recvEdit_gps);
    gps_viewEnd();
}

void MainWindow::gps_viewEnd()
{
    gpsViewTrim(ui->recvEdit_gps);
    ui->recvEdit_gps->moveCursor(QTextCursor::End);
    ui->recvEdit_gps->ensureCursorVisible();
}

void MainWindow::on_gps_tcp_server_link_clicked()
{
    if (ui->gps_tcp_server_link->text() == tr("监听")) {
        // Only one client is accepted, matching the single gpsClientId kept below.
        gpsTcpServer->SetMaxClients(1);
        if (gpsTcpServer->listen(QHostAddress::AnyIPv4, quint16(ui->gps_tcp_port_s->value()))) {
            ui->gps_tcp_server_link->setText(tr("停止"));
            gps_viewNotice(tr("<font color=\"SteelBlue \">监听成功</font>"));
        }
        ui->gps_com->setEnabled(false);
    } else {
        gpsTcpServer->CloseAllClients();
        gpsTcpServer->close();
        ui->gps_tcp_server_link->setText(tr("监听"));
        gps_viewNotice(tr("<font color=\"SteelBlue \">停止监听成功</font>"));
        ui->gps_com->setEnabled(true);
    }
    // The client identity and partly framed text are reset after both starting and stopping, so
    // nothing from an earlier session is framed or addressed later.
    gps_clearBuffer();
    gpsClientId = 0;
    gpsClientIp.clear();
    gpsClientPort = 0;
}

void MainWindow::gps_tcp_server_ClientConnect(int clientID, QString IP, int Port)
{
    gps_viewNotice(tr("<font color=\"SteelBlue \">上线通知:[%1:%2]  %3</font>")
                       .arg(IP.toHtmlEscaped(), QString::number(Port), net_timeStamp()));
    // The newest client becomes the one read from and written to.
    gpsClientId = clientID;
    gpsClientIp = IP;
    gpsClientPort = Port;
}

void MainWindow::gps_tcp_server_ClientDisConnect(int clientID, QString IP, int Port)
{
    Q_UNUSED(clientID);
    gps_viewNotice(tr("<font color=\"SteelBlue \">下线通知:[%1:%2]  %3</font>")
                       .arg(IP.toHtmlEscaped(), QString::number(Port), net_timeStamp()));
    gps_clearBuffer();
    gpsClientId = 0;
    gpsClientIp.clear();
    gpsClientPort = 0;
    // A file receive from this client ends now.
    if (gpsWaitLoop && gpsFileReceiving)
        gpsWaitLoop->quit();
}

void MainWindow::gps_tcp_server_readdata(int clientID, QString IP, int Port)
{
    // Data from any client other than the recorded one is only logged and left unread.
    if (clientID != gpsClientId) {
        qDebug().noquote() << "gps_tcpServer_clientID == clientID";
        qDebug() << QStringLiteral("断言失败");
        return;
    }
    // A file receive waiting in gps_wait is woken so its handler reads the new bytes itself
    // through gps_sourceRead.
    if (gpsParseBusy && gpsWaitLoop && gpsFileReceiving)
        gpsWaitLoop->quit();
    // While a handler waits, at most one read is held; further bytes wait in
    // the socket, whose full read buffer holds the sender back.
    if (gps_tcpHeldBytes() >= GpsTcpHoldBytes) {
        gpsTcpPending = true;
        return;
    }
    // If no handler waits, framing is scheduled; a waiting handler gets the held chunks from
    // gps_sourceRead instead.
    gps_tcpTake(IP, Port);
    if (!gpsParseBusy)
        gps_tcpSchedule();
}

// Reads what the client has sent into the held chunks.
void MainWindow::gps_tcpTake(const QString &ip, int port)
{
    gpsTcpPending = false;
    const QByteArray data = gpsTcpServer->ReadAllFromClient(gpsClientId);
    if (data.isEmpty())
        return;
    // Headers are appended in step with chunks, so entry i of gpsTcpHeaders labels chunk i;
    // gps_tcpProcess takes them in pairs and gps_sourceRead clears both together.
    gpsTcpChunks.append(data);
    gpsTcpHeaders.append(tr("<font color=\"Blue \">[%1:%2]  %3</font>")
                             .arg(ip.toHtmlEscaped(), QString::number(port), net_timeStamp()));
}

// Framing runs outside the socket's signal: handlers wait in event loops.
void MainWindow::gps_tcpSchedule()
{
    // At most one call is queued at a time, and none when there is neither a held chunk nor unread
    // socket data.
    if (gpsTcpScheduled || (gpsTcpChunks.isEmpty() && !gpsTcpPending))
        return;
    gpsTcpScheduled = true;
    QTimer::singleShot(0, this, &MainWindow::gps_tcpProcess);
}

void MainWindow::gps_tcpProcess()
{
    // Cleared first so that a parse that leaves data pending can queue the next call.
    gpsTcpScheduled = false;
    // Chunks are framed one by one until gpsParseBusy is set; what remains waits for the next
    // readdata signal or scheduled call.
    while (!gpsParseBusy) {
        if (gpsTcpChunks.isEmpty() && gpsTcpPending)
            gps_tcpTake(gpsClientIp, gpsClientPort);
        if (gpsTcpChunks.isEmpty())
            break;
        const QByteArray data = gpsTcpChunks.takeFirst();
        const QString header = gpsTcpHeaders.takeFirst();
        gpsShowHex = false;
        gps_sentence_parse(header, data);
        // Bytes left in the socket are read at the next turn of the event
        // loop, so a flooding board cannot hold the window here.
        if (gpsTcpPending) {
            gps_tcpSchedule();
            break;
        }
    }
}

bool MainWindow::gps_sourceOpen()
{
    return gpsPort->isOpen() || gpsTcpServer->isListening();
}

QByteArray MainWindow::gps_sourceRead()
{
    // Serial reads return at most GpsReadChunk bytes; TCP reads hand over every held chunk plus
    // what the socket has, dropping their headers and the pending flag.
    if (gpsPort->isOpen()) {
        if (gpsPort->bytesAvailable() > 0)
            return gpsPort->read(GpsReadChunk);
        return QByteArray();
    }
    if (gpsTcpServer->isListening()) {
        QByteArray data;
        for (const QByteArray &chunk : qAsConst(gpsTcpChunks))
            data += chunk;
        gpsTcpChunks.clear();
        gpsTcpHeaders.clear();
        gpsTcpPending = false;
        data += gpsTcpServer->ReadAllFromClient(gpsClientId);
        return data;
    }
    return QByteArray();
}

void MainWindow::gps_sourceWrite(const QByteArray &bytes)
{
    // A board that does not read gets no more than GpsMaxWriteQueue queued.
    auto fits = [&](qint64 queued) {
        // With a limit of 1000, 900 queued and 200 new bytes, the write is dropped with a notice;
        // each destination is checked on its own, so an open port and a listening server can both
        // get the bytes.
        if (queued + bytes.size() <= GpsMaxWriteQueue)
            return true;
        gps_viewNotice(tr("<font color=\"Red \">发送缓冲已满，丢弃 %1 字节</font>").arg(bytes.size()));
        return false;
    };
    if (gpsPort->isOpen() && fits(gpsPort->bytesToWrite()))
        gpsPort->write(bytes);
    if (gpsTcpServer->isListening()) {
        const qint64 queued = gpsTcpServer->BytesToWriteToClient(gpsClientId);
        // A negative count skips the server write without a notice.
        if (queued >= 0 && fits(queued))
            gpsTcpServer->WriteToClient(gpsClientId, bytes);
    }
}

void MainWindow::gps_wait(int ms)
{
    // Each wait runs its own event loop for ms milliseconds; the previous loop pointer is restored
    // afterwards, so quitting gpsWaitLoop ends only the innermost wait early. No wait starts while
    // the window is closing.
    if (windowClosing)
        return;
    QEventLoop loop;
    QEventLoop *previous = gpsWaitLoop;
    gpsWaitLoop = &loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    gpsWaitLoop = previous;
}
