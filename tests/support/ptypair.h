// A pseudo-terminal pair standing in for a serial device. The program under
// test opens slavePath() (a symlink in a private temp dir pointing at the pty
// slave); the test talks through the master side, which is raw so that every
// byte value passes unchanged. unplug() closes the master and removes the
// link, as if the device were pulled out.
#ifndef PTYPAIR_H
#define PTYPAIR_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <termios.h>

class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool open();
    bool isOpen() const { return m_master >= 0; }

    // Path for the program to open (symlink to the slave device).
    QString slavePath() const { return m_link; }
    // The real slave device, e.g. /dev/pts/7.
    QString slaveDevice() const { return m_slaveDevice; }
    int masterFd() const { return m_master; }

    // Bytes the program wrote: waits up to waitMs for the first byte, then
    // keeps reading until the line has been quiet for a short while.
    QByteArray readAvailable(int waitMs = 2000);
    // Exactly n bytes, or what arrived before timeoutMs ran out.
    QByteArray readExactly(qint64 n, int timeoutMs = 5000);
    // Sends bytes to the program.
    bool write(const QByteArray &data);

    // Terminal settings as the program left them.
    struct termios slaveAttributes() const;
    int baudRate() const;       // e.g. 115200, 0 when unknown
    int dataBits() const;       // 5..8
    int parity() const;         // 0 none, 1 odd, 2 even
    int stopBits() const;       // 1 or 2

    // Makes the slave refuse rates without a Bxxx constant, as many serial
    // drivers do (the call fails with EINVAL).
    void refuseCustomRates();

    void unplug();
    void close();

private:
    int m_master = -1;
    int m_slave = -1;   // kept open so settings survive the program's close
    QString m_slaveDevice;
    QString m_link;
    QTemporaryDir m_dir;
};

// Writes to a master side without blocking, letting the event loop run (and
// the program read) whenever the pty is full.
void feedPty(int fd, const QByteArray &data);

#endif
