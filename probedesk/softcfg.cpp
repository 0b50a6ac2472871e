/*
 * Converts SoftCfg to and from a fixed 332-byte record and moves it between the main window's
 * widgets and soft_cfg.bin. soft_cfg_write collects the widgets into a SoftCfg, encodeSoftCfg lays
 * the fields out at fixed offsets, and writeSoftCfgFile stores the record. soft_cfg_read runs the
 * reverse path through readSoftCfgFile and decodeSoftCfg and applies the result to the widgets.
 * soft_cfg_read must run first, because it records mainTabPages, which soft_cfg_write needs to
 * find each page's tab position.
 */
#include "softcfg.h"

#include "mainwindow.h"
#include "wholefile.h"
#include "textcodec.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QSpinBox>
#include <QtEndian>

namespace {

constexpr int OffWidth = 4;
constexpr int OffHeight = 8;
constexpr int OffPages = 12;
constexpr int OffCurrentTab = 18;
constexpr int OffUart = 19;
constexpr int OffCar = 24;
constexpr int OffCarImg = 28;
constexpr int OffCcdNum = 29;
constexpr int OffWareNum = 30;
constexpr int OffWareType = 31;
constexpr int OffWaveChecked = 32;
constexpr int OffWaveNames = 40;
constexpr int WaveNameSlot = 32;
constexpr int OffGsm = 296;
constexpr int OffGsmLocalPort = 300;
constexpr int OffGsmServerPort = 304;
constexpr int OffGsmIp = 308;
constexpr int GsmIpField = 24;

void putInt(QByteArray &rec, int off, qint32 v)
{
    // Writes four bytes little-endian at off; off + 4 must stay within the record, which the fixed
    // offsets ensure.
    qToLittleEndian<qint32>(v, rec.data() + off);
}

qint32 getInt(const QByteArray &rec, int off)
{
    return qFromLittleEndian<qint32>(rec.constData() + off);
}

void putText(QByteArray &rec, int off, int field, const QString &text)
{
    // Keep at least one terminating 0 byte in the field.
    const QByteArray bytes = toGb(text).left(field - 1);
    // The rest of the field keeps the zeros the record was created with, so a 32-byte slot holds
    // at most 31 encoded bytes followed by a 0.
    memcpy(rec.data() + off, bytes.constData(), size_t(bytes.size()));
}

QString getText(const QByteArray &rec, int off, int field)
{
    const QByteArray slot = rec.mid(off, field);
    // A field with no 0 byte is read whole; encodeSoftCfg never writes such a field.
    const int end = slot.indexOf('\0');
    return fromGb(end < 0 ? slot : slot.left(end));
}

} // namespace

QByteArray encodeSoftCfg(const SoftCfg &c)
{
    // The record starts all zero, so byte 23 and the tail of every text field stay 0.
    QByteArray rec(SoftCfg::Size, '\0');
    putInt(rec, 0, SoftCfg::Mark);
    putInt(rec, OffWidth, c.imgWidth);
    putInt(rec, OffHeight, c.imgHeight);
    // One byte per tab position, holding the form index of the page at that position.
    for (int p = 0; p < 6; ++p)
        rec[OffPages + p] = char(c.pageOrder[p]);
    rec[OffCurrentTab] = char(c.currentTab);
    rec[OffUart + 0] = char(c.uartBaud);
    rec[OffUart + 1] = char(c.uartDataBits);
    rec[OffUart + 2] = char(c.uartParity);
    rec[OffUart + 3] = char(c.uartStopBits);
    rec[OffCar + 0] = char(c.carBaud);
    rec[OffCar + 1] = char(c.carDataBits);
    rec[OffCar + 2] = char(c.carParity);
    rec[OffCar + 3] = char(c.carStopBits);
    rec[OffCarImg] = char(c.carImg);
    rec[OffCcdNum] = char(c.carCcdNum);
    rec[OffWareNum] = char(c.carWareNum);
    rec[OffWareType] = char(c.carWareType);
    for (int k = 0; k < 8; ++k) {
        // Flags are stored as exactly 0 or 1, and the names go into slots at 40, 72, ..., 264.
        rec[OffWaveChecked + k] = c.carWaveChecked[k] ? 1 : 0;
        putText(rec, OffWaveNames + WaveNameSlot * k, WaveNameSlot, c.carWaveName[k]);
    }
    rec[OffGsm + 0] = char(c.gsmBaud);
    rec[OffGsm + 1] = char(c.gsmDataBits);
    rec[OffGsm + 2] = char(c.gsmParity);
    rec[OffGsm + 3] = char(c.gsmStopBits);
    putInt(rec, OffGsmLocalPort, c.gsmLocalPort);
    putInt(rec, OffGsmServerPort, c.gsmServerPort);
    putText(rec, OffGsmIp, GsmIpField, c.gsmIp);
    return rec;
}

bool decodeSoftCfg(const QByteArray &rec, SoftCfg *out)
{
    // Size and mark are checked before any other byte is read, so every fixed offset below lies
    // inside rec.
    if (rec.size() != SoftCfg::Size || getInt(rec, 0) != SoftCfg::Mark)
        return false;
    bool seen[6] = {};
    // The page bytes must be a permutation of 0..5; v > 5 is tested before seen[v] is indexed, and
    // a repeat such as 0,1,1,3,4,5 fails.
    for (int p = 0; p < 6; ++p) {
        const uchar v = uchar(rec[OffPages + p]);
        if (v > 5 || seen[v])
            return false;
        seen[v] = true;
    }

    // The fields go into a local copy that is assigned to *out only at the end.
    SoftCfg c;
    c.imgWidth = getInt(rec, OffWidth);
    c.imgHeight = getInt(rec, OffHeight);
    for (int p = 0; p < 6; ++p)
        c.pageOrder[p] = quint8(rec[OffPages + p]);
    c.currentTab = quint8(rec[OffCurrentTab]);
    c.uartBaud = quint8(rec[OffUart + 0]);
    c.uartDataBits = quint8(rec[OffUart + 1]);
    c.uartParity = quint8(rec[OffUart + 2]);
    c.uartStopBits = quint8(rec[OffUart + 3]);
    c.carBaud = quint8(rec[OffCar + 0]);
    c.carDataBits = quint8(rec[OffCar + 1]);
    c.carParity = quint8(rec[OffCar + 2]);
    c.carStopBits = quint8(rec[OffCar + 3]);
    c.carImg = quint8(rec[OffCarImg]);
    c.carCcdNum = quint8(rec[OffCcdNum]);
    c.carWareNum = quint8(rec[OffWareNum]);
    c.carWareType = quint8(rec[OffWareType]);
    for (int k = 0; k < 8; ++k) {
        // Any nonzero byte counts as checked.
        c.carWaveChecked[k] = rec[OffWaveChecked + k] != 0;
        c.carWaveName[k] = getText(rec, OffWaveNames + WaveNameSlot * k, WaveNameSlot);
    }
    c.gsmBaud = quint8(rec[OffGsm + 0]);
    c.gsmDataBits = quint8(rec[OffGsm + 1]);
    c.gsmParity = quint8(rec[OffGsm + 2]);
    c.gsmStopBits = quint8(rec[OffGsm + 3]);
    c.gsmLocalPort = getInt(rec, OffGsmLocalPort);
    c.gsmServerPort = getInt(rec, OffGsmServerPort);
    c.gsmIp = getText(rec, OffGsmIp, GsmIpField);
    *out = c;
    return true;
}

bool readSoftCfgFile(const QString &path, QByteArray *data)
{
    // Only a regular file of the record's size is taken; a FIFO or a device
    // under that name counts as no file.
    const RegularRead r = readRegularFile(path, SoftCfg::Size, data);
    // A regular file of another size is reported as read but leaves data empty, which
    // decodeSoftCfg then rejects.
    if (r == RegularRead::Read && data->size() != SoftCfg::Size)
        data->clear();
    // TooLarge also counts as success; decodeSoftCfg accepts data only when it is exactly 332
    // bytes.
    return r == RegularRead::Read || r == RegularRead::TooLarge;
}

bool writeSoftCfgFile(const QString &path, const QByteArray &record)
{
    return writeWholeFile(path, record);
}

// ---- MainWindow: load at start, save at exit --------------------------------

namespace {

const char kSoftCfgFile[] = "soft_cfg.bin";

} // namespace

void MainWindow::soft_cfg_write()
{
    SoftCfg c;
    QTabWidget *tabs = ui->tabWidget_main;
    // pageOrder[p] gets the form index i of the page now at tab position p; if page 0 was moved to
    // position 3, pageOrder[3] = 0. If any page is missing or lies past position 5, nothing is
    // saved.
    for (int i = 0; i < 6; ++i) {
        const int p = tabs->indexOf(mainTabPages[i]);
        if (p < 0 || p > 5)
            return;
        c.pageOrder[p] = quint8(i);
    }
    // softCfgIndex stores -1 (no current tab) as 255.
    c.currentTab = softCfgIndex(tabs->currentIndex());
    c.uartBaud = softCfgIndex(ui->uart_baudRateBox->currentIndex());
    c.uartDataBits = softCfgIndex(ui->uart_dataBitsBox->currentIndex());
    c.uartParity = softCfgIndex(ui->uart_parityBox->currentIndex());
    c.uartStopBits = softCfgIndex(ui->uart_stopBitsBox->currentIndex());
    c.carBaud = softCfgIndex(ui->car_baudRateBox->currentIndex());
    c.carDataBits = softCfgIndex(ui->car_dataBitsBox->currentIndex());
    c.carParity = softCfgIndex(ui->car_parityBox->currentIndex());
    c.carStopBits = softCfgIndex(ui->car_stopBitsBox->currentIndex());
    c.carImg = softCfgIndex(ui->car_imgBox->currentIndex());
    c.carCcdNum = softCfgIndex(ui->car_ccd_num->currentIndex());
    // The spin box value is stored modulo 256.
    c.carWareNum = quint8(ui->car_ware_num->value());
    c.carWareType = softCfgIndex(ui->car_ware_type->currentIndex());
    const QCheckBox *const checks[8] = {ui->car_wave1_chk, ui->car_wave2_chk, ui->car_wave3_chk,
                                        ui->car_wave4_chk, ui->car_wave5_chk, ui->car_wave6_chk,
                                        ui->car_wave7_chk, ui->car_wave8_chk};
    const QLineEdit *const names[8] = {ui->car_wave1, ui->car_wave2, ui->car_wave3,
                                       ui->car_wave4, ui->car_wave5, ui->car_wave6,
                                       ui->car_wave7, ui->car_wave8};
    for (int k = 0; k < 8; ++k) {
        c.carWaveChecked[k] = checks[k]->isChecked();
        c.carWaveName[k] = names[k]->text();
    }
    c.imgWidth = ui->car_img_w->value();
    c.imgHeight = ui->car_img_h->value();
    c.gsmBaud = softCfgIndex(ui->gsm_baudRateBox->currentIndex());
    c.gsmDataBits = softCfgIndex(ui->gsm_dataBitsBox->currentIndex());
    c.gsmParity = softCfgIndex(ui->gsm_parityBox->currentIndex());
    c.gsmStopBits = softCfgIndex(ui->gsm_stopBitsBox->currentIndex());
    c.gsmLocalPort = ui->gsm_lipport->value();
    c.gsmServerPort = ui->gsm_ipport->value();
    c.gsmIp = ui->gsm_IP->text();

    // A failed write is only logged.
    if (!writeSoftCfgFile(QString::fromLatin1(kSoftCfgFile), encodeSoftCfg(c)))
        qDebug().noquote() << tr("FileWrite 打开文件失败");
}

void MainWindow::soft_cfg_read()
{
    QByteArray data;
    // A failed read is only logged; decodeSoftCfg below must still accept data before any widget
    // changes.
    if (!readSoftCfgFile(QString::fromLatin1(kSoftCfgFile), &data))
        qDebug().noquote() << tr("FileRead 打开文件失败");

    QTabWidget *tabs = ui->tabWidget_main;
    // mainTabPages is recorded before decoding, so soft_cfg_write can find each page even when no
    // valid record exists; form index i is the page at position i at this point.
    for (int i = 0; i < 6; ++i)
        mainTabPages[i] = tabs->widget(i);

    SoftCfg c;
    if (!decodeSoftCfg(data, &c))
        return;

    QString texts[6];
    // Tabs are removed from the last position down so the remaining indices do not shift; texts[p]
    // keeps the title of form page p.
    for (int p = 5; p >= 0; --p) {
        texts[p] = tabs->tabText(p);
        tabs->removeTab(p);
    }
    // Position p gets form page pageOrder[p] with its own title; pageOrder 2,0,1,3,4,5 puts page 2
    // first.
    for (int p = 0; p < 6; ++p)
        tabs->addTab(mainTabPages[c.pageOrder[p]], texts[c.pageOrder[p]]);
    // currentTab is applied after the reorder, so it names a position in the new order.
    tabs->setCurrentIndex(c.currentTab);

    ui->uart_baudRateBox->setCurrentIndex(c.uartBaud);
    ui->uart_dataBitsBox->setCurrentIndex(c.uartDataBits);
    ui->uart_parityBox->setCurrentIndex(c.uartParity);
    ui->uart_stopBitsBox->setCurrentIndex(c.uartStopBits);
    ui->car_baudRateBox->setCurrentIndex(c.carBaud);
    ui->car_dataBitsBox->setCurrentIndex(c.carDataBits);
    ui->car_parityBox->setCurrentIndex(c.carParity);
    ui->car_stopBitsBox->setCurrentIndex(c.carStopBits);
    ui->car_imgBox->setCurrentIndex(c.carImg);
    ui->car_ccd_num->setCurrentIndex(c.carCcdNum);
    ui->car_ware_num->setValue(c.carWareNum);
    ui->car_ware_type->setCurrentIndex(c.carWareType);
    QCheckBox *const checks[8] = {ui->car_wave1_chk, ui->car_wave2_chk, ui->car_wave3_chk,
                                  ui->car_wave4_chk, ui->car_wave5_chk, ui->car_wave6_chk,
                                  ui->car_wave7_chk, ui->car_wave8_chk};
    QLineEdit *const names[8] = {ui->car_wave1, ui->car_wave2, ui->car_wave3, ui->car_wave4,
                                 ui->car_wave5, ui->car_wave6, ui->car_wave7, ui->car_wave8};
    for (int k = 0; k < 8; ++k)
        checks[k]->setChecked(c.carWaveChecked[k]);
    for (int k = 0; k < 8; ++k)
        names[k]->setText(c.carWaveName[k]);
    ui->car_img_w->setValue(c.imgWidth);
    ui->car_img_h->setValue(c.imgHeight);
    ui->gsm_baudRateBox->setCurrentIndex(c.gsmBaud);
    ui->gsm_dataBitsBox->setCurrentIndex(c.gsmDataBits);
    ui->gsm_parityBox->setCurrentIndex(c.gsmParity);
    ui->gsm_stopBitsBox->setCurrentIndex(c.gsmStopBits);
    ui->gsm_lipport->setValue(c.gsmLocalPort);
    ui->gsm_ipport->setValue(c.gsmServerPort);
    // An empty stored IP leaves the address already in the form unchanged.
    if (!c.gsmIp.isEmpty())
        ui->gsm_IP->setText(c.gsmIp);
}
