/*
 * Declares the single main window that hosts every tab of the program: serial terminal, smart-car
 * display, GSM modem, GPS map, TCP and UDP tools, tutorial pages and self-update. Each section has
 * its own slots, helpers and state, with helper names prefixed by the section, and all of them
 * reach their widgets through the one generated form held in ui. One timer calls com_scan every
 * second, and lastPortNames records the names the port boxes were last filled from. The
 * windowClosing flag, set in closeEvent, lets long waits in any section give up.
 */
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QFile>
#include <QAbstractSocket>
#include <QMainWindow>
#include <QPen>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

#include "comscan.h"
#include "smartcar/carcore.h"
#include "gsm/gsmcore.h"
#include "uart/uartcore.h"

// Pointer members only need these forward declarations; types held by value, such as QFile,
// QByteArray, QSize and QPen, come from the includes above.
class QTimer;
class QEventLoop;
class QTcpSocket;
class QUdpSocket;
class myTcpServer;
class NetLog;
class UdpReader;
class QResizeEvent;
class QCloseEvent;
class QShowEvent;
class QTreeWidgetItem;
class QUrl;
class Download;
class QextSerialPort;
class QextSerialEnumerator;
class QLineEdit;
class CarWareCurve;
struct QextPortInfo;
namespace Ui {
// Class generated by uic from the form; only a pointer to it is stored here.
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Explicit, so a QWidget pointer is never turned into a window by implicit conversion.
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Returns the generated form; the window keeps ownership and deletes it in its destructor, so
    // the pointer must not be kept past the window's life.
    Ui::MainWindow *form() const { return ui; }

    // ---- window shell -------------------------------------------------------
private slots:
    // Declared under private slots although it overrides a virtual event handler; it is still
    // called as the event override.
    void resizeEvent(QResizeEvent *re) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Called last in the constructor, once every section's init has run and the settings have been
    // read.
    void recordInitialSizes();
    // Set while the window is closed: a wait loop entered then would swallow
    // the application's pending quit, so long waits give up.
    bool windowClosing = false;
    QSize initWindowSize;
    QSize initTabMainSize;
    QSize initInfoTabSize;
    QSize initCarTabSize;
    // Created in the constructor's initialiser list, filled by setupUi before anything else, and
    // deleted last in the destructor, after the ports are closed.
    Ui::MainWindow *ui;
    // Owned by the window as its Qt parent; the constructor starts it at 1000 ms, and each timeout
    // calls com_scan.
    QTimer *comScanTimer = nullptr;

private slots:
    void com_scan();

private:
    void refreshPortLists();
    void soft_cfg_read();
    void soft_cfg_write();
    // Six page pointers, all null until assigned.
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
    // Each section's init is called once from the constructor, after the tutorial init, in the
    // order uart, gsm, gps, car, TCP server, TCP client, UDP, update.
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
    // Null until a port is made; the destructor skips null ports and closes a port only if it is
    // open.
    QextSerialPort *uartPort = nullptr;
    QextSerialEnumerator *uartEnumerator = nullptr;
    QTimer *uartReadTimer = nullptr;
    QTimer *uartSendTimer = nullptr;
    QTimer *uartCycleTimer = nullptr;
    // The QFile members are held by value, so their files are closed when the window is destroyed.
    QFile uartRecvFile;
    QByteArray uartCaptureHeld; // received while the capture file opens
    QFile uartSendFile;
    int uartCycleIndex = 1;
    QString uartPortName;
    bool uartPortLost = false;
    // The counts are 64-bit, so a long capture cannot overflow them.
    qint64 uartRxCount = 0;
    qint64 uartTxCount = 0;
    qint64 uartRxCountLast = 0;
    qint64 uartRxTotal = 0;      // never reset by "清空统计"
    UartPollState uartPollState;
    bool uartLastReadBusy = false;
    bool uartRemoveBusy = false;
    bool uartFileSending = false;

    // ---- smart-car tab ------------------------------------------------------
private slots:
    void car_read();
    void car_port_remove();
    void car_onPortNameChanged(const QString &name);
    void car_onBaudRateChanged(int idx);
    void car_onParityChanged(int idx);
    void car_onDataBitsChanged(int idx);
    void car_onStopBitsChanged(int idx);
    void on_car_OpenCloseButton_clicked();
    void on_car_imgBox_currentIndexChanged(int index);
    void on_car_thr_val_valueChanged(int value);
    void on_car_ccd_val1_valueChanged(int value);
    void on_car_ccd_val2_valueChanged(int value);
    void on_car_ccd_gray_toggled(bool checked);
    void on_car_ccd_img_sel_currentIndexChanged(int index);
    void on_car_wave1_chk_stateChanged(int state);
    void on_car_wave2_chk_stateChanged(int state);
    void on_car_wave3_chk_stateChanged(int state);
    void on_car_wave4_chk_stateChanged(int state);
    void on_car_wave5_chk_stateChanged(int state);
    void on_car_wave6_chk_stateChanged(int state);
    void on_car_wave7_chk_stateChanged(int state);
    void on_car_wave8_chk_stateChanged(int state);
    void on_car_ware_type_currentIndexChanged(int index);
    void on_car_y_zoomin_clicked();
    void on_car_y_zoomout_clicked();
    void on_car_y_tozero_clicked();
    void on_car_x_zoomin_clicked();
    void on_car_x_zoomout_clicked();
    void on_car_ware_clear_clicked();
    void on_car_ware_in_clicked();
    void on_car_ware_out_clicked();

private:
    void car_init();
    void car_com_scan();
    void car_combo_init();
    void car_widgets_enable(bool open);
    void car_image_show(const uchar *payload);
    void car_ccd_show(const uchar *payload); // null: redraw the kept lines
    void car_ware_add(const uchar *payload);
    void car_ware_append(const double *values);
    void car_ware_curves(int count);
    void car_ware_follow();
    void car_ware_show_values();
    // Shared handler behind the eight on_car_waveN slots; it takes the channel number and the
    // checkbox state.
    void car_ware_channel_toggled(int channel, int state);
    void car_scope_setup();
    void car_scope_background();
    void car_axis_follow(double x);

    QextSerialPort *carPort = nullptr;
    QextSerialEnumerator *carEnumerator = nullptr;
    QTimer *carReadTimer = nullptr;
    QString carPortName;
    bool carPortLost = false;
    bool carRemoveBusy = false;
    // Four frame lengths, all zero until set.
    int carFrameLength[4] = {};
    QByteArray carRecvBuffer;
    int carImgWidth = 0;
    int carImgHeight = 0;
    int carImgLabelWidth = 0;
    int carImgLabelHeight = 0;
    int carImgType = 0;
    QByteArray carImgBuffer;     // zero-filled at open, empty while closed
    int carCcdCount = 1;
    int carCcdWidth = 0;
    int carCcdImgWidth = 0;
    int carCcdImgHeight = 0;
    int carCcdTrackWidth = 0;
    int carCcdTrackHeight = 0;
    QByteArray carCcdTrack;
    int carCcdSelect = 0;
    QByteArray carCcdBuffer;     // lines, then their differences; kept after close
    bool carCcdShown = false;
    int carWareChannels = 8;     // layout of the store (open or import)
    int carWareType = 0;
    int carFrameChannels = 8;    // layout of received frames, latched at open
    int carFrameType = 0;
    CarWareStore carWareStore;
    // Eight per-channel slots, matching the eight wave checkboxes; curves and value edits are null
    // until created, and every channel starts visible.
    CarWareCurve *carWareCurves[8] = {};
    QPen carWarePens[8];
    bool carWareVisible[8] = {true, true, true, true, true, true, true, true};
    QLineEdit *carWareValueEdits[8] = {};
    double carWareLastX = 0;

    // ---- GSM tab ------------------------------------------------------------
private slots:
    void gsm_onBaudRateChanged(int idx);
    void gsm_onParityChanged(int idx);
    void gsm_onDataBitsChanged(int idx);
    void gsm_onStopBitsChanged(int idx);
    void gsm_onPortNameChanged(const QString &name);
    void gsm_port_remove();
    void gsm_read();
    void on_gsm_OpenCloseButton_clicked();
    void on_gsm_file_ck_stateChanged(int state);
    void on_gsm_recvHex_ck_stateChanged(int state);
    void on_gsm_sendButton_clicked();
    void on_gsm_sendButton1_clicked();
    void on_gsm_sendButton2_clicked();
    void on_gsm_sendButton3_clicked();
    void on_gsm_sendButton4_clicked();
    void on_gsm_sendButton5_clicked();
    void on_gsm_sendButton6_clicked();
    void on_gsm_sendButton7_clicked();
    void on_gsm_sendButton8_clicked();
    void on_gsm_send_cleanButton_clicked();
    void on_gsm_recv_cleanButton_clicked();
    void on_gsm_tx_cleanButton_clicked();
    void on_gsm_CNUMButton_clicked();
    void on_gsm_COPSButton_clicked();
    void on_gsm_CPINButton_clicked();
    void on_gsm_CSQButton_clicked();
    void on_gsm_CGMIButton_clicked();
    void on_gsm_CGMMButton_clicked();
    void on_gsm_CGSNButton_clicked();
    void on_gsm_ATE1Button_clicked();
    void on_gsm_ATE0Button_clicked();
    void on_gsm_callButton_clicked();
    void on_gsm_hangoffButton_clicked();
    void on_gsm_answerButton_clicked();
    void on_gsm_ATDLButton_clicked();
    void on_gsm_CLIP1Button_clicked();
    void on_gsm_CLIP0Button_clicked();
    void on_gsm_COLP1Button_clicked();
    void on_gsm_COLP0Button_clicked();
    void on_gsm_volumeslider_valueChanged(int value);
    void on_gsm_set_myphonenum_clicked();
    void on_gsm_sendsmsButton_clicked();
    void on_gsm_querysmsButton_clicked();
    void on_gsm_readsmsButton_clicked();
    void on_gsm_IPinit_clicked();
    void on_gsm_TCPIPlink_clicked();
    void on_gsm_UDPIPlink_clicked();
    void on_gsm_IPlinkclose_clicked();
    void on_gsm_CIPSHUTButton_clicked();
    void on_gsm_CIPSTATUSButton_clicked();
    void on_gsm_GPRSsend_clicked();
    void on_gsm_ch2ucs2Button_clicked();
    void on_gsm_ucs22chButton_clicked();
    void on_gsm_string2hexButton_clicked();
    void on_gsm_gsm_hex2stringButton_clicked();

private:
    void gsm_init();
    void gsm_fillPortBox();
    void gsm_fillSettingBoxes();
    void gsm_setOpenState(bool open);
    void gsm_closePort();
    void gsm_send_cmd(const QByteArray &cmd);
    void gsm_write_cmd(const QByteArray &cmd, bool whole);
    // Takes the three strings of a GsmHelp in the order gsmHelp builds them: heading, sample,
    // explanation.
    void gsm_show_cmd_info(const QString &title, const QString &example, const QString &detail);
    // Queues commands `pauseMs` apart, then the help entry (if any).
    void gsm_run(const QList<QByteArray> &cmds, const GsmHelp *help = nullptr,
                 int pauseMs = GsmCommandPauseMs);
    // Takes the fixed command text together with a GsmHelpId, the key that gsmHelp maps to a
    // heading, sample and explanation.
    void gsm_fixedCommand(const char *cmd, GsmHelpId help);
    void gsm_sendLine(int line);
    void gsm_connect(const QString &proto);
    void gsm_resetRecvDecoder();

    // Like the other three ports, it is disconnected from the window and closed, if open, in the
    // destructor.
    QextSerialPort *gsmPort = nullptr;
    QextSerialEnumerator *gsmEnumerator = nullptr;
    QTimer *gsmReadTimer = nullptr;
    QFile gsmRecvFile;
    // Owned through unique_ptr, so the queue is destroyed with the window; unique_ptr needs
    // GsmQueue to be a complete type where the destructor is defined, and gsm/gsmcore.h provides
    // it.
    std::unique_ptr<GsmQueue> gsmQueue;
    // A QTextDecoder keeps an incomplete multi-byte character between calls, so text split across
    // two reads still decodes correctly.
    std::unique_ptr<QTextDecoder> gsmRecvDecoder;
    bool gsmClosing = false;
    bool gsmRemoving = false;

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
    void gps_tcpTake(const QString &ip, int port);
    void gps_tcpSchedule();
    int gps_tcpHeldBytes() const;

    QextSerialPort *gpsPort = nullptr;
    QextSerialEnumerator *gpsEnumerator = nullptr;
    QTimer *gpsReadTimer = nullptr;
    QByteArray gpsLatitude;
    QByteArray gpsLongitude;
    QByteArray gpsSentenceBuffer;
    QDateTime gpsDateTime;
    bool gpsPageLoaded = false;
    quint8 gpsImageFormat = 0;
    // The image size defaults to 320 by 240, and the format to 0, until changed.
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
    bool gpsTcpPending = false;       // the client has bytes left in its socket
    // Null when no wait is running; closeEvent calls quit on it, so a wait in progress ends when
    // the window closes.
    QEventLoop *gpsWaitLoop = nullptr;
    bool gpsProviderFailed = false;
    bool gpsFileReceiving = false;  // a wait ends early when the client sends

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
    // Called first in the destructor, before the settings are written and the serial ports are
    // closed.
    void net_close_all();
    QString net_local_ip();
    void tcp_client_endAttempt(bool connected);
    void tcp_client_endDisconnect();
    void tcp_client_setSendable(bool on);
    void udp_setBound(bool bound);

    myTcpServer *tcpServer = nullptr;
    QTcpSocket *tcpClientSocket = nullptr;
    QUdpSocket *udpSocket = nullptr;
    UdpReader *udpReader = nullptr;
    // One NetLog for each of the three network pages.
    NetLog *tcpServerLog = nullptr;
    NetLog *tcpClientLog = nullptr;
    NetLog *udpLog = nullptr;
    QTimer *tcpClientWaitTimer = nullptr;
    // The TCP client has three phases and starts Idle.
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

    // Two separate downloads, each with its own result slot among updata_downresult and
    // updatacfg_downresult.
    Download *updataCfgDownload = nullptr;
    Download *updataFileDownload = nullptr;
    QStringList updataFields;
    QStringList updataLines;
    int updataLineIndex = 0;
};

#endif
