/*
 * A reader thread on the pty master writes queued outbox bytes, at full speed or paced. It also
 * reads what the program writes, grouping the bytes into time-stamped chunks and queueing the
 * reply for any scripted trigger it sees. The test thread and the reader share every recorded and
 * queued value under m_lock; m_stop alone is atomic. open() must run before anything reaches the
 * line. stop(), called by unplug() and by the destructor, joins the thread.
 */
#include "fakemodem.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

FakeModem::FakeModem() = default;

FakeModem::~FakeModem()
{
    stop();
}

bool FakeModem::open()
{
    // Joins any earlier reader before the pty is reopened and the buffers are reset under it.
    stop();
    if (!m_pty.open())
        return false;
    // Scripted answers survive reopening; only the records and queued output are dropped.
    clear();
    {
        QMutexLocker lock(&m_lock);
        m_outbox.clear();
        m_outHead = 0;
    }
    const int fd = m_pty.masterFd();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Chunk time stamps count from here.
    m_clock.start();
    m_stop = false;
    m_thread = std::thread([this] { listen(); });
    return true;
}

void FakeModem::answer(const QByteArray &trigger, const QByteArray &reply)
{
    QMutexLocker lock(&m_lock);
    m_answers.append({trigger, reply});
}

void FakeModem::send(const QByteArray &bytes)
{
    QMutexLocker lock(&m_lock);
    // Setting the rate to 0 lifts pacing for everything still in the outbox, including bytes
    // queued earlier by sendPaced.
    m_rate = 0;
    m_outbox += bytes;
}

void FakeModem::sendPaced(const QByteArray &bytes, int bytesPerSecond)
{
    QMutexLocker lock(&m_lock);
    m_rate = bytesPerSecond;
    // Pacing counts from now. Example: at 1000 B/s, 250 ms later 250 bytes are due, minus
    // m_pacedOut already written.
    m_paceStartMs = m_clock.elapsed();
    m_pacedOut = 0;
    m_outbox += bytes;
}

bool FakeModem::sent() const
{
    QMutexLocker lock(&m_lock);
    // listen() resets both values to 0 when the outbox drains, so this is also true when nothing
    // was ever queued.
    return m_outHead == m_outbox.size();
}

QByteArray FakeModem::received() const
{
    QMutexLocker lock(&m_lock);
    return m_received;
}

QList<FakeModem::Chunk> FakeModem::chunks() const
{
    QMutexLocker lock(&m_lock);
    return m_chunks;
}

void FakeModem::clear()
{
    QMutexLocker lock(&m_lock);
    m_chunks.clear();
    m_received.clear();
    m_unmatched.clear();
}

bool FakeModem::waitForReceived(int n, int timeoutMs)
{
    // qWaitFor runs events between checks, and each check takes the lock through received().
    return QTest::qWaitFor([&] { return received().size() >= n; }, timeoutMs);
}

QByteArray FakeModem::collect(int ms)
{
    const int before = received().size();
    QTest::qWait(ms);
    return received().mid(before);
}

void FakeModem::unplug()
{
    stop();
    m_pty.unplug();
}

void FakeModem::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void FakeModem::listen()
{
    const int fd = m_pty.masterFd();
    while (!m_stop) {
        qint64 room;
        {
            QMutexLocker lock(&m_lock);
            // Each pass writes at most 4096 bytes.
            room = qMin(m_outbox.size() - m_outHead, 4096);
            if (m_rate > 0) {
                const qint64 due = m_rate * (m_clock.elapsed() - m_paceStartMs) / 1000;
                // Once writing gets ahead of the due amount, room becomes 0 or negative and
                // POLLOUT is not asked for. Example: 9600 B/s with 10 ms polls allows about 96
                // bytes per pass.
                room = qMin(room, due - m_pacedOut);
            }
        }
        // Asking for POLLOUT only when something may be written keeps poll from returning at once
        // on an idle, writable line.
        pollfd pfd = {fd, short(POLLIN | (room > 0 ? POLLOUT : 0)), 0};
        const int r = ::poll(&pfd, 1, 10);
        // On a timeout or an error, the loop goes back to check m_stop and recompute room.
        if (r <= 0)
            continue;
        if (pfd.revents & POLLOUT) {
            QMutexLocker lock(&m_lock);
            // room was computed under an earlier lock hold. Only this thread advances m_outHead or
            // shrinks the outbox, and send() only appends, so room still fits the remaining bytes.
            const ssize_t n = ::write(fd, m_outbox.constData() + m_outHead, size_t(room));
            if (n > 0) {
                m_outHead += int(n);
                m_pacedOut += n;
                if (m_outHead == m_outbox.size()) {
                    m_outbox.clear();
                    m_outHead = 0;
                } else if (m_outHead >= 1024 * 1024) {
                    m_outbox.remove(0, m_outHead);
                    m_outHead = 0;
                }
            }
        }
        if (!(pfd.revents & POLLIN)) {
            if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))
                ::usleep(10000);   // no slave side open at the moment
            continue;
        }
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            continue;
        // The time is taken before waiting for the lock, so contention does not shift the stamp.
        const qint64 now = m_clock.elapsed();
        QMutexLocker lock(&m_lock);
        const QByteArray data(buf, int(n));
        m_received += data;
        // Example: a chunk last touched at 100 ms absorbs bytes read at 125 ms (gap 25 ≤ 30).
        // Bytes read at 131 ms start a new chunk.
        if (!m_chunks.isEmpty() && now - m_chunks.last().lastMs <= JoinGapMs) {
            m_chunks.last().bytes += data;
            m_chunks.last().lastMs = now;
        } else {
            m_chunks.append({now, now, data});
        }
        m_unmatched += data;
        // Each round picks the trigger that appears earliest in m_unmatched; on a tie, the first
        // in m_answers wins. Everything through that trigger's end is removed, so each occurrence
        // is answered once. The loop stops when no trigger is found.
        for (;;) {
            int best = -1, bestEnd = 0;
            QByteArray reply;
            for (const auto &a : qAsConst(m_answers)) {
                const int at = m_unmatched.indexOf(a.first);
                if (at >= 0 && (best < 0 || at < best)) {
                    best = at;
                    bestEnd = at + a.first.size();
                    reply = a.second;
                }
            }
            if (best < 0)
                break;
            m_outbox += reply;
            m_unmatched.remove(0, bestEnd);
        }
        // Only the last 4096 bytes are kept, so a partly received trigger no longer than that is
        // still matched when the rest of it arrives.
        if (m_unmatched.size() > 4096)
            m_unmatched.remove(0, m_unmatched.size() - 4096);
    }
}
