#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openChecked(const QString &path, qint64 *size, RegularRead *why)
{
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = RegularRead::Unopenable;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = RegularRead::NotRegular;
        return -1;
    }
    if (size)
        *size = qint64(st.st_size);
    return fd;
}

} // namespace

int openRegularFile(const QString &path, qint64 *size)
{
    RegularRead why;
    return openChecked(path, size, &why);
}

RegularRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray *data)
{
    data->clear();
    qint64 size = 0;
    RegularRead why = RegularRead::Read;
    const int fd = openChecked(path, &size, &why);
    if (fd < 0)
        return why;
    if (size > maxBytes) {
        ::close(fd);
        return RegularRead::TooLarge;
    }
    // Room for one byte more than fstat saw tells a file that grew since.
    QByteArray buf(int(size + 1), Qt::Uninitialized);
    qint64 got = 0;
    bool failed = false;
    for (;;) {
        if (got == buf.size()) {
            if (got > maxBytes)
                break;
            buf.resize(int(qMin(maxBytes + 1, 2 * got)));
        }
        const ssize_t n = ::read(fd, buf.data() + got, size_t(buf.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (failed)
        return RegularRead::Failed;
    if (got > maxBytes)
        return RegularRead::TooLarge;
    buf.truncate(int(got));
    *data = buf;
    return RegularRead::Read;
}

WholeWrite writeWholeFile(const QString &path, const std::function<bool(QIODevice *)> &fill)
{
    // The new file is renamed over the old one: never over a FIFO, a device
    // or a folder (links are followed).
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return WholeWrite::Failed;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return WholeWrite::Unopenable;
    // flush() shows a failure of the last buffered bytes, which commit()
    // would not notice.
    if (!fill(&f) || !f.flush()) {
        f.cancelWriting();
        f.commit(); // removes the temporary file
        return WholeWrite::Failed;
    }
    return f.commit() ? WholeWrite::Written : WholeWrite::Failed;
}

bool writeWholeFile(const QString &path, const QByteArray &data)
{
    return writeWholeFile(path, [&data](QIODevice *out) {
               return out->write(data) == data.size();
           })
           == WholeWrite::Written;
}
