/*
 * Builds a probe's firmware folder path and the list of images still to fetch, then writes images
 * to disk. storeFirmware saves a download reply, and copyToDisk puts a chosen image onto the
 * download disk. firmwareQueue takes the existence test as a function and returns a flat list of
 * URL and path pairs.
 */
#include "firmware.h"
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QString firmwareDirFor(const QString &programDir, const QString &part1, const QString &part2)
{
    return programDir + QStringLiteral("/app") + QStringLiteral("/app_") + part1
           + QLatin1Char('_') + part2;
}

QString dapPathIn(const QString &dir) { return dir + QStringLiteral("/dap.bin"); }
QString usb2ttlPathIn(const QString &dir) { return dir + QStringLiteral("/usb2ttl.bin"); }
QString oscPathIn(const QString &dir) { return dir + QStringLiteral("/osc.bin"); }

QStringList firmwareQueue(const QString &serverBase, const QString &dir, const QString &part1,
                          const QString &part2,
                          const std::function<bool(const QString &)> &exists)
{
    // Each row pairs a server path with its local file; only the dap image name depends on the
    // serial parts.
    const QString images[3][2] = {
        {QStringLiteral("/Nimbo/FW/dap/dap_%1_%2.bin").arg(part1, part2), dapPathIn(dir)},
        {QStringLiteral("/Nimbo/FW/ttl/usb2ttl.bin"), usb2ttlPathIn(dir)},
        {QStringLiteral("/Nimbo/FW/osc/osc.bin"), oscPathIn(dir)},
    };
    QStringList queue;
    for (const auto &image : images) {
        // With the dap and osc images missing, the queue holds four entries (dap URL, dap path,
        // osc URL, osc path), which the caller uses two at a time.
        if (!exists(image[1]))
            queue << serverBase + image[0] << image[1];
    }
    return queue;
}

bool FileExists(const QString &path)
{
    return QFile::exists(path);
}

bool storeFirmware(const QString &path, int httpStatus, const QByteArray &body)
{
    // A non-200 status or an empty body is rejected before any file is touched.
    if (httpStatus != 200 || body.isEmpty())
        return false;
    return writeWholeFile(path, body);
}

bool copyToDisk(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = in.readAll();
    if (in.error() != QFile::NoError)
        return false;
    QFile out(destination);
    // NewOnly makes the open fail when the destination exists, so the caller must remove an old
    // file first.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    bool ok = out.write(data) == data.size() && out.flush();
#ifdef Q_OS_UNIX
    // On Unix the data is synced to the device before success is reported; elsewhere the copy
    // relies on flush alone.
    ok = ok && ::fsync(out.handle()) == 0;
#endif
    out.close();
    // close can report a late write error, so the error is checked after it.
    ok = ok && out.error() == QFile::NoError;
    // On any failure the partly written destination is removed.
    if (!ok)
        out.remove();
    return ok;
}
