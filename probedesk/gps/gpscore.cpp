/*
 * Helpers called from MainWindow's GPS handlers. gpsNextCut frames "$...*" sentences from the
 * front of the receive buffer one step at a time, and the parse helpers turn sentence fields into
 * degrees, times, dates and label texts. GpsFileSink writes a received file to a temporary beside
 * its target and renames it over the target on commit. The remaining functions build the reply
 * image frame and its pixel data, append to the receive view within GpsViewMaxChars, and assemble
 * the map provider script tags from three environment variables.
 */
#include "gps/gpscore.h"

#include "folderpath.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QUrl>
#include <QtEndian>

#include <cstdio>
#include <limits>

namespace {

// Value of one hex digit in either case, or -1; gpsNextCut uses -2 for a byte not yet received, so
// the two cases stay apart.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// True for an empty array, so callers check emptiness themselves.
bool allDigits(const QByteArray &s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

GpsCut gpsNextCut(const QByteArray &buffer, int from)
{
    GpsCut cut;
    const int size = buffer.size();
    const char *d = buffer.constData();
    from = qBound(0, from, size);
    // Last "$" at or before `last`, not looking before `from`.
    auto dollarBefore = [d, from](int last) {
        for (int i = last; i >= from; --i)
            if (d[i] == '$')
                return i;
        return -1;
    };

    // The first "*" or NUL at or after from ends the candidate sentence.
    int end = -1;
    for (int i = from; i < size; ++i) {
        if (d[i] == '*' || d[i] == '\0') {
            end = i;
            break;
        }
    }

    // With no end: no "$" drops everything unframed, a "$" whose tail exceeds GpsMaxSentence drops
    // everything too, and a "$" past from drops only the bytes before it; a "$" right at from, or
    // no new bytes, returns NeedMore with consume 0.
    if (end < 0) {
        // No sentence is complete: only what follows the last "$" can become one.
        const int dollar = dollarBefore(size - 1);
        if (dollar < 0) {
            if (size > from) {
                cut.kind = GpsCut::Drop;
                cut.consume = size - from;
            }
        } else if (size - dollar - 1 > GpsMaxSentence) {
            cut.kind = GpsCut::Drop;
            cut.consume = size - from;
        } else if (dollar > from) {
            cut.kind = GpsCut::Drop;
            cut.consume = dollar - from;
        }
        return cut;
    }

    // Every failure below drops through the end byte, so a bad sentence costs only the bytes up to
    // its "*"; a NUL always ends as a drop.
    cut.kind = GpsCut::Drop;
    cut.consume = end + 1 - from;
    if (d[end] == '\0')
        return cut;

    const int dollar = dollarBefore(end - 1);
    // Refused: no "$" since from, empty text as in "$*", or text longer than GpsMaxSentence.
    if (dollar < 0 || end - dollar <= 1 || end - dollar - 1 > GpsMaxSentence)
        return cut;

    const QByteArray text = buffer.mid(dollar + 1, end - dollar - 1);
    // Only text starting with "GP" waits for or checks the two digits after "*"; other sentences
    // are cut at "*" at once.
    if (text.startsWith("GP")) {
        const int d1 = end + 1 < size ? hexValue(d[end + 1]) : -2;
        const int d2 = end + 2 < size ? hexValue(d[end + 2]) : -2;
        // -2 means not yet received and -1 not a hex digit: nothing after "*", or one digit and
        // then nothing, waits; a non-hex first or second byte skips the check. Example: "$GP*17"
        // passes, since 'G' 0x47 XOR 'P' 0x50 is 0x17.
        if (d1 == -2 || (d1 >= 0 && d2 == -2)) {
            cut.kind = GpsCut::NeedMore;
            cut.consume = 0;
            return cut;
        }
        if (d1 >= 0 && d2 >= 0) {
            unsigned char sum = 0;
            for (char c : text)
                sum ^= static_cast<unsigned char>(c);
            if (sum != unsigned(d1 * 16 + d2))
                return cut;
        }
    }
    cut.kind = GpsCut::Sentence;
    cut.text = text;
    return cut;
}

QString gpsField(const QStringList &fields, int i)
{
    // Missing fields read as empty, so handlers treat them like blank fields.
    return i >= 0 && i < fields.size() ? fields.at(i) : QString();
}

bool nmeaToDegrees(QByteArray &out, const QByteArray &field)
{
    out.clear();
    const int dot = field.indexOf('.');
    // A dot at index 4 or 5 gives two or three degree digits.
    if (dot != 4 && dot != 5)
        return false;
    const int degDigits = dot - 2;
    const QByteArray whole = field.left(dot);
    const QByteArray decimals = field.mid(dot + 1);
    if (!allDigits(whole) || decimals.isEmpty() || !allDigits(decimals))
        return false;
    const int minutes = whole.mid(degDigits, 2).toInt();
    if (minutes >= 60)
        return false;
    // Minutes times 10^6, from two minute digits and five decimals.
    const QByteArray five = (decimals + "00000").left(5);
    // Example: "2232.12345" gives minutes 32, m = 32123450, f = 5353908 and "22.5353908". f is
    // degrees times 10^7, because minutes/60 × 10^7 = m/6, and its largest value, 9999998, fits
    // seven digits.
    const qint64 m = (qint64(minutes) * 100000 + five.toLongLong()) * 10;
    const qint64 f = m / 6;
    out = whole.left(degDigits) + '.' + QByteArray::number(f).rightJustified(7, '0');
    return true;
}

// Leading zeros go except one, trailing fraction zeros and a bare "." go, and zero loses its sign:
// "-000.0000000" gives "0".
QString gpsJsNumber(const QByteArray &degrees)
{
    QString s = QString::fromLatin1(degrees);
    QString sign;
    if (s.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        s.remove(0, 1);
    }
    const int dot = s.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? s : s.left(dot);
    QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString result = whole;
    if (!frac.isEmpty())
        result += QLatin1Char('.') + frac;
    if (result == QLatin1String("0"))
        return result;
    return sign + result;
}

QString gpsMinutesLabel(const QString &field, const QString &hemisphere)
{
    // Degree digits are all but the two before the ".": "2232.12345" with "N" gives
    // "=22°32.12345'N"; with no "." the whole field counts.
    int dot = field.indexOf(QLatin1Char('.'));
    if (dot < 0)
        dot = field.size();
    const int degDigits = qMax(0, dot - 2);
    return QStringLiteral("=") + field.left(degDigits) + QStringLiteral("°")
           + field.mid(degDigits) + QStringLiteral("'") + hemisphere;
}

bool gpsIsDigits(const QString &field)
{
    if (field.isEmpty())
        return false;
    for (QChar c : field)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool gpsIsDecimal(const QString &field)
{
    // Accepts "5", "5.", ".5" and "-5.0"; rejects "", "-", a leading "+" and exponents.
    static const QRegularExpression re(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return re.match(field).hasMatch();
}

bool gpsParseUtcTime(const QString &field, QTime &time)
{
    // Example: "123456.7" gives 12:34:56.700; fraction digits past three are cut, "123456." reads
    // 0 ms, and QTime rejects hours over 23 or minutes and seconds over 59. On false, time is
    // untouched.
    const QString whole = field.section(QLatin1Char('.'), 0, 0);
    const bool hasFraction = field.contains(QLatin1Char('.'));
    const QString fraction = hasFraction ? field.section(QLatin1Char('.'), 1) : QString();
    if (whole.size() != 6 || !gpsIsDigits(whole))
        return false;
    if (hasFraction && !fraction.isEmpty() && !gpsIsDigits(fraction))
        return false;
    const int ms = (fraction + QStringLiteral("000")).left(3).toInt();
    const QTime t(whole.mid(0, 2).toInt(), whole.mid(2, 2).toInt(), whole.mid(4, 2).toInt(), ms);
    if (!t.isValid())
        return false;
    time = t;
    return true;
}

bool gpsParseDate(const QString &field, QDate &date)
{
    if (field.size() != 6 || !gpsIsDigits(field))
        return false;
    // Example: "290224" is 2024-02-29, while "290223" fails the validity check; on false, date is
    // untouched.
    const QDate d(2000 + field.mid(4, 2).toInt(), field.mid(2, 2).toInt(), field.mid(0, 2).toInt());
    if (!d.isValid())
        return false;
    date = d;
    return true;
}

QString gpsDateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy年MM月dd日"));
}

QString gpsTimeText(const QTime &time)
{
    return time.toString(QStringLiteral("hh时mm分ss.zzz秒"));
}

bool gpsSpeedTexts(const QString &kmh, QString &mps, QString &kmhLabel)
{
    // An empty field (no fix) reads 0; anything else must be a number.
    float v = 0;
    if (!kmh.isEmpty()) {
        if (!gpsIsDecimal(kmh))
            return false;
        bool ok = false;
        v = kmh.toFloat(&ok);
        if (!ok)
            return false;
    }
    // m/s is km/h divided by 3.6 to three decimals, so "36" gives "10.000m/s"; the km/h label
    // keeps the field text, so an empty field shows "=km/h".
    mps = QString::number(v * 1000 / 3600, 'f', 3) + QStringLiteral("m/s");
    kmhLabel = QStringLiteral("=") + kmh + QStringLiteral("km/h");
    return true;
}

GpsSetRequest gpsParseKqset(const QStringList &fields)
{
    GpsSetRequest r;
    const QString zoom = gpsField(fields, 1);
    bool ok = false;
    // Digits only, and toInt fails on overflow, so "20", "-5" and an over-long number all leave
    // zoom at -1.
    const int z = gpsIsDigits(zoom) ? zoom.toInt(&ok) : 0;
    if (ok && z >= 3 && z <= 19)
        r.zoom = z;
    const QString type = gpsField(fields, 2);
    if (type == QLatin1String("N"))
        r.mapType = 0;
    else if (type == QLatin1String("S"))
        r.mapType = 1;
    const QString format = gpsField(fields, 3);
    if (format == QLatin1String("JPG"))
        r.format = 1;
    else if (format == QLatin1String("RGB565"))
        r.format = 0;
    auto side = [&](int i) {
        const QString f = gpsField(fields, i);
        bool valid = false;
        const int v = gpsIsDigits(f) ? f.toInt(&valid) : 0;
        return valid && v >= 1 && v <= GpsMaxImageSide ? v : -1;
    };
    r.width = side(4);
    r.height = side(5);
    return r;
}

qint64 gpsFileLength(const QString &field)
{
    if (!gpsIsDigits(field))
        return -1;
    bool ok = false;
    const qint64 n = field.toLongLong(&ok);
    // Too many digits for a number is still a length above any limit.
    return ok ? n : std::numeric_limits<qint64>::max();
}

QString gpsFileTarget(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char(':')))
        return QString();
    // Characters below 0x20, 0x7F, and other Unicode control characters such as 0x80 to 0x9F are
    // refused.
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return QString();
    // Example: "a\\b/c.txt" gives "gps_files/a/b/c.txt", while "C:x", "a//b", "a/" and "../x" are
    // refused.
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        return QString();
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &p : parts) {
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return QString();
    }
    return QStringLiteral("gps_files/") + parts.join(QLatin1Char('/'));
}

// Any failed step returns with tmp null, which isOpen reports; the target must begin with
// "gps_files/", as gpsFileTarget makes it.
GpsFileSink::GpsFileSink(const QString &target)
{
    const QString folder = QStringLiteral("gps_files");
    if (!target.startsWith(folder + QLatin1Char('/')))
        return;
    const QString name = target.mid(folder.size() + 1);
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        return;
    if (!staysInFolder(name, folder))
        return;
    // Folders on the way: those there were checked above; new ones are
    // made one by one, so nothing is created through a link.
    const QStringList parts = name.split(QLatin1Char('/'));
    QString dir = folder;
    for (int i = 0; i < parts.size() - 1; ++i) {
        dir += QLatin1Char('/') + parts.at(i);
        const QFileInfo info(dir);
        if (info.isDir())
            continue;
        if (info.exists() || info.isSymLink() || !QDir().mkdir(dir))
            return;
    }
    // Checked again now that every folder on the way exists.
    if (!staysInFolder(name, folder))
        return;
    finalPath = folder + QLatin1Char('/') + name;
    const QFileInfo last(finalPath);
    // A real directory at the final name is refused; a link there is later replaced by the rename.
    if (last.isDir() && !last.isSymLink())
        return;
    // The temporary sits in the target's own folder, with QTemporaryFile replacing XXXXXX by a
    // unique suffix, so the rename stays within one directory.
    tmp = new QTemporaryFile(dir + QStringLiteral("/.gps_XXXXXX"));
    if (!tmp->open()) {
        delete tmp;
        tmp = nullptr;
    }
}

GpsFileSink::~GpsFileSink()
{
    delete tmp;   // removes an uncommitted file
}

void GpsFileSink::write(const char *data, qint64 size)
{
    // After one short write, failed stays set and later writes are skipped, so commit refuses the
    // file.
    if (tmp && !failed && tmp->write(data, size) != size)
        failed = true;
}

bool GpsFileSink::commit()
{
    // A failed flush or rename returns false with tmp kept, so the destructor still deletes the
    // temporary.
    if (!tmp || failed || !tmp->flush())
        return false;
    // rename() replaces a link at the final name instead of following it.
    if (std::rename(QFile::encodeName(tmp->fileName()).constData(),
                    QFile::encodeName(finalPath).constData()) != 0)
        return false;
    // Turning off auto-removal before delete keeps the renamed file; a second commit returns false
    // since tmp is then null.
    tmp->setAutoRemove(false);
    delete tmp;
    tmp = nullptr;
    return true;
}

QByteArray gpsImageFrame(const QByteArray &payload)
{
    QByteArray frame;
    // Nine bytes of framing: three header bytes, four length bytes and two trailer bytes; a 5-byte
    // payload gives 24 02 FD 05 00 00 00, the payload, then FD 02.
    frame.reserve(payload.size() + 9);
    frame.append('\x24').append('\x02').append('\xFD');
    char len[4];
    qToLittleEndian<quint32>(quint32(payload.size()), len);
    frame.append(len, 4);
    frame.append(payload);
    frame.append('\xFD').append('\x02');
    return frame;
}

QByteArray gpsRgb565(const QImage &image)
{
    // Conversion first makes each scan line an array of QRgb values.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray out;
    out.resize(src.width() * src.height() * 2);
    char *dst = out.data();
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const quint32 p = line[x];
            // Keeps the top 5 red, 6 green and 5 blue bits of 0xAARRGGBB: opaque red 0xFFFF0000
            // becomes 0xF800, stored as 00 F8.
            const quint16 v = quint16(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p & 0xFF) >> 3));
            *dst++ = char(v & 0xFF);
            *dst++ = char(v >> 8);
        }
    }
    return out;
}

QImage gpsCropMap(const QImage &page, int w, int h, const QImage &logo)
{
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    // Example: an 800×600 page cropped to 320×240 starts at (239, 179), so the page is drawn at
    // (-239, -179).
    const int x = (page.width() - w) / 2 - 1;
    const int y = (page.height() - h) / 2 - 1;
    QPainter p(&result);
    // Source mode copies the page pixels as they are; the logo is then blended over them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(-x, -y), page);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QPoint(0, h - logo.height()), logo);
    p.end();
    return result;
}

QString gpsDisplayText(const QByteArray &bytes, bool hex)
{
    if (hex)
        return hex_dump(bytes);
    const int nul = bytes.indexOf('\0');
    return fromGb(nul < 0 ? bytes : bytes.left(nul));
}

void gpsViewNewParagraph(QTextEdit *edit, const QString &headerHtml)
{
    QTextDocument *doc = edit->document();
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    // A paragraph left empty by a line end at the end of the text is used.
    if (!doc->isEmpty() && !doc->lastBlock().text().isEmpty())
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    // The header goes in its own paragraph, so received text starts on the next one.
    if (!headerHtml.isEmpty()) {
        c.insertHtml(headerHtml);
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
}

void gpsViewAppendText(QTextEdit *edit, const QString &text, int maxChars)
{
    if (text.isEmpty())
        return;
    QString plain = text;
    // CRLF becomes one line end first, so a lone CR and a CRLF each give a single break.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain = tail_chars(plain, maxChars);
    QTextDocument *doc = edit->document();
    // Room left for old text: 30720 with 1000 new characters leaves 29720.
    const int room = maxChars - plain.size();
    trim_document_front(doc, room, room);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    c.insertText(plain, QTextCharFormat());
}

void gpsViewAppendHtml(QTextEdit *edit, const QString &html)
{
    // The HTML always goes into a fresh or empty last paragraph.
    gpsViewNewParagraph(edit);
    QTextCursor c(edit->document());
    c.movePosition(QTextCursor::End);
    c.insertHtml(html);
}

void gpsViewTrim(QTextEdit *edit, int maxChars)
{
    trim_document_front(edit->document(), maxChars, maxChars);
}

bool gpsValidBaseUrl(const QString &url)
{
    // Only http or https, a host of letters, digits, dots and hyphens that neither starts nor ends
    // with a dot or hyphen, and an optional port of up to five digits; any path or trailing "/"
    // fails.
    static const QRegularExpression re(
        QStringLiteral("^https?://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?$"));
    return re.match(url).hasMatch();
}

bool gpsValidMapKey(const QString &key)
{
    // Exactly 24 ASCII letters or digits.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{24}$"));
    return re.match(key).hasMatch();
}

QString gpsProviderScripts()
{
    auto env = [](const char *name) {
        QString v = QString::fromLocal8Bit(qgetenv(name)).trimmed();
        while (v.endsWith(QLatin1Char('/')))
            v.chop(1);
        return v;
    };
    const QString api = env("MAP_API_URL");
    const QString key = env("MAP_API_KEY");
    const QString conv = env("MAP_CONVERTER_URL");
    if (!gpsValidBaseUrl(api) || !gpsValidMapKey(key) || !gpsValidBaseUrl(conv))
        return QString();
    // The checks admit no quote, "<" or space, so each value stays inside its src attribute;
    // "&amp;" is the escaped "&" of the query.
    const QString tpl = QStringLiteral(
        "<script type=\"text/javascript\" src=\"%1/api?v=1.3&amp;ak=%2&amp;services=true\"></script>\n"
        "<script type=\"text/javascript\" src=\"%3/map/jsdemo/demo/convertor.js\"></script>\n");
    return tpl.arg(api, key, conv);
}
