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
    // False for a name the batch may not touch.
    virtual bool allowed(const QString &name);
    // A steady clock in ms, for the batch's overall time limit.
    virtual qint64 clockMs();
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
    // Only names whose real location, links on the way followed, lies in
    // the directory; a link named last is removed or replaced itself.
    bool allowed(const QString &name) override;

private:
    QString path(const QString &name) const;
    QDir dir;
};

struct BatchRun {
    bool completed = false;  // reached the end (or goto :eof)
    QString stopReason;      // why it stopped early
    QStringList skipped;     // first lines not carried out (unknown or refused)
    int skippedCount = 0;    // all lines not carried out
    int jumps = 0;
};

namespace BatchScript {

const int maxJumps = 1000;       // goto loops end after this many jumps
const int maxSleepSeconds = 10;  // longest single timeout
const int waitSeconds = 30;      // longest wait for the ending program
const int maxRunSeconds = 600;   // the whole batch stops after this
const int maxSkippedKept = 100;  // skipped lines kept in BatchRun::skipped

// A name relative to the working directory, with '/' separators; empty when
// refused (empty, absolute, drive, "..", control characters, quotes, a
// component with leading or trailing blanks).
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
