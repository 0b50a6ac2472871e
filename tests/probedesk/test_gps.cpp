// The GPS tab with real sources: a pseudo-terminal as the serial receiver,
// loopback TCP clients as the board, the offline map page in the web view.
#include "testmain.h"
#include "test_gps_window.h"
#include "gps/gpscore.h"
#include "netpeer.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QWebView>

#include <cmath>

namespace {

// Size of one picture frame as the board receives it: a 7-byte header, 320 by 240 pixels at 2
// bytes each, and a 2-byte trailer, so 7 + 153600 + 2 = 153609 bytes.
const int kFrameBytes = 7 + 320 * 240 * 2 + 2;

} // namespace

// Test class that also derives from GpsWindow, so each test reaches the window's ui, the
// pseudo-terminal pty, the js evaluator and the helpers directly.
class TestGps : public QObject, public GpsWindow
{
    Q_OBJECT
private slots:
    // QtTest calls this before every test function, so each test begins with a newly started
    // window.
    void init();
    // Runs after every test function, even a failed one, so one test's window never leaks into the
    // next.
    void cleanup();

    void setupAndSerialSettings();
    void openFailureAndUnplug();
    void labels_data();
    void labels();
    void mapReceivesNumbers();
    void ownSentencesMoveTheMap();
    void kqlocRgb565Frame();
    void kqlocJpegFrame();
    void kqfleStoresRawBytes();
    void kqfleRefusedNames_data();
    void kqfleRefusedNames();
    void kqflePlantedLinks_data();
    void kqflePlantedLinks();
    void kqfleGivesUp();
    void kqfleEndsWhenWindowCloses();
    void closingDuringPositioningQuits();
    void largeReadIsFramed();
    void tcpListenNoticesAndEscaping();
    void tcpSecondClientRefused();
    void tcpDataBeforeLeaving();
    void tcpFrameAndStopDuringWait();
    void tcpFileEndsWhenBoardLeaves();
    void tcpListenFailure();
    void longLineKeepsNewestCharacters();
    void mapControlsTakeInput();
    void mapLabelsKeepClear();
    void tcpBoardReconnectsWhileBusy();

private:
    // Replaces fixed_position, my_setzoom and my_setMapType with wrappers that first append a line
    // to window.seen and then call the saved original. The map keeps working and the log shows
    // each call in order. Calling this again resets seen to an empty array.
    void wrapPageFunctions();
    // Polls every 5 ms, with the event loop running, until n bytes have arrived or 20 seconds have
    // passed. It may return fewer than n bytes, so callers compare the size.
    QByteArray readPty(int n);
};

void TestGps::init()
{
    startWindow();
}

void TestGps::cleanup()
{
    stopWindow();
}

// Records the numbers the page's functions receive (and their types).
void TestGps::wrapPageFunctions()
{
    js(QStringLiteral(
        "window.seen = [];"
        "(function () {"
        "  var f = fixed_position, z = my_setzoom, t = my_setMapType;"
        "  fixed_position = function (x, y) { seen.push('pos ' + typeof x + ' ' + x + ',' + typeof y + ' ' + y); f(x, y); };"
        "  my_setzoom = function (v) { seen.push('zoom ' + v); z(v); };"
        "  my_setMapType = function (v) { seen.push('type ' + v); t(v); };"
        "})();"));
}

// Reads n bytes from the board's side while the window keeps running.
QByteArray TestGps::readPty(int n)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < n && t.elapsed() < 20000) {
        got += pty->readAvailable(0);
        QTest::qWait(5);
    }
    return got;
}

void TestGps::setupAndSerialSettings()
{
    // The defaults are checked first, before any setting is changed. The map page's own globals
    // show its starting zoom (12 on the map, 10 in gpszoom) and its starting point.
    QCOMPARE(ui->baudRateBox_gps->count(), 12);
    QCOMPARE(ui->baudRateBox_gps->currentText(), QStringLiteral("115200"));
    QCOMPARE(ui->dataBitsBox_gps->currentText(), QStringLiteral("8"));
    QCOMPARE(ui->parityBox_gps->itemText(2), QStringLiteral("偶校验"));
    QCOMPARE(ui->stopBitsBox_gps->itemData(1).toInt(), 2);
    QCOMPARE(ui->gps_tcp_port_s->value(), 6000);
    QCOMPARE(ui->gps_tcp_server_link->text(), QStringLiteral("监听"));
    QCOMPARE(js(QStringLiteral("document.title")).toString(), QStringLiteral("baidu Maps"));
    QCOMPARE(js(QStringLiteral("map.getZoom() + ' ' + gpszoom + ' ' + gpsPoint.lng + ' ' + gpsPoint.lat")).toString(),
             QStringLiteral("12 10 116.4035 39.915"));
    QWebSettings *s = ui->webView_gps->settings();
    QVERIFY(s->testAttribute(QWebSettings::JavascriptEnabled));
    QVERIFY(s->testAttribute(QWebSettings::DeveloperExtrasEnabled));
    // The receive view keeps no undo history and wraps anywhere.
    QVERIFY(!ui->recvEdit_gps->document()->isUndoRedoEnabled());
    QCOMPARE(ui->recvEdit_gps->wordWrapMode(), QTextOption::WrapAnywhere);

    // Settings chosen while closed are used by the open.
    ui->baudRateBox_gps->setCurrentIndex(3);
    ui->parityBox_gps->setCurrentIndex(2);
    ui->stopBitsBox_gps->setCurrentIndex(1);
    openSerial();
    QCOMPARE(pty->baudRate(), 9600);
    QCOMPARE(pty->parity(), 2);
    QCOMPARE(pty->stopBits(), 2);
    // While the port is open, the port, baud and parity choices and the serial/TCP switch are all
    // disabled.
    for (QWidget *x : {static_cast<QWidget *>(ui->gps_portBox), static_cast<QWidget *>(ui->baudRateBox_gps),
                       static_cast<QWidget *>(ui->parityBox_gps), static_cast<QWidget *>(ui->gps_com)})
        QVERIFY(!x->isEnabled());

    // Clicking again closes the port, which restores the button text and re-enables the controls.
    ui->openCloseButton_gps->click();
    QCOMPARE(ui->openCloseButton_gps->text(), QStringLiteral("打开串口"));
    QVERIFY(ui->gps_com->isEnabled());
    QVERIFY(ui->baudRateBox_gps->isEnabled());
    // Switching gps_com to index 1 must show the TCP page of the stacked widget.
    ui->gps_com->setCurrentIndex(1);
    QCOMPARE(ui->gps_com_stacked->currentIndex(), 1);
    QVERIFY(answers->boxes.isEmpty());
}

void TestGps::openFailureAndUnplug()
{
    // With no port selected, opening fails and shows exactly one error box. The button keeps its
    // closed-state text.
    ui->gps_portBox->setCurrentIndex(-1);
    ui->openCloseButton_gps->click();
    QCOMPARE(answers->boxes.size(), 1);
    QCOMPARE(answers->boxes.at(0).title, QStringLiteral("出错啦！"));
    QCOMPARE(answers->boxes.at(0).text,
             QStringLiteral("打开端口失败，可能的原因：\n1.端口不存在;\n2.端口被占用;\n3.端口已卸载"));
    QCOMPARE(ui->openCloseButton_gps->text(), QStringLiteral("打开串口"));

    openSerial();
    sendSerial("$GPGSV,1,1,0");
    QTRY_VERIFY(viewText().contains(QStringLiteral("$GPGSV,1,1,0")));
    // Unplugging the device after data has flowed must raise a second, different error box and
    // return the tab to its closed state.
    pty->unplug();
    QTRY_COMPARE(answers->boxes.size(), 2);
    QCOMPARE(answers->boxes.at(1).title, QStringLiteral("出错啦！"));
    QCOMPARE(answers->boxes.at(1).text, QStringLiteral("端口已卸载！"));
    QCOMPARE(ui->openCloseButton_gps->text(), QStringLiteral("打开串口"));
    QVERIFY(ui->gps_com->isEnabled());
}

void TestGps::labels_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    // Each row lists the reads to send in order and the label texts expected afterwards.
    QTest::addColumn<QStringList>("expected");   // "label=text"; empty text: unchanged

    // Worked numbers: 5231.20000 N becomes 52 + 31.2/60 = 52.52, and 01324.30000 E becomes 13 +
    // 24.3/60 = 13.405. Both are shown with seven decimals and also in degree-minute form. Adding
    // 8 hours to 07:30:00.50 UTC gives 15:30, and 010127 is the first of January 2027.
    const QByteArray rmc = nmea("GPRMC,073000.50,A,5231.20000,N,01324.30000,E,0.5,54.7,010127,,,A");
    QTest::newRow("RMC five decimals")
        << QList<QByteArray>{rmc}
        << QStringList{"label_latitude=52.5200000N", "label_latitude_2==52°31.20000'N",
                       "label_longitude=013.4050000E", "label_longitude_2==013°24.30000'E",
                       "label_gps_utc_data=2027年01月01日", "label_gps_utc_time=07时30分00.500秒",
                       "label_gps_utc8_data=2027年01月01日", "label_gps_utc8_time=15时30分00.500秒"};
    // South and west give negative decimals. For example, 53 + 21.6802/60 = 53.3613366…, so the
    // label shows -53.3613366S. Four-decimal minutes are accepted as well.
    QTest::newRow("RMC four decimals, south west")
        << QList<QByteArray>{nmea("GPRMC,092750.000,A,5321.6802,S,00630.3372,W,0.02,31.66,280511,,,A")}
        << QStringList{"label_latitude=-53.3613366S", "label_latitude_2==53°21.6802'S",
                       "label_longitude=-006.5056200W", "label_gps_utc_data=2011年05月28日",
                       "label_gps_utc_time=09时27分50.000秒"};
    // At 23:30 on 311226, adding 8 hours crosses midnight and the year, so the UTC+8 date becomes
    // 2027-01-01 at 07:30. Also, 39 + 58.12345/60 = 39.96872416…, which is shown as 39.9687241:
    // the seventh decimal is cut, not rounded.
    QTest::newRow("RMC across the year")
        << QList<QByteArray>{nmea("GPRMC,233000.00,A,3958.12345,N,11620.56789,E,,,311226,,,A")}
        << QStringList{"label_gps_utc8_data=2027年01月01日", "label_gps_utc8_time=07时30分00.000秒",
                       "label_latitude=39.9687241N", "label_longitude=116.3427981E"};
    // Status V leaves both coordinate labels unchanged, but the time fields are still shown.
    QTest::newRow("RMC status V")
        << QList<QByteArray>{nmea("GPRMC,120000.00,V,5231.20000,N,01324.30000,E,,,010127,,,N")}
        << QStringList{"label_latitude=", "label_longitude=", "label_gps_utc_time=12时00分00.000秒",
                       "label_gps_utc8_time=20时00分00.000秒"};
    // An x in the time, 99 minutes of latitude, day 32 and month 13 must all be rejected. The
    // position stays unchanged and the time and date show the unknown text.
    QTest::newRow("RMC malformed fields")
        << QList<QByteArray>{nmea("GPRMC,12x000.00,A,5299.20000,N,01324.30000,E,,,321327,,,A")}
        << QStringList{"label_latitude=", "label_longitude=", "label_gps_utc_time=未知", "label_gps_utc_data=未知"};
    // A sentence cut after the time still fills the UTC time. The UTC+8 time stays unknown.
    QTest::newRow("RMC short") << QList<QByteArray>{nmea("GPRMC,073000")}
                               << QStringList{"label_gps_utc_time=07时30分00.000秒", "label_gps_utc8_time=未知"};
    QTest::newRow("GGA") << QList<QByteArray>{nmea("GPGGA,073000.50,5231.20000,N,01324.30000,E,1,08,0.9,34.2,M,46.9,M,,")}
                         << QStringList{"label_lgps_high=34.2米", "label_gps_num=08"};
    // Empty GGA fields give an altitude label holding only its unit and an empty satellite count.
    QTest::newRow("GGA empty fields") << QList<QByteArray>{nmea("GPGGA,073000.50,,,,,0,,,,M,,M,,")}
                                      << QStringList{"label_lgps_high=米", "label_gps_num="};
    QTest::newRow("GSA 3D") << QList<QByteArray>{nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")}
                            << QStringList{"label_gps_location=3D定位"};
    // Mode 2 and mode 1 each have their own text. Any other mode, such as 7 in the next row,
    // leaves the label empty.
    QTest::newRow("GSA 2D") << QList<QByteArray>{nmea("GPGSA,A,2,04")} << QStringList{"label_gps_location=2D定位"};
    QTest::newRow("GSA none") << QList<QByteArray>{nmea("GPGSA,A,1")} << QStringList{"label_gps_location=未定位"};
    QTest::newRow("GSA other") << QList<QByteArray>{nmea("GPGSA,A,7")} << QStringList{"label_gps_location="};
    // Speed in m/s is km/h divided by 3.6. For example, 12.345 / 3.6 = 3.429 and 36.0 / 3.6 =
    // 10.000. A missing speed gives 0.000 m/s.
    QTest::newRow("VTG") << QList<QByteArray>{nmea("GPVTG,054.7,T,034.4,M,006.7,N,12.345,K,A")}
                         << QStringList{"label_gps_seed=3.429m/s", "label_gps_seed_2==12.345km/h"};
    QTest::newRow("VTG 36") << QList<QByteArray>{nmea("GPVTG,,T,,M,,N,36.0,K")}
                            << QStringList{"label_gps_seed=10.000m/s", "label_gps_seed_2==36.0km/h"};
    QTest::newRow("VTG no speed") << QList<QByteArray>{nmea("GPVTG,,T,,M,,N,,K")}
                                  << QStringList{"label_gps_seed=0.000m/s", "label_gps_seed_2==km/h"};
    QTest::newRow("GSV") << QList<QByteArray>{nmea("GPGSV,3,1,11,07,79,048,42")}
                         << QStringList{"label_gps_num_view=11"};
    // Flips the first checksum digit, which sits four bytes from the end in *HH\r\n. The sentence
    // must then be dropped and the satellites-in-view label stays empty.
    QByteArray bad = nmea("GPGSV,3,1,12,07,79,048,42");
    bad[bad.size() - 4] = bad.at(bad.size() - 4) == '0' ? '1' : '0';
    QTest::newRow("bad checksum") << QList<QByteArray>{bad} << QStringList{"label_gps_num_view="};

    const QByteArray gga = nmea("GPGGA,073000.50,5231.20000,N,01324.30000,E,1,09,0.9,101.5,M,46.9,M,,");
    const QByteArray gsv = nmea("GPGSV,3,1,10,07,79,048,42");
    // Leading junk with a stray *4F, a GGA sentence split across three reads at offsets 17 and 37,
    // a GSA cut by a NUL and never completed, and a GSV split in two. Only the complete, valid
    // sentences may reach the labels.
    QTest::newRow("garbage, split reads, stray star, NUL")
        << QList<QByteArray>{"\xff\xfe junk*4F\r\n" + gga.left(17), gga.mid(17, 20), gga.mid(37),
                             QByteArray("$GPGSA,A,3,0", 12) + QByteArray(1, '\0') + "x", gsv.left(10), gsv.mid(10)}
        << QStringList{"label_lgps_high=101.5米", "label_gps_num=09", "label_gps_location=",
                       "label_gps_num_view=10"};
    // An unhandled sentence type and a GSV with an unknown talker and an empty checksum must both
    // leave the label untouched.
    QTest::newRow("unknown sentence") << QList<QByteArray>{nmea("GPZDA,1,2,3"), "$XXGSV,1,1,33*\r\n"}
                                      << QStringList{"label_gps_num_view="};
}

void TestGps::labels()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, expected);
    // The wrappers must be in place before any data arrives, so that the zoom marker is logged.
    wrapPageFunctions();
    openSerial();
    for (const QByteArray &c : chunks) {
        sendSerial(c);
        // The short pause keeps the chunks as separate reads on the receiving side.
        QTest::qWait(30);
    }
    // A zoom request marks the end: the page hears of it after the rest.
    sendSerial("$KQSET,7*\r\n");
    // The failure message carries the page log, the receive view and the number of message boxes,
    // which helps explain a timeout.
    QTRY_VERIFY2(js(QStringLiteral("seen.join(';')")).toString().endsWith(QLatin1String("zoom 7")),
                 qPrintable(js(QStringLiteral("seen.join(';')")).toString() + viewText()
                            + QString::number(answers->boxes.size())));
    for (const QString &e : expected) {
        const QString name = e.section(QLatin1Char('='), 0, 0);
        QString text = e.section(QLatin1Char('='), 1);
        QLabel *l = label(name);
        QVERIFY2(l, qPrintable(name));
        // The UTC labels show the unknown text when nothing has set them, so an empty expectation
        // for them means that text.
        if (text.isEmpty() && (name.startsWith(QLatin1String("label_gps_utc"))))
            text = QStringLiteral("未知");
        QCOMPARE(l->text(), text);
    }
}

void TestGps::mapReceivesNumbers()
{
    wrapPageFunctions();
    openSerial();
    // Nothing goes to the map before the first valid position.
    sendSerial(nmea("GPRMC,073000.50,V,5231.20000,N,01324.30000,E,,,010127,,,N"));
    sendSerial(nmea("GPRMC,073000.50,A,52x1.20000,N,01324.30000,E,,,010127,,,A"));
    sendSerial(nmea("GPRMC,073000.50,A,5231.20000,N,01324.30000,E,,,010127,,,A"));
    // 0530.0000 N gives 5.5, and 00012.6000 W gives -(12.6/60) = -0.21. The third fix gives
    // 116.3427981 and -33.9687241, with the digits cut after seven decimals.
    sendSerial(nmea("GPRMC,073001.50,A,0530.0000,N,00012.6000,W,,,010127,,,A"));
    sendSerial(nmea("GPRMC,073002.50,A,3358.12345,S,11620.56789,E,,,010127,,,A"));
    sendSerial(kEnd);
    waitShown();
    QCOMPARE(js(QStringLiteral("seen.join(';')")).toString(),
             QStringLiteral("pos number 13.405,number 52.52;pos number -0.21,number 5.5;"
                            "pos number 116.3427981,number -33.9687241"));
    // The map follows the last position once the conversion has answered.
    QTRY_COMPARE(js(QStringLiteral("map.getCenter().lng + ',' + map.getCenter().lat + ',' + map.getOverlays().length")).toString(),
                 QStringLiteral("116.3427981,-33.9687241,1"));
}

void TestGps::ownSentencesMoveTheMap()
{
    wrapPageFunctions();
    openSerial();
    // None of these three KQSET sentences may leave a trace in the log. The log starts with zoom
    // 15, which comes from the fourth sentence.
    sendSerial("$KQSET,2,X,jpg,0,0*\r\n$KQSET,20*\r\n$KQSET,,,,,*\r\n");
    // Zoom 15 with S must produce a zoom call and then a map type change to hybrid.
    sendSerial("$KQSET,15,S*\r\n");
    sendSerial("$KQPLO,5231.2000,N,01324.3000,E*\r\n");
    // The malformed KQPLO must not move the map anywhere new. Every logged position is 13.405,
    // 52.52.
    sendSerial("$KQPLO,5231.2x00,N,01324.3000,E*\r\n");
    sendSerial(kEnd);
    waitShown();
    QCOMPARE(js(QStringLiteral("seen.join(';')")).toString(),
             QStringLiteral("zoom 15;type hybrid;pos number 13.405,number 52.52;"
                            "pos number 13.405,number 52.52;pos number 13.405,number 52.52"));
    QTRY_COMPARE(js(QStringLiteral("map.getMapType() + ' ' + map.getZoom() + ' ' + map.getCenter().lng")).toString(),
                 QStringLiteral("hybrid 15 13.405"));
    // KQPLO sentences are still echoed into the receive view.
    QVERIFY(viewText().contains(QStringLiteral("$KQPLO,5231.2000")));
}

void TestGps::kqlocRgb565Frame()
{
    // A KQLOC sentence makes the window send a picture back over the same serial line.
    openSerial();
    sendSerial("$KQLOC,5231.20000,N,01324.30000,E*\r\n");
    const QByteArray frame = readPty(kFrameBytes);
    QCOMPARE(frame.size(), kFrameBytes);
    // Bytes 3 to 6 of the header hold the payload length in little-endian order, as kqlocJpegFrame
    // reads it: 00 58 02 00 gives 0x25800 = 153600 = 320 × 240 × 2.
    QCOMPARE(frame.left(7), QByteArray::fromHex("2402FD00580200"));
    QCOMPARE(frame.right(2), QByteArray::fromHex("FD02"));
    QTest::qWait(100);
    // Nothing may follow the frame within 100 ms: the window sends exactly one frame.
    QCOMPARE(pty->readAvailable(0), QByteArray());

    // Pixels are 16-bit little-endian values stored row by row after the 7-byte header.
    auto pixel = [&](int x, int y) {
        const int o = 7 + (y * 320 + x) * 2;
        return quint16(quint8(frame.at(o)) | (quint8(frame.at(o + 1)) << 8));
    };
    // The marker (red) stands at the centre of the picture.
    int red = 0;
    // Counts strongly red pixels, meaning 5-bit red at least 24, 6-bit green below 24 and 5-bit
    // blue below 12, in a box spanning x 140–179 and y 80–124 of the 320 by 240 picture.
    for (int y = 80; y < 125; ++y)
        for (int x = 140; x < 180; ++x) {
            const quint16 p = pixel(x, y);
            if ((p >> 11) >= 24 && ((p >> 5) & 0x3F) < 24 && (p & 0x1F) < 12)
                ++red;
        }
    QVERIFY2(red > 50, qPrintable(QString::number(red)));
    const quint16 normalCorner = pixel(300, 20);

    // A smaller picture on the hybrid map has another background.
    sendSerial("$KQSET,,S,,100,50*\r\n$KQLOC,5231.20000,N,01324.30000,E*\r\n");
    const QByteArray small = readPty(7 + 100 * 50 * 2 + 2);
    QCOMPARE(small.left(7), QByteArray::fromHex("2402FD10270000"));
    // Reads the pixel at x = 90 of the first row of the small picture and compares it with a pixel
    // near the top right of the normal one.
    const quint16 hybridCorner = quint16(quint8(small.at(7 + 2 * 90)) | (quint8(small.at(8 + 2 * 90)) << 8));
    QVERIFY(normalCorner != hybridCorner);
}

void TestGps::kqlocJpegFrame()
{
    openSerial();
    // JPG in the third KQSET field switches the reply to JPEG. Its length must then be read from
    // the header, because it is not fixed.
    sendSerial("$KQSET,,,JPG*\r\n$KQLOC,5231.20000,N,01324.30000,E*\r\n");
    const QByteArray head = readPty(7);
    QCOMPARE(head.left(3), QByteArray::fromHex("2402FD"));
    // Assembles the 32-bit little-endian length from header bytes 3 to 6.
    const quint32 n = quint8(head.at(3)) | (quint8(head.at(4)) << 8) | (quint8(head.at(5)) << 16)
                      | (quint32(quint8(head.at(6))) << 24);
    QByteArray rest = head.mid(7);
    // Any payload bytes already read with the header count toward the n + 2 bytes still needed.
    rest += readPty(int(n) + 2 - rest.size());
    QCOMPARE(rest.size(), int(n + 2));
    QCOMPARE(rest.right(2), QByteArray::fromHex("FD02"));
    // The bytes sent must equal the save.jpg file in the working directory. They must start with
    // the JPEG start marker and decode to 320 by 240.
    QFile saved(QStringLiteral("save.jpg"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(rest.left(n), saved.readAll());
    QVERIFY(rest.startsWith("\xFF\xD8"));
    QImage img;
    QVERIFY(img.loadFromData(rest.left(n), "JPG"));
    QCOMPARE(img.size(), QSize(320, 240));
}

void TestGps::kqfleStoresRawBytes()
{
    openSerial();
    // Whole file in the sentence's read, NULs and all; the next sentence follows.
    const QByteArray body("Zq\0Zq\r\n", 7);
    // The backslash in dir\sub/f.bin acts as a folder separator, so the file lands at
    // gps_files/dir/sub/f.bin. The 7 body bytes, including the NUL and the CR LF, are file
    // content. The GPGSV right after them must still be parsed.
    sendSerial("$KQFLE,7,dir\\sub/f.bin*" + body + nmea("GPGSV,1,1,05") + kEnd);
    waitShown();
    QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("05"));
    QFile f(QStringLiteral("gps_files/dir/sub/f.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), body);
    f.close();
    // File bytes must never be echoed into the receive view.
    QVERIFY(!viewText().contains(QStringLiteral("Zq")));

    // The file arriving in later reads (sent while the receive waits);
    // an empty file; a replaced file.
    QTimer::singleShot(50, this, [this]() { pty->write(QByteArray("\0\x01", 2)); });
    QTimer::singleShot(100, this, [this]() {
        pty->write(QByteArray("\x02\0Yw", 4) + "$KQFLE,0,dir/f.bin*$KQFLE,3,later.bin*abc\r\nSECOND-END\r\n");
    });
    sendSerial("$KQFLE,6,later.bin*");
    waitShown(QStringLiteral("SECOND-END"));
    QFile later(QStringLiteral("gps_files/later.bin"));
    QVERIFY(later.open(QIODevice::ReadOnly));
    QCOMPARE(later.readAll(), QByteArray("abc"));
    // The second KQFLE for later.bin replaced the first one's 6 bytes, and the zero-length
    // sentence still created an empty file.
    QCOMPARE(QFileInfo(QStringLiteral("gps_files/dir/f.bin")).size(), 0);
    QVERIFY(!viewText().contains(QStringLiteral("Yw")));
    QCOMPARE(filesBelow(QStringLiteral("gps_files")),
             (QStringList{"gps_files/dir/f.bin", "gps_files/dir/sub/f.bin", "gps_files/later.bin"}));

    // A negative or missing length: the sentence is ignored, the bytes are text.
    sendSerial("$KQFLE,-3,neg.bin*neg-text$KQFLE,,x.bin*more-text" + kEnd);
    waitShown(QStringLiteral("more-text"));
    QVERIFY(viewText().contains(QStringLiteral("neg-text")));
    QVERIFY(!QFile::exists(QStringLiteral("gps_files/neg.bin")));
}

void TestGps::kqfleRefusedNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("parent") << QByteArray("../gpsx_parent");
    QTest::newRow("parent inside") << QByteArray("a/../../gpsx_inside");
    QTest::newRow("absolute") << QByteArray("/tmp/gpsx_absolute");
    QTest::newRow("drive") << QByteArray("C:\\gpsx_drive");
    QTest::newRow("control") << QByteArray("gpsx\x01name");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("too long a file") << QByteArray("big.bin");
}

void TestGps::kqfleRefusedNames()
{
    QFETCH(QByteArray, name);
    // The test runs two levels down, in w/d, so any ../ escape lands inside w, where
    // filesBelow("..") would find it. A gpsx* entry two levels up would reveal a deeper escape.
    QDir().mkpath(QStringLiteral("w/d"));
    QVERIFY(QDir::setCurrent(QStringLiteral("w/d")));
    // 16777217 is 2^24 + 1. The name big.bin is ordinary, so only the length can cause the
    // refusal.
    const bool tooLong = name == "big.bin";
    const QByteArray length = tooLong ? "16777217" : "5";
    openSerial();
    // For the oversized length, the receive still swallows the following bytes, so no GPGSV can
    // appear. After 300 ms the port is closed to end the wait.
    if (tooLong) {
        // The announced length is consumed: the sentence after it is file
        // data. Closing the port ends the receive.
        QTimer::singleShot(300, this, [this]() {
            QVERIFY(!viewText().contains(QStringLiteral("GPGSV")));
            ui->openCloseButton_gps->click();
        });
    }
    // The 5 bytes Vx\0Vx stand where file data would be. For a refused name they are consumed and
    // dropped, and the GPGSV after them must still set the label to 06.
    sendSerial("$KQFLE," + length + "," + name + "*" + QByteArray("Vx\0Vx", 5) + nmea("GPGSV,1,1,06") + kEnd);
    if (tooLong) {
        QTRY_COMPARE(ui->openCloseButton_gps->text(), QStringLiteral("打开串口"));
        QVERIFY(!viewText().contains(QStringLiteral("GPGSV")));
    } else {
        waitShown();
        QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("06"));
    }
    QVERIFY(!viewText().contains(QStringLiteral("Vx")));
    // Nothing may be written anywhere under w, whatever the name tried to reach.
    const QStringList left = filesBelow(QStringLiteral(".."));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    QVERIFY(QDir(QStringLiteral("../..")).entryList({QStringLiteral("gpsx*")}).isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/gpsx_absolute")));
    // Returns to the starting directory and removes the scratch tree, so later tests see the usual
    // layout.
    QVERIFY(QDir::setCurrent(QStringLiteral("../..")));
    QDir(QStringLiteral("w")).removeRecursively();
}

void TestGps::kqflePlantedLinks_data()
{
    QTest::addColumn<QString>("linkName");    // below gps_files/
    QTest::addColumn<QString>("linkTarget");  // relative to the working directory
    QTest::addColumn<QByteArray>("fileName"); // as the board sends it
    QTest::addColumn<QString>("stored");      // where the bytes must land; empty: nowhere

    // A folder link pointing out of gps_files must not be followed. Nothing is stored, even when
    // the name adds a new subfolder below the link.
    QTest::newRow("folder link leading out") << "d" << "outside" << QByteArray("d/evil.txt") << QString();
    QTest::newRow("folder link leading out, nested")
        << "d" << "outside" << QByteArray("d\\new/evil.txt") << QString();
    // A link, or a dangling link, at the final name must be replaced by a regular file inside
    // gps_files, never written through to its target.
    QTest::newRow("file link at the final name")
        << "f.txt" << "outside/target.txt" << QByteArray("f.txt") << "gps_files/f.txt";
    QTest::newRow("dangling link at the final name")
        << "f.txt" << "outside/none.txt" << QByteArray("f.txt") << "gps_files/f.txt";
    // A folder link whose target stays inside gps_files may be used, and the bytes land in the
    // real folder.
    QTest::newRow("folder link staying inside")
        << "in" << "gps_files/real" << QByteArray("in/ok.txt") << "gps_files/real/ok.txt";
}

void TestGps::kqflePlantedLinks()
{
    QFETCH(QString, linkName);
    QFETCH(QString, linkTarget);
    QFETCH(QByteArray, fileName);
    QFETCH(QString, stored);
    QDir(QStringLiteral("outside")).removeRecursively();
    QDir().mkpath(QStringLiteral("outside"));
    QDir().mkpath(QStringLiteral("gps_files/real"));
    QFile target(QStringLiteral("outside/target.txt"));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("keep");
    target.close();
    // Creates the link with an absolute target under gps_files, so the window meets it on its next
    // write.
    QVERIFY(QFile::link(QDir::current().absoluteFilePath(linkTarget), QStringLiteral("gps_files/") + linkName));

    openSerial();
    sendSerial("$KQFLE,5," + fileName + "*HELLO" + nmea("GPGSV,1,1,06") + kEnd);
    waitShown();
    QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("06"));
    // The target outside keeps its single file and its content keep, whatever the case.
    QCOMPARE(filesBelow(QStringLiteral("outside")), QStringList{"outside/target.txt"});
    QCOMPARE(fileContent(QStringLiteral("outside/target.txt")), QByteArray("keep"));
    if (!stored.isEmpty()) {
        const QFileInfo info(stored);
        QVERIFY(!info.isSymLink());
        QCOMPARE(fileContent(stored), QByteArray("HELLO"));
    }
    // Nothing else written, no temporary file left behind.
    QStringList expected{QStringLiteral("outside/target.txt")};
    if (!stored.isEmpty())
        expected << stored;
    QStringList written = filesBelow(QStringLiteral("gps_files")) + filesBelow(QStringLiteral("outside"));
    written.sort();
    expected.sort();
    QCOMPARE(written, expected);
    QDir(QStringLiteral("outside")).removeRecursively();
}

// A file that already exists under the name must keep its old content when the receive gives up.
void TestGps::kqfleGivesUp()
{
    QDir().mkpath(QStringLiteral("gps_files"));
    QFile old(QStringLiteral("gps_files/keep.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    openSerial();
    // Announces 10 bytes but sends only abc, which leaves the receive waiting for 7 more.
    sendSerial("$KQFLE,10,keep.txt*abc");
    // Five seconds without a byte end the receive; what comes later is
    // framed again (as file bytes it would complete the file).
    QTest::qWait(5500);
    // After the 5.5 s pause, this GPGSV must be parsed as a sentence, and the three bytes already
    // received must not show as text.
    sendSerial(nmea("GPGSV,1,1,04") + kEnd);
    waitShown();
    QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("04"));
    QVERIFY(!viewText().contains(QStringLiteral("abc")));
    QCOMPARE(filesBelow(QStringLiteral("gps_files")), QStringList{"gps_files/keep.txt"});
    QFile f(QStringLiteral("gps_files/keep.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
}

void TestGps::kqfleEndsWhenWindowCloses()
{
    openSerial();
    // The window closes at 300 ms. The 7 bytes written at 600 ms would bring abc up to the
    // announced 10.
    QTimer::singleShot(300, this, [this]() { w->close(); });
    // Were the receive still waiting, these bytes would complete the file.
    QTimer::singleShot(600, this, [this]() { pty->write("defghij" + nmea("GPGSV,1,1,01") + kEnd); });
    sendSerial("$KQFLE,10,closed.bin*abc");
    waitShown();
    QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("01"));
    // The seven bytes show as text and no file exists, so closing ended the receive rather than
    // letting it finish.
    QVERIFY(viewText().contains(QStringLiteral("defghij")));
    QVERIFY(!QFile::exists(QStringLiteral("gps_files/closed.bin")));
    QCOMPARE(filesBelow(QStringLiteral("gps_files")), QStringList());
}

// The positioning waits three seconds; a close meanwhile must still end the
// application (a wait loop entered after the close would swallow its quit).
void TestGps::closingDuringPositioningQuits()
{
    wrapPageFunctions();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    openSerial();
    sendSerial("$KQPLO,5231.2000,N,01324.3000,E*\r\n");
    // Closes the window during the three-second wait that follows the KQPLO.
    QTimer::singleShot(300, w.get(), [this] { w->close(); });
    // If the close did not end the event loop, this timer exits with code 1 after 2.5 s, which is
    // before the three-second wait could finish. Comparing the result with 0 tells the two
    // outcomes apart.
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    fallback.start(2500);
    QCOMPARE(qApp->exec(), 0);
    // The position still reached the page before the application quit.
    QVERIFY(js(QStringLiteral("seen.join(';')")).toString().startsWith(
        QStringLiteral("pos number 13.405,number 52.52")));
}

void TestGps::largeReadIsFramed()
{
    openSerial();
    // At offsets 1500 and 1501 the body holds a NUL and a star, which would look like sentence
    // syntax if scanned as text. The whole 3000 bytes, sent in one large read, must land in the
    // file exactly.
    QByteArray body(3000, 'F');
    body[1500] = '\0';
    body[1501] = '*';
    sendSerial("$KQFLE,3000,big.bin*" + body + nmea("GPGSV,1,1,09") + kEnd);
    waitShown();
    QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("09"));
    QFile f(QStringLiteral("gps_files/big.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), body);
}

void TestGps::tcpListenNoticesAndEscaping()
{
    // Listening disables the serial/TCP switch and writes a notice into the view.
    startListening();
    QVERIFY(!ui->gps_com->isEnabled());
    QVERIFY(viewText().contains(QStringLiteral("监听成功")));

    QTcpSocket board;
    board.connectToHost(QHostAddress::LocalHost, port);
    // HTML shows the two blanks after the address as one.
    QTRY_VERIFY(viewText().contains(QStringLiteral("上线通知:[127.0.0.1:%1] ").arg(board.localPort())));
    // HTML markup and %2 %1 in the data must appear literally, neither interpreted as markup nor
    // substituted as arguments.
    board.write("<b>&amp; %2 %1</b>\r\n" + nmea("GPGSV,1,1,03"));
    QTRY_COMPARE(ui->label_gps_num_view->text(), QStringLiteral("03"));
    const QString text = viewText();
    QVERIFY(text.contains(QStringLiteral("<b>&amp; %2 %1</b>")));
    // Each received chunk gets a header line with the address, the port, blanks and an hh:mm:ss
    // time. The data follows on the next line.
    QVERIFY(QRegularExpression(QStringLiteral("\\[127\\.0\\.0\\.1:%1\\] +\\d\\d:\\d\\d:\\d\\d\n<b>")
                                   .arg(board.localPort()))
                .match(text)
                .hasMatch());

    // Notices and headers keep their colours; the data are plain text.
    QMap<QString, QColor> colours;
    // Keys each non-empty block by its first four characters and records the colour of its first
    // fragment. Notices are steelblue, headers are blue and data is not blue.
    for (QTextBlock b = ui->recvEdit_gps->document()->begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty())
            colours[b.text().left(4)] = b.begin().fragment().charFormat().foreground().color();
    QCOMPARE(colours.value(QStringLiteral("监听成功")), QColor(QStringLiteral("steelblue")));
    QCOMPARE(colours.value(QStringLiteral("上线通知")), QColor(QStringLiteral("steelblue")));
    QCOMPARE(colours.value(QStringLiteral("[127")), QColor(Qt::blue));
    QVERIFY(colours.value(QStringLiteral("<b>&")) != QColor(Qt::blue));

    const quint16 boardPort = board.localPort();
    board.disconnectFromHost();
    QTRY_VERIFY(viewText().contains(QStringLiteral("下线通知:[127.0.0.1:%1]").arg(boardPort)));
    // Clicking the listen button again stops the server and re-enables the serial/TCP switch.
    ui->gps_tcp_server_link->click();
    QCOMPARE(ui->gps_tcp_server_link->text(), QStringLiteral("监听"));
    QVERIFY(viewText().contains(QStringLiteral("停止监听成功")));
    QVERIFY(ui->gps_com->isEnabled());
}

void TestGps::tcpSecondClientRefused()
{
    startListening();
    QTcpSocket first, second;
    first.connectToHost(QHostAddress::LocalHost, port);
    QTRY_VERIFY(viewText().contains(QStringLiteral("上线通知")));
    second.connectToHost(QHostAddress::LocalHost, port);
    // The second connection is dropped. It causes no online notice and no offline notice, and the
    // first client is still heard afterwards.
    QTRY_COMPARE(second.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(viewText().count(QStringLiteral("上线通知")), 1);
    QCOMPARE(viewText().count(QStringLiteral("下线通知")), 0);
    first.write(nmea("GPGSV,1,1,02"));
    QTRY_COMPARE(ui->label_gps_num_view->text(), QStringLiteral("02"));
}

void TestGps::tcpDataBeforeLeaving()
{
    startListening();
    QTcpSocket board;
    board.connectToHost(QHostAddress::LocalHost, port);
    // Data is written and flushed right before the disconnect. It must be parsed and shown even
    // though the offline notice has already arrived.
    QVERIFY(board.waitForConnected(5000));
    board.write(nmea("GPGSV,1,1,08") + "goodbye");
    board.flush();
    board.disconnectFromHost();
    QTRY_VERIFY(viewText().contains(QStringLiteral("下线通知")));
    QTRY_COMPARE(ui->label_gps_num_view->text(), QStringLiteral("08"));
    QVERIFY(viewText().contains(QStringLiteral("goodbye")));
}

void TestGps::tcpFrameAndStopDuringWait()
{
    startListening();
    QTcpSocket board;
    board.connectToHost(QHostAddress::LocalHost, port);
    QTRY_VERIFY(viewText().contains(QStringLiteral("上线通知")));
    board.write("$KQLOC,5231.20000,N,01324.30000,E*\r\n");
    // The picture reply goes back over the TCP connection. The timeout is raised to 15 s because
    // the picture is rendered first.
    QTRY_VERIFY_WITH_TIMEOUT(board.bytesAvailable() >= kFrameBytes, 15000);
    const QByteArray frame = board.readAll();
    QCOMPARE(frame.size(), kFrameBytes);
    QCOMPARE(frame.left(7), QByteArray::fromHex("2402FD00580200"));
    QCOMPARE(frame.right(2), QByteArray::fromHex("FD02"));

    // Stop while a file receive waits for its bytes: the receive gives up.
    bool waiting = false;
    // At 400 ms, records whether the KQFLE header is shown while abc is not, meaning the receive
    // has consumed abc and is waiting. It then stops listening.
    QTimer::singleShot(400, this, [&]() {
        waiting = viewText().contains(QStringLiteral("$KQFLE,100,t.bin*"))
                  && !viewText().contains(QStringLiteral("abc"));
        ui->gps_tcp_server_link->click();
    });
    board.write("$KQFLE,100,t.bin*abc");
    QTRY_COMPARE(ui->gps_tcp_server_link->text(), QStringLiteral("监听"));
    QTRY_VERIFY(viewText().contains(QStringLiteral("停止监听成功")));
    QVERIFY(waiting);
    // Stopping ended the receive without writing a file and closed the board's connection.
    QTRY_COMPARE(filesBelow(QStringLiteral("gps_files")), QStringList());
    QTRY_COMPARE(board.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(ui->gps_com->isEnabled());
}

void TestGps::tcpFileEndsWhenBoardLeaves()
{
    startListening();
    QTcpSocket first, second;
    first.connectToHost(QHostAddress::LocalHost, port);
    QTRY_VERIFY(viewText().contains(QStringLiteral("上线通知")));
    // While the receive waits, the board leaves and another one connects;
    // the next board's bytes are its own, not the rest of the file.
    connect(&second, &QTcpSocket::connected, this,
            [&]() { second.write("defghij" + nmea("GPGSV,1,1,07") + kEnd); });
    QTimer::singleShot(300, this, [&]() { first.disconnectFromHost(); });
    QTimer::singleShot(600, this, [&]() { second.connectToHost(QHostAddress::LocalHost, port); });
    first.write("$KQFLE,10,t.bin*abc");
    waitShown();
    QCOMPARE(viewText().count(QStringLiteral("上线通知")), 2);
    QVERIFY(viewText().contains(QStringLiteral("下线通知")));
    QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("07"));
    QVERIFY(viewText().contains(QStringLiteral("defghij")));
    // Two online notices, the seven bytes shown as text and no file: the receive ended when its
    // board left.
    QCOMPARE(filesBelow(QStringLiteral("gps_files")), QStringList());
}

void TestGps::tcpListenFailure()
{
    // Port 0 lets the system pick a free port. The blocker then holds it so that the window's
    // listen fails.
    QTcpServer blocker;
    QVERIFY(blocker.listen(QHostAddress::AnyIPv4, 0));
    ui->gps_com->setCurrentIndex(1);
    ui->gps_tcp_port_s->setValue(blocker.serverPort());
    ui->gps_tcp_server_link->click();
    // After the failure the button keeps its listen text and the serial/TCP switch is disabled. No
    // success notice appears.
    QCOMPARE(ui->gps_tcp_server_link->text(), QStringLiteral("监听"));
    QVERIFY(!ui->gps_com->isEnabled());
    QVERIFY(!viewText().contains(QStringLiteral("监听成功")));
    // Once the port is freed, a new click listens and the button text changes. A further click
    // stops and re-enables the switch.
    blocker.close();
    ui->gps_tcp_server_link->click();
    QCOMPARE(ui->gps_tcp_server_link->text(), QStringLiteral("停止"));
    ui->gps_tcp_server_link->click();
    QVERIFY(ui->gps_com->isEnabled());
}

// A line longer than the view's bound: the newest characters stay.
void TestGps::longLineKeepsNewestCharacters()
{
    startListening();
    QTcpSocket board;
    board.connectToHost(QHostAddress::LocalHost, port);
    QTRY_VERIFY(viewText().contains(QStringLiteral("上线通知")));
    QByteArray line;
    // Builds a 31000-character line from counting numbers separated by blanks, so that every
    // stretch of it is distinct and a wrong cut would show.
    for (int i = 0; line.size() < 31000; ++i)
        line += QByteArray::number(i) + ' ';
    line.truncate(31000);
    board.write(line + "\r\n");
    // The view must hold exactly GpsViewMaxChars characters, namely the last ones of the line and
    // its newline. The notices and the header that came before have dropped out.
    const QString expected = QString::fromLatin1(line + "\n").right(GpsViewMaxChars);
    QTRY_COMPARE(viewText().size(), GpsViewMaxChars);
    QCOMPARE(viewText(), expected);
}

// The offline map's painted controls, wheel and drag, used through the view.
void TestGps::mapControlsTakeInput()
{
    QWebView *view = ui->webView_gps;
    auto zoom = [this]() { return js(QStringLiteral("map.getZoom()")).toInt(); };
    auto click = [view](QPoint at, int times = 1) {
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    };
    // Plus and minus are painted near the top left. The normal and hybrid buttons are measured
    // from the right edge, so they follow the view's width.
    const QPoint plus(19, 19), minus(19, 41);
    const QPoint normal(view->width() - 90, 18), hybrid(view->width() - 40, 18);

    QCOMPARE(zoom(), 12);
    click(plus);
    QTRY_COMPARE(zoom(), 13);
    // Zoom is clamped: 11 minus 12 clicks stops at 3, and 3 plus 20 clicks stops at 19.
    click(minus, 2);
    QTRY_COMPARE(zoom(), 11);
    click(minus, 12);
    QTRY_COMPARE(zoom(), 3);
    click(plus, 20);
    QTRY_COMPARE(zoom(), 19);

    auto wheel = [view](int dy) {
        const QPoint at(300, 150);
        // A wheel delta of -120 zooms out by one step and +120 zooms in by one.
        QWheelEvent e(at, view->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
    };
    wheel(-120);
    QTRY_COMPARE(zoom(), 18);
    wheel(120);
    QTRY_COMPARE(zoom(), 19);
    wheel(-120);
    wheel(-120);
    QTRY_COMPARE(zoom(), 17);

    // Dragging right and down moves the view west and north.
    const double lng0 = js(QStringLiteral("map.getCenter().lng")).toDouble();
    const double lat0 = js(QStringLiteral("map.getCenter().lat")).toDouble();
    // Four moves of 25 by 10 pixels drag the map a total of 100 pixels right and 40 pixels down.
    // The release point, (400, 190), matches the end of the drag.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
    for (int step = 1; step <= 4; ++step) {
        const QPoint at(300 + 25 * step, 150 + 10 * step);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(400, 190));
    // At zoom 17 the world is 256 × 2^17 = 33554432 pixels wide. A 100-pixel drag therefore shifts
    // longitude by 100 × 360 / 33554432 ≈ 0.00107 degrees.
    const double world = 256 * std::pow(2.0, 17);
    QTRY_VERIFY(qAbs(js(QStringLiteral("map.getCenter().lng")).toDouble() - (lng0 - 100 * 360 / world)) < 1e-9);
    QVERIFY(js(QStringLiteral("map.getCenter().lat")).toDouble() > lat0);
    QCOMPARE(zoom(), 17);

    click(hybrid);
    QTRY_COMPARE(js(QStringLiteral("map.getMapType()")).toString(), QStringLiteral("hybrid"));
    click(normal);
    QTRY_COMPARE(js(QStringLiteral("map.getMapType()")).toString(), QStringLiteral("normal"));
    // Switching type keeps the zoom and leaves one canvas in the map element, so no second map is
    // stacked on top.
    QCOMPARE(zoom(), 17);
    QCOMPARE(js(QStringLiteral("document.getElementById('allmap').getElementsByTagName('canvas').length")).toInt(), 1);

    // A map made by the page's type change takes input as well.
    js(QStringLiteral("my_setMapType(BMAP_HYBRID_MAP);"));
    QCOMPARE(zoom(), 10);
    click(plus);
    QTRY_COMPARE(zoom(), 11);
    QCOMPARE(js(QStringLiteral("document.getElementById('allmap').getElementsByTagName('canvas').length")).toInt(), 1);
}

void TestGps::mapLabelsKeepClear()
{
    // For zooms 3 to 19 and six spots, including 0,0 and places far south and west, checks that no
    // latitude label overlaps the navigation or map-type box and that no longitude label overlaps
    // the scale. The function o treats a missing box as no overlap, so every set must also be
    // present. Any hit is named with its zoom and spot index.
    const QString check = QStringLiteral(R"(
        (function () {
          function o(a, b) {
            return !!a && !!b && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
          }
          var bad = [];
          var spots = [[116.4035, 39.915], [13.405, 52.52], [-0.21, 5.5], [151.2, -33.87], [0, 0], [-70.6, -60]];
          for (var z = 3; z <= 19; z++) {
            for (var i = 0; i < spots.length; i++) {
              map.centerAndZoom(new BMap.Point(spots[i][0], spots[i][1]), z);
              var b = map.boxes, where = ' z' + z + ' #' + i;
              b.latLabels.forEach(function (l) {
                if (o(l, b.navigation) || o(l, b.maptype)) bad.push('lat' + where);
              });
              b.lngLabels.forEach(function (l) { if (o(l, b.scale)) bad.push('lng' + where); });
              if (!b.latLabels.length || !b.lngLabels.length || !b.scale) bad.push('missing' + where);
            }
          }
          return bad.join(';');
        })())");
    // An empty string means no overlap and nothing missing at any zoom or spot.
    QCOMPARE(js(check).toString(), QString());
}

// The board drops and connects again while the window is busy: the drop is
// handled first, so the new connection is the one client and is heard.
void TestGps::tcpBoardReconnectsWhileBusy()
{
    startListening();
    TcpPeer first;
    QVERIFY(first.connectTo(port));
    QTRY_VERIFY(viewText().contains(QStringLiteral("上线通知")));
    QVERIFY(first.send(nmea("GPGSV,1,1,05")));
    QTRY_COMPARE(ui->label_gps_num_view->text(), QStringLiteral("05"));

    // GPGSV 06 goes out just before the close. It must still be shown even though the connection
    // drops right after it.
    const quint16 firstPort = first.localPort();
    QVERIFY(first.send(nmea("GPGSV,1,1,06")));
    first.close();
    TcpPeer second;
    QVERIFY(second.connectTo(port));
    QVERIFY(second.send(nmea("GPGSV,1,1,09") + kEnd));
    // Sleeping blocks the test's thread, so the window processes nothing until then. The drop and
    // the new connection are both waiting when its event loop runs again.
    QThread::msleep(200);

    waitShown();
    QCOMPARE(ui->label_gps_num_view->text(), QStringLiteral("09"));
    const QString text = viewText();
    QVERIFY(text.contains(QStringLiteral("GPGSV,1,1,06")));
    QCOMPARE(text.count(QStringLiteral("上线通知")), 2);
    QCOMPARE(text.count(QStringLiteral("下线通知")), 1);
    // The first board's offline notice must come before the second board's online notice. The
    // second board must not be disconnected by the window.
    const int offline = text.indexOf(QStringLiteral("下线通知:[127.0.0.1:%1]").arg(firstPort));
    const int online = text.indexOf(QStringLiteral("上线通知:[127.0.0.1:%1]").arg(second.localPort()));
    QVERIFY(offline > 0);
    QVERIFY(online > offline);
    QVERIFY(!second.closedByPeer());
}

// PD_TEST_MAIN from testmain.h supplies main for this test class. The moc include is needed
// because TestGps is declared in this source file with Q_OBJECT.
PD_TEST_MAIN(TestGps)
#include "test_gps.moc"
