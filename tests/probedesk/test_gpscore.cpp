// GPS tab rules without a window: framing, fields, the board's own
// sentences, the image frame and the receive view's trim.
#include "testmain.h"
#include "gps/gpscore.h"

#include <QDirIterator>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <limits>

namespace {

// Builds the same frame as nmea in the window tests: the XOR of the body bytes as two upper-case
// hex digits. For example, "AB" gives 0x41^0x42 = 0x03, so the result is "$AB*03\r\n".
QByteArray withChecksum(const QByteArray &body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

// Runs the framer over the chunks as the tab does and lists the sentences.
QStringList frame(const QList<QByteArray> &chunks, QByteArray *rest = nullptr)
{
    // Each chunk is appended, then gpsNextCut is called until it asks for more bytes. Only
    // Sentence cuts are recorded; the bytes of any other cut are dropped. A cut that consumes
    // nothing returns the one entry "no progress", which fails the comparison instead of looping.
    // The guard caps the loop at 100000 cuts per chunk. Whatever is left unframed goes to rest.
    QByteArray buffer;
    QStringList out;
    for (const QByteArray &chunk : chunks) {
        buffer += chunk;
        for (int guard = 0; guard < 100000; ++guard) {
            const GpsCut cut = gpsNextCut(buffer);
            if (cut.kind == GpsCut::NeedMore)
                break;
            if (cut.consume <= 0)
                return {QStringLiteral("no progress")};
            if (cut.kind == GpsCut::Sentence)
                out << QString::fromLatin1(cut.text);
            buffer.remove(0, cut.consume);
        }
    }
    if (rest)
        *rest = buffer;
    return out;
}

// The same, as the tab does it: framed bytes stay at the front of the
// buffer until the chunk is done.
QStringList frameInPlace(const QList<QByteArray> &chunks)
{
    // Passes the count of bytes already framed, so gpsNextCut starts after them in the same
    // buffer. The framed bytes are removed only once per chunk. The framer test requires both
    // drivers to give the same sentences.
    QByteArray buffer;
    QStringList out;
    for (const QByteArray &chunk : chunks) {
        buffer += chunk;
        int framed = 0;
        for (int guard = 0; guard < 100000; ++guard) {
            const GpsCut cut = gpsNextCut(buffer, framed);
            if (cut.kind == GpsCut::NeedMore)
                break;
            if (cut.consume <= 0)
                return {QStringLiteral("no progress")};
            if (cut.kind == GpsCut::Sentence)
                out << QString::fromLatin1(cut.text);
            framed += cut.consume;
        }
        buffer.remove(0, framed);
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // A QVERIFY failure here returns only from this helper; the test carries on and fails later on
    // the content.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // "(none)" keeps a missing file apart from an empty one in comparisons.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

} // namespace

class TestGpsCore : public QObject
{
    Q_OBJECT
private slots:
    void framer_data();
    void framer();
    void unfinishedSentenceIsBounded();
    void degrees_data();
    void degrees();
    void timeAndDate_data();
    void timeAndDate();
    void speed_data();
    void speed();
    void kqset_data();
    void kqset();
    void fileTargets_data();
    void fileTargets();
    void fileSink_data();
    void fileSink();
    void fileLength_data();
    void fileLength();
    void imageFrame();
    void rgb565Packing();
    void cropAroundCentre();
    void cropLargerThanPage();
    void displayText();
    void viewKeepsNewestCharacters();
    void viewCutsOneHugeParagraph_data();
    void viewCutsOneHugeParagraph();
    void providerSettings_data();
    void providerSettings();
};

void TestGpsCore::framer_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("sentences");

    const QByteArray gga = withChecksum("GPGGA,073000.50,5231.20000,N,01324.30000,E,1,08,0.9,34.2,M,46.9,M,,");
    const QByteArray gsv = withChecksum("GPGSV,3,1,11,07,79,048,42,02,51,062,43,26,36,256,42,27,27,138,42");
    // The expected text lies between "$" and "*", so it holds neither the checksum nor the line
    // end.
    const QString ggaText = QString::fromLatin1(gga.mid(1, gga.indexOf('*') - 1));
    const QString gsvText = QString::fromLatin1(gsv.mid(1, gsv.indexOf('*') - 1));

    QTest::newRow("two in one chunk") << QList<QByteArray>{gga + gsv} << QStringList{ggaText, gsvText};
    QTest::newRow("split over chunks")
        << QList<QByteArray>{gga.left(20), gga.mid(20, 30), gga.mid(50)} << QStringList{ggaText};
    QTest::newRow("garbage around") << QList<QByteArray>{"\x01zz\r\n" + gga + "noise" + gsv + "tail"}
                                    << QStringList{ggaText, gsvText};
    // "lost sentence*12" has no "$", so its star and digits are thrown away and the next sentence
    // frames normally.
    QTest::newRow("stray star costs nothing")
        << QList<QByteArray>{"lost sentence*12\r\n" + gga} << QStringList{ggaText};
    QTest::newRow("dollar star then sentence") << QList<QByteArray>{"$*" + gga} << QStringList{ggaText};
    // Of two "$" before a star, the later one starts the sentence; "$GPG" is dropped, and KQSET
    // needs no checksum.
    QTest::newRow("last dollar before the star")
        << QList<QByteArray>{"$GPG$KQSET,5,N*"} << QStringList{"KQSET,5,N"};
    // A NUL inside an unfinished sentence discards that sentence, here "$GPGGA,1,2", but a
    // sentence already closed by "*" is kept, as the next row shows.
    QTest::newRow("NUL voids the unfinished one")
        << QList<QByteArray>{QByteArray("$GPGGA,1,2", 10) + QByteArray(1, '\0') + gsv} << QStringList{gsvText};
    QTest::newRow("NUL after a finished one")
        << QList<QByteArray>{"$KQSET,3*" + QByteArray(1, '\0') + gsv} << QStringList{"KQSET,3", gsvText};
    QTest::newRow("NUL in a later chunk") << QList<QByteArray>{gga.left(30), QByteArray(1, '\0') + gsv}
                                          << QStringList{gsvText};
    QByteArray bad = gga;
    // gga ends in "*XY\r\n", so size()-3 is Y, the last checksum digit. Swapping it between 'A'
    // and 'B', or setting it to 'A', always changes the checksum.
    bad[bad.size() - 3] = bad.at(bad.size() - 3) == 'A' ? 'B' : 'A';
    QTest::newRow("bad checksum") << QList<QByteArray>{bad + gsv} << QStringList{gsvText};
    // Lower-case hex digits are accepted. The body is lower-cased too, except for the talker, and
    // its checksum is XORed over the same bytes the parser sees.
    QTest::newRow("lower-case checksum") << QList<QByteArray>{gga.toLower().replace("gpgga", "GPGGA")}
                                         << QStringList{ggaText.toLower().replace("gpgga", "GPGGA")};
    // The split is left(size-4) ending at "*", then each checksum digit alone, then "\r\n". The
    // sentence must wait for all of them.
    QTest::newRow("checksum split across reads")
        << QList<QByteArray>{gga.left(gga.size() - 4), gga.mid(gga.size() - 4, 1),
                             gga.mid(gga.size() - 3, 1), gga.right(2)}
        << QStringList{ggaText};
    // A GP sentence whose "*" is followed straight by a line end carries no checksum and is
    // accepted as it is.
    QTest::newRow("no checksum") << QList<QByteArray>{"$GPGSA,A,3,,,*\r\n"} << QStringList{"GPGSA,A,3,,,"};
    // The board's own KQ sentences are never checked: "*00" is wrong for this body yet accepted.
    QTest::newRow("own sentences unchecked") << QList<QByteArray>{"$KQSET,5,N,JPG,1,1*00\r\n"}
                                             << QStringList{"KQSET,5,N,JPG,1,1"};
    // With nothing yet after the "*", the checksum may still be coming, so nothing is emitted.
    QTest::newRow("GP sentence waits for its checksum") << QList<QByteArray>{"$GPGSA,A,3*"} << QStringList{};
}

void TestGpsCore::framer()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, sentences);
    QCOMPARE(frame(chunks), sentences);
    QCOMPARE(frameInPlace(chunks), sentences);
}

void TestGpsCore::unfinishedSentenceIsBounded()
{
    QByteArray rest;
    // The sentence runs 10 bytes past GpsMaxSentence, so the framer must drop its head rather than
    // buffer it all. The kept tail is at most GpsMaxSentence+1 bytes.
    const QByteArray longOne = "$KQFLE," + QByteArray(GpsMaxSentence + 10, 'a');
    QCOMPARE(frame({longOne}, &rest), QStringList{});
    QVERIFY(rest.size() <= GpsMaxSentence + 1);
    // Its late "*" is a stray one; the next sentence is whole.
    QCOMPARE(frame({longOne, "bbb*$KQSET,4*"}), QStringList{"KQSET,4"});
    // Garbage without "$" is not kept at all.
    frame({QByteArray(100000, 'x')}, &rest);
    QVERIFY(rest.isEmpty());
}

void TestGpsCore::degrees_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("text");    // empty: refused
    QTest::addColumn<QString>("js");

    // ddmm.mmmmm becomes degrees with seven decimals, and the seventh digit is cut off, not
    // rounded. For example, 58.12345/60 = 0.96872416…, which gives 39.9687241. Longitude keeps
    // three degree digits and latitude two. gpsJsNumber drops leading and trailing zeros, so
    // "013.4050000" becomes "13.405".
    QTest::newRow("lat five decimals") << QByteArray("3958.12345") << QByteArray("39.9687241") << "39.9687241";
    QTest::newRow("lon five decimals") << QByteArray("11620.56789") << QByteArray("116.3427981") << "116.3427981";
    QTest::newRow("lon below 100") << QByteArray("01324.30000") << QByteArray("013.4050000") << "13.405";
    QTest::newRow("lon below 10") << QByteArray("00512.34560") << QByteArray("005.2057600") << "5.20576";
    QTest::newRow("lat below 10") << QByteArray("0530.0000") << QByteArray("05.5000000") << "5.5";
    QTest::newRow("four decimals") << QByteArray("5231.2000") << QByteArray("52.5200000") << "52.52";
    QTest::newRow("more decimals ignored") << QByteArray("5231.2000099") << QByteArray("52.5200000") << "52.52";
    QTest::newRow("zero") << QByteArray("0000.00000") << QByteArray("00.0000000") << "0";
    // Refused: minutes of 60 or more, no fraction digits, no point, letters, a sign, fewer than
    // two degree digits, or an empty field. Minute digits past the fifth decimal are ignored, as
    // the row above shows.
    QTest::newRow("minutes 60") << QByteArray("5260.00000") << QByteArray() << QString();
    QTest::newRow("no decimals") << QByteArray("5231.") << QByteArray() << QString();
    QTest::newRow("no point") << QByteArray("523120000") << QByteArray() << QString();
    QTest::newRow("letters") << QByteArray("52a1.20000") << QByteArray() << QString();
    QTest::newRow("sign") << QByteArray("-231.20000") << QByteArray() << QString();
    QTest::newRow("one degree digit") << QByteArray("231.20000") << QByteArray() << QString();
    QTest::newRow("empty") << QByteArray() << QByteArray() << QString();
}

void TestGpsCore::degrees()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, text);
    QFETCH(QString, js);
    // Preset to "junk" so the test sees that a refusal empties the output, since text is empty for
    // refused rows.
    QByteArray out = "junk";
    QCOMPARE(nmeaToDegrees(out, field), !text.isEmpty());
    QCOMPARE(out, text);
    if (!text.isEmpty()) {
        QCOMPARE(gpsJsNumber(text), js);
        // Negatives are tested only for non-zero values; a minus sign is passed through before the
        // trimmed number.
        if (js != QLatin1String("0"))
            QCOMPARE(gpsJsNumber("-" + text), QStringLiteral("-") + js);
    }
}

void TestGpsCore::timeAndDate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("time");   // empty: refused
    // The fraction is always shown as milliseconds: ".5" is padded to 500 and ".1239" is cut to
    // 123. An hour of 24, fewer than six digits, letters and an empty field are refused.
    QTest::newRow("hundredths") << "073000.50" << "07时30分00.500秒";
    QTest::newRow("one digit") << "073000.5" << "07时30分00.500秒";
    QTest::newRow("three digits") << "235959.123" << "23时59分59.123秒";
    QTest::newRow("long fraction") << "235959.1239" << "23时59分59.123秒";
    QTest::newRow("no fraction") << "120000" << "12时00分00.000秒";
    QTest::newRow("hour 24") << "240000.00" << QString();
    QTest::newRow("short") << "0730" << QString();
    QTest::newRow("letters") << "07a000.00" << QString();
    QTest::newRow("empty") << "" << QString();
}

void TestGpsCore::timeAndDate()
{
    QFETCH(QString, field);
    QFETCH(QString, time);
    // Preset to 01:02:03 so the test can see that a refusal leaves the time untouched.
    QTime t(1, 2, 3);
    QCOMPARE(gpsParseUtcTime(field, t), !time.isEmpty());
    if (!time.isEmpty())
        QCOMPARE(gpsTimeText(t), time);
    else
        QCOMPARE(t, QTime(1, 2, 3));

    QDate d;
    // ddmmyy with the year read in the 2000s: "010127" is 1 January 2027. The 31st of February,
    // short fields, letters and empty fields are refused.
    QVERIFY(gpsParseDate(QStringLiteral("010127"), d));
    QCOMPARE(gpsDateText(d), QStringLiteral("2027年01月01日"));
    for (const char *bad : {"310227", "0101", "01012a", ""})
        QVERIFY2(!gpsParseDate(QString::fromLatin1(bad), d), bad);
}

void TestGpsCore::speed_data()
{
    QTest::addColumn<QString>("kmh");
    QTest::addColumn<QString>("mps");    // empty: refused
    // km/h is divided by 3.6 and shown with three decimals: 36.0 gives 10.000, and 12.345/3.6 =
    // 3.42916… gives 3.429. An empty field counts as zero; text and a second point are refused.
    // The second output repeats the input as "=<value>km/h".
    QTest::newRow("36.0") << "36.0" << "10.000m/s";
    QTest::newRow("12.345") << "12.345" << "3.429m/s";
    QTest::newRow("zero") << "0" << "0.000m/s";
    QTest::newRow("empty") << "" << "0.000m/s";
    QTest::newRow("text") << "fast" << QString();
    QTest::newRow("two points") << "1.2.3" << QString();
}

void TestGpsCore::speed()
{
    QFETCH(QString, kmh);
    QFETCH(QString, mps);
    QString a, b;
    QCOMPARE(gpsSpeedTexts(kmh, a, b), !mps.isEmpty());
    if (!mps.isEmpty()) {
        QCOMPARE(a, mps);
        QCOMPARE(b, QStringLiteral("=") + kmh + QStringLiteral("km/h"));
    }
}

void TestGpsCore::kqset_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QList<int>>("expected"); // zoom, type, format, width, height
    // Each field is checked on its own, and -1 marks a field that is refused or missing. Zoom must
    // be 3..19; type S is 1 and N is 0; format JPG is 1 and RGB565 is 0, matched case-sensitively;
    // width and height must be 1..2048.
    QTest::newRow("all") << "KQSET,12,S,JPG,640,480" << QList<int>{12, 1, 1, 640, 480};
    QTest::newRow("bounds") << "KQSET,3,N,RGB565,1,2048" << QList<int>{3, 0, 0, 1, 2048};
    QTest::newRow("zoom 19") << "KQSET,19" << QList<int>{19, -1, -1, -1, -1};
    QTest::newRow("zoom 2, 20") << "KQSET,2,X,jpg,0,2049" << QList<int>{-1, -1, -1, -1, -1};
    QTest::newRow("zoom 20") << "KQSET,20" << QList<int>{-1, -1, -1, -1, -1};
    // 65536 truncated to 16 bits would be 0 and 65537 would be 1; both must be refused, not
    // wrapped.
    QTest::newRow("no 16-bit wrap") << "KQSET,,,,65536,65537" << QList<int>{-1, -1, -1, -1, -1};
    QTest::newRow("negative") << "KQSET,-5,,,-1,-1" << QList<int>{-1, -1, -1, -1, -1};
    QTest::newRow("leading zeros") << "KQSET,0012,N,RGB565,000640,0000480" << QList<int>{12, 0, 0, 640, 480};
    // 4294967297 is 2^32+1, which would read as 1 if parsed into 32 bits; out-of-range digits give
    // -1.
    QTest::newRow("overflowing digits") << "KQSET,99999999999999,,,99999999999,4294967297"
                                        << QList<int>{-1, -1, -1, -1, -1};
    QTest::newRow("empty fields") << "KQSET,,,,," << QList<int>{-1, -1, -1, -1, -1};
    QTest::newRow("missing fields") << "KQSET" << QList<int>{-1, -1, -1, -1, -1};
}

void TestGpsCore::kqset()
{
    QFETCH(QString, sentence);
    QFETCH(QList<int>, expected);
    const GpsSetRequest r = gpsParseKqset(sentence.split(QLatin1Char(',')));
    QCOMPARE((QList<int>{r.zoom, r.mapType, r.format, r.width, r.height}), expected);
}

void TestGpsCore::fileTargets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");   // empty: refused
    // Names are placed under gps_files/ and backslashes become slashes. Refused: "." or ".."
    // parts, absolute paths, any colon, empty parts or a trailing slash, control characters and
    // DEL. Non-ASCII names are kept.
    QTest::newRow("plain") << "log.txt" << "gps_files/log.txt";
    QTest::newRow("folders") << "a/b/c.bin" << "gps_files/a/b/c.bin";
    QTest::newRow("backslashes") << "a\\b.bin" << "gps_files/a/b.bin";
    QTest::newRow("parent") << "../x" << QString();
    QTest::newRow("parent inside") << "a/../../x" << QString();
    QTest::newRow("dot part") << "a/./x" << QString();
    QTest::newRow("absolute") << "/etc/passwd" << QString();
    QTest::newRow("absolute backslash") << "\\x" << QString();
    QTest::newRow("drive") << "C:\\x" << QString();
    QTest::newRow("colon") << "a:b" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("empty part") << "a//b" << QString();
    QTest::newRow("trailing slash") << "a/" << QString();
    QTest::newRow("control") << QString::fromLatin1("a\x01" "b") << QString();
    QTest::newRow("line feed") << "a\nb" << QString();
    QTest::newRow("DEL") << QString::fromLatin1("a\x7f") << QString();
    QTest::newRow("chinese") << "数据.txt" << "gps_files/数据.txt";
}

void TestGpsCore::fileTargets()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    QCOMPARE(gpsFileTarget(name), target);
}

void TestGpsCore::fileSink_data()
{
    // Planted before the write: "name>target" links (target relative to
    // the working directory), "name=content" files, "name/" folders.
    QTest::addColumn<QStringList>("planted");
    QTest::addColumn<QString>("name");        // as the board sends it
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QString>("stored");      // empty: refused
    QTest::addColumn<QByteArray>("content");  // of `stored` afterwards

    QTest::newRow("new folders") << QStringList() << "a/b/c.txt" << true << "gps_files/a/b/c.txt"
                                 << QByteArray("NEW");
    QTest::newRow("replaces a file") << QStringList{"gps_files/old.txt=old"} << "old.txt" << true
                                     << "gps_files/old.txt" << QByteArray("NEW");
    QTest::newRow("unfinished keeps the old file") << QStringList{"gps_files/old.txt=old"} << "old.txt"
                                                   << false << "gps_files/old.txt" << QByteArray("old");
    // A folder link on the way to the name must not let the write leave gps_files, and neither may
    // a dangling one. A link that stays inside is followed.
    QTest::newRow("folder link leading out") << QStringList{"gps_files/d>outside"} << "d/x.txt" << true
                                             << QString() << QByteArray();
    QTest::newRow("folder link leading out, deeper")
        << QStringList{"gps_files/d>outside"} << "d/e/x.txt" << true << QString() << QByteArray();
    QTest::newRow("dangling folder link") << QStringList{"gps_files/d>nowhere"} << "d/x.txt" << true
                                          << QString() << QByteArray();
    QTest::newRow("folder link staying inside") << QStringList{"gps_files/real/", "gps_files/d>gps_files/real"}
                                                << "d/x.txt" << true << "gps_files/real/x.txt" << QByteArray("NEW");
    // A link at the final name is replaced by a regular file rather than written through, so
    // outside/t.txt still holds "keep".
    QTest::newRow("file link at the final name") << QStringList{"gps_files/x.txt>outside/t.txt"} << "x.txt"
                                                 << true << "gps_files/x.txt" << QByteArray("NEW");
    QTest::newRow("folder link at the final name") << QStringList{"gps_files/x>outside"} << "x" << true
                                                   << "gps_files/x" << QByteArray("NEW");
    // A folder at the final name, or a file where a folder is needed, is refused.
    QTest::newRow("final name is a folder") << QStringList{"gps_files/x/"} << "x" << true << QString()
                                            << QByteArray();
    QTest::newRow("a file on the way") << QStringList{"gps_files/f=file"} << "f/x.txt" << true << QString()
                                       << QByteArray();
}

void TestGpsCore::fileSink()
{
    QFETCH(QStringList, planted);
    QFETCH(QString, name);
    QFETCH(bool, commit);
    QFETCH(QString, stored);
    QFETCH(QByteArray, content);
    // Each row starts from fresh gps_files and outside folders. outside/t.txt holds "keep", which
    // must survive every row.
    QDir(QStringLiteral("gps_files")).removeRecursively();
    QDir(QStringLiteral("outside")).removeRecursively();
    QDir().mkpath(QStringLiteral("gps_files"));
    QDir().mkpath(QStringLiteral("outside"));
    writeFile(QStringLiteral("outside/t.txt"), "keep");
    for (const QString &p : planted) {
        if (p.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(p));
        else if (p.contains(QLatin1Char('>')))
            QVERIFY(QFile::link(QDir::current().absoluteFilePath(p.section(QLatin1Char('>'), 1)),
                                p.section(QLatin1Char('>'), 0, 0)));
        else
            writeFile(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1).toUtf8());
    }

    {
        // The sink lives only in this block, so its destructor runs before the checks below.
        // Without commit, the old file stays, as the "unfinished" row shows.
        GpsFileSink sink(gpsFileTarget(name));
        QCOMPARE(sink.isOpen(), !stored.isEmpty());
        // Written even when the sink did not open; the checks below then require that nothing was
        // stored.
        sink.write("NEW", 3);
        if (commit)
            QCOMPARE(sink.commit(), !stored.isEmpty());
    }
    if (!stored.isEmpty()) {
        // After a commit, the stored name is a plain file even where a link stood before.
        QVERIFY(!QFileInfo(stored).isSymLink() || !commit);
        QCOMPARE(readFile(stored), content);
    }
    // Outside stays as it was; no temporary file is left anywhere.
    QDir out(QStringLiteral("outside"));
    QCOMPARE(out.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"t.txt"});
    QCOMPARE(readFile(QStringLiteral("outside/t.txt")), QByteArray("keep"));
    QDirIterator it(QStringLiteral("gps_files"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY2(!it.next().contains(QLatin1String("/.gps_")), qPrintable(it.filePath()));
}

void TestGpsCore::fileLength_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<qint64>("length");
    // Only plain decimal digits are read. A sign, a blank, text or an empty field gives -1.
    // Leading zeros are fine. Too many digits clamp to the largest qint64 rather than being
    // refused.
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("number") << "1234" << qint64(1234);
    QTest::newRow("big") << "16777217" << qint64(16777217);
    QTest::newRow("negative") << "-1" << qint64(-1);
    QTest::newRow("text") << "ten" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("blank") << " 5" << qint64(-1);
    QTest::newRow("leading zeros") << "00000000000000000000005" << qint64(5);
    QTest::newRow("too many digits") << "123456789012345678901234" << std::numeric_limits<qint64>::max();
}

void TestGpsCore::fileLength()
{
    QFETCH(QString, field);
    QFETCH(qint64, length);
    QCOMPARE(gpsFileLength(field), length);
}

void TestGpsCore::imageFrame()
{
    const QByteArray frame = gpsImageFrame("abc");
    // The three payload bytes sit between a fixed head and tail. Bytes 3..6 hold the payload
    // length as four little-endian bytes, here 03 00 00 00.
    QCOMPARE(frame, QByteArray::fromHex("2402FD03000000616263FD02"));
    const QByteArray big = gpsImageFrame(QByteArray(320 * 240 * 2, '\x55'));
    QCOMPARE(big.size(), 7 + 320 * 240 * 2 + 2);
    // 320*240*2 = 153600 = 0x25800, stored little-endian as 00 58 02 00. The frame size is 7 head
    // bytes plus the payload plus 2 tail bytes.
    QCOMPARE(big.mid(3, 4), QByteArray::fromHex("00580200"));
}

void TestGpsCore::rgb565Packing()
{
    QImage img(3, 2, QImage::Format_ARGB32);
    // Pixels are packed row by row, two bytes each, low byte first, so red F800 is written 00 F8.
    // Alpha is ignored: the fully transparent pixel still packs as 0000, and 0x80123456 packs from
    // its colour alone.
    const QRgb colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x00000000, 0x80123456};
    for (int i = 0; i < 6; ++i)
        img.setPixel(i % 3, i / 3, colours[i]);
    // red F800, green 07E0, blue 001F, white FFFF, black 0000;
    // 0x123456: (0x12>>3)<<11 | (0x34>>2)<<5 | (0x56>>3) = 0x11AA.
    QCOMPARE(gpsRgb565(img), QByteArray::fromHex("00F8E0071F00FFFF0000AA11"));
}

void TestGpsCore::cropAroundCentre()
{
    QImage page(600, 400, QImage::Format_ARGB32_Premultiplied);
    // Each pixel encodes its own coordinates, so any output pixel can be traced back to where it
    // was taken.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            page.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x >> 8) | ((y >> 8) << 4)));
    QImage logo(108, 30, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    logo.setPixel(0, 29, qRgb(1, 2, 3));
    const QImage out = gpsCropMap(page, 320, 240, logo);
    QCOMPARE(out.size(), QSize(320, 240));
    QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
    // The crop starts half the size difference minus one in from the corner: (600-320)/2-1 = 139
    // and (400-240)/2-1 = 79.
    QCOMPARE(out.pixel(0, 0), page.pixel(139, 79));
    QCOMPARE(out.pixel(319, 0), page.pixel(458, 79));
    QCOMPARE(out.pixel(200, 100), page.pixel(339, 179));
    // The logo is at the bottom left; its transparent parts show the map.
    QCOMPARE(out.pixel(0, 239), qRgb(1, 2, 3));
    // The 108x30 logo covers the bottom-left corner. At its transparent (1,29) the map shows
    // through: row 239+79 = 318, column 1+139 = 140.
    QCOMPARE(out.pixel(1, 239), page.pixel(140, 318));
}

void TestGpsCore::cropLargerThanPage()
{
    QImage page(100, 50, QImage::Format_ARGB32_Premultiplied);
    page.fill(qRgb(10, 20, 30));
    QImage logo(108, 30, QImage::Format_ARGB32);
    logo.fill(qRgb(200, 0, 0));
    const QImage out = gpsCropMap(page, 320, 240, logo);
    QCOMPARE(out.size(), QSize(320, 240));
    QCOMPARE(qAlpha(out.pixel(0, 0)), 0);             // outside the page
    // The same rule with a smaller page puts the page at (111, 96): (100-320)/2-1 = -111 and
    // (50-240)/2-1 = -96. Output outside it is fully transparent.
    QCOMPARE(out.pixel(111, 96), qRgb(10, 20, 30));    // page at ((100-320)/2-1, (50-240)/2-1)
    QCOMPARE(out.pixel(5, 230), qRgb(200, 0, 0));      // logo at (0, 210)
    // Row 205 is above the logo, whose top is at 240-30 = 210, and below the page, which ends at
    // row 145, so the pixel is transparent.
    QCOMPARE(qAlpha(out.pixel(5, 205)), 0);
    // Nothing rendered at all still gives the requested size.
    QCOMPARE(gpsCropMap(QImage(), 64, 48, logo).size(), QSize(64, 48));
}

void TestGpsCore::displayText()
{
    // Hex mode writes each byte as two upper-case digits and a space, NUL included. Text mode
    // turns the two high bytes into one character and ends at the NUL, so the B is never shown.
    const QByteArray bytes("A\xC4\xE3\0B", 5);
    QCOMPARE(gpsDisplayText(bytes, true), QStringLiteral("41 C4 E3 00 42 "));
    QCOMPARE(gpsDisplayText(bytes, false), QStringLiteral("A你"));
}

void TestGpsCore::viewKeepsNewestCharacters()
{
    // The same paragraphs into a bounded view and into one without a bound.
    QTextEdit edit, whole;
    // Each paragraph is "pNNN:" plus 995 x's plus a line end, so 100 of them go far beyond
    // GpsViewMaxChars. The reference view gets a third argument of INT_MAX/2, so it keeps
    // everything to compare against.
    for (int i = 0; i < 100; ++i) {
        const QString header = i % 10 == 0 ? QStringLiteral("<font color=\"Blue \">[h%1]</font>").arg(i)
                                           : QString();
        const QString text = QStringLiteral("p%1:").arg(i, 3, 10, QLatin1Char('0'))
                             + QString(995, QLatin1Char('x')) + QStringLiteral("\r\n");
        gpsViewNewParagraph(&edit, header);
        gpsViewAppendText(&edit, text);
        gpsViewTrim(&edit);
        gpsViewNewParagraph(&whole, header);
        gpsViewAppendText(&whole, text, std::numeric_limits<int>::max() / 2);
    }
    const QString text = edit.toPlainText();
    // Trimming keeps exactly the newest GpsViewMaxChars characters, even when that means cutting
    // inside the oldest kept paragraph.
    QCOMPARE(text.size(), GpsViewMaxChars);
    QCOMPARE(text, whole.toPlainText().right(GpsViewMaxChars));
    QVERIFY(text.contains(QStringLiteral("p099:")));
    // "\r\n" is one line end; no HTML leaks into the text.
    QVERIFY(!text.contains(QStringLiteral("\n\n\n")));
    QVERIFY(!text.contains(QStringLiteral("font")));
    // Headers keep their colour.
    QTextBlock b = edit.document()->begin();
    bool sawHeader = false;
    for (; b.isValid(); b = b.next()) {
        if (b.text().startsWith(QLatin1String("[h"))) {
            sawHeader = true;
            // Headers that survive the trim still show in the blue they were given as HTML, while
            // their tags do not appear in the text.
            QCOMPARE(b.begin().fragment().charFormat().foreground().color(), QColor(Qt::blue));
        }
    }
    QVERIFY(sawHeader);
}

void TestGpsCore::viewCutsOneHugeParagraph_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");   // the view's whole text afterwards

    // Digits 0–9 repeat up to 40000 characters, so any cut point shows up in the text. longLine is
    // 31000 of them.
    QString pattern;
    for (int i = 0; pattern.size() < 40000; ++i)
        pattern += QString::number(i % 10);
    const QString longLine = pattern.left(31000);
    // A single paragraph with no line end is still cut to its newest characters, and its markup
    // stays literal text.
    QTest::newRow("without line end")
        << QString() << QStringLiteral("<b>&amp;") + pattern + QStringLiteral("END")
        << (QStringLiteral("<b>&amp;") + pattern + QStringLiteral("END")).right(GpsViewMaxChars);
    // "\r\n" is stored as one "\n". The older line falls out of the view entirely.
    QTest::newRow("line end after it")
        << QStringLiteral("older line\r\n") << longLine + QStringLiteral("\r\n")
        << (longLine + QStringLiteral("\n")).right(GpsViewMaxChars);
    // "older\n" (6) plus GpsViewMaxChars-4 digits plus "\n" is 3 over the bound, so "old" is cut
    // and the view starts with "er\n".
    QTest::newRow("just below the bound")
        << QStringLiteral("older\r\n") << pattern.left(GpsViewMaxChars - 4) + QStringLiteral("\r\n")
        << (QStringLiteral("older\n") + pattern.left(GpsViewMaxChars - 4) + QStringLiteral("\n"))
               .right(GpsViewMaxChars);
    QTest::newRow("markup stays text")
        << QString() << QStringLiteral("<b>&amp;%2</b>") << QStringLiteral("<b>&amp;%2</b>");
}

void TestGpsCore::viewCutsOneHugeParagraph()
{
    QFETCH(QString, before);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QTextEdit edit;
    if (!before.isEmpty()) {
        gpsViewNewParagraph(&edit);
        gpsViewAppendText(&edit, before);
    }
    gpsViewNewParagraph(&edit);
    gpsViewAppendText(&edit, line);
    gpsViewTrim(&edit);
    // Sizes are compared first, so a failure reports two lengths before the very long texts.
    QCOMPARE(edit.toPlainText().size(), expected.size());
    QCOMPARE(edit.toPlainText(), expected);
}

void TestGpsCore::providerSettings_data()
{
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("conv");
    QTest::addColumn<bool>("used");
    // A valid key is 24 characters. Any refused setting makes the whole result empty: a short key,
    // a quote in the key or URL, an API URL with a path, or a scheme other than http or https.
    const QString key = QStringLiteral("abcdefghijklmnopqrstuvwx");
    QTest::newRow("all set") << "http://api.example.net" << key << "https://dev.example.net:8080/" << true;
    QTest::newRow("none") << "" << "" << "" << false;
    QTest::newRow("no key") << "http://api.example.net" << "" << "http://dev.example.net" << false;
    QTest::newRow("short key") << "http://api.example.net" << key.left(23) << "http://dev.example.net" << false;
    QTest::newRow("key with quote") << "http://api.example.net" << key.left(23) + "\"" << "http://dev.example.net" << false;
    QTest::newRow("url with path") << "http://api.example.net/x" << key << "http://dev.example.net" << false;
    QTest::newRow("url with quote") << "http://a\"b" << key << "http://dev.example.net" << false;
    QTest::newRow("other scheme") << "ftp://api.example.net" << key << "http://dev.example.net" << false;
}

void TestGpsCore::providerSettings()
{
    QFETCH(QString, api);
    QFETCH(QString, key);
    QFETCH(QString, conv);
    QFETCH(bool, used);
    // The settings are read from the environment when gpsProviderScripts runs. They are unset
    // before any check, so a failing row leaves none of them for later tests.
    qputenv("MAP_API_URL", api.toUtf8());
    qputenv("MAP_API_KEY", key.toUtf8());
    qputenv("MAP_CONVERTER_URL", conv.toUtf8());
    const QString scripts = gpsProviderScripts();
    qunsetenv("MAP_API_URL");
    qunsetenv("MAP_API_KEY");
    qunsetenv("MAP_CONVERTER_URL");
    QCOMPARE(!scripts.isEmpty(), used);
    if (used) {
        // The key goes into an HTML attribute, so the query separators appear as "&amp;".
        QVERIFY(scripts.contains(QStringLiteral("src=\"http://api.example.net/api?v=1.3&amp;ak=")
                                 + key + QStringLiteral("&amp;services=true\"")));
        // The converter URL keeps its port, and its trailing slash is not doubled before the
        // script path.
        QVERIFY(scripts.contains(
            QStringLiteral("src=\"https://dev.example.net:8080/map/jsdemo/demo/convertor.js\"")));
    }
}

PD_TEST_MAIN(TestGpsCore)
#include "test_gpscore.moc"
