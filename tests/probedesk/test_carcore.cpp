// Window-free pieces of the smart-car tab: frame splitter, picture and CCD
// decoders, the sample store and the oscilloscope CSV files.
#include "testmain.h"
#include "smartcar/carcore.h"
#include "textcodec.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// One frame as the splitter hands it out: the command byte and a copy of its payload, so
// `describe()` can print frames after the buffer has changed.
struct Frame {
    int command;
    QByteArray payload;
};

// Builds a frame in the form the tests feed: command c, its complement 255 - c, the payload, then
// the complement and the command again. For example, c = 1 with payload AA gives 01 FE AA FE 01,
// and an empty payload gives four bytes.
QByteArray frame(int c, const QByteArray &payload)
{
    QByteArray f;
    f.append(char(c)).append(char(255 - c)).append(payload).append(char(255 - c)).append(char(c));
    return f;
}

// `buf` is passed by reference because `carSplitFrames` leaves the bytes it has not used in it,
// and the chunked tests append to that remainder. Each payload copy is `lengths[c]` bytes long,
// taken from the callback's pointer.
QList<Frame> split(QByteArray &buf, const int lengths[4])
{
    QList<Frame> out;
    carSplitFrames(buf, lengths, [&](int c, const uchar *p) {
        out.append({c, QByteArray(reinterpret_cast<const char *>(p), lengths[c])});
    });
    return out;
}

// Prints frames as "command:hex" joined by spaces. For example, a camera frame and an empty scope
// frame give "1:aabbcc 3:". An empty list gives an empty string, which is the expected text in
// rows without frames.
QString describe(const QList<Frame> &frames)
{
    QStringList parts;
    for (const Frame &f : frames)
        parts << QStringLiteral("%1:%2").arg(f.command).arg(QString::fromLatin1(f.payload.toHex()));
    return parts.join(QLatin1Char(' '));
}

// Median as the sort gives it: element length / 2 of the sorted bytes.
int sortedMedian(QByteArray bytes)
{
    // The bytes are taken by value, so sorting leaves the test row alone. The comparison is done
    // as `uchar` because `char` may be signed, and 0xFF would then sort before 0x00. For {10, 20,
    // 30, 40}, index 2 gives 30, the upper of the two middle values.
    std::sort(bytes.begin(), bytes.end(), [](char a, char b) { return uchar(a) < uchar(b); });
    return uchar(bytes[bytes.size() / 2]);
}

// Each int is cut to one byte by `char(v)`; every caller passes values in 0..255.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Views the bytes as `uchar` for the decoders. The pointer is good only while `b` lives unchanged.
const uchar *u(const QByteArray &b)
{
    return reinterpret_cast<const uchar *>(b.constData());
}

// Expected content of the store after `total` appends of sample s = (x = s,
// channel j = s * 8 + j): the last min(total, W) samples.
bool storeHolds(const CarWareStore &s, quint64 total, QString *why)
{
    // The number of samples the store should hold: all of them until W, then exactly W.
    const quint64 n = qMin<quint64>(total, CarWareStore::W);
    if (s.count != n) {
        *why = QStringLiteral("count %1, expected %2").arg(s.count).arg(n);
        return false;
    }
    // The sample number of the oldest one still held. For example, `total` = W + 1 gives `first` =
    // 1.
    const quint64 first = total - n;
    // Nine arrays: channels 0 to 7 hold s * 8 + j, and array 8 holds x = s.
    for (int j = 0; j < 9; ++j) {
        const double *a = s.data[j];
        // The window of W values, plus one element past it, must lie inside the block of 10 * R
        // doubles; a window that slid past the block would fail here before any value is read.
        if (a < s.block || a + CarWareStore::W + 1 > s.block + 10 * CarWareStore::R) {
            *why = QStringLiteral("array %1 leaves the block").arg(j);
            return false;
        }
        for (quint64 i = 0; i < n; ++i) {
            const double sample = double(first + i);
            // Worked case: sample 3 is expected as 26 on channel 2 and as 3 in the x array.
            const double want = j == 8 ? sample : sample * 8 + j;
            if (a[i] != want) {
                *why = QStringLiteral("array %1 element %2 is %3, expected %4")
                           .arg(j).arg(i).arg(a[i]).arg(want);
                return false;
            }
        }
    }
    return true;
}

// Appends samples `from` to `to` - 1 with eight channel values each, in the pattern `storeHolds`
// checks. The x array is not passed; `storeFirstSamples` shows that the store writes the sample
// index into it.
void appendSamples(CarWareStore &s, quint64 from, quint64 to)
{
    double v[8];
    for (quint64 k = from; k < to; ++k) {
        for (int j = 0; j < 8; ++j)
            v[j] = double(k) * 8 + j;
        s.append(v, 8);
    }
}

// An allocator that always reports failure; it is installed through `CarWareStore::setAllocator`
// so that `allocate()` fails.
double *failingAllocator(size_t)
{
    return nullptr;
}

// Collects one channel's held values, oldest first, through `value()`. The loop is bounded by
// `kept`, not by `samples`, since only the last values are held.
QVector<double> valuesOf(const CarCsvImport &r, int channel)
{
    QVector<double> v;
    for (quint64 i = 0; i < r.kept; ++i)
        v << r.value(channel, i);
    return v;
}

// The large file: channel j's value at column c is 10 + (7c + j) mod 90,
// two digits, so each sample takes 3 bytes.
const int kLargeSamples = 4000000;

// 10 + (7c + j) mod 90 always lies in 10..99, so every value is written with two digits plus its
// comma. For example, c = 13 and j = 2 give 10 + 93 mod 90 = 13.
double largeValue(quint64 c, int j)
{
    return double(10 + (c * 7 + quint64(j)) % 90);
}

// Reads the process's virtual size from the VmSize line, which the kernel gives in kB, and returns
// bytes. It returns 0 when the file cannot be opened or the line is absent.
quint64 addressSpaceInUse()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
    }
    return 0;
}

// Child mode of this test program: CAR_CSV_FILE is read with the address
// space limited to CAR_CSV_LIMIT_MB, or to what is in use plus
// CAR_CSV_SLACK_MB; the result goes to stdout and the process ends.
int csvChild()
{
    // The child work runs only when the parent test has set CAR_CSV_FILE. Otherwise 0 is returned
    // and the program runs its tests as usual.
    const QByteArray path = qgetenv("CAR_CSV_FILE");
    if (path.isEmpty())
        return 0;
    // The limit is either a fixed size or what is mapped now plus a margin. For example, 300 MB in
    // use with CAR_CSV_SLACK_MB = 20 gives a 320 MB address space.
    rlimit limit{};
    const quint64 mb = 1024 * 1024;
    if (qEnvironmentVariableIsSet("CAR_CSV_LIMIT_MB"))
        limit.rlim_cur = rlim_t(qEnvironmentVariableIntValue("CAR_CSV_LIMIT_MB") * mb);
    else
        limit.rlim_cur = rlim_t(addressSpaceInUse() + qEnvironmentVariableIntValue("CAR_CSV_SLACK_MB") * mb);
    // The hard limit equals the soft one, so the process cannot raise its own limit again.
    limit.rlim_max = limit.rlim_cur;
    // Exit code 3 tells the parent that the limit could not be set; its exit-code check then fails
    // instead of reading without a limit.
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        ::_exit(3);
    const CarCsvImport r = carCsvReadFile(QString::fromLocal8Bit(path));
    // The line the parent compares word for word; the channel names are joined by '|'.
    std::printf("status %d channels %d type %d samples %llu kept %llu names %s\n", int(r.status),
                r.channels, r.type, static_cast<unsigned long long>(r.samples),
                static_cast<unsigned long long>(r.kept), qPrintable(r.names.join(QLatin1Char('|'))));
    // For each channel: the first and last held values and their sum, printed with no decimals;
    // the parent recomputes the same three numbers. Nothing is printed when no sample is held.
    for (int j = 0; j < r.channels && r.kept > 0; ++j) {
        double sum = 0;
        for (quint64 i = 0; i < r.kept; ++i)
            sum += r.value(j, i);
        std::printf("%d: %g %g %.0f\n", j, r.value(j, 0), r.value(j, r.kept - 1), sum);
    }
    // `_exit` does not flush stdio buffers, so the output is flushed first. `_exit` also ends the
    // child before any test runs.
    std::fflush(stdout);
    ::_exit(0);
}

// Initialising this namespace-scope constant runs `csvChild` during the program's static
// initialisation, so a child process never reaches the test runner.
const int csvChildRan = csvChild();

} // namespace

// A Qt Test class: each private slot is one test, and each slot ending in `_data` supplies the
// rows of the test with the same name.
class TestCarCore : public QObject
{
    Q_OBJECT
private slots:
    void splitter_data();
    void splitter();
    void splitterAcrossChunks();
    void splitterBound();
    void splitterFalseHeadersLinear();

    void binExpand_data();
    void binExpand();
    void median_data();
    void median();
    void greyAndColour();
    void grid_data();
    void grid();
    void packedRows();

    void ccdStatAndDiff();
    void ccdThreshold_data();
    void ccdThreshold();
    void ccdPicture();
    void ccdTrack();

    void sampleDecode_data();
    void sampleDecode();
    void sampleText_data();
    void sampleText();
    void clampSample_data();
    void clampSample();
    void typeRanges();

    void storeFirstSamples();
    void storeSlides();
    void storeAllocationFailure();

    void csvExport();
    void csvImport_data();
    void csvImport();
    void csvImportClampsAndCrLf();
    void csvRoundTrip_data();
    void csvRoundTrip();
    void csvInPieces_data();
    void csvInPieces();
    void csvKeepsLastSamples_data();
    void csvKeepsLastSamples();
    void csvNumbersAsText_data();
    void csvNumbersAsText();
    void csvNumbersFuzz();
    void csvBrokenCharacters_data();
    void csvBrokenCharacters();
    void csvLongFields();
    void csvLargeFileUnderAddressLimit();
    void csvFileThatCannotFit();
};

// lengths: camera 3, CCD 2, scope 0 unless a row says otherwise.
void TestCarCore::splitter_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("camera");
    QTest::addColumn<QString>("frames");
    QTest::addColumn<QByteArray>("left");

    // A camera frame with a three-byte payload, the one most rows are built around.
    const QByteArray cam = frame(1, bytesOf({0xAA, 0xBB, 0xCC}));
    QTest::newRow("junk byte before a header")
        << (bytesOf({0x05}) + cam) << 3 << "1:aabbcc" << QByteArray();
    QTest::newRow("garbage before a frame")
        << (bytesOf({0x05, 0x01, 0xFE}) + cam) << 3 << "1:aabbcc" << QByteArray();
    QTest::newRow("two frames in one poll")
        << (cam + frame(2, bytesOf({7, 8}))) << 3 << "1:aabbcc 2:0708" << QByteArray();
    QTest::newRow("garbage between frames")
        << (cam + QByteArray("xyz\x02") + frame(3, QByteArray()) + cam) << 3
        << "1:aabbcc 3: 1:aabbcc" << QByteArray();
    // 01 FE is a whole camera header but has no payload yet, so it stays in the buffer. The two
    // bytes before it are dropped.
    QTest::newRow("header at the very end waits")
        << bytesOf({0x10, 0x20, 0x01, 0xFE}) << 3 << "" << bytesOf({0x01, 0xFE});
    QTest::newRow("partial frame kept from its header")
        << (bytesOf({0x33}) + cam.left(5)) << 3 << "" << cam.left(5);
    // A trailing 02 may be the start of a CCD header, so it is kept. The bytes before it cannot
    // start a frame and are dropped.
    QTest::newRow("lone command byte kept")
        << bytesOf({0x10, 0x11, 0x02}) << 3 << "" << bytesOf({0x02});
    // With no header anywhere, only the last byte remains, since it may be the first half of a
    // header still arriving. `splitterBound` relies on this to keep the buffer at one byte.
    QTest::newRow("no header keeps the last byte")
        << QByteArray("hello world") << 3 << "" << QByteArray("d");
    // The three-byte payload is followed by FE 02 where FE 01 belongs, so no frame is reported.
    // Only the final 02 is kept, as a possible start.
    QTest::newRow("wrong trailer is skipped")
        << bytesOf({0x01, 0xFE, 0xAA, 0xBB, 0xCC, 0xFE, 0x02}) << 3 << "" << QByteArray("\x02", 1);
    // 01 FE 00 looks like a camera header. It would take 00 01 FE as its payload, and the trailer
    // place then holds AA BB, not FE 01. The splitter must then find the real header one byte
    // later.
    QTest::newRow("header inside a broken frame")
        << (bytesOf({0x01, 0xFE, 0x00}) + cam) << 3 << "1:aabbcc" << QByteArray();
    // With a camera length of 0, 01 FE FE 01 is a whole frame, and two of them follow each other.
    QTest::newRow("empty payload")
        << bytesOf({0x01, 0xFE, 0xFE, 0x01, 0x01, 0xFE, 0xFE, 0x01}) << 0 << "1: 1:"
        << QByteArray();
    // The payload 02 FD 02 contains a CCD header, but the outer frame is complete, so its bytes
    // stay payload.
    QTest::newRow("payload that looks like a header")
        << frame(1, bytesOf({0x02, 0xFD, 0x02})) << 3 << "1:02fd02" << QByteArray();
    QTest::newRow("empty buffer") << QByteArray() << 3 << "" << QByteArray();
}

void TestCarCore::splitter()
{
    QFETCH(QByteArray, input);
    QFETCH(int, camera);
    QFETCH(QString, frames);
    QFETCH(QByteArray, left);
    // The lengths are indexed by command byte: index 0 is unused and the scope (3) has an empty
    // payload. The row gives the camera length.
    const int lengths[4] = {0, camera, 2, 0};
    QByteArray buf = input;
    QCOMPARE(describe(split(buf, lengths)), frames);
    // Compared as hex, so a failure prints readable bytes.
    QCOMPARE(buf.toHex(), left.toHex());
}

// A stream cut anywhere gives the same frames, in the same order.
void TestCarCore::splitterAcrossChunks()
{
    // Three commands with different payload lengths (5, 4 and 8), so a misread length shifts every
    // later frame.
    const int lengths[4] = {0, 5, 4, 8};
    QByteArray stream;
    // A fixed seed keeps the stream, and so the reference, the same on every run.
    QRandomGenerator rng(7);
    QStringList expected;
    for (int i = 0; i < 200; ++i) {
        const int c = 1 + int(rng.bounded(3));
        QByteArray payload;
        for (int k = 0; k < lengths[c]; ++k)
            payload.append(char(rng.bounded(256)));
        if (rng.bounded(4) == 0)
            stream.append(QByteArray("\x01\xfe junk \x03", 10));
        stream.append(frame(c, payload));
        expected << QStringLiteral("%1:%2").arg(c).arg(QString::fromLatin1(payload.toHex()));
    }
    // The reference: the whole stream at once.
    QByteArray whole = stream;
    // Chunked reads are compared with the whole stream read at once, not with `expected`, because
    // junk may swallow a frame in both cases.
    const QString reference = describe(split(whole, lengths));

    // Chunk 1 cuts every header and trailer; 7, 13 and 64 cut frames at varying places.
    for (int chunk : {1, 2, 3, 7, 13, 64}) {
        QByteArray buf;
        QList<Frame> got;
        for (int pos = 0; pos < stream.size(); pos += chunk) {
            // Only the new bytes are appended; the buffer still holds what the previous `split`
            // left.
            buf.append(stream.mid(pos, chunk));
            got += split(buf, lengths);
        }
        QCOMPARE(describe(got), reference);
    }
    // Junk before a frame can only hide frames whose header it swallows.
    QVERIFY(reference.split(QLatin1Char(' ')).size() <= expected.size());
    // Junk comes before about one frame in four, so at least three quarters of the 200 frames must
    // still be found.
    QVERIFY(reference.split(QLatin1Char(' ')).size() >= expected.size() * 3 / 4);
}

void TestCarCore::splitterBound()
{
    const int lengths[4] = {0, 10, 10, 10};
    QByteArray buf;
    // 1000 rounds of 4096 bytes with no header: after each call the buffer is back to one byte, so
    // header-free data never makes it grow.
    for (int i = 0; i < 1000; ++i) {
        buf.append(QByteArray(4096, 'x'));
        QVERIFY(split(buf, lengths).isEmpty());
        QCOMPARE(buf.size(), 1);
    }
}

// False headers against a large frame: every byte is examined a bounded number
// of times, and the frame after them is found.
void TestCarCore::splitterFalseHeadersLinear()
{
    // With a 100000-byte camera payload, every false 01 FE header points to a trailer place 100000
    // bytes ahead. Rescanning from each of the 150000 false headers would take about 1.5e10 steps.
    const int lengths[4] = {0, 100000, 0, 0};
    QByteArray buf;
    for (int i = 0; i < 150000; ++i)
        buf.append("\x01\xfe", 2);
    const QByteArray payload(100000, '\x7f');
    buf.append(frame(1, payload));
    const QList<Frame> got = split(buf, lengths);
    // Every false header's trailer place holds 01 FE, never FE 01.
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].payload, payload);
    // The buffer ends empty: every false header was dropped and the real frame was consumed in
    // this one call.
    QVERIFY(buf.isEmpty());
}

void TestCarCore::binExpand_data()
{
    // One byte expands to eight pixels of 0 or 255. `highFirst` takes bit 7 first; `oneBlack`
    // makes a 1 bit black (0). For example, 0xA5 = 10100101 read high bit first with 1 black gives
    // 0,255,0,255,255,0,255,0.
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("highFirst");
    QTest::addColumn<bool>("oneBlack");
    QTest::addColumn<QByteArray>("pixels");
    const QByteArray firstBlack = bytesOf({0, 255, 255, 255, 255, 255, 255, 255});
    const QByteArray lastBlack = bytesOf({255, 255, 255, 255, 255, 255, 255, 0});
    QTest::newRow("0x80 high first, 1 black") << 0x80 << true << true << firstBlack;
    QTest::newRow("0x80 low first, 1 black") << 0x80 << false << true << lastBlack;
    QTest::newRow("0x80 high first, 0 black")
        << 0x80 << true << false << bytesOf({255, 0, 0, 0, 0, 0, 0, 0});
    QTest::newRow("0x01 low first, 0 black")
        << 0x01 << false << false << bytesOf({255, 0, 0, 0, 0, 0, 0, 0});
    QTest::newRow("0xA5 high first")
        << 0xA5 << true << true << bytesOf({0, 255, 0, 255, 255, 0, 255, 0});
}

void TestCarCore::binExpand()
{
    QFETCH(int, byte);
    QFETCH(bool, highFirst);
    QFETCH(bool, oneBlack);
    QFETCH(QByteArray, pixels);
    const uchar in = uchar(byte);
    // Prefilled with 0x11, a value neither colour uses, so a pixel left unwritten shows in the
    // comparison.
    QByteArray out(8, '\x11');
    carBinExpand(reinterpret_cast<uchar *>(out.data()), &in, 1, highFirst, oneBlack);
    QCOMPARE(out.toHex(), pixels.toHex());
}

void TestCarCore::median_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 4801 bytes give an odd length; `left(4800)` in the next rows gives an even one.
    QByteArray random(4801, '\0');
    QRandomGenerator rng(11);
    for (char &c : random)
        c = char(rng.bounded(256));
    QByteArray sorted(4800, '\0');
    // A ramp: i * 256 / 4800 rises from 0 to 255 in order, and its reverse gives the descending
    // row.
    for (int i = 0; i < sorted.size(); ++i)
        sorted[i] = char(i * 256 / sorted.size());
    QByteArray descending = sorted;
    std::reverse(descending.begin(), descending.end());
    QTest::newRow("four values") << bytesOf({10, 20, 30, 40});
    QTest::newRow("one") << bytesOf({77});
    QTest::newRow("random odd length") << random;
    QTest::newRow("random even length") << random.left(4800);
    QTest::newRow("sorted") << sorted;
    QTest::newRow("descending") << descending;
    QTest::newRow("all equal") << QByteArray(4800, '\x42');
    QTest::newRow("extremes") << bytesOf({255, 0, 255, 0, 255});
}

void TestCarCore::median()
{
    QFETCH(QByteArray, bytes);
    // The decoder's median must match element length / 2 of the sorted bytes on every row, for odd
    // and even lengths alike.
    QCOMPARE(carGrayMedian(u(bytes), bytes.size()), sortedMedian(bytes));
}

void TestCarCore::greyAndColour()
{
    const QByteArray grey = bytesOf({10, 20, 30, 40});
    // The mean of 10, 20, 30 and 40 is 25; the median is element 2 of 4, which is 30. A length of
    // 0 gives a mean of 0, not a division by zero.
    QCOMPARE(carGrayMean(u(grey), 4), 25);
    QCOMPARE(carGrayMedian(u(grey), 4), 30);
    QCOMPARE(carGrayMean(u(grey), 0), 0);

    const QImage g = carGreyImage(u(grey), 4, 1);
    QCOMPARE(g.size(), QSize(4, 1));
    for (int x = 0; x < 4; ++x)
        QCOMPARE(g.pixelColor(x, 0), QColor(grey[x], grey[x], grey[x]));

    // 0x00 0xF8: red when low byte first; 0x00F8 (green 7, blue 24) when high first.
    const QByteArray colour = bytesOf({0x00, 0xF8});
    const QImage little = carRgb565Image(u(colour), 1, 1, false);
    const QImage big = carRgb565Image(u(colour), 1, 1, true);
    QCOMPARE(little.pixel(0, 0), qRgb(255, 0, 0));
    const QRgb b = big.pixel(0, 0);
    QCOMPARE(qRed(b), 0);
    // The bytes as 0x00F8 split into red 0, green 000111 = 7 and blue 11000 = 24. Widening repeats
    // the top bits: green (7 << 2) | (7 >> 4) = 28, and blue (24 << 3) | (24 >> 2) = 198.
    QCOMPARE(qGreen(b), (7 << 2) | (7 >> 4));
    QCOMPARE(qBlue(b), (24 << 3) | (24 >> 2));

    // Zero or negative target sizes give a null image, and a grid over a null image stays null.
    QVERIFY(carScaled(g, 0, 10).isNull());
    QVERIFY(carScaled(g, 10, -1).isNull());
    QVERIFY(carGridImage(QImage(), 4, 1).isNull());
}

void TestCarCore::grid_data()
{
    QTest::addColumn<QSize>("label");
    QTest::addColumn<bool>("drawn");
    // The rows place the limit: 240 x 180 (three times 80 x 60) and 400 x 180 have no grid, while
    // 241 x 181 and larger do.
    QTest::newRow("240 x 180 has none") << QSize(240, 180) << false;
    QTest::newRow("241 x 181") << QSize(241, 181) << true;
    QTest::newRow("wide only") << QSize(400, 180) << false;
    QTest::newRow("large") << QSize(800, 600) << true;
}

void TestCarCore::grid()
{
    QFETCH(QSize, label);
    QFETCH(bool, drawn);
    const int w = 80, h = 60;
    QByteArray white(w * h, '\xff');
    // An all-white 80 x 60 picture scaled to the label, so every non-white pixel must be a grid
    // line.
    const QImage scaled = carScaled(carGreyImage(u(white), w, h), label.width(), label.height());
    const QImage out = carGridImage(scaled, w, h);
    QCOMPARE(out.format(), QImage::Format_RGB32);
    QCOMPARE(out.size(), label);
    const int lw = label.width(), lh = label.height();

    QSet<int> rows, cols;
    if (drawn) {
        for (int i = 1; i < h; ++i)
            rows << (i == h / 2 ? lh / 2 : i * lh / h);
        for (int i = 1; i < w; ++i)
            cols << (i == w / 2 ? lw / 2 : i * lw / w);
        // 59 and 79 distinct lines: at these sizes no two lines fall on the same pixel row or
        // column.
        QCOMPARE(rows.size(), 59);
        QCOMPARE(cols.size(), 79);
    }
    for (int y = 0; y < lh; ++y) {
        for (int x = 0; x < lw; ++x) {
            QRgb want = 0xffffffff;
            // Columns win where lines cross. The middle lines are expected as 0xff000080 and all
            // others as 0xff808080.
            if (cols.contains(x))
                want = x == lw / 2 ? 0xff000080 : 0xff808080;
            else if (rows.contains(y))
                want = y == lh / 2 ? 0xff000080 : 0xff808080;
            if (out.pixel(x, y) != want)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                     .arg(x).arg(y).arg(out.pixel(x, y), 0, 16).arg(want, 0, 16)));
        }
    }
}

// Rows are packed: an 81-wide picture is not skewed by 32-bit row alignment.
void TestCarCore::packedRows()
{
    // 81 is not a multiple of 4, so QImage's 32-bit aligned scan lines are longer than the packed
    // input rows. Reading with the wrong stride would shift each row three bytes further.
    const int w = 81, h = 3;
    QByteArray grey(w * h, '\0');
    QByteArray colour(2 * w * h, '\0');
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            grey[y * w + x] = char((x * 3 + y * 50) & 0xff);
            // A 16-bit value that differs for each pixel. It is stored low byte first, which
            // matches the `false` byte-order argument below.
            const quint16 v = quint16(x * 31 + y * 977);
            colour[2 * (y * w + x)] = char(v & 0xff);
            colour[2 * (y * w + x) + 1] = char(v >> 8);
        }
    }
    const QImage g = carGreyImage(u(grey), w, h);
    const QImage c = carRgb565Image(u(colour), w, h, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = uchar(grey[y * w + x]);
            QCOMPARE(g.pixel(x, y), qRgb(v, v, v));
            const quint16 p = quint16(x * 31 + y * 977);
            // The expected colour splits the value into 5-6-5 bits and widens each field by
            // repeating its top bits.
            const int r = (p >> 11) & 31, gr = (p >> 5) & 63, b = p & 31;
            QCOMPARE(c.pixel(x, y),
                     qRgb((r << 3) | (r >> 2), (gr << 2) | (gr >> 4), (b << 3) | (b >> 2)));
        }
    }
}

void TestCarCore::ccdStatAndDiff()
{
    const QByteArray line = bytesOf({10, 20, 200, 200});
    QByteArray d(4, '\x55');
    // The difference line expected is |g[i+1] - g[i]| with 0 in the last place. For 10, 20, 200,
    // 200 that gives 10, 180, 0, 0, and the return value is the largest, 180.
    QCOMPARE(carCcdDiff(reinterpret_cast<uchar *>(d.data()), u(line), 4), 180);
    QCOMPARE(d.toHex(), bytesOf({10, 180, 0, 0}).toHex());
    const CarCcdStat s = carCcdGrayStat(u(line), 4);
    QCOMPARE(s.max, 200);
    QCOMPARE(s.min, 10);
    // The mean (10 + 20 + 200 + 200) / 4 = 107.5 is expected cut to 107.
    QCOMPARE(s.mean, 107);

    const QByteArray one = bytesOf({99});
    QByteArray d1(1, '\x55');
    // A single pixel has no neighbour, so its difference is 0 and the one output byte is cleared.
    QCOMPARE(carCcdDiff(reinterpret_cast<uchar *>(d1.data()), u(one), 1), 0);
    QCOMPARE(int(d1[0]), 0);
}

void TestCarCore::ccdThreshold_data()
{
    QTest::addColumn<bool>("grey");
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("newSlider");
    QTest::addColumn<int>("sliderMax");
    QTest::addColumn<int>("y");
    // height 100
    QTest::newRow("difference lowered to 0.8 m") << false << 200 << 180 << 144 << 180 << 20;
    // 90 stays, and the row is 100 - 100 * 90 / 180 = 50.
    QTest::newRow("difference kept") << false << 90 << 180 << 90 << 180 << 50;
    // With m = 0 the slider and its maximum become 0, and the row is put at 1.
    QTest::newRow("difference with m 0") << false << 50 << 0 << 0 << 0 << 1;
    // In grey mode the maximum is 255, and the row is 100 - 12800 / 255 = 50.
    QTest::newRow("grey 128") << true << 128 << 7 << 128 << 255 << 50;
    // Grey 255 would give row 0 and grey 0 would give row 100; both are held inside 1..H-2.
    QTest::newRow("grey 255 clamps to 1") << true << 255 << 0 << 255 << 255 << 1;
    QTest::newRow("grey 0 clamps to H-2") << true << 0 << 0 << 0 << 255 << 98;
}

void TestCarCore::ccdThreshold()
{
    QFETCH(bool, grey);
    QFETCH(int, slider);
    QFETCH(int, m);
    QFETCH(int, newSlider);
    QFETCH(int, sliderMax);
    QFETCH(int, y);
    const CarCcdThreshold t = carCcdThreshold(grey, slider, m, 100);
    QCOMPARE(t.slider, newSlider);
    QCOMPARE(t.sliderMax, sliderMax);
    QCOMPARE(t.y, y);
}

void TestCarCore::ccdPicture()
{
    // Line 255, 0, 100, 100 in a 8 x 20 picture: column x shows pixel x / 2.
    const QByteArray g = bytesOf({255, 0, 100, 100});
    QByteArray d(4, '\0');
    // |0 - 255| = 255 is the largest difference in this line.
    const int m = carCcdDiff(reinterpret_cast<uchar *>(d.data()), u(g), 4);
    QCOMPARE(m, 255);
    const int H = 20, W = 8;
    const QImage img = carCcdPicture(u(g), u(d), 4, m, W, H, 5);
    QCOMPARE(img.size(), QSize(W, H));
    for (int x = 0; x < W; ++x) {
        // Column x shows line pixel 4x / W, so each line pixel covers two columns.
        const int i = 4 * x / W;
        const int gv = uchar(g[i]);
        // For grey 100: 20 - 2000 / 255 = 13.
        const int greyY = carCcdClampY(H - H * gv / 255, H);
        // The difference line here is 255, 100, 0, 0, so column 0 gives 20 - 20 = 0, which is
        // clamped to 1.
        const int diffY = carCcdClampY(H - uchar(d[i]) * H / m, H);
        for (int y = 0; y < H; ++y) {
            QRgb want = qRgb(gv, gv, gv);
            // Drawing order as the picture must show it: the threshold row (5) over everything,
            // then the difference curve, which is never in the last column, then the grey curve
            // over the grey background.
            if (y == 5)
                want = 0xffff0000;
            else if (x < W - 1 && y == diffY)
                want = 0xffff007f;
            else if (y == greyY)
                want = 0xff0000ff;
            QCOMPARE(img.pixel(x, y), want);
        }
    }
    // Grey 0 lies on row H - 2.
    QCOMPARE(img.pixel(2, H - 2), 0xff0000ffu);
    // m = 0: the difference curve lies on row 1.
    const QByteArray flat(4, '\x40');
    QByteArray fd(4, '\0');
    QCOMPARE(carCcdDiff(reinterpret_cast<uchar *>(fd.data()), u(flat), 4), 0);
    // With a threshold of -1 no threshold row is drawn, so the last column of row 1 shows the
    // background grey.
    const QImage f = carCcdPicture(u(flat), u(fd), 4, 0, W, H, -1);
    QCOMPARE(f.pixel(0, 1), 0xffff007fu);
    QCOMPARE(f.pixel(W - 1, 1), qRgb(0x40, 0x40, 0x40));
    // Nothing to draw into.
    QVERIFY(carCcdPicture(u(flat), u(fd), 4, 0, 0, H, 1).isNull());
    QVERIFY(carCcdPicture(u(flat), u(fd), 4, 0, W, 0, 1).isNull());
    // Tiny pictures never write outside.
    QCOMPARE(carCcdPicture(u(flat), u(fd), 4, 0, 3, 1, 0).size(), QSize(3, 1));

    // Widths that are no multiple of the line: the columns are those of the
    // line scaled without smoothing; the curves stay at pixel w * x / W'.
    QByteArray ramp(128, '\0');
    // A ramp 0, 2, ..., 254, so every column's curve height differs.
    for (int i = 0; i < 128; ++i)
        ramp[i] = char(i * 2);
    QByteArray rd(128, '\0');
    const int rm = carCcdDiff(reinterpret_cast<uchar *>(rd.data()), u(ramp), 128);
    // Widths above 128, an odd width between, and one below 128, so the columns repeat pixels
    // unevenly or skip them.
    for (const int width : {300, 173, 50}) {
        const int height = 40;
        const QImage pic = carCcdPicture(u(ramp), u(rd), 128, rm, width, height, -1);
        // The expected background comes from QImage's own nearest-pixel scaling of the line, with
        // no smoothing.
        const QImage scaled =
            QImage(u(ramp), 128, 1, 128, QImage::Format_Grayscale8)
                .scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .convertToFormat(QImage::Format_RGB32);
        for (int x = 0; x < width; ++x) {
            const int i = 128 * x / width;
            const int greyY = carCcdClampY(height - height * uchar(ramp[i]) / 255, height);
            const int diffY = carCcdClampY(height - uchar(rd[i]) * height / rm, height);
            QCOMPARE(pic.pixel(x, greyY), x < width - 1 && greyY == diffY ? 0xffff007fu
                                                                           : 0xff0000ffu);
            // A row near the bottom (height - 5, or height - 6 when the grey curve is there). It
            // is compared with the background only where no curve lies on it.
            const int y = greyY == height - 5 ? height - 6 : height - 5;
            if (y != diffY || x == width - 1)
                QCOMPARE(pic.pixel(x, y), scaled.pixel(x, y));
        }
    }
}

void TestCarCore::ccdTrack()
{
    QByteArray track = bytesOf({0, 10, 20, 30, 40, 50});
    // Six bytes of 3-pixel lines give two rows, stretched to 6 columns: column x shows line pixel
    // 3x / 6. So (2, 0) is 10 and (5, 1) is 50.
    const QImage img = carCcdTrackPicture(track, 3, 6);
    QCOMPARE(img.size(), QSize(6, 2));
    QCOMPARE(img.pixel(5, 1), qRgb(50, 50, 50));
    QCOMPARE(img.pixel(2, 0), qRgb(10, 10, 10));
    // An empty track or a zero width gives a null image.
    QVERIFY(carCcdTrackPicture(QByteArray(), 3, 6).isNull());
    QVERIFY(carCcdTrackPicture(track, 3, 0).isNull());
}

void TestCarCore::sampleDecode_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("value");
    // Types 0 to 7 are int8, uint8, int16, uint16, int32, uint32, float and double, read
    // little-endian. For example, 34 12 is 0x1234 = 4660.
    QTest::newRow("int8 -1") << 0 << bytesOf({0xFF}) << -1.0;
    QTest::newRow("uint8 255") << 1 << bytesOf({0xFF}) << 255.0;
    QTest::newRow("int16 -1") << 2 << bytesOf({0xFF, 0xFF}) << -1.0;
    QTest::newRow("uint16 4660") << 3 << bytesOf({0x34, 0x12}) << 4660.0;
    QTest::newRow("int32 min") << 4 << bytesOf({0, 0, 0, 0x80}) << -2147483648.0;
    QTest::newRow("uint32 max") << 5 << bytesOf({0xFF, 0xFF, 0xFF, 0xFF}) << 4294967295.0;
    QTest::newRow("float 1.5") << 6 << bytesOf({0, 0, 0xC0, 0x3F}) << 1.5;
    QTest::newRow("double -2.25") << 7 << bytesOf({0, 0, 0, 0, 0, 0, 0x02, 0xC0}) << -2.25;
}

void TestCarCore::sampleDecode()
{
    QFETCH(int, type);
    QFETCH(QByteArray, bytes);
    QFETCH(double, value);
    QCOMPARE(carSampleSize(type), bytes.size());
    QCOMPARE(carDecodeSample(u(bytes), type), value);
}

void TestCarCore::sampleText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("int16 -1") << 2 << -1.0 << "-1";
    QTest::newRow("uint16 4660") << 3 << 4660.0 << "4660";
    QTest::newRow("int8 -3") << 0 << -3.0 << "-3";
    // Integer types cut toward zero and saturate to the int32 or uint32 range, not to the type's
    // own range: int8 with 1e20 prints 2147483647.
    QTest::newRow("signed cut toward zero") << 4 << -2.9 << "-2";
    QTest::newRow("unsigned cut toward zero") << 5 << 7.9 << "7";
    QTest::newRow("uint32 max") << 5 << 4294967295.0 << "4294967295";
    QTest::newRow("uint16 65535") << 3 << 65535.0 << "65535";
    // A float prints with six significant digits, so 1234567 becomes 1.23457e+06.
    QTest::newRow("float 1234567") << 6 << 1234567.0 << "1.23457e+06";
    QTest::newRow("double 0.1") << 7 << 0.1 << "0.1";
    QTest::newRow("signed saturates high") << 0 << 1e20 << "2147483647";
    QTest::newRow("signed saturates low") << 2 << -inf << "-2147483648";
    QTest::newRow("unsigned saturates high") << 1 << 1e12 << "4294967295";
    QTest::newRow("unsigned below zero") << 3 << -5.0 << "0";
    QTest::newRow("NaN as integer") << 4 << nan << "0";
}

void TestCarCore::sampleText()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(carSampleText(value, type), text);
}

void TestCarCore::clampSample_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Unlike the text form, clamping holds each integer type's own range: int8 300 becomes 127.
    // NaN becomes 0 for integer types, and floats pass unchanged.
    QTest::newRow("int8 high") << 0 << 300.0 << 127.0;
    QTest::newRow("int8 low") << 0 << -300.0 << -128.0;
    QTest::newRow("uint8 negative") << 1 << -1.0 << 0.0;
    QTest::newRow("int16 high") << 2 << 1e9 << 32767.0;
    QTest::newRow("uint16 high") << 3 << 70000.0 << 65535.0;
    QTest::newRow("int32 low") << 4 << -1e300 << -2147483648.0;
    QTest::newRow("uint32 high") << 5 << 1e300 << 4294967295.0;
    QTest::newRow("NaN integer") << 1 << nan << 0.0;
    QTest::newRow("in range kept") << 2 << -123.0 << -123.0;
    QTest::newRow("float untouched") << 6 << 1e30 << 1e30;
    QTest::newRow("double untouched") << 7 << -1e300 << -1e300;
}

void TestCarCore::clampSample()
{
    QFETCH(int, type);
    QFETCH(double, in);
    QFETCH(double, out);
    QCOMPARE(carClampSample(in, type), out);
}

void TestCarCore::typeRanges()
{
    const double want[9][2] = {{-128, 128}, {0, 256},  {-2000, 2000}, {0, 4000}, {-3000, 3000},
                               {0, 1000},   {0, 1000}, {0, 1000},     {0, 1000}};
    // Type -1 is checked against the last row, 0..1000, which types 5 to 7 share.
    for (int t = -1; t < 8; ++t) {
        // Prefilled with 1 and 2, so an output that `carTypeRange` leaves unwritten fails the
        // compare.
        double lo = 1, hi = 2;
        carTypeRange(t, &lo, &hi);
        const int row = t < 0 ? 8 : t;
        QCOMPARE(lo, want[row][0]);
        QCOMPARE(hi, want[row][1]);
    }
}

void TestCarCore::storeFirstSamples()
{
    CarWareStore s;
    QVERIFY(s.allocate());
    const double v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 3; ++i) {
        // `store()` returns the sample's x, its index, and writes only the first n channels.
        QCOMPARE(s.store(v, 2), double(i));
        QCOMPARE(s.count, quint64(i)); // the sample counts only after advance()
        s.advance();
    }
    // The x array holds the index of the third sample (2), and channel 1 holds `v[1]` = 2.
    QCOMPARE(s.data[8][2], 2.0);
    QCOMPARE(s.data[1][0], 2.0);
    QCOMPARE(s.data[2][0], 0.0); // only the channels written are touched
    // After `reset()` counting starts again at 0, and so do the stored x values.
    s.reset();
    QCOMPARE(s.count, quint64(0));
    QCOMPARE(s.store(v, 1), 0.0);
}

// The sliding windows against the plain sequence of samples.
void TestCarCore::storeSlides()
{
    // W is the visible window and R the step at which arrays are moved; both come from the store.
    const quint64 W = CarWareStore::W, R = CarWareStore::R;
    CarWareStore s;
    QVERIFY(s.allocate());
    // The starting array pointers, kept to check that they return after a full rotation.
    double *start[9];
    for (int j = 0; j < 9; ++j)
        start[j] = s.data[j];
    QString why;

    appendSamples(s, 0, W);
    QVERIFY2(storeHolds(s, W, &why), qPrintable(why));
    // A full window that has not slid yet has nothing mirrored.
    QCOMPARE(s.mirrorCount, quint64(0));

    appendSamples(s, W, W + 1); // first slide: nothing copied yet
    QVERIFY2(storeHolds(s, W + 1, &why), qPrintable(why));
    QCOMPARE(s.mirrorCount, quint64(1));
    // The first slide moves the window pointer by one element; the values are not copied.
    QCOMPARE(s.data[8], start[8] + 1);

    appendSamples(s, W + 1, W + R); // the x array moved to the block start
    QVERIFY2(storeHolds(s, W + R, &why), qPrintable(why));
    QCOMPARE(s.data[8], s.block);
    QCOMPARE(int(s.rotation), 7);
    QCOMPARE(s.mirrorCount, quint64(0));

    // Eight more relocations: every array back in its first region.
    quint64 total = W + R;
    // Relocations 2 to 9, after the first above: nine in all. The test then expects `rotation` 8
    // and every array at its first address.
    for (int relocation = 2; relocation <= 9; ++relocation) {
        appendSamples(s, total, total + R);
        total += R;
        QVERIFY2(storeHolds(s, total, &why), qPrintable(why));
    }
    QCOMPARE(int(s.rotation), 8);
    for (int j = 0; j < 9; ++j)
        QCOMPARE(s.data[j], start[j]);
    // 12345 is not a multiple of R, so the store is checked in the middle of a slide.
    appendSamples(s, total, total + 12345);
    QVERIFY2(storeHolds(s, total + 12345, &why), qPrintable(why));
}

void TestCarCore::storeAllocationFailure()
{
    // The allocator is set for the whole class, so it is put back with `nullptr` before the test
    // ends; otherwise later tests would fail to allocate. The second `allocate()` shows that a
    // failed store can be allocated again.
    CarWareStore::setAllocator(failingAllocator);
    CarWareStore s;
    QVERIFY(!s.allocate());
    QVERIFY(!s.isValid());
    CarWareStore::setAllocator(nullptr);
    QVERIFY(s.allocate());
}

void TestCarCore::csvExport()
{
    CarWareStore s;
    QVERIFY(s.allocate());
    const double a[2][3] = {{0.5, 1, 1.5}, {100, 101.25, 99}};
    for (int i = 0; i < 3; ++i) {
        const double v[2] = {a[0][i], a[1][i]};
        s.append(v, 2);
    }
    const QStringList names = {QStringLiteral("波形1"), QStringLiteral("speed")};
    // The type is written plus one (6 as 7). Each channel line is its name followed by its values,
    // and names are encoded in GB18030.
    QCOMPARE(carCsvExport(names, s.data, s.count, 2, 6),
             toGb(QStringLiteral("2,7\n波形1,0.5,1,1.5\nspeed,100,101.25,99")));
    // With no samples only the names are written.
    QCOMPARE(carCsvExport(names, s.data, 0, 2, 1), toGb(QStringLiteral("2,2\n波形1\nspeed")));

    s.reset();
    const double v[3] = {65535, -3, 0.1};
    s.append(v, 3);
    // Export does not clamp: 65535 is written for type 0 (int8), and -3 and 0.1 keep their values.
    QCOMPARE(carCsvExport({"a", "b", "c"}, s.data, 1, 1, 3), QByteArray("1,4\na,65535"));
    const double *neg[1] = {s.data[1]};
    QCOMPARE(carCsvExport({"b"}, neg, 1, 1, 0), QByteArray("1,1\nb,-3"));
    const double *dbl[1] = {s.data[2]};
    QCOMPARE(carCsvExport({"c"}, dbl, 1, 1, 7), QByteArray("1,8\nc,0.1"));
}

void TestCarCore::csvImport_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("samples");

    const QString badLine = QStringLiteral(
        "配置行有误，检查首行数据是否正确。\n\n格式：[波形数量1~8],[数据类型编号1~8]  //自定义注释");
    const QString cfg = QStringLiteral("配置行有误");
    // Spaces around the numbers and a // comment after them are accepted. 7 in the file is type
    // index 6, which the CSV round trip shows.
    QTest::newRow("spaces and comment") << QByteArray("3 , 7 // my data\nx,1\ny,2\nz,3")
                                        << int(CarCsvImport::Ok) << "" << ""
                                        << QStringList{"x", "y", "z"} << 1;
    QTest::newRow("tabs") << QByteArray("\t1,\t2\nq,1,2") << int(CarCsvImport::Ok) << "" << ""
                          << QStringList{"q"} << 2;
    QTest::newRow("empty file") << QByteArray() << int(CarCsvImport::Empty) << "错误"
                                << "文件为空！" << QStringList() << 0;
    QTest::newRow("semicolon") << QByteArray("3;7\na\nb\nc") << int(CarCsvImport::ConfigError)
                               << cfg << badLine << QStringList() << 0;
    QTest::newRow("only blank lines") << QByteArray("\n\n") << int(CarCsvImport::ConfigError)
                                      << cfg << badLine << QStringList() << 0;
    // The text ends at the NUL, so the file has no data lines and the count check fails with 0
    // lines.
    QTest::newRow("NUL ends the text") << QByteArray("1,1\0\na,1", 8)
                                       << int(CarCsvImport::ConfigError) << cfg
                                       << "配置行的通道数有误，和数据匹配，数据行共0行。"
                                       << QStringList() << 0;
    QTest::newRow("channels 9") << QByteArray("9,1\na") << int(CarCsvImport::ConfigError) << cfg
                                << "配置行的通道数有误，不在1~8之间。" << QStringList() << 0;
    QTest::newRow("channels not a number") << QByteArray("x,1\na") << int(CarCsvImport::ConfigError)
                                           << cfg << "配置行的通道数有误，不在1~8之间。"
                                           << QStringList() << 0;
    QTest::newRow("three lines for two") << QByteArray("2,1\na\nb\nc")
                                         << int(CarCsvImport::ConfigError) << cfg
                                         << "配置行的通道数有误，和数据匹配，数据行共3行。"
                                         << QStringList() << 0;
    QTest::newRow("type 9") << QByteArray("2,9\na\nb") << int(CarCsvImport::ConfigError) << cfg
                            << "配置行的数据类型有误，不在1~8之间。" << QStringList() << 0;
    QTest::newRow("unequal counts") << QByteArray("2,1\na,1,2,3\nb,4,5")
                                    << int(CarCsvImport::DataError) << "错误"
                                    << "数据有误!波形2的元素数目和前一个波形不同。"
                                    << QStringList{"a", "b"} << 0;
    // Names without values are accepted with 0 samples.
    QTest::newRow("names only") << QByteArray("2,1\na\nb") << int(CarCsvImport::Ok) << "" << ""
                                << QStringList{"a", "b"} << 0;
    // An empty line among channels without samples gives an empty name; `status` stays Ok.
    QTest::newRow("empty line, no samples") << QByteArray("3,1\na\n\nc") << int(CarCsvImport::Ok)
                                            << "" << "" << QStringList{"a", "", "c"} << 0;
    // Once one channel has samples, an empty line counts as a channel with none, so the counts
    // differ. Names run up to the line that fails.
    QTest::newRow("empty line among samples") << QByteArray("3,1\na,1\n\nc,3")
                                              << int(CarCsvImport::DataError) << "错误"
                                              << "数据有误!波形2的元素数目和前一个波形不同。"
                                              << QStringList{"a", ""} << 0;
    QTest::newRow("first line empty") << QByteArray("2,1\n\nb,3") << int(CarCsvImport::DataError)
                                      << "错误" << "数据有误!波形2的元素数目和前一个波形不同。"
                                      << QStringList{"", "b"} << 0;
    // Blank lines after the last channel are ignored.
    QTest::newRow("trailing blank lines") << QByteArray("1,3\nv,1,2\n\n\n") << int(CarCsvImport::Ok)
                                          << "" << "" << QStringList{"v"} << 2;
}

void TestCarCore::csvImport()
{
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(int, samples);
    const CarCsvImport r = carCsvParse(file);
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.title, title);
    QCOMPARE(r.text, text);
    QCOMPARE(r.names, names);
    // Sample counts are checked only for Ok rows; the other rows carry 0.
    if (status == CarCsvImport::Ok) {
        QCOMPARE(r.samples, quint64(samples));
        QCOMPARE(r.kept, quint64(samples));
        for (int j = 0; j < r.channels; ++j)
            QCOMPARE(valuesOf(r, j).size(), samples);
    }
}

void TestCarCore::csvImportClampsAndCrLf()
{
    // Type 1 in the file is int8. So 300 becomes 127 and -129 becomes -128; "x" and "nan" read as
    // 0; 1e999 overflows and is held at 127. CR LF line ends and a trailing blank line are
    // accepted.
    const CarCsvImport r = carCsvParse("2,1\r\na,300,-129,x,nan,1e999\r\nb,1,2,3,4,5\r\n\r\n");
    QCOMPARE(int(r.status), int(CarCsvImport::Ok));
    QCOMPARE(r.type, 0);
    QCOMPARE(r.names, (QStringList{"a", "b"}));
    QCOMPARE(valuesOf(r, 0), (QVector<double>{127, -128, 0, 0, 127}));
    QCOMPARE(valuesOf(r, 1), (QVector<double>{1, 2, 3, 4, 5}));

    // Float values keep their fraction, and a field that is not a number reads as 0.
    const CarCsvImport f = carCsvParse("1,7\nf,1.5,x,-2");
    QCOMPARE(valuesOf(f, 0), (QVector<double>{1.5, 0, -2}));

    // GB18030 names.
    const CarCsvImport g = carCsvParse(toGb(QStringLiteral("1,2\n速度,1")));
    QCOMPARE(g.names, QStringList{QStringLiteral("速度")});
}

void TestCarCore::csvRoundTrip_data()
{
    QTest::addColumn<int>("type");
    for (int t = 0; t < 8; ++t)
        QTest::newRow(qPrintable(QString::number(t))) << t;
}

void TestCarCore::csvRoundTrip()
{
    QFETCH(int, type);
    CarWareStore s;
    QVERIFY(s.allocate());
    QRandomGenerator rng(uint(type) + 1);
    double lo = 0, hi = 0;
    carTypeRange(type, &lo, &hi);
    for (int i = 0; i < 50; ++i) {
        double v[3];
        for (double &x : v) {
            // Integer types draw from their range and are then clamped and cut toward zero, so
            // they must come back exactly. For example, type 0 gives -128 plus 0..255. Floats may
            // lose digits in the text, hence the 1e-5 relative bound below.
            x = type >= 6 ? (rng.generateDouble() - 0.5) * 1e6
                          : std::trunc(carClampSample(lo + rng.bounded(int(hi - lo)), type));
        }
        s.append(v, 3);
    }
    // The third name is empty, which must also survive the round trip.
    const QStringList names = {QStringLiteral("左轮"), QStringLiteral("b"), QString()};
    const CarCsvImport r = carCsvParse(carCsvExport(names, s.data, s.count, 3, type));
    QCOMPARE(int(r.status), int(CarCsvImport::Ok));
    QCOMPARE(r.channels, 3);
    QCOMPARE(r.type, type);
    QCOMPARE(r.names, names);
    for (int j = 0; j < 3; ++j) {
        QCOMPARE(r.kept, quint64(50));
        for (int i = 0; i < 50; ++i) {
            const double want = s.data[j][i];
            const double got = r.value(j, quint64(i));
            if (type >= 6)
                QVERIFY(std::abs(got - want) <= std::abs(want) * 1e-5);
            else
                QCOMPARE(got, want);
        }
    }
}

void TestCarCore::csvInPieces_data()
{
    // All the `csvImport` rows, plus two more whose pieces cut CR LF, GB18030 characters and a
    // data line.
    csvImport_data();
    QTest::newRow("CR LF, GB18030 names")
        << toGb(QStringLiteral("2 , 4 // 注释\r\n左轮,1,2\r\n右轮,3,4\r\n"))
        << int(CarCsvImport::Ok) << "" << "" << QStringList{"左轮", "右轮"} << 2;
    QTest::newRow("more fields than the first line")
        << QByteArray("2,1\na,1\nb,2,3,4") << int(CarCsvImport::DataError) << "错误"
        << "数据有误!波形2的元素数目和前一个波形不同。" << QStringList{"a", "b"} << 0;
}

// Any cut of the file into pieces reads as the whole.
void TestCarCore::csvInPieces()
{
    QFETCH(QByteArray, file);
    const CarCsvImport whole = carCsvParse(file);
    for (int piece : {1, 2, 3, 7}) {
        CarCsvReader reader;
        // Pieces of 1, 2, 3 and 7 bytes cut multibyte characters, CR LF pairs and numbers at every
        // place.
        for (int i = 0; i < file.size(); i += piece)
            reader.feed(file.constData() + i, qMin(piece, file.size() - i));
        const CarCsvImport r = reader.finish();
        QCOMPARE(int(r.status), int(whole.status));
        QCOMPARE(r.text, whole.text);
        QCOMPARE(r.names, whole.names);
        QCOMPARE(r.samples, whole.samples);
        for (int j = 0; j < r.channels && r.status == CarCsvImport::Ok; ++j)
            QCOMPARE(valuesOf(r, j), valuesOf(whole, j));
    }
}

void TestCarCore::csvKeepsLastSamples_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("keep");
    QTest::newRow("fewer than kept") << 3 << 5;
    QTest::newRow("as many as kept") << 5 << 5;
    QTest::newRow("one more") << 6 << 5;
    QTest::newRow("many more") << 12345 << 5;
    QTest::newRow("beyond the growth steps") << 10000 << 9000;
}

// Only the last `keep` values of each channel are held, oldest first; the
// count is that of the file.
void TestCarCore::csvKeepsLastSamples()
{
    QFETCH(int, samples);
    QFETCH(int, keep);
    // Type index 5 (uint32); channel j, column c holds c * 2 + j.
    QByteArray file = "2,6\n";
    for (int j = 0; j < 2; ++j) {
        file += j ? "\nb" : "a";
        for (int c = 0; c < samples; ++c)
            file += ',' + QByteArray::number(c * 2 + j);
    }
    const CarCsvImport r = carCsvParse(file, quint64(keep));
    QCOMPARE(int(r.status), int(CarCsvImport::Ok));
    QCOMPARE(r.samples, quint64(samples));
    QCOMPARE(r.kept, quint64(qMin(samples, keep)));
    // The index of the oldest held value. For example, 12345 samples with keep 5 give 12340, so
    // channel 0 starts at 24680.
    const int first = samples - int(r.kept);
    for (int j = 0; j < 2; ++j)
        for (quint64 i = 0; i < r.kept; ++i)
            QCOMPARE(r.value(j, i), double((first + int(i)) * 2 + j));
}

void TestCarCore::csvNumbersAsText_data()
{
    QTest::addColumn<QByteArray>("field");
    const char *fields[] = {"1.", "+5", ".5", "1e5", "1E+05", "-0", "-0.0", "  7 ", "\t3\t", "1e",
                            "1e999", "-1e999", "1e-400", "nan", "inf", "-inf", "0x10", "--1",
                            "+-1", "1e+", "5.e3", ".e3", ".", "-", "", "00012", "1 2",
                            "123456789012345", "1234567890123456", "12345678901234567890123",
                            "-9007199254740993", "0.1000000000000000055511151231257827",
                            "2.2250738585072011e-308", "4.9e-324", "1.7976931348623157e308",
                            "1\r2", "\r5\r", "5e-3 ", "+.5e-1"};
    for (const char *f : fields)
        QTest::newRow(qPrintable(QString::fromLatin1(QByteArray(f).toPercentEncoding()))) << QByteArray(f);
    QTest::newRow("ideographic space") << QByteArray("\xa1\xa1" "5");
    QTest::newRow("full-width digit") << QByteArray("\xa3\xb5");
}

// A value reads as QString::toDouble reads the field's text (CRs removed),
// to the bit.
void TestCarCore::csvNumbersAsText()
{
    QFETCH(QByteArray, field);
    // Type 8 is double, so nothing is clamped. A trailing ",1" keeps the field from being the last
    // on its line.
    const CarCsvImport r = carCsvParse("1,8\nv," + field + ",1");
    QCOMPARE(int(r.status), int(CarCsvImport::Ok));
    const double want = fromGb(field).remove(QLatin1Char('\r')).toDouble();
    const double got = r.value(0, 0);
    // `memcmp` tells -0 from 0 and compares every bit. NaNs match by `isnan` alone, since their
    // bits may differ.
    QVERIFY2(std::memcmp(&want, &got, sizeof want) == 0 || (std::isnan(want) && std::isnan(got)),
             qPrintable(QStringLiteral("%1 instead of %2").arg(got, 0, 'g', 17).arg(want, 0, 'g', 17)));
}

void TestCarCore::csvNumbersFuzz()
{
    // A fixed seed; the alphabet holds digits, sign, point, exponent letters, space and tab. With
    // no CR, no letter n and no letter i, it cannot spell nan or inf, so an exact bit match is
    // required for every field.
    QRandomGenerator rng(21);
    const char alphabet[] = "0123456789.eE+- \t";
    QByteArray file = "1,8\nv";
    QList<QByteArray> fields;
    for (int i = 0; i < 20000; ++i) {
        QByteArray f;
        const int n = 1 + int(rng.bounded(14));
        for (int k = 0; k < n; ++k)
            f += alphabet[rng.bounded(int(sizeof alphabet - 1))];
        fields << f;
        file += ',' + f;
    }
    const CarCsvImport r = carCsvParse(file);
    QCOMPARE(r.kept, quint64(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        const double want = QString::fromLatin1(fields[i]).toDouble();
        const double got = r.value(0, quint64(i));
        QVERIFY2(std::memcmp(&want, &got, sizeof want) == 0,
                 qPrintable(QStringLiteral("'%1': %2 instead of %3")
                                .arg(QString::fromLatin1(fields[i])).arg(got).arg(want)));
    }
}

void TestCarCore::csvBrokenCharacters_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("cut before a comma") << QByteArray("2,1\na\x81,1\nb,2");
    QTest::newRow("cut before a line feed") << QByteArray("2,1\na\x81\nb\x81\x30");
    QTest::newRow("cut before a CR") << QByteArray("2,1\na\x81\r\x81\x30\x81\r\nb\r");
    QTest::newRow("cut at the end") << QByteArray("2,1\na\nb\x81\x30\x81");
    // The field ends in a lone 0x81 byte, then a NUL and more text. `sizeof - 1` keeps the
    // embedded NUL, which a plain string literal would end at.
    const char nul[] = "2,1\na\nb\x81\0c";
    QTest::newRow("cut before a NUL") << QByteArray(nul, sizeof nul - 1);
    QTest::newRow("cut in the configuration line") << QByteArray("2\x81,1\x81//\x81\na\nb");
}

// Names read as in the text of the whole file: a broken character before a
// separator, a CR or the end decodes just as it does there.
void TestCarCore::csvBrokenCharacters()
{
    QFETCH(QByteArray, file);
    // The expected names come from decoding everything before the first NUL as one text, then
    // dropping CRs, the same reading the parser must match for any cut.
    const int nul = file.indexOf('\0');
    QString text = fromGb(nul < 0 ? file : file.left(nul));
    text.remove(QLatin1Char('\r'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const CarCsvImport r = carCsvParse(file);
    // The configuration line judged as the parser does: the comment dropped, spaces removed,
    // exactly two fields, the first equal to 2. Otherwise only ConfigError is expected.
    const QString config = lines[0].section(QLatin1String("//"), 0, 0).remove(QLatin1Char(' '));
    if (config.split(QLatin1Char(',')).size() != 2 || config.section(QLatin1Char(','), 0, 0).toInt() != 2) {
        QCOMPARE(int(r.status), int(CarCsvImport::ConfigError));
        return;
    }
    QCOMPARE(int(r.status), int(CarCsvImport::Ok));
    QCOMPARE(r.names, (QStringList{lines[1].section(QLatin1Char(','), 0, 0),
                                   lines[2].section(QLatin1Char(','), 0, 0)}));
}

// Fields longer than anything a name box or a number needs are cut; the
// line still counts its fields.
void TestCarCore::csvLongFields()
{
    // 300 KB fields, far past any name box or number.
    const QByteArray longName(300 * 1024, 'n');
    const QByteArray longNumber = "1" + QByteArray(300 * 1024, '0');
    const CarCsvImport r = carCsvParse("2,8\n" + longName + ",5\nb," + longNumber);
    QCOMPARE(int(r.status), int(CarCsvImport::Ok));
    // The name is kept to at least 32767 characters but shorter than the field. The field cut does
    // not shift the next field on the line.
    QVERIFY(r.names[0].size() >= 32767);
    QVERIFY(r.names[0].size() < longName.size());
    QCOMPARE(r.names[1], QStringLiteral("b"));
    QCOMPARE(valuesOf(r, 0), QVector<double>{5});
    // An overlong number reads as 0.
    QCOMPARE(valuesOf(r, 1), QVector<double>{0});
    // A configuration line padded with 70 KB of spaces is refused rather than read whole.
    const CarCsvImport c = carCsvParse("1,8" + QByteArray(70 * 1024, ' ') + "\na,1");
    QCOMPARE(int(c.status), int(CarCsvImport::ConfigError));
}

// 8 channels of 4,000,000 samples (96 MB) are read under a 2 GB limit of
// the address space, in a child process.
void TestCarCore::csvLargeFileUnderAddressLimit()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("the address sanitizer cannot run under an address-space limit");
#endif
    const QString path = QStringLiteral("large.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Indexed by value 10..99, each entry ",v" three bytes long, so building the lines costs no
    // number formatting.
    QByteArray numbers[100];
    for (int v = 10; v < 100; ++v)
        numbers[v] = ',' + QByteArray::number(v);
    f.write("8,7 // 96 MB\n");
    for (int j = 0; j < 8; ++j) {
        QByteArray line = "ch" + QByteArray::number(j);
        // 4,000,000 samples of 3 bytes are 12 MB, plus the name.
        line.reserve(13 * 1000 * 1000);
        for (quint64 c = 0; c < quint64(kLargeSamples); ++c)
            line += numbers[int(largeValue(c, j))];
        if (j < 7)
            line += '\n';
        QCOMPARE(f.write(line), qint64(line.size()));
    }
    f.close();
    // 8 lines of 12 MB each exceed 96 MB.
    QVERIFY(f.size() > 96 * 1000 * 1000);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CAR_CSV_FILE"), path);
    env.insert(QStringLiteral("CAR_CSV_LIMIT_MB"), QStringLiteral("2048"));
    child.setProcessEnvironment(env);
    // Starts this same test program; the environment makes `csvChild` read the file and exit
    // before any test runs.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(out.size(), 9);
    // 4,000,000 samples are read, but only `CarWareStore::W` of them are kept: the last 1048575.
    QCOMPARE(out[0], QByteArray("status 0 channels 8 type 6 samples 4000000 kept 1048575 "
                                "names ch0|ch1|ch2|ch3|ch4|ch5|ch6|ch7"));
    const quint64 first = quint64(kLargeSamples) - CarWareStore::W;
    for (int j = 0; j < 8; ++j) {
        double sum = 0;
        for (quint64 c = first; c < quint64(kLargeSamples); ++c)
            sum += largeValue(c, j);
        // The sums are whole numbers, so `%.0f` in the child and `'f', 0` here print the same
        // digits.
        const QByteArray want = QByteArray::number(j) + ": " + QByteArray::number(largeValue(first, j))
                                + ' ' + QByteArray::number(largeValue(kLargeSamples - 1, j)) + ' '
                                + QByteArray::number(sum, 'f', 0);
        QCOMPARE(out[j + 1], want);
    }
    QFile::remove(path);
}

// With no room for the samples the file is refused as unreadable.
void TestCarCore::csvFileThatCannotFit()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("the address sanitizer cannot run under an address-space limit");
#endif
    const QString path = QStringLiteral("wide.csv");
    QByteArray line;
    // Four lines of 2,000,000 ",1" fields each, about 4 MB per line, against only 20 MB above what
    // the child already uses.
    for (int c = 0; c < 2000000; ++c)
        line += ",1";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("4,1\n");
    for (int j = 0; j < 4; ++j)
        f.write("w" + line + (j < 3 ? "\n" : ""));
    f.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CAR_CSV_FILE"), path);
    env.insert(QStringLiteral("CAR_CSV_SLACK_MB"), QStringLiteral("20"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    // The child must still exit 0 and print a status, not crash, when no room can be found for the
    // samples.
    QVERIFY2(child.readAllStandardOutput().startsWith("status 2 channels 0"),
             "the file is not refused as unreadable");
    QFile::remove(path);
}

PD_TEST_MAIN(TestCarCore)
#include "test_carcore.moc"
