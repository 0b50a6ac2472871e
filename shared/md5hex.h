#ifndef MD5HEX_H
#define MD5HEX_H

#include <QString>

// 32 lower-case hex digits of the MD5 of the text's GB18030 bytes.
QString Md5Hex(const QString &text);

#endif
