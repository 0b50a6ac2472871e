// The smart-car tab of the large edition against a pseudo-terminal: the tab is
// set up as in the standard edition and draws into the large form's labels
// at the sizes they have when the port is opened.
#include "testmain.h"
#include "../probedesk/car_window.h"
#include "../probedesk/test_car_flood.h"
#include "../probedesk/test_car_labels.h"
#include "dialoganswers.h"
#include "mainwindow.h"
#include "ptypair.h"
#include "ui_mainwindow.h"

#include <QFile>
#include <QTimer>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>

// Slots run in declaration order on one shared window and one pty, so each test starts from the
// port and page state the previous one left. setUp must see the untouched form first, and
// ccdPageNeverShown must run before any test that shows CCD page index 1.
class TestLargeCarLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void setUp();
    void ccdPageNeverShown();
    void cameraInLargeLabels();
    void ccdInLargeLabels();
    void scopeFrames();
    void scopeOddFloats();
    void picturesKeepLabelSizes_data();
    void picturesKeepLabelSizes();

private:
    void reopen();

    // The window opens the slave path as its serial port, and the tests write frames to
    // masterFd().
    PtyPair pty;
    DialogAnswers *answers = nullptr;
    MainWindow *w = nullptr;
    Ui::MainWindow *ui = nullptr;
};

void TestLargeCarLink::initTestCase()
{
    // Removed here and again in cleanup, so each run starts without a soft_cfg.bin in the working
    // directory.
    QFile::remove(QStringLiteral("soft_cfg.bin"));
    QVERIFY(pty.open());
    // Set before MainWindow is constructed so the variable is already in place. The QCOMPARE at
    // the end confirms that the slave path then appears in car_portBox.
    qputenv("PROBEDESK_EXTRA_PORTS", pty.slavePath().toLocal8Bit());
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    answers = new DialogAnswers;
    w = new MainWindow;
    ui = w->form();
    // A stopped QTimer does not fire, so this timer cannot run during the tests once the pty port
    // is selected.
    w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
    ui->tabWidget_main->setCurrentWidget(ui->car_tab);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // findText gives -1 if the path is missing, which would clear the selection; the QCOMPARE
    // catches that case.
    ui->car_portBox->setCurrentIndex(ui->car_portBox->findText(pty.slavePath()));
    QCOMPARE(ui->car_portBox->currentText(), pty.slavePath());
}

void TestLargeCarLink::cleanupTestCase()
{
    // The open-state caption means the port is still open, so it is closed before the window goes.
    // The null check covers an initTestCase that failed before ui was set.
    if (ui && ui->car_OpenCloseButton->text() == QStringLiteral("关闭串口"))
        ui->car_OpenCloseButton->click();
    delete w;
    delete answers;
    QFile::remove(QStringLiteral("soft_cfg.bin"));
    qunsetenv("PROBEDESK_EXTRA_PORTS");
}

// Close if open, then open: everything is latched again.
void TestLargeCarLink::reopen()
{
    // When the port is open the first click closes it, and the second click opens it. The QCOMPARE
    // proves the caption swapped to the open-state text.
    if (ui->car_OpenCloseButton->text() == QStringLiteral("关闭串口"))
        ui->car_OpenCloseButton->click();
    ui->car_OpenCloseButton->click();
    QCOMPARE(ui->car_OpenCloseButton->text(), QStringLiteral("关闭串口"));
}

void TestLargeCarLink::setUp()
{
    // This runs before any port is opened. It checks three car pages, no tab_2, three image modes,
    // hidden save controls, eight type entries, eight scope curves and no recorded dialog boxes.
    QCOMPARE(ui->car_tabWidget->count(), 3);
    QVERIFY(!w->findChild<QWidget *>(QStringLiteral("tab_2")));
    QCOMPARE(ui->car_imgBox->count(), 3);
    QCOMPARE(ui->car_imgBox->itemText(2), QStringLiteral("彩色图像"));
    QVERIFY(ui->car_img_save_checkBox->isHidden());
    QVERIFY(ui->car_img_save_Edit->isHidden());
    QCOMPARE(ui->car_ware_type->count(), 8);
    QCOMPARE(ui->car_baudRateBox->currentText(), QStringLiteral("115200"));
    QCOMPARE(ui->car_OpenCloseButton->text(), QStringLiteral("打开串口"));
    QCOMPARE(ui->car_scope->itemList(QwtPlotItem::Rtti_PlotCurve).size(), 8);
    QVERIFY(answers->boxes.isEmpty());
}

// The CCD page has not been shown yet: an open still reads the sizes its
// labels have once laid out.
void TestLargeCarLink::ccdPageNeverShown()
{
    QCOMPARE(ui->car_tabWidget->currentIndex(), 0);
    // The 16-sample line matches the 16-byte payloads below.
    ui->car_ccd_line->setValue(16);
    ui->car_ccd_gray->setChecked(true); // slider labels keep their width
    reopen();
    QByteArray frames;
    // Frame i is filled with byte i, so the last frame's maximum is 39. The track picture is
    // expected to be 40 rows high, one row per frame.
    for (int i = 0; i < 40; ++i)
        frames += carFrame(2, QByteArray(16, char(i)));
    feedPty(pty.masterFd(), frames);
    QTRY_COMPARE_WITH_TIMEOUT(ui->car_ccd_gray1_max->text(), QStringLiteral("最大灰度值：39"), 10000);
    const QSize picture = shown(ui->car_ccd_img1).size();
    const QSize track = shown(ui->car_ccd_img).size();
    ui->car_OpenCloseButton->click();
    ui->car_ccd_img1->clear(); // the empty labels' layout, as at the open
    ui->car_ccd_img->clear();
    // Showing page 1 and processing events lays the labels out. The picture drawn at the open must
    // already equal that laid-out size.
    ui->car_tabWidget->setCurrentIndex(1);
    QApplication::processEvents();
    QCOMPARE(picture, ui->car_ccd_img1->size());
    // The label is taller than 40, so the 40-row track height comes from the frame count and not
    // from the label's height.
    QVERIFY(ui->car_ccd_img->height() > 40);
    QCOMPARE(track, QSize(ui->car_ccd_img->width(), 40));
    ui->car_tabWidget->setCurrentIndex(0);
    // Restores the 128-sample line used by the later CCD test.
    ui->car_ccd_line->setValue(128);
}

void TestLargeCarLink::cameraInLargeLabels()
{
    ui->car_tabWidget->setCurrentIndex(0);
    QApplication::processEvents();
    ui->car_imgBox->setCurrentIndex(1); // grey
    ui->car_img_w->setValue(80);
    ui->car_img_h->setValue(60);
    ui->car_thr_val->setValue(100);
    const QSize label = ui->car_img_original->size();
    // The label must exceed 240x180, three times the 80x60 picture each way. That way the size
    // checks below show the picture was scaled to the label.
    QVERIFY2(label.width() > 240 && label.height() > 180,
             qPrintable(QStringLiteral("%1x%2").arg(label.width()).arg(label.height())));
    reopen();

    QByteArray payload;
    // Each row is 40 bytes of 50 followed by 40 of 200. The average is (2400×50 + 2400×200) / 4800
    // = 125, and with both values equally common the expected middle value is 200. With threshold
    // 100 the dark half turns black and the bright half turns white.
    for (int i = 0; i < 80 * 60; ++i)
        payload.append(char(i % 80 < 40 ? 50 : 200)); // left half dark
    feedPty(pty.masterFd(), carFrame(1, payload));
    QTRY_VERIFY_WITH_TIMEOUT(!shown(ui->car_img_bin).isNull(), 10000);
    QCOMPARE(ui->car_avr->text(), QStringLiteral("125"));
    QCOMPARE(ui->car_mid->text(), QStringLiteral("200"));
    const QImage original = shown(ui->car_img_original);
    const QImage binary = shown(ui->car_img_bin);
    QCOMPARE(original.size(), label);
    QCOMPARE(binary.size(), label);
    // Column 1 lies in the dark half and width − 2 in the bright half after scaling.
    QCOMPARE(original.pixel(1, 1), qRgb(50, 50, 50));
    QCOMPARE(original.pixel(label.width() - 2, 1), qRgb(200, 200, 200));
    // Grid: the middle column and row lines in navy through the centre.
    QCOMPARE(binary.pixel(label.width() / 2, 1), 0xff000080u);
    QCOMPARE(binary.pixel(1, label.height() / 2), 0xff000080u);
    QCOMPARE(binary.pixel(1, 1), qRgb(0, 0, 0));
    QCOMPARE(binary.pixel(label.width() - 2, label.height() - 2), qRgb(255, 255, 255));
}

void TestLargeCarLink::ccdInLargeLabels()
{
    // Here page 1 is shown and laid out before its sizes are read. Index 1 of car_ccd_num selects
    // two CCDs, which is why car_ccd_img2 is visible after the open.
    ui->car_tabWidget->setCurrentIndex(1);
    ui->car_ccd_num->setCurrentIndex(1);
    ui->car_ccd_line->setValue(128);
    ui->car_ccd_gray->setChecked(true);
    QApplication::processEvents();
    const QSize picture = ui->car_ccd_img1->size();
    const QSize track = ui->car_ccd_img->size();
    // A height above 3 keeps rows 1 and height − 2, used below, distinct and inside the picture.
    QVERIFY(picture.width() > 0 && picture.height() > 3);
    QVERIFY(track.width() > 0 && track.height() > 0);
    reopen();
    QVERIFY(!ui->car_ccd_img2->isHidden());

    // With 128 samples per line, the first CCD gets all 255 and the second all 0. That gives
    // maximum 255 for CCD 1 and average 0 for CCD 2.
    const QByteArray lines = QByteArray(128, char(255)) + QByteArray(128, char(0));
    feedPty(pty.masterFd(), carFrame(2, lines) + carFrame(2, lines));
    // Two frames give a track two rows high, so reaching height 2 shows both frames were drawn.
    QTRY_COMPARE_WITH_TIMEOUT(shown(ui->car_ccd_img).height(), 2, 10000);
    QCOMPARE(ui->car_ccd_gray1_max->text(), QStringLiteral("最大灰度值：255"));
    QCOMPARE(ui->car_ccd_gray2_ave->text(), QStringLiteral("平均灰度值：0"));
    const QImage one = shown(ui->car_ccd_img1);
    const QImage two = shown(ui->car_ccd_img2);
    QCOMPARE(one.size(), picture);
    QCOMPARE(two.size(), picture);
    QCOMPARE(shown(ui->car_ccd_img).width(), track.width());
    // Grey 255 lies on row 1 (in the last column, which has no difference
    // curve), grey 0 on the second row from the bottom.
    QCOMPARE(one.pixel(picture.width() - 1, 1), 0xff0000ffu);
    QCOMPARE(two.pixel(3, picture.height() - 2), 0xff0000ffu);
}

void TestLargeCarLink::scopeFrames()
{
    ui->car_tabWidget->setCurrentIndex(2);
    ui->car_ware_num->setValue(2);
    ui->car_ware_type->setCurrentIndex(2); // int16_t
    reopen();
    QVERIFY(ui->car_wave3->isHidden());
    const QList<QwtPlotItem *> items = ui->car_scope->itemList(QwtPlotItem::Rtti_PlotCurve);
    auto *curve = static_cast<QwtPlotCurve *>(items[1]);
    // These are little-endian int16 pairs: a holds 1 and −1, b holds 2 and −2. Curve index 1 is
    // the second channel, so its samples are −1 and then −2.
    const QByteArray a("\x01\x00\xff\xff", 4), b("\x02\x00\xfe\xff", 4);
    feedPty(pty.masterFd(), carFrame(3, a) + carFrame(3, b));
    // The wait covers only the first sample. After the close the test expects both samples, the
    // second at x = 1 with the label showing −2.
    QTRY_COMPARE_WITH_TIMEOUT(curve->dataSize(), size_t(1), 10000);
    ui->car_OpenCloseButton->click();
    QCOMPARE(curve->dataSize(), size_t(2));
    QCOMPARE(curve->sample(1), QPointF(1, -2));
    QCOMPARE(ui->car_wave2_value->text(), QStringLiteral("-2"));
}

// Floats that are no numbers or overflow are kept and drawn without harm.
void TestLargeCarLink::scopeOddFloats()
{
    ui->car_tabWidget->setCurrentIndex(2);
    ui->car_ware_num->setValue(1);
    ui->car_ware_type->setCurrentIndex(6); // float
    reopen();
    // Each pattern goes out 2000 times in host byte order, 10000 frames in all. The last pattern
    // is expected to read as 1 on the value label.
    const quint32 odd[] = {0x7fc00000u, 0x7f800000u, 0xff800000u, 0x7f7fffffu, 0x3f800000u};
    QByteArray frames;
    for (int round = 0; round < 2000; ++round)
        for (quint32 bits : odd)
            frames += carFrame(3, QByteArray(reinterpret_cast<const char *>(&bits), 4));
    const QList<QwtPlotItem *> items = ui->car_scope->itemList(QwtPlotItem::Rtti_PlotCurve);
    auto *curve = static_cast<QwtPlotCurve *>(items[0]);
    // The curve is counted from its current size because earlier tests may have left samples on
    // it.
    const size_t before = curve->dataSize();
    feedPty(pty.masterFd(), frames);
    // As in scopeFrames, the wait stops one sample short of the frames sent.
    QTRY_COMPARE_WITH_TIMEOUT(curve->dataSize(), before + 9999, 10000);
    // With auto x-range off, six zoom-outs make the replots span many samples at once. The test
    // passes if both replots return.
    ui->car_ware_autox->setChecked(false);
    for (int i = 0; i < 6; ++i)
        ui->car_x_zoomout->click();
    ui->car_scope->replot();
    ui->car_OpenCloseButton->click();
    QCOMPARE(ui->car_wave1_value->text(), QStringLiteral("1"));
    ui->car_scope->replot();
    QApplication::processEvents();
}

void TestLargeCarLink::picturesKeepLabelSizes_data()
{
    QTest::addColumn<int>("ccds");
    QTest::newRow("one CCD") << 1;
    QTest::newRow("two CCDs") << 2;
}

// Twelve open/close cycles with pictures in the large labels keep labels and
// pictures at the first open's sizes, whether the pages are shown or not.
void TestLargeCarLink::picturesKeepLabelSizes()
{
    QFETCH(int, ccds);
    // The helper returns an empty string when no size drifted; otherwise its text becomes the
    // failure message.
    const QString drift = carPictureLabelDrift(ui, pty.masterFd(), ccds, 12);
    QVERIFY2(drift.isEmpty(), qPrintable(drift));
}

PD_TEST_MAIN(TestLargeCarLink)
#include "test_large_car_link.moc"
