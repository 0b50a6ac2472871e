// Whole-file reads and writes.
//
// Reads guard against files that are not what their name promises: a FIFO,
// a device or a folder under a settings or data file's name. Opening never
// blocks and only a regular file is read.
#ifndef WHOLEFILE_H
#define WHOLEFILE_H

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// A descriptor open for reading when `path` is a regular file (links
// followed), else -1. `size` gets the file's size. Close it with ::close.
int openRegularFile(const QString &path, qint64 *size = nullptr);

enum class RegularRead {
    Read,       // the whole file is in `data`
    Unopenable, // missing or no rights
    NotRegular, // a FIFO, a device, a folder
    TooLarge,   // larger than the caller takes
    Failed,     // a read error
};

// Reads a regular file of at most `maxBytes` bytes whole. On anything but
// Read, `data` is left empty.
RegularRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray *data);

enum class WholeWrite {
    Written,
    Unopenable, // no temporary file could be made beside the target
    Failed,     // a write failed, or the target is a FIFO, a device, a folder
};

// Writes the whole file through `fill`, which writes into the device it is
// given and returns false when a write failed: into a temporary file beside
// the target, renamed over `path` only when every byte is written; a link
// is followed to its file. On failure the older file stays as it was and no
// temporary file is left. A FIFO, a device or a folder under that name is
// never replaced.
WholeWrite writeWholeFile(const QString &path, const std::function<bool(QIODevice *)> &fill);
// The same for bytes at hand; true when written.
bool writeWholeFile(const QString &path, const QByteArray &data);

#endif
