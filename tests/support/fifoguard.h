// A FIFO under a file's name, for code that must not wait on one. Should a
// reader get stuck opening it, the guard opens the other end after a while,
// so the test goes on and can tell that it had to.
#ifndef FIFOGUARD_H
#define FIFOGUARD_H

#include <QString>

#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

class FifoGuard
{
public:
    // Makes the FIFO at `path`; after `graceMs` without release() a reader
    // stuck in open() is let through.
    explicit FifoGuard(const QString &path, int graceMs = 3000);
    ~FifoGuard();
    FifoGuard(const FifoGuard &) = delete;
    FifoGuard &operator=(const FifoGuard &) = delete;

    bool made() const { return ok; }
    // Ends the watch; true when a reader was stuck and had to be let through.
    bool release();

private:
    void watch(int graceMs);

    QString path;
    bool ok = false;
    std::atomic<bool> unblocked{false};
    std::mutex lock;
    std::condition_variable wake;
    bool released = false;
    std::thread watcher;
};

// Something that is no regular file under a file's name, by kind: "fifo"
// (watched by a FifoGuard), "zero" (a link to /dev/zero) or "folder".
class NotRegularFile
{
public:
    // The "kind" column and its rows, for a test's _data function.
    static void addRows();

    NotRegularFile(const QString &kind, const QString &path);
    bool made() const { return ok; }
    // True when a reader got stuck on the FIFO (never for other kinds).
    bool someoneWaited() { return fifo && fifo->release(); }

private:
    std::unique_ptr<FifoGuard> fifo;
    bool ok = false;
};

#endif
