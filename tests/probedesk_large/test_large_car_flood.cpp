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

// The picture stream into the large labels.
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
    checkCameraFlood(pty.masterFd());
}

PD_TEST_MAIN(TestLargeCarFlood)
#include "test_large_car_flood.moc"
