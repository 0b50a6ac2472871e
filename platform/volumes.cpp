/*
 * Builds the volume list from one of two sources: parseVolumeList turns the FLASHKIT_VOLUMES text
 * into entries, systemVolumes asks the system, and listVolumes takes the variable whenever it is
 * set, even when it is empty.
 */
#include "volumes.h"

#include <QDebug>
#include <QStorageInfo>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QList<Volume> parseVolumeList(const QString &text)
{
    QList<Volume> list;
    const QStringList pairs = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        // The last '=' splits the pair, so "a=b=7" gives root "a=b" and 7 bytes; eq must be above
        // 0, so "=7" with no root is skipped like a pair without '='.
        const int eq = pair.lastIndexOf(QLatin1Char('='));
        bool ok = false;
        const qint64 bytes = eq > 0 ? pair.mid(eq + 1).trimmed().toLongLong(&ok) : 0;
        if (!ok || bytes < 0) {
            qWarning() << "FLASHKIT_VOLUMES: skipped" << pair;
            continue;
        }
        list.append({pair.left(eq), bytes});
    }
    return list;
}

static QList<Volume> systemVolumes()
{
    QList<Volume> list;
#ifdef Q_OS_WIN
    // Every letter from C to Z gets an entry, with 0 bytes when its size cannot be queried.
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const QString root = QStringLiteral("%1:\\").arg(QLatin1Char(letter));
        ULARGE_INTEGER total;
        qint64 bytes = 0;
        if (GetDiskFreeSpaceExW(reinterpret_cast<const wchar_t *>(root.utf16()), nullptr,
                                &total, nullptr))
            bytes = qint64(total.QuadPart);
        else
            qDebug() << "ERROR: Call to GetDiskFreeSpaceEx() failed.";
        list.append({root, bytes});
    }
#else
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &s : mounted) {
        if (s.isValid() && s.isReady())
            list.append({s.rootPath(), s.bytesTotal()});
    }
    std::sort(list.begin(), list.end(),
              [](const Volume &a, const Volume &b) { return a.root < b.root; });
#endif
    return list;
}

QList<Volume> listVolumes()
{
    if (qEnvironmentVariableIsSet("FLASHKIT_VOLUMES"))
        return parseVolumeList(qEnvironmentVariable("FLASHKIT_VOLUMES"));
    return systemVolumes();
}
