// Longest gap between the ticks of a 10 ms timer: how long the event loop
// was kept from running. Can also note the largest resident size it saw.
//
// Besides the wall-clock gap it notes the processor time the probing thread
// itself used between two ticks. A window that freezes on its own work shows
// the same figure in both; on a machine busy with other jobs the wall-clock
// gap also holds the time the thread waited for a processor, so tests bound
// the busy figure and benchmarks report the gap.
#ifndef STALLPROBE_H
#define STALLPROBE_H

#include <QElapsedTimer>
#include <QTimer>

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), -1 when unread.
qint64 procStatusKiB(const char *field);
// Processor time the calling thread has used, in ns.
qint64 threadCpuNs();
inline qint64 residentKiB() { return procStatusKiB("VmRSS:"); }

// A time bound of a test catches a freeze; it does not measure speed.
// The sanitizer build runs everything several times slower, so every bound
// is scaled there by one factor.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kBoundScale = 4.0;
#else
constexpr double kBoundScale = 1.0;
#endif
constexpr double boundMs(double releaseMs) { return releaseMs * kBoundScale; }

class StallProbe
{
public:
    StallProbe();
    StallProbe(const StallProbe &) = delete;
    StallProbe &operator=(const StallProbe &) = delete;

    // Starts afresh; with `watchMemory` every tick also reads the resident size.
    void start(bool watchMemory = false);
    // Takes a last reading and stops ticking.
    void stop();

    // Longest gap in ms, the time since the last tick included while running.
    double longestGapMs() const;
    // Most processor time in ms the thread used between two ticks, the time
    // since the last tick included while running. Read it on that thread.
    double longestBusyMs() const;
    // "busy B ms, gap G ms", for failure messages.
    QByteArray summary() const;
    // Largest resident size seen since start(watchMemory = true), in KiB.
    qint64 peakKiB() const { return peak; }

private:
    void tick();

    QTimer timer;
    QElapsedTimer clock;
    bool watchMemory = false;
    qint64 lastNs = 0;
    qint64 worstNs = 0;
    qint64 lastCpuNs = 0;
    qint64 worstCpuNs = 0;
    qint64 peak = -1;
};

#endif
