/*
 * Drives the main window through its buttons against a local HTTP test server, then checks the log
 * text, the files stored and the requests made. Each test gets fresh random serial halves, a
 * temporary disk holding an information page, and a firmware folder under TEST_BIN_DIR named after
 * those halves. Environment variables point the program at the server and at a fake volume list.
 * DialogAnswers records message boxes and supplies queued answers. Because the server is shared
 * across tests, each test counts only the requests made after its own start.
 */
#include "testmain.h"
#include "dialoganswers.h"
#include "httpserver.h"
#include "testfiles.h"

#include "download.h"
#include "exittail.h"
#include "mainwindow.h"
#include "program.h"
#include "selfupdate.h"
#include "ui_mainwindow.h"
#include "urlopener.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Random halves give each test its own firmware folder name. The characters are all ones the page
// parser accepts.
QString randomPart(int length)
{
    static const char chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
    QString s;
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof chars) - 1)]);
    return s;
}

// The log text after the given entries were appended one by one.
QString logOf(const QStringList &entries)
{
    // Builds the expected text with the same widget the window logs to, so paragraph joining and
    // the leading "\n" of each entry match exactly.
    QPlainTextEdit edit;
    for (const QString &e : entries)
        edit.appendPlainText(e);
    return edit.toPlainText();
}

// Log entries expected after a scan that finds no candidate disk (notFound) and after a successful
// copy (copied).
const QString notFound = QStringLiteral("\n识别不到KX下载盘，请检查是否插入模块，并进入更新固件模式。");
const QString copied = QStringLiteral("\n复制成功。请断开BOOT引脚，并重新拔插USB上电复位，执行新的固件。");

// HTTP server that holds the requests for some paths until released, so a
// reply can be made to arrive after a later request.
class HoldServer : public QObject
{
public:
    // Listens on a free localhost port. Bodies are served by path, requests for paths in `held`
    // wait in `waiting`, and `requested` records every path in arrival order.
    QTcpServer tcp;
    QHash<QString, QByteArray> bodies;
    QSet<QString> held;
    // QPointer turns to null if a waiting socket is deleted, which release checks before
    // answering.
    QList<QPair<QString, QPointer<QTcpSocket>>> waiting;
    QStringList requested;

    bool start()
    {
        connect(&tcp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = tcp.nextPendingConnection()) {
                // Sockets are parented to the server, so they are freed with it.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
            }
        });
        return tcp.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(tcp.serverPort()); }

    void onRead(QTcpSocket *s)
    {
        // Bytes are collected per socket until the blank line that ends the request head.
        QByteArray &buf = pending[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        // The path is the second space-separated token of the request line, as in "GET /path
        // HTTP/1.1".
        const QString path = QString::fromLatin1(buf.split(' ').value(1));
        buf.clear();
        requested << path;
        if (held.contains(path))
            waiting.append({path, s});
        else
            answer(s, bodies.value(path));
    }
    // The reply is always 200 with an exact Content-Length, and then the connection closes.
    static void answer(QTcpSocket *s, const QByteArray &body)
    {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    // Answers the held requests for the path, the n-th with bodies[n].
    int release(const QString &path, const QList<QByteArray> &answers)
    {
        // Removing the path from `held` first means any later request for it is answered at once.
        held.remove(path);
        int n = 0;
        // n counts every waiting request for the path in arrival order, including ones whose
        // socket is gone, so the n-th request always gets answers[n], or an empty body if answers
        // runs short.
        for (const auto &w : waiting) {
            if (w.first == path && w.second && w.second->state() == QAbstractSocket::ConnectedState)
                answer(w.second, answers.value(n));
            if (w.first == path)
                ++n;
        }
        return n;
    }

private:
    // Holds each socket's partial request until its head is complete.
    QHash<QTcpSocket *, QByteArray> pending;
};

} // namespace

class TestFlashkit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titleAndForm();
    void scanDownloadsAndCopies();
    void failedDownloadSkipped_data();
    void failedDownloadSkipped();
    void codedImages_data();
    void codedImages();
    void allImagesPresent();
    void noDiskFound();
    void folderNotCreatable();
    void copyChoices_data();
    void copyChoices();
    void diskGoneAfterScan();
    void openFolder();
    void rescanWhileDownloading();
    void selfUpdateFetchesNewerFiles();

private:
    QString snText() const { return sn1 + QLatin1Char(' ') + sn2; }
    QString firmwareDir() const
    {
        return QStringLiteral(TEST_BIN_DIR "/app/app_") + sn1 + QLatin1Char('_') + sn2;
    }
    QString dapServerPath() const
    {
        return QStringLiteral("/Nimbo/FW/dap/dap_%1_%2.bin").arg(sn1, sn2);
    }
    void makeDisk();
    void serveImages();
    QStringList scanLog() const;
    void scanAndWait(MainWindow &w);

    // Started once for the whole run. Tests override its paths, and serveImages puts the defaults
    // back.
    HttpTestServer server;
    // Created in init and deleted in cleanup, so each test starts with a fresh disk.
    QTemporaryDir *disk = nullptr;
    QString sn1, sn2;
};

void TestFlashkit::initTestCase()
{
    QVERIFY(server.start());
    // Set once: the self-update check fetches its config from this server, which is why tests drop
    // updata.cfg from their request lists.
    qputenv("MAKER_UPDATE_URL", server.baseUrl().toUtf8());
}

void TestFlashkit::init()
{
    // Reset before every test because rescanWhileDownloading points it at its own server.
    qputenv("MAKER_FIRMWARE_URL", server.baseUrl().toUtf8());
    // Cleared so selfUpdateFetchesNewerFiles can wait for it to become non-empty.
    batScript.clear();
    sn1 = randomPart(24);
    sn2 = randomPart(12);
    disk = new QTemporaryDir;
    makeDisk();
    serveImages();
}

void TestFlashkit::cleanup()
{
    QDir(firmwareDir()).removeRecursively();
    // Covers folderNotCreatable, which places a file where the folder should be.
    QFile::remove(firmwareDir()); // a file standing in the folder's place
    delete disk;
    disk = nullptr;
}

void TestFlashkit::makeDisk()
{
    // A 64 KiB disk with its information page, beside a large one.
    QByteArray page = "<html><head><meta charset=\"gb2312\"></head><body>KX<!--  SN:"
                      + (sn1 + ' ' + sn2).toLatin1() + " --></body></html>";
    // Padding to 250 bytes keeps the page within the accepted 181 to 299 byte range.
    page += QByteArray(250 - page.size(), ' ');
    QVERIFY(writeFileBytes(disk->filePath(QStringLiteral("说明文档.HTM")), page));
    // The root, at 500 GB, is listed first and is never a candidate. The 64 KiB disk is the one
    // the scan must find.
    qputenv("FLASHKIT_VOLUMES", ("/=500000000000;" + disk->path() + "=65536").toUtf8());
}

void TestFlashkit::serveImages()
{
    server.serve(dapServerPath(), "DAP-IMAGE");
    server.serve(QStringLiteral("/Nimbo/FW/ttl/usb2ttl.bin"), "TTL-IMAGE");
    server.serve(QStringLiteral("/Nimbo/FW/osc/osc.bin"), "OSC-IMAGE");
}

// The two entries logged by a successful scan: the disk folder and the serial number.
QStringList TestFlashkit::scanLog() const
{
    return {QStringLiteral("\nKX下载盘所在目录:%1盘").arg(disk->path()),
            QStringLiteral("\nSN码为：") + snText()};
}

void TestFlashkit::scanAndWait(MainWindow &w)
{
    w.form()->check_pushButton->click();
    // The download button appears only when the scan, including its downloads, is over. The 20 s
    // limit bounds the wait.
    QTRY_VERIFY_WITH_TIMEOUT(w.form()->down_pushButton->isVisibleTo(&w), 20000);
}

void TestFlashkit::titleAndForm()
{
    QCOMPARE(programTitle(flashkitProgram), QStringLiteral("flashkitV1.0"));
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    // Checks the fixed size and modality. The download and open buttons stay hidden until a scan
    // succeeds.
    QCOMPARE(w.size(), QSize(650, 454));
    QCOMPARE(w.windowModality(), Qt::WindowModal);
    QVERIFY(!ui->down_pushButton->isVisibleTo(&w));
    QVERIFY(!ui->opensn_pushButton->isVisibleTo(&w));
    QVERIFY(ui->check_pushButton->isVisibleTo(&w));
    QCOMPARE(ui->check_pushButton->text(), QStringLiteral("扫描"));
    QCOMPARE(ui->down_pushButton->text(), QStringLiteral("下载"));
    QCOMPARE(ui->opensn_pushButton->text(), QStringLiteral("打开目录"));
    QCOMPARE(ui->groupBox->title(), QStringLiteral("使用需知"));
    QVERIFY(ui->plainTextEdit->isReadOnly());
    QVERIFY(ui->plainTextEdit->toPlainText().isEmpty());
    const QList<QRadioButton *> radios = {ui->dap_radioButton, ui->usb2ttl_radioButton,
                                          ui->adc2usb_radioButton};
    for (QRadioButton *r : radios)
        QVERIFY(!r->isChecked());
    // One parent: choosing one unchecks the other.
    ui->dap_radioButton->click();
    ui->adc2usb_radioButton->click();
    QVERIFY(!ui->dap_radioButton->isChecked());
}

void TestFlashkit::scanDownloadsAndCopies()
{
    DialogAnswers answers;
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    // The server is shared, so only requests after this count are checked.
    const int before = server.requestedPaths().size();
    scanAndWait(w);

    QCOMPARE(ui->plainTextEdit->toPlainText(), logOf(scanLog()));
    QVERIFY(ui->opensn_pushButton->isVisibleTo(&w));
    QStringList fetched = server.requestedPaths().mid(before);
    fetched.removeAll(QStringLiteral("/Nimbo/FW/exe/updata.cfg"));
    QCOMPARE(fetched, (QStringList{dapServerPath(), "/Nimbo/FW/ttl/usb2ttl.bin",
                                   "/Nimbo/FW/osc/osc.bin"}));
    QCOMPARE(readFileBytes(firmwareDir() + "/dap.bin"), QByteArray("DAP-IMAGE"));
    QCOMPARE(readFileBytes(firmwareDir() + "/usb2ttl.bin"), QByteArray("TTL-IMAGE"));
    QCOMPARE(readFileBytes(firmwareDir() + "/osc.bin"), QByteArray("OSC-IMAGE"));

    // The usb2ttl radio copies usb2ttl.bin to 1.bin on the disk, and no dialog is shown because no
    // 1.bin exists yet.
    ui->usb2ttl_radioButton->click();
    ui->down_pushButton->click();
    QCOMPARE(readFileBytes(disk->filePath("1.bin")), QByteArray("TTL-IMAGE"));
    QCOMPARE(ui->plainTextEdit->toPlainText(), logOf(scanLog() << copied));
    QVERIFY(answers.boxes.isEmpty());

    // A second scan finds everything present and fetches nothing.
    const int after = server.requestedPaths().size();
    ui->check_pushButton->click();
    // Compared right after the click: with every image present, the scan asks the server for
    // nothing.
    QCOMPARE(server.requestedPaths().size(), after);
}

void TestFlashkit::failedDownloadSkipped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The 302 points at the osc image, so following it would wrongly store osc's body as
    // usb2ttl.bin.
    QTest::newRow("404") << "serve" << 404 << QByteArray("missing");
    QTest::newRow("302 not followed") << "serve" << 302 << QByteArray("moved");
    QTest::newRow("empty body") << "serve" << 200 << QByteArray();

    // Cut-off, unframed, unbounded and stalled transfers store nothing.
    const QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    // Without a length, neither a reset nor an orderly close proves the body is complete, so
    // neither is stored.
    QTest::newRow("no length, reset after 100 bytes")
        << "reset" << 200 << head + "\r\n" + QByteArray(100, 'T');
    QTest::newRow("no length, orderly close")
        << "raw" << 200 << head + "\r\n" + QByteArray(100, 'T');
    QTest::newRow("chunked, garbage size line")
        << "raw" << 200
        << head + "Transfer-Encoding: chunked\r\n\r\n5\r\nTTL-I\r\nzz\r\n" + QByteArray(100, 'T');
    // The peer closes after 100 of the 1000 bytes it promised.
    QTest::newRow("length larger than the body")
        << "raw" << 200 << head + "Content-Length: 1000\r\n\r\n" + QByteArray(100, 'T');
    QTest::newRow("endless body") << "stream" << 200 << QByteArray();
    QTest::newRow("stalled transfer") << "stall" << 200 << QByteArray();
}

void TestFlashkit::failedDownloadSkipped()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const QString ttl = QStringLiteral("/Nimbo/FW/ttl/usb2ttl.bin");
    if (kind == "serve")
        server.serve(ttl, body, status, "text/plain",
                     {{"Location", (server.baseUrl() + "/Nimbo/FW/osc/osc.bin").toUtf8()}});
    else if (kind == "raw" || kind == "reset")
        server.serveRaw(ttl, body, kind == "reset");
    else if (kind == "stream")
        server.serveStream(ttl, -1, false);
    else
        server.stall(ttl);
    // A 300 ms timeout ends the stalled row quickly. The default is restored at the end for later
    // tests.
    Download::setTransferTimeout(kind == "stall" ? 300 : 30000);
    DialogAnswers answers;
    MainWindow w;
    scanAndWait(w);
    QVERIFY(w.form()->opensn_pushButton->isVisibleTo(&w));
    QCOMPARE(readFileBytes(firmwareDir() + "/dap.bin"), QByteArray("DAP-IMAGE"));
    QVERIFY(!QFile::exists(firmwareDir() + "/usb2ttl.bin"));
    QCOMPARE(readFileBytes(firmwareDir() + "/osc.bin"), QByteArray("OSC-IMAGE"));
    // Listing hidden files too shows the failed transfer left no partial or temporary file behind.
    QCOMPARE(QDir(firmwareDir()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"dap.bin", "osc.bin"}));
    Download::setTransferTimeout(30000);
    // Puts the usb2ttl body back after the row's override.
    serveImages();
}

// Coded images are stored whole once their stream is decoded to the end;
// an image with bytes after its stream is not stored at all, never cut.
void TestFlashkit::codedImages_data()
{
    QTest::addColumn<QByteArray>("coded");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("stored"); // empty: no file

    const QByteArray a(1000, 'A'), b(1000, 'B');
    const QByteArray gzA = HttpTestServer::encodeBody(a, "gzip");
    // Six rows of zero-filled images, each 64 or 128 bytes past 64 KiB or 128 KiB, in each coding.
    for (const char *format : {"bare", "zlib", "gzip"})
        for (const int size : {65600, 131200}) {
            const QByteArray image(size, '\0');
            QTest::addRow("%s, %d bytes", format, size)
                << HttpTestServer::encodeBody(image, format)
                << HttpTestServer::encodingOf(format) << image;
        }
    // Concatenated gzip members are expected to decode to both payloads joined.
    QTest::newRow("two gzip members")
        << gzA + HttpTestServer::encodeBody(b, "gzip") << QByteArray("gzip") << a + b;
    QTest::newRow("gzip member then garbage")
        << gzA + "garbage" << QByteArray("gzip") << QByteArray();
    // A zlib stream is served under the "deflate" encoding, and trailing bytes after its end
    // reject the whole image.
    QTest::newRow("zlib stream then more bytes")
        << HttpTestServer::encodeBody(a, "zlib") + "more" << QByteArray("deflate") << QByteArray();
}

void TestFlashkit::codedImages()
{
    QFETCH(QByteArray, coded);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, stored);
    server.serveCoded(QStringLiteral("/Nimbo/FW/ttl/usb2ttl.bin"), coded, encoding);
    DialogAnswers answers;
    MainWindow w;
    scanAndWait(w);
    QCOMPARE(readFileBytes(firmwareDir() + "/dap.bin"), QByteArray("DAP-IMAGE"));
    QCOMPARE(readFileBytes(firmwareDir() + "/osc.bin"), QByteArray("OSC-IMAGE"));
    if (stored.isEmpty())
        QVERIFY(!QFile::exists(firmwareDir() + "/usb2ttl.bin"));
    else
        QCOMPARE(readFileBytes(firmwareDir() + "/usb2ttl.bin"), stored);
    // Two files when the coded image is refused, three when it is stored.
    QCOMPARE(QDir(firmwareDir()).entryList(QDir::Files | QDir::Hidden).size(),
             stored.isEmpty() ? 2 : 3);
}

void TestFlashkit::allImagesPresent()
{
    QVERIFY(QDir().mkpath(firmwareDir()));
    for (const char *name : {"/dap.bin", "/usb2ttl.bin", "/osc.bin"})
        QVERIFY(writeFileBytes(firmwareDir() + name, "LOCAL"));
    DialogAnswers answers;
    MainWindow w;
    const int before = server.requestedPaths().size();
    // No wait is needed: with every image present, the buttons show as soon as the click returns.
    w.form()->check_pushButton->click();
    QVERIFY(w.form()->down_pushButton->isVisibleTo(&w));
    QVERIFY(w.form()->opensn_pushButton->isVisibleTo(&w));
    // The 200 ms pause gives a stray request time to reach the server before the list is checked.
    QTest::qWait(200);
    QStringList fetched = server.requestedPaths().mid(before);
    fetched.removeAll(QStringLiteral("/Nimbo/FW/exe/updata.cfg"));
    QCOMPARE(fetched, QStringList());
    QCOMPARE(readFileBytes(firmwareDir() + "/dap.bin"), QByteArray("LOCAL"));
}

void TestFlashkit::noDiskFound()
{
    DialogAnswers answers;
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    scanAndWait(w);

    // The disk grows past 100 KiB: not a candidate any more.
    qputenv("FLASHKIT_VOLUMES", (disk->path() + "=104448").toUtf8());
    ui->check_pushButton->click();
    QCOMPARE(ui->plainTextEdit->toPlainText(), logOf(scanLog() << notFound));

    // Copying needs a known disk; nothing is written.
    ui->dap_radioButton->click();
    ui->down_pushButton->click();
    QVERIFY(!QFile::exists(disk->filePath("1.bin")));
    QVERIFY(!QFile::exists(QStringLiteral("/1.bin")));
    // With the disk lost, the copy target becomes "/", so the failure line names "/", and then the
    // not-found entry is logged again. Neither the disk nor the root gets a 1.bin.
    QCOMPARE(ui->plainTextEdit->toPlainText(),
             logOf(scanLog() << notFound << "\n复制" + firmwareDir() + "/dap.bin到/失败。"
                             << notFound));

    // After the failed rescan, the serial number is no longer known, so opening the folder only
    // logs a message.
    ui->opensn_pushButton->click();
    QVERIFY(ui->plainTextEdit->toPlainText().endsWith(
        QStringLiteral("\n无法读取KX下载盘的SN码。请联网，并点击扫描按钮。")));
}

void TestFlashkit::folderNotCreatable()
{
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_BIN_DIR "/app")));
    // A regular file at the folder's path makes creating the folder fail.
    QVERIFY(writeFileBytes(firmwareDir(), "a file in the folder's place"));
    DialogAnswers answers;
    MainWindow w;
    const int before = server.requestedPaths().size();
    w.form()->check_pushButton->click();
    // This is checked right after the click: the scan reports the folder it could not create and
    // then the not-found entry, without waiting for any download.
    QCOMPARE(w.form()->plainTextEdit->toPlainText(),
             logOf(scanLog() << QStringLiteral("\n无法创建此目录：%1，请自行创建后，重新扫描。")
                                    .arg(firmwareDir())
                             << notFound));
    QVERIFY(!w.form()->opensn_pushButton->isVisibleTo(&w));
    QVERIFY(!w.form()->down_pushButton->isVisibleTo(&w));
    // The pause leaves room for any fetch to show up. None is expected, because the scan stops
    // before downloading.
    QTest::qWait(200);
    QStringList fetched = server.requestedPaths().mid(before);
    fetched.removeAll(QStringLiteral("/Nimbo/FW/exe/updata.cfg"));
    QCOMPARE(fetched, QStringList());
}

void TestFlashkit::copyChoices_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleteSource");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QStringList>("lines"); // SRC stands for the source path

    // SRC and DISK are replaced with the real paths in copyChoices. "<missing>" is what
    // readFileBytes is expected to give when no 1.bin exists.
    const QString failed = QStringLiteral("\n复制SRC到DISK/失败。");
    QTest::newRow("no type chosen") << "" << false << 0 << false << QByteArray("<missing>")
                                    << QStringList{"\n请选择下载类型。"};
    QTest::newRow("dap") << "dap" << false << 0 << false << QByteArray("DAP-IMAGE")
                         << QStringList{copied};
    QTest::newRow("osc") << "osc" << false << 0 << false << QByteArray("OSC-IMAGE")
                         << QStringList{copied};
    QTest::newRow("replace: yes") << "dap" << true << int(QMessageBox::Yes) << false
                                  << QByteArray("DAP-IMAGE") << QStringList{copied};
    // Refusing the replace keeps "OLD" on the disk and logs a copy failure.
    QTest::newRow("replace: no") << "dap" << true << int(QMessageBox::No) << false
                                 << QByteArray("OLD") << QStringList{failed};
    QTest::newRow("source missing") << "dap" << false << 0 << true << QByteArray("<missing>")
                                    << QStringList{failed, "\nSRC不存在。"};
}

void TestFlashkit::copyChoices()
{
    QFETCH(QString, radio);
    QFETCH(bool, oldFile);
    QFETCH(int, answer);
    QFETCH(bool, deleteSource);
    QFETCH(QByteArray, onDisk);
    QFETCH(QStringList, lines);

    DialogAnswers answers;
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    scanAndWait(w);
    if (oldFile)
        QVERIFY(writeFileBytes(disk->filePath("1.bin"), "OLD"));
    // The "osc" row clicks the adc2usb radio, whose source is osc.bin. Every other row uses
    // dap.bin.
    const QString source = firmwareDir() + (radio == "osc" ? "/osc.bin" : "/dap.bin");
    if (deleteSource)
        QVERIFY(QFile::remove(source));
    if (radio == "dap")
        ui->dap_radioButton->click();
    else if (radio == "osc")
        ui->adc2usb_radioButton->click();
    // An answer is queued only when an old 1.bin exists, because the replace box is shown only
    // then.
    if (oldFile)
        answers.queueBoxAnswer(answer);

    ui->down_pushButton->click();
    QCOMPARE(readFileBytes(disk->filePath("1.bin")), onDisk);
    for (QString &l : lines)
        l.replace("SRC", source).replace("DISK", disk->path());
    QCOMPARE(ui->plainTextEdit->toPlainText(), logOf(scanLog() + lines));
    QCOMPARE(answers.boxes.size(), oldFile ? 1 : 0);
    if (oldFile) {
        const Dialogs::Box &b = answers.boxes.at(0);
        QCOMPARE(b.title, QStringLiteral("提示"));
        QCOMPARE(b.text, QStringLiteral("文件已经存在，是否替换？"));
        QCOMPARE(b.standard, QMessageBox::Yes | QMessageBox::No);
        // The replace box is expected to have no parent widget.
        QVERIFY(b.parent == nullptr);
    }
}

void TestFlashkit::diskGoneAfterScan()
{
    DialogAnswers answers;
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    scanAndWait(w);
    // The disk is no longer mounted; its mount point stays an empty folder.
    qputenv("FLASHKIT_VOLUMES", "/=500000000000");
    ui->dap_radioButton->click();
    // The mount point folder still exists, but the volume list no longer has it. The copy still
    // fails and logs that the disk path does not exist.
    ui->down_pushButton->click();
    QVERIFY(!QFile::exists(disk->filePath("1.bin")));
    QCOMPARE(ui->plainTextEdit->toPlainText(),
             logOf(scanLog() << "\n复制" + firmwareDir() + "/dap.bin到" + disk->path() + "/失败。"
                             << "\n" + disk->path() + "不存在。"));
}

void TestFlashkit::openFolder()
{
    QList<QUrl> opened;
    // The handler records URLs instead of opening them and reports success.
    UrlOpener::setHandler([&](const QUrl &u) {
        opened << u;
        return true;
    });
    DialogAnswers answers;
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    scanAndWait(w);
    ui->opensn_pushButton->click();
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(firmwareDir())});

    // Once the folder is gone, no URL is opened and a log line is written instead.
    QVERIFY(QDir(firmwareDir()).removeRecursively());
    ui->opensn_pushButton->click();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(ui->plainTextEdit->toPlainText(),
             logOf(scanLog() << "\n" + firmwareDir() + "不存在。请联网，并点击扫描按钮。"));
    // The handler is reset so later tests use the default opener.
    UrlOpener::setHandler(nullptr);
}

void TestFlashkit::rescanWhileDownloading()
{
    HoldServer hold;
    QVERIFY(hold.start());
    qputenv("MAKER_FIRMWARE_URL", hold.base().toUtf8());
    hold.bodies = {{dapServerPath(), "DAP-IMAGE"},
                   {"/Nimbo/FW/ttl/usb2ttl.bin", "TTL-IMAGE"},
                   {"/Nimbo/FW/osc/osc.bin", "OSC-IMAGE"}};
    // Holding the dap image keeps the first scan waiting on its first request.
    hold.held << dapServerPath();

    DialogAnswers answers;
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    ui->check_pushButton->click();
    // Only one request arrives, so the images are fetched one after another and the scan stops at
    // the held dap.
    QTRY_COMPARE_WITH_TIMEOUT(hold.requested.size(), 1, 20000);
    ui->check_pushButton->click();
    // The second scan sends its own request for dap while the first is still waiting.
    QTRY_COMPARE_WITH_TIMEOUT(hold.requested.size(), 2, 20000);

    // The first scan's reply arrives first, then the second's: each image
    // still ends up in its own file.
    QCOMPARE(hold.release(dapServerPath(), {"STALE", "DAP-IMAGE"}), 2);
    QTRY_VERIFY_WITH_TIMEOUT(ui->down_pushButton->isVisibleTo(&w), 20000);
    // The pause lets any late write from the stale reply land before the files are checked.
    QTest::qWait(200);
    QCOMPARE(readFileBytes(firmwareDir() + "/dap.bin"), QByteArray("DAP-IMAGE"));
    QCOMPARE(readFileBytes(firmwareDir() + "/usb2ttl.bin"), QByteArray("TTL-IMAGE"));
    QCOMPARE(readFileBytes(firmwareDir() + "/osc.bin"), QByteArray("OSC-IMAGE"));
    // Exactly three files means the stale reply left no extra or temporary file.
    QCOMPARE(QDir(firmwareDir()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TestFlashkit::selfUpdateFetchesNewerFiles()
{
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    // Updated files land in the current folder, so a temporary folder is used and the old one
    // restored at the end.
    QDir::setCurrent(work.path());
    server.serve(QStringLiteral("/Nimbo/FW/exe/updata.cfg"),
                 "100,main.exe,2\r\n100,qwt.dll,1,qwt.dll\r\n101,qwt.dll,1,qwt.dll\r\n");
    server.serve(QStringLiteral("/Nimbo/FW/exe/qwt.dll"), "NEWDLL");
    {
        DialogAnswers answers;
        MainWindow w;
        // The self-update runs when the window is created, with no click, and ends by filling
        // batScript.
        QTRY_VERIFY_WITH_TIMEOUT(!batScript.isEmpty(), 20000);
    }
    const QStringList files = QDir().entryList(QDir::Files);
    // Only one file is fetched: the new qwt.dll body, stored under a name of its own.
    QCOMPARE(files.size(), 1);
    QCOMPARE(readFileBytes(files.at(0)), QByteArray("NEWDLL"));
    // The script uses CRLF lines: it deletes any old qwt.dll, copies the fetched file over it, and
    // then deletes the fetched file.
    QCOMPARE(batScript, QStringLiteral("\r\nif exist \"qwt.dll\" (del \"qwt.dll\" )\r\nCOPY /y "
                                       "\"%1\" \"qwt.dll\"\r\ndel \"%1\"\r\n")
                            .arg(files.at(0)));
    // Serving a 404 for the config stops later tests' windows from updating.
    server.serve(QStringLiteral("/Nimbo/FW/exe/updata.cfg"), "", 404);
    batScript.clear();
    QDir::setCurrent(previous);
}

PD_TEST_MAIN(TestFlashkit)
#include "test_flashkit.moc"
