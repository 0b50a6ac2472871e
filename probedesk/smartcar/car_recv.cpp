// Smart-car tab: board link polling, camera pictures and linear-CCD lines.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "qextserialport.h"

#include <QPixmap>
#include <QTimer>
#include <qwt_plot.h>

#include <cstring>

namespace {

// A null image leaves the label's previous picture.
void showImage(QLabel *label, const QImage &img)
{
    if (!img.isNull())
        label->setPixmap(QPixmap::fromImage(img));
}

// What a CCD frame leaves besides its pictures: its lines in the first half
// of `buffer`, the selected CCD's line in the track record of at most
// `trackLines` lines and, with the difference basis, a threshold above the
// line's largest difference lowered as drawing it would. False when nothing
// was latched at open.
struct CcdFrameSink {
    Ui::MainWindow *ui;
    int width;      // pixels per line
    int count;      // CCDs
    int select;     // CCD recorded
    int trackLines;
    QByteArray &buffer;
    QByteArray &track;

    bool take(const uchar *payload) const
    {
        // Before any open the buffer is empty, so this fails and nothing is written.
        const int len = width * count;
        if (width <= 0 || len <= 0 || buffer.size() < 2 * len)
            return false;
        uchar *buf = reinterpret_cast<uchar *>(buffer.data());
        std::memcpy(buf, payload, size_t(len));
        if (select >= 0 && select < count) {
            // The record keeps at most trackLines lines: once full, the oldest line is dropped
            // before the new one goes in, so 100 lines of width 128 stay at 12800 bytes.
            if (track.size() >= qint64(width) * trackLines)
                track.remove(0, width);
            track.append(reinterpret_cast<const char *>(payload) + width * select, width);
        }
        // On the grey basis the sliders stay as the user set them; only the difference basis
        // lowers them here.
        if (ui->car_ccd_gray->isChecked())
            return true;
        QSlider *const sliders[2] = {ui->car_ccd_val1, ui->car_ccd_val2};
        QLabel *const sliderText[2] = {ui->car_ccd_val1_text, ui->car_ccd_val2_text};
        for (int k = 0; k < count && k < 2; ++k) {
            // Writes the differences into the second half of the buffer and returns the largest,
            // which the threshold must stay above.
            const int m = carCcdDiff(buf + len + k * width, buf + k * width, width);
            const int value = sliders[k]->value();
            const int lowered = carCcdThreshold(false, value, m, 3).slider;
            if (lowered != value) {
                sliders[k]->setValue(lowered);
                sliderText[k]->setText(QString::number(lowered));
            }
        }
        return true;
    }
};

} // namespace

void MainWindow::car_read()
{
    // An empty poll returns at once; bytes left over from an earlier poll wait for the next data.
    if (carPort->bytesAvailable() == 0)
        return;
    // After a removal the port is closed already and nothing more is read.
    carRecvBuffer.append(carPort->readAll());

    QwtPlot *scope = ui->car_scope;
    // Suspended so a poll holding many scope frames replots once at the end instead of once per
    // sample.
    const bool autoReplot = scope->autoReplot();
    scope->setAutoReplot(false);
    bool scopeChanged = false;
    // Only the last pictures of a poll can be seen: earlier camera frames are
    // passed over, earlier CCD frames only recorded.
    const uchar *camera = nullptr;
    bool ccd = false;
    const CcdFrameSink sink{ui, carCcdWidth, carCcdCount, carCcdSelect, carCcdTrackHeight,
                            carCcdBuffer, carCcdTrack};
    // Payload pointers point into carRecvBuffer, so the camera frame must be drawn before the used
    // bytes are removed below; the return value counts the bytes of whole frames consumed.
    const int used = carScanFrames(carRecvBuffer, carFrameLength, [&](int command, const uchar *payload) {
        switch (command) {
        case 1:
            camera = payload;
            break;
        case 2:
            // Written this way so that take() runs for every CCD frame even after ccd is already
            // true.
            ccd = sink.take(payload) || ccd;
            break;
        case 3:
            if (carWareStore.isValid()) {
                car_ware_add(payload);
                scopeChanged = true;
            }
            break;
        }
    });
    if (camera)
        car_image_show(camera);
    // Drawn once per poll from what the last frame left in the buffer; car_ccd_show(nullptr) takes
    // no payload again.
    if (ccd) {
        showImage(ui->car_ccd_img, carCcdTrackPicture(carCcdTrack, carCcdWidth, carCcdTrackWidth));
        car_ccd_show(nullptr);
    }
    // A partial frame at the end stays for the next poll.
    if (used > 0)
        carRecvBuffer.remove(0, used);
    scope->setAutoReplot(autoReplot);
    // The user's autoReplot setting is restored and honoured.
    if (scopeChanged && autoReplot)
        scope->replot();
}

void MainWindow::car_image_show(const uchar *payload)
{
    const int w = carImgWidth;
    const int h = carImgHeight;
    const int n = w * h;
    const int lw = carImgLabelWidth;
    const int lh = carImgLabelHeight;
    uchar *buf = reinterpret_cast<uchar *>(carImgBuffer.data());

    if (carImgType == 0) {
        if (carImgBuffer.size() < n)
            return;
        // Expands the n/8 packed bytes into n one-byte pixels, as set by the two check boxes.
        carBinExpand(buf, payload, n / 8, ui->car_bin_b->isChecked(),
                     ui->car_img_color_1b->isChecked());
        const QImage scaled = carScaled(carGreyImage(buf, w, h), lw, lh);
        showImage(ui->car_img_original, scaled);
        // The grid is drawn over the scaled picture at its w×h pixel size.
        showImage(ui->car_img_bin, carGridImage(scaled, w, h));
    } else if (carImgType == 1) {
        if (carImgBuffer.size() < n)
            return;
        ui->car_avr->setText(QString::number(carGrayMean(payload, n)));
        ui->car_mid->setText(QString::number(carGrayMedian(payload, n)));
        const int t = ui->car_thr_val->value();
        // With t = 100, a pixel of 101 becomes 255 and one of 100 becomes 0.
        for (int i = 0; i < n; ++i)
            buf[i] = payload[i] > t ? 255 : 0;
        showImage(ui->car_img_original, carScaled(carGreyImage(payload, w, h), lw, lh));
        showImage(ui->car_img_bin, carGridImage(carScaled(carGreyImage(buf, w, h), lw, lh), w, h));
    } else {
        // Colour pictures are made from the payload directly; the second label was hidden at open
        // for this type.
        const QImage img = carRgb565Image(payload, w, h, ui->car_img_rgb565_b->isChecked());
        showImage(ui->car_img_original, carScaled(img, lw, lh));
    }
}

// A null payload only redraws from the buffer, after a poll or on a slider change while the port
// is closed.
void MainWindow::car_ccd_show(const uchar *payload)
{
    const int w = carCcdWidth;
    const int len = carFrameLength[2];
    // Nothing was latched at open, or the latched sizes no longer fit the buffer.
    if (w <= 0 || len <= 0 || carCcdBuffer.size() < 2 * len)
        return;
    uchar *buf = reinterpret_cast<uchar *>(carCcdBuffer.data());

    if (payload) {
        const CcdFrameSink sink{ui, w, carCcdCount, carCcdSelect, carCcdTrackHeight,
                                carCcdBuffer, carCcdTrack};
        sink.take(payload);
        showImage(ui->car_ccd_img, carCcdTrackPicture(carCcdTrack, w, carCcdTrackWidth));
    }

    QLabel *const maxLabels[2] = {ui->car_ccd_gray1_max, ui->car_ccd_gray2_max};
    QLabel *const minLabels[2] = {ui->car_ccd_gray1_min, ui->car_ccd_gray2_min};
    QLabel *const aveLabels[2] = {ui->car_ccd_gray1_ave, ui->car_ccd_gray2_ave};
    QLabel *const diffLabels[2] = {ui->car_ccd_maxdiff1, ui->car_ccd_maxdiff2};
    QLabel *const pictures[2] = {ui->car_ccd_img1, ui->car_ccd_img2};
    QSlider *const sliders[2] = {ui->car_ccd_val1, ui->car_ccd_val2};
    QLabel *const sliderMax[2] = {ui->car_ccd_val1_max, ui->car_ccd_val2_max};
    QLabel *const sliderText[2] = {ui->car_ccd_val1_text, ui->car_ccd_val2_text};

    const int width = carCcdImgWidth;
    const int height = carCcdImgHeight;
    for (int k = 0; k < carCcdCount && k < 2; ++k) {
        // CCD k's line is at k*w and its differences at len + k*w.
        const uchar *g = buf + k * w;
        uchar *d = buf + len + k * w;
        const int m = carCcdDiff(d, g, w);
        const CarCcdStat s = carCcdGrayStat(g, w);
        maxLabels[k]->setText(tr("最大灰度值：%1").arg(s.max));
        minLabels[k]->setText(tr("最小灰度值：%1").arg(s.min));
        aveLabels[k]->setText(tr("平均灰度值：%1").arg(s.mean));
        diffLabels[k]->setText(tr("最大差分值：%1").arg(m));

        const bool greyBasis = ui->car_ccd_gray->isChecked();
        // On the grey basis the slider is left alone; otherwise the threshold may lower it. Either
        // way the slider's maximum follows the result.
        const CarCcdThreshold t = carCcdThreshold(greyBasis, sliders[k]->value(), m, height);
        if (!greyBasis && t.slider != sliders[k]->value()) {
            sliders[k]->setValue(t.slider);
            sliderText[k]->setText(QString::number(t.slider));
        }
        sliders[k]->setMaximum(t.sliderMax);
        sliderMax[k]->setText(QString::number(t.sliderMax));
        showImage(pictures[k], carCcdPicture(g, d, w, m, width, height, t.y));
    }
    // Lets the slider and basis handlers redraw once the port is closed.
    carCcdShown = true;
}

void MainWindow::on_car_imgBox_currentIndexChanged(int index)
{
    if (index >= 0 && index < ui->car_img_stacked->count())
        ui->car_img_stacked->setCurrentIndex(index);
}

void MainWindow::on_car_thr_val_valueChanged(int)
{
    // The threshold is read at each frame.
}

void MainWindow::on_car_ccd_val1_valueChanged(int value)
{
    ui->car_ccd_val1_text->setText(QString::number(value));
    // While open, the next frame redraws; when closed, the last frame is redrawn if there is one.
    if (!carPort->isOpen() && carCcdShown)
        car_ccd_show(nullptr);
}

void MainWindow::on_car_ccd_val2_valueChanged(int value)
{
    ui->car_ccd_val2_text->setText(QString::number(value));
    if (!carPort->isOpen() && carCcdShown)
        car_ccd_show(nullptr);
}

void MainWindow::on_car_ccd_gray_toggled(bool)
{
    if (!carPort->isOpen() && carCcdShown)
        car_ccd_show(nullptr);
}

void MainWindow::on_car_ccd_img_sel_currentIndexChanged(int index)
{
    // The track held the previously selected CCD's lines, so it starts again.
    carCcdSelect = index;
    carCcdTrack.clear();
}
