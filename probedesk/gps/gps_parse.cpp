// GPS tab: receive view, sentence framer and NMEA handlers.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "gps/gpscore.h"
#include "textcodec.h"

#include <QWebFrame>
#include <QWebPage>

#include <cstring>

namespace {

// Own sentences whose handlers wait or read on from the buffer.
bool gpsHandlerWaits(const QByteArray &text)
{
    // The type is the text up to the first comma, or the whole text when there is none.
    const int comma = text.indexOf(',');
    const QByteArray type = comma < 0 ? text : text.left(comma);
    return type == "KQLOC" || type == "KQPLO" || type == "KQFLE";
}

} // namespace

// gpsParseBusy stays true through every handler, waits included, and is cleared only just before
// gps_tcpSchedule.
void MainWindow::gps_sentence_parse(const QString &headerHtml, const QByteArray &chunk)
{
    gpsParseBusy = true;
    gpsViewNewParagraph(ui->recvEdit_gps, headerHtml);
    gpsShowStopped = false;
    // Bytes kept from an earlier chunk, an unfinished sentence, were shown with that chunk, so
    // showing starts at the new bytes.
    gpsShowFrom = gpsSentenceBuffer.size();
    gpsSentenceBuffer.append(chunk);

    // Framed bytes stay at the front until a handler needs the buffer as it
    // stands or the chunk is done, so each byte is moved and shown once.
    int framed = 0;
    for (;;) {
        const GpsCut cut = gpsNextCut(gpsSentenceBuffer, framed);
        // NeedMore leaves the unfinished tail in the buffer for the next chunk; Drop bytes are
        // only skipped past and are shown with the rest.
        if (cut.kind == GpsCut::NeedMore)
            break;
        framed += cut.consume;
        if (cut.kind != GpsCut::Sentence)
            continue;
        if (gpsHandlerWaits(cut.text)) {
            // What came before shows first; the handler finds the bytes after
            // the "*" at the front, and the buffer may change while it waits.
            gps_consume(framed, true);
            framed = 0;
        }
        gps_dispatch(cut.text);
    }
    // Framed bytes are shown and removed; then the unfinished tail is shown and gpsShowFrom moves
    // past it, so it is not shown again with the next chunk.
    gps_consume(framed, true);
    gps_showPending(gpsSentenceBuffer.size());
    gps_viewEnd();
    gpsParseBusy = false;
    gps_tcpSchedule();
}

// Shows the bytes of the buffer from gpsShowFrom up to upTo, cut to what
// the view keeps, in one insertion.
void MainWindow::gps_showPending(int upTo)
{
    // gpsShowFrom moves to upTo before any early return, so no byte is offered twice. Hex mode
    // ignores NULs and, with GpsViewMaxChars at 30720, keeps only the last 10241 bytes.
    upTo = qMin(upTo, gpsSentenceBuffer.size());
    if (upTo <= gpsShowFrom)
        return;
    int from = gpsShowFrom;
    gpsShowFrom = upTo;
    if (gpsShowHex) {
        // Three characters a byte: older bytes would be cut anyway.
        from = qMax(from, upTo - (GpsViewMaxChars / 3 + 1));
        gpsViewAppendText(ui->recvEdit_gps,
                          gpsDisplayText(gpsSentenceBuffer.mid(from, upTo - from), true));
        return;
    }
    // After a NUL, text mode shows nothing more until gps_sentence_parse clears gpsShowStopped for
    // the next chunk.
    if (gpsShowStopped)
        return;
    const char *data = gpsSentenceBuffer.constData();
    if (const void *nul = std::memchr(data + from, '\0', size_t(upTo - from))) {
        gpsShowStopped = true;
        upTo = int(static_cast<const char *>(nul) - data);
    }
    gpsViewAppendText(ui->recvEdit_gps, fromGb(gpsSentenceBuffer.mid(from, upTo - from)));
}

// Removes bytes from the front of the buffer; file bytes are never shown.
void MainWindow::gps_consume(int count, bool shown)
{
    // Shown bytes go to the view first; unshown ones only move gpsShowFrom past them. gpsShowFrom
    // then shifts with the removal: at 10 with 4 bytes removed it becomes 6.
    count = qMin(count, gpsSentenceBuffer.size());
    if (shown)
        gps_showPending(count);
    else
        gpsShowFrom = qMax(gpsShowFrom, count);
    gpsSentenceBuffer.remove(0, count);
    gpsShowFrom = qMax(0, gpsShowFrom - count);
}

void MainWindow::gps_dispatch(const QByteArray &text)
{
    // Fields are decoded with fromGb and split on commas, so field 0 is the type; unknown types
    // are ignored.
    const QStringList f = fromGb(text).split(QLatin1Char(','));
    const QString type = f.value(0);
    if (type == QLatin1String("KQLOC"))
        gps_handle_kqloc(f);
    else if (type == QLatin1String("KQPLO"))
        gps_handle_kqplo(f);
    else if (type == QLatin1String("KQSET"))
        gps_handle_kqset(f);
    else if (type == QLatin1String("KQFLE"))
        gps_handle_kqfle(f);
    else if (type == QLatin1String("GPRMC"))
        gps_handle_rmc(f);
    else if (type == QLatin1String("GPVTG"))
        gps_handle_vtg(f);
    else if (type == QLatin1String("GPGGA"))
        gps_handle_gga(f);
    else if (type == QLatin1String("GPGSA"))
        gps_handle_gsa(f);
    else if (type == QLatin1String("GPGSV"))
        gps_handle_gsv(f);
    else if (type == QLatin1String("GPGLL"))
        gps_handle_gll(f);
    // Anything may have happened during a handler's waits.
    gpsShowFrom = qMin(gpsShowFrom, gpsSentenceBuffer.size());
}

void MainWindow::gps_handle_rmc(const QStringList &f)
{
    // Position is taken only when the status field is "A"; hemispheres other than N and E turn the
    // value negative, and the labels show the signed degrees followed by the letter.
    if (gpsField(f, 2) == QLatin1String("A")) {
        const QString latField = gpsField(f, 3);
        const QString lonField = gpsField(f, 5);
        QByteArray lat, lon;
        if (nmeaToDegrees(lat, latField.toLatin1()) && nmeaToDegrees(lon, lonField.toLatin1())) {
            const QString ns = gpsField(f, 4);
            const QString ew = gpsField(f, 6);
            if (ns != QLatin1String("N"))
                lat.prepend('-');
            if (ew != QLatin1String("E"))
                lon.prepend('-');
            gpsLatitude = lat;
            gpsLongitude = lon;
            gps_updata_location();
            ui->label_longitude->setText(QString::fromLatin1(lon) + ew);
            ui->label_longitude_2->setText(gpsMinutesLabel(lonField, ew));
            ui->label_latitude->setText(QString::fromLatin1(lat) + ns);
            ui->label_latitude_2->setText(gpsMinutesLabel(latField, ns));
        }
    }

    // Date and time come from separate fields: a date keeps the time already known or midnight, a
    // time keeps the known date or 2000-01-01, and gpsHaveDate and gpsHaveTime persist across
    // sentences.
    QDate date;
    if (gpsParseDate(gpsField(f, 9), date)) {
        gpsDateTime = QDateTime(date, gpsHaveTime ? gpsDateTime.time() : QTime(0, 0), Qt::UTC);
        gpsHaveDate = true;
        ui->label_gps_utc_data->setText(gpsDateText(date));
    }
    QTime time;
    if (gpsParseUtcTime(gpsField(f, 1), time)) {
        gpsDateTime = QDateTime(gpsHaveDate ? gpsDateTime.date() : QDate(2000, 1, 1), time, Qt::UTC);
        gpsHaveTime = true;
        ui->label_gps_utc_time->setText(gpsTimeText(time));
    }
    if (gpsHaveDate && gpsHaveTime) {
        // 28800 s is eight hours, so the second pair of labels shows UTC+8; 20:00 UTC on one day
        // shows as 04:00 the next.
        const QDateTime local = gpsDateTime.addSecs(28800);
        ui->label_gps_utc8_data->setText(gpsDateText(local.date()));
        ui->label_gps_utc8_time->setText(gpsTimeText(local.time()));
    }
}

void MainWindow::gps_updata_location()
{
    // Coordinates made by nmeaToDegrees always contain ".", so this skips only a latitude text of
    // exactly "0".
    if (gpsLatitude == "0")
        return;
    gps_runScript(QStringLiteral("fixed_position(%1,%2);")
                      .arg(gpsJsNumber(gpsLongitude), gpsJsNumber(gpsLatitude)));
}

void MainWindow::gps_runScript(const QString &statement)
{
    // The script's return value is discarded.
    ui->webView_gps->page()->mainFrame()->evaluateJavaScript(statement);
}

void MainWindow::gps_handle_vtg(const QStringList &f)
{
    QString mps, kmh;
    // Field 7 is the speed in km/h; a non-numeric field leaves both labels as they were.
    if (gpsSpeedTexts(gpsField(f, 7), mps, kmh)) {
        ui->label_gps_seed->setText(mps);
        ui->label_gps_seed_2->setText(kmh);
    }
}

void MainWindow::gps_handle_gga(const QStringList &f)
{
    // Field 9 is the altitude, shown with 米 (metres) even when empty; field 7, satellites used,
    // must be all digits to be shown.
    const QString altitude = gpsField(f, 9);
    if (altitude.isEmpty() || gpsIsDecimal(altitude))
        ui->label_lgps_high->setText(altitude + tr("米"));
    const QString used = gpsField(f, 7);
    if (gpsIsDigits(used))
        ui->label_gps_num->setText(used);
}

void MainWindow::gps_handle_gsa(const QStringList &f)
{
    // Field 2 is the fix mode: 1 no fix, 2 two-dimensional, 3 three-dimensional; anything else
    // leaves the label unchanged.
    const QString mode = gpsField(f, 2);
    if (mode.startsWith(QLatin1Char('1')))
        ui->label_gps_location->setText(tr("未定位"));
    else if (mode.startsWith(QLatin1Char('2')))
        ui->label_gps_location->setText(tr("2D定位"));
    else if (mode.startsWith(QLatin1Char('3')))
        ui->label_gps_location->setText(tr("3D定位"));
}

void MainWindow::gps_handle_gsv(const QStringList &f)
{
    // Field 3 is the number of satellites in view; it is shown only when it is all digits.
    const QString inView = gpsField(f, 3);
    if (gpsIsDigits(inView))
        ui->label_gps_num_view->setText(inView);
}

// GLL sentences are recognised and have no effect.
void MainWindow::gps_handle_gll(const QStringList &)
{
}
