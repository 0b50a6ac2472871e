// Finding the probe's download disk and reading its serial number.
#ifndef DISKSCAN_H
#define DISKSCAN_H

#include "volumes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct InfoPage {
    bool accepted = false;
    QString snText; // the text after the marker, as logged
    QString part1;  // 24 letters and digits
    QString part2;  // 12 letters and digits
};

// Acceptance test of the information page's bytes.
InfoPage readInfoPage(const QByteArray &page);

// A drive is a candidate when its total size is 1 to 100 KiB.
bool isCandidateSize(qint64 totalBytes);

// Path of the information page on a volume.
QString infoPagePath(const QString &root);

// The information page of a volume, empty when it cannot be read or is too
// large to be one.
QByteArray readInfoPageFile(const QString &root);

// How the disk is named in the log: the drive letter for "E:\", the root
// itself otherwise.
QString diskLabel(const QString &root);

struct DiskScan {
    int index = -1; // into the volume list; -1 when no disk was found
    QString root;
    InfoPage page;
};

// The first candidate volume, in list order, whose page is accepted.
DiskScan findDownloadDisk(const QList<Volume> &volumes,
                          const std::function<QByteArray(const QString &)> &readPage);

#endif
