// The settings record soft_cfg.bin: 332 bytes, little-endian integers,
// texts in GB18030.
#ifndef SOFTCFG_H
#define SOFTCFG_H

#include <QByteArray>
#include <QString>

struct SoftCfg {
    static constexpr int Size = 332;
    static constexpr qint32 Mark = 119;

    qint32 imgWidth = 0;           // car_img_w
    qint32 imgHeight = 0;          // car_img_h
    quint8 pageOrder[6] = {0, 1, 2, 3, 4, 5}; // form index of the page at each tab position
    quint8 currentTab = 0;
    quint8 uartBaud = 0, uartDataBits = 0, uartParity = 0, uartStopBits = 0;
    quint8 carBaud = 0, carDataBits = 0, carParity = 0, carStopBits = 0;
    quint8 carImg = 0;
    quint8 carCcdNum = 0;
    quint8 carWareNum = 0;
    quint8 carWareType = 0;
    bool carWaveChecked[8] = {};
    QString carWaveName[8];
    quint8 gsmBaud = 0, gsmDataBits = 0, gsmParity = 0, gsmStopBits = 0;
    qint32 gsmLocalPort = 0;
    qint32 gsmServerPort = 0;
    QString gsmIp;                 // empty when the field starts with a 0 byte
};

// Combo box index as stored: -1 (no current item) becomes 255.
inline quint8 softCfgIndex(int index) { return quint8(index); }

QByteArray encodeSoftCfg(const SoftCfg &cfg);
// False (and `cfg` untouched) unless `data` is 332 bytes, starts with 119
// and holds each page index 0..5 exactly once.
bool decodeSoftCfg(const QByteArray &data, SoftCfg *cfg);

// False when the file cannot be opened or is no regular file (a FIFO, a
// device). Otherwise `data` holds the file when it has the record's size,
// and is empty when it has not.
bool readSoftCfgFile(const QString &path, QByteArray *data);
// Replaces the file atomically; false when it could not be written.
bool writeSoftCfgFile(const QString &path, const QByteArray &record);

#endif
