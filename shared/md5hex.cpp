/*
 * Supplies the password digest the forum login posts, hashing toGb bytes rather than UTF-8.
 */
#include "md5hex.h"
#include "textcodec.h"

#include <QCryptographicHash>

QString Md5Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(toGb(text), QCryptographicHash::Md5).toHex());
}
