// Serial terminal throughput: a long patterned stream through a pty into the
// open terminal with capture on. Reports the sustained rate, whether the
// capture file is byte-exact, the longest event-loop stall while the stream
// runs, the same for bursts of 64 KiB every 60 ms in hex form, the time of a
// full refresh of a 1 MiB buffer as text and as hex, and of the redisplay of
// a 1 MiB buffer as hex when the port is closed.
//
//   bench_probedesk_serial [MiB to stream, default 64] [seconds of bursts, default 20]
#include "dialoganswers.h"
#include "mainwindow.h"
#include "ptypair.h"
#include "ui_mainwindow.h"
#include "uart/uartcore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

char patternByte(qint64 i)
{
    return char((i * 31 + (i >> 9)) & 0xff);
}
const int kPatternPeriod = 256 * 512;
const int kFeedBlock = 64 * 1024;

qint64 receivedCount(MainWindow *w, Ui::MainWindow *ui)
{
    QMetaObject::invokeMethod(w, "com_scan");
    static const QRegularExpression re(QStringLiteral("共接收(\\d+)字节"));
    return re.match(ui->uart_recvgroup->title()).captured(1).toLongLong();
}

// A full refresh follows refreshes of the buffer's tail in the same form.
double refreshMs(Ui::MainWindow *ui, const QByteArray &bytes, bool hex)
{
    uartShowBytes(ui->uart_recvEdit, bytes.right(UartTailBytes), hex);
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    uartShowBytes(ui->uart_recvEdit, bytes, hex);
    QApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

// Whether the file holds exactly the first `total` bytes of the pattern.
bool captureExact(const QString &path, qint64 total)
{
    QFile f(path);
    bool exact = f.open(QIODevice::ReadOnly) && f.size() == total;
    for (qint64 pos = 0; exact && pos < total;) {
        const QByteArray chunk = f.read(1 << 20);
        if (chunk.isEmpty())
            return false;
        for (int i = 0; i < chunk.size(); ++i)
            if (chunk[i] != patternByte(pos + i))
                return false;
        pos += chunk.size();
    }
    return exact;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 total = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 64) * 1024 * 1024;

    QTemporaryDir work;
    QDir::setCurrent(work.path());
    DialogAnswers answers;
    PtyPair pty;
    if (!pty.open()) {
        fprintf(stderr, "no pty\n");
        return 1;
    }
    qputenv("PROBEDESK_EXTRA_PORTS", pty.slavePath().toLocal8Bit());
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    w.show();
    const QString capture = work.filePath(QStringLiteral("capture.bin"));
    ui->uart_fileEdit->setText(capture);
    ui->uart_file_ck->setChecked(true);
    ui->uart_portBox->setCurrentIndex(ui->uart_portBox->findText(pty.slavePath()));
    ui->uart_OpenCloseButton->click();
    if (!ui->uart_file_ck->isChecked() || ui->uart_OpenCloseButton->text() != QStringLiteral("关闭串口")) {
        fprintf(stderr, "set-up failed\n");
        return 1;
    }

    const int fd = pty.masterFd();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // The pattern repeats every kPatternPeriod bytes; the feeder writes
    // straight from one period and the block after it.
    QByteArray pattern(kPatternPeriod + kFeedBlock, '\0');
    for (int i = 0; i < pattern.size(); ++i)
        pattern[i] = patternByte(i);
    // The far end writes whenever the pty has room, as a device would.
    qint64 fed = 0;
    QSocketNotifier feeder(fd, QSocketNotifier::Write);
    feeder.setEnabled(false);
    QObject::connect(&feeder, &QSocketNotifier::activated, [&] {
        while (fed < total) {
            const int n = int(qMin<qint64>(kFeedBlock, total - fed));
            const ssize_t done =
                ::write(fd, pattern.constData() + fed % kPatternPeriod, size_t(n));
            if (done <= 0)
                break;
            fed += done;
        }
        if (fed >= total)
            feeder.setEnabled(false);
    });

    qint64 maxGapNs = 0;
    QElapsedTimer gapClock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        maxGapNs = qMax(maxGapNs, gapClock.nsecsElapsed());
        gapClock.restart();
    });

    QElapsedTimer clock;
    clock.start();
    gapClock.start();
    feeder.setEnabled(true);
    ticker.start(1);
    qint64 got = 0;
    QTimer monitor;
    // The count is read from the window's statistics, which needs a port
    // scan: only once all is fed, and then often, so that the stream's end is
    // seen before the full refresh that follows it.
    QObject::connect(&monitor, &QTimer::timeout, [&] {
        if (clock.elapsed() > 600000)
            app.quit();
        if (fed < total)
            return;
        got = receivedCount(&w, ui);
        if (got >= total)
            app.quit();
    });
    monitor.start(2);
    app.exec();
    const double secs = clock.nsecsElapsed() / 1e9;
    ticker.stop();
    feeder.setEnabled(false);
    monitor.stop();

    ui->uart_file_ck->setChecked(false);
    const bool exact = captureExact(capture, total);
    const bool streamOk = exact && got == total;

    printf("streamed %lld bytes in %.2f s: %.1f MB/s (received %lld)\n", total, secs,
           got / secs / 1e6, got);
    printf("capture file byte-exact: %s\n", exact ? "yes" : "no");
    printf("longest event-loop stall while streaming: %.1f ms\n", maxGapNs / 1e6);

    // Full refresh of a 1 MiB buffer: text lines and binary bytes.
    QByteArray lines;
    while (lines.size() < 1024 * 1024)
        lines += "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n";
    lines.truncate(1024 * 1024);
    QByteArray binary(1024 * 1024, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = patternByte(i);
    printf("full refresh, 1 MiB text lines: %.1f ms\n", refreshMs(ui, lines, false));
    printf("full refresh, 1 MiB binary as text: %.1f ms\n", refreshMs(ui, binary, false));
    printf("full refresh, 1 MiB as hex: %.1f ms\n", refreshMs(ui, binary, true));

    // Bursts of 64 KiB every 60 ms in hex form, capture on.
    const int burstSecs = argc > 2 ? QByteArray(argv[2]).toInt() : 20;
    const QString burstCapture = work.filePath(QStringLiteral("bursts.bin"));
    QFile::remove(burstCapture);
    ui->uart_fileEdit->setText(burstCapture);
    ui->uart_file_ck->setChecked(true);
    ui->uart_recvHex_ck->setChecked(true);
    ui->uart_recv_cleannumButton->click();
    const qint64 bursts = qint64(burstSecs) * 1000 / 60;
    const qint64 burstTotal = bursts * kFeedBlock;
    qint64 due = 0;
    fed = 0;
    QObject::disconnect(&feeder, nullptr, nullptr, nullptr);
    QObject::connect(&feeder, &QSocketNotifier::activated, [&] {
        while (fed < due) {
            const ssize_t done = ::write(fd, pattern.constData() + fed % kPatternPeriod,
                                         size_t(due - fed));
            if (done <= 0)
                break;
            fed += done;
        }
        feeder.setEnabled(fed < due);
    });
    QTimer burster;
    burster.setTimerType(Qt::PreciseTimer);
    QObject::connect(&burster, &QTimer::timeout, [&] {
        if (due < burstTotal) {
            due += kFeedBlock;
            feeder.setEnabled(true);
        } else {
            burster.stop();
        }
    });
    QObject::disconnect(&monitor, nullptr, nullptr, nullptr);
    got = 0;
    QObject::connect(&monitor, &QTimer::timeout, [&] {
        if (clock.elapsed() > 600000)
            app.quit();
        if (fed < burstTotal)
            return;
        got = receivedCount(&w, ui);
        if (got >= burstTotal)
            app.quit();
    });
    maxGapNs = 0;
    clock.restart();
    gapClock.restart();
    ticker.start(1);
    burster.start(60);
    monitor.start(2);
    app.exec();
    ticker.stop();
    burster.stop();
    monitor.stop();
    feeder.setEnabled(false);
    // The full refresh after the last burst belongs to the bursts too.
    QTimer::singleShot(200, &app, &QApplication::quit);
    ticker.start(1);
    app.exec();
    ticker.stop();
    ui->uart_file_ck->setChecked(false);
    const bool burstExact = captureExact(burstCapture, burstTotal);
    printf("bursts of 64 KiB every 60 ms for %d s in hex form: received %lld of %lld, "
           "capture byte-exact: %s, longest event-loop stall: %.1f ms\n",
           burstSecs, got, burstTotal, burstExact ? "yes" : "no", maxGapNs / 1e6);

    // Redisplay of exactly 1 MiB as hex when the port is closed.
    ui->uart_recv_cleanButton->click();
    ui->uart_recv_cleannumButton->click();
    const qint64 mib = 1024 * 1024;
    due = mib;
    fed = 0;
    feeder.setEnabled(true);
    QTimer waiter;
    QObject::connect(&waiter, &QTimer::timeout, [&] {
        if (fed >= mib && receivedCount(&w, ui) >= mib)
            app.quit();
    });
    waiter.start(5);
    app.exec();
    waiter.stop();
    QApplication::processEvents();
    QElapsedTimer closeClock;
    closeClock.start();
    ui->uart_OpenCloseButton->click();
    QApplication::processEvents();
    const double closeMs = closeClock.nsecsElapsed() / 1e6;
    const bool closed = ui->uart_OpenCloseButton->text() == QStringLiteral("打开串口");
    printf("redisplay after close, 1 MiB as hex: %.1f ms\n", closeMs);
    return streamOk && got == burstTotal && burstExact && closed ? 0 : 2;
}
