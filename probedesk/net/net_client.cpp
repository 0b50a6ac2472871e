// Network tab: TCP client page.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "net/mytcpserver.h"
#include "net/netlog.h"
#include "net/nettext.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Time an attempt may take; when it runs out, tcp_client_waitEnded counts the attempt as failed
// unless the socket is connected by then.
const int kConnectWaitMs = 1000;
// Time unsent bytes may take to go out after a disconnect request before tcp_client_waitEnded
// aborts the socket.
const int kDisconnectWaitMs = 1000;

} // namespace

void MainWindow::tcp_client_init()
{
    ui->tcp_ip_c->setText(net_local_ip());
    ui->tcp_port_c->setValue(6000);
    ui->tcp_client_link->setText(tr("连接"));
    tcpClientLog = new NetLog(ui->txtDataClient);

    tcpClientSocket = new QTcpSocket(this);
    tcpClientSocket->abort();
    // Caps buffered unread bytes at the same limit the server's clients use.
    tcpClientSocket->setReadBufferSize(myTcpClient::readLimit);
    connect(tcpClientSocket, SIGNAL(readyRead()), this, SLOT(ClientReadData()));
    connect(tcpClientSocket, &QAbstractSocket::errorOccurred, this,
            &MainWindow::ClientReadError);
    connect(tcpClientSocket, &QAbstractSocket::connected, this,
            &MainWindow::tcp_client_connected);
    connect(tcpClientSocket, &QAbstractSocket::disconnected, this,
            &MainWindow::tcp_client_disconnected);

    // One single-shot timer serves both the connect wait and the disconnect wait;
    // tcp_client_waitEnded tells them apart by tcpClientPhase.
    tcpClientWaitTimer = new QTimer(this);
    tcpClientWaitTimer->setSingleShot(true);
    connect(tcpClientWaitTimer, &QTimer::timeout, this, &MainWindow::tcp_client_waitEnded);
    tcp_client_setSendable(false);
}

void MainWindow::tcp_client_setSendable(bool on)
{
    ui->tcp_client_send->setEnabled(on);
}

void MainWindow::on_tcp_client_link_clicked()
{
    // A click while an attempt or a disconnection is under way does nothing.
    if (tcpClientPhase != NetClientPhase::Idle)
        return;
    // The button label stands for the connection state: "连接" starts an attempt, any other label
    // disconnects.
    if (ui->tcp_client_link->text() == tr("连接")) {
        const quint16 port = ui->tcp_port_c->text().toUShort();
        const QHostAddress host(ui->tcp_ip_c->text());
        tcpClientSocket->abort();
        // Phase and timer are set before connectToHost, so that any signal the attempt emits
        // already finds Connecting.
        tcpClientPhase = NetClientPhase::Connecting;
        tcpClientWaitTimer->start(kConnectWaitMs);
        tcpClientSocket->connectToHost(host, port);
    } else {
        // Set before disconnectFromHost, which can emit disconnected at once when nothing is left
        // to send; tcp_client_disconnected then ends the phase itself, which is why the phase is
        // checked again below.
        tcpClientPhase = NetClientPhase::Closing;
        tcpClientSocket->disconnectFromHost();
        if (tcpClientPhase == NetClientPhase::Closing
            && tcpClientSocket->state() == QAbstractSocket::UnconnectedState)
            tcp_client_endDisconnect();
        else if (tcpClientPhase == NetClientPhase::Closing)
            tcpClientWaitTimer->start(kDisconnectWaitMs);   // unsent bytes still going out
    }
}

void MainWindow::tcp_client_connected()
{
    // A connected signal outside an attempt started by the button changes nothing.
    if (tcpClientPhase == NetClientPhase::Connecting)
        tcp_client_endAttempt(true);
}

void MainWindow::tcp_client_disconnected()
{
    if (tcpClientPhase == NetClientPhase::Closing)
        tcp_client_endDisconnect();
}

void MainWindow::tcp_client_waitEnded()
{
    if (tcpClientPhase == NetClientPhase::Connecting) {
        // Time is up: the attempt still succeeds if the connection was made but its signal has not
        // been handled yet.
        tcp_client_endAttempt(tcpClientSocket->state() == QAbstractSocket::ConnectedState);
    } else if (tcpClientPhase == NetClientPhase::Closing) {
        // The peer does not take the rest: give it up.
        tcpClientSocket->abort();
        tcp_client_endDisconnect();
    }
}

void MainWindow::tcp_client_endAttempt(bool connected)
{
    tcpClientWaitTimer->stop();
    // Back to Idle, so the button acts again; after a failure the label stays "连接".
    tcpClientPhase = NetClientPhase::Idle;
    if (connected) {
        ui->tcp_client_link->setText(tr("断开"));
        tcpClientLog->append(QStringLiteral("<font color=\"SteelBlue \">连接服务器成功</font>"));
        tcp_client_setSendable(true);
    } else {
        // Never connected later behind "连接".
        tcpClientSocket->abort();
        tcpClientLog->append(QStringLiteral("<font color=\"SteelBlue \">连接服务器失败</font>"));
    }
}

void MainWindow::tcp_client_endDisconnect()
{
    if (tcpClientPhase != NetClientPhase::Closing)
        return;   // already ended (an abort reports its disconnection at once)
    tcpClientWaitTimer->stop();
    tcpClientPhase = NetClientPhase::Idle;
    ui->tcp_client_link->setText(tr("连接"));
    tcpClientLog->append(QStringLiteral("<font color=\"SteelBlue \">断开连接成功</font>"));
    tcp_client_setSendable(false);
}

void MainWindow::ClientReadError(QAbstractSocket::SocketError)
{
    // During a disconnection any error ends it: the socket is aborted and the disconnection
    // reported as done.
    if (tcpClientPhase == NetClientPhase::Closing) {
        tcpClientSocket->abort();
        tcp_client_endDisconnect();
        return;
    }
    // Read before disconnectFromHost, so the logged reason is the one that led to this call.
    const QString reason = tcpClientSocket->errorString();
    tcpClientSocket->disconnectFromHost();
    // Outside an attempt, such as a connection lost while Idle, the page is reset to "连接" here and
    // the phase stays Idle.
    ui->tcp_client_link->setText(tr("连接"));
    tcpClientLog->append(QStringLiteral("<font color=\"SteelBlue \">连接服务器失败,原因:%1</font>")
                             .arg(reason.toHtmlEscaped()));
    tcp_client_setSendable(false);
    // A refused or failed attempt ends here rather than waiting out the time.
    if (tcpClientPhase == NetClientPhase::Connecting)
        tcp_client_endAttempt(false);
}

void MainWindow::ClientReadData()
{
    // Takes all buffered bytes at once; an empty read adds nothing to the log.
    const QByteArray bytes = tcpClientSocket->readAll();
    if (bytes.isEmpty())
        return;
    const bool hex = ui->ckHexReceiveClient->isChecked();
    const QString head = hex ? QStringLiteral("<font color=\"Blue \">[%1:%2] %3 HEX</font><br>")
                             : QStringLiteral("<font color=\"Blue \">[%1:%2] %3</font><br>");
    // Received data is headed by the peer's address and port and a time stamp, in the form the hex
    // receive box selects.
    tcpClientLog->append(head.arg(net_addressText(tcpClientSocket->peerAddress()),
                                  QString::number(tcpClientSocket->peerPort()), net_timeStamp()),
                         bytes, hex ? NetForm::Hex : NetForm::RecvText, QStringLiteral(" "));
}

void MainWindow::on_tcp_client_send_clicked()
{
    const QString text = ui->tcp_client_textEdit->toPlainText();
    if (text.isEmpty())
        return;
    // How the text becomes bytes depends on the hex send box.
    const QByteArray bytes = net_sendBytes(text, ui->ckHexSendClient->isChecked());
    // A write that could not happen is not shown as sent.
    if (tcpClientSocket->state() == QAbstractSocket::ConnectedState
        && tcpClientSocket->write(bytes) >= 0) {
        // The echo follows the receive hex box, so sent bytes are shown in the same form as
        // received ones.
        const bool hex = ui->ckHexReceiveClient->isChecked();
        const QString head = hex ? QStringLiteral("<font color=\"Green \">[%1:%2] %3 HEX</font><br>")
                                 : QStringLiteral("<font color=\"Green \">[%1:%2] %3</font><br>");
        // Sent data is headed by this side's local address and port.
        tcpClientLog->append(head.arg(net_addressText(tcpClientSocket->localAddress()),
                                      QString::number(tcpClientSocket->localPort()),
                                      net_timeStamp()),
                             bytes, hex ? NetForm::Hex : NetForm::EchoText, QStringLiteral(" "));
    }
    // The input is cleared whether or not the write happened.
    if (ui->client_send_clean->isChecked())
        ui->tcp_client_textEdit->clear();
}

void MainWindow::on_tcp_client_rx_clean_clicked()
{
    tcpClientLog->clear();
}

void MainWindow::on_tcp_client_tx_clean_clicked()
{
    ui->tcp_client_textEdit->clear();
}
