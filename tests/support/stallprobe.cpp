/*
 * A 10 ms precise timer samples wall time and thread CPU time and keeps the largest step between
 * samples. A long wall gap means the event loop was blocked; a long CPU step means the thread was
 * busy. With memory watching on, each tick also raises peak to the highest resident size read.
 */
#include "stallprobe.h"

#include <QFile>

#include <time.h>

// Matches the line by prefix, then takes the first number after it; e.g. "VmRSS:  1234 kB" gives
// 1234. Returns -1 if the file or line is missing.
qint64 procStatusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name(field);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

qint64 threadCpuNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

StallProbe::StallProbe()
{
    timer.setInterval(10);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
}

void StallProbe::start(bool watch)
{
    watchMemory = watch;
    peak = watch ? residentKiB() : -1;
    lastNs = 0;
    worstNs = 0;
    lastCpuNs = threadCpuNs();
    worstCpuNs = 0;
    clock.start();
    timer.start();
}

void StallProbe::stop()
{
    if (!timer.isActive())
        return;
    tick();
    timer.stop();
}

double StallProbe::longestGapMs() const
{
    qint64 worst = worstNs;
    // While the probe runs, the gap still open since the last tick counts too.
    if (timer.isActive())
        worst = qMax(worst, clock.nsecsElapsed() - lastNs);
    return worst / 1e6;
}

double StallProbe::longestBusyMs() const
{
    qint64 worst = worstCpuNs;
    if (timer.isActive())
        worst = qMax(worst, threadCpuNs() - lastCpuNs);
    return worst / 1e6;
}

QByteArray StallProbe::summary() const
{
    return QByteArray("busy ") + QByteArray::number(longestBusyMs(), 'f', 0) + " ms, gap "
           + QByteArray::number(longestGapMs(), 'f', 0) + " ms";
}

void StallProbe::tick()
{
    const qint64 now = clock.nsecsElapsed();
    worstNs = qMax(worstNs, now - lastNs);
    lastNs = now;
    const qint64 cpu = threadCpuNs();
    worstCpuNs = qMax(worstCpuNs, cpu - lastCpuNs);
    lastCpuNs = cpu;
    if (watchMemory)
        peak = qMax(peak, residentKiB());
}
