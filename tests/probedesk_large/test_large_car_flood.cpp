// The large edition's smart-car tab under a picture stream: the window stays
// live while the large labels are redrawn.
#include "testmain.h"
#include "../probedesk/car_window.h"
#include "../probedesk/test_car_flood.h"

class TestLargeCarFlood : public QObject, private CarWindow
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
        qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    }
    void init() { resetWindow(); }
    void cleanup() { dropWindow(); }

    void cameraFloodKeepsWindowLive();
};

// 1 MB/s of 80 x 60 two-level pictures into the large labels: the window
// stays live and shows the last picture once the stream ends.
void TestLargeCarFlood::cameraFloodKeepsWindowLive()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    showCarTab(0);
    ui->car_imgBox->setCurrentIndex(0);
    ui->car_img_w->setValue(80);
    ui->car_img_h->setValue(60);
    ui->car_img_color_1b->setChecked(true);
    openPort();
    const QByteArray stream = carCameraFloodStream();
    const CarFloodResult r = carFlood(pty.masterFd(), stream, 1000 * 1000, [&] {
        const QImage img = shown(ui->car_img_original);
        return !img.isNull() && img.pixel(1, 1) == qRgb(0, 0, 0);
    });
    QVERIFY2(r.drained, "the last picture is not shown");
    qInfo("camera stream: %s", r.summary.constData());
    QVERIFY2(r.longestBusyMs < boundMs(kCameraFloodBoundMs), r.summary.constData());
    const QImage img = shown(ui->car_img_original);
    QCOMPARE(img.size(), ui->car_img_original->size());
    QCOMPARE(img.pixel(img.width() - 2, 1), qRgb(255, 255, 255));
}

PD_TEST_MAIN(TestLargeCarFlood)
#include "test_large_car_flood.moc"
