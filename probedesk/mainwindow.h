#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QByteArray>
#include <QFile>
#include <QAbstractSocket>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>

#include "comscan.h"
#include "uart/uartcore.h"

class QTimer;
class QTcpSocket;
class QUdpSocket;
class myTcpServer;
class NetLog;
class QResizeEvent;
class QTreeWidgetItem;
class QUrl;
class Download;
class QextSerialPort;
class QextSerialEnumerator;
struct QextPortInfo;
namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Ui::MainWindow *form() const { return ui; }

    // ---- window shell -------------------------------------------------------
private slots:
    void resizeEvent(QResizeEvent *re) override;

private:
    void recordInitialSizes();
    QSize initWindowSize;
    QSize initTabMainSize;
    QSize initInfoTabSize;
    QSize initCarTabSize;
    Ui::MainWindow *ui;
    QTimer *comScanTimer = nullptr;

private slots:
    void com_scan();

private:
    void refreshPortLists();
    void soft_cfg_read();
    void soft_cfg_write();
    QWidget *mainTabPages[6] = {};
    QStringList lastPortNames;   // port names the port boxes were last filled from
    VersionReminder versionReminder;
    int flushTicks = 0;
    bool comScanBusy = false;

    // ---- serial terminal ----------------------------------------------------
private slots:
    void onPortNameChanged(const QString &name);
    void onBaudRateChanged(int idx);
    void onParityChanged(int idx);
    void onDataBitsChanged(int idx);
    void onStopBitsChanged(int idx);
    void on_uart_OpenCloseButton_clicked();
    void on_uart_sendButton_clicked();
    void uart_read();
    void uart_port_remove();
    void on_uart_send_cleanButton_clicked();
    void on_uart_recv_cleanButton_clicked();
    void on_uart_sendtimer_ck_stateChanged(int state);
    void on_uart_file_ck_stateChanged(int state);
    void uart_sendtimeout();
    void on_uart_sendtime_ms_valueChanged(int ms);
    void on_uart_recv_cleannumButton_clicked();
    void on_uart_sendButton1_clicked();
    void on_uart_sendButton2_clicked();
    void on_uart_sendButton3_clicked();
    void on_uart_sendButton4_clicked();
    void on_uart_sendButton5_clicked();
    void on_uart_sendButton6_clicked();
    void on_uart_sendButton7_clicked();
    void on_uart_sendButton8_clicked();
    void on_uart_sendButton9_clicked();
    void on_uart_sendButton10_clicked();
    void on_uart_sendButton_cycle_clicked();
    void uart_cycletimeout();
    void on_uart_cycletime_ms_valueChanged(int ms);
    void on_uart_openfile_clicked();
    void on_uart_sendfile_clicked();

private:
    void uart_init();
    void uart_fillPortBox();
    void uart_fillSettingBoxes();
    void uart_setOpenState(bool open);
    void uart_showRecv(const QByteArray &bytes);
    void uart_insertEcho(const QString &text);
    void uart_sendLine(int line);
    void uart_sendText(const QString &text, bool hex);
    qint64 uart_sendFileBytes(qint64 amount);
    bool uart_waitWritten();
    bool uart_pause(int ms);

    QByteArray uartRecvBuffer;
    QextSerialPort *uartPort = nullptr;
    QextSerialEnumerator *uartEnumerator = nullptr;
    QTimer *uartReadTimer = nullptr;
    QTimer *uartSendTimer = nullptr;
    QTimer *uartCycleTimer = nullptr;
    QFile uartRecvFile;
    QFile uartSendFile;
    int uartCycleIndex = 1;
    QString uartPortName;
    bool uartPortLost = false;
    qint64 uartRxCount = 0;
    qint64 uartTxCount = 0;
    qint64 uartRxCountLast = 0;
    qint64 uartRxTotal = 0;      // never reset by "清空统计"
    UartPollState uartPollState;
    bool uartLastReadBusy = false;
    bool uartRemoveBusy = false;
    bool uartFileSending = false;

    // ---- network tab --------------------------------------------------------
private slots:
    void on_tcp_server_link_clicked();
    void on_tcp_server_send_clicked();
    void on_tcp_server_rx_clean_clicked();
    void on_tcp_server_tx_clean_clicked();
    void ClientConnect(int clientID, QString IP, int Port);
    void ClientDisConnect(int clientID, QString IP, int Port);
    void ReadClientData(int clientID, QString IP, int Port);
    void on_tcp_client_link_clicked();
    void on_tcp_client_send_clicked();
    void on_tcp_client_rx_clean_clicked();
    void on_tcp_client_tx_clean_clicked();
    void ClientReadData();
    void ClientReadError(QAbstractSocket::SocketError error);
    void tcp_client_connected();
    void tcp_client_disconnected();
    void tcp_client_waitEnded();
    void on_udp_link_clicked();
    void on_udp_send_clicked();
    void on_udp_send_obj_currentIndexChanged(const QString &text);
    void on_udp_rx_clean_clicked();
    void on_udp_tx_clean_clicked();
    void UdpReadData();
    void UdpReadError(QAbstractSocket::SocketError error);

private:
    void tcp_server_init();
    void tcp_client_init();
    void udp_init();
    void net_close_all();
    QString net_local_ip();
    void tcp_client_endAttempt(bool connected);
    void tcp_client_endDisconnect();
    void tcp_client_setSendable(bool on);
    void udp_setBound(bool bound);

    myTcpServer *tcpServer = nullptr;
    QTcpSocket *tcpClientSocket = nullptr;
    QUdpSocket *udpSocket = nullptr;
    NetLog *tcpServerLog = nullptr;
    NetLog *tcpClientLog = nullptr;
    NetLog *udpLog = nullptr;
    QTimer *tcpClientWaitTimer = nullptr;
    enum class NetClientPhase { Idle, Connecting, Closing };
    NetClientPhase tcpClientPhase = NetClientPhase::Idle;
    bool udpBinding = false;

    // ---- tutorial tab -------------------------------------------------------
private slots:
    void infofile_downresult(bool res);
    void on_info_treeWidget_itemClicked(QTreeWidgetItem *item, int column);
    void on_info_tabWidget_tabCloseRequested(int index);
    void infofile_linkClicked(const QUrl &url);

private:
    void infofile_init();
    void infofile_parse(const QString &text);
    void info_open_page(const QString &title, const QUrl &url);
    QTreeWidgetItem *info_add_top_item(const QString &text);
    QTreeWidgetItem *info_add_child_item(QTreeWidgetItem *parent, const QString &text);

    Download *infoDownload = nullptr;

    // ---- self-update --------------------------------------------------------
private slots:
    void updata_downresult(bool ok);
    void updatacfg_downresult(bool ok);

private:
    void updata_init();

    Download *updataCfgDownload = nullptr;
    Download *updataFileDownload = nullptr;
    QStringList updataFields;
    QStringList updataLines;
    int updataLineIndex = 0;
};

#endif
