/*
 * Decides whether a relative name, read from an existing folder, stays inside that folder's
 * canonical path, resolving each existing directory component or link with canonicalFilePath and
 * refusing a .. that cannot be resolved.
 */
#include "folderpath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

bool staysInFolder(const QString &name, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Absolute names, after backslashes become slashes, are refused outright.
    if (n.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    auto inside = [&root](const QString &p) {
        return p == root || p.startsWith(root + QLatin1Char('/'));
    };
    QString dir = root;
    for (int i = 0; i < parts.size() - 1; ++i) {
        const QString next = dir + QLatin1Char('/') + parts.at(i);
        const QFileInfo info(next);
        if (info.isSymLink() || info.exists()) {
            const QString real = info.canonicalFilePath();
            if (real.isEmpty() || !inside(real))
                return false;
            dir = real;
        } else if (parts.at(i) == QLatin1String("..")) {
            return false;
        } else {
            dir = next;
        }
    }
    // The last component is not resolved; only . and .. there are refused, so "a/.." fails.
    return parts.last() != QLatin1String("..") && parts.last() != QLatin1String(".");
}
