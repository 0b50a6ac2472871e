#ifndef HEXTEXT_H
#define HEXTEXT_H

#include <QByteArray>
#include <QString>

// Hex digit pairs to bytes; a blank where a pair starts is skipped, the first
// pair holding a non-digit ends the conversion, an unpaired tail is dropped.
QByteArray HexToBytes(const QString &text);

// Hex text of big-endian UTF-16 units to text; NUL units and byte-order
// marks are dropped.
QString Ucs2HexToString(const QString &text);

#endif
