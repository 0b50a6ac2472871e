/*
 * Turns hexadecimal text into bytes and, building on that, turns big-endian UTF-16 hex into text.
 */
#include "hextext.h"

namespace {

// Gives the value 0..15 of one hex digit in either case, or -1 for anything else, which makes the
// callers stop.
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

QByteArray HexToBytes(const QString &text)
{
    QByteArray out;
    const int n = text.size();
    out.reserve(n / 2);
    int i = 0;
    while (i < n) {
        // Blanks are skipped only between pairs: "41 42" gives 0x41 0x42, while a blank inside a
        // pair, as in "4 1", ends the conversion.
        if (text.at(i) == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break;
        const int hi = hexValue(text.at(i));
        const int lo = hexValue(text.at(i + 1));
        if (hi < 0 || lo < 0)
            break;
        out.append(char(hi * 16 + lo));
        i += 2;
    }
    return out;
}

QString Ucs2HexToString(const QString &text)
{
    const QByteArray bytes = HexToBytes(text);
    QString out;
    for (int k = 0; k + 1 < bytes.size(); k += 2) {
        // Example: "00410042" gives the units 0x0041 and 0x0042, the text AB; the loop bound
        // ignores an odd last byte.
        const ushort unit = ushort((uchar(bytes[k]) << 8) | uchar(bytes[k + 1]));
        if (unit == 0 || unit == 0xFEFF || unit == 0xFFFE)
            continue;
        out.append(QChar(unit));
    }
    return out;
}
