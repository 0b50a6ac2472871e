// The smart-car tab's cases that bound a time: a picture stream that must
// keep the window live, and CSV imports that must be refused at once.
#include "testmain.h"
#include "car_window.h"
#include "messagecatcher.h"
#include "smartcar/carcore.h"
#include "test_car_flood.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/stat.h>

class TestCarTimed : public QObject, private CarWindow
{
    Q_OBJECT
private slots:
    void init() { resetWindow(); }
    void cleanup() { dropWindow(); }

    void cameraFloodKeepsWindowLive();
    void csvImportRefusesOtherFiles_data();
    void csvImportRefusesOtherFiles();

private:
    QTemporaryDir dir;
};

void TestCarTimed::cameraFloodKeepsWindowLive()
{
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    showCarTab(0);
    openPort();
    checkCameraFlood(pty.masterFd());
}

void TestCarTimed::csvImportRefusesOtherFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("folder") << "folder";
}

// Only regular files are read: a FIFO without a writer, a device or a folder
// named *.csv is refused at once and the oscilloscope keeps its content.
void TestCarTimed::csvImportRefusesOtherFiles()
{
    QFETCH(QString, kind);
    PtyPair pty;
    QVERIFY(pty.open());
    start(pty);
    const QString good = dir.filePath(QStringLiteral("good.csv"));
    QVERIFY(writeFileBytes(good, "1,3\nspeed,1,2,3"));
    answers->queueFile(good);
    ui->car_ware_in->click();
    QwtPlotCurve *curve = curvesOf(ui->car_scope).first();
    QCOMPARE(curve->dataSize(), size_t(3));

    const QString path = dir.filePath(kind + QStringLiteral(".csv"));
    QFile::remove(path);
    QDir(path).removeRecursively();
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else
        QVERIFY(QDir().mkpath(path));
    MessageCatcher caught;
    answers->queueFile(path);
    QElapsedTimer t;
    t.start();
    ui->car_ware_in->click();
    QVERIFY2(t.elapsed() < boundMs(2000), qPrintable(QString::number(t.elapsed())));
    QVERIFY(caught.messages.contains(QStringLiteral("FileRead 打开文件失败")));
    QCOMPARE(answers->boxes.size(), 1);
    QCOMPARE(answers->boxes[0].title, QStringLiteral("错误"));
    QCOMPARE(answers->boxes[0].text, QStringLiteral("文件为空！"));
    QCOMPARE(curve->dataSize(), size_t(3));
    QCOMPARE(ui->car_wave1->text(), QStringLiteral("speed"));
    QCOMPARE(ui->car_ware_type->currentIndex(), 2);
}
PD_TEST_MAIN(TestCarTimed)
#include "test_car_timed.moc"
