/*
 * Reads or replaces a whole file through one QFile opened for each call.
 */
#include "testfiles.h"

#include <QFile>

QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate drops old contents longer than the new bytes; a short write returns false.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
