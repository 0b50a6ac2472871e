// Network tab: TCP server page, and what the three pages share.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "net/mytcpserver.h"
#include "net/netlog.h"
#include "net/nettext.h"
#include "net/udpreader.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUdpSocket>

QString MainWindow::net_local_ip()
{
    return net_lookupLocalIp();
}

// Signals are cut before each close, because CloseAllClients and abort can emit disconnection
// signals at once; the clients are closed before the server stops listening.
void MainWindow::net_close_all()
{
    // The window is going: no socket may reach its slots any more.
    if (tcpServer) {
        disconnect(tcpServer, nullptr, this, nullptr);
        tcpServer->CloseAllClients();
        tcpServer->close();
    }
    if (tcpClientSocket) {
        disconnect(tcpClientSocket, nullptr, this, nullptr);
        tcpClientSocket->abort();
    }
    if (udpReader) {
        disconnect(udpReader, nullptr, this, nullptr);
        udpReader->stop();
    }
    if (udpSocket) {
        disconnect(udpSocket, nullptr, this, nullptr);
        udpSocket->abort();
    }
}

void MainWindow::tcp_server_init()
{
    ui->tcp_ip_s->setText(net_local_ip());
    ui->tcp_port_s->setValue(6000);
    // Listening uses only the port, on every IPv4 address, so the shown address is not editable.
    ui->tcp_ip_s->setEditsEnabled(false);
    ui->tcp_server_link->setText(tr("监听"));
    ui->tcp_server_send->setEnabled(false);
    tcpServerLog = new NetLog(ui->txtDataServer);

    tcpServer = new myTcpServer(this);
    connect(tcpServer, SIGNAL(ClientConnect(int, QString, int)), this,
            SLOT(ClientConnect(int, QString, int)));
    connect(tcpServer, SIGNAL(ClientDisConnect(int, QString, int)), this,
            SLOT(ClientDisConnect(int, QString, int)));
    connect(tcpServer, SIGNAL(ClientReadData(int, QString, int)), this,
            SLOT(ReadClientData(int, QString, int)));

    // Entry 0 stands for broadcast with data 0; client IDs start at 1 and only grow, so no client
    // item can carry 0.
    ui->cboxClient->addItem(tr("广播"), 0);
}

void MainWindow::on_tcp_server_link_clicked()
{
    if (ui->tcp_server_link->text() == tr("监听")) {
        // Read from the spin box at each start, so a change applies from the next listen.
        tcpServer->SetMaxClients(ui->tcp_link_maxnum->value());
        const quint16 port = ui->tcp_port_s->text().toUShort();
        // A failed listen logs the reason and leaves the label at "监听".
        if (!tcpServer->listen(QHostAddress::AnyIPv4, port)) {
            tcpServerLog->append(
                QStringLiteral("<font color=\"SteelBlue \">监听失败,原因:%1</font>")
                    .arg(tcpServer->errorString().toHtmlEscaped()));
            return;
        }
        ui->tcp_server_link->setText(tr("停止"));
        tcpServerLog->append(QStringLiteral("<font color=\"SteelBlue \">监听成功</font>"));
        ui->tcp_server_send->setEnabled(true);
    } else {
        // Each client is announced through ClientDisConnect, which removes its list item, before
        // the server itself closes.
        tcpServer->CloseAllClients();
        tcpServer->close();
        ui->tcp_server_link->setText(tr("监听"));
        tcpServerLog->append(QStringLiteral("<font color=\"SteelBlue \">停止监听成功</font>"));
        ui->tcp_server_send->setEnabled(false);
    }
}

// The address is escaped only for the HTML log; the list item shows it as plain text.
void MainWindow::ClientConnect(int clientID, QString IP, int Port)
{
    const QString port = QString::number(Port);
    tcpServerLog->append(QStringLiteral("<font color=\"SteelBlue \">上线通知:[%1:%2]  %3</font>")
                             .arg(IP.toHtmlEscaped(), port, net_timeStamp()));
    // The item shows IP:port and keeps the client ID as data, used for sending and for removal.
    ui->cboxClient->addItem(QStringLiteral("%1:%2").arg(IP, port), clientID);
}

void MainWindow::ClientDisConnect(int clientID, QString IP, int Port)
{
    tcpServerLog->append(QStringLiteral("<font color=\"SteelBlue \">下线通知:[%1:%2]  %3</font>")
                             .arg(IP.toHtmlEscaped(), QString::number(Port), net_timeStamp()));
    // Client IDs never repeat, so the ID finds this client's item only.
    for (int i = ui->cboxClient->count() - 1; i >= 1; --i) {
        if (ui->cboxClient->itemData(i).toInt() == clientID) {
            ui->cboxClient->removeItem(i);
            break;
        }
    }
}

void MainWindow::ReadClientData(int clientID, QString IP, int Port)
{
    // An ID no longer listed by the server gives an empty array, and nothing is logged.
    const QByteArray bytes = tcpServer->ReadAllFromClient(clientID);
    if (bytes.isEmpty())
        return;
    const bool hex = ui->ckHexReceiveServer->isChecked();
    const QString head = hex ? QStringLiteral("<font color=\"Blue \">[%1:%2]  %3 HEX</font><br>")
                             : QStringLiteral("<font color=\"Blue \">[%1:%2]  %3</font><br>");
    // The header shows the address and port that came with the server's signal, so they stay known
    // even after the socket has closed.
    tcpServerLog->append(head.arg(IP.toHtmlEscaped(), QString::number(Port), net_timeStamp()),
                         bytes, hex ? NetForm::Hex : NetForm::RecvText);
}

void MainWindow::on_tcp_server_send_clicked()
{
    const QString text = ui->tcp_server_textEdit->toPlainText();
    if (text.isEmpty())
        return;
    // Data 0 is the broadcast entry; any other value is a client ID.
    const int target = ui->cboxClient->currentData().toInt();
    const QByteArray bytes = net_sendBytes(text, ui->ckHexSendServer->isChecked());

    QString label;
    bool sent = false;
    if (target != 0) {
        label = QStringLiteral("To [%1]").arg(ui->cboxClient->currentText());
        sent = tcpServer->WriteToClient(target, bytes) >= 0;
    } else {
        label = tr("To 广播");
        sent = true;
        int tried = 0;
        int failed = 0;
        // Broadcast goes to each client listed in the combo box, from the last item down to 1, so
        // each failed write can be counted.
        for (int i = ui->cboxClient->count() - 1; i >= 1; --i) {
            ++tried;
            if (tcpServer->WriteToClient(ui->cboxClient->itemData(i).toInt(), bytes) < 0)
                ++failed;
        }
        // Example: three clients with one failed write give 1 < 3 and the echo is logged; three
        // failures give no echo; with no clients, tried is 0 and the echo is logged anyway.
        sent = tried == 0 || failed < tried;
    }
    // A write that could not happen is not shown as sent.
    if (sent) {
        const bool hex = ui->ckHexReceiveServer->isChecked();
        const QString head = hex ? QStringLiteral("<font color=\"Green \">[%1:%2] %3 %4 HEX</font><br>")
                                 : QStringLiteral("<font color=\"Green \">[%1:%2] %3 %4</font><br>");
        // The echo header shows the looked-up local address and the server's port, followed by the
        // target label.
        tcpServerLog->append(head.arg(net_local_ip(), QString::number(tcpServer->serverPort()),
                                      label.toHtmlEscaped(), net_timeStamp()),
                             bytes, hex ? NetForm::Hex : NetForm::EchoText, QStringLiteral(" "));
    }
    // Cleared whether or not anything was sent.
    if (ui->server_send_clean->isChecked())
        ui->tcp_server_textEdit->clear();
}

void MainWindow::on_tcp_server_rx_clean_clicked()
{
    tcpServerLog->clear();
}

void MainWindow::on_tcp_server_tx_clean_clicked()
{
    ui->tcp_server_textEdit->clear();
}
