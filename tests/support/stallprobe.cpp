#include "stallprobe.h"

#include <QFile>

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
    if (timer.isActive())
        worst = qMax(worst, clock.nsecsElapsed() - lastNs);
    return worst / 1e6;
}

void StallProbe::tick()
{
    const qint64 now = clock.nsecsElapsed();
    worstNs = qMax(worstNs, now - lastNs);
    lastNs = now;
    if (watchMemory)
        peak = qMax(peak, residentKiB());
}
