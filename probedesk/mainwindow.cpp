/*
 * Sets up the window shell: the constructor prepares every send box, runs each tab's init, loads
 * saved settings, then starts a one-second port scan. Close and show toggle windowClosing, and
 * closing also quits any GPS wait loop. The destructor shuts the network, writes settings, closes
 * open serial ports and deletes the form.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "qextserialport.h"
#include "uihelpers.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QShowEvent>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    for (QPlainTextEdit *box : {ui->uart_sendEdit, ui->gsm_sendEdit, ui->gsm_GPRStext,
                                ui->gsm_smstextEdit, ui->tcp_server_textEdit,
                                ui->tcp_client_textEdit, ui->udp_textEdit})
        setup_send_box(box);
    infofile_init();
    uart_init();
    gsm_init();
    gps_init();
    car_init();
    tcp_server_init();
    tcp_client_init();
    udp_init();
    updata_init();
    soft_cfg_read();

    comScanTimer = new QTimer(this);
    comScanTimer->setObjectName(QStringLiteral("comScanTimer"));
    comScanTimer->start(1000);
    connect(comScanTimer, &QTimer::timeout, this, &MainWindow::com_scan);

    recordInitialSizes();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    windowClosing = true;
    if (gpsWaitLoop)
        gpsWaitLoop->quit();
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    windowClosing = false;
    QMainWindow::showEvent(event);
}

MainWindow::~MainWindow()
{
    net_close_all();
    soft_cfg_write();
    // The port objects outlive the window: close them now, so that their
    // devices and lock files are given back before the process ends.
    for (QextSerialPort *port : {uartPort, carPort, gsmPort, gpsPort}) {
        if (!port)
            continue;
        // Disconnected first, so that signals emitted while the port closes do not reach slots of
        // a window that is being destroyed.
        disconnect(port, nullptr, this, nullptr);
        if (port->isOpen())
            port->close();
    }
    delete ui;
}
