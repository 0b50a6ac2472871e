/*
 * FifoGuard makes a FIFO and starts a watcher thread. After graceMs without release(), the watcher
 * tries a non-blocking write open every 50 ms and records in unblocked that a stuck reader was let
 * through. release() sets released under the lock, wakes the watcher, joins it and reports
 * unblocked. NotRegularFile builds a FIFO, a /dev/zero link or a folder, according to the kind
 * that addRows() offers.
 */
#include "fifoguard.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FifoGuard::FifoGuard(const QString &fifoPath, int graceMs) : path(fifoPath)
{
    // mkfifo fails if the path already exists. In that case no watcher starts and made() is false.
    ok = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (ok)
        watcher = std::thread([this, graceMs] { watch(graceMs); });
}

FifoGuard::~FifoGuard()
{
    release();
}

bool FifoGuard::release()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
    }
    wake.notify_all();
    if (watcher.joinable())
        watcher.join();
    return unblocked;
}

void FifoGuard::watch(int graceMs)
{
    std::unique_lock<std::mutex> hold(lock);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    while (!released) {
        // released is checked again after a timeout because release() may have set it just as the
        // deadline passed.
        if (wake.wait_until(hold, until) == std::cv_status::timeout && !released) {
            // A non-blocking open for writing succeeds only while a reader
            // has the FIFO open: then it is stuck waiting for a writer.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                unblocked = true;
                ::close(fd);
            }
            // Each wait releases the lock, so release() can set the flag and wake the watcher
            // between tries.
            wake.wait_for(hold, std::chrono::milliseconds(50));
        }
    }
}

void NotRegularFile::addRows()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("folder") << "folder";
}

NotRegularFile::NotRegularFile(const QString &kind, const QString &path)
{
    if (kind == QLatin1String("fifo")) {
        // The FIFO kind gets a 5 s grace before a stuck reader is let through.
        fifo.reset(new FifoGuard(path, 5000));
        ok = fifo->made();
    } else if (kind == QLatin1String("zero")) {
        ok = QFile::link(QStringLiteral("/dev/zero"), path);
    } else {
        ok = QDir().mkdir(path);
    }
}
