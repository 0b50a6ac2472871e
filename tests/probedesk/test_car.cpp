// The smart-car tab against a pseudo-terminal standing in for the car's
// board: set-up, open and close, camera pictures, CCD lines, oscilloscope,
// its CSV files, loss and return of the port, settings file.
#include "testmain.h"
#include "car_window.h"
#include "filesizelimit.h"
#include "messagecatcher.h"
#include "ptypair.h"
#include "smartcar/carcore.h"
#include "softcfg.h"
#include "test_car_flood.h"
#include "test_car_labels.h"
#include "testfiles.h"
#include "textcodec.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <memory>

namespace {

// Builds a byte array from small integers so payloads can be written as lists of byte values; each
// int is narrowed to char, so 0xFF and above keep only their low eight bits.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Expands a 16-bit RGB565 value to eight bits per channel: five bits red, six green, five blue.
// Example: 0xF800 gives r = 31, g = 0, b = 0, and (31 << 3) | (31 >> 2) = 248 | 7 = 255, pure red.
QRgb rgb565(quint16 v)
{
    const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    // Copying the top bits into the freed low bits sends the largest field value to 255 and zero
    // to 0; for green, 63 gives (63 << 2) | (63 >> 4) = 252 | 3 = 255.
    return qRgb((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

// A w x h picture given pixel by pixel, scaled to lw x lh (whole multiples),
// with the pixel grid when `grid` is set and the label is large enough.
QImage expected(int w, int h, int lw, int lh, const std::function<QRgb(int, int)> &src, bool grid)
{
    // Each label pixel reads source pixel (x * w / lw, y * h / lh); with lw = 10 * w, label
    // columns 0 to 9 all read source column 0, so every source pixel becomes a 10 x 10 block.
    QImage out(lw, lh, QImage::Format_RGB32);
    for (int y = 0; y < lh; ++y)
        for (int x = 0; x < lw; ++x)
            out.setPixel(x, y, src(x * w / lw, y * h / lh));
    // The grid appears only when a source pixel spans more than three label pixels both ways: for
    // 8 x 2 shown at 80 x 20, 2 * 3 = 6 < 20 and 8 * 3 = 24 < 80, so it is drawn.
    if (grid && h * 3 < lh && w * 3 < lw) {
        // Row lines go at i * lh / h in grey, except the middle one (i == h / 2), which is dark
        // blue and placed at lh / 2; for h = 2 the only line, i = 1, is the middle one, on row 10.
        for (int i = 1; i < h; ++i)
            for (int x = 0; x < lw; ++x)
                out.setPixel(x, i == h / 2 ? lh / 2 : i * lh / h,
                             i == h / 2 ? 0xff000080 : 0xff808080);
        // Column lines follow the same rule; for w = 8 and lw = 80 the grey lines are at 10, 20,
        // 30, 50, 60, 70 and the blue middle one at 40.
        for (int i = 1; i < w; ++i)
            for (int y = 0; y < lh; ++y)
                out.setPixel(i == w / 2 ? lw / 2 : i * lw / w, y,
                             i == w / 2 ? 0xff000080 : 0xff808080);
    }
    return out;
}

// Returns an empty string when the images match, else a message about the first mismatch: a size
// difference first, then the first differing pixel in row order with both colours in hex; tests
// hand it to QVERIFY2 so a failure names the spot.
QString firstDifference(const QImage &got, const QImage &want)
{
    if (got.size() != want.size())
        return QStringLiteral("size %1x%2 instead of %3x%4")
            .arg(got.width()).arg(got.height()).arg(want.width()).arg(want.height());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return QStringLiteral("pixel %1,%2: %3 instead of %4")
                    .arg(x).arg(y).arg(got.pixel(x, y), 8, 16).arg(want.pixel(x, y), 8, 16);
    return QString();
}

// The current lower and upper bound of one plot axis, as a pair QCOMPARE can match against
// qMakePair(low, high).
QPair<double, double> axis(QwtPlot *plot, int id)
{
    const QwtScaleDiv &d = plot->axisScaleDiv(id);
    return {d.lowerBound(), d.upperBound()};
}

// An allocator for the scope's sample store that never provides memory; noSampleBlock installs it,
// and cleanup hands nullptr to the same setter after every test.
double *noMemory(size_t)
{
    return nullptr;
}

} // namespace

// Private inheritance of CarWindow supplies the members w, ui and answers and the start and open
// calls used below; QObject stays first in the base list as moc requires.
class TestCar : public QObject, private CarWindow
{
    Q_OBJECT
private slots:
    // QtTest runs each private slot as a test, with init before and cleanup after each one; a slot
    // ending in _data supplies the rows its namesake reads with QFETCH.
    void init();
    void cleanup();

    void setUp();
    void openFailure_data();
    void openFailure();
    void openLatchesAndSettings();
    void cameraPictures_data();
    void cameraPictures();
    void cameraFrameLengths_data();
    void cameraFrameLengths();
    void unpackedPixelsAreBlack();
    void wideAndZeroSizedLabels();
    void ccdLines();
    void ccdFramesOfOnePoll();
    void pictureSizesOfPagesNeverShown_data();
    void pictureSizesOfPagesNeverShown();
    void scopeFrames();
    void scopeFrameLayouts_data();
    void scopeFrameLayouts();
    void scopeZoom();
    void xZoomStopsAtOneSample();
    void csvThroughWindow();
    void csvExportWriteFailure_data();
    void csvExportWriteFailure();
    void importWhileOpen();
    void unplugWithHalfFrame();
    void scanClosesVanishedPort_data();
    void scanClosesVanishedPort();
    void noSampleBlock();
    void settingsFileReachesTab();
    void picturesKeepLabelSizes_data();
    void picturesKeepLabelSizes();

private:
    // Calls the window's com_scan slot by name through the meta-object system, so a test runs one
    // port scan exactly where it wants one.
    void scan() { QMetaObject::invokeMethod(w.get(), "com_scan"); }

    // One temporary directory for the whole run, because QtTest keeps this object across all
    // slots; files from earlier tests can still be there, which is why csvExportWriteFailure
    // compares listings before and after rather than expecting an empty directory.
    QTemporaryDir dir;
};

void TestCar::init()
{
    resetWindow();
}

void TestCar::cleanup()
{
    dropWindow();
    // The allocator is reset after every test, whether or not that test replaced it.
    CarWareStore::setAllocator(nullptr);
}

void TestCar::setUp()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    // Twelve baud rates with 115200 selected; the last entry, index 11, carries 256000 as its
    // data.
    QCOMPARE(ui->car_baudRateBox->count(), 12);
    QCOMPARE(ui->car_baudRateBox->currentText(), QStringLiteral("115200"));
    QCOMPARE(ui->car_baudRateBox->itemData(11).toInt(), 256000);
    QCOMPARE(ui->car_dataBitsBox->currentText(), QStringLiteral("8"));
    QCOMPARE(ui->car_parityBox->itemText(2), QStringLiteral("偶校验"));
    QCOMPARE(ui->car_stopBitsBox->itemData(1).toInt(), 2);
    QCOMPARE(ui->car_stopBitsBox->count(), 2);
    QStringList types;
    for (int i = 0; i < ui->car_ware_type->count(); ++i) {
        types << ui->car_ware_type->itemText(i);
        // Each type entry's data must equal its position, 0 for int8_t up to 7 for double.
        QCOMPARE(ui->car_ware_type->itemData(i).toInt(), i);
    }
    QCOMPARE(types, (QStringList{"int8_t", "uint8_t", "int16_t", "uint16_t", "int32_t",
                                 "uint32_t", "float", "double"}));
    QCOMPARE(ui->car_ware_type->currentIndex(), 0);
    QStringList images;
    for (int i = 0; i < ui->car_imgBox->count(); ++i)
        images << ui->car_imgBox->itemText(i);
    QCOMPARE(images, (QStringList{"二值化图像", "灰度图像", "彩色图像"}));

    // The car tab keeps three pages, lacks the tab_2 and groupBox_28 widgets, and keeps the
    // picture-saving controls hidden.
    QCOMPARE(ui->car_tabWidget->count(), 3);
    QVERIFY(!w->findChild<QWidget *>(QStringLiteral("tab_2")));
    QVERIFY(!w->findChild<QWidget *>(QStringLiteral("groupBox_28")));
    QVERIFY(ui->car_img_save_checkBox->isHidden());
    QVERIFY(ui->car_img_save_Edit->isHidden());
    QCOMPARE(ui->car_OpenCloseButton->text(), QStringLiteral("打开串口"));
    // One CCD and eight channels until the first open.
    QVERIFY(ui->car_ccd_img2->isHidden());
    QVERIFY(ui->car_ccd_maxdiff2->isHidden());
    QVERIFY(!ui->car_wave8->isHidden());
    QVERIFY(!ui->car_wave8_value->isHidden());

    // Default scope: only the right y axis is drawn, x spans 0 to 300 samples, both y axes 0 to
    // 1000, and the plot redraws on each change.
    QwtPlot *plot = ui->car_scope;
    QVERIFY(!plot->axisEnabled(QwtPlot::xBottom));
    QVERIFY(!plot->axisEnabled(QwtPlot::yLeft));
    QVERIFY(plot->axisEnabled(QwtPlot::yRight));
    QCOMPARE(axis(plot, QwtPlot::xBottom), qMakePair(0.0, 300.0));
    QCOMPARE(axis(plot, QwtPlot::yRight), qMakePair(0.0, 1000.0));
    QCOMPARE(axis(plot, QwtPlot::yLeft), qMakePair(0.0, 1000.0));
    QVERIFY(plot->autoReplot());
    // Eight curves, one per channel, each with a fixed pen colour, empty and antialiased before
    // any frame.
    const QList<QwtPlotCurve *> curves = curvesOf(plot);
    QCOMPARE(curves.size(), 8);
    const QColor colours[8] = {{255, 0, 0},   {0, 85, 255},    {100, 100, 0}, {0, 170, 0},
                               {255, 0, 127}, {255, 178, 248}, {170, 255, 0}, {255, 170, 0}};
    for (int j = 0; j < 8; ++j) {
        QCOMPARE(curves[j]->pen().color(), colours[j]);
        QCOMPARE(curves[j]->dataSize(), size_t(0));
        QVERIFY(curves[j]->testRenderHint(QwtPlotItem::RenderAntialiased));
    }
    QVERIFY(answers->boxes.isEmpty());
}

void TestCar::openFailure_data()
{
    // named: whether the port box holds a name; quiet: the state of car_iserror_check; text: the
    // expected box text, empty for no box.
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("text");
    const QString reasons = "打开端口失败，可能的原因：\n1.端口不存在;\n2.端口被占用;\n3.端口已卸载";
    QTest::newRow("named, quiet") << true << true << QString();
    QTest::newRow("named, reported") << true << false << reasons;
    // Without a port name a box appears even with the quiet option, and its text is shorter than
    // for a named port.
    QTest::newRow("no name, quiet box still shown") << false << true << "打开端口失败：\n端口不存在;";
    QTest::newRow("no name, reported") << false << false << "打开端口失败：\n端口不存在;";
}

void TestCar::openFailure()
{
    QFETCH(bool, named);
    QFETCH(bool, quiet);
    QFETCH(QString, text);
    // An empty extra-port list keeps earlier ptys out of the new window, so the port box holds
    // only what this test adds.
    qputenv("PROBEDESK_EXTRA_PORTS", QByteArray());
    // A fresh window whose port box can be cleared; ui must be fetched again from it.
    w.reset(new MainWindow);
    ui = w->form();
    ui->car_portBox->clear();
    if (named)
        ui->car_portBox->addItem(dir.filePath(QStringLiteral("ttyGone")));
    ui->car_iserror_check->setChecked(quiet);
    ui->car_OpenCloseButton->click();
    // After the failure the button keeps its open label, the port box stays usable and the read
    // timer is not running.
    QCOMPARE(ui->car_OpenCloseButton->text(), QStringLiteral("打开串口"));
    QVERIFY(ui->car_portBox->isEnabled());
    QVERIFY(!w->findChild<QTimer *>(QStringLiteral("carReadTimer"))->isActive());
    if (text.isEmpty()) {
        QVERIFY(answers->boxes.isEmpty());
    } else {
        QCOMPARE(answers->boxes.size(), 1);
        QCOMPARE(answers->boxes[0].title, QStringLiteral("出错啦！"));
        QCOMPARE(answers->boxes[0].text, text);
        QCOMPARE(answers->boxes[0].icon, QMessageBox::Information);
        QVERIFY(answers->boxes[0].parent == w.get());
    }
}

void TestCar::openLatchesAndSettings()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    // Every serial setting differs from its default, so the pty's line settings prove the chosen
    // values reach the port at open; parity index 1 reads back as 1.
    ui->car_baudRateBox->setCurrentText(QStringLiteral("9600"));
    ui->car_dataBitsBox->setCurrentText(QStringLiteral("6"));
    ui->car_parityBox->setCurrentIndex(1);
    ui->car_stopBitsBox->setCurrentText(QStringLiteral("2"));
    ui->car_ccd_num->setCurrentIndex(1);
    ui->car_ware_num->setValue(3);
    openPort();
    QCOMPARE(pty.baudRate(), 9600);
    QCOMPARE(pty.dataBits(), 6);
    QCOMPARE(pty.parity(), 1);
    QCOMPARE(pty.stopBits(), 2);

    // Port, picture, CCD count and channel settings are frozen while open; the CCD line and the
    // threshold stay adjustable.
    QWidget *const locked[] = {ui->car_portBox, ui->car_baudRateBox, ui->car_imgBox,
                               ui->car_img_w,   ui->car_bin_b,       ui->car_img_rgb565_b,
                               ui->car_ccd_num, ui->car_ware_num,    ui->car_ware_type};
    for (QWidget *x : locked)
        QVERIFY2(!x->isEnabled(), qPrintable(x->objectName()));
    QVERIFY(ui->car_ccd_line->isEnabled());
    QVERIFY(ui->car_thr_val->isEnabled());
    // With two CCDs and three channels latched at open, the second CCD picture appears, channel 4
    // and its check box hide, and the CCD selector offers two entries.
    QVERIFY(!ui->car_ccd_img2->isHidden());
    QVERIFY(!ui->car_wave3->isHidden());
    QVERIFY(ui->car_wave4->isHidden());
    QVERIFY(ui->car_wave4_chk->isHidden());
    QCOMPARE(ui->car_ccd_img_sel->count(), 2);
    QCOMPARE(ui->car_ccd_img_sel->itemText(1), QStringLiteral("2"));
    QVERIFY(w->findChild<QTimer *>(QStringLiteral("carReadTimer"))->isActive());

    // Closing re-enables every frozen widget and stops the read timer.
    ui->car_OpenCloseButton->click();
    QCOMPARE(ui->car_OpenCloseButton->text(), QStringLiteral("打开串口"));
    for (QWidget *x : locked)
        QVERIFY(x->isEnabled());
    QVERIFY(!w->findChild<QTimer *>(QStringLiteral("carReadTimer"))->isActive());
    QVERIFY(answers->boxes.isEmpty());
}

void TestCar::cameraPictures_data()
{
    QTest::addColumn<int>("kind");       // car_imgBox index
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("option"); // radio button to check, or threshold
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QList<QRgb>>("pixels"); // the picture as received
    QTest::addColumn<QList<QRgb>>("binary"); // the two-level picture (empty: hidden)

    const QRgb k = qRgb(0, 0, 0), o = qRgb(255, 255, 255);
    // 0x80 then 0x01 read high bit first are 1000 0000 0000 0001, so with 1 bits black pixels 0
    // and 15 are black and the rest white.
    const QList<QRgb> highFirst = {k, o, o, o, o, o, o, o, o, o, o, o, o, o, o, k};
    QTest::newRow("two-level, high first, 1 black")
        << 0 << QSize(8, 2) << "car_img_color_1b" << bytesOf({0x80, 0x01}) << highFirst
        << highFirst;
    // Read low bit first, 0x80 gives 0000 0001 and 0x01 gives 1000 0000; with 0 bits black only
    // pixels 7 and 8 are white.
    QList<QRgb> lowFirst = {k, k, k, k, k, k, k, o, o, k, k, k, k, k, k, k};
    QTest::newRow("two-level, low first, 0 black")
        << 0 << QSize(8, 2) << "car_bin_l car_img_color_0b" << bytesOf({0x80, 0x01}) << lowFirst
        << lowFirst;
    auto g = [](int v) { return qRgb(v, v, v); };
    // A grey pixel turns white only above the threshold: with 25, the 10 and 20 go black and 30
    // and 40 white; the next row sets 30, and the pixel equal to it stays black.
    QTest::newRow("grey, threshold 25")
        << 1 << QSize(4, 1) << "25" << bytesOf({10, 20, 30, 40})
        << QList<QRgb>{g(10), g(20), g(30), g(40)} << QList<QRgb>{k, k, o, o};
    QTest::newRow("grey, pixel equal to threshold")
        << 1 << QSize(4, 1) << "30" << bytesOf({10, 20, 30, 40})
        << QList<QRgb>{g(10), g(20), g(30), g(40)} << QList<QRgb>{k, k, k, o};
    // Bytes 00 F8 1F 00 read little end first are 0xF800 and 0x001F, pure red and pure blue; big
    // end first the same bytes give 0x00F8 and 0x1F00. Colour pictures have no two-level picture,
    // so binary is empty.
    QTest::newRow("colour, little end")
        << 2 << QSize(2, 1) << "car_img_rgb565_l" << bytesOf({0x00, 0xF8, 0x1F, 0x00})
        << QList<QRgb>{rgb565(0xF800), rgb565(0x001F)} << QList<QRgb>{};
    QTest::newRow("colour, big end")
        << 2 << QSize(2, 1) << "car_img_rgb565_b" << bytesOf({0x00, 0xF8, 0x1F, 0x00})
        << QList<QRgb>{rgb565(0x00F8), rgb565(0x1F00)} << QList<QRgb>{};
}

void TestCar::cameraPictures()
{
    QFETCH(int, kind);
    QFETCH(QSize, size);
    QFETCH(QString, option);
    QFETCH(QByteArray, payload);
    QFETCH(QList<QRgb>, pixels);
    QFETCH(QList<QRgb>, binary);
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    const int wd = size.width(), ht = size.height();
    ui->car_imgBox->setCurrentIndex(kind);
    QCOMPARE(ui->car_img_stacked->currentIndex(), kind);
    ui->car_img_w->setValue(wd);
    ui->car_img_h->setValue(ht);
    // The label is ten times the picture each way, so expected() below scales every pixel to a 10
    // x 10 block.
    ui->car_img_original->resize(wd * 10, ht * 10);
    // Each space-separated word names a radio button to check; a word with no such button is taken
    // as the grey threshold, so "25" sets car_thr_val to 25.
    for (const QString &name : option.split(QLatin1Char(' '))) {
        if (auto *radio = w->findChild<QRadioButton *>(name))
            radio->setChecked(true);
        else
            ui->car_thr_val->setValue(name.toInt());
    }
    openPort();
    // The two-level label is hidden exactly when the row expects no two-level picture.
    QCOMPARE(ui->car_img_bin->isHidden(), binary.isEmpty());

    // The frame arrives in two pieces.
    const QByteArray f = carFrame(1, payload);
    // Only the first three bytes of the frame go out; 30 ms later nothing may be shown, and the
    // remaining bytes must still complete the picture, so a partial frame is kept and neither
    // drawn nor dropped.
    feedPty(pty.masterFd(), f.left(3));
    QTest::qWait(30);
    QVERIFY(shown(ui->car_img_original).isNull());
    feedPty(pty.masterFd(), f.mid(3));
    QTRY_VERIFY_WITH_TIMEOUT(!shown(ui->car_img_original).isNull(), 10000);

    // The received picture is compared without a grid.
    const QString diff = firstDifference(
        shown(ui->car_img_original),
        expected(wd, ht, wd * 10, ht * 10, [&](int x, int y) { return pixels[y * wd + x]; }, false));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    if (!binary.isEmpty()) {
        // The two-level picture is compared with the pixel grid, since 10 times the size passes
        // expected()'s size test.
        const QString d2 = firstDifference(
            shown(ui->car_img_bin),
            expected(wd, ht, wd * 10, ht * 10, [&](int x, int y) { return binary[y * wd + x]; },
                     true));
        QVERIFY2(d2.isEmpty(), qPrintable(d2));
    } else {
        QVERIFY(shown(ui->car_img_bin).isNull());
    }
    // For the grey row the average is (10 + 20 + 30 + 40) / 4 = 25, and 30 is the third of the
    // four sorted values.
    if (kind == 1) {
        QCOMPARE(ui->car_avr->text(), QStringLiteral("25"));
        QCOMPARE(ui->car_mid->text(), QStringLiteral("30"));
    }
}

void TestCar::cameraFrameLengths_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("payload");
    // Two-level pixels take one bit each with no partial last byte: 81 * 3 = 243 pixels make 243 /
    // 8 = 30 bytes, and 2 * 2 = 4 pixels make 0, an empty payload. Grey uses one byte a pixel, 15
    // for 5 x 3; colour two, 3 * 2 * 2 = 12.
    QTest::newRow("two-level 81 x 3: 243 / 8 bytes") << 0 << QSize(81, 3) << 30;
    QTest::newRow("two-level 2 x 2: no payload") << 0 << QSize(2, 2) << 0;
    QTest::newRow("grey 5 x 3") << 1 << QSize(5, 3) << 15;
    QTest::newRow("colour 3 x 2") << 2 << QSize(3, 2) << 12;
}

// The payload length follows the picture settings latched at open; a frame
// of that length shows a picture, also behind a false header.
void TestCar::cameraFrameLengths()
{
    QFETCH(int, kind);
    QFETCH(QSize, size);
    QFETCH(int, payload);
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    ui->car_imgBox->setCurrentIndex(kind);
    ui->car_img_w->setValue(size.width());
    ui->car_img_h->setValue(size.height());
    ui->car_img_original->resize(size * 4);
    openPort();
    // Three bytes ahead of the real frame form no frame of their own; the picture must still
    // appear, so reading resynchronises on the real header behind them.
    feedPty(pty.masterFd(), bytesOf({0x05, 0x01, 0xFE}) + carFrame(1, QByteArray(payload, '\xff')));
    QTRY_VERIFY_WITH_TIMEOUT(!shown(ui->car_img_original).isNull(), 10000);
    // The picture fills its label, four times the set size.
    QCOMPARE(shown(ui->car_img_original).size(), size * 4);
}

// A 3 x 3 two-level picture has one payload byte; its ninth pixel is black.
void TestCar::unpackedPixelsAreBlack()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    ui->car_img_w->setValue(3);
    ui->car_img_h->setValue(3);
    // At 30 x 30 each of the nine pixels is a 10 x 10 block: (5, 5) lies in pixel 0, (15, 25) in
    // pixel 7, the last one the byte covers, and (25, 25) in pixel 8, which no bit covers.
    ui->car_img_original->resize(30, 30);
    ui->car_img_color_0b->setChecked(true); // 1 bits white
    openPort();
    feedPty(pty.masterFd(), carFrame(1, bytesOf({0xFF})));
    QTRY_VERIFY_WITH_TIMEOUT(!shown(ui->car_img_original).isNull(), 10000);
    const QImage img = shown(ui->car_img_original);
    QCOMPARE(img.pixel(5, 5), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(15, 25), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(25, 25), qRgb(0, 0, 0));
}

// 81-pixel rows are not skewed; labels of no size show nothing.
void TestCar::wideAndZeroSizedLabels()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    const int wd = 81, ht = 3;
    ui->car_imgBox->setCurrentIndex(2);
    ui->car_img_w->setValue(wd);
    ui->car_img_h->setValue(ht);
    ui->car_img_original->resize(wd * 2, ht * 2);
    openPort();
    QByteArray payload;
    for (int i = 0; i < wd * ht; ++i) {
        // Pixel i gets i * 797 kept to 16 bits, sent low byte first; the expected picture computes
        // the same values, and rows of 81 pixels would show any skew.
        const quint16 v = quint16(i * 797);
        payload.append(char(v & 0xff)).append(char(v >> 8));
    }
    feedPty(pty.masterFd(), carFrame(1, payload));
    QTRY_VERIFY_WITH_TIMEOUT(!shown(ui->car_img_original).isNull(), 10000);
    const QString diff = firstDifference(
        shown(ui->car_img_original),
        expected(wd, ht, wd * 2, ht * 2,
                 [&](int x, int y) { return rgb565(quint16((y * wd + x) * 797)); }, false));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // Reopen with a label of no size: frames pass, nothing is drawn.
    ui->car_OpenCloseButton->click();
    // Clearing the label removes the old picture, so the later isNull check can only pass if
    // nothing new is drawn.
    ui->car_img_original->clear();
    // Grey mode for the reopen: the camera payload is 81 * 3 = 243 bytes.
    ui->car_imgBox->setCurrentIndex(1);
    ui->car_img_original->resize(0, 0);
    openPort();
    // Waiting for the CCD maximum of 0x20 = 32 makes sure the camera frame ahead of it was read;
    // its average 0x10 = 16 is shown while the zero-sized label stays empty.
    feedPty(pty.masterFd(), carFrame(1, QByteArray(wd * ht, '\x10')) + carFrame(2, QByteArray(128, '\x20')));
    QTRY_COMPARE_WITH_TIMEOUT(ui->car_ccd_gray1_max->text(), QStringLiteral("最大灰度值：32"), 10000);
    QCOMPARE(ui->car_avr->text(), QStringLiteral("16"));
    QVERIFY(shown(ui->car_img_original).isNull());
}

void TestCar::ccdLines()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    // Two CCDs with four-point lines; the 8 x 20 label gives two columns per point, and the 8 x 3
    // track label holds three lines.
    ui->car_ccd_num->setCurrentIndex(1);
    ui->car_ccd_line->setValue(4);
    ui->car_ccd_img1->resize(8, 20);
    ui->car_ccd_img->resize(8, 3);
    ui->car_ccd_val1->setValue(128);
    ui->car_ccd_val2->setValue(128);
    QVERIFY(!ui->car_ccd_gray->isChecked()); // difference basis
    openPort();

    const QByteArray line1 = bytesOf({10, 20, 200, 200});
    const QByteArray line2 = bytesOf({0, 0, 0, 0});
    // One CCD frame carries both lines, CCD 1 first.
    feedPty(pty.masterFd(), carFrame(2, line1 + line2));
    QTRY_COMPARE_WITH_TIMEOUT(ui->car_ccd_maxdiff1->text(), QStringLiteral("最大差分值：180"), 10000);
    QCOMPARE(ui->car_ccd_gray1_max->text(), QStringLiteral("最大灰度值：200"));
    QCOMPARE(ui->car_ccd_gray1_min->text(), QStringLiteral("最小灰度值：10"));
    QCOMPARE(ui->car_ccd_gray1_ave->text(), QStringLiteral("平均灰度值：107"));
    QCOMPARE(ui->car_ccd_maxdiff2->text(), QStringLiteral("最大差分值：0"));
    QCOMPARE(ui->car_ccd_val1->value(), 128);
    QCOMPARE(ui->car_ccd_val1->maximum(), 180);
    QCOMPARE(ui->car_ccd_val1_max->text(), QStringLiteral("180"));
    QCOMPARE(ui->car_ccd_val2->value(), 0);
    QCOMPARE(ui->car_ccd_val2_text->text(), QStringLiteral("0"));

    // The picture: grey columns, blue grey curve, pink difference curve, red threshold.
    QImage pic = shown(ui->car_ccd_img1);
    QCOMPARE(pic.size(), QSize(8, 20));
    // Grey curve rows, 20 - 20 * v / 255: 10 gives 20, 20 gives 19, 200 gives 20 - 15 = 5.
    const int greyY[4] = {20 - 20 * 10 / 255, 20 - 20 * 20 / 255, 20 - 20 * 200 / 255,
                          20 - 20 * 200 / 255};
    // Difference rows scale by the largest difference, 180: 10 gives 20 - 1 = 19, 180 gives 0, and
    // the last two points sit at 20.
    const int diffY[4] = {20 - 10 * 20 / 180, 20 - 180 * 20 / 180, 20, 20};
    // Threshold row 20 - 2560 / 180 = 20 - 14 = 6.
    const int thresholdY = 20 - 20 * 128 / 180;
    for (int x = 0; x < 8; ++x) {
        const int i = x / 2;
        const int v = uchar(line1[i]);
        for (int y = 0; y < 20; ++y) {
            QRgb want = qRgb(v, v, v);
            // The red threshold row wins over both curves and the pink difference curve over the
            // blue grey curve; curve rows are clamped to 1..18, so row 0 draws at 1 and row 20 at
            // 18, and column 7 shows no difference curve.
            if (y == thresholdY)
                want = 0xffff0000;
            else if (x < 7 && y == qBound(1, diffY[i], 18))
                want = 0xffff007f;
            else if (y == qBound(1, greyY[i], 18))
                want = 0xff0000ff;
            QVERIFY2(pic.pixel(x, y) == want, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
    // Second CCD: no difference, so curve and threshold lie on row 1.
    QCOMPARE(shown(ui->car_ccd_img2).pixel(3, 1), 0xffff0000u);

    // Track record of CCD 2: emptied by the switch, scrolls after three lines.
    ui->car_ccd_img_sel->setCurrentIndex(1);
    // After the switch to CCD 2, four frames whose second line is flat at 10, 20, 30 and 40.
    for (int n = 1; n <= 4; ++n)
        feedPty(pty.masterFd(), carFrame(2, line1 + QByteArray(4, char(n * 10))));
    // Reads the bottom row once the track has three rows and 0 before then, so the wait ends only
    // when the newest line, 40, sits at the bottom.
    auto newest = [&] {
        const QImage t = shown(ui->car_ccd_img);
        return t.height() == 3 ? t.pixel(0, 2) : 0u;
    };
    QTRY_COMPARE_WITH_TIMEOUT(newest(), qRgb(40, 40, 40), 10000);
    const QImage track = shown(ui->car_ccd_img);
    // Three rows kept: the line of 10 has scrolled out, 20 is on top and 30 in the middle.
    QCOMPARE(track.size(), QSize(8, 3));
    QCOMPARE(track.pixel(7, 0), qRgb(20, 20, 20));
    QCOMPARE(track.pixel(0, 1), qRgb(30, 30, 30));

    // Closed: a slider above the largest difference is lowered at the redraw.
    ui->car_OpenCloseButton->click();
    // With the port closed, the slider range goes back to 255 and its value to 200; the redraw is
    // expected to pull it down to 144 while the maximum label stays 180.
    ui->car_ccd_val1->setMaximum(255);
    ui->car_ccd_val1->setValue(200);
    QCOMPARE(ui->car_ccd_val1->value(), 144);
    QCOMPARE(ui->car_ccd_val1_text->text(), QStringLiteral("144"));
    QCOMPARE(ui->car_ccd_val1_max->text(), QStringLiteral("180"));
    // On the grey basis the range returns to 255, and the threshold row becomes 20 - 20 * 144 /
    // 255 = 20 - 11 = 9.
    ui->car_ccd_gray->setChecked(true);
    QCOMPARE(ui->car_ccd_val1->maximum(), 255);
    QCOMPARE(ui->car_ccd_val1_max->text(), QStringLiteral("255"));
    pic = shown(ui->car_ccd_img1);
    QCOMPARE(pic.pixel(0, 20 - 20 * 144 / 255), 0xffff0000u);

    // An open without CCD frames leaves black lines to redraw, not old ones.
    openPort();
    // An open and close with no CCD frame between; the slider change then redraws, and the
    // statistics must read 0 and the picture black, not the earlier lines.
    ui->car_OpenCloseButton->click();
    ui->car_ccd_val1->setValue(100);
    QCOMPARE(ui->car_ccd_gray1_max->text(), QStringLiteral("最大灰度值：0"));
    QCOMPARE(ui->car_ccd_gray1_ave->text(), QStringLiteral("平均灰度值：0"));
    QCOMPARE(shown(ui->car_ccd_img1).pixel(7, 10), qRgb(0, 0, 0));
}

// Frames arriving together are drawn once, from the last one; each line is
// still recorded and each frame's difference still lowers the threshold.
void TestCar::ccdFramesOfOnePoll()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    ui->car_ccd_line->setValue(4);
    ui->car_ccd_img1->resize(8, 20);
    // A ten-row track holds all seven lines without scrolling.
    ui->car_ccd_img->resize(8, 10);
    ui->car_ccd_val1->setValue(128);
    openPort();
    QByteArray frames;
    frames += carFrame(2, bytesOf({0, 100, 100, 100})); // largest difference 100: 128 -> 80
    for (int n = 1; n <= 6; ++n)
        frames += carFrame(2, bytesOf({n * 10, n * 10, n * 10, 200})); // differences above 80
    // One write puts all seven frames into the pty together, so they can be read in one poll.
    QVERIFY(::write(pty.masterFd(), frames.constData(), size_t(frames.size())) == frames.size());
    // Seven rows: every frame is recorded in the track even though only the last is drawn.
    QTRY_COMPARE_WITH_TIMEOUT(shown(ui->car_ccd_img).height(), 7, 10000);
    // The differences of the later frames, 200 - n * 10 = 190 down to 140, stay above 80, so the
    // value set by the first frame remains; the last frame, 60, 60, 60, 200, sets the maximum 140
    // and the minimum 60.
    QCOMPARE(ui->car_ccd_val1->value(), 80);
    QCOMPARE(ui->car_ccd_val1_text->text(), QStringLiteral("80"));
    QCOMPARE(ui->car_ccd_val1->maximum(), 140);
    QCOMPARE(ui->car_ccd_maxdiff1->text(), QStringLiteral("最大差分值：140"));
    QCOMPARE(ui->car_ccd_gray1_min->text(), QStringLiteral("最小灰度值：60"));
    const QImage track = shown(ui->car_ccd_img);
    // Row 0 holds the first frame's first point, 0, rows 1 to 6 the later frames; row 10 of the
    // main picture shows the last frame's grey, 60.
    QCOMPARE(track.pixel(0, 0), qRgb(0, 0, 0));
    for (int n = 1; n <= 6; ++n)
        QCOMPARE(track.pixel(0, n), qRgb(n * 10, n * 10, n * 10));
    QCOMPARE(shown(ui->car_ccd_img1).pixel(0, 10), qRgb(60, 60, 60));
}

void TestCar::pictureSizesOfPagesNeverShown_data()
{
    QTest::addColumn<int>("page"); // shown when the port opens
    QTest::newRow("CCD page never shown") << 0;
    QTest::newRow("camera and CCD pages never shown") << 2;
}

// The port is opened before the pages with the pictures were ever shown:
// the pictures and the track record still take the labels' laid-out sizes.
void TestCar::pictureSizesOfPagesNeverShown()
{
    QFETCH(int, page);
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    showCarTab(page);
    ui->car_ccd_line->setValue(16);
    ui->car_ccd_gray->setChecked(true); // slider labels keep their width
    openPort();
    // One 600-byte camera frame and forty 16-point CCD lines, each flat at 0 to 39; a shown
    // maximum of 39 means the last line has been read.
    QByteArray frames = carFrame(1, QByteArray(600, '\x0f'));
    for (int i = 0; i < 40; ++i)
        frames += carFrame(2, QByteArray(16, char(i)));
    feedPty(pty.masterFd(), frames);
    QTRY_COMPARE_WITH_TIMEOUT(ui->car_ccd_gray1_max->text(), QStringLiteral("最大灰度值：39"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!shown(ui->car_img_original).isNull(), 10000);

    // Sizes of the pictures drawn before their pages were ever shown.
    const QSize ccd = shown(ui->car_ccd_img1).size();
    const QImage track = shown(ui->car_ccd_img);
    const QSize camera = shown(ui->car_img_original).size();
    const QSize binary = shown(ui->car_img_bin).size();
    // The sizes the empty labels take when their pages are shown.
    QLabel *const labels[] = {ui->car_ccd_img1, ui->car_ccd_img, ui->car_img_original,
                              ui->car_img_bin};
    // Both pictures must be wider than 100 pixels, which a never-laid-out label would not give.
    QVERIFY(camera.width() > 100 && ccd.width() > 100);
    for (QLabel *l : labels)
        l->clear();
    ui->car_tabWidget->setCurrentIndex(1);
    QApplication::processEvents();
    // Only after the labels are cleared does showing the pages let the layout size them without
    // pictures; those sizes are what the earlier pictures must match.
    QCOMPARE(ccd, ui->car_ccd_img1->size());
    QVERIFY(ui->car_ccd_img->height() > 40);
    // The track has one row per CCD frame, 40, and the label's width; the label is taller than 40
    // rows, so none were cut to fit.
    QCOMPARE(track.size(), QSize(ui->car_ccd_img->width(), 40));
    ui->car_tabWidget->setCurrentIndex(0);
    QApplication::processEvents();
    QCOMPARE(camera, ui->car_img_original->size());
    QCOMPARE(binary, camera); // both drawn at the size of the first
}

void TestCar::scopeFrames()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    ui->car_ware_num->setValue(2);
    // For uint16_t the y axis runs 0 to 4000.
    ui->car_ware_type->setCurrentIndex(3); // uint16_t
    QCOMPARE(axis(ui->car_scope, QwtPlot::yRight), qMakePair(0.0, 4000.0));
    openPort();
    QList<QwtPlotCurve *> curves = curvesOf(ui->car_scope);

    // Curves are bound before the count advances: two frames show one sample.
    feedPty(pty.masterFd(), carFrame(3, bytesOf({1, 0, 0, 0})) + carFrame(3, bytesOf({0x34, 0x12, 0xFF, 0xFF})));
    // After two frames the curve has only the first frame's 1 at x = 0, while a scan shows the
    // second frame in the boxes: 0x1234 = 4660 and 0xFFFF = 65535.
    QTRY_COMPARE_WITH_TIMEOUT(curves[0]->dataSize(), size_t(1), 10000);
    QCOMPARE(curves[0]->sample(0), QPointF(0, 1));
    scan();
    QCOMPARE(ui->car_wave1_value->text(), QStringLiteral("4660"));
    QCOMPARE(ui->car_wave2_value->text(), QStringLiteral("65535"));

    QByteArray many;
    // Frames for i = 2 to 999 put i in channel 1 and 0 in channel 2.
    for (int i = 2; i < 1000; ++i)
        many += carFrame(3, bytesOf({i & 0xff, i >> 8, 0, 0}));
    feedPty(pty.masterFd(), many);
    // With 1000 frames sent the curve has 999 samples, the last at x = 998; x keeps its 300-sample
    // span and follows, 699 to 999. Channel 3 is not in use and stays empty.
    QTRY_COMPARE_WITH_TIMEOUT(curves[0]->dataSize(), size_t(999), 10000);
    QCOMPARE(curves[0]->sample(998), QPointF(998, 998));
    QCOMPARE(curves[2]->dataSize(), size_t(0));
    QCOMPARE(axis(ui->car_scope, QwtPlot::xBottom), qMakePair(699.0, 999.0));

    // A hidden channel still records.
    ui->car_wave2_chk->setChecked(false);
    // Unchecking empties the curve but not the record: checking it again shows all 1000 samples.
    QCOMPARE(curves[1]->dataSize(), size_t(0));
    ui->car_wave2_chk->setChecked(true); // the toggle shows the newest sample too
    QCOMPARE(curves[1]->dataSize(), size_t(1000));

    // Closing puts the held sample, 999, on channel 1 as well, moving x to 700..1000.
    ui->car_OpenCloseButton->click();
    QCOMPARE(curves[0]->dataSize(), size_t(1000));
    QCOMPARE(axis(ui->car_scope, QwtPlot::xBottom), qMakePair(700.0, 1000.0));
    QCOMPARE(ui->car_wave1_value->text(), QStringLiteral("999"));
    QCOMPARE(ui->car_wave2_value->text(), QStringLiteral("0"));

    // Samples of the next connection continue x.
    openPort();
    // After reopening, the first new sample lands at x = 1000 rather than 0.
    feedPty(pty.masterFd(), carFrame(3, bytesOf({7, 0, 7, 0})) + carFrame(3, bytesOf({8, 0, 8, 0})));
    QTRY_COMPARE_WITH_TIMEOUT(curves[0]->dataSize(), size_t(1001), 10000);
    QCOMPARE(curves[0]->sample(1000), QPointF(1000, 7));

    // Clear, then a sample with the x shown last still updates the boxes.
    ui->car_ware_clear->click();
    // After the clear, with auto-x off, 1002 frames leave 1001 samples on the curve and one held;
    // a scan still shows the newest 5 and 6, and x reads 701 to 1001.
    QCOMPARE(curves[0]->dataSize(), size_t(0));
    ui->car_ware_autox->setChecked(false);
    QByteArray again;
    for (int i = 0; i < 1002; ++i)
        again += carFrame(3, bytesOf({5, 0, 6, 0}));
    feedPty(pty.masterFd(), again);
    QTRY_COMPARE_WITH_TIMEOUT(curves[0]->dataSize(), size_t(1001), 10000);
    scan();
    QCOMPARE(ui->car_wave1_value->text(), QStringLiteral("5"));
    QCOMPARE(ui->car_wave2_value->text(), QStringLiteral("6"));
    QCOMPARE(axis(ui->car_scope, QwtPlot::xBottom), qMakePair(701.0, 1001.0));
}

void TestCar::scopeFrameLayouts_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("last"); // little-endian sample of the last channel
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Copies n bytes of a value, as this machine stores it, into a byte array.
    auto le = [](const void *p, int n) { return QByteArray(static_cast<const char *>(p), n); };
    const qint8 i8 = -3;
    const qint32 i32 = -100000;
    const quint32 u32 = 4294967295u;
    const float f = 1234567.0f;
    const double d = 0.1;
    // The type column is the car_ware_type index: 0 int8_t, 4 int32_t, 5 uint32_t, 6 float, 7
    // double; float text has six significant digits, so 1234567 reads 1.23457e+06.
    QTest::newRow("1 x int8_t: 1 byte") << 1 << 0 << le(&i8, 1) << -3.0 << "-3";
    QTest::newRow("3 x float: 12 bytes") << 3 << 6 << le(&f, 4) << 1234567.0 << "1.23457e+06";
    QTest::newRow("4 x int32_t: 16 bytes") << 4 << 4 << le(&i32, 4) << -100000.0 << "-100000";
    QTest::newRow("2 x uint32_t: 8 bytes") << 2 << 5 << le(&u32, 4) << 4294967295.0
                                            << "4294967295";
    QTest::newRow("8 x double: 64 bytes") << 8 << 7 << le(&d, 8) << 0.1 << "0.1";
}

// The payload length is the channel count times the size of the type latched
// at open; the last channel's sample reads back in its type's text.
void TestCar::scopeFrameLayouts()
{
    QFETCH(int, channels);
    QFETCH(int, type);
    QFETCH(QByteArray, last);
    QFETCH(double, value);
    QFETCH(QString, text);
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    ui->car_ware_num->setValue(channels);
    ui->car_ware_type->setCurrentIndex(type);
    openPort();
    // All channels but the last are zero, and the payload is channels times the type's size: 3 x 4
    // = 12 bytes for floats, 8 x 8 = 64 for doubles.
    const QByteArray payload = QByteArray(last.size() * (channels - 1), '\0') + last;
    // The frame goes twice because, as scopeFrames shows, two frames put one sample on the curves.
    feedPty(pty.masterFd(), carFrame(3, payload) + carFrame(3, payload));
    QList<QwtPlotCurve *> curves = curvesOf(ui->car_scope);
    QTRY_COMPARE_WITH_TIMEOUT(curves[channels - 1]->dataSize(), size_t(1), 10000);
    QCOMPARE(curves[channels - 1]->sample(0).y(), value);
    // Closing fills the boxes: the last channel in its type's text, the first as 0.
    ui->car_OpenCloseButton->click();
    QLineEdit *const values[8] = {ui->car_wave1_value, ui->car_wave2_value, ui->car_wave3_value,
                                  ui->car_wave4_value, ui->car_wave5_value, ui->car_wave6_value,
                                  ui->car_wave7_value, ui->car_wave8_value};
    QCOMPARE(values[channels - 1]->text(), text);
    if (channels > 1)
        QCOMPARE(values[0]->text(), QStringLiteral("0"));
}

void TestCar::scopeZoom()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    QwtPlot *plot = ui->car_scope;
    // Zoom in halves the y span, 1000 to 500; zoom out twice doubles it twice, to 2000, on both y
    // axes.
    ui->car_y_zoomin->click();
    QCOMPARE(axis(plot, QwtPlot::yRight), qMakePair(0.0, 500.0));
    QCOMPARE(axis(plot, QwtPlot::yLeft), qMakePair(0.0, 500.0));
    ui->car_y_zoomout->click();
    ui->car_y_zoomout->click();
    QCOMPARE(axis(plot, QwtPlot::yRight), qMakePair(0.0, 1000.0 * 2));
    // Choosing uint8_t then int8_t resets y to int8_t's -128..128; "to zero" moves the range to
    // start at 0 with the same span, 256.
    ui->car_ware_type->setCurrentIndex(1);
    ui->car_ware_type->setCurrentIndex(0);
    QCOMPARE(axis(plot, QwtPlot::yRight), qMakePair(-128.0, 128.0));
    ui->car_y_tozero->click();
    QCOMPARE(axis(plot, QwtPlot::yRight), qMakePair(0.0, 256.0));
    QCOMPARE(axis(plot, QwtPlot::yLeft), qMakePair(0.0, 256.0));
    // x zoom halves or doubles the span from 0: 300 to 150, then 600.
    ui->car_x_zoomin->click();
    QCOMPARE(axis(plot, QwtPlot::xBottom), qMakePair(0.0, 150.0));
    ui->car_x_zoomout->click();
    ui->car_x_zoomout->click();
    QCOMPARE(axis(plot, QwtPlot::xBottom), qMakePair(0.0, 600.0));
    // Choosing uint32_t brings the left axis back to 0..1000.
    ui->car_ware_type->setCurrentIndex(5);
    QCOMPARE(axis(plot, QwtPlot::yLeft), qMakePair(0.0, 1000.0));
}

// Zooming in stops at a span of one sample, far from x = 0 too, so the axis
// can always be zoomed out again and keeps following.
void TestCar::xZoomStopsAtOneSample()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    // One int8_t channel; i & 0x7f keeps every value within 0..127.
    ui->car_ware_num->setValue(1);
    openPort();
    QByteArray frames;
    for (int i = 0; i < 1002; ++i)
        frames += carFrame(3, bytesOf({i & 0x7f}));
    feedPty(pty.masterFd(), frames);
    QwtPlotCurve *curve = curvesOf(ui->car_scope).first();
    // 1002 frames leave 1001 samples, with x following at 701..1001.
    QTRY_COMPARE_WITH_TIMEOUT(curve->dataSize(), size_t(1001), 10000);
    QCOMPARE(axis(ui->car_scope, QwtPlot::xBottom), qMakePair(701.0, 1001.0));
    // Sixty halvings would shrink 300 far below one sample; the span stops at 1, 701..702, and one
    // zoom-out doubles it to 2.
    for (int i = 0; i < 60; ++i)
        ui->car_x_zoomin->click();
    QCOMPARE(axis(ui->car_scope, QwtPlot::xBottom), qMakePair(701.0, 702.0));
    ui->car_x_zoomout->click();
    QCOMPARE(axis(ui->car_scope, QwtPlot::xBottom), qMakePair(701.0, 703.0));
    // The next sample moves the axis to end at the newest x, 1002, keeping the span of 2.
    feedPty(pty.masterFd(), carFrame(3, bytesOf({1})));
    QTRY_COMPARE_WITH_TIMEOUT(curve->dataSize(), size_t(1002), 10000);
    QCOMPARE(axis(ui->car_scope, QwtPlot::xBottom), qMakePair(1000.0, 1002.0));
}

void TestCar::csvThroughWindow()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    ui->car_ware_num->setValue(2);
    ui->car_ware_type->setCurrentIndex(2); // int16_t
    ui->car_wave2->setText(QStringLiteral("速度"));
    openPort();
    // Channel 1 gets 0xFFFF = -1 then 2, channel 2 gets 0x0010 = 16 then 0x8000 = -32768; closing
    // adds the held second sample.
    feedPty(pty.masterFd(), carFrame(3, bytesOf({0xFF, 0xFF, 0x10, 0x00}))
                             + carFrame(3, bytesOf({0x02, 0x00, 0x00, 0x80})));
    QList<QwtPlotCurve *> curves = curvesOf(ui->car_scope);
    QTRY_COMPARE_WITH_TIMEOUT(curves[0]->dataSize(), size_t(1), 10000);
    ui->car_OpenCloseButton->click();

    const QString out = dir.filePath(QStringLiteral("out.csv"));
    // The queued name answers the next file dialog, and every dialog request is recorded in
    // fileRequests.
    answers->queueFile(out);
    ui->car_ware_out->click();
    QCOMPARE(answers->fileRequests.size(), 1);
    QCOMPARE(answers->fileRequests[0].kind, Dialogs::FileKind::Save);
    QCOMPARE(answers->fileRequests[0].caption, QStringLiteral("保存文件"));
    QCOMPARE(answers->fileRequests[0].dir, QStringLiteral("青岚虚拟示波器文件.csv"));
    QCOMPARE(answers->fileRequests[0].filter, QStringLiteral("逗号分隔(*.csv)"));
    QVERIFY(answers->fileRequests[0].parent == nullptr);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file is GB-encoded: a header with channel count 2 and type 3, one more than the int16_t
    // index 2, then per channel its name and its samples.
    QCOMPARE(f.readAll(), toGb(QStringLiteral("2,3\n波形1,-1,2\n速度,16,-32768")));
    f.close();

    // A refused file: the box, and what was read before the bad line.
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    QFile b(bad);
    QVERIFY(b.open(QIODevice::WriteOnly));
    // Header: 3 channels of type 1; channel 2 has one sample where channel 1 has two.
    b.write("3,1\r\nleft,1,2\r\nright,3\r\nthird,4,5");
    b.close();
    answers->queueFile(bad);
    ui->car_ware_in->click();
    QCOMPARE(answers->fileRequests.last().kind, Dialogs::FileKind::Open);
    QCOMPARE(answers->fileRequests.last().caption, QStringLiteral("选择文件"));
    // One critical box naming 波形2; names read before the failure stay, channel 3 keeps its default
    // name, the count becomes 3, and the samples are dropped.
    QCOMPARE(answers->boxes.size(), 1);
    QCOMPARE(answers->boxes[0].title, QStringLiteral("错误"));
    QCOMPARE(answers->boxes[0].text, QStringLiteral("数据有误!波形2的元素数目和前一个波形不同。"));
    QCOMPARE(answers->boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(ui->car_wave1->text(), QStringLiteral("left"));
    QCOMPARE(ui->car_wave2->text(), QStringLiteral("right"));
    QCOMPARE(ui->car_wave3->text(), QStringLiteral("波形3"));
    QCOMPARE(ui->car_ware_num->value(), 3);
    QCOMPARE(curves[0]->dataSize(), size_t(0));

    // A configuration error changes nothing.
    QVERIFY(b.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Type 9 lies outside 1..8: a second box, and the names stay as they were.
    b.write("2,9\na\nb");
    b.close();
    answers->queueFile(bad);
    ui->car_ware_in->click();
    QCOMPARE(answers->boxes.size(), 2);
    QCOMPARE(answers->boxes[1].title, QStringLiteral("配置行有误"));
    QCOMPARE(answers->boxes[1].text, QStringLiteral("配置行的数据类型有误，不在1~8之间。"));
    QCOMPARE(ui->car_wave1->text(), QStringLiteral("left"));

    // Back in: the exported file.
    answers->queueFile(out);
    // Importing the export restores the name, type index 2, the int16_t range -2000..2000 and both
    // samples, the second -32768 at x = 1.
    ui->car_ware_in->click();
    QCOMPARE(answers->boxes.size(), 2);
    QCOMPARE(ui->car_wave2->text(), QStringLiteral("速度"));
    QCOMPARE(ui->car_ware_type->currentIndex(), 2);
    QCOMPARE(axis(ui->car_scope, QwtPlot::yRight), qMakePair(-2000.0, 2000.0));
    QCOMPARE(curves[1]->dataSize(), size_t(2));
    QCOMPARE(curves[1]->sample(1), QPointF(1, -32768));

    // Cancelled dialogs do nothing; an unwritable file is a debug line only.
    answers->queueFile(QString());
    // An empty answer cancels the dialog, and nothing changes.
    ui->car_ware_in->click();
    // Collects the debug messages written from here on.
    MessageCatcher caught;
    // No such directory: the write fails with a debug line only, no box, so the count stays 2.
    answers->queueFile(dir.filePath(QStringLiteral("no/such/dir.csv")));
    ui->car_ware_out->click();
    QCOMPARE(answers->boxes.size(), 2);
    QVERIFY(caught.messages.contains(QStringLiteral("FileWrite 打开文件失败")));
    // A missing file gives a debug line and the box 文件为空！, and the curve keeps its two samples.
    answers->queueFile(dir.filePath(QStringLiteral("missing.csv")));
    ui->car_ware_in->click();
    QVERIFY(caught.messages.contains(QStringLiteral("FileRead 打开文件失败")));
    QCOMPARE(answers->boxes.size(), 3);
    QCOMPARE(answers->boxes[2].text, QStringLiteral("文件为空！"));
    QCOMPARE(curves[1]->dataSize(), size_t(2));
}

void TestCar::csvExportWriteFailure_data()
{
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("older"); // a file of that name was there before
    QTest::newRow("full device") << true << false;
    QTest::newRow("file size limit reached") << false << false;
    QTest::newRow("file size limit reached, older file") << false << true;
}

// A write that fails is reported in the file error box and leaves no cut
// file behind: an older file stays as it was, a device is not touched.
void TestCar::csvExportWriteFailure()
{
    QFETCH(bool, device);
    QFETCH(bool, older);
    if (device && !QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    // One channel of type 2 (index 1, uint8_t) with 5000 samples of 0 to 255, far larger than 4
    // KiB.
    QByteArray many = "1,2\nspeed";
    for (int i = 0; i < 5000; ++i)
        many += ',' + QByteArray::number(i % 256);
    const QString in = dir.filePath(QStringLiteral("many.csv"));
    QVERIFY(writeFileBytes(in, many));
    answers->queueFile(in);
    ui->car_ware_in->click();
    QCOMPARE(curvesOf(ui->car_scope).first()->dataSize(), size_t(5000));

    // Either the device where every write fails, or a file in the temporary directory written
    // under a size limit.
    const QString out = device ? QStringLiteral("/dev/full") : dir.filePath(QStringLiteral("cut.csv"));
    const QByteArray olderBytes = "1,1\nolder,1,2,3";
    if (older)
        QVERIFY(writeFileBytes(out, olderBytes));
    // The listing before the export, to spot a leftover temporary file afterwards.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    MessageCatcher caught;
    answers->queueFile(out);
    if (device) {
        ui->car_ware_out->click();
    } else {
        FileSizeLimit full(4096); // writes beyond 4 KiB fail
        QVERIFY(full.active());
        ui->car_ware_out->click();
    }
    // One critical box, and the same text as a debug line.
    QCOMPARE(answers->boxes.size(), 1);
    QCOMPARE(answers->boxes[0].title, QStringLiteral("错误"));
    QCOMPARE(answers->boxes[0].text, QStringLiteral("FileWrite 打开文件失败"));
    QCOMPARE(answers->boxes[0].icon, QMessageBox::Critical);
    QVERIFY(caught.messages.contains(QStringLiteral("FileWrite 打开文件失败")));
    // The target exists afterwards only if it did before: the device always, the file only in the
    // older row, and then with its old bytes.
    QCOMPARE(QFileInfo::exists(out), device || older);
    if (older)
        QCOMPARE(readFileBytes(out), olderBytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before); // no temporary file left

    // The same export where there is room writes the whole file.
    answers->queueFile(dir.filePath(QStringLiteral("whole.csv")));
    // With room to write, the export reproduces the imported file byte for byte.
    ui->car_ware_out->click();
    QCOMPARE(answers->boxes.size(), 1);
    QCOMPARE(readFileBytes(dir.filePath(QStringLiteral("whole.csv"))), many);
}

// An import while open changes the store's layout, not the frames': a
// one-byte frame fills channel 1 and leaves 0 in the seven others.
void TestCar::importWhileOpen()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    // Frames stay latched at open as one int8_t channel.
    ui->car_ware_num->setValue(1);
    ui->car_ware_type->setCurrentIndex(0);
    openPort();

    const QString path = dir.filePath(QStringLiteral("eight.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Eight channels of type 8 (index 7, double), one sample each, imported while the port is
    // open.
    f.write("8,8\na,1\nb,2\nc,3\nd,4\ne,5\nf,6\ng,7\nh,8");
    f.close();
    answers->queueFile(path);
    ui->car_ware_in->click();
    QVERIFY(answers->boxes.isEmpty());
    QList<QwtPlotCurve *> curves = curvesOf(ui->car_scope);
    QCOMPARE(curves[7]->dataSize(), size_t(1));

    // 0xFB and 0xFA read as int8_t are -5 and -6; they follow the imported sample on channel 1,
    // and the seven other channels get 0.
    feedPty(pty.masterFd(), carFrame(3, bytesOf({0xFB})) + carFrame(3, bytesOf({0xFA})));
    QTRY_COMPARE_WITH_TIMEOUT(curves[0]->dataSize(), size_t(2), 10000);
    // Closing adds the held -6, making three samples.
    ui->car_OpenCloseButton->click();
    QCOMPARE(curves[0]->dataSize(), size_t(3));
    QCOMPARE(curves[0]->sample(1).y(), -5.0);
    QCOMPARE(curves[0]->sample(2).y(), -6.0);
    QCOMPARE(curves[7]->sample(2).y(), 0.0);
    QCOMPARE(ui->car_wave1_value->text(), QStringLiteral("-6"));
    QCOMPARE(ui->car_wave8_value->text(), QStringLiteral("0"));
}

void TestCar::unplugWithHalfFrame()
{
    PtyPair first, second;
    QVERIFY(first.open());
    // A symlink in the temporary directory gives the port a name that can later point at another
    // pty.
    const QString link = dir.filePath(QStringLiteral("ttyCar"));
    QVERIFY(QFile::link(first.slaveDevice(), link));
    qputenv("PROBEDESK_EXTRA_PORTS", link.toLocal8Bit());
    w.reset(new MainWindow);
    ui = w->form();
    // With the scan timer stopped, scans happen only where scan() is called.
    w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
    ui->car_portBox->setCurrentIndex(ui->car_portBox->findText(link));
    // An 8 x 2 two-level picture, so its payload is two bytes.
    ui->car_img_w->setValue(8);
    ui->car_img_h->setValue(2);
    ui->car_img_original->resize(8, 2);
    openPort();
    scan();

    // A CCD frame, then the first half of a camera frame, in one write.
    const QByteArray cam = carFrame(1, bytesOf({0x0F, 0xF0}));
    // The CCD maximum of 0x33 = 51 proves the data up to the half frame was read before the
    // unplug.
    feedPty(first.masterFd(), carFrame(2, QByteArray(128, '\x33')) + cam.left(3));
    QTRY_COMPARE_WITH_TIMEOUT(ui->car_ccd_gray1_max->text(), QStringLiteral("最大灰度值：51"), 10000);
    first.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(ui->car_OpenCloseButton->text(), QStringLiteral("打开串口"), 10000);
    // The device node goes too; the freed pty number may already serve
    // another process, so the link is not left dangling on it.
    QFile::remove(link);
    // With the link removed, the scan drops the name from the port box.
    scan();
    QVERIFY(answers->boxes.isEmpty()); // "断开不提示出错" is checked by default
    QCOMPARE(ui->car_portBox->findText(link), -1);

    QVERIFY(second.open());
    // The link is removed once more before it is made again, since QFile::link does not replace an
    // existing file.
    QFile::remove(link);
    QVERIFY(QFile::link(second.slaveDevice(), link));
    // The scan finds the name again and reopens the port without a click.
    scan();
    QCOMPARE(ui->car_OpenCloseButton->text(), QStringLiteral("关闭串口"));
    QCOMPARE(ui->car_portBox->currentText(), link);
    // Only the second half of the camera frame goes to the new pty; the complete picture shows
    // that the half read from the old port was kept across the reopen.
    feedPty(second.masterFd(), cam.mid(3));
    QTRY_VERIFY_WITH_TIMEOUT(!shown(ui->car_img_original).isNull(), 10000);
    const QImage img = shown(ui->car_img_original);
    for (int x = 0; x < 8; ++x) {
        // 0x0F and 0xF0 make row 0 white on the left and row 1 white on the right.
        QCOMPARE(img.pixel(x, 0), x < 4 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        QCOMPARE(img.pixel(x, 1), x < 4 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }

    // With the box wanted, a second removal reports it.
    ui->car_iserror_check->setChecked(false);
    // With the quiet option unchecked, this unplug must raise 端口已卸载！.
    second.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(ui->car_OpenCloseButton->text(), QStringLiteral("打开串口"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(answers->boxes.size(), 1, 10000);
    QCOMPARE(answers->boxes[0].title, QStringLiteral("出错啦！"));
    QCOMPARE(answers->boxes[0].text, QStringLiteral("端口已卸载！"));
}

void TestCar::scanClosesVanishedPort_data()
{
    QTest::addColumn<bool>("relink");
    QTest::newRow("reconnect") << true;
    QTest::newRow("no reconnect") << false;
}

// The port scan closes an open port whose name left the list, shows the
// newest values first, and reopens it when it is back only with "出错重连".
void TestCar::scanClosesVanishedPort()
{
    QFETCH(bool, relink);
    PtyPair pty, other;
    QVERIFY(pty.open());
    QVERIFY(other.open());
    // Both pty slaves listed, separated by ':'.
    const QByteArray both = pty.slavePath().toLocal8Bit() + ':' + other.slavePath().toLocal8Bit();
    qputenv("PROBEDESK_EXTRA_PORTS", both);
    w.reset(new MainWindow);
    ui = w->form();
    w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
    ui->car_portBox->setCurrentIndex(ui->car_portBox->findText(pty.slavePath()));
    ui->car_is_relink_check->setChecked(relink);
    ui->car_ware_num->setValue(1);
    openPort();
    // Values 7 then 9: the curve shows 7, and 9 is held.
    feedPty(pty.masterFd(), carFrame(3, bytesOf({7})) + carFrame(3, bytesOf({9})));
    QList<QwtPlotCurve *> curves = curvesOf(ui->car_scope);
    QTRY_COMPARE_WITH_TIMEOUT(curves[0]->dataSize(), size_t(1), 10000);

    // Only the other port listed now: the scan closes the open port, shows the held 9 in the box
    // and leaves no port selected.
    qputenv("PROBEDESK_EXTRA_PORTS", other.slavePath().toLocal8Bit());
    scan();
    QCOMPARE(ui->car_OpenCloseButton->text(), QStringLiteral("打开串口"));
    QCOMPARE(ui->car_wave1_value->text(), QStringLiteral("9"));
    QCOMPARE(ui->car_portBox->currentIndex(), -1);
    scan(); // still gone: nothing to reopen
    QCOMPARE(ui->car_OpenCloseButton->text(), QStringLiteral("打开串口"));

    // With both names back, the scan reopens only when 出错重连 is checked.
    qputenv("PROBEDESK_EXTRA_PORTS", both);
    scan();
    QCOMPARE(ui->car_OpenCloseButton->text(),
             relink ? QStringLiteral("关闭串口") : QStringLiteral("打开串口"));
    // Without the reopen the box had no text, so it takes the first port.
    QCOMPARE(ui->car_portBox->currentIndex(),
             relink ? ui->car_portBox->findText(pty.slavePath()) : 0);
    QVERIFY(answers->boxes.isEmpty());
}

void TestCar::noSampleBlock()
{
    // An allocator that never gives memory, in place for this whole test.
    CarWareStore::setAllocator(noMemory);
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    // Start-up shows 内存不足, disables the scope page and still keeps three pages.
    QCOMPARE(answers->boxes.size(), 1);
    QCOMPARE(answers->boxes[0].title, QStringLiteral("错误"));
    QCOMPARE(answers->boxes[0].text, QStringLiteral("内存不足"));
    QVERIFY(!ui->car_ware_tab->isEnabled());
    QCOMPARE(ui->car_tabWidget->count(), 3);
    ui->car_ware_num->setValue(1);
    ui->car_img_w->setValue(8);
    ui->car_img_h->setValue(1);
    ui->car_img_original->resize(8, 1);
    openPort();
    // Scope frames are dropped whole; the camera frame behind them shows.
    feedPty(pty.masterFd(), carFrame(3, bytesOf({1})) + carFrame(3, bytesOf({2})) + carFrame(1, bytesOf({0x80})));
    // The camera frame's first bit, set in 0x80, draws pixel 0 black.
    QTRY_VERIFY_WITH_TIMEOUT(!shown(ui->car_img_original).isNull(), 10000);
    QCOMPARE(shown(ui->car_img_original).pixel(0, 0), qRgb(0, 0, 0));
    // Scan, close, clear, export and import run without a file request or any new box.
    scan();
    ui->car_OpenCloseButton->click();
    ui->car_ware_clear->click();
    ui->car_ware_out->click();
    ui->car_ware_in->click();
    QVERIFY(answers->fileRequests.isEmpty());
    QCOMPARE(answers->boxes.size(), 1);
}

void TestCar::settingsFileReachesTab()
{
    SoftCfg c;
    c.imgWidth = 40;
    c.imgHeight = 30;
    c.carBaud = 3;     // 9600
    c.carDataBits = 2; // 7
    c.carParity = 2;   // even
    c.carStopBits = 1; // 2
    c.carImg = 1;
    c.carCcdNum = 1;
    c.carWareNum = 3;
    c.carWareType = 2;
    for (int k = 0; k < 8; ++k) {
        // Every channel checked except channel 2, and each named 通道n.
        c.carWaveChecked[k] = k != 1;
        c.carWaveName[k] = QStringLiteral("通道%1").arg(k + 1);
    }
    c.uartBaud = 9;
    c.uartDataBits = 3;
    c.gsmBaud = 9;
    c.gsmDataBits = 3;
    // Written before start(), so the window made there can read it.
    QFile f(QStringLiteral("soft_cfg.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(encodeSoftCfg(c));
    f.close();

    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    // At start the grey page, the int16_t range -2000..2000 and the channel names are restored,
    // while all eight channel widgets stay visible.
    QCOMPARE(ui->car_img_stacked->currentIndex(), 1);
    QCOMPARE(axis(ui->car_scope, QwtPlot::yRight), qMakePair(-2000.0, 2000.0));
    QCOMPARE(ui->car_wave2->text(), QStringLiteral("通道2"));
    // The channel widgets follow the restored count only from the first open.
    QVERIFY(!ui->car_wave8->isHidden());
    openPort();
    // The stored indexes reach the port at open: baud index 3 is 9600, data bits index 2 is 7,
    // parity 2 stays 2, stop bits index 1 is 2.
    QCOMPARE(pty.baudRate(), 9600);
    QCOMPARE(pty.dataBits(), 7);
    QCOMPARE(pty.parity(), 2);
    QCOMPARE(pty.stopBits(), 2);
    QVERIFY(ui->car_wave4->isHidden());
    QVERIFY(!ui->car_ccd_img2->isHidden());

    // Three int16_t channels of 1, 2 and 3, sent twice so one sample shows.
    feedPty(pty.masterFd(), carFrame(3, bytesOf({1, 0, 2, 0, 3, 0})) + carFrame(3, bytesOf({1, 0, 2, 0, 3, 0})));
    QList<QwtPlotCurve *> curves = curvesOf(ui->car_scope);
    QTRY_COMPARE_WITH_TIMEOUT(curves[0]->dataSize(), size_t(1), 10000);
    QCOMPARE(curves[1]->dataSize(), size_t(0)); // channel 2 restored unchecked
    QCOMPARE(curves[2]->dataSize(), size_t(1));
}

void TestCar::picturesKeepLabelSizes_data()
{
    QTest::addColumn<int>("ccds");
    QTest::newRow("one CCD") << 1;
    QTest::newRow("two CCDs") << 2;
}

// A picture drawn at its label's size must not make the layout grow the
// label: twelve open/close cycles with pictures keep labels and pictures at
// the first open's sizes, whether the pages are shown or not.
void TestCar::picturesKeepLabelSizes()
{
    QFETCH(int, ccds);
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    showCarTab(1);
    // Twelve open and close cycles with pictures; an empty result means labels and pictures kept
    // their sizes, otherwise it describes the drift.
    const QString drift = carPictureLabelDrift(ui, pty.masterFd(), ccds, 12);
    QVERIFY2(drift.isEmpty(), qPrintable(drift));
}

PD_TEST_MAIN(TestCar)
#include "test_car.moc"
