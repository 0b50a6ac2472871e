// The settings record soft_cfg.bin: layout, what the window restores at
// start and what it writes at exit.
#include "testmain.h"
#include "dialoganswers.h"
#include "fifoguard.h"
#include "mainwindow.h"
#include "net/ciplineedit.h"
#include "ptypair.h"
#include "softcfg.h"
#include "textcodec.h"
#include "ui_mainwindow.h"

#include <QFile>
#include <QtEndian>
#include <memory>

namespace {

// A relative name, so reading, writing and the directory listings below all work in the process's
// current directory.
const char kFile[] = "soft_cfg.bin";

// Stores or loads a 32-bit little-endian integer at byte offset off, and off + 4 must not exceed
// the array size; the record uses this for the mark at 0, the image size at 4 and 8, and the GSM
// ports at 300 and 304.
void putInt(QByteArray &rec, int off, qint32 v) { qToLittleEndian<qint32>(v, rec.data() + off); }
qint32 getInt(const QByteArray &rec, int off) { return qFromLittleEndian<qint32>(rec.constData() + off); }

// A missing or unopenable file reads as an empty array, the same as an empty file, so size checks
// on the result catch both.
QByteArray readFile()
{
    QFile f(QString::fromLatin1(kFile));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates before writing, so a shorter record never keeps the tail of an older file; the test
// fails if fewer bytes are written than given.
void writeFile(const QByteArray &data)
{
    QFile f(QString::fromLatin1(kFile));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), qint64(data.size()));
}

// A valid record in form page order, everything else zero.
QByteArray plainRecord()
{
    // 332 zero bytes with mark 119 at offset 0 and page order 0 to 5 at offsets 12 to 17; every
    // combo index, flag, name and port is zero.
    QByteArray rec(332, '\0');
    putInt(rec, 0, 119);
    for (int p = 0; p < 6; ++p)
        rec[12 + p] = char(p);
    return rec;
}

// The form's own page order and captions, which every rejected record must leave in place.
const QStringList kPageNames = {"uart_tab", "car_tab", "gsm_tab", "gps_tab", "net_tab", "tab_10"};
const QStringList kPageTexts = {"串口调试助手", "智能车助手", "GSM调试助手",
                                "GPS定位系统", "网络调试助手", "智能车制作教程"};

// Object names of the main tabs in their current display order, for comparing with kPageNames or
// with a restored order.
QStringList pageNames(Ui::MainWindow *ui)
{
    QStringList names;
    for (int i = 0; i < ui->tabWidget_main->count(); ++i)
        names << ui->tabWidget_main->widget(i)->objectName();
    return names;
}

} // namespace

class TestSoftCfg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void recordLayout();
    void invalidRecords_data();
    void invalidRecords();
    void defaultsWrittenAtExit();
    void validRecordRestored();
    void everyFieldRoundTrips();
    void emptyAddressLeavesEditor();
    void outOfRangeValues();
    void missingPageWritesNothing();
    void writeReplacesWholeFile();
    void notRegularFile_data();
    void notRegularFile();

private:
    std::unique_ptr<DialogAnswers> answers;
};

// Each test starts with no record file and no extra serial ports left over from an earlier test,
// and gets a fresh DialogAnswers; each window is destroyed inside its test, before cleanup
// releases the answers.
void TestSoftCfg::init()
{
    QFile::remove(QString::fromLatin1(kFile));
    qunsetenv("PROBEDESK_EXTRA_PORTS");
    answers.reset(new DialogAnswers);
}

void TestSoftCfg::cleanup()
{
    answers.reset();
}

// Every field at its offset, texts cut to 31 bytes, index -1 as 255.
void TestSoftCfg::recordLayout()
{
    SoftCfg c;
    c.imgWidth = 320;
    c.imgHeight = -2;
    // pageOrder[i] is the form page shown at tab position i, so here GPS (form page 3) comes
    // first.
    const quint8 order[6] = {3, 0, 5, 1, 2, 4};
    memcpy(c.pageOrder, order, 6);
    c.currentTab = 2;
    // softCfgIndex(-1) stands for a combo with no current item; it is stored as byte 0xff and
    // decodes to 255.
    c.uartBaud = softCfgIndex(-1);
    c.uartDataBits = 3;
    c.uartParity = 2;
    c.uartStopBits = 1;
    c.carBaud = 4;
    c.carDataBits = 5;
    c.carParity = 6;
    c.carStopBits = 7;
    c.carImg = 8;
    c.carCcdNum = 9;
    c.carWareNum = 10;
    c.carWareType = 11;
    c.carWaveChecked[0] = true;
    c.carWaveChecked[7] = true;
    c.carWaveName[0] = QStringLiteral("速度");
    // Of these 40 characters only the first 31 are stored, so the last byte of the slot at 72 to
    // 103 stays zero.
    c.carWaveName[1] = QString(40, QLatin1Char('x'));
    c.carWaveName[7] = QStringLiteral("w8");
    c.gsmBaud = 12;
    c.gsmDataBits = 13;
    c.gsmParity = 14;
    c.gsmStopBits = 15;
    c.gsmLocalPort = 6000;
    c.gsmServerPort = 65535;
    // 15 characters in the 24-byte slot at 308, which leaves 9 zero bytes.
    c.gsmIp = QStringLiteral("192.168.100.200");

    const QByteArray rec = encodeSoftCfg(c);
    // Layout checked below: mark at 0, image size at 4 and 8, page order at 12, current tab at 18,
    // UART at 19 to 22, zero at 23, smart car at 24 to 31, wave flags at 32 to 39, eight 32-byte
    // names at 40 to 295, GSM boxes at 296 to 299, ports at 300 and 304, address at 308 to 331.
    QCOMPARE(rec.size(), 332);
    QCOMPARE(getInt(rec, 0), 119);
    QCOMPARE(getInt(rec, 4), 320);
    QCOMPARE(getInt(rec, 8), -2);
    QCOMPARE(rec.mid(12, 6), QByteArray("\x03\x00\x05\x01\x02\x04", 6));
    QCOMPARE(rec.mid(18, 6), QByteArray("\x02\xff\x03\x02\x01\x00", 6));
    QCOMPARE(rec.mid(24, 8), QByteArray("\x04\x05\x06\x07\x08\x09\x0a\x0b", 8));
    QCOMPARE(rec.mid(32, 8), QByteArray("\x01\0\0\0\0\0\0\x01", 8));
    // toGb of the two characters takes 4 bytes here, so 28 zero bytes fill the rest of the slot.
    QCOMPARE(rec.mid(40, 32), toGb(QStringLiteral("速度")) + QByteArray(28, '\0'));
    QCOMPARE(rec.mid(72, 32), QByteArray(31, 'x') + QByteArray(1, '\0'));
    // The slots of waves 3 to 7 start at 40 + 32*2 = 104 and are left empty, so all 160 bytes are
    // zero.
    QCOMPARE(rec.mid(104, 32 * 5), QByteArray(32 * 5, '\0'));
    QCOMPARE(rec.mid(264, 32), QByteArray("w8") + QByteArray(30, '\0'));
    QCOMPARE(rec.mid(296, 4), QByteArray("\x0c\x0d\x0e\x0f", 4));
    QCOMPARE(getInt(rec, 300), 6000);
    QCOMPARE(getInt(rec, 304), 65535);
    QCOMPARE(rec.mid(308, 24), QByteArray("192.168.100.200") + QByteArray(9, '\0'));

    SoftCfg back;
    QVERIFY(decodeSoftCfg(rec, &back));
    // Decoding then re-encoding reproduces the same bytes, so the 31-byte cut and the 255 index
    // both survive a round trip.
    QCOMPARE(encodeSoftCfg(back), rec);
    QCOMPARE(back.carWaveName[1], QString(31, QLatin1Char('x')));
    QCOMPARE(back.carWaveName[0], QStringLiteral("速度"));
    QCOMPARE(back.gsmIp, QStringLiteral("192.168.100.200"));
    QCOMPARE(int(back.uartBaud), 255);
}

void TestSoftCfg::invalidRecords_data()
{
    QTest::addColumn<QByteArray>("data");
    // Swapping positions 0 and 3 gives the order 3,1,2,0,4,5, and baud index 3 is 9600; both
    // differ from the defaults, so any record that was wrongly applied would show in the checks.
    QByteArray rec = plainRecord();
    rec[12] = 3; // GPS page first, would be visible if applied
    rec[15] = 0;
    rec[19] = 3; // 9600 baud
    // A null array marks the control row, and invalidRecords builds the valid record itself; the
    // empty-file row uses QByteArray("", 0), which is empty but not null, so the two rows stay
    // distinct.
    QTest::newRow("valid control") << QByteArray();
    QByteArray r = rec;
    // The record must be exactly 332 bytes, so one byte short, one byte long and a 1 MiB tail are
    // all rejected.
    QTest::newRow("331 bytes") << r.left(331);
    QTest::newRow("333 bytes") << r + QByteArray(1, '\0');
    QTest::newRow("1 MiB") << r + QByteArray(1024 * 1024, '\0');
    r = rec;
    putInt(r, 0, 118);
    QTest::newRow("mark 118") << r;
    r = rec;
    r.replace(12, 6, QByteArray("\x00\x00\x01\x02\x03\x04", 6));
    // Page 0 appears twice and page 5 is missing, so the order is not a permutation of 0 to 5.
    QTest::newRow("page twice") << r;
    r = rec;
    r.replace(12, 6, QByteArray("\x06\x00\x01\x02\x03\x04", 6));
    // Page index 6 lies outside 0 to 5.
    QTest::newRow("page 6") << r;
    QTest::newRow("empty file") << QByteArray("", 0);
}

void TestSoftCfg::invalidRecords()
{
    QFETCH(QByteArray, data);
    const bool control = data.isNull();
    if (control) {
        data = plainRecord();
        data[12] = 3;
        data[15] = 0;
        data[19] = 3;
    }
    writeFile(data);
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    if (control) {
        // The control shows the same edits take effect when the record is valid, which gives the
        // default checks of the other rows their meaning.
        QCOMPARE(ui->tabWidget_main->widget(0)->objectName(), QStringLiteral("gps_tab"));
        QCOMPARE(ui->uart_baudRateBox->currentText(), QStringLiteral("9600"));
        return;
    }
    // Rejected data leaves the form order, the first tab current and the UART defaults: 115200, 8
    // bits, and parity and stop index 0.
    QCOMPARE(pageNames(ui), kPageNames);
    QCOMPARE(ui->tabWidget_main->currentIndex(), 0);
    QCOMPARE(ui->uart_baudRateBox->currentText(), QStringLiteral("115200"));
    QCOMPARE(ui->uart_dataBitsBox->currentText(), QStringLiteral("8"));
    QCOMPARE(ui->uart_parityBox->currentIndex(), 0);
    QCOMPARE(ui->uart_stopBitsBox->currentIndex(), 0);
}

void TestSoftCfg::defaultsWrittenAtExit()
{
    // Filled in from the widgets after a start with no record file; every byte not set below stays
    // zero, including byte 23 and the tail of each name slot.
    QByteArray expected(332, '\0');
    {
        MainWindow w;
        Ui::MainWindow *ui = w.form();
        QCOMPARE(pageNames(ui), kPageNames);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(ui->tabWidget_main->tabText(i), kPageTexts[i]);

        // The record as the widgets stand, field by field.
        putInt(expected, 0, 119);
        putInt(expected, 4, ui->car_img_w->value());
        putInt(expected, 8, ui->car_img_h->value());
        for (int p = 0; p < 6; ++p)
            expected[12 + p] = char(p);
        // UART defaults as written: current tab 0, baud index 9 (shown as 115200 in
        // invalidRecords), data-bits index 3 (8 bits), and parity and stop index 0.
        expected[18] = 0;
        expected[19] = 9;
        expected[20] = 3;
        expected[21] = 0;
        expected[22] = 0;
        const QComboBox *carBoxes[] = {ui->car_baudRateBox, ui->car_dataBitsBox,
                                       ui->car_parityBox, ui->car_stopBitsBox, ui->car_imgBox,
                                       ui->car_ccd_num};
        for (int k = 0; k < 6; ++k)
            expected[24 + k] = char(carBoxes[k]->currentIndex());
        expected[30] = char(ui->car_ware_num->value());
        expected[31] = char(ui->car_ware_type->currentIndex());
        const QCheckBox *checks[] = {ui->car_wave1_chk, ui->car_wave2_chk, ui->car_wave3_chk,
                                     ui->car_wave4_chk, ui->car_wave5_chk, ui->car_wave6_chk,
                                     ui->car_wave7_chk, ui->car_wave8_chk};
        const QLineEdit *names[] = {ui->car_wave1, ui->car_wave2, ui->car_wave3, ui->car_wave4,
                                    ui->car_wave5, ui->car_wave6, ui->car_wave7, ui->car_wave8};
        for (int k = 0; k < 8; ++k) {
            expected[32 + k] = checks[k]->isChecked() ? 1 : 0;
            // Names are GB-encoded and cut to 31 bytes, so the last byte of each 32-byte slot
            // stays zero.
            const QByteArray name = toGb(names[k]->text()).left(31);
            expected.replace(40 + 32 * k, name.size(), name);
        }
        const QComboBox *gsmBoxes[] = {ui->gsm_baudRateBox, ui->gsm_dataBitsBox,
                                       ui->gsm_parityBox, ui->gsm_stopBitsBox};
        for (int k = 0; k < 4; ++k)
            expected[296 + k] = char(gsmBoxes[k]->currentIndex());
        putInt(expected, 300, ui->gsm_lipport->value());
        putInt(expected, 304, ui->gsm_ipport->value());
        // The address is written as Latin-1 bytes from offset 308, and the rest of its slot stays
        // zero.
        const QByteArray ip = ui->gsm_IP->text().toLatin1();
        expected.replace(308, ip.size(), ip);
        // No file exists while the window lives, so the record is written only when the window is
        // destroyed at the end of this block.
        QVERIFY(!QFile::exists(QString::fromLatin1(kFile)));
    }
    const QByteArray written = readFile();
    QCOMPARE(written.size(), 332);
    QCOMPARE(written.toHex(), expected.toHex());
}

void TestSoftCfg::validRecordRestored()
{
    PtyPair pty;
    QVERIFY(pty.open());
    // The pseudo-terminal's slave path is offered as an extra serial port, so the UART page can
    // open it and its line settings can be read back from the pty.
    qputenv("PROBEDESK_EXTRA_PORTS", pty.slavePath().toLocal8Bit());

    QByteArray rec = plainRecord();
    // The order 3,0,1,2,4,5 puts GPS first; current tab 4 is a display position, which under this
    // order holds net_tab.
    rec.replace(12, 6, QByteArray("\x03\x00\x01\x02\x04\x05", 6)); // GPS page first
    rec[18] = 4;                                                   // the network page current
    rec[19] = 3;                                                   // 9600
    rec[20] = 2;                                                   // 7 data bits
    rec[21] = 2;                                                   // even
    rec[22] = 1;                                                   // 2 stop bits
    rec[32] = 1;
    rec[35] = 1;
    // 4 GB bytes for the two characters plus 2 zeros overwrite the first 6 bytes of wave 1's slot.
    rec.replace(40, 6, toGb(QStringLiteral("速度")) + QByteArray(2, '\0'));
    // 72 + 32*6 = 264 is the slot of wave 8.
    rec.replace(72 + 32 * 6, 3, QByteArray("abc"));
    putInt(rec, 300, 7001);
    putInt(rec, 304, 8002);
    rec.replace(308, 10, QByteArray("10.20.30.4"));

    writeFile(rec);
    {
        MainWindow w;
        Ui::MainWindow *ui = w.form();
        QCOMPARE(pageNames(ui), (QStringList{"gps_tab", "uart_tab", "car_tab", "gsm_tab",
                                             "net_tab", "tab_10"}));
        QCOMPARE(ui->tabWidget_main->tabText(0), QStringLiteral("GPS定位系统"));
        QCOMPARE(ui->tabWidget_main->tabText(1), QStringLiteral("串口调试助手"));
        QCOMPARE(ui->tabWidget_main->currentWidget()->objectName(), QStringLiteral("net_tab"));
        QCOMPARE(ui->uart_baudRateBox->currentText(), QStringLiteral("9600"));
        QCOMPARE(ui->uart_dataBitsBox->currentText(), QStringLiteral("7"));
        QCOMPARE(ui->uart_parityBox->currentText(), QStringLiteral("偶校验"));
        QCOMPARE(ui->uart_stopBitsBox->currentText(), QStringLiteral("2"));
        QVERIFY(ui->car_wave1_chk->isChecked());
        QVERIFY(!ui->car_wave2_chk->isChecked());
        QVERIFY(ui->car_wave4_chk->isChecked());
        QCOMPARE(ui->car_wave1->text(), QStringLiteral("速度"));
        QCOMPARE(ui->car_wave8->text(), QStringLiteral("abc"));
        QCOMPARE(ui->gsm_lipport->value(), 7001);
        QCOMPARE(ui->gsm_ipport->value(), 8002);
        QCOMPARE(ui->gsm_IP->text(), QStringLiteral("10.20.30.4"));

        // The restored settings reach the port.
        ui->uart_portBox->setCurrentIndex(ui->uart_portBox->findText(pty.slavePath()));
        // Opening the port applies the restored combo indexes, and the pty then reports 9600, 7
        // data bits, parity 2 (even) and 2 stop bits.
        ui->uart_OpenCloseButton->click();
        QCOMPARE(ui->uart_OpenCloseButton->text(), QStringLiteral("关闭串口"));
        QCOMPARE(pty.baudRate(), 9600);
        QCOMPARE(pty.dataBits(), 7);
        QCOMPARE(pty.parity(), 2);
        QCOMPARE(pty.stopBits(), 2);
        ui->uart_OpenCloseButton->click();
    }
    // Written back at exit with the same page order, current page and settings.
    const QByteArray back = readFile();
    QCOMPARE(back.size(), 332);
    // The compared ranges are the page order, current tab and UART bytes (12 to 22), the wave
    // flags, the names, and the ports plus address (300 to 331).
    QCOMPARE(back.mid(12, 11).toHex(), rec.mid(12, 11).toHex());
    QCOMPARE(back.mid(32, 8).toHex(), rec.mid(32, 8).toHex());
    QCOMPARE(back.mid(40, 256).toHex(), rec.mid(40, 256).toHex());
    QCOMPARE(back.mid(300, 32).toHex(), rec.mid(300, 32).toHex());
}

// Every field of a record whose values all differ from the start-up state
// reaches its widget (and the smart-car and GSM settings their ports), and
// the same record is written back at exit.
void TestSoftCfg::everyFieldRoundTrips()
{
    PtyPair carPty, gsmPty;
    QVERIFY(carPty.open());
    QVERIFY(gsmPty.open());
    // Two pseudo-terminal paths joined with ':' give the smart-car and GSM pages one extra port
    // each.
    qputenv("PROBEDESK_EXTRA_PORTS",
            (carPty.slavePath() + QLatin1Char(':') + gsmPty.slavePath()).toLocal8Bit());

    QByteArray rec = plainRecord();
    putInt(rec, 4, 40);
    putInt(rec, 8, 30);
    // Reversed order, so current tab 1 holds net_tab (form page 4).
    rec.replace(12, 6, QByteArray("\x05\x04\x03\x02\x01\x00", 6));
    rec[18] = 1;
    rec.replace(19, 4, QByteArray("\x01\x01\x01\x01", 4));      // 2400, 6 bits, odd, 2 stop
    rec.replace(24, 4, QByteArray("\x03\x02\x02\x01", 4));      // 9600, 7 bits, even, 2 stop
    rec[28] = 1;                                                // grey image
    rec[29] = 1;                                                // two CCD lines
    rec[30] = 3;                                                // three channels
    rec[31] = 2;
    rec.replace(32, 8, QByteArray("\x01\x00\x01\x00\x00\x01\x00\x01", 8));
    for (int k = 0; k < 8; ++k) {
        const QByteArray name = toGb(QStringLiteral("通道%1").arg(k + 1));
        rec.replace(40 + 32 * k, name.size(), name);
    }
    rec.replace(296, 4, QByteArray("\x05\x00\x01\x01", 4));     // 19200, 5 bits, odd, 2 stop
    putInt(rec, 300, 1234);
    putInt(rec, 304, 4321);
    rec.replace(308, 15, QByteArray("123.234.210.201"));
    writeFile(rec);
    {
        MainWindow w;
        Ui::MainWindow *ui = w.form();
        QCOMPARE(pageNames(ui), (QStringList{"tab_10", "net_tab", "gps_tab", "gsm_tab",
                                             "car_tab", "uart_tab"}));
        QCOMPARE(ui->tabWidget_main->currentWidget()->objectName(), QStringLiteral("net_tab"));
        const QComboBox *const boxes[] = {
            ui->uart_baudRateBox, ui->uart_dataBitsBox, ui->uart_parityBox, ui->uart_stopBitsBox,
            ui->car_baudRateBox,  ui->car_dataBitsBox,  ui->car_parityBox,  ui->car_stopBitsBox,
            ui->car_imgBox,       ui->car_ccd_num,      ui->gsm_baudRateBox, ui->gsm_dataBitsBox,
            ui->gsm_parityBox,    ui->gsm_stopBitsBox};
        // The byte offset of each box above, in the same order; bytes 30 and 31 are checked
        // separately as a spin box and a combo, and byte 23 is not read.
        const int offsets[] = {19, 20, 21, 22, 24, 25, 26, 27, 28, 29, 296, 297, 298, 299};
        for (int i = 0; i < 14; ++i)
            QVERIFY2(boxes[i]->currentIndex() == int(rec[offsets[i]]),
                     qPrintable(boxes[i]->objectName()));
        QCOMPARE(ui->car_ware_num->value(), 3);
        QCOMPARE(ui->car_ware_type->currentIndex(), 2);
        QCOMPARE(ui->car_wave3_chk->isChecked(), true);
        QCOMPARE(ui->car_wave4_chk->isChecked(), false);
        QCOMPARE(ui->car_wave8->text(), QStringLiteral("通道8"));
        QCOMPARE(ui->car_img_w->value(), 40);
        QCOMPARE(ui->car_img_h->value(), 30);
        QCOMPARE(ui->gsm_lipport->value(), 1234);
        QCOMPARE(ui->gsm_ipport->value(), 4321);
        QCOMPARE(ui->gsm_IP->text(), QStringLiteral("123.234.210.201"));

        // The restored settings reach the smart-car and GSM ports.
        ui->car_portBox->setCurrentIndex(ui->car_portBox->findText(carPty.slavePath()));
        ui->car_OpenCloseButton->click();
        QCOMPARE(ui->car_OpenCloseButton->text(), QStringLiteral("关闭串口"));
        QCOMPARE(carPty.baudRate(), 9600);
        QCOMPARE(carPty.dataBits(), 7);
        QCOMPARE(carPty.parity(), 2);
        QCOMPARE(carPty.stopBits(), 2);
        ui->car_OpenCloseButton->click();
        ui->gsm_portBox->setCurrentIndex(ui->gsm_portBox->findText(gsmPty.slavePath()));
        ui->gsm_OpenCloseButton->click();
        QCOMPARE(ui->gsm_OpenCloseButton->text(), QStringLiteral("关闭串口"));
        QCOMPARE(gsmPty.baudRate(), 19200);
        QCOMPARE(gsmPty.dataBits(), 5);
        // In both cases shown, the pty's parity value equals the combo index: 1 here and 2 on the
        // smart-car port.
        QCOMPARE(gsmPty.parity(), 1);
        QCOMPARE(gsmPty.stopBits(), 2);
        ui->gsm_OpenCloseButton->click();
    }
    // Every byte is written back unchanged, including the zero at 23 and the image size at 4 and
    // 8.
    QCOMPARE(readFile().toHex(), rec.toHex());
}

void TestSoftCfg::emptyAddressLeavesEditor()
{
    QString before;
    {
        MainWindow w;
        before = w.form()->gsm_IP->text();
    }
    QByteArray rec = plainRecord();
    rec[308] = '\0';
    rec.replace(309, 7, QByteArray("9.9.9.9"));
    writeFile(rec);
    MainWindow w;
    QCOMPARE(w.form()->gsm_IP->text(), before);
}

// Values a widget cannot take: a combo index it lacks leaves no current
// item (written back as 255), a tab position that does not exist keeps the
// current page.
void TestSoftCfg::outOfRangeValues()
{
    QByteArray rec = plainRecord();
    // Tab position 9 and baud index 40 exceed what the widgets hold, and 255 at the stop-bits byte
    // is handled the same way.
    rec[18] = 9;
    rec[19] = 40;
    rec[22] = char(255);
    writeFile(rec);
    {
        MainWindow w;
        Ui::MainWindow *ui = w.form();
        QCOMPARE(ui->tabWidget_main->currentIndex(), 0);
        QCOMPARE(ui->uart_baudRateBox->currentIndex(), -1);
        QCOMPARE(ui->uart_stopBitsBox->currentIndex(), -1);
    }
    const QByteArray back = readFile();
    // A box with no current item is written as 255, while the current tab, left unchanged, is
    // written as 0.
    QCOMPARE(uchar(back[19]), uchar(255));
    QCOMPARE(uchar(back[22]), uchar(255));
    QCOMPARE(uchar(back[18]), uchar(0));
}

void TestSoftCfg::missingPageWritesNothing()
{
    // Baud index 5 differs from the default 9, so any write at exit would show.
    QByteArray old = plainRecord();
    old[19] = 5;
    writeFile(old);
    {
        MainWindow w;
        // With a main tab removed, exit writes no record and the old file stays the same byte for
        // byte.
        w.form()->tabWidget_main->removeTab(2);
    }
    QCOMPARE(readFile().toHex(), old.toHex());
}

void TestSoftCfg::writeReplacesWholeFile()
{
    // An old file of another size is replaced by exactly one record, and no
    // temporary file is left beside it.
    writeFile(QByteArray(1000, 'z'));
    {
        MainWindow w;
    }
    QCOMPARE(readFile().size(), 332);
    // Only kFile may remain, which requires the current directory to hold nothing else.
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList{QString::fromLatin1(kFile)});
}

// A settings file that is no regular file counts as missing: the window
// starts at once with its defaults, and the thing is left as it was at exit.
void TestSoftCfg::notRegularFile_data()
{
    // The rows come from NotRegularFile, and the kinds named below include folder and zero.
    NotRegularFile::addRows();
}

void TestSoftCfg::notRegularFile()
{
    QFETCH(QString, kind);
    const QString name = QString::fromLatin1(kFile);
    NotRegularFile thing(kind, name);
    QVERIFY(thing.made());
    {
        MainWindow w;
        // For a FIFO, an open for reading would wait for a writer; building the window must not do
        // so.
        QVERIFY2(!thing.someoneWaited(), "the window waited on the FIFO");
        Ui::MainWindow *ui = w.form();
        QCOMPARE(pageNames(ui), kPageNames);
        QCOMPARE(ui->uart_baudRateBox->currentText(), QStringLiteral("115200"));
    }
    const QFileInfo info(name);
    // The path still exists and is still not a regular file, so exit did not replace it with a
    // record.
    QVERIFY(info.exists() && !info.isFile());
    // Only the zero kind is a symbolic link.
    QCOMPARE(info.isSymLink(), kind == "zero");
    // QFileInfo::isFile follows symbolic links, and /dev/zero itself must not count as a regular
    // file.
    QVERIFY(!QFileInfo(QStringLiteral("/dev/zero")).isFile());
    // The System flag also lists FIFOs, sockets and broken links, so a match here shows nothing
    // else was created beside the path.
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{name});
    // A folder needs recursive removal, and QFile::remove deletes the other kinds, removing a link
    // itself rather than its target.
    if (kind == "folder")
        QDir(name).removeRecursively();
    else
        QFile::remove(name);
}

PD_TEST_MAIN(TestSoftCfg)
#include "test_softcfg.moc"
