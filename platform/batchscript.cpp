/*
 * Runs a small, fixed set of batch-file line forms against a host that does the actual file work.
 * BatchHost allows every name by default and gives a millisecond clock. DirBatchHost resolves
 * names inside one folder, refuses names that leave it, and copies through a temporary file and a
 * rename. run walks the lines and jumps through a label index, matches each line against fixed
 * patterns and records the refused ones, within limits on run time, jumps and sleep. The helpers
 * check names, split script text, pull the .bat name from a one-line VBS launcher, and test
 * whether a pid still runs.
 */
#include "batchscript.h"
#include "folderpath.h"
#include "textcodec.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <signal.h>
#include <sys/types.h>

bool BatchHost::allowed(const QString &)
{
    return true;
}

qint64 BatchHost::clockMs()
{
    // The static timer starts on the first call, so values are milliseconds since then for the
    // whole process. run uses only differences.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// ---- DirBatchHost ----

DirBatchHost::DirBatchHost(const QString &dirPath) : dir(dirPath) {}

QString DirBatchHost::path(const QString &name) const
{
    return dir.filePath(name);
}

bool DirBatchHost::exists(const QString &name)
{
    // QFileInfo::exists follows links, so the symlink test also counts a link whose target is
    // gone.
    return QFileInfo::exists(path(name)) || QFileInfo(path(name)).isSymLink();
}

bool DirBatchHost::remove(const QString &name)
{
    const QFileInfo info(path(name));
    // Real directories are refused. A symlink, even one to a directory, is removed as the link
    // itself.
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(path(name));
}

bool DirBatchHost::copy(const QString &from, const QString &to)
{
    const QString src = path(from);
    const QString dst = path(to);
    const QFileInfo srcInfo(src);
    // The source must be a regular file and not a symlink, and the target must not be a real
    // directory.
    if (!srcInfo.isFile() || srcInfo.isSymLink())
        return false;
    const QFileInfo dstInfo(dst);
    if (dstInfo.isDir() && !dstInfo.isSymLink())
        return false;
    // Copy beside the target, then rename over it.
    QString tmpName;
    {
        // The temporary file sits in the target's folder, so the later rename stays within one
        // file system and replaces the target in one step.
        QTemporaryFile tmp(dstInfo.absolutePath() + QStringLiteral("/.copy_XXXXXX"));
        if (!tmp.open())
            return false;
        tmpName = tmp.fileName();
        // Turning off auto-remove keeps the file when tmp goes out of scope. It is removed
        // straight after because QFile::copy fails when the new name already exists.
        tmp.setAutoRemove(false);
    }
    QFile::remove(tmpName);
    if (!QFile::copy(src, tmpName)) {
        QFile::remove(tmpName);
        return false;
    }
    // std::rename replaces an existing target on POSIX, which QFile::rename does not do.
    if (std::rename(QFile::encodeName(tmpName).constData(),
                    QFile::encodeName(dst).constData()) != 0) {
        QFile::remove(tmpName);
        return false;
    }
    return true;
}

void DirBatchHost::sleepSeconds(int seconds)
{
    QThread::sleep(static_cast<unsigned long>(seconds));
}

void DirBatchHost::echo(const QString &text)
{
    qInfo().noquote() << text;
}

bool DirBatchHost::allowed(const QString &name)
{
    // Only names that staysInFolder accepts for this folder's absolute path are allowed.
    return staysInFolder(name, dir.absolutePath());
}

// ---- interpreter ----

namespace BatchScript {

// An empty result means refused. Backslashes become slashes, so "sub\a.txt" gives "sub/a.txt".
// Empty and absolute names are refused, as are names with a colon, a quote, a control character or
// any "..", and names with a path part that has leading or trailing spaces.
QString safeName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || n.contains(QLatin1Char(':'))
        || n.contains(QLatin1Char('"')))
        return QString();
    for (const QChar c : n) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    }
    if (n.contains(QLatin1String("..")))
        return QString();
    for (const QString &part : n.split(QLatin1Char('/'))) {
        if (part != part.trimmed())
            return QString();
    }
    return n;
}

QStringList lines(const QByteArray &fileBytes)
{
    // The text is decoded from GB and split on LF, and one trailing CR is dropped per line. A
    // final LF leaves an empty last line, which run skips.
    QStringList out = fromGb(fileBytes).split(QLatin1Char('\n'));
    for (QString &l : out) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    return out;
}

QString launcherTarget(const QByteArray &vbsBytes)
{
    static const QRegularExpression re(
        QStringLiteral("^CreateObject\\(\"WScript\\.Shell\"\\)\\.Run \"([^\"]+)\",0$"));
    const QRegularExpressionMatch m = re.match(fromGb(vbsBytes).trimmed());
    if (!m.hasMatch())
        return QString();
    const QString name = m.captured(1);
    // The name must come through safeName unchanged and hold no slash, so a backslash path is
    // refused too, and it must end in .bat in any case.
    if (safeName(name) != name || name.contains(QLatin1Char('/'))
        || !name.endsWith(QLatin1String(".bat"), Qt::CaseInsensitive))
        return QString();
    return name;
}

namespace {

const QRegularExpression::PatternOptions ci = QRegularExpression::CaseInsensitiveOption;

// Label lines by lower-case name, in file order.
using LabelIndex = QHash<QString, QVector<int>>;

LabelIndex indexLabels(const QStringList &lines)
{
    LabelIndex index;
    for (int i = 0; i < lines.size(); ++i) {
        const QString l = lines.at(i).trimmed();
        if (!l.startsWith(QLatin1Char(':')))
            continue;
        // The label is the text after the colon up to the first whitespace, keyed in lower case.
        // Repeated labels keep every line index in ascending order.
        const QString label = l.mid(1).section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
        index[label.toLower()].append(i);
    }
    return index;
}

// Index of the line holding label `name`, searched after `from` and then from
// the top, as the command interpreter does; -1 when missing.
int findLabel(const LabelIndex &labels, const QString &name, int from)
{
    const auto it = labels.constFind(name.toLower());
    if (it == labels.constEnd() || it->isEmpty())
        return -1;
    const auto after = std::upper_bound(it->constBegin(), it->constEnd(), from);
    return after != it->constEnd() ? *after : it->first();
}

QString unquote(const QString &s)
{
    const QString t = s.trimmed();
    // Strips one pair of surrounding quotes after trimming, and only when both ends are quotes.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return t;
}

} // namespace

BatchRun run(const QStringList &lines, BatchHost &host)
{
    static const QRegularExpression echoSwitch(QStringLiteral("^echo\\s+(off|on)$"), ci);
    static const QRegularExpression echoLine(QStringLiteral("^echo(?:\\s(.*))?$"), ci);
    static const QRegularExpression cls(QStringLiteral("^cls$"), ci);
    static const QRegularExpression taskkill(QStringLiteral("^taskkill\\s"), ci);
    static const QRegularExpression gotoLine(QStringLiteral("^goto\\s+:?(\\S+)$"), ci);
    static const QRegularExpression ifExistDel(
        QStringLiteral("^if\\s+exist\\s+\"([^\"]+)\"\\s*\\(\\s*del\\s+\"([^\"]+)\"\\s*"
                       "(?:&\\s*goto\\s+:?(\\S+)\\s*)?\\)$"),
        ci);
    static const QRegularExpression delLine(QStringLiteral("^del\\s+(.+)$"), ci);
    static const QRegularExpression copyLine(
        QStringLiteral("^copy\\s+/y\\s+\"([^\"]+)\"\\s+\"([^\"]+)\"$"), ci);
    static const QRegularExpression timeoutLine(
        QStringLiteral("^timeout\\s+/t\\s+(\\d+)(?:\\s+/nobreak)?(?:\\s*>\\s*nul)?$"), ci);

    BatchRun result;
    const LabelIndex labels = indexLabels(lines);
    const qint64 started = host.clockMs();
    // The time limit covers the whole run, including time spent sleeping.
    const qint64 limitMs = qint64(BatchScript::maxRunSeconds) * 1000;
    int i = 0;
    // Continues at the line after label `label`; false when the batch must stop.
    auto jump = [&](const QString &label) {
        // goto eof moves past the last line without counting as a jump, so the run still ends
        // completed.
        if (label.compare(QLatin1String("eof"), Qt::CaseInsensitive) == 0) {
            i = lines.size();
            return true;
        }
        const int at = findLabel(labels, label, i);
        if (at < 0) {
            result.stopReason = QStringLiteral("label not found: %1").arg(label);
            return false;
        }
        // The count is checked before it is raised, so maxJumps jumps succeed and the next one
        // stops the run.
        if (result.jumps >= BatchScript::maxJumps) {
            result.stopReason = QStringLiteral("too many jumps");
            return false;
        }
        ++result.jumps;
        // Execution goes on at the line after the label, not at the label line itself.
        i = at + 1;
        return true;
    };
    auto refuse = [&](const QString &line) {
        // Only the first maxSkippedKept refused lines are kept word for word, but skippedCount
        // counts all of them.
        if (result.skipped.size() < BatchScript::maxSkippedKept)
            result.skipped.append(line);
        ++result.skippedCount;
    };
    // A name the line may touch; empty when refused.
    auto name = [&](const QString &raw) {
        const QString n = safeName(raw);
        // A name is refused when safeName rejects it or the host does not allow it.
        return n.isEmpty() || !host.allowed(n) ? QString() : n;
    };

    while (i < lines.size()) {
        // The clock is checked before each line, so a run stops at the first line reached after
        // the limit.
        if (host.clockMs() - started >= limitMs) {
            result.stopReason = QStringLiteral("time limit");
            return result;
        }
        const QString raw = lines.at(i);
        QString line = raw.trimmed();
        // A leading @ is dropped, so "@echo off" matches the same as "echo off".
        if (line.startsWith(QLatin1Char('@')))
            line = line.mid(1).trimmed();
        QRegularExpressionMatch m;

        if (line.isEmpty() || line.startsWith(QLatin1Char(':'))
            || echoSwitch.match(line).hasMatch() || cls.match(line).hasMatch()
            || taskkill.match(line).hasMatch()) {
            // Labels, blank lines and display lines; taskkill has nothing to
            // do once the program is known to have ended.
        } else if ((m = echoLine.match(line)).hasMatch()) {
            // "echo" alone prints an empty line. "echo." needs no whitespace, does not match this
            // pattern and is refused.
            host.echo(m.captured(1));
        } else if ((m = gotoLine.match(line)).hasMatch()) {
            if (!jump(m.captured(1)))
                return result;
            // continue skips the ++i below, because jump has already set i.
            continue;
        } else if ((m = ifExistDel.match(line)).hasMatch()) {
            // Both the tested name and the deleted name must pass. When the tested file is
            // missing, nothing is removed, the goto is not taken and the next line runs.
            const QString test = name(m.captured(1));
            const QString target = name(m.captured(2));
            if (test.isEmpty() || target.isEmpty()) {
                refuse(raw);
            } else if (host.exists(test)) {
                // The removal result is ignored, and the goto is taken whether or not the file was
                // removed.
                host.remove(target);
                if (!m.captured(3).isEmpty()) {
                    if (!jump(m.captured(3)))
                        return result;
                    continue;
                }
            }
        } else if ((m = delLine.match(line)).hasMatch()) {
            // Only one target is taken. Surrounding quotes are removed before the name check.
            const QString target = name(unquote(m.captured(1)));
            if (target.isEmpty())
                refuse(raw);
            else
                host.remove(target);
        } else if ((m = copyLine.match(line)).hasMatch()) {
            // Only "copy /y" with both names quoted matches. The copy result is ignored.
            const QString from = name(m.captured(1));
            const QString to = name(m.captured(2));
            if (from.isEmpty() || to.isEmpty())
                refuse(raw);
            else
                host.copy(from, to);
        } else if ((m = timeoutLine.match(line)).hasMatch()) {
            const qint64 leftMs = limitMs - (host.clockMs() - started);
            // The wait is capped at maxSleepSeconds and at the remaining time, rounded up.
            // Example: 2500 ms left and /t 10 gives (2500+999)/1000 = 3 seconds, when
            // maxSleepSeconds is at least 3.
            const int seconds = int(qMin<qint64>(qMin(m.captured(1).toInt(), BatchScript::maxSleepSeconds),
                                                 (leftMs + 999) / 1000));
            if (seconds > 0)
                host.sleepSeconds(seconds);
        } else {
            // Any other line is recorded as refused, and the run goes on with the next line.
            refuse(raw);
        }
        ++i;
    }
    // completed is set only when execution walks off the end, either directly or through goto eof.
    result.completed = true;
    return result;
}

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 only probes the pid. EPERM means the process exists but cannot be signalled, so it
    // still counts as alive.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // State follows the parenthesised command name.
        const QByteArray s = stat.readAll();
        // The state letter is searched after the last ')' because the command name may itself
        // contain ')'. A zombie (Z) or dead (X) process counts as not alive, and an unreadable
        // stat file leaves the answer true.
        const int close = s.lastIndexOf(')');
        if (close >= 0 && close + 2 < s.size()) {
            const char state = s.at(close + 2);
            if (state == 'Z' || state == 'X')
                return false;
        }
    }
    return true;
}

} // namespace BatchScript
