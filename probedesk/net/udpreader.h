// Takes the datagrams of a bound UDP socket off the system on a thread of its
// own, so that drawing in the owner's thread leaves the socket unread for no
// time. They wait in a bounded queue until the owner takes them.
#ifndef UDPREADER_H
#define UDPREADER_H

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct mmsghdr;

class UdpReader : public QObject
{
    Q_OBJECT

public:
    struct Datagram {
        quint32 address;        // sender, IPv4
        quint16 port;
        int offset;             // of its bytes in Batch::bytes
        int size;
        // Datagrams dropped at the queue's bound right before this one.
        qint64 droppedBefore;
        qint64 droppedBytes;
    };
    // Waiting datagrams, oldest first, their bytes one after another.
    struct Batch {
        QByteArray bytes;
        std::vector<Datagram> datagrams;
        // Dropped after the last of them.
        qint64 droppedAfter = 0;
        qint64 droppedAfterBytes = 0;
        void clear();
    };

    explicit UdpReader(QObject *parent = nullptr);
    ~UdpReader() override;

    // Reads the bound IPv4 socket `fd` until stop(), through a descriptor of
    // its own. False when the thread could not be started.
    bool start(int fd);
    // Ends the thread within one read round; what still waits stays for take().
    void stop();
    bool isRunning() const { return thread.joinable(); }

    // Takes everything waiting; valid until the next take(). arrived() comes
    // again for what comes after.
    const Batch &take();

    // Datagrams taken off the socket since start(), dropped ones included.
    qint64 received() const;
    // Of those, dropped at the bound.
    qint64 dropped() const;

    // The queue holds at most this many datagrams, and this many bytes of them.
    static const int maxQueued = 64 * 1024;
    static const int maxQueuedBytes = 8 * 1024 * 1024;

signals:
    // Datagrams wait (sent from the reading thread).
    void arrived();
    // Reading failed with this errno value; the thread has ended.
    void failed(int error);

private:
    void run();
    // Moves what one call read into the queue, dropping beyond the bound.
    void publish(const mmsghdr *msgs, int count);

    std::thread thread;
    int fd = -1;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::atomic<bool> notified{false};

    mutable std::mutex lock;
    Batch queue;
    Batch taken;   // the owner's; swapped with the queue, so both keep their room
    qint64 receivedTotal = 0;
    qint64 droppedTotal = 0;
};

#endif
