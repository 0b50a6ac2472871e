/*
 * Checks that CImage fetches a picture over HTTP from a local test server and decodes it. Each row
 * serves one body with a status code. The test waits until the server has seen exactly one
 * request, then either waits for the fetcher to finish or confirms that it stays unfinished. It
 * then compares whether the image is null, its size and, where a row gives one, its pixels.
 */
#include "testmain.h"
#include "httpserver.h"

#include "gps/cimage.h"

#include <QBuffer>

class TestCImage : public QObject
{
    Q_OBJECT

private slots:
    void fetch_data();
    void fetch();
};

void TestCImage::fetch_data()
{
    // A 7x5 fill with one red pixel at (3, 2) makes a pixel-exact PNG comparison meaningful. JPG
    // is lossy, so that row checks only the size.
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    picture.setPixel(3, 2, qRgb(255, 0, 0));
    QByteArray png, jpg;
    QBuffer b1(&png), b2(&jpg);
    b1.open(QIODevice::WriteOnly);
    picture.save(&b1, "PNG");
    b2.open(QIODevice::WriteOnly);
    picture.save(&b2, "JPG");

    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QSize>("size");   // invalid: no picture
    QTest::addColumn<QImage>("exact"); // compared when not null

    // Size stays invalid for rows where no picture should result; the test then expects a null
    // image.
    QTest::newRow("png") << 200 << png << true << QSize(7, 5) << picture;
    QTest::newRow("jpg, format from the data") << 200 << jpg << true << QSize(7, 5) << QImage();
    QTest::newRow("not a picture") << 200 << QByteArray("<html>") << true << QSize() << QImage();
    // A valid PNG body behind a 404 must leave the fetcher unfinished with a null image, so the
    // body must not be decoded on an error status.
    QTest::newRow("404") << 404 << png << false << QSize() << QImage();
}

void TestCImage::fetch()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, finished);
    QFETCH(QSize, size);
    QFETCH(QImage, exact);

    HttpTestServer server;
    QVERIFY(server.start());
    server.serve("/map.dat", body, status, "application/octet-stream");
    CImage fetcher(QUrl(server.baseUrl() + "/map.dat"));
    QVERIFY(!fetcher.isFinished());
    QVERIFY(fetcher.toImage().isNull());
    // Waiting for the request first means the 404 row's "not finished" check comes after the reply
    // could have arrived.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestedPaths().size(), 1, 20000);
    if (finished) {
        QTRY_VERIFY_WITH_TIMEOUT(fetcher.isFinished(), 20000);
    } else {
        // This gives the 404 reply 300 ms to be processed before asserting that the fetcher still
        // has not finished.
        QTest::qWait(300);
        QVERIFY(!fetcher.isFinished());
    }
    const QImage got = fetcher.toImage();
    QCOMPARE(got.isNull(), !size.isValid());
    if (size.isValid())
        QCOMPARE(got.size(), size);
    // The decoded image is converted to the expected picture's RGB32 format before the pixel
    // comparison.
    if (!exact.isNull())
        QCOMPARE(got.convertToFormat(QImage::Format_RGB32), exact);
}

PD_TEST_MAIN(TestCImage)
#include "test_cimage.moc"
