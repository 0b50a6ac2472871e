/*
 * Packs the tab order and current tab into the 8-byte font_cfg.bin record and back; decoding
 * accepts only the right size, the magic number and a permutation of pages 0 to 2.
 */
#include "fontcfg.h"

#include <QtEndian>

QByteArray fontCfgEncode(const FontCfgRecord &record)
{
    QByteArray data(FontCfgSize, '\0');
    qToLittleEndian<qint32>(FontCfgMagic, data.data());
    for (int i = 0; i < 3; ++i)
        data[4 + i] = char(record.pageAt[i]);
    data[7] = char(record.current);
    return data;
}

bool fontCfgDecode(const QByteArray &data, FontCfgRecord *record)
{
    if (data.size() != FontCfgSize || qFromLittleEndian<qint32>(data.constData()) != FontCfgMagic)
        return false;
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        const quint8 page = quint8(data.at(4 + i));
        // Rejects values above 2 and repeats such as 0,0,2; on failure the earlier pageAt slots
        // may already be overwritten, so a false result means the record is ignored.
        if (page > 2 || seen[page])
            return false;
        seen[page] = true;
        record->pageAt[i] = page;
    }
    record->current = quint8(data.at(7));
    return true;
}
