// The GSM tab's views under load, on a shown window fed by a fake modem: a
// backlog taken in after the window was busy, an unbroken payload streamed
// for seconds, and a long text through the UCS2 converter. The window must
// keep running its event loop; views keep the received bytes as they are.
#include "testmain.h"
#include "test_gsm_window.h"

#include "gsm/gsmcore.h"
#include "textcodec.h"
#include "uihelpers.h"

#include <QTemporaryDir>
#include <QThread>

namespace {

// Longest stalls allowed (see boundMs). Drawing a whole backlog, or laying
// out an unbroken payload with word wrap, froze the window for seconds.
constexpr double kBacklogBoundMs = 1200;
// Allowed longest stall while a paced stream arrives. Each of the three bounds is passed through
// boundMs before it is compared with StallProbe::longestBusyMs.
constexpr double kStreamBoundMs = 200;
constexpr double kConversionBoundMs = 500;

} // namespace

// Each test gets a fresh GsmWindow from init and loses it in cleanup. The one QTemporaryDir lives
// for the whole run, and the backlog rows write their log files into it.
class TestGsmViews : public QObject
{
    Q_OBJECT
private slots:
    // Removes soft_cfg.bin from the working directory before each window is built, so no test
    // starts from a file an earlier one left.
    void init();
    void cleanup();

    void wrapAndUndo();
    void backlogAfterBusySpell_data();
    void backlogAfterBusySpell();
    void unbrokenStream_data();
    void unbrokenStream();
    void longUcs2Conversion();

private:
    // Opens the fake modem's port through GsmWindow::open, brings the GSM tab to the front and
    // waits for the window to be exposed. It returns false if the port did not open or the window
    // never appeared.
    bool openShown(FakeModem &modem);

    std::unique_ptr<GsmWindow> g;
    QTemporaryDir dir;
};

void TestGsmViews::init()
{
    QFile::remove(QStringLiteral("soft_cfg.bin"));
    g.reset(new GsmWindow);
}

void TestGsmViews::cleanup()
{
    // Resetting g runs ~GsmWindow, which destroys the main window and unsets PROBEDESK_EXTRA_PORTS
    // before the next init.
    g.reset();
}

bool TestGsmViews::openShown(FakeModem &modem)
{
    if (!g->open(modem))
        return false;
    g->ui->tabWidget_main->setCurrentWidget(g->ui->gsm_tab);
    g->w->show();
    return QTest::qWaitForWindowExposed(g->w.get());
}

void TestGsmViews::wrapAndUndo()
{
    // No port is listed, so this only checks how the views are configured.
    QVERIFY(g->start({}));
    Ui::MainWindow *ui = g->ui;
    // The receive and transmit views are the two fed by traffic. WrapAnywhere lets an unbroken
    // payload wrap without word layout, and with undo off, appended text builds no history.
    for (QTextEdit *fed : {static_cast<QTextEdit *>(ui->gsm_recvEdit),
                           static_cast<QTextEdit *>(ui->gsm_txEdit)}) {
        QCOMPARE(fed->wordWrapMode(), QTextOption::WrapAnywhere);
        QVERIFY(!fed->document()->isUndoRedoEnabled());
    }
    QCOMPARE(ui->gsm_chtextEdit->wordWrapMode(), QTextOption::WrapAnywhere);
    QCOMPARE(ui->gsm_ucs2textEdit->wordWrapMode(), QTextOption::WrapAnywhere);
    QCOMPARE(ui->gsm_stringEdit->wordWrapMode(), QTextOption::WrapAnywhere);
}

void TestGsmViews::backlogAfterBusySpell_data()
{
    // One row fills the hex view and one fills the GB text view, so both receive paths are tested.
    QTest::addColumn<bool>("hex");
    QTest::newRow("text") << false;
    QTest::newRow("hex") << true;
}

void TestGsmViews::backlogAfterBusySpell()
{
    QFETCH(bool, hex);
    QByteArray data;
    if (hex) {
        // gsmAllBytes is the 256 byte values once, and 16 MiB / 256 = 65536 copies gives exactly
        // 16 MiB.
        data = gsmAllBytes().repeated(16 * 1024 * 1024 / 256);
    } else {
        QString block;
        // Each of the 1000 lines mixes a zero-padded six-digit number, ASCII, Chinese and a
        // surrogate pair, so the decoder meets multi-byte characters all through the backlog.
        for (int i = 0; i < 1000; ++i)
            block += QStringLiteral("%1 中文数据 GSM \U0001F600 line\n").arg(i, 6, 10, QLatin1Char('0'));
        const QByteArray gb = toGb(block);
        // Integer division keeps whole blocks only, so the text data is just under 16 MiB and no
        // character is cut.
        data = gb.repeated(16 * 1024 * 1024 / gb.size());
    }
    // The marker has no line end, so the tail check below sees it as the very last characters.
    data += "last line END";

    FakeModem modem;
    QVERIFY(modem.open());
    QVERIFY(openShown(modem));
    Ui::MainWindow *ui = g->ui;
    // Each data row gets its own log file, text.log or hex.log, in the temporary directory.
    const QString path = dir.filePath(QLatin1String(QTest::currentDataTag()) + ".log");
    ui->gsm_fileEdit->setText(path);
    ui->gsm_file_ck->setChecked(true);
    ui->gsm_recvHex_ck->setChecked(hex);

    // The window is busy while everything arrives.
    modem.send(data);
    QElapsedTimer busy;
    busy.start();
    // The GUI thread sleeps here instead of running its event loop, so nothing is read until the
    // modem reports everything sent (20 s at most).
    while (!modem.sent() && busy.elapsed() < 20000)
        QThread::msleep(20);
    QVERIFY(modem.sent());
    // Waits a little longer while the window is still not served, so the whole backlog is waiting
    // when the event loop resumes.
    QThread::msleep(300);

    // The probe starts only after the busy spell, so it measures the stalls caused by draining the
    // backlog.
    StallProbe probe;
    probe.start();
    // In hex the view ends with the dump of the last four bytes, three characters per byte, for
    // example "xx xx xx xx " with 12 characters.
    const QString end = hex ? hex_dump(data.right(4)) : QStringLiteral("END");
    QVERIFY(gsmRunUntil([&] { return gsmViewTail(ui->gsm_recvEdit, end.size()) == end; },
                        15000));
    // Running the loop 200 ms more lets any stall from the last drawing show up in the probe.
    gsmRunUntil([] { return false; }, 200);
    const double worst = probe.longestBusyMs();
    qInfo("after the busy spell: %s", probe.summary().constData());
    QVERIFY2(worst < boundMs(kBacklogBoundMs), probe.summary().constData());

    // File logging is switched off before the file is read back, and the file must match the
    // received bytes exactly.
    ui->gsm_file_ck->setChecked(false);
    QVERIFY(gsmFileContent(path) == data);

    // The view holds the newest text, as received.
    const QString shown = ui->gsm_recvEdit->toPlainText();
    QVERIFY(shown.size() >= GsmViewBounds().addChars / 2);
    // Each byte takes three characters in hex. For example, 300 shown characters give 300/3+1 =
    // 101 bytes, whose 303-character dump is cut to its last 300 characters so that any partial
    // leading byte is dropped.
    if (hex)
        QCOMPARE(shown, hex_dump(data.right(shown.size() / 3 + 1)).right(shown.size()));
    else
        QVERIFY(fromGb(data).endsWith(shown));
}

void TestGsmViews::unbrokenStream_data()
{
    // The rate is in bytes per second: 11520 B/s matches 115200 baud at ten bits per byte.
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("seconds");
    QTest::newRow("115200 baud") << 11520 << 6;
    QTest::newRow("175 KB/s") << 175000 << 4;
}

void TestGsmViews::unbrokenStream()
{
    QFETCH(int, rate);
    QFETCH(int, seconds);
    // Hex digits without blank or line end, as a server's payload comes.
    const QByteArray data =
        QByteArray("0123456789ABCDEF").repeated(rate * seconds / 16) + "END";

    FakeModem modem;
    QVERIFY(modem.open());
    QVERIFY(openShown(modem));
    Ui::MainWindow *ui = g->ui;
    StallProbe probe;
    probe.start();
    modem.sendPaced(data, rate);
    // The timeout is the stream's own duration plus 10 s.
    QVERIFY(gsmRunUntil(
        [&] { return gsmViewTail(ui->gsm_recvEdit, 3) == QLatin1String("END"); },
        seconds * 1000 + 10000));
    const double worst = probe.longestBusyMs();
    qInfo("%s", probe.summary().constData());
    QVERIFY2(worst < boundMs(kStreamBoundMs), probe.summary().constData());

    QCOMPARE(ui->gsm_recvEdit->wordWrapMode(), QTextOption::WrapAnywhere);
    const QString shown = ui->gsm_recvEdit->toPlainText();
    // The stream has no line break, so it is one paragraph, and the view must never hold more than
    // the paragraph bound.
    QVERIFY(shown.size() <= GsmViewBounds().paragraph);
    // The view must keep at least half the paragraph bound, or all the data if the data is
    // shorter.
    QVERIFY(shown.size() >= qMin(data.size(), GsmViewBounds().paragraph / 2));
    QVERIFY(QString::fromLatin1(data).endsWith(shown));
}

void TestGsmViews::longUcs2Conversion()
{
    // No port is needed, because the converter works on text typed into the window.
    QVERIFY(g->start({}));
    Ui::MainWindow *ui = g->ui;
    ui->tabWidget_main->setCurrentWidget(ui->gsm_tab);
    ui->tabWidget_3->setCurrentWidget(ui->tab_8);
    g->w->show();
    QVERIFY(QTest::qWaitForWindowExposed(g->w.get()));
    QString text;
    // The 17-character pattern is repeated until it reaches at least 100000 characters, then the
    // text is cut to exactly 100000.
    while (text.size() < 100000)
        text += QStringLiteral("汉字转UCS2abcxyz0123");
    text.truncate(100000);
    ui->gsm_chtextEdit->setPlainText(text);
    // Lets the window lay out the input before the probe starts, so only the conversion is
    // measured.
    gsmRunUntil([] { return false; }, 300);

    StallProbe probe;
    probe.start();
    ui->gsm_ch2ucs2Button->click();
    gsmRunUntil([] { return false; }, 300);
    const double worst = probe.longestBusyMs();
    qInfo("%s", probe.summary().constData());
    QVERIFY2(worst < boundMs(kConversionBoundMs), probe.summary().constData());
    // The output view must hold the upper-case UCS2 hex of the whole input.
    QCOMPARE(ui->gsm_ucs2textEdit->toPlainText(), gsmUcs2Hex(text, true));
}

PD_TEST_MAIN(TestGsmViews)
#include "test_gsm_views.moc"
