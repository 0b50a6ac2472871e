// Mounted volumes with their total size, for finding a removable disk.
// On Windows these are the drive letters C: to Z:; on Linux the mounted
// file systems. The environment variable FLASHKIT_VOLUMES ("root=bytes"
// pairs separated by ';') replaces the system's list.
#ifndef VOLUMES_H
#define VOLUMES_H

#include <QList>
#include <QString>

struct Volume {
    QString root;      // "E:\" on Windows, the mount point elsewhere
    qint64 totalBytes; // total size, 0 when it cannot be queried
};

// Pairs "root=bytes" separated by ';'. Pairs without '=' or with a size that
// is not a non-negative number are skipped with a warning.
QList<Volume> parseVolumeList(const QString &text);

// FLASHKIT_VOLUMES when set, otherwise the system's volumes.
QList<Volume> listVolumes();

#endif
