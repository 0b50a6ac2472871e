/*
 * Gives tests a raw pseudo-terminal whose slave is reached through a symlink in a temp dir, with
 * readers and writers on the master side. It also replaces tcsetattr, tcgetattr and ioctl for the
 * whole process. Each one forwards to the C library's function found with dlsym(RTLD_NEXT). For
 * slaves registered by open(), it stores the character size and parity the program asked for and
 * puts them back into settings read later. Both maps are keyed by device number, so every
 * descriptor on one slave shares an entry, and unplug() drops that entry before closing the slave.
 */
#include "ptypair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTest>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Kernel layout for TCGETS2, which also reports rates that have no Bxxx constant.
struct termios2 {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};

// Kernel flag for a rate given as a number in c_ospeed.
#ifndef BOTHER
#define BOTHER 0010000
#endif

namespace {

// The pty driver keeps the speed and stop bits but forces 8 data bits and no
// parity. For the slaves of PtyPair the character format the program sets is
// kept here and shown when the settings are read back, as a serial driver
// would; every call still goes to the real function.
const tcflag_t kFormatBits = CSIZE | PARENB | PARODD;
// Guards both maps, which are reached from whatever thread calls the terminal functions.
QBasicMutex formatLock;
QHash<quint64, tcflag_t> &formats()
{
    static QHash<quint64, tcflag_t> map;
    return map;
}
// Slaves that refuse custom rates.
QSet<quint64> &strictRates()
{
    static QSet<quint64> set;
    return set;
}

// Returns 0 when fstat fails or the descriptor is not a character device; callers treat 0 as not a
// registered slave.
quint64 deviceOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return 0;
    return quint64(st.st_rdev);
}

// Quiet time after the last byte before readAvailable() returns.
const int kQuietMs = 100;

// Only rates with a Bxxx constant in this list map to a number; anything else gives 0.
int speedToInt(speed_t s)
{
    switch (s) {
    case B50: return 50;
    case B75: return 75;
    case B110: return 110;
    case B134: return 134;
    case B150: return 150;
    case B200: return 200;
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B1800: return 1800;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B500000: return 500000;
    case B576000: return 576000;
    case B921600: return 921600;
    case B1000000: return 1000000;
    default: return 0;
    }
}

template <typename Fn>
Fn realFunction(const char *name)
{
    // RTLD_NEXT skips this file's definitions and finds the next one in load order, which is the C
    // library function these definitions shadow.
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

bool isPtySlave(int fd)
{
    const quint64 dev = deviceOf(fd);
    if (!dev)
        return false;
    QMutexLocker lock(&formatLock);
    return formats().contains(dev);
}

// Updates only devices that open() registered, and keeps just the size and parity bits.
void rememberFormat(int fd, tcflag_t cflag)
{
    const quint64 dev = deviceOf(fd);
    if (!dev)
        return;
    QMutexLocker lock(&formatLock);
    const auto it = formats().find(dev);
    if (it != formats().end())
        *it = cflag & kFormatBits;
}

// Example: the program set CS7|PARENB|PARODD while the pty holds CS8. The c_cflag read back gets
// CS7|PARENB|PARODD, and its other bits, such as speed and CSTOPB, are unchanged.
void showFormat(int fd, tcflag_t *cflag)
{
    const quint64 dev = deviceOf(fd);
    if (!dev)
        return;
    QMutexLocker lock(&formatLock);
    const auto it = formats().constFind(dev);
    if (it != formats().constEnd())
        *cflag = (*cflag & ~kFormatBits) | *it;
}

} // namespace

extern "C" int tcsetattr(int fd, int action, const struct termios *t) __THROW
{
    using Fn = int (*)(int, int, const struct termios *);
    static const Fn real = realFunction<Fn>("tcsetattr");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    if (!t || !isPtySlave(fd))
        return real(fd, action, t);
    // The C library rejects a format the pty did not take; hand it one it
    // takes and keep the requested one here.
    struct termios plain = *t;
    // For example, CS7|PARENB reaches the pty as CS8. The requested bits are stored only when the
    // real call succeeds.
    plain.c_cflag = (plain.c_cflag & ~kFormatBits) | CS8;
    const int r = real(fd, action, &plain);
    if (r == 0)
        rememberFormat(fd, t->c_cflag);
    return r;
}

extern "C" int tcgetattr(int fd, struct termios *t) __THROW
{
    using Fn = int (*)(int, struct termios *);
    static const Fn real = realFunction<Fn>("tcgetattr");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    const int r = real(fd, t);
    if (r == 0 && t)
        showFormat(fd, &t->c_cflag);
    return r;
}

// The same for programs that use the terminal ioctls directly.
extern "C" int ioctl(int fd, unsigned long request, ...) __THROW
{
    va_list ap;
    va_start(ap, request);
    // The terminal requests handled below take a pointer, so the single variadic argument is read
    // as one.
    void *arg = va_arg(ap, void *);
    va_end(ap);
    using Fn = int (*)(int, unsigned long, void *);
    static const Fn real = realFunction<Fn>("ioctl");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    // Both kernel termios layouts hold c_cflag as their third field.
    tcflag_t *cflag = static_cast<tcflag_t *>(arg) + 2;
#ifdef BOTHER
    // A custom-rate set on a slave marked by refuseCustomRates fails here, before the driver sees
    // it, so the old settings stay.
    if (arg && (request == TCSETS2 || request == TCSETSW2 || request == TCSETSF2)
        && (*cflag & CBAUD) == BOTHER) {
        const quint64 dev = deviceOf(fd);
        QMutexLocker lock(&formatLock);
        if (dev && strictRates().contains(dev)) {
            errno = EINVAL;
            return -1;
        }
    }
#endif
    const int r = real(fd, request, arg);
    // Failed calls and calls without an argument return as they are, without storing or rewriting
    // anything.
    if (r != 0 || !arg)
        return r;
    switch (request) {
    case TCSETS:
    case TCSETSW:
    case TCSETSF:
    case TCSETS2:
    case TCSETSW2:
    case TCSETSF2:
        rememberFormat(fd, *cflag);
        break;
    case TCGETS:
    case TCGETS2:
        showFormat(fd, cflag);
        break;
    default:
        break;
    }
    return r;
}

PtyPair::PtyPair() = default;

PtyPair::~PtyPair()
{
    close();
}

bool PtyPair::open()
{
    close();
    if (!m_dir.isValid())
        return false;
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return false;
    }
    // Raw both ways: every byte value passes unchanged, nothing is echoed.
    for (int fd : {m_master, m_slave}) {
        struct termios t;
        if (::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
        }
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slaveDevice = QString::fromLocal8Bit(name);
    {
        QMutexLocker lock(&formatLock);
        // Registered with CS8, the format cfmakeraw left, so reads show the pty's real state until
        // the program sets another format.
        formats().insert(deviceOf(m_slave), CS8);
    }

    static int counter = 0;
    m_link = QDir(m_dir.path()).filePath(QStringLiteral("ttyPD%1").arg(counter++));
    // Without the link the program has nothing to open, so the whole pair is torn down.
    if (!QFile::link(m_slaveDevice, m_link)) {
        close();
        return false;
    }
    return true;
}

QByteArray PtyPair::readAvailable(int waitMs)
{
    QByteArray out;
    if (m_master < 0)
        return out;
    // The first wait is waitMs; after each read the wait drops to kQuietMs. Example: bursts
    // arriving 50 ms apart are all collected, and the call ends 100 ms after the last one.
    int timeout = waitMs;
    for (;;) {
        pollfd pfd = {m_master, POLLIN, 0};
        const int r = ::poll(&pfd, 1, timeout);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || !(pfd.revents & POLLIN))
            break;
        char buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, int(n));
        timeout = kQuietMs;
    }
    return out;
}

QByteArray PtyPair::readExactly(qint64 n, int timeoutMs)
{
    QByteArray out;
    if (m_master < 0)
        return out;
    QElapsedTimer clock;
    clock.start();
    while (out.size() < n) {
        // The budget covers the whole call. For example, with 5000 ms allowed and 4800 ms already
        // spent, poll waits at most 200 ms.
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0)
            break;
        pollfd pfd = {m_master, POLLIN, 0};
        const int r = ::poll(&pfd, 1, left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || !(pfd.revents & POLLIN))
            break;
        char buf[4096];
        // Reads no more than is still missing, so any later bytes stay queued for the next call.
        const ssize_t got = ::read(m_master, buf, size_t(qMin<qint64>(n - out.size(), sizeof buf)));
        if (got <= 0)
            break;
        out.append(buf, int(got));
    }
    return out;
}

bool PtyPair::write(const QByteArray &data)
{
    if (m_master < 0)
        return false;
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(m_master, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The master is full: wait up to a second for room, then retry.
            if (errno == EAGAIN) {
                pollfd pfd = {m_master, POLLOUT, 0};
                ::poll(&pfd, 1, 1000);
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

struct termios PtyPair::slaveAttributes() const
{
    struct termios t;
    std::memset(&t, 0, sizeof t);
    if (m_slave >= 0)
        ::tcgetattr(m_slave, &t);
    return t;
}

int PtyPair::baudRate() const
{
#ifdef TCGETS2
    struct termios2 t2;
    // TCGETS2 passes through the ioctl wrapper above and reports the rate as a number, including
    // rates without a Bxxx constant; the termios path is the fallback.
    if (m_slave >= 0 && ::ioctl(m_slave, TCGETS2, &t2) == 0)
        return int(t2.c_ospeed);
#endif
    const struct termios t = slaveAttributes();
    return speedToInt(::cfgetospeed(&t));
}

int PtyPair::dataBits() const
{
    switch (slaveAttributes().c_cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

int PtyPair::parity() const
{
    const tcflag_t c = slaveAttributes().c_cflag;
    if (!(c & PARENB))
        return 0;
    return (c & PARODD) ? 1 : 2;
}

int PtyPair::stopBits() const
{
    return (slaveAttributes().c_cflag & CSTOPB) ? 2 : 1;
}

void PtyPair::refuseCustomRates()
{
    // Marked by device number, so the program's own descriptors for this slave are refused too.
    const quint64 dev = m_slave >= 0 ? deviceOf(m_slave) : 0;
    QMutexLocker lock(&formatLock);
    if (dev)
        strictRates().insert(dev);
}

void PtyPair::unplug()
{
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    if (m_slave >= 0) {
        // Looked up before the close, because fstat needs the open descriptor. Removing the entry
        // keeps a later pty with the same device number from inheriting it.
        const quint64 dev = deviceOf(m_slave);
        {
            QMutexLocker lock(&formatLock);
            formats().remove(dev);
            strictRates().remove(dev);
        }
        ::close(m_slave);
        m_slave = -1;
    }
    // m_link keeps its value after unplug(), so slavePath() still names the removed link until
    // close().
    if (!m_link.isEmpty())
        QFile::remove(m_link);
}

void PtyPair::close()
{
    unplug();
    m_link.clear();
    m_slaveDevice.clear();
}

void feedPty(int fd, const QByteArray &data)
{
    // The original flags are restored once every byte is written.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done,
                                  size_t(qMin<qint64>(data.size() - done, 4096)));
        if (n > 0)
            done += n;
        else
            QTest::qWait(2);
    }
    ::fcntl(fd, F_SETFL, flags);
}
