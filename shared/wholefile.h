// Whole-file reads and writes.
//
// Reads guard against files that are not what their name promises: a FIFO,
// a device or a folder under a settings or data file's name. Opening never
// blocks and only a regular file is read.
#ifndef WHOLEFILE_H
#define WHOLEFILE_H

#include <QByteArray>
#include <QString>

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

// Writes `data` as the whole file: into a temporary file beside it, renamed
// over `path` only when every byte is written; a link is followed to its
// file. On failure the older file stays as it was and no temporary file is
// left. A FIFO, a device or a folder under that name is never replaced.
bool writeWholeFile(const QString &path, const QByteArray &data);

#endif
