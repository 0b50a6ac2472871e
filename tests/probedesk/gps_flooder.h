// A board flooding the GPS tab's TCP source from a thread of its own.
#ifndef GPS_FLOODER_H
#define GPS_FLOODER_H

#include "stallprobe.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <thread>

#include <poll.h>
#include <sys/socket.h>

constexpr qint64 kMiB = 1024;   // in KiB

// From its own thread, sends `head` once and then `block` over and over at
// full speed for `ms` milliseconds, while noting the process's largest
// resident size. It stops early once the process has grown by `limitKiB`,
// so a faulty build cannot eat the machine's memory.
class Flooder
{
public:
    Flooder(int fd, const QByteArray &head, const QByteArray &block) : fd(fd), head(head), block(block) {}
    ~Flooder()
    {
        halt = true;
        if (worker.joinable())
            worker.join();
    }
    void start(int ms, qint64 limitKiB)
    {
        base = residentKiB();
        peak = base.load();
        worker = std::thread([this, ms, limitKiB]() { run(ms, limitKiB); });
    }
    bool finished() const { return done; }
    qint64 bytesSent() const { return sent; }
    qint64 grownKiB() const { return peak - base; }

private:
    void run(int ms, qint64 limitKiB)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 sampled = -10;
        QByteArray data = head;
        int offset = 0;
        while (!halt && clock.elapsed() < ms) {
            if (clock.elapsed() - sampled >= 10) {
                sampled = clock.elapsed();
                peak = qMax(peak.load(), residentKiB());
                if (peak - base > limitKiB)
                    break;
            }
            const ssize_t n = ::send(fd, data.constData() + offset, size_t(data.size() - offset),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                offset += int(n);
                if (offset == data.size()) {
                    data = block;
                    offset = 0;
                }
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 5);
            } else if (n < 0 && errno != EINTR) {
                break;
            }
        }
        done = true;
    }

    int fd;
    QByteArray head;
    QByteArray block;
    std::thread worker;
    std::atomic<bool> halt{false};
    std::atomic<bool> done{false};
    std::atomic<qint64> sent{0};
    std::atomic<qint64> base{0};
    std::atomic<qint64> peak{0};
};

#endif
