// The main window with a pseudo-terminal standing in for the car's board,
// shared by the smart-car tests of both editions.
#ifndef CAR_WINDOW_H
#define CAR_WINDOW_H

#include "dialoganswers.h"
#include "mainwindow.h"
#include "ptypair.h"
#include "test_car_flood.h"
#include "ui_mainwindow.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <memory>

// The picture a label shows, empty when it shows none.
inline QImage shown(QLabel *label)
{
    const QPixmap p = label->pixmap(Qt::ReturnByValue);
    return p.isNull() ? QImage() : p.toImage().convertToFormat(QImage::Format_RGB32);
}

inline QList<QwtPlotCurve *> curvesOf(QwtPlot *plot)
{
    QList<QwtPlotCurve *> out;
    for (QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotCurve))
        out << static_cast<QwtPlotCurve *>(item);
    return out;
}

class CarWindow
{
protected:
    // 1 MB/s of 80 x 60 two-level pictures from the board on the open port:
    // the window stays live and shows the last picture once the stream ends.
    void checkCameraFlood(int fd)
    {
        const QSize label = ui->car_img_original->size();
        const CarFloodResult r = carFlood(fd, carCameraFloodStream(), 1000 * 1000, [&] {
            const QImage img = shown(ui->car_img_original);
            return !img.isNull() && img.pixel(1, 1) == qRgb(0, 0, 0);
        });
        QVERIFY2(r.drained, "the last picture is not shown");
        qInfo("camera stream: %s", r.summary.constData());
        QVERIFY2(r.longestBusyMs < boundMs(kCameraFloodBoundMs), r.summary.constData());
        const QImage img = shown(ui->car_img_original);
        QCOMPARE(img.size(), label);
        QCOMPARE(img.pixel(label.width() - 2, 1), qRgb(255, 255, 255));
        QCOMPARE(shown(ui->car_img_bin).size(), label);
    }

    // Before each test: no settings file, fresh dialog answers.
    void resetWindow()
    {
        QFile::remove(QStringLiteral("soft_cfg.bin"));
        answers.reset(new DialogAnswers);
    }

    // After each test: the port closed, the window gone.
    void dropWindow()
    {
        if (w && ui->car_OpenCloseButton->text() == QStringLiteral("关闭串口"))
            ui->car_OpenCloseButton->click();
        w.reset();
        answers.reset();
        qunsetenv("PROBEDESK_EXTRA_PORTS");
    }

    // A window whose car port box has the pty chosen.
    void start(PtyPair &pty)
    {
        qputenv("PROBEDESK_EXTRA_PORTS", pty.slavePath().toLocal8Bit());
        w.reset(new MainWindow);
        ui = w->form();
        w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
        ui->car_portBox->setCurrentIndex(ui->car_portBox->findText(pty.slavePath()));
        QCOMPARE(ui->car_portBox->currentText(), pty.slavePath());
    }

    // The window shown with the smart-car tab and its page `page` current.
    void showCarTab(int page)
    {
        ui->tabWidget_main->setCurrentWidget(ui->car_tab);
        ui->car_tabWidget->setCurrentIndex(page);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    void openPort()
    {
        ui->car_OpenCloseButton->click();
        QCOMPARE(ui->car_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    }

    std::unique_ptr<DialogAnswers> answers;
    std::unique_ptr<MainWindow> w;
    Ui::MainWindow *ui = nullptr;
};

#endif
