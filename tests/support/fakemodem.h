// A scripted modem on a pseudo-terminal pair. A reader thread records what
// the program writes as chunks (bytes that follow each other within a short
// gap) with monotonic time stamps, and answers scripted triggers.
#ifndef FAKEMODEM_H
#define FAKEMODEM_H

#include "ptypair.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QPair>

#include <atomic>
#include <thread>

class FakeModem
{
public:
    struct Chunk {
        qint64 atMs;       // first byte, ms since open()
        qint64 lastMs;     // last byte
        QByteArray bytes;
    };

    // Bytes arriving within this many ms of the previous ones join its chunk.
    static constexpr int JoinGapMs = 30;

    FakeModem();
    ~FakeModem();
    FakeModem(const FakeModem &) = delete;
    FakeModem &operator=(const FakeModem &) = delete;

    bool open();
    QString slavePath() const { return m_pty.slavePath(); }
    PtyPair &pty() { return m_pty; }

    // Each time `trigger` has come in, `reply` is sent back.
    void answer(const QByteArray &trigger, const QByteArray &reply);
    // Queues bytes for the program; the modem's thread writes them as the
    // line takes them, so large amounts never block the caller.
    void send(const QByteArray &bytes);
    // Queues bytes to go out at `bytesPerSecond` from now on, in pieces of
    // about 10 ms, however busy the program is (send() lifts the pace).
    void sendPaced(const QByteArray &bytes, int bytesPerSecond);
    // True once everything queued has been handed to the line.
    bool sent() const;

    QByteArray received() const;
    QList<Chunk> chunks() const;
    void clear();

    // Waits, with events running, until `n` bytes in all have come in.
    bool waitForReceived(int n, int timeoutMs = 5000);
    // Waits, with events running, for `ms` and returns what came meanwhile.
    QByteArray collect(int ms);

    // Stops listening and pulls the device out.
    void unplug();

private:
    void listen();
    void stop();

    PtyPair m_pty;
    QElapsedTimer m_clock;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_lock;
    QList<Chunk> m_chunks;
    QByteArray m_received;
    QByteArray m_unmatched;
    QByteArray m_outbox;      // handed to the line from m_outHead on
    int m_outHead = 0;
    qint64 m_rate = 0;        // bytes per second; 0: as fast as the line takes
    qint64 m_paceStartMs = 0;
    qint64 m_pacedOut = 0;    // handed to the line since m_paceStartMs
    QList<QPair<QByteArray, QByteArray>> m_answers;
};

#endif
