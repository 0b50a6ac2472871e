// A car board streaming frames into a pty at a steady byte rate from its own
// thread, while a 10 ms probe timer measures the longest stall of the event
// loop. Shared by the smart-car tests of both editions.
#ifndef TEST_CAR_FLOOD_H
#define TEST_CAR_FLOOD_H

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include "stallprobe.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <poll.h>
#include <unistd.h>

inline QByteArray carFrame(int c, const QByteArray &payload)
{
    QByteArray f;
    f.append(char(c)).append(char(255 - c)).append(payload).append(char(255 - c)).append(char(c));
    return f;
}

// About 2 MB of white 80 x 60 two-level pictures, then one whose left half
// is black (1 bits are black).
inline QByteArray carCameraFloodStream()
{
    QByteArray stream;
    const QByteArray white = carFrame(1, QByteArray(600, '\0'));
    while (stream.size() < 2000 * 1000)
        stream += white;
    QByteArray last;
    for (int row = 0; row < 60; ++row)
        last += QByteArray(5, '\xff') + QByteArray(5, '\0');
    return stream + carFrame(1, last);
}

// Longest stall allowed while the camera stream runs: a poll that decodes
// every picture it holds stalls for the better part of a second.
constexpr double kCameraFloodBoundMs = 150;

struct CarFloodResult {
    double longestStallMs = 0; // longest gap between two probe ticks
    double longestBusyMs = 0;  // most processor time used between two ticks
    QByteArray summary;        // both, for messages
    bool drained = false;      // `done` held within the wait after the last byte
};

// Writes `stream` to the pty master `fd` at `bytesPerSecond` and runs the
// event loop meanwhile; afterwards waits up to `waitMs` for `done`.
inline CarFloodResult carFlood(int fd, const QByteArray &stream, qint64 bytesPerSecond,
                               const std::function<bool()> &done, int waitMs = 10000)
{
    std::atomic<bool> finished{false};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const auto start = std::chrono::steady_clock::now();
        qint64 sent = 0;
        while (sent < stream.size() && !stop) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const qint64 due = qMin<qint64>(stream.size(), qint64(elapsed * bytesPerSecond));
            while (sent < due && !stop) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const ssize_t k = ::write(fd, stream.constData() + sent, size_t(due - sent));
                if (k > 0)
                    sent += k;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        finished = true;
    });

    CarFloodResult r;
    QElapsedTimer clock;
    clock.start();
    StallProbe probe;
    probe.start();

    const qint64 limitMs = stream.size() * 1000 / bytesPerSecond + 20000;
    while (!finished && clock.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer wait;
    wait.start();
    while (!(r.drained = done()) && wait.elapsed() < waitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    probe.stop();
    r.longestStallMs = probe.longestGapMs();
    r.longestBusyMs = probe.longestBusyMs();
    r.summary = probe.summary();
    stop = true;
    writer.join();
    return r;
}

#endif
