/*
 * Looks up the GB18030 codec once, on first use, and reuses it in both directions.
 */
#include "textcodec.h"

#include <QTextCodec>

QTextCodec *gbCodec()
{
    static QTextCodec *codec = QTextCodec::codecForName("GB18030");
    return codec;
}

QByteArray toGb(const QString &text)
{
    return gbCodec()->fromUnicode(text);
}

QString fromGb(const QByteArray &bytes)
{
    return gbCodec()->toUnicode(bytes);
}
