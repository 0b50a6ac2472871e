// Network tab intake: 64 loopback clients stream a known pattern into the
// listening TCP server page for a while (text display on); then UDP senders
// paced at 100,000 datagrams of 64 bytes a second, then an unpaced UDP flood,
// each after 3 s that fill the message area and each sent alike to the UDP
// page and to a plain receive loop in the same process; last one client
// streams 100 KB/s of text lines for minutes.
// Reports the intake rate, whether every byte was taken in, what the UDP page
// takes beside the plain loop, the longest event-loop stall (10 ms probe
// timer), the peak memory, whether the view ends with the last line sent, and
// the memory in use along the slow stream.
//
//   bench_probedesk_net [TCP seconds, default 10] [UDP seconds, default 5]
//                       [slow stream seconds, default 300; 0 skips it]
#include "dialoganswers.h"
#include "mainwindow.h"
#include "net/netlog.h"
#include "net/udpreader.h"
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

// A plain receive loop on a socket of its own, as the yardstick for the page:
// a thread that does nothing but take datagrams and count them.
class PlainReceiver
{
public:
    PlainReceiver()
    {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        portNo = ntohs(a.sin_port);
        // The page asks for the same.
        const int size = 8 * 1024 * 1024;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        timeval wait = {0, 50 * 1000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        thread = std::thread([this] {
            std::vector<char> buf(65536);
            while (!stop.load()) {
                sockaddr_in from;
                socklen_t len = sizeof from;
                if (recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&from), &len) > 0)
                    ++count;
            }
        });
    }
    ~PlainReceiver()
    {
        stop = true;
        thread.join();
        close(fd);
    }
    quint16 port() const { return portNo; }
    qint64 taken() const { return count.load(); }

private:
    int fd = -1;
    quint16 portNo = 0;
    std::atomic<bool> stop{false};
    std::atomic<qint64> count{0};
    std::thread thread;
};

struct UdpResult {
    qint64 sent;        // to each of the two, while measured
    qint64 taken;       // by the page
    qint64 plainTaken;  // by the plain loop
    qint64 skipped;     // lines the page did not show
    double stallMs;
};

// Every datagram goes to the page and to a plain receive loop in turn;
// `perSecond` to each (0: as fast as the senders can). The first
// `fillSeconds` fill the message area and are not counted.
UdpResult udpRun(MainWindow *w, Ui::MainWindow *ui, int seconds, int perSecond, int fillSeconds)
{
    ui->tabWidget_4->setCurrentIndex(2);
    ui->udp_rx_clean->click();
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
    UdpReader *reader = w->findChild<UdpReader *>();
    PlainReceiver plain;

    const QByteArray datagram(64, 'u');
    // Two senders share the pace: one alone falls short of it on a busy
    // machine, since each send also delivers the datagram.
    const int senders = 2;
    const int pace = perSecond / senders;
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};   // to each of the two
    std::vector<std::thread> threads;
    for (int t = 0; t < senders; ++t) {
        threads.emplace_back([&] {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in from = loopback(0);
            bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
            sockaddr_in to[2] = {loopback(quint16(pagePort)), loopback(plain.port())};
            // Sent in runs by one call, each datagram to both in turn.
            const int run = 64;
            iovec data = {const_cast<char *>(datagram.constData()), size_t(datagram.size())};
            std::vector<mmsghdr> msgs(2 * run);
            for (size_t i = 0; i < msgs.size(); ++i) {
                msgs[i] = {};
                msgs[i].msg_hdr.msg_name = &to[i % 2];
                msgs[i].msg_hdr.msg_namelen = sizeof to[0];
                msgs[i].msg_hdr.msg_iov = &data;
                msgs[i].msg_hdr.msg_iovlen = 1;
            }
            const auto start = std::chrono::steady_clock::now();
            qint64 n = 0;
            while (!stop.load()) {
                qint64 due = run;
                if (pace > 0) {
                    // In 1 ms steps: sleep until the next datagram is due,
                    // then send what is due by then.
                    auto now = std::chrono::steady_clock::now();
                    const auto next = start + std::chrono::microseconds(n * 1000000 / pace);
                    if (next > now + std::chrono::microseconds(200)) {
                        std::this_thread::sleep_until(next + std::chrono::milliseconds(1));
                        now = std::chrono::steady_clock::now();
                    }
                    const qint64 byNow =
                        std::chrono::duration_cast<std::chrono::microseconds>(now - start).count()
                        * pace / 1000000;
                    due = qBound<qint64>(1, byNow - n, run);
                }
                int out = 0;
                while (out < 2 * due) {
                    const int m = sendmmsg(fd, msgs.data() + out, unsigned(2 * due - out), 0);
                    if (m <= 0)
                        break;
                    out += m;
                }
                n += due;
                sent += due;
            }
            close(fd);
        });
    }
    struct Counts {
        qint64 sent, page, plain, skipped;
    };
    StallProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    Counts atStart = {-1, 0, 0, 0};
    while (clock.elapsed() < (fillSeconds + seconds) * 1000LL) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (atStart.sent < 0 && clock.elapsed() >= fillSeconds * 1000LL)
            atStart = {sent.load(), reader->received(), plain.taken(), log->linesSkipped()};
    }
    stop = true;
    for (std::thread &t : threads)
        t.join();
    waitFor([] { return false; }, 300);
    waitFor([&] { return log->dataBytesSeen() / datagram.size() >= reader->received(); }, 5000);
    UdpResult r;
    r.stallMs = stopBeyondPeriod(probe);
    r.sent = sent.load() - atStart.sent;
    r.taken = reader->received() - atStart.page;
    r.plainTaken = plain.taken() - atStart.plain;
    r.skipped = log->linesSkipped() - atStart.skipped;
    ui->udp_link->click();
    return r;
}

void printUdp(const char *title, int seconds, int fillSeconds, const UdpResult &u)
{
    printf("%s, %d s after %d s that fill the area\n", title, seconds, fillSeconds);
    const double s = seconds;
    printf("  page              %lld of %lld (%.2f %%), %.0f/s; %lld lines skipped\n",
           (long long)u.taken, (long long)u.sent, u.sent ? 100.0 * u.taken / u.sent : 0.0,
           u.taken / s, (long long)u.skipped);
    printf("  plain loop        %lld of %lld (%.2f %%), %.0f/s\n", (long long)u.plainTaken,
           (long long)u.sent, u.sent ? 100.0 * u.plainTaken / u.sent : 0.0, u.plainTaken / s);
    printf("  page / plain loop %.2f %%\n", u.plainTaken ? 100.0 * u.taken / u.plainTaken : 0.0);
    printf("  longest stall     %.1f ms\n", u.stallMs);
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

    const UdpResult paced = udpRun(&w, ui, udpSeconds, 100000, 3);
    printUdp("UDP, paced 100000/s x 64 B", udpSeconds, 3, paced);
    const UdpResult flood = udpRun(&w, ui, udpSeconds, 0, 3);
    printUdp("UDP, unpaced flood x 64 B", udpSeconds, 3, flood);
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
