// Open and close cycles of the smart-car port with a picture per cycle: the
// picture labels must keep the sizes the layout gave them, so every open
// latches the same drawing sizes. Shared by the smart-car tests of both
// editions.
#ifndef TEST_CAR_LABELS_H
#define TEST_CAR_LABELS_H

#include "test_car_flood.h"
#include "ptypair.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

// Runs `cycles` open/close cycles with one camera and one CCD frame each,
// `ccds` CCDs of 16 pixels; the tab shows the CCD page, the camera page or
// the oscilloscope page in turn. Returns the first label, or picture, whose
// size differs from the label's size at the first open; empty when none.
inline QString carPictureLabelDrift(Ui::MainWindow *ui, int fd, int ccds, int cycles)
{
    QPushButton *button = ui->car_OpenCloseButton;
    auto isOpen = [&] { return button->text() == QStringLiteral("关闭串口"); };
    if (isOpen())
        button->click();
    ui->car_ccd_num->setCurrentIndex(ccds - 1);
    ui->car_ccd_line->setValue(16);
    ui->car_ccd_gray->setChecked(true); // the threshold labels keep their width
    ui->car_imgBox->setCurrentIndex(0);
    ui->car_img_w->setValue(80);
    ui->car_img_h->setValue(60);
    // The CCD count shows or hides the second picture after the sizes are
    // read; one open without frames brings it into the layout first.
    button->click();
    button->click();

    struct Watched {
        const char *name;
        QLabel *label;
        QLabel *drawnAs; // the label whose size the picture takes
        QSize first;
    };
    // In this order a picture's drawing size is checked before the picture.
    Watched watched[] = {
        {"car_ccd_img1", ui->car_ccd_img1, ui->car_ccd_img1, {}},
        {"car_ccd_img2", ui->car_ccd_img2, ui->car_ccd_img1, {}},
        {"car_ccd_img", ui->car_ccd_img, ui->car_ccd_img, {}},
        {"car_img_original", ui->car_img_original, ui->car_img_original, {}},
        {"car_img_bin", ui->car_img_bin, ui->car_img_original, {}},
    };
    const int pages[3] = {1, 0, 2}; // CCD page shown, behind the camera page, both hidden
    auto sizeText = [](QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); };
    for (int i = 0; i < cycles; ++i) {
        ui->car_tabWidget->setCurrentIndex(pages[i % 3]);
        button->click();
        if (!isOpen())
            return QStringLiteral("cycle %1: the port did not open").arg(i);
        if (i == 0)
            for (Watched &w : watched)
                w.first = w.label->size();
        // The camera frame goes first: once the CCD frame is drawn, both are.
        feedPty(fd, carFrame(1, QByteArray(600, '\x0f'))
                        + carFrame(2, QByteArray(16 * ccds, char(i + 1))));
        const QString drawn = QStringLiteral("最大灰度值：%1").arg(i + 1);
        if (!QTest::qWaitFor([&] { return ui->car_ccd_gray1_max->text() == drawn; }, 10000))
            return QStringLiteral("cycle %1: the CCD frame was not drawn").arg(i);
        button->click();
        QApplication::processEvents(); // the layouts' next pass

        for (const Watched &w : watched) {
            if (w.label == ui->car_ccd_img2 && ccds < 2)
                continue;
            if (w.label->size() != w.first)
                return QStringLiteral("cycle %1: %2 is %3, was %4")
                    .arg(i).arg(w.name, sizeText(w.label->size()), sizeText(w.first));
            QSize want = w.drawnAs->size(); // checked before w
            if (w.label == ui->car_ccd_img)
                want.setHeight(1); // one line recorded since the open
            const QSize got = w.label->pixmap(Qt::ReturnByValue).size();
            if (got != want)
                return QStringLiteral("cycle %1: picture in %2 is %3, not %4")
                    .arg(i).arg(w.name, sizeText(got), sizeText(want));
        }
    }
    return QString();
}

#endif
