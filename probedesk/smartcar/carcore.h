// Window-free pieces of the smart-car tab: board link framer, picture and
// CCD decoders, the oscilloscope sample store and its CSV files.
#ifndef CARCORE_H
#define CARCORE_H

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>
#include <cstdlib>
#include <memory>

class QIODevice;

// ---- board link frames: c, 255-c, payload, 255-c, c -----------------------

// Finds every complete frame in `buf` and calls handle(command, payload)
// for each, in order; `lengths[c]` is the payload length of command c (1..3).
// Returns how many bytes at the front are done with: what cannot start a
// frame, and the frames handled; a stream without any header leaves only its
// last byte. The payloads stay valid until the caller removes those bytes.
template <typename Handler>
int carScanFrames(const QByteArray &buf, const int lengths[4], Handler &&handle)
{
    const int size = buf.size();
    const uchar *b = reinterpret_cast<const uchar *>(buf.constData());
    int pos = 0;
    while (pos < size) {
        int i = pos;
        for (; i + 1 < size; ++i) {
            const uchar c = b[i];
            if (c >= 1 && c <= 3 && b[i + 1] == uchar(255 - c))
                break;
        }
        if (i + 1 >= size) {
            pos = size - 1; // only the last byte can still begin a header
            break;
        }
        pos = i;
        const int c = b[pos];
        const int n = lengths[c] < 0 ? 0 : lengths[c];
        if (qint64(size) - pos < qint64(n) + 4)
            break;
        if (b[pos + n + 2] == uchar(255 - c) && b[pos + n + 3] == c) {
            handle(c, b + pos + 2);
            pos += n + 4;
        } else {
            pos += 1;
        }
    }
    return pos;
}

// carScanFrames, then the consumed head is removed.
template <typename Handler>
void carSplitFrames(QByteArray &buf, const int lengths[4], Handler &&handle)
{
    const int pos = carScanFrames(buf, lengths, handle);
    if (pos > 0)
        buf.remove(0, pos);
}

// ---- camera pictures -------------------------------------------------------

// `count` payload bytes into 8 x count pixels of 0 or 255.
void carBinExpand(uchar *out, const uchar *in, int count, bool highFirst, bool oneBlack);
// Value of rank length / 2 among the bytes in ascending order.
int carGrayMedian(const uchar *bytes, int length);
// Sum / length, rounded down; 0 for an empty picture.
int carGrayMean(const uchar *bytes, int length);
// Grey picture (copied), rows packed w bytes each.
QImage carGreyImage(const uchar *pixels, int w, int h);
// RGB565 picture (copied), two bytes per pixel in the given byte order.
QImage carRgb565Image(const uchar *pixels, int w, int h, bool bigEndian);
// Scaled to lw x lh without smoothing, ignoring the aspect ratio; a null
// image when either size is not positive.
QImage carScaled(const QImage &img, int lw, int lh);
// RGB32 copy of `scaled` with the pixel grid of a w x h picture, drawn only
// when the scaled picture is more than three times as large both ways.
QImage carGridImage(const QImage &scaled, int w, int h);

// ---- linear CCD ------------------------------------------------------------

struct CarCcdStat {
    int max = 0;
    int min = 0;
    int mean = 0;
};
CarCcdStat carCcdGrayStat(const uchar *line, int length);
// out[i] = |line[i+1] - line[i]|, out[length-1] = 0; returns the largest.
int carCcdDiff(uchar *out, const uchar *line, int length);

// Threshold by basis. In difference mode a slider above m is lowered to
// 0.8 x m and the slider's maximum becomes m.
struct CarCcdThreshold {
    int slider = 0;    // slider value after the rule
    int sliderMax = 0; // slider maximum after the rule
    int y = 0;         // row of the threshold line (clamped)
};
CarCcdThreshold carCcdThreshold(bool greyBasis, int slider, int m, int height);
// Clamp of a curve row: below 1 -> 1, height-1 or more -> height-2.
int carCcdClampY(int y, int height);

// Picture of one CCD line of w pixels (grey g, difference d, largest
// difference m) at width x height, with the threshold line at thresholdY.
// A null image when a size is not positive.
QImage carCcdPicture(const uchar *g, const uchar *d, int w, int m, int width, int height,
                     int thresholdY);
// Track record: `lines` rows of w bytes, scaled to width x lines.
QImage carCcdTrackPicture(const QByteArray &track, int w, int width);

// ---- oscilloscope samples --------------------------------------------------

// Data types 0..7: int8, uint8, int16, uint16, int32, uint32, float, double.
int carSampleSize(int type);
// Sample of `type` (little-endian) at `p`.
double carDecodeSample(const uchar *p, int type);
// Newest-value text: integer types cut toward zero (saturated to 32 bits),
// float and double in 'g' format with 6 digits.
QString carSampleText(double value, int type);
// An imported value for `type`: integer types clamped to their range,
// NaN read as 0.
double carClampSample(double value, int type);
// y range the type selects.
void carTypeRange(int type, double *lo, double *hi);
// Span of the x axis after "X放大": halved, but not below one sample.
double carXZoomInSpan(double span);

// The sample block: nine windows of W + 1 doubles sliding through ten
// regions of R doubles; entries 0..7 of data are channels, 8 the x values.
class CarWareStore
{
public:
    static constexpr quint64 R = 0x100000;
    static constexpr quint64 W = R - 1;
    using Allocator = double *(*)(size_t count);

    CarWareStore() = default;
    ~CarWareStore();
    CarWareStore(const CarWareStore &) = delete;
    CarWareStore &operator=(const CarWareStore &) = delete;

    // Allocator for the block, zero-filled and freed with free() (null:
    // calloc); lets tests make the allocation fail.
    static void setAllocator(Allocator a);

    // Gets the zero-filled block once; false when it cannot be had.
    bool allocate();
    bool isValid() const { return block != nullptr; }
    void reset();

    // x and one value per channel j < channels.
    // Stores the sample at index n; returns its x. Call advance() after.
    double store(const double *values, int channels);
    // Counts the sample just stored, sliding the windows when full.
    void advance();
    void append(const double *values, int channels)
    {
        store(values, channels);
        advance();
    }

    double *block = nullptr;
    double *data[9] = {};
    quint64 count = 0;       // n
    quint64 mirrorCount = 0; // k
    quint8 rotation = 8;     // r

private:
    static Allocator allocator;
};

// ---- oscilloscope CSV ------------------------------------------------------

// File text: "channels,type+1", then one line per channel: name and values.
// Written in pieces; false as soon as a write fails.
bool carCsvWrite(QIODevice *out, const QStringList &names, const double *const *data, quint64 n,
                 int channels, int type);
QByteArray carCsvExport(const QStringList &names, const double *const *data, quint64 n,
                        int channels, int type);

struct CarCsvFree {
    void operator()(double *p) const { std::free(p); }
};

struct CarCsvImport {
    // Unreadable: no regular file, a read error, or no memory for the samples.
    enum Status { Ok, Empty, Unreadable, ConfigError, DataError };
    Status status = Ok;
    QString title;
    QString text;
    int channels = 0;           // 1..8 once the configuration line passed
    int type = 0;               // 0..7
    QStringList names;          // one per data line read (DataError: up to the bad one)
    quint64 samples = 0;        // values per channel in the file
    quint64 kept = 0;           // the last ones of them, held below
    std::unique_ptr<double, CarCsvFree> values[8]; // per channel, oldest first

    double value(int channel, quint64 i) const { return values[channel].get()[i]; }
};

// Reads the file in one pass from pieces of any size, keeping per channel
// only the last `keep` values besides their count.
class CarCsvReader
{
public:
    explicit CarCsvReader(quint64 keep = CarWareStore::W);
    ~CarCsvReader();
    CarCsvReader(const CarCsvReader &) = delete;
    CarCsvReader &operator=(const CarCsvReader &) = delete;

    // False once the rest cannot change the result (a NUL byte, a refused
    // configuration line, no memory).
    bool feed(const char *data, qint64 size);
    CarCsvImport finish();

private:
    bool reading() const; // a data line whose fields are read
    void keepPending(const char *p, qint64 n);
    void endConfig(char terminator);
    void endField(const char *p, qint64 n, char terminator);
    void endLine();
    void storeValue(double v);

    quint64 keep;
    qint64 total = 0;           // bytes fed
    bool atNul = false;         // the text ended at a NUL byte
    bool decided = false;       // configuration refused, or no memory
    bool noMemory = false;
    qint64 line = 0;            // 0: the configuration line
    qint64 lastTextLine = 0;    // last data line holding more than CRs
    bool lineStarted = false;
    bool lineHasText = false;
    QByteArray pending;         // a field (or the configuration line) cut by a piece end
    bool pendingCut = false;    // it had more bytes than are kept
    qint64 field = 0;           // field of the current data line
    CarCsvImport r;
    bool configDone = false;
    bool typeOk = false;
    qint64 reference = -1;      // field count of the first data line
    qint64 dataError = -1;      // data line whose field count differs
    double *ring[8] = {};
    quint64 capacity[8] = {};
    quint64 slot = 0;           // next ring slot of the current line
};

CarCsvImport carCsvParse(const QByteArray &content, quint64 keep = CarWareStore::W);
// Regular files only, opened without blocking, so FIFOs and devices are
// refused at once.
CarCsvImport carCsvReadFile(const QString &path, quint64 keep = CarWareStore::W);

#endif
