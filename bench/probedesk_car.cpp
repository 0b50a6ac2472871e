// Smart-car tab: frame splitter throughput, oscilloscope replot time with a
// full sample store, a stream of 8-channel float frames and one of 80 x 60
// two-level pictures through a pty into the open tab, and the oscilloscope
// CSV files of 8 x 4,000,000 samples (import time and peak memory, export).
//
//   bench_probedesk_car [seconds of streaming, default 10]
#include "dialoganswers.h"
#include "mainwindow.h"
#include "ptypair.h"
#include "stallprobe.h"
#include "smartcar/carcore.h"
#include "smartcar/carplot.h"
#include "ui_mainwindow.h"
#include "../tests/probedesk/test_car_flood.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Wraps the payload as c, 255-c, payload, 255-c, c. Channel 3 with 32 bytes of floats gives a
// 36-byte frame, the frameSize used by the stream bench.
QByteArray frame(int c, const QByteArray &payload)
{
    QByteArray f;
    f.append(char(c)).append(char(255 - c)).append(payload).append(char(255 - c)).append(char(c));
    return f;
}

// Splits `stream` in polls of `chunk` bytes; returns MB/s and the frame count.
double splitRate(const QByteArray &stream, const int lengths[4], int chunk, qint64 *frames)
{
    // The buffer carries bytes across polls, as a serial read loop would. Each frame
    // carSplitFrames reports adds one to the count through the callback.
    QByteArray buf;
    qint64 count = 0;
    QElapsedTimer t;
    t.start();
    for (int pos = 0; pos < stream.size(); pos += chunk) {
        // The last poll may be shorter. For example, 64,000,000 bytes in 65536-byte polls gives
        // 976 full polls and then 36,864 bytes.
        buf.append(stream.constData() + pos, qMin(chunk, stream.size() - pos));
        carSplitFrames(buf, lengths, [&](int, const uchar *) { ++count; });
    }
    const double s = t.nsecsElapsed() / 1e9;
    *frames = count;
    // The rate counts every byte of the stream, including garbage and bytes that form no frame.
    return stream.size() / 1e6 / s;
}

void benchSplitter()
{
    // A fixed seed makes every run split the same bytes.
    QRandomGenerator rng(3);
    // Mixed: camera 80x60 grey, CCD 2x128, scope 8 floats, garbage between.
    const int lengths[4] = {0, 4800, 256, 32};
    QByteArray mixed;
    qint64 sent = 0;
    while (mixed.size() < 64 * 1000 * 1000) {
        // c is 1 to 3, so lengths[0] is never used as a frame length.
        const int c = 1 + int(rng.bounded(3));
        QByteArray payload(lengths[c], '\0');
        for (char &b : payload)
            b = char(rng.bounded(256));
        mixed += frame(c, payload);
        ++sent;
        // Between 0 and 63 bytes of garbage follow each frame. This tests resynchronising after
        // junk.
        QByteArray junk(int(rng.bounded(64)), '\0');
        for (char &b : junk)
            b = char(rng.bounded(256));
        mixed += junk;
    }
    qint64 got = 0;
    const double mixedRate = splitRate(mixed, lengths, 64 * 1024, &got);
    std::printf("splitter, mixed frames and garbage: %.0f MB/s (%lld of %lld frames)\n",
                mixedRate, static_cast<long long>(got), static_cast<long long>(sent));

    // Random bytes only: every byte is searched, false headers now and then.
    QByteArray noise(64 * 1000 * 1000, '\0');
    for (char &b : noise)
        b = char(rng.bounded(256));
    // `got` is reused. Here it counts chance frames found in pure noise.
    const double noiseRate = splitRate(noise, lengths, 64 * 1024, &got);
    std::printf("splitter, random bytes: %.0f MB/s (%lld chance frames)\n", noiseRate,
                static_cast<long long>(got));

    // False headers against a large (colour 320x240) frame.
    const int big[4] = {0, 2 * 320 * 240, 256, 32};
    QByteArray falseHeaders;
    // The six-byte pattern is repeated past 64 MB. A single real frame then follows, so a correct
    // split reports 1 frame.
    while (falseHeaders.size() < 64 * 1000 * 1000)
        falseHeaders.append("\x01\xfe\x02\xfd\x03\xfc", 6);
    // The payload is 2 * 320 * 240 = 153,600 bytes, matching big[1].
    falseHeaders += frame(1, QByteArray(big[1], '\x55'));
    const double falseRate = splitRate(falseHeaders, big, 64 * 1024, &got);
    std::printf("splitter, false headers before a 153600-byte frame: %.0f MB/s (%lld frame)\n",
                falseRate, static_cast<long long>(got));
}

// Takes `v` by value, so sorting leaves the caller's vector alone. For 15 runs it returns element
// 7. It needs at least one value.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void benchReplot()
{
    CarWareStore store;
    // Without the sample block the replot bench is skipped and the others still run.
    if (!store.allocate()) {
        std::printf("replot: no memory for the sample block\n");
        return;
    }
    double v[8];
    const quint64 total = CarWareStore::W + 12345; // full and sliding
    for (quint64 i = 0; i < total; ++i) {
        for (int j = 0; j < 8; ++j)
            v[j] = 500 + 400 * std::sin(double(i) * (j + 1) * 0.001) + double(i % 7);
        store.append(v, 8);
    }

    QwtPlot plot;
    plot.resize(1100, 560);
    plot.enableAxis(QwtPlot::yRight, true);
    plot.enableAxis(QwtPlot::yLeft, false);
    plot.setAxisScale(QwtPlot::yRight, 0, 1000);
    // Both y axes get the same 0..1000 scale, though only the right one is shown.
    plot.setAxisScale(QwtPlot::yLeft, 0, 1000);
    const QColor colours[8] = {{255, 0, 0},   {0, 85, 255},    {100, 100, 0}, {0, 170, 0},
                               {255, 0, 127}, {255, 178, 248}, {170, 255, 0}, {255, 170, 0}};
    for (int j = 0; j < 8; ++j) {
        auto *c = new CarWareCurve;
        c->setPen(QPen(colours[j]));
        c->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        c->setPaintAttribute(QwtPlotCurve::ClipPolygons, false);
        // Row 8 is the x data of every curve. The views below take their x bounds from it.
        c->bind(store.data[8], store.data[j], size_t(store.count));
        c->attach(&plot);
    }
    plot.show();
    // The first layout and paint happen here, so they fall outside the timed runs.
    QApplication::processEvents();

    // The "following" view shows the last 300 units of x. The other view spans from the first to
    // the last x value.
    const double last = store.data[8][store.count - 1];
    struct View {
        const char *name;
        double lo, hi;
    } views[] = {{"following (span 300)", last - 300, last},
                 {"zoomed out to the whole window", store.data[8][0], last}};
    for (const View &view : views) {
        plot.setAxisScale(QwtPlot::xBottom, view.lo, view.hi);
        std::vector<double> ms;
        for (int run = 0; run < 15; ++run) {
            QElapsedTimer t;
            t.start();
            plot.replot();
            // repaint() paints the canvas at once instead of scheduling it. The timing therefore
            // includes the drawing of all 8 curves.
            plot.canvas()->repaint();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("replot, 8 x %llu samples, %s: median %.1f ms, worst %.1f ms\n",
                    static_cast<unsigned long long>(store.count), view.name, median(ms),
                    *std::max_element(ms.begin(), ms.end()));
    }
}

void benchStream(int seconds)
{
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    DialogAnswers answers;
    PtyPair pty;
    if (!pty.open()) {
        std::printf("stream: no pty\n");
        return;
    }
    // The pty slave path is passed through the environment. It is then picked in car_portBox by
    // the same text.
    qputenv("PROBEDESK_EXTRA_PORTS", pty.slavePath().toLocal8Bit());
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    // Stopping the port scan timer keeps it from firing during the measurement.
    w.findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
    w.resize(1280, 900);
    w.show();
    ui->tabWidget_main->setCurrentWidget(ui->car_tab);
    ui->car_tabWidget->setCurrentWidget(ui->car_ware_tab);
    ui->car_portBox->setCurrentIndex(ui->car_portBox->findText(pty.slavePath()));
    ui->car_ware_num->setValue(8);
    ui->car_ware_type->setCurrentIndex(6); // float
    ui->car_OpenCloseButton->click();
    // The button label changes once the port is open. Any other label means opening failed, and
    // the bench returns.
    if (ui->car_OpenCloseButton->text() != QStringLiteral("关闭串口")) {
        std::printf("stream: port did not open\n");
        return;
    }
    // Frames counted by the tab are taken as this first curve's dataSize() plus one.
    QwtPlotItemList items = ui->car_scope->itemList(QwtPlotItem::Rtti_PlotCurve);
    auto *curve = static_cast<QwtPlotCurve *>(items.first());

    // One frame: eight floats.
    const qint64 frameSize = 4 + 8 * 4;
    const qint64 rate = 1000 * 1000; // bytes per second
    // For example, 10 s at 1,000,000 bytes/s with 36-byte frames gives 277,777 frames.
    const qint64 framesTotal = rate * seconds / frameSize;
    std::atomic<qint64> framesWritten{0};
    std::atomic<bool> stop{false};
    const int fd = pty.masterFd();
    std::thread writer([&] {
        const auto start = std::chrono::steady_clock::now();
        QByteArray chunk;
        qint64 n = 0;
        while (n < framesTotal && !stop) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The writer builds what is due by the elapsed time. At 0.5 s that is 13,888 frames,
            // capped at framesTotal.
            const qint64 due = qMin<qint64>(framesTotal, qint64(elapsed * rate / frameSize));
            chunk.clear();
            for (; n < due; ++n) {
                QByteArray payload(32, '\0');
                for (int j = 0; j < 8; ++j) {
                    // Channel j carries n % 1000 + j, so the values run from j to 999 + j.
                    const float f = float(n % 1000) + j;
                    std::memcpy(payload.data() + 4 * j, &f, 4);
                }
                chunk += frame(3, payload);
            }
            qint64 done = 0;
            while (done < chunk.size() && !stop) {
                // A partial write moves `done` forward. When nothing is written, the writer waits
                // up to 10 ms for room instead of dropping bytes. Setting `stop` ends the wait.
                const ssize_t k = ::write(fd, chunk.constData() + done, size_t(chunk.size() - done));
                if (k > 0) {
                    done += k;
                } else {
                    pollfd p{fd, POLLOUT, 0};
                    ::poll(&p, 1, 10);
                }
            }
            // framesWritten is published only after the whole chunk has gone into the pty. The
            // backlog therefore never counts unwritten frames.
            framesWritten = n;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // Event-loop stalls: gaps between ticks of a 1 ms timer.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    double worstStall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The first tick only records its time. Each later gap, period included, is compared
        // against the worst so far.
        if (lastTick)
            worstStall = qMax(worstStall, (now - lastTick) / 1e6);
        lastTick = now;
    });
    ticker.start(1);

    // Backlog: frames written but not yet counted, sampled once a second.
    std::vector<qint64> backlog;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // Backlog is frames written minus frames the curve holds.
        backlog.push_back(framesWritten - qint64(curve->dataSize() + 1));
    });
    sampler.start(1000);

    while (framesWritten < framesTotal)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    sampler.stop();
    QElapsedTimer drain;
    drain.start();
    // Draining stops when every frame is counted or after 5 s, whichever comes first. The elapsed
    // time is reported.
    while (qint64(curve->dataSize()) + 1 < framesTotal && drain.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ticker.stop();
    // `stop` also ends a writer still waiting in the write loop, so join() cannot hang.
    stop = true;
    writer.join();

    const qint64 counted = qint64(curve->dataSize()) + 1;
    std::printf("stream, 1 MB/s of 8-channel float frames for %d s: %lld of %lld frames "
                "counted, drained %lld ms after the last write\n",
                seconds, static_cast<long long>(counted), static_cast<long long>(framesTotal),
                static_cast<long long>(drain.elapsed()));
    std::printf("  backlog once a second (frames):");
    for (qint64 b : backlog)
        std::printf(" %lld", static_cast<long long>(b));
    std::printf("\n  longest event-loop stall: %.1f ms\n", worstStall);
    // Clicking again closes the port.
    ui->car_OpenCloseButton->click();
}

// Peak resident memory since the last reset, in MB.
double peakMb()
{
    return procStatusKiB("VmHWM:") / 1024.0;
}

double residentMb()
{
    return residentKiB() / 1024.0;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 resets the peak resident size (VmHWM) on Linux. If the open fails, the peak covers
    // the whole process life.
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void benchCsv(const QString &path)
{
    const QFileInfo info(path);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            std::printf("csv: cannot write the file\n");
            return;
        }
        f.write("8,7\n");
        for (int j = 0; j < 8; ++j) {
            QByteArray line = "ch" + QByteArray::number(j);
            // Each sample is a comma and two digits, so 4,000,000 samples take 12,000,000 bytes
            // plus the name. The reserve avoids regrowth.
            line.reserve(13 * 1000 * 1000);
            for (int c = 0; c < 4000000; ++c)
                line += ',' + QByteArray::number(10 + (c * 7 + j) % 90);
            // The last line gets no newline.
            if (j < 7)
                line += '\n';
            f.write(line);
        }
    }
    // The writer was closed at the end of the block above, so the size read here is complete.
    const double fileMb = QFileInfo(path).size() / 1e6;
    resetPeak();
    // Peak minus this value is the rise caused by the import alone.
    const double before = residentMb();
    QElapsedTimer t;
    t.start();
    const CarCsvImport r = carCsvReadFile(path);
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("csv import, %.0f MB file of 8 x %llu samples: %.0f ms, status %d, %llu kept per "
                "channel, peak memory +%.0f MB\n",
                fileMb, static_cast<unsigned long long>(r.samples), ms, int(r.status),
                static_cast<unsigned long long>(r.kept), peakMb() - before);

    CarWareStore store;
    if (!store.allocate())
        return;
    // Only the r.kept samples per channel go into the store that is exported.
    double v[8] = {};
    for (quint64 c = 0; c < r.kept; ++c) {
        for (int j = 0; j < 8; ++j)
            v[j] = r.value(j, c);
        store.append(v, 8);
    }
    QFile out(info.dir().filePath(QStringLiteral("out.csv")));
    if (!out.open(QIODevice::WriteOnly))
        return;
    resetPeak();
    const double beforeOut = residentMb();
    t.restart();
    const QStringList names = {"a", "b", "c", "d", "e", "f", "g", "h"};
    // flush() is only called if carCsvWrite succeeded. `ok` needs both.
    const bool ok = carCsvWrite(&out, names, store.data, store.count, 8, 6) && out.flush();
    std::printf("csv export of 8 x %llu samples: %.0f ms, %s, %.0f MB, peak memory +%.0f MB\n",
                static_cast<unsigned long long>(store.count), t.nsecsElapsed() / 1e6,
                ok ? "written" : "FAILED", out.size() / 1e6, peakMb() - beforeOut);
}

void benchCamera(int seconds, const QString &csvPath)
{
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    DialogAnswers answers;
    PtyPair pty;
    if (!pty.open()) {
        std::printf("camera: no pty\n");
        return;
    }
    qputenv("PROBEDESK_EXTRA_PORTS", pty.slavePath().toLocal8Bit());
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    w.findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
    w.show();
    ui->tabWidget_main->setCurrentWidget(ui->car_tab);
    ui->car_tabWidget->setCurrentIndex(0);
    ui->car_portBox->setCurrentIndex(ui->car_portBox->findText(pty.slavePath()));
    // 80 x 60 pixels at one bit each is 600 bytes, the payload size below.
    ui->car_imgBox->setCurrentIndex(0);
    ui->car_img_w->setValue(80);
    ui->car_img_h->setValue(60);
    ui->car_OpenCloseButton->click();
    if (ui->car_OpenCloseButton->text() != QStringLiteral("关闭串口")) {
        std::printf("camera: port did not open\n");
        return;
    }
    QByteArray stream;
    QRandomGenerator rng(7);
    while (stream.size() < seconds * 1000 * 1000) {
        QByteArray payload(600, '\0');
        for (char &b : payload)
            b = char(rng.bounded(256));
        stream += carFrame(1, payload);
    }
    // The final frame has every byte 0xff. The flood's check waits until pixels near two opposite
    // corners read black, taken as this last picture being shown.
    QByteArray last(600, '\xff');
    stream += carFrame(1, last);
    QElapsedTimer t;
    t.start();
    // The stream is written to the pty master at 1,000,000 bytes/s. The result reports the longest
    // stall and whether the check succeeded.
    const CarFloodResult r = carFlood(pty.masterFd(), stream, 1000 * 1000, [&] {
        const QPixmap p = ui->car_img_original->pixmap(Qt::ReturnByValue);
        return !p.isNull() && p.toImage().pixel(1, 1) == qRgb(0, 0, 0)
               && p.toImage().pixel(p.width() - 2, p.height() - 2) == qRgb(0, 0, 0);
    });
    std::printf("camera stream, 1 MB/s of 80 x 60 two-level pictures for %d s into %dx%d labels: "
                "longest event-loop stall %.1f ms, last picture %s %.0f ms after the start\n",
                seconds, ui->car_img_original->width(), ui->car_img_original->height(),
                r.longestStallMs, r.drained ? "shown" : "NOT shown", double(t.elapsed()));
    ui->car_OpenCloseButton->click();

    ui->car_tabWidget->setCurrentWidget(ui->car_ware_tab);
    // The queued path gives the import started by the click below the CSV file written by
    // benchCsv.
    answers.queueFile(csvPath);
    t.restart();
    ui->car_ware_in->click();
    const qint64 importMs = t.elapsed();
    // After the click returns, processing events lets the first replot run. Its time is the rest
    // of the elapsed time.
    QApplication::processEvents();
    std::printf("csv import through the window: %lld ms, then the first replot %lld ms\n",
                static_cast<long long>(importMs), static_cast<long long>(t.elapsed() - importMs));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A missing or non-numeric argument would give 0 seconds, so the minimum of 1 applies.
    const int seconds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 10;
    QTemporaryDir csvDir;
    // csvDir lives until main returns, so benchCamera can reuse the same large file.
    const QString csvPath = csvDir.filePath(QStringLiteral("large.csv"));
    benchCsv(csvPath); // first: its peak memory is measured in a fresh process
    benchSplitter();
    benchReplot();
    benchStream(seconds);
    benchCamera(seconds, csvPath);
    return 0;
}
