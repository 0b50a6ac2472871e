// GB18030 conversions between text and bytes. Every place that turns a
// QString into bytes for a port, a file or a hash (or back) goes through
// these two functions; Qt 5 has no process-wide C-string codec.
#ifndef TEXTCODEC_H
#define TEXTCODEC_H

#include <QByteArray>
#include <QString>

class QTextCodec;

QTextCodec *gbCodec();
QByteArray toGb(const QString &text);
QString fromGb(const QByteArray &bytes);

#endif
