#include "net/udpreader.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Room for the largest datagram.
const int kMaxDatagram = 64 * 1024;
// Datagrams read by one call, and put into the queue together.
const int kRound = 64;

// Errors after which the descriptor cannot be read at all.
bool isFatal(int err)
{
    return err == EBADF || err == ENOTSOCK || err == EINVAL || err == EFAULT;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

void UdpReader::Batch::clear()
{
    bytes.resize(0);   // keeps its room
    datagrams.clear();
    droppedAfter = 0;
    droppedAfterBytes = 0;
}

UdpReader::UdpReader(QObject *parent) : QObject(parent)
{
}

UdpReader::~UdpReader()
{
    stop();
}

bool UdpReader::start(int socket)
{
    stop();
    {
        std::lock_guard<std::mutex> g(lock);
        queue.clear();
        taken.clear();
        receivedTotal = 0;
        droppedTotal = 0;
    }
    // A descriptor of its own: the socket's owner may close its one at any time.
    fd = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0 || wakeFd < 0) {
        closeFd(fd);
        closeFd(wakeFd);
        return false;
    }
    stopping = false;
    notified = false;
    try {
        thread = std::thread(&UdpReader::run, this);
    } catch (const std::system_error &) {
        closeFd(fd);
        closeFd(wakeFd);
        return false;
    }
    return true;
}

void UdpReader::stop()
{
    if (thread.joinable()) {
        stopping = true;
        const quint64 one = 1;
        while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread.join();
    }
    closeFd(fd);
    closeFd(wakeFd);
}

const UdpReader::Batch &UdpReader::take()
{
    taken.clear();
    // Cleared before taking: whatever comes after the swap is announced anew.
    notified = false;
    std::lock_guard<std::mutex> g(lock);
    std::swap(taken, queue);
    return taken;
}

qint64 UdpReader::received() const
{
    std::lock_guard<std::mutex> g(lock);
    return receivedTotal;
}

qint64 UdpReader::dropped() const
{
    std::lock_guard<std::mutex> g(lock);
    return droppedTotal;
}

void UdpReader::publish(const mmsghdr *msgs, int count)
{
    int kept = 0;
    {
        std::lock_guard<std::mutex> g(lock);
        for (int i = 0; i < count; ++i) {
            const int size = int(msgs[i].msg_len);
            if (size == 0)
                continue;   // an empty datagram makes no line
            ++receivedTotal;
            if (int(queue.datagrams.size()) >= maxQueued
                || queue.bytes.size() + size > maxQueuedBytes) {
                ++queue.droppedAfter;
                queue.droppedAfterBytes += size;
                ++droppedTotal;
                continue;
            }
            const auto *from = static_cast<const sockaddr_in *>(msgs[i].msg_hdr.msg_name);
            queue.datagrams.push_back({ntohl(from->sin_addr.s_addr), ntohs(from->sin_port),
                                       queue.bytes.size(), size, queue.droppedAfter,
                                       queue.droppedAfterBytes});
            queue.droppedAfter = 0;
            queue.droppedAfterBytes = 0;
            queue.bytes.append(static_cast<const char *>(msgs[i].msg_hdr.msg_iov->iov_base), size);
            ++kept;
        }
    }
    if (kept > 0 && !notified.exchange(true))
        emit arrived();
}

void UdpReader::run()
{
    // One call takes up to kRound datagrams, each into a slot of its own.
    std::vector<char> room(size_t(kRound) * kMaxDatagram);
    std::vector<mmsghdr> msgs(kRound);
    std::vector<iovec> iov(kRound);
    std::vector<sockaddr_in> from(kRound);
    for (int i = 0; i < kRound; ++i) {
        iov[size_t(i)] = {room.data() + size_t(i) * kMaxDatagram, size_t(kMaxDatagram)};
        msgs[size_t(i)] = {};
        msgs[size_t(i)].msg_hdr.msg_iov = &iov[size_t(i)];
        msgs[size_t(i)].msg_hdr.msg_iovlen = 1;
        msgs[size_t(i)].msg_hdr.msg_name = &from[size_t(i)];
    }
    for (;;) {
        pollfd p[2] = {};
        p[0].fd = fd;
        p[0].events = POLLIN;
        p[1].fd = wakeFd;
        p[1].events = POLLIN;
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            emit failed(errno);
            return;
        }
        // Full rounds go on at once: a flood is read without waiting, and a
        // stop is seen after each round.
        for (;;) {
            if (stopping)
                return;
            for (mmsghdr &m : msgs)
                m.msg_hdr.msg_namelen = sizeof(sockaddr_in);
            const int got = ::recvmmsg(fd, msgs.data(), unsigned(kRound), MSG_DONTWAIT, nullptr);
            if (got > 0) {
                publish(msgs.data(), got);
                if (got == kRound)
                    continue;
                break;
            }
            const int err = got < 0 ? errno : EAGAIN;
            if (err == EINTR)
                continue;
            if (err == EAGAIN || err == EWOULDBLOCK)
                break;
            if (isFatal(err)) {
                emit failed(err);
                return;
            }
            // A passing error (an earlier send refused, no memory): the
            // socket reads on.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
        }
    }
}
