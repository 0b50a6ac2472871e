/*
 * Finds the probe's download disk and reads its serial number. A volume whose total size is 1 to
 * 100 KiB is a candidate, and its information page is read with a size cap. The page is accepted
 * when the text after the SN marker splits into two runs of letters and digits, 24 and 12
 * characters long. findDownloadDisk joins these steps and is given the page reader as a function,
 * so the reading is passed in rather than fixed, and it returns the first accepted volume in list
 * order.
 */
#include "diskscan.h"
#include "wholefile.h"
#include "textcodec.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

static const QByteArray snMarker("<!--  SN:");
// 24 characters, a space and 12 characters make exactly 37, so an accepted serial fills this span
// unless a NUL ends it earlier.
static const int snBytes = 37;
// Inclusive bounds on the page size; readInfoPageFile also reads no more than maxPageSize bytes.
static const int minPageSize = 181;
static const int maxPageSize = 299;

// Only ASCII letters and digits pass, where QChar::isLetterOrNumber would also take other scripts;
// an empty string returns true, but readInfoPage checks the part lengths first.
static bool letterOrDigitText(const QString &s)
{
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')))
            return false;
    }
    return true;
}

InfoPage readInfoPage(const QByteArray &page)
{
    InfoPage r;
    if (page.size() < minPageSize || page.size() > maxPageSize)
        return r;
    const int at = page.indexOf(snMarker);
    // A marker at offset 0 is rejected as well as a missing one (-1), so at least one byte must
    // come before it.
    if (at <= 0)
        return r;
    // mid clips at the end of the page, so a marker near the end yields fewer than 37 bytes.
    QByteArray sn = page.mid(at + snMarker.size(), snBytes);
    const int nul = sn.indexOf('\0');
    if (nul >= 0)
        sn.truncate(nul);
    // snText is kept in the result even when the checks below reject the page.
    r.snText = fromGb(sn);
    const QStringList parts = r.snText.split(QLatin1Char(' '));
    // A double space gives an empty middle part and three parts, which is rejected.
    if (parts.size() != 2 || parts.at(0).size() != 24 || parts.at(1).size() != 12)
        return r;
    if (!letterOrDigitText(parts.at(0)) || !letterOrDigitText(parts.at(1)))
        return r;
    r.part1 = parts.at(0);
    r.part2 = parts.at(1);
    r.accepted = true;
    return r;
}

bool isCandidateSize(qint64 totalBytes)
{
    // Integer division: 1023 bytes gives 0 and is rejected, and 103423 bytes gives 100 and is
    // accepted.
    const qint64 kib = totalBytes / 1024;
    return kib >= 1 && kib <= 100;
}

QString infoPagePath(const QString &root)
{
    QString path = root;
    // "E:\" is kept as is, while "/media/x" becomes "/media/x/".
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    // The file name goes through translation in the MainWindow context, so a translation changes
    // the name that is looked for.
    return path + QCoreApplication::translate("MainWindow", "说明文档.HTM");
}

QByteArray readInfoPageFile(const QString &root)
{
    // Only a regular file is read, and no more of it than a page can hold:
    // a device, a FIFO or anything larger is not an information page.
    QByteArray page;
    // Only an unopenable file is logged; page is returned whatever the outcome.
    if (readRegularFile(infoPagePath(root), maxPageSize, &page) == RegularRead::Unopenable)
        qDebug() << "FileRead 打开文件失败";
    return page;
}

QString diskLabel(const QString &root)
{
    // "E:\" gives "E"; "E:" or "/media/x" is returned whole.
    if (root.size() == 3 && root.at(0).isLetter() && root.at(1) == QLatin1Char(':'))
        return root.left(1);
    return root;
}

DiskScan findDownloadDisk(const QList<Volume> &volumes,
                          const std::function<QByteArray(const QString &)> &readPage)
{
    DiskScan scan;
    for (int i = 0; i < volumes.size(); ++i) {
        if (!isCandidateSize(volumes.at(i).totalBytes))
            continue;
        // readPage is called only for candidate sizes, so other volumes are never read.
        const InfoPage page = readInfoPage(readPage(volumes.at(i).root));
        if (!page.accepted)
            continue;
        // index is set only here, so it stays -1 when no page is accepted.
        scan.index = i;
        scan.root = volumes.at(i).root;
        scan.page = page;
        break;
    }
    return scan;
}
