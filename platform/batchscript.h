// Carries out the exit-time update script (a Windows batch file started by a
// one-line .vbs launcher) without a command interpreter. Only the line forms
// the update script uses are understood; every other line is skipped. File
// names are taken relative to the host's directory and never reach a shell.
#ifndef BATCHSCRIPT_H
#define BATCHSCRIPT_H

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

// What the interpreter does to the outside world.
class BatchHost
{
public:
    virtual ~BatchHost() = default;
    virtual bool exists(const QString &name) = 0;
    // Removes a file (not a directory).
    virtual bool remove(const QString &name) = 0;
    // Copies from over to, replacing to.
    virtual bool copy(const QString &from, const QString &to) = 0;
    virtual void sleepSeconds(int seconds) = 0;
    virtual void echo(const QString &text) = 0;
};

// Real files under one directory.
class DirBatchHost : public BatchHost
{
public:
    explicit DirBatchHost(const QString &dirPath);
    bool exists(const QString &name) override;
    bool remove(const QString &name) override;
    bool copy(const QString &from, const QString &to) override;
    void sleepSeconds(int seconds) override;
    void echo(const QString &text) override;

private:
    QString path(const QString &name) const;
    QDir dir;
};

struct BatchRun {
    bool completed = false;  // reached the end (or goto :eof)
    QString stopReason;      // why it stopped early
    QStringList skipped;     // lines not carried out (unknown or refused)
    int jumps = 0;
};

namespace BatchScript {

const int maxJumps = 1000;       // goto loops end after this many jumps
const int maxSleepSeconds = 10;  // longest single timeout
const int waitSeconds = 30;      // longest wait for the ending program

// A name relative to the working directory, with '/' separators; empty when
// refused (empty, absolute, drive, "..", control characters, quotes).
QString safeName(const QString &name);

// Lines of a batch file's bytes (GB18030, CR LF or LF).
QStringList lines(const QByteArray &fileBytes);

// The batch file name started by a launcher of the exact one-line form
// CreateObject("WScript.Shell").Run "NAME",0 ; empty for anything else or
// for a name that is not a plain .bat file name.
QString launcherTarget(const QByteArray &vbsBytes);

BatchRun run(const QStringList &lines, BatchHost &host);

// True while process pid exists and has not ended (zombies count as ended).
bool processAlive(qint64 pid);

} // namespace BatchScript

#endif
