// GPS tab: the board's own sentences and the map image frame.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "gps/gpscore.h"
#include "qextserialport.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>

#include <memory>

namespace {

// Longest time a file receive waits for its next byte.
const int kFileIdleMs = 5000;

} // namespace

// Fields 1 to 4 are latitude, N/S, longitude and E/W; any letter but "N" or "E", an empty one
// included, makes the value negative. If either field fails to convert, false is returned and lon
// and lat stay untouched. Example: "2232.12345" with "N" gives lat "22.5353908".
bool MainWindow::gps_ownPosition(const QStringList &f, QString &lon, QString &lat)
{
    QByteArray la, lo;
    if (!nmeaToDegrees(la, gpsField(f, 1).toLatin1()) || !nmeaToDegrees(lo, gpsField(f, 3).toLatin1()))
        return false;
    if (gpsField(f, 2) != QLatin1String("N"))
        la.prepend('-');
    if (gpsField(f, 4) != QLatin1String("E"))
        lo.prepend('-');
    lat = gpsJsNumber(la);
    lon = gpsJsNumber(lo);
    return true;
}

// Runs the same statement three times with a one-second gps_wait after each; because of these
// waits gps_sentence_parse consumes the framed bytes before calling this handler.
void MainWindow::gps_handle_kqplo(const QStringList &f)
{
    QString lon, lat;
    if (!gps_ownPosition(f, lon, lat))
        return;
    const QString statement = QStringLiteral("fixed_position(%1,%2);").arg(lon, lat);
    for (int i = 0; i < 3; ++i) {
        gps_runScript(statement);
        gps_wait(1000);
    }
}

// Only items gpsParseKqset accepted change; gpsImageFormat later picks the reply encoding in
// gps_handle_kqloc.
void MainWindow::gps_handle_kqset(const QStringList &f)
{
    const GpsSetRequest r = gpsParseKqset(f);
    if (r.zoom >= 0)
        gps_runScript(QStringLiteral("my_setzoom(%1);").arg(r.zoom));
    if (r.mapType == 0)
        gps_runScript(QStringLiteral("my_setMapType(BMAP_NORMAL_MAP);"));
    else if (r.mapType == 1)
        gps_runScript(QStringLiteral("my_setMapType(BMAP_HYBRID_MAP);"));
    if (r.format >= 0)
        gpsImageFormat = quint8(r.format);
    if (r.width > 0)
        gpsImageWidth = quint16(r.width);
    if (r.height > 0)
        gpsImageHeight = quint16(r.height);
}

// The rendered map goes back in a gpsImageFrame: format 1 as JPEG saved to save.jpg in the working
// directory and read back, format 0 as RGB565; any other value sends nothing.
void MainWindow::gps_handle_kqloc(const QStringList &f)
{
    QString lon, lat;
    if (!gps_ownPosition(f, lon, lat))
        return;
    gps_runScript(QStringLiteral("fixed_position(%1,%2);").arg(lon, lat));
    gps_wait(10);
    const QImage image = gps_renderMapImage();

    if (gpsImageFormat == 1) {
        image.save(QStringLiteral("./save.jpg"), "jpg");
        QFile file(QStringLiteral("save.jpg"));
        if (!file.open(QIODevice::ReadOnly)) {
            qDebug() << "open error";
            return;
        }
        if (gps_sourceOpen())
            gps_sourceWrite(gpsImageFrame(file.readAll()));
    } else if (gpsImageFormat == 0) {
        if (gps_sourceOpen())
            gps_sourceWrite(gpsImageFrame(gpsRgb565(image)));
    }
}

// Field 1 is the byte count and field 2 the name. A refused name or a length over GpsMaxFileSize
// still reads and drops that many bytes, so they are never framed as sentences.
void MainWindow::gps_handle_kqfle(const QStringList &f)
{
    const qint64 length = gpsFileLength(gpsField(f, 1));
    if (length < 0)
        return;

    std::unique_ptr<GpsFileSink> file;
    const QString target = gpsFileTarget(gpsField(f, 2));
    if (!target.isEmpty() && length <= GpsMaxFileSize) {
        file.reset(new GpsFileSink(target));
        if (!file->isOpen())
            file.reset();
    }

    qint64 remaining = length;
    // Moves up to remaining bytes from the buffer front into the file without showing them;
    // remaining 10 with 4 bytes buffered writes 4 and leaves 6.
    auto take = [&]() {
        const int k = int(qMin<qint64>(remaining, gpsSentenceBuffer.size()));
        if (k <= 0)
            return;
        if (file)
            file->write(gpsSentenceBuffer.constData(), k);
        gps_consume(k, false);
        remaining -= k;
    };
    take();

    // The loop stops when all bytes have arrived, the source or window closes, the TCP client
    // changes, or 5 s pass with no data.
    const bool serial = gpsPort->isOpen();
    const int client = gpsClientId;
    gpsFileReceiving = true;
    QElapsedTimer idle;
    idle.start();
    while (remaining > 0) {
        if (!gps_sourceOpen() || windowClosing)
            break;
        const QByteArray more = gps_sourceRead();
        if (!more.isEmpty()) {
            gpsSentenceBuffer.append(more);
            idle.restart();
            take();
        }
        // The board that sent the file has gone; another one's bytes are not its.
        if (!serial && gpsClientId != client)
            break;
        if (!more.isEmpty())
            continue;
        if (idle.elapsed() >= kFileIdleMs)
            break;
        gps_wait(serial ? 10 : 100);
    }
    gpsFileReceiving = false;

    // A short receive never commits, so the sink's destructor removes the partial file and an
    // earlier file of that name is left as it was.
    if (file && remaining == 0)
        file->commit();
}
