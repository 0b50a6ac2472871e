// Smart-car tab: board link polling, camera pictures and linear-CCD lines.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "qextserialport.h"

#include <QPixmap>
#include <QTimer>
#include <qwt_plot.h>

#include <cstring>

namespace {

void showImage(QLabel *label, const QImage &img)
{
    if (!img.isNull())
        label->setPixmap(QPixmap::fromImage(img));
}

} // namespace

void MainWindow::car_read()
{
    if (carPort->bytesAvailable() == 0)
        return;
    // After a removal the port is closed already and nothing more is read.
    carRecvBuffer.append(carPort->readAll());

    QwtPlot *scope = ui->car_scope;
    const bool autoReplot = scope->autoReplot();
    scope->setAutoReplot(false);
    bool scopeChanged = false;
    carSplitFrames(carRecvBuffer, carFrameLength, [&](int command, const uchar *payload) {
        switch (command) {
        case 1:
            car_image_show(payload);
            break;
        case 2:
            car_ccd_show(payload);
            break;
        case 3:
            if (carWareStore.isValid()) {
                car_ware_add(payload);
                scopeChanged = true;
            }
            break;
        }
    });
    scope->setAutoReplot(autoReplot);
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
        carBinExpand(buf, payload, n / 8, ui->car_bin_b->isChecked(),
                     ui->car_img_color_1b->isChecked());
        const QImage scaled = carScaled(carGreyImage(buf, w, h), lw, lh);
        showImage(ui->car_img_original, scaled);
        showImage(ui->car_img_bin, carGridImage(scaled, w, h));
    } else if (carImgType == 1) {
        if (carImgBuffer.size() < n)
            return;
        ui->car_avr->setText(QString::number(carGrayMean(payload, n)));
        ui->car_mid->setText(QString::number(carGrayMedian(payload, n)));
        const int t = ui->car_thr_val->value();
        for (int i = 0; i < n; ++i)
            buf[i] = payload[i] > t ? 255 : 0;
        showImage(ui->car_img_original, carScaled(carGreyImage(payload, w, h), lw, lh));
        showImage(ui->car_img_bin, carGridImage(carScaled(carGreyImage(buf, w, h), lw, lh), w, h));
    } else {
        const QImage img = carRgb565Image(payload, w, h, ui->car_img_rgb565_b->isChecked());
        showImage(ui->car_img_original, carScaled(img, lw, lh));
    }
}

void MainWindow::car_ccd_show(const uchar *payload)
{
    const int w = carCcdWidth;
    const int len = carFrameLength[2];
    if (w <= 0 || len <= 0 || carCcdBuffer.size() < 2 * len)
        return;
    uchar *buf = reinterpret_cast<uchar *>(carCcdBuffer.data());

    if (payload) {
        std::memcpy(buf, payload, size_t(len));
        if (carCcdSelect >= 0 && carCcdSelect < carCcdCount) {
            if (carCcdTrack.size() >= qint64(w) * carCcdTrackHeight)
                carCcdTrack.remove(0, w);
            carCcdTrack.append(reinterpret_cast<const char *>(payload) + w * carCcdSelect, w);
            showImage(ui->car_ccd_img, carCcdTrackPicture(carCcdTrack, w, carCcdTrackWidth));
        }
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
        const uchar *g = buf + k * w;
        uchar *d = buf + len + k * w;
        const int m = carCcdDiff(d, g, w);
        const CarCcdStat s = carCcdGrayStat(g, w);
        maxLabels[k]->setText(tr("最大灰度值：%1").arg(s.max));
        minLabels[k]->setText(tr("最小灰度值：%1").arg(s.min));
        aveLabels[k]->setText(tr("平均灰度值：%1").arg(s.mean));
        diffLabels[k]->setText(tr("最大差分值：%1").arg(m));

        const bool greyBasis = ui->car_ccd_gray->isChecked();
        const CarCcdThreshold t = carCcdThreshold(greyBasis, sliders[k]->value(), m, height);
        if (!greyBasis && t.slider != sliders[k]->value()) {
            sliders[k]->setValue(t.slider);
            sliderText[k]->setText(QString::number(t.slider));
        }
        sliders[k]->setMaximum(t.sliderMax);
        sliderMax[k]->setText(QString::number(t.sliderMax));
        showImage(pictures[k], carCcdPicture(g, d, w, m, width, height, t.y));
    }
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
    carCcdSelect = index;
    carCcdTrack.clear();
}
