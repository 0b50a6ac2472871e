// Network tab intake: 64 loopback clients stream a known pattern into the
// listening TCP server page for a while (text display on); then a UDP sender
// paced at 100,000 datagrams of 64 bytes a second, then an unpaced UDP flood;
// last one client streams 100 KB/s of text lines for minutes.
// Reports the intake rate, whether every byte was taken in, the longest
// event-loop stall (10 ms probe timer), the peak memory, whether the view
// ends with the last line sent, and the memory in use along the slow stream.
//
//   bench_probedesk_net [TCP seconds, default 10] [UDP seconds, default 5]
//                       [slow stream seconds, default 300; 0 skips it]
#include "dialoganswers.h"
#include "mainwindow.h"
#include "net/netlog.h"
#include "netpeer.h"
#include "stallprobe.h"
#include "uihelpers.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Longest stall beyond the probe timer's own period.
double stopBeyondPeriod(StallProbe &probe)
{
    probe.stop();
    return probe.longestGapMs() - 10;
}

qint64 peakRssKiB()
{
    return procStatusKiB("VmHWM:");
}

// Printable lines, so the text display has real work to do.
QByteArray streamPattern(int client)
{
    QByteArray block;
    for (int i = 0; block.size() < 64 * 1024; ++i)
        block += QByteArray("client ") + QByteArray::number(client) + " line "
                 + QByteArray::number(i) + " abcdefghijklmnopqrstuvwxyz0123456789\n";
    return block;
}

void waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct TcpResult {
    double rateMBs;
    qint64 sent;
    qint64 seen;
    double stallMs;
    bool lastLineShown;
};

TcpResult tcpRun(Ui::MainWindow *ui, int seconds, bool hex)
{
    const int clients = 64;
    ui->tabWidget_4->setCurrentIndex(0);
    ui->ckHexReceiveServer->setChecked(hex);
    ui->tcp_server_rx_clean->click();
    ui->tcp_link_maxnum->setValue(99);
    ui->tcp_port_s->setValue(0);
    // A free port: the page listens on the spin box's value.
    ui->tcp_port_s->setValue(freeLoopbackPort());
    const quint16 port = quint16(ui->tcp_port_s->value());
    ui->tcp_server_link->click();
    NetLog *log = ui->txtDataServer->findChild<NetLog *>();

    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = loopback(port);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a);
        fds.push_back(fd);
        QApplication::processEvents();   // keeps the accept queue short
    }
    waitFor([&] { return ui->cboxClient->count() == clients + 1; }, 5000);

    const qint64 before = log->dataBytesSeen();
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    StallProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < clients; ++i) {
        senders.emplace_back([&, i] {
            const QByteArray block = streamPattern(i);
            while (!stop.load()) {
                const ssize_t n = ::send(fds[size_t(i)], block.constData(), size_t(block.size()),
                                         MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ++finished;
        });
    }
    waitFor([] { return false; }, seconds * 1000);
    stop = true;
    // Senders blocked in send() finish once the page has read their bytes.
    waitFor([&] { return finished.load() == clients; }, 30000);
    for (std::thread &t : senders)
        t.join();
    waitFor([&] { return log->dataBytesSeen() - before >= sent.load(); }, 10000);
    const QByteArray last = "the last line sent\n";
    ::send(fds[0], last.constData(), size_t(last.size()), MSG_NOSIGNAL);
    sent += last.size();
    waitFor([&] { return log->dataBytesSeen() - before >= sent.load(); }, 10000);
    const double secs = clock.nsecsElapsed() / 1e9;
    waitFor([] { return false; }, 200);
    const double stall = stopBeyondPeriod(probe);
    log->flush();
    const QString text = ui->txtDataServer->toPlainText();

    TcpResult r;
    r.sent = sent.load();
    r.seen = log->dataBytesSeen() - before;
    r.rateMBs = r.seen / secs / 1e6;
    r.stallMs = stall;
    const QString lastShown = hex ? hex_dump(last) : QString::fromLatin1(last);
    r.lastLineShown = text.endsWith(lastShown) || text.endsWith(lastShown.trimmed());
    if (!r.lastLineShown)
        printf("  view ends: %s\n", qPrintable(text.right(60).replace(QLatin1Char('\n'), QLatin1Char('|'))));
    for (int fd : fds)
        close(fd);
    ui->tcp_server_link->click();
    return r;
}

struct UdpResult {
    qint64 sent;
    qint64 taken;
    double stallMs;
};

UdpResult udpRun(Ui::MainWindow *ui, int seconds, int perSecond)
{
    ui->tabWidget_4->setCurrentIndex(2);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(0);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    int pagePort;
    {
        const int probeFd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in p = loopback(0);
        bind(probeFd, reinterpret_cast<sockaddr *>(&p), sizeof p);
        socklen_t len = sizeof p;
        getsockname(probeFd, reinterpret_cast<sockaddr *>(&p), &len);
        pagePort = ntohs(p.sin_port);
        close(probeFd);
    }
    ui->udp_port_c->setValue(pagePort);
    ui->udp_link->click();
    NetLog *log = ui->txtDataUdp->findChild<NetLog *>();
    const qint64 before = log->dataBytesSeen();

    const QByteArray datagram(64, 'u');
    std::atomic<qint64> sent{0};
    StallProbe probe;
    probe.start();
    std::thread sender([&] {
        const sockaddr_in to = loopback(quint16(pagePort));
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(seconds);
        qint64 n = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (perSecond > 0) {
                // In 1 ms steps: sleep until the next datagram is due.
                const auto due = start + std::chrono::microseconds(n * 1000000 / perSecond);
                if (due > std::chrono::steady_clock::now() + std::chrono::microseconds(200))
                    std::this_thread::sleep_until(due + std::chrono::milliseconds(1));
            }
            if (sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                       reinterpret_cast<const sockaddr *>(&to), sizeof to)
                == datagram.size())
                ++n;
        }
        sent = n;
    });
    while (sent.load() == 0)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    sender.join();
    waitFor([] { return false; }, 300);
    UdpResult r;
    r.stallMs = stopBeyondPeriod(probe);
    r.sent = sent.load();
    r.taken = (log->dataBytesSeen() - before) / datagram.size();
    close(fd);
    ui->udp_link->click();
    return r;
}

struct SlowResult {
    QList<QPair<int, qint64>> samples;   // seconds, RSS KiB
    qint64 sent;
    qint64 seen;
    double stallMs;
};

// One client sending 10,000 bytes of text lines every 100 ms.
SlowResult slowRun(Ui::MainWindow *ui, int seconds)
{
    ui->tabWidget_4->setCurrentIndex(0);
    ui->ckHexReceiveServer->setChecked(false);
    ui->tcp_server_rx_clean->click();
    ui->tcp_port_s->setValue(freeLoopbackPort());
    ui->tcp_server_link->click();
    NetLog *log = ui->txtDataServer->findChild<NetLog *>();
    const qint64 before = log->dataBytesSeen();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = loopback(quint16(ui->tcp_port_s->value()));
    ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    waitFor([&] { return ui->cboxClient->count() == 2; }, 5000);

    QByteArray chunk;
    for (int i = 0; chunk.size() < 10000; ++i)
        chunk += "slow line " + QByteArray::number(i) + " the quick brown fox 0123456789\n";
    chunk.truncate(10000);
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    std::thread sender([&] {
        auto due = std::chrono::steady_clock::now();
        while (!stop.load()) {
            due += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(due);
            const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
            if (n > 0)
                sent += n;
        }
    });
    SlowResult r;
    StallProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    for (int s = 0; s <= seconds; s += 30) {
        waitFor([&] { return clock.elapsed() >= s * 1000LL; }, seconds * 1000 + 1000);
        r.samples.append({s, residentKiB()});
    }
    stop = true;
    sender.join();
    waitFor([&] { return log->dataBytesSeen() - before >= sent.load(); }, 5000);
    r.stallMs = stopBeyondPeriod(probe);
    r.sent = sent.load();
    r.seen = log->dataBytesSeen() - before;
    close(fd);
    ui->tcp_server_link->click();
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int tcpSeconds = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
    const int udpSeconds = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    const int slowSeconds = argc > 3 ? QByteArray(argv[3]).toInt() : 300;

    QTemporaryDir work;
    QDir::setCurrent(work.path());
    DialogAnswers answers;
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    w.show();
    ui->tabWidget_main->setCurrentWidget(ui->net_tab);
    waitFor([] { return false; }, 300);
    const qint64 rssStart = peakRssKiB();

    const TcpResult t = tcpRun(ui, tcpSeconds, false);
    const qint64 rssTcp = peakRssKiB();
    printf("TCP server, 64 clients, %d s, text display\n", tcpSeconds);
    printf("  intake            %.1f MB/s\n", t.rateMBs);
    printf("  bytes sent/taken  %lld / %lld (%s)\n", (long long)t.sent, (long long)t.seen,
           t.sent == t.seen ? "all" : "MISSING");
    printf("  longest stall     %.1f ms\n", t.stallMs);
    printf("  peak memory       %lld MiB (start %lld MiB)\n", (long long)rssTcp / 1024,
           (long long)rssStart / 1024);
    printf("  view ends with the last line sent: %s\n", t.lastLineShown ? "yes" : "no");

    const TcpResult h = tcpRun(ui, udpSeconds, true);
    printf("TCP server, 64 clients, %d s, hex display\n", udpSeconds);
    printf("  intake            %.1f MB/s, %s\n", h.rateMBs, h.sent == h.seen ? "all bytes taken" : "BYTES MISSING");
    printf("  longest stall     %.1f ms\n", h.stallMs);
    printf("  view ends with the last line sent: %s\n", h.lastLineShown ? "yes" : "no");

    const UdpResult paced = udpRun(ui, udpSeconds, 100000);
    printf("UDP, paced 100000/s x 64 B, %d s\n", udpSeconds);
    printf("  taken in          %lld of %lld (%.2f %%)\n", (long long)paced.taken,
           (long long)paced.sent, paced.sent ? 100.0 * paced.taken / paced.sent : 0.0);
    printf("  longest stall     %.1f ms\n", paced.stallMs);

    const UdpResult flood = udpRun(ui, udpSeconds, 0);
    printf("UDP, unpaced flood, %d s\n", udpSeconds);
    printf("  sent %lld, taken in %lld\n", (long long)flood.sent, (long long)flood.taken);
    printf("  longest stall     %.1f ms\n", flood.stallMs);
    printf("  peak memory       %lld MiB\n", (long long)peakRssKiB() / 1024);

    if (slowSeconds > 0) {
        const SlowResult slow = slowRun(ui, slowSeconds);
        printf("TCP server, 1 client at 100 KB/s, %d s, text display\n", slowSeconds);
        printf("  bytes sent/taken  %lld / %lld (%s)\n", (long long)slow.sent,
               (long long)slow.seen, slow.sent == slow.seen ? "all" : "MISSING");
        printf("  longest stall     %.1f ms\n", slow.stallMs);
        qint64 low = -1, high = -1;
        for (const auto &sample : slow.samples) {
            printf("  memory at %4d s  %.1f MiB\n", sample.first, sample.second / 1024.0);
            if (sample.first >= 30) {
                low = low < 0 ? sample.second : qMin(low, sample.second);
                high = qMax(high, sample.second);
            }
        }
        printf("  from 30 s to the end: %.1f MiB apart\n", (high - low) / 1024.0);
    }
    return 0;
}
