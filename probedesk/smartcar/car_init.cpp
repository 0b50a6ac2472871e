// Smart-car tab: set-up, port settings, open and close, removal.
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "portboxes.h"

#include "dialogs.h"
#include "qextserialenumerator.h"
#include "qextserialport.h"
#include "smartcar/carplot.h"
#include "uihelpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <initializer_list>

namespace {

// The port is created with these: 115200 baud, 8 data bits, no parity, one stop bit, no flow
// control and a 10 ms timeout. They match what fill_port_setting_boxes makes current.
const PortSettings kCarSettings = {BAUD115200, DATA_8, PAR_NONE, STOP_1, FLOW_OFF, 10};

// Lays out the pages holding the pictures before their labels' sizes are
// read. A page of a tab widget is laid out when it is shown: until then (and
// after the window was resized while it was hidden) its labels keep stale
// sizes, so a hidden page is shown for a moment (nothing is painted before
// the event loop runs again). Layout changes still waiting as posted events
// are applied too.
void layOutPages(std::initializer_list<QWidget *> pages)
{
    // Set only when some page's window is visible; pages of a hidden window are left alone and no
    // posted events are flushed for them.
    bool shown = false;
    for (QWidget *page : pages) {
        if (!page->window()->isVisible())
            continue;
        shown = true;
        // Showing and hiding at once makes the page's layout run, so its labels get their real
        // sizes.
        if (!page->isVisible()) {
            page->show();
            page->hide();
        }
    }
    // Applies the layout requests still queued now, so the label sizes read right after this in
    // on_car_OpenCloseButton_clicked are current.
    if (shown)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A picture is drawn at its label's whole size, so the label's size hint
// (picture plus frame) exceeds the label and its layout would grow it at the
// next pass, and the next open would latch the larger size. The labels'
// hints are ignored instead: they keep the room the layout gives them.
void keepPictureLabelSizes(std::initializer_list<QLabel *> labels)
{
    for (QLabel *label : labels)
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

} // namespace

void MainWindow::car_init()
{
    carPortLost = false;
    carPortName.clear();

    car_com_scan();
    car_combo_init();
    // The frame channel count starts equal to the shown one; both are latched again, clamped, at
    // open.
    carWareChannels = ui->car_ware_num->text().toInt();
    carFrameChannels = carWareChannels;
    // Leaves the settings enabled, shows the wave rows for carWareChannels and gives the button
    // its open label.
    car_widgets_enable(false);

    carReadTimer = new QTimer(this);
    carReadTimer->setObjectName(QStringLiteral("carReadTimer"));
    // Polls every 10 ms, but only from open to close: the timer is started and stopped by
    // on_car_OpenCloseButton_clicked.
    carReadTimer->setInterval(10);

    // The name given here is set again from the box at each open.
    carPort = new QextSerialPort(ui->car_portBox->currentText(), kCarSettings,
                                 QextSerialPort::Polling);

    carEnumerator = new QextSerialEnumerator(this);
    // Needed for deviceDiscovered and deviceRemoved to be emitted at all.
    carEnumerator->setUpNotifications();

    connect(ui->car_baudRateBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(car_onBaudRateChanged(int)));
    connect(ui->car_parityBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(car_onParityChanged(int)));
    connect(ui->car_dataBitsBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(car_onDataBitsChanged(int)));
    connect(ui->car_stopBitsBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(car_onStopBitsChanged(int)));
    connect(ui->car_portBox, SIGNAL(editTextChanged(QString)), this,
            SLOT(car_onPortNameChanged(QString)));
    connect(ui->car_portBox, SIGNAL(currentIndexChanged(QString)), this,
            SLOT(car_onPortNameChanged(QString)));
    // A device arriving or leaving, like the port's own removal, runs car_port_remove.
    connect(carEnumerator, &QextSerialEnumerator::deviceDiscovered, this,
            &MainWindow::car_port_remove);
    connect(carEnumerator, &QextSerialEnumerator::deviceRemoved, this,
            &MainWindow::car_port_remove);
    connect(carPort, &QextSerialPort::deviceRemoved, this, &MainWindow::car_port_remove);
    connect(carReadTimer, &QTimer::timeout, this, &MainWindow::car_read);

    // Index k holds the payload length of frame command k (1 camera, 2 CCD, 3 scope), set at open;
    // index 0 stays 0.
    carFrameLength[0] = 0;
    carCcdShown = false;

    // The item index becomes carImgType at open: 0 packed one bit per pixel, 1 one byte per pixel,
    // 2 RGB565 with two bytes per pixel.
    ui->car_imgBox->clear();
    ui->car_imgBox->addItem(tr("二值化图像"));
    ui->car_imgBox->addItem(tr("灰度图像"));
    ui->car_imgBox->addItem(tr("彩色图像"));

    carCcdBuffer.clear();
    carImgBuffer.clear();
    keepPictureLabelSizes({ui->car_img_original, ui->car_img_bin, ui->car_ccd_img1,
                           ui->car_ccd_img2, ui->car_ccd_img});

    ui->car_img_save_checkBox->hide();
    ui->car_img_save_Edit->hide();
    // indexOf gives -1 once the page is gone, so removal and deletion run only once; the pointer
    // is nulled so that nothing keeps a deleted widget.
    const int sendPage = ui->car_tabWidget->indexOf(ui->tab_2);
    if (sendPage >= 0) {
        ui->car_tabWidget->removeTab(sendPage);
        delete ui->tab_2;
        ui->tab_2 = nullptr;
    }

    // Code using the store checks carWareStore.isValid(), so returning here before the scope
    // set-up leaves the other parts working.
    if (!carWareStore.allocate()) {
        show_error_box(tr("内存不足"));
        // Camera and CCD keep working; the oscilloscope stays off.
        ui->car_ware_tab->setEnabled(false);
        return;
    }

    // Kept so that car_ware_show_values can write each channel's latest sample.
    QLineEdit *const values[8] = {ui->car_wave1_value, ui->car_wave2_value, ui->car_wave3_value,
                                  ui->car_wave4_value, ui->car_wave5_value, ui->car_wave6_value,
                                  ui->car_wave7_value, ui->car_wave8_value};
    for (int j = 0; j < 8; ++j)
        carWareValueEdits[j] = values[j];
    car_scope_setup();
}

void MainWindow::car_com_scan()
{
    fill_port_box(ui->car_portBox);
}

void MainWindow::car_combo_init()
{
    fill_port_setting_boxes(ui->car_baudRateBox, ui->car_parityBox, ui->car_dataBitsBox,
                            ui->car_stopBitsBox);

    // The item data is the type code; at open it is clamped to 0..7 into carWareType and
    // carFrameType.
    const char *const types[] = {"int8_t", "uint8_t", "int16_t", "uint16_t",
                                 "int32_t", "uint32_t", "float", "double"};
    for (int t = 0; t < 8; ++t)
        ui->car_ware_type->addItem(QLatin1String(types[t]), t);
}

void MainWindow::car_onBaudRateChanged(int idx)
{
    // The item data is the port-layer value set by fill_port_setting_boxes, so it is cast straight
    // to the setting's type.
    carPort->setBaudRate(BaudRateType(ui->car_baudRateBox->itemData(idx).toInt()));
}

void MainWindow::car_onDataBitsChanged(int idx)
{
    carPort->setDataBits(DataBitsType(ui->car_dataBitsBox->itemData(idx).toInt()));
}

void MainWindow::car_onParityChanged(int idx)
{
    carPort->setParity(ParityType(ui->car_parityBox->itemData(idx).toInt()));
}

void MainWindow::car_onStopBitsChanged(int idx)
{
    carPort->setStopBits(StopBitsType(ui->car_stopBitsBox->itemData(idx).toInt()));
}

// Any edit or choice in the port box closes an open port; the next open takes the name from the
// box.
void MainWindow::car_onPortNameChanged(const QString &)
{
    if (carPort->isOpen())
        carPort->close();
    ui->car_portBox->setToolTip(ui->car_portBox->currentData().toString());
}

void MainWindow::car_widgets_enable(bool open)
{
    // Locked while open, because open latches their values into the frame lengths and buffers.
    QWidget *const settings[] = {
        ui->car_portBox,      ui->car_baudRateBox,  ui->car_dataBitsBox,
        ui->car_parityBox,    ui->car_stopBitsBox,  ui->car_imgBox,
        ui->car_img_w,        ui->car_img_h,        ui->car_bin_b,
        ui->car_bin_l,        ui->car_img_color_1b, ui->car_img_color_0b,
        ui->car_img_rgb565_l, ui->car_img_rgb565_b, ui->car_ccd_num,
        ui->car_ware_num,     ui->car_ware_type};
    for (QWidget *w : settings)
        w->setEnabled(!open);

    QWidget *const names[8] = {ui->car_wave1, ui->car_wave2, ui->car_wave3, ui->car_wave4,
                               ui->car_wave5, ui->car_wave6, ui->car_wave7, ui->car_wave8};
    QWidget *const values[8] = {ui->car_wave1_value, ui->car_wave2_value, ui->car_wave3_value,
                                ui->car_wave4_value, ui->car_wave5_value, ui->car_wave6_value,
                                ui->car_wave7_value, ui->car_wave8_value};
    QWidget *const checks[8] = {ui->car_wave1_chk, ui->car_wave2_chk, ui->car_wave3_chk,
                                ui->car_wave4_chk, ui->car_wave5_chk, ui->car_wave6_chk,
                                ui->car_wave7_chk, ui->car_wave8_chk};
    // Rows past the channel count are hidden: with carWareChannels 3, only rows 1 to 3 show.
    for (int k = 0; k < 8; ++k) {
        const bool shown = k < carWareChannels;
        names[k]->setVisible(shown);
        values[k]->setVisible(shown);
        checks[k]->setVisible(shown);
    }

    // The second CCD's widgets show only when two CCDs were latched.
    QWidget *const second[] = {ui->car_ccd_img2,      ui->car_ccd_val2_max, ui->car_ccd_val2_text,
                               ui->car_ccd_val2_min,  ui->car_ccd_val2,     ui->car_ccd_lin2,
                               ui->car_ccd_label2,    ui->car_ccd_gray2_max, ui->car_ccd_gray2_min,
                               ui->car_ccd_gray2_ave, ui->car_ccd_maxdiff2};
    for (QWidget *w : second)
        w->setVisible(carCcdCount > 1);

    ui->car_OpenCloseButton->setText(open ? tr("关闭串口") : tr("打开串口"));
}

void MainWindow::on_car_OpenCloseButton_clicked()
{
    // Close path: the timer stops first, so car_read no longer polls the closed port; the scope
    // then shows its last values and the axis moves to the last sample.
    if (carPort->isOpen()) {
        carReadTimer->stop();
        carPort->close();
        carPortLost = false;
        car_widgets_enable(false);
        carImgBuffer.clear();
        if (carWareStore.isValid()) {
            car_ware_show_values();
            car_ware_follow();
        }
        return;
    }

    const QString name = ui->car_portBox->currentText();
    carPort->setPortName(name);
    carPort->open(QIODevice::ReadWrite);
    if (carPort->isOpen()) {
        // Must come before the label sizes below are latched.
        layOutPages({ui->tab_16, ui->tab_19});
        // Clamped, so the scope frame length is 1..8 channels of a known type: four channels of a
        // 2-byte type give carFrameLength[3] = 8.
        carWareType = qBound(0, ui->car_ware_type->currentData().toInt(), 7);
        carWareChannels = qBound(1, ui->car_ware_num->text().toInt(), 8);
        carFrameType = carWareType;
        carFrameChannels = carWareChannels;
        carFrameLength[3] = carFrameChannels * carSampleSize(carFrameType);

        carImgWidth = ui->car_img_w->value();
        carImgHeight = ui->car_img_h->value();
        carImgLabelWidth = ui->car_img_original->width();
        carImgLabelHeight = ui->car_img_original->height();
        carImgType = qMax(0, ui->car_imgBox->currentIndex());
        // For an 80×60 picture (4800 pixels) the payload is 600 bytes for type 0, 4800 for type 1
        // and 9600 for type 2; pixels/8 drops any remainder.
        const int pixels = carImgWidth * carImgHeight;
        if (carImgType == 2) {
            carImgBuffer = QByteArray(2 * pixels, '\0');
            ui->car_img_bin->hide();
            carFrameLength[1] = 2 * pixels;
        } else {
            carImgBuffer = QByteArray(pixels, '\0');
            ui->car_img_bin->show();
            carFrameLength[1] = carImgType == 0 ? pixels / 8 : pixels;
        }

        // The CCD lines come one after another in a frame: two CCDs of 128 pixels give a 256-byte
        // payload, and the 512-byte buffer holds the lines, then their differences.
        carCcdCount = qBound(1, ui->car_ccd_num->currentText().toInt(), 2);
        carCcdWidth = ui->car_ccd_line->value();
        carCcdImgWidth = ui->car_ccd_img1->width();
        carCcdImgHeight = ui->car_ccd_img1->height();
        carFrameLength[2] = carCcdWidth * carCcdCount;
        carCcdBuffer = QByteArray(2 * carFrameLength[2], '\0');

        // qMax below guards the -1 that an empty box reports.
        ui->car_ccd_img_sel->clear();
        for (int k = 1; k <= carCcdCount; ++k)
            ui->car_ccd_img_sel->addItem(QString::number(k));
        carCcdSelect = qMax(0, ui->car_ccd_img_sel->currentIndex());

        carReadTimer->start();
        car_widgets_enable(true);
        carPortName = carPort->portName();
        // The track picture's size is latched with the others, and old track lines from an earlier
        // open are dropped.
        carCcdTrackWidth = ui->car_ccd_img->width();
        carCcdTrackHeight = ui->car_ccd_img->height();
        carCcdTrack.clear();
        return;
    }

    // Failed open: an empty name gets its own box; any other failure shows a box unless
    // car_iserror_check is checked.
    carReadTimer->stop();
    if (name.isEmpty()) {
        show_port_missing(this);
    } else if (!ui->car_iserror_check->isChecked()) {
        show_port_open_failed(this);
    }
}

void MainWindow::car_port_remove()
{
    // Guards against re-entry while the close below runs.
    if (carRemoveBusy)
        return;
    carRemoveBusy = true;
    // Closing through the button handler stops the timer and unlocks the settings just as a click
    // does.
    if (carPort->isOpen())
        on_car_OpenCloseButton_clicked();
    // Set after the close, because the close path clears carPortLost.
    carPortLost = true;
    carRemoveBusy = false;
    if (!ui->car_iserror_check->isChecked())
        show_port_removed(this);
}
