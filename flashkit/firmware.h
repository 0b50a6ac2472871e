// The firmware folder of a probe, its download queue, storing a downloaded
// image and copying an image onto the download disk.
#ifndef FIRMWARE_H
#define FIRMWARE_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// programDir + "/app/app_<part1>_<part2>"
QString firmwareDirFor(const QString &programDir, const QString &part1, const QString &part2);

// Local paths of the three images in a firmware folder.
QString dapPathIn(const QString &dir);
QString usb2ttlPathIn(const QString &dir);
QString oscPathIn(const QString &dir);

// URL and local path pairs, in the order dap, usb2ttl, osc, of the images
// whose local file does not exist. `serverBase` is scheme://host[:port].
QStringList firmwareQueue(const QString &serverBase, const QString &dir, const QString &part1,
                          const QString &part2,
                          const std::function<bool(const QString &)> &exists);

bool FileExists(const QString &path);

// Stores a downloaded image when the reply was a complete 200 with a body.
// The file appears only when fully written.
bool storeFirmware(const QString &path, int httpStatus, const QByteArray &body);

// Copies source to destination (which must not exist) and flushes it to the
// device. A failed copy leaves no destination file behind.
bool copyToDisk(const QString &source, const QString &destination);

#endif
