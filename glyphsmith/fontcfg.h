// font_cfg.bin: the order of the three main pages and the current tab.
#ifndef FONTCFG_H
#define FONTCFG_H

#include <QByteArray>

struct FontCfgRecord {
    quint8 pageAt[3] = {0, 1, 2}; // page number shown at tab position 0..2
    quint8 current = 0;           // current tab position
};

constexpr int FontCfgSize = 8;
constexpr qint32 FontCfgMagic = 102;

// The 8 bytes: int32 102 (little-endian), the three page numbers, the
// current tab position.
QByteArray fontCfgEncode(const FontCfgRecord &record);
// True when `data` is exactly 8 bytes, starts with 102 and holds each page
// number 0, 1 and 2 exactly once.
bool fontCfgDecode(const QByteArray &data, FontCfgRecord *record);

#endif
