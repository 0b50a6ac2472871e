/*
 * Exercises the download-disk scan helpers without a window or a network. Synthetic information
 * pages are built in memory and run through the page parser, which must find the serial number
 * after the marker, split it into its two halves, and accept or reject it. The tests then cover
 * the size filter on volumes, the walk over a volume list, reading the page file from a temporary
 * folder, parsing the volume list text, building the firmware download queue, and storing and
 * copying an image file.
 */
#include "testmain.h"

#include "diskscan.h"
#include "firmware.h"
#include "textcodec.h"
#include "volumes.h"
#include "testfiles.h"

#include <sys/stat.h>

namespace {

// The two halves of a valid serial number: 24 and 12 characters, with no blank, slash, dot or
// percent sign in either.
const QByteArray part1 = "0123456789ABCDEFabcdefXY";
const QByteArray part2 = "ZZ0011223344";

// An information page of `size` bytes with `sn` after the marker at `at`.
QByteArray page(int size, int at, const QByteArray &sn,
                const QByteArray &marker = "<!--  SN:")
{
    // Builds `at` filler bytes, then the marker, the number and " -->", then pads with 'x' and
    // cuts to `size`. For example, page(250, 100, sn) has 100 bytes of 'h', a 9-byte marker, a
    // 37-byte number and 4 closing bytes, which makes 150, plus 100 bytes of 'x'.
    QByteArray p(at, 'h');
    p += marker + sn + " -->";
    if (p.size() < size)
        p += QByteArray(size - p.size(), 'x');
    return p.left(size);
}

} // namespace

class TestDiskScan : public QObject
{
    Q_OBJECT

private slots:
    void infoPage_data();
    void infoPage();
    void candidateSize_data();
    void candidateSize();
    void findDisk();
    void pageFile_data();
    void pageFile();
    void volumeList_data();
    void volumeList();
    void queue();
    void storeAndCopy();
};

// Accepted pages are 181 to 299 bytes long, and the marker must start after byte 0. The rows
// change one thing at a time from a valid 250-byte page, so each rejection traces back to that one
// change.
void TestDiskScan::infoPage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");

    const QByteArray sn = part1 + ' ' + part2;
    QTest::newRow("250 bytes") << page(250, 100, sn) << true;
    QTest::newRow("181 bytes") << page(181, 100, sn) << true;
    QTest::newRow("299 bytes") << page(299, 100, sn) << true;
    QTest::newRow("180 bytes") << page(180, 100, sn) << false;
    QTest::newRow("300 bytes") << page(300, 100, sn) << false;
    QTest::newRow("marker at byte 1") << page(200, 1, sn) << true;
    QTest::newRow("marker at byte 0") << page(200, 0, sn) << false;
    // The marker sits at byte 0, and a second copy is written over the padding at byte 150. The
    // page is still expected to be rejected.
    QTest::newRow("marker at byte 0, another later")
        << page(250, 0, sn).replace(150, 9, "<!--  SN:") << false;
    QTest::newRow("no marker") << QByteArray(250, 'x') << false;
    QTest::newRow("one blank in the marker") << page(250, 100, sn, "<!-- SN:") << false;
    // page(100, 10, sn).left(49) keeps 10 filler bytes, the 9-byte marker and only 30 of the 37
    // number characters. The 200 prepended bytes bring the size to 249, which is inside the size
    // range, so only the cut number causes the rejection.
    QTest::newRow("page ends inside the number")
        << page(100, 10, sn).left(10 + 9 + 30).prepend(QByteArray(200, 'p')) << false;
    // 200 + 9 + 37 = 246 bytes with no closing " -->", so the page is accepted without a closing
    // comment.
    QTest::newRow("page ends right after the number")
        << QByteArray(200, 'p') + "<!--  SN:" + sn << true;
    QTest::newRow("NUL ends the number") << page(250, 100, sn + '\0' + "XYZ") << true;
    // The NUL leaves only 6 characters in the short half, so the 12-character rule fails even
    // though the total length is still 37.
    QTest::newRow("NUL inside the number")
        << page(250, 100, part1 + ' ' + part2.left(6) + '\0' + part2.mid(7)) << false;
    // These three rows keep the total near 37 but break the exact 24/12 split or the single blank
    // between the halves.
    QTest::newRow("two blanks") << page(250, 100, part1 + "  " + part2.left(11)) << false;
    QTest::newRow("23 and 13") << page(250, 100, part1.left(23) + ' ' + part2 + 'Q') << false;
    QTest::newRow("25 and 11") << page(250, 100, part1 + "Q " + part2.left(11)) << false;
    QTest::newRow("slash in the long half")
        << page(250, 100, QByteArray(part1).replace(5, 1, "/") + ' ' + part2) << false;
    QTest::newRow("dot dot in the short half")
        << page(250, 100, part1 + ' ' + QByteArray(part2).replace(0, 2, "..")) << false;
    QTest::newRow("percent in the short half")
        << page(250, 100, part1 + ' ' + QByteArray(part2).replace(3, 1, "%")) << false;
    // The long half is made of non-ASCII text encoded through toGb instead of plain characters,
    // and it is expected to be rejected.
    QTest::newRow("Chinese letters")
        << page(250, 100, toGb(QStringLiteral("中文中文中文中文中文中文中文中文中文中文中文中文"))
                              + ' ' + part2)
        << false;
}

void TestDiskScan::infoPage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    const InfoPage p = readInfoPage(bytes);
    QCOMPARE(p.accepted, accepted);
    // Fields are compared only for accepted pages. Because the NUL row also yields exactly part2,
    // the number is shown to stop at the NUL.
    if (accepted) {
        QCOMPARE(p.part1, QString::fromLatin1(part1));
        QCOMPARE(p.part2, QString::fromLatin1(part2));
        QCOMPARE(p.snText, QString::fromLatin1(part1 + ' ' + part2));
    }
}

// A candidate holds at least 1 KiB and less than 101 KiB. Both the upper bound, 100 KiB + 1023,
// and the lower bound, 1024, are accepted.
void TestDiskScan::candidateSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("candidate");
    QTest::newRow("0") << qint64(0) << false;
    QTest::newRow("1023 bytes") << qint64(1023) << false;
    QTest::newRow("1 KiB") << qint64(1024) << true;
    QTest::newRow("64 KiB") << qint64(64 * 1024) << true;
    QTest::newRow("100 KiB and 1023 bytes") << qint64(100 * 1024 + 1023) << true;
    QTest::newRow("101 KiB") << qint64(101 * 1024) << false;
    QTest::newRow("2 TiB") << (qint64(2) << 40) << false;
    QTest::newRow("2 TiB + 64 KiB") << (qint64(2) << 40) + 64 * 1024 << false;
}

void TestDiskScan::candidateSize()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, candidate);
    QCOMPARE(isCandidateSize(bytes), candidate);
}

void TestDiskScan::findDisk()
{
    const QByteArray good = page(250, 100, part1 + ' ' + part2);
    const QByteArray bad = page(180, 100, part1 + ' ' + part2);
    QHash<QString, QByteArray> pages = {
        {"C:\\", good}, {"D:\\", bad}, {"E:\\", good}, {"F:\\", good}};
    QStringList read;
    auto reader = [&](const QString &root) {
        read << root;
        return pages.value(root);
    };

    // The large drive is never read; the small one with a bad page is passed
    // over; the first good one wins and no later one is looked at.
    DiskScan s = findDownloadDisk({{"C:\\", qint64(500) << 30}, {"D:\\", 64 * 1024},
                                   {"E:\\", 64 * 1024}, {"F:\\", 64 * 1024}},
                                  reader);
    // The index counts every listed volume, including the large C drive that is never read, so E
    // is at index 2.
    QCOMPARE(s.index, 2);
    QCOMPARE(s.root, QStringLiteral("E:\\"));
    // F is never read, which shows the walk stops at the first accepted page.
    QCOMPARE(read, (QStringList{"D:\\", "E:\\"}));
    // A drive root reduces to its letter, while a POSIX mount point comes back unchanged.
    QCOMPARE(diskLabel(s.root), QStringLiteral("E"));
    QCOMPARE(diskLabel(QStringLiteral("/media/kx")), QStringLiteral("/media/kx"));

    read.clear();
    // C is skipped for its zero size and D for its bad page, so no disk is found: index -1 and an
    // empty root.
    s = findDownloadDisk({{"C:\\", 0}, {"D:\\", 64 * 1024}}, reader);
    QCOMPARE(s.index, -1);
    QVERIFY(s.root.isEmpty());
}

// The page is read only from a regular file of at most a page's size;
// devices and FIFOs are not read (and not waited on).
void TestDiskScan::pageFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray good = page(250, 100, part1 + ' ' + part2);
    QTest::newRow("regular page") << "file:250" << good;
    QTest::newRow("largest page") << "file:299" << page(299, 100, part1 + ' ' + part2);
    QTest::newRow("one byte too large") << "file:300" << QByteArray();
    QTest::newRow("link to a regular page") << "link:page" << good;
    QTest::newRow("link to /dev/zero") << "link:/dev/zero" << QByteArray();
    QTest::newRow("link to /dev/null") << "link:/dev/null" << QByteArray();
    QTest::newRow("FIFO without writer") << "fifo" << QByteArray();
    QTest::newRow("directory") << "dir" << QByteArray();
    QTest::newRow("missing") << "none" << QByteArray();
}

void TestDiskScan::pageFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // `path` is where readInfoPageFile looks for the page. `target` is a separate valid page that
    // the link case points to.
    const QString path = infoPagePath(root.path());
    const QString target = root.filePath("page.htm");
    QVERIFY(writeFileBytes(target, page(250, 100, part1 + ' ' + part2)));
    if (kind.startsWith("file:")) {
        const int size = kind.mid(5).toInt();
        QVERIFY(writeFileBytes(path, page(size, 100, part1 + ' ' + part2)));
    } else if (kind == "link:page") {
        QVERIFY(QFile::link(target, path));
    } else if (kind.startsWith("link:")) {
        // kind.mid(5) is the link target, so these rows make the page name a link to a device.
        QVERIFY(QFile::link(kind.mid(5), path));
    } else if (kind == "fifo") {
        // A FIFO with no writer would block a plain open, so this row checks that reading neither
        // waits nor returns data.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "dir") {
        QVERIFY(QDir().mkpath(path));
    }
    // Every case that is not a regular page of 181 to 299 bytes must yield an empty array.
    QCOMPARE(readInfoPageFile(root.path()), expected);
}

// The text is a list of "root=bytes" pairs separated by semicolons.
void TestDiskScan::volumeList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QList<qint64>>("sizes");

    QTest::newRow("two") << "/mnt/a=65536;/mnt/b=1" << QStringList{"/mnt/a", "/mnt/b"}
                         << QList<qint64>{65536, 1};
    QTest::newRow("empty pairs skipped") << ";;/a=2;" << QStringList{"/a"} << QList<qint64>{2};
    // This row drops a pair with no '=', a non-number, a negative size and an empty root. Only
    // "/d=8" survives.
    QTest::newRow("malformed skipped")
        << "/a;/b=x;/c=-5;=7;/d=8" << QStringList{"/d"} << QList<qint64>{8};
    // Only the last '=' separates the size, so the root keeps its own '='.
    QTest::newRow("equals sign in the root") << "/m/x=y=9" << QStringList{"/m/x=y"}
                                             << QList<qint64>{9};
    // The size is 2^41 bytes (2 TiB), so parsing must keep a 64-bit value.
    QTest::newRow("large") << "/big=2199023255552" << QStringList{"/big"}
                           << QList<qint64>{qint64(2) << 40};
}

void TestDiskScan::volumeList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, roots);
    QFETCH(QList<qint64>, sizes);
    const QList<Volume> list = parseVolumeList(text);
    QStringList gotRoots;
    QList<qint64> gotSizes;
    for (const Volume &v : list) {
        gotRoots << v.root;
        gotSizes << v.totalBytes;
    }
    QCOMPARE(gotRoots, roots);
    QCOMPARE(gotSizes, sizes);
}

void TestDiskScan::queue()
{
    const QString dir = firmwareDirFor("/opt/fk", "P1", "P2");
    QCOMPARE(dir, QStringLiteral("/opt/fk/app/app_P1_P2"));
    QSet<QString> present;
    auto exists = [&](const QString &p) { return present.contains(p); };
    // The queue is a flat list of URL/destination pairs in the fixed order dap, usb2ttl, osc. Any
    // image whose destination already exists is left out.
    QCOMPARE(firmwareQueue("https://fw.example", dir, "P1", "P2", exists),
             (QStringList{"https://fw.example/Nimbo/FW/dap/dap_P1_P2.bin", dir + "/dap.bin",
                          "https://fw.example/Nimbo/FW/ttl/usb2ttl.bin", dir + "/usb2ttl.bin",
                          "https://fw.example/Nimbo/FW/osc/osc.bin", dir + "/osc.bin"}));
    present = {dir + "/dap.bin", dir + "/osc.bin"};
    QCOMPARE(firmwareQueue("https://fw.example", dir, "P1", "P2", exists),
             (QStringList{"https://fw.example/Nimbo/FW/ttl/usb2ttl.bin", dir + "/usb2ttl.bin"}));
    present << dir + "/usb2ttl.bin";
    QVERIFY(firmwareQueue("https://fw.example", dir, "P1", "P2", exists).isEmpty());
}

void TestDiskScan::storeAndCopy()
{
    QTemporaryDir d;
    const QString path = d.filePath("img.bin");
    // Only a 200 status with a non-empty body is stored. The three rejections leave no file
    // behind.
    QVERIFY(!storeFirmware(path, 404, "x"));
    QVERIFY(!storeFirmware(path, 302, "x"));
    QVERIFY(!storeFirmware(path, 200, QByteArray()));
    QVERIFY(!QFile::exists(path));
    // A missing parent folder is not created, so the store fails.
    QVERIFY(!storeFirmware(d.filePath("missing/img.bin"), 200, "x"));
    QVERIFY(storeFirmware(path, 200, "IMAGE"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("IMAGE"));
    f.close();
    // Listing hidden files too shows that a successful store leaves no temporary file beside the
    // image.
    QCOMPARE(QDir(d.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"img.bin"});

    // The copy never replaces, and a failed one leaves nothing behind.
    QVERIFY(copyToDisk(path, d.filePath("1.bin")));
    // The destination already exists, so the copy refuses and the earlier copy stays as it was.
    QVERIFY(!copyToDisk(path, d.filePath("1.bin")));
    QVERIFY(!copyToDisk(d.filePath("none.bin"), d.filePath("2.bin")));
    QVERIFY(!QFile::exists(d.filePath("2.bin")));
    QFile c(d.filePath("1.bin"));
    QVERIFY(c.open(QIODevice::ReadOnly));
    QCOMPARE(c.readAll(), QByteArray("IMAGE"));
}

PD_TEST_MAIN(TestDiskScan)
#include "test_diskscan.moc"
