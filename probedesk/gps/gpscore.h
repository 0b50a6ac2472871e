// Window-free rules of the GPS tab: sentence framing, NMEA fields, the
// board's own sentences, the map image frame and the receive view.
#ifndef GPSCORE_H
#define GPSCORE_H

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTime>

class QTemporaryFile;
class QTextEdit;

// Longest sentence text (between "$" and "*") and longest unfinished one kept.
constexpr int GpsMaxSentence = 30720;
// Characters of text the receive view keeps.
constexpr int GpsViewMaxChars = 30720;
// Largest file a board may send with KQFLE.
constexpr qint64 GpsMaxFileSize = 16 * 1024 * 1024;
// KQSET image sides are taken from 1 to this.
constexpr int GpsMaxImageSide = 2048;
// Most bytes taken from the serial port in one read; the rest waits in the
// port.
constexpr int GpsReadChunk = 64 * 1024;
// Most bytes read from the TCP client and held for framing while a handler
// waits; beyond it they stay in the socket.
constexpr int GpsTcpHoldBytes = 64 * 1024;
// Most bytes waiting to be written to one source; a reply that would pass
// it is dropped.
constexpr qint64 GpsMaxWriteQueue = 32 * 1024 * 1024;

// One step of the framer over the front of the buffer.
struct GpsCut {
    enum Kind { NeedMore, Drop, Sentence };
    Kind kind = NeedMore;
    int consume = 0;     // bytes to remove from the front (Drop, Sentence)
    QByteArray text;     // Sentence: the bytes between "$" and "*"
};

// A sentence runs from the last "$" before a "*" to that "*". A NUL voids the
// unfinished sentence it interrupts; a "*" without "$" is dropped alone. A GP
// sentence whose "*" is followed by two hex digits must match its XOR
// checksum; until both digits are there the framer waits. An unfinished
// sentence longer than GpsMaxSentence bytes is dropped. Bytes before `from`
// are already framed and not looked at; `consume` counts from `from`.
GpsCut gpsNextCut(const QByteArray &buffer, int from = 0);

// Field i of a sentence, empty when missing.
QString gpsField(const QStringList &fields, int i);

// ddmm.mmmmm (2 degree digits) or dddmm.mmmmm (3): digits only, minutes
// below 60, at least one decimal; fewer than five decimals count as trailing
// zeros, more are ignored. out := degree digits as they stand, ".", seven
// digits of the degree fraction (truncated). False leaves out empty.
bool nmeaToDegrees(QByteArray &out, const QByteArray &field);

// Degree text as made by nmeaToDegrees (an optional "-" in front) as a plain
// JavaScript number: "-013.4050000" -> "-13.405".
QString gpsJsNumber(const QByteArray &degrees);

// "=" degree digits "°" minutes "'" hemisphere, from a field nmeaToDegrees took.
QString gpsMinutesLabel(const QString &field, const QString &hemisphere);

// hhmmss with an optional fraction (by value); false when out of shape.
bool gpsParseUtcTime(const QString &field, QTime &time);
// ddmmyy, 20yy; false when out of shape.
bool gpsParseDate(const QString &field, QDate &date);

QString gpsDateText(const QDate &date);
QString gpsTimeText(const QTime &time);

// Ground speed labels from a km/h field (empty reads 0); false when it is not a number.
bool gpsSpeedTexts(const QString &kmh, QString &mps, QString &kmhLabel);

// A field of decimal digits only (non-empty).
bool gpsIsDigits(const QString &field);
// A plain decimal number: digits with at most one ".", an optional leading "-".
bool gpsIsDecimal(const QString &field);

// What a KQSET sentence changes; -1 leaves that item as it is.
struct GpsSetRequest {
    int zoom = -1;      // 3..19
    int mapType = -1;   // 0 normal, 1 hybrid
    int format = -1;    // 0 RGB565, 1 JPG
    int width = -1;     // 1..GpsMaxImageSide
    int height = -1;
};
GpsSetRequest gpsParseKqset(const QStringList &fields);

// KQFLE length field: a non-negative decimal number (too large to hold:
// the largest qint64), else -1.
qint64 gpsFileLength(const QString &field);
// Path below "gps_files/" for the board's file name, or empty when refused
// (empty, absolute, drive letter, ":", "." or ".." parts, control characters).
// "/" and "\" both separate folders.
QString gpsFileTarget(const QString &name);

// A file the board sends, written beside its final name and moved over it
// when complete. The name (as gpsFileTarget makes it) must stay inside its
// folder with every link on the way resolved; a link at the final name is
// replaced, never followed. Until commit() the old file stays as it was.
class GpsFileSink
{
public:
    explicit GpsFileSink(const QString &target);
    ~GpsFileSink();
    GpsFileSink(const GpsFileSink &) = delete;
    GpsFileSink &operator=(const GpsFileSink &) = delete;

    bool isOpen() const { return tmp != nullptr; }
    void write(const char *data, qint64 size);
    // False when the file could not be written or put in place.
    bool commit();

private:
    QTemporaryFile *tmp = nullptr;
    bool failed = false;
    QString finalPath;
};

// 24 02 FD, length (uint32 LE), payload, FD 02.
QByteArray gpsImageFrame(const QByteArray &payload);
// Pixels row by row as RGB565, low byte first; alpha ignored.
QByteArray gpsRgb565(const QImage &image);
// The w x h rectangle around the centre of a rendered page (top-left at
// ((W - w) / 2 - 1, (H - h) / 2 - 1), transparent outside), the logo drawn
// at its bottom-left corner.
QImage gpsCropMap(const QImage &page, int w, int h, const QImage &logo);

// Display text of received bytes: hex dump, or GB18030 text up to the first NUL.
QString gpsDisplayText(const QByteArray &bytes, bool hex);

// Receive view: a new paragraph (with an optional HTML header line of our
// own above it), plain text appended to the last paragraph, and the trim
// that keeps the newest maxChars characters. Appended text is cut to the
// bound and the oldest text removed before it goes in, so the document
// never lays out what the trim would drop.
void gpsViewNewParagraph(QTextEdit *edit, const QString &headerHtml = QString());
void gpsViewAppendText(QTextEdit *edit, const QString &text, int maxChars = GpsViewMaxChars);
void gpsViewAppendHtml(QTextEdit *edit, const QString &html);
void gpsViewTrim(QTextEdit *edit, int maxChars = GpsViewMaxChars);

// Provider script elements for the map page when MAP_API_URL, MAP_API_KEY
// and MAP_CONVERTER_URL are all set and well formed; empty otherwise.
QString gpsProviderScripts();
bool gpsValidBaseUrl(const QString &url);
bool gpsValidMapKey(const QString &key);

#endif
