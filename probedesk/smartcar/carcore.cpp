/*
 * Turns board payloads into pictures, as QImages of camera frames and linear CCD lines. It also
 * decodes and formats oscilloscope samples, holds them in a sliding block of doubles, and writes
 * and reads the oscilloscope CSV files. The sample store must have allocate() succeed before any
 * store(). Each store() is followed by one advance(), which either counts the sample or slides all
 * nine windows by one double. CarCsvReader takes the file as pieces through feed(), carrying a
 * field cut by a piece end in `pending`. It is then closed by a single finish(), which hands the
 * per-channel rings over to the result.
 */
#include "smartcar/carcore.h"

#include "wholefile.h"
#include "textcodec.h"

#include <QColor>
#include <QtEndian>

#include <QBuffer>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <unistd.h>

// ---- camera pictures -------------------------------------------------------

void carBinExpand(uchar *out, const uchar *in, int count, bool highFirst, bool oneBlack)
{
    // A set bit becomes `one` and a clear bit `zero`, so oneBlack inverts the picture; `out` must
    // hold 8 x count bytes.
    const uchar one = oneBlack ? 0 : 255;
    const uchar zero = oneBlack ? 255 : 0;
    for (int i = 0; i < count; ++i) {
        const uchar v = in[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Example: byte 0xA0 with highFirst and not oneBlack gives 255,0,255,0,0,0,0,0;
            // without highFirst the same byte gives 0,0,0,0,0,255,0,255.
            const int shift = highFirst ? 7 - bit : bit;
            *out++ = (v >> shift) & 1 ? one : zero;
        }
    }
}

int carGrayMedian(const uchar *bytes, int length)
{
    if (length <= 0)
        return 0;
    // A 256-bin histogram finds the median in one pass over the bytes and one over the bins,
    // without sorting.
    quint32 hist[256] = {};
    for (int i = 0; i < length; ++i)
        ++hist[bytes[i]];
    // Example: bytes {10,20,30,40} give rank 2; the running count passes 2 at value 30, so an even
    // length yields the upper middle value.
    const quint32 rank = quint32(length / 2);
    quint32 seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += hist[v];
        if (seen > rank)
            return v;
    }
    return 255;
}

int carGrayMean(const uchar *bytes, int length)
{
    if (length <= 0)
        return 0;
    // A 64-bit sum cannot overflow for any int length of bytes.
    quint64 sum = 0;
    for (int i = 0; i < length; ++i)
        sum += bytes[i];
    return int(sum / quint64(length));
}

QImage carGreyImage(const uchar *pixels, int w, int h)
{
    if (w <= 0 || h <= 0)
        return QImage();
    // The wrapping QImage only borrows `pixels`; copy() makes the result own its data, and
    // bytesPerLine w means rows have no padding.
    return QImage(pixels, w, h, w, QImage::Format_Grayscale8).copy();
}

QImage carRgb565Image(const uchar *pixels, int w, int h, bool bigEndian)
{
    if (w <= 0 || h <= 0)
        return QImage();
    QImage img(w, h, QImage::Format_RGB16);
    for (int y = 0; y < h; ++y) {
        // Format_RGB16 keeps one native quint16 per pixel, so each source pair is read in the
        // stated byte order and stored natively.
        quint16 *row = reinterpret_cast<quint16 *>(img.scanLine(y));
        const uchar *src = pixels + size_t(y) * size_t(w) * 2;
        for (int x = 0; x < w; ++x, src += 2)
            row[x] = bigEndian ? qFromBigEndian<quint16>(src) : qFromLittleEndian<quint16>(src);
    }
    return img;
}

QImage carScaled(const QImage &img, int lw, int lh)
{
    if (img.isNull() || lw <= 0 || lh <= 0)
        return QImage();
    // FastTransformation is nearest-neighbour, so each source pixel stays a sharp block.
    return img.scaled(lw, lh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage carGridImage(const QImage &scaled, int w, int h)
{
    if (scaled.isNull())
        return QImage();
    QImage out = scaled.convertToFormat(QImage::Format_RGB32);
    const int lw = out.width();
    const int lh = out.height();
    // Example: a 10 x 8 picture gets a grid only when scaled wider than 30 and taller than 24;
    // otherwise the RGB32 copy is returned bare.
    if (!(h * 3 < lh && w * 3 < lw))
        return out;
    const QRgb navy = 0xff000080;
    const QRgb grey = 0xff808080;
    for (int i = 1; i < h; ++i) {
        // The middle line sits at exactly half the scaled size and is navy; the others are grey.
        const bool mid = i == h / 2;
        // Example: h = 4, lh = 40 gives grey rows 10 and 30 and navy row 20; with h = 3 the navy
        // line goes to lh / 2, not lh / 3. The 64-bit product avoids overflow.
        const int y = mid ? lh / 2 : int(qint64(i) * lh / h);
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < lw; ++x)
            row[x] = mid ? navy : grey;
    }
    for (int i = 1; i < w; ++i) {
        const bool mid = i == w / 2;
        const int x = mid ? lw / 2 : int(qint64(i) * lw / w);
        for (int y = 0; y < lh; ++y)
            reinterpret_cast<QRgb *>(out.scanLine(y))[x] = mid ? navy : grey;
    }
    return out;
}

// ---- linear CCD ------------------------------------------------------------

CarCcdStat carCcdGrayStat(const uchar *line, int length)
{
    CarCcdStat s;
    // An empty line keeps the all-zero defaults.
    if (length <= 0)
        return s;
    s.max = 0;
    s.min = 255;
    quint64 sum = 0;
    for (int i = 0; i < length; ++i) {
        s.max = qMax<int>(s.max, line[i]);
        s.min = qMin<int>(s.min, line[i]);
        sum += line[i];
    }
    s.mean = int(sum / quint64(length));
    return s;
}

int carCcdDiff(uchar *out, const uchar *line, int length)
{
    if (length <= 0)
        return 0;
    int m = 0;
    // Example: line {10,30,25} gives out {20,5,0} and returns 20; a difference of bytes always
    // fits in a uchar.
    for (int i = 0; i + 1 < length; ++i) {
        const int d = std::abs(int(line[i + 1]) - int(line[i]));
        out[i] = uchar(d);
        m = qMax(m, d);
    }
    out[length - 1] = 0;
    return m;
}

int carCcdClampY(int y, int height)
{
    // Keeps curve points off the first and last rows: with height 100, y 0 becomes 1 and y 99
    // becomes 98.
    if (y < 1)
        return 1;
    if (y >= height - 1)
        return height - 2;
    return y;
}

CarCcdThreshold carCcdThreshold(bool greyBasis, int slider, int m, int height)
{
    CarCcdThreshold t;
    if (greyBasis) {
        t.slider = slider;
        t.sliderMax = 255;
        // Example: height 100, slider 51 gives y = 100 - 20 = 80; slider 255 gives 0, clamped to
        // 1.
        t.y = height - int(qint64(height) * slider / 255);
    } else {
        // Example: m = 50, slider 60 is lowered to 40 with maximum 50, so y = 100 - 100 x 40 / 50
        // = 20.
        t.slider = slider > m ? int(0.8 * m) : slider;
        t.sliderMax = m;
        // m = 0 would divide by zero, so the line goes to row 1.
        t.y = m == 0 ? 1 : height - int(qint64(height) * t.slider / m);
    }
    t.y = carCcdClampY(t.y, height);
    return t;
}

QImage carCcdPicture(const uchar *g, const uchar *d, int w, int m, int width, int height,
                     int thresholdY)
{
    if (w <= 0 || width <= 0 || height <= 0)
        return QImage();
    // The line as a one-row picture, scaled like the camera pictures.
    QImage out = carScaled(carGreyImage(g, w, 1), width, height)
                     .convertToFormat(QImage::Format_RGB32);
    // Skips rows outside the picture; the clamped curve rows always pass.
    auto put = [&](int x, int y, QRgb c) {
        if (y >= 0 && y < height)
            reinterpret_cast<QRgb *>(out.scanLine(y))[x] = c;
    };
    for (int x = 0; x < width; ++x) {
        // Column x shows sample w x x / width, so each sample covers width / w columns when the
        // line is stretched.
        const int i = int(qint64(w) * x / width);
        put(x, carCcdClampY(height - int(qint64(height) * g[i] / 255), height), 0xff0000ff);
        if (x < width - 1) {
            // The difference curve is scaled to the largest difference m, which reaches the top,
            // and is not drawn in the last column.
            const int y = m == 0 ? 1 : height - int(qint64(d[i]) * height / m);
            put(x, carCcdClampY(y, height), 0xffff007f);
        }
    }
    if (thresholdY >= 0 && thresholdY < height) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(thresholdY));
        for (int x = 0; x < width; ++x)
            row[x] = 0xffff0000;
    }
    return out;
}

QImage carCcdTrackPicture(const QByteArray &track, int w, int width)
{
    if (w <= 0 || track.size() < w)
        return QImage();
    // Only whole lines of w bytes are shown; a trailing partial line is dropped.
    const int lines = track.size() / w;
    const QImage img = carGreyImage(reinterpret_cast<const uchar *>(track.constData()), w, lines);
    // Only the width is scaled; each recorded line stays one row tall.
    return carScaled(img, width, lines);
}

// ---- oscilloscope samples --------------------------------------------------

int carSampleSize(int type)
{
    static const int sizes[8] = {1, 1, 2, 2, 4, 4, 4, 8};
    // Unknown types count as one byte.
    return type >= 0 && type < 8 ? sizes[type] : 1;
}

double carDecodeSample(const uchar *p, int type)
{
    switch (type) {
    case 0: return double(qint8(p[0]));
    case 1: return double(p[0]);
    case 2: return double(qFromLittleEndian<qint16>(p));
    case 3: return double(qFromLittleEndian<quint16>(p));
    case 4: return double(qFromLittleEndian<qint32>(p));
    case 5: return double(qFromLittleEndian<quint32>(p));
    case 6: {
        const quint32 bits = qFromLittleEndian<quint32>(p);
        // memcpy reinterprets the little-endian bits as IEEE float or double without aliasing.
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return double(f);
    }
    case 7: {
        const quint64 bits = qFromLittleEndian<quint64>(p);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    default: return 0;
    }
}

namespace {

// Cut toward zero and saturate into lo..hi; NaN gives 0.
double saturate(double v, double lo, double hi)
{
    if (std::isnan(v))
        return 0;
    // Example: 3.9 becomes 3 and -3.9 becomes -3 before clamping.
    v = std::trunc(v);
    return v < lo ? lo : v > hi ? hi : v;
}

bool isSigned(int type) { return type == 0 || type == 2 || type == 4; }

} // namespace

QString carSampleText(double value, int type)
{
    if (type == 6 || type == 7)
        return QString::number(value, 'g', 6);
    if (isSigned(type))
        return QString::number(qint32(saturate(value, -2147483648.0, 2147483647.0)));
    return QString::number(quint32(saturate(value, 0.0, 4294967295.0)));
}

double carClampSample(double value, int type)
{
    static const double lo[6] = {-128, 0, -32768, 0, -2147483648.0, 0};
    static const double hi[6] = {127, 255, 32767, 65535, 2147483647.0, 4294967295.0};
    // Float and double types (6, 7) and unknown types pass unchanged, NaN included; integer values
    // are clamped but not truncated here.
    if (type < 0 || type > 5)
        return value;
    if (std::isnan(value))
        return 0;
    return value < lo[type] ? lo[type] : value > hi[type] ? hi[type] : value;
}

void carTypeRange(int type, double *lo, double *hi)
{
    static const double ranges[5][2] = {{-128, 128}, {0, 256}, {-2000, 2000}, {0, 4000},
                                        {-3000, 3000}};
    // Types 0..4 each get a fixed display range; uint32, float, double and unknown types get
    // 0..1000.
    if (type >= 0 && type < 5) {
        *lo = ranges[type][0];
        *hi = ranges[type][1];
    } else {
        *lo = 0;
        *hi = 1000;
    }
}

double carXZoomInSpan(double span)
{
    // Example: span 3 becomes 1.5, 1.5 becomes 1, and 0.8 stays 0.8.
    return span > 1 ? qMax(span * 0.5, 1.0) : span;
}

// ---- sample store ----------------------------------------------------------

namespace {

double *callocBlock(size_t count)
{
    // The zero-filled default for the block of 10 x R doubles.
    return static_cast<double *>(std::calloc(count, sizeof(double)));
}

} // namespace

CarWareStore::Allocator CarWareStore::allocator = nullptr;

void CarWareStore::setAllocator(Allocator a)
{
    allocator = a;
}

CarWareStore::~CarWareStore()
{
    std::free(block);
}

bool CarWareStore::allocate()
{
    if (!block) {
        // Allocates only while there is no block, so repeated calls keep the samples; a failing
        // allocator leaves block null, and reset() then nulls all windows.
        block = (allocator ? allocator : callocBlock)(size_t(10 * R));
        reset();
    }
    return block != nullptr;
}

void CarWareStore::reset()
{
    count = 0;
    mirrorCount = 0;
    rotation = 8;
    // Window j starts at region j; region 9 starts unused, as the space window 8 slides into.
    for (int j = 0; j < 9; ++j)
        data[j] = block ? block + quint64(j) * R : nullptr;
}

double CarWareStore::store(const double *values, int channels)
{
    const quint64 n = count;
    // x continues from the newest stored x, so the x values run 0, 1, 2, ... even after the
    // windows slide, because index n - 1 holds the previous newest sample.
    const double x = n == 0 ? 0.0 : data[8][n - 1] + 1;
    data[8][n] = x;
    for (int j = 0; j < channels && j < 8; ++j)
        data[j][n] = values[j];
    return x;
}

void CarWareStore::advance()
{
    // Until W samples are counted, the windows stay put and the next store() writes one index
    // further.
    if (count < W) {
        ++count;
        return;
    }
    // Full: each window moves up one double, so indices 0..W again hold the newest W + 1 samples
    // without copying them.
    for (double *&p : data)
        ++p;
    const quint64 k = mirrorCount;
    // The window advancing into region 9 has each entry copied to the same offset of region 0. The
    // copy lands just behind the window that is leaving region 0.
    if (k > 0)
        block[k - 1] = block[9 * R + k - 1];
    // After R slides that window lies wholly in region 9, and all of its older entries have been
    // mirrored into region 0. Its pointer jumps there and the next lower window takes its turn,
    // wrapping from 0 to 8.
    if (k >= W) {
        data[rotation] = block;
        mirrorCount = 0;
        rotation = rotation == 0 ? 8 : quint8(rotation - 1);
    } else {
        mirrorCount = k + 1;
    }
}

// ---- CSV -------------------------------------------------------------------

bool carCsvWrite(QIODevice *out, const QStringList &names, const double *const *data, quint64 n,
                 int channels, int type)
{
    // Example: 2 channels of type 1 write "2,2\nA,1,2\nB,3,4"; no line feed follows the last line.
    QByteArray chunk = QStringLiteral("%1,%2\n").arg(channels).arg(type + 1).toLatin1();
    auto flush = [&]() {
        const bool ok = out->write(chunk) == chunk.size();
        chunk.clear();
        return ok;
    };
    for (int j = 0; j < channels; ++j) {
        chunk += toGb(names.value(j));
        for (quint64 i = 0; i < n; ++i) {
            chunk += ',';
            chunk += carSampleText(data[j][i], type).toLatin1();
            // Writing every 64 KiB bounds memory for long channels and stops at the first short
            // write.
            if (chunk.size() >= 64 * 1024 && !flush())
                return false;
        }
        if (j + 1 < channels)
            chunk += '\n';
    }
    return flush();
}

QByteArray carCsvExport(const QStringList &names, const double *const *data, quint64 n,
                        int channels, int type)
{
    QByteArray bytes;
    // The buffer grows `bytes` as carCsvWrite writes.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    carCsvWrite(&buffer, names, data, n, channels, type);
    return bytes;
}

namespace {

// A longer first line is no configuration line.
const int kConfigBytes = 64 * 1024;
// Bytes kept of one field: more than a name box shows (32767 characters);
// a number field cut there reads as 0.
const int kFieldBytes = 128 * 1024;

const char kFormatError[] =
    "配置行有误，检查首行数据是否正确。\n\n格式：[波形数量1~8],[数据类型编号1~8]  //自定义注释";

// The text of a field as decoding the whole file would give it: the
// terminator ends a character cut short just as it does in the file. CRs
// are removed.
QString fieldText(const char *p, qint64 n, char terminator)
{
    QByteArray bytes(p, int(n));
    if (terminator)
        bytes.append(terminator);
    QString s = fromGb(bytes);
    if (terminator)
        s.chop(1);
    s.remove(QLatin1Char('\r'));
    return s;
}

bool asciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool asciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// QString::toDouble of the field's text; plain decimal numbers are read
// without building the string.
double fieldNumber(const char *p, qint64 n, char terminator)
{
    // Example: "  -42 " trims to "-42" and is plain with 2 digits, giving -42.0 directly; "1.5e3"
    // goes through from_chars to 1500.
    const char *b = p;
    const char *e = p + n;
    while (b < e && asciiSpace(*b))
        ++b;
    while (e > b && asciiSpace(e[-1]))
        --e;
    const char *q = b;
    bool negative = false;
    if (q < e && (*q == '+' || *q == '-'))
        negative = *q++ == '-';
    quint64 integer = 0;
    int digits = 0;
    for (; q < e && asciiDigit(*q); ++q, ++digits)
        integer = integer * 10 + quint64(*q - '0');
    bool plain = true;
    if (q < e && *q == '.') {
        plain = false;
        for (++q; q < e && asciiDigit(*q); ++q)
            ++digits;
    }
    if (digits > 0 && q < e && (*q == 'e' || *q == 'E')) {
        plain = false;
        ++q;
        if (q < e && (*q == '+' || *q == '-'))
            ++q;
        const char *exponent = q;
        while (q < e && asciiDigit(*q))
            ++q;
        if (q == exponent)
            q = nullptr; // no exponent digits
    }
    if (q == e && digits > 0) {
        // Up to 15 digits stay below 2^53, so the double equals the integer.
        if (plain && digits <= 15) // exact in a double
            return negative ? -double(integer) : double(integer);
        double v = 0;
        // from_chars accepts no leading '+', so it is skipped; hex, inf, nan and other forms fail
        // here and fall back.
        const std::from_chars_result res = std::from_chars(*b == '+' ? b + 1 : b, e, v);
        if (res.ec == std::errc() && res.ptr == e)
            return v;
    }
    return fieldText(p, n, terminator).toDouble();
}

} // namespace

// A keep of 0 becomes 1, so the ring modulo in finish() never divides by zero.
CarCsvReader::CarCsvReader(quint64 keep) : keep(keep > 0 ? keep : 1) {}

CarCsvReader::~CarCsvReader()
{
    for (double *p : ring)
        std::free(p);
}

bool CarCsvReader::reading() const
{
    // Lines past the channel count, and every line after a refused type or a field-count error,
    // are only counted.
    return configDone && typeOk && dataError < 0 && line >= 1 && line <= r.channels;
}

void CarCsvReader::keepPending(const char *p, qint64 n)
{
    // The configuration line may keep 64 KiB and a field 128 KiB; anything beyond is dropped but
    // marked cut.
    const qint64 room = (line == 0 ? kConfigBytes : kFieldBytes) - pending.size();
    if (n > room) {
        pendingCut = true;
        n = qMax<qint64>(room, 0);
    }
    pending.append(p, int(n));
}

bool CarCsvReader::feed(const char *data, qint64 size)
{
    // After a NUL byte or a decision, later pieces change nothing.
    if (decided || atNul)
        return false;
    if (size <= 0)
        return true;
    // Counted before the NUL search, so a file of only NUL bytes is not reported as empty.
    total += size;
    // Text ends at the first NUL; bytes after it in this piece are ignored.
    const char *nul = static_cast<const char *>(std::memchr(data, 0, size_t(size)));
    const char *end = nul ? nul : data + size;
    const char *p = data;
    while (p < end && !decided) {
        lineStarted = true;
        if (line == 0) {
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *stop = lf ? lf : end;
            keepPending(p, stop - p);
            p = stop;
            if (lf) {
                ++p;
                endConfig('\n');
            }
        } else if (reading()) {
            // One field, or the part of it in this piece.
            const char *q = p;
            while (q < end && *q != ',' && *q != '\n')
                ++q;
            // A line holding only CRs does not count as text, but a comma makes it text even when
            // every field is empty.
            if (!lineHasText) {
                for (const char *t = p; t < q; ++t) {
                    if (*t != '\r') {
                        lineHasText = true;
                        break;
                    }
                }
                if (q < end && *q == ',')
                    lineHasText = true;
            }
            // The piece ends inside a field: its bytes wait in `pending` for the next piece or
            // finish().
            if (q == end) {
                keepPending(p, q - p);
                p = q;
                break;
            }
            const char terminator = *q;
            // A field wholly inside this piece is read in place without copying.
            if (pending.isEmpty() && !pendingCut) {
                endField(p, q - p, terminator);
            } else {
                keepPending(p, q - p);
                endField(pending.constData(), pending.size(), terminator);
            }
            pending.clear();
            pendingCut = false;
            p = q + 1;
            if (terminator == '\n')
                endLine();
        } else {
            // Lines that are only counted.
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *stop = lf ? lf : end;
            // Counted lines only need to know whether they hold more than CRs, so their bytes are
            // dropped.
            for (const char *t = p; t < stop && !lineHasText; ++t)
                lineHasText = *t != '\r';
            pending.clear();
            pendingCut = false;
            p = stop;
            if (lf) {
                ++p;
                endLine();
            }
        }
    }
    if (nul)
        atNul = true;
    return !(decided || atNul);
}

void CarCsvReader::endConfig(char terminator)
{
    QString config = fieldText(pending.constData(), pending.size(), terminator);
    const bool cut = pendingCut;
    pending.clear();
    pendingCut = false;
    line = 1;
    lineStarted = false;
    lineHasText = false;
    field = 0;

    // Example: "3,5 //x" becomes "3,5", so 3 channels with r.type 4; "a,5" reads channels 0 and is
    // refused.
    const int comment = config.indexOf(QLatin1String("//"));
    if (comment >= 0)
        config.truncate(comment);
    config.remove(QLatin1Char(' '));
    config.remove(QLatin1Char('\t'));
    const QStringList parts = config.split(QLatin1Char(','));
    auto refuse = [this](const QString &text) {
        r.status = CarCsvImport::ConfigError;
        r.title = QStringLiteral("配置行有误");
        r.text = text;
        decided = true;
    };
    // Refusal sets `decided`, so feed() stops; line is already 1.
    if (cut || parts.size() != 2)
        return refuse(QString::fromUtf8(kFormatError));
    const int channels = parts[0].toInt();
    const int type = parts[1].toInt();
    if (channels < 1 || channels > 8)
        return refuse(QStringLiteral("配置行的通道数有误，不在1~8之间。"));
    r.channels = channels;
    // A bad type is not refused here; finish() reports it only after the channel count matches.
    typeOk = type >= 1 && type <= 8;
    r.type = typeOk ? type - 1 : 0;
    configDone = true;
}

void CarCsvReader::endField(const char *p, qint64 n, char terminator)
{
    // A cut field keeps its name text up to the limit but reads as value 0.
    const bool cut = pendingCut || n > kFieldBytes;
    n = qMin<qint64>(n, kFieldBytes);
    if (field == 0) {
        r.names << fieldText(p, n, terminator);
    } else if (reference >= 0 && field >= reference) {
        dataError = line; // more fields than the first line
    } else {
        const double v = cut ? 0.0 : fieldNumber(p, n, terminator);
        storeValue(carClampSample(v, r.type));
    }
    ++field;
}

void CarCsvReader::endLine()
{
    // Trailing blank lines never update lastTextLine, so they do not count as channels.
    if (lineHasText)
        lastTextLine = line;
    if (reading()) {
        // `reference` includes the name field: "A,1,2,3" gives 4, so 3 values per channel.
        if (line == 1)
            reference = field;
        else if (field != reference)
            dataError = line;
    }
    ++line;
    lineStarted = false;
    lineHasText = false;
    field = 0;
    // Each channel line fills its own ring from slot 0.
    slot = 0;
}

void CarCsvReader::storeValue(double v)
{
    const int ch = int(line - 1);
    if (slot == capacity[ch]) {
        // The first line grows its ring; later ones know the count.
        const quint64 limit = line == 1 ? keep : qMin<quint64>(quint64(reference - 1), keep);
        if (capacity[ch] < limit) {
            const quint64 want =
                line == 1 ? qMin<quint64>(qMax<quint64>(capacity[ch] * 2, 4096), limit) : limit;
            double *grown = static_cast<double *>(std::realloc(ring[ch], size_t(want) * sizeof(double)));
            if (!grown) {
                // On failure the old ring stays in `ring` and is freed by the destructor.
                noMemory = true;
                decided = true;
                return;
            }
            ring[ch] = grown;
            capacity[ch] = want;
        } else {
            // Full at keep: writes wrap and overwrite the oldest. Example: keep 4 and values 1..6
            // leave {5,6,3,4}.
            slot = 0;
        }
    }
    ring[ch][slot++] = v;
}

CarCsvImport CarCsvReader::finish()
{
    // Only a feed of zero bytes in total is empty; a file starting with NUL is not.
    if (total == 0) {
        r.status = CarCsvImport::Empty;
        r.title = QStringLiteral("错误");
        r.text = QStringLiteral("文件为空！");
        return std::move(r);
    }
    if (!decided) {
        // The text's last line, without a line feed.
        if (line == 0) {
            // Terminator 0 adds nothing when decoding the unterminated configuration line.
            endConfig(0);
        } else if (lineStarted) {
            if (reading()) {
                endField(pending.constData(), pending.size(), 0);
                pending.clear();
            }
            if (!decided)
                endLine();
        }
    }
    if (noMemory) {
        CarCsvImport none;
        none.status = CarCsvImport::Unreadable;
        none.title = QStringLiteral("错误");
        none.text = QStringLiteral("文件为空！");
        return none;
    }
    if (decided)
        return std::move(r);

    auto refuse = [this](const QString &text) {
        CarCsvImport e;
        e.status = CarCsvImport::ConfigError;
        e.title = QStringLiteral("配置行有误");
        e.text = text;
        return e;
    };
    // Checks run in this order, so a channel-count mismatch is reported before a bad type or a
    // field-count error.
    if (r.channels != lastTextLine)
        return refuse(QStringLiteral("配置行的通道数有误，和数据匹配，数据行共%1行。").arg(lastTextLine));
    if (!typeOk)
        return refuse(QStringLiteral("配置行的数据类型有误，不在1~8之间。"));
    if (dataError >= 0) {
        r.status = CarCsvImport::DataError;
        r.title = QStringLiteral("错误");
        r.text = QStringLiteral("数据有误!波形%1的元素数目和前一个波形不同。").arg(dataError);
        return std::move(r);
    }
    // A file with no data values gives 0 samples, and every values[j] stays null.
    r.samples = quint64(qMax<qint64>(reference - 1, 0));
    r.kept = qMin(r.samples, keep);
    for (int j = 0; j < r.channels; ++j) {
        // Rotating by samples % keep puts the oldest kept value first: {5,6,3,4} with 6 % 4 = 2
        // becomes {3,4,5,6}.
        if (r.samples > keep)
            std::rotate(ring[j], ring[j] + r.samples % keep, ring[j] + keep);
        // The result takes each ring, and nulling `ring` keeps the destructor from freeing it; `r`
        // is moved out, so finish() is called once.
        r.values[j].reset(ring[j]);
        ring[j] = nullptr;
    }
    return std::move(r);
}

CarCsvImport carCsvParse(const QByteArray &content, quint64 keep)
{
    CarCsvReader reader(keep);
    reader.feed(content.constData(), content.size());
    return reader.finish();
}

CarCsvImport carCsvReadFile(const QString &path, quint64 keep)
{
    CarCsvImport refused;
    refused.status = CarCsvImport::Unreadable;
    refused.title = QStringLiteral("错误");
    refused.text = QStringLiteral("文件为空！");

    // A negative descriptor means the path was refused or could not be opened.
    const int fd = openRegularFile(path);
    if (fd < 0)
        return refused;
    const size_t chunk = 1 << 20;
    char *buf = static_cast<char *>(std::malloc(chunk));
    if (!buf) {
        ::close(fd);
        return refused;
    }
    CarCsvReader reader(keep);
    bool failed = false;
    for (;;) {
        const ssize_t n = ::read(fd, buf, chunk);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        // End of file, a read error, or feed() saying the rest cannot matter ends reading; a read
        // error discards the result.
        if (n <= 0 || !reader.feed(buf, n))
            break;
    }
    std::free(buf);
    ::close(fd);
    if (failed)
        return refused;
    return reader.finish();
}
