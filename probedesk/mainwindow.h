#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QFile>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>

#include "comscan.h"
#include "uart/uartcore.h"

class QTimer;
class QEventLoop;
class myTcpServer;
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

    // ---- GPS tab ------------------------------------------------------------
private slots:
    void onPortNameChanged_gps(const QString &name);
    void onBaudRateChanged_gps(int idx);
    void onParityChanged_gps(int idx);
    void onDataBitsChanged_gps(int idx);
    void onStopBitsChanged_gps(int idx);
    void onOpenCloseButtonClicked_gps();
    void onReadyRead_gps();
    void remove_port_gps();
    void on_gps_com_currentIndexChanged(int index);
    void on_gps_cleanButton_clicked();
    void on_gps_tcp_server_link_clicked();
    void gps_tcp_server_ClientConnect(int clientID, QString IP, int Port);
    void gps_tcp_server_ClientDisConnect(int clientID, QString IP, int Port);
    void gps_tcp_server_readdata(int clientID, QString IP, int Port);
    void webView_gps_loadFinished(bool ok);
    void gps_updata_location();

private:
    void gps_init();
    void gps_fillPortBox();
    void gps_fillSettingBoxes();
    void gps_setOpenState();
    void gps_setClosedState();
    bool gps_sourceOpen();
    QByteArray gps_sourceRead();
    void gps_sourceWrite(const QByteArray &bytes);
    void gps_sentence_parse(const QString &headerHtml, const QByteArray &chunk);
    void gps_showPending(int upTo);
    void gps_consume(int count, bool shown);
    void gps_dispatch(const QByteArray &text);
    void gps_handle_rmc(const QStringList &f);
    void gps_handle_vtg(const QStringList &f);
    void gps_handle_gga(const QStringList &f);
    void gps_handle_gsa(const QStringList &f);
    void gps_handle_gsv(const QStringList &f);
    void gps_handle_gll(const QStringList &f);
    void gps_handle_kqplo(const QStringList &f);
    void gps_handle_kqset(const QStringList &f);
    void gps_handle_kqloc(const QStringList &f);
    void gps_handle_kqfle(const QStringList &f);
    bool gps_ownPosition(const QStringList &f, QString &lon, QString &lat);
    void gps_runScript(const QString &statement);
    void gps_wait(int ms);
    void gps_loadMapPage();
    QImage gps_renderMapImage();
    void gps_viewNotice(const QString &html);
    void gps_viewEnd();
    void gps_clearBuffer();
    void gps_tcpProcess();

    QextSerialPort *gpsPort = nullptr;
    QextSerialEnumerator *gpsEnumerator = nullptr;
    QTimer *gpsReadTimer = nullptr;
    QByteArray gpsLatitude;
    QByteArray gpsLongitude;
    QByteArray gpsSentenceBuffer;
    QDateTime gpsDateTime;
    bool gpsPageLoaded = false;
    quint8 gpsImageFormat = 0;
    quint16 gpsImageWidth = 320;
    quint16 gpsImageHeight = 240;
    myTcpServer *gpsTcpServer = nullptr;
    int gpsClientId = 0;
    QString gpsClientIp;
    int gpsClientPort = 0;
    int gpsShowFrom = 0;          // buffer bytes from here on are not shown yet
    bool gpsShowStopped = false;  // a NUL ended the text shown of this chunk
    bool gpsParseBusy = false;
    bool gpsShowHex = false;      // this chunk is shown as hex
    bool gpsHaveDate = false;
    bool gpsHaveTime = false;
    QList<QByteArray> gpsTcpChunks;   // read from the client, not yet framed
    QStringList gpsTcpHeaders;
    bool gpsTcpScheduled = false;
    QEventLoop *gpsWaitLoop = nullptr;
    QObject *gpsCloseWatch = nullptr;
    bool gpsWindowClosing = false;
    bool gpsProviderFailed = false;
    bool gpsFileReceiving = false;  // a wait ends early when the client sends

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
