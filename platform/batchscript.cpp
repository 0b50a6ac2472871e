#include "batchscript.h"
#include "textcodec.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <signal.h>
#include <sys/types.h>

// ---- DirBatchHost ----

DirBatchHost::DirBatchHost(const QString &dirPath) : dir(dirPath) {}

QString DirBatchHost::path(const QString &name) const
{
    return dir.filePath(name);
}

bool DirBatchHost::exists(const QString &name)
{
    return QFileInfo::exists(path(name)) || QFileInfo(path(name)).isSymLink();
}

bool DirBatchHost::remove(const QString &name)
{
    const QFileInfo info(path(name));
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(path(name));
}

bool DirBatchHost::copy(const QString &from, const QString &to)
{
    const QString src = path(from);
    const QString dst = path(to);
    if (!QFileInfo(src).isFile())
        return false;
    const QFileInfo dstInfo(dst);
    if (dstInfo.isDir() && !dstInfo.isSymLink())
        return false;
    // Copy beside the target, then rename over it.
    QString tmpName;
    {
        QTemporaryFile tmp(dstInfo.absolutePath() + QStringLiteral("/.copy_XXXXXX"));
        if (!tmp.open())
            return false;
        tmpName = tmp.fileName();
        tmp.setAutoRemove(false);
    }
    QFile::remove(tmpName);
    if (!QFile::copy(src, tmpName)) {
        QFile::remove(tmpName);
        return false;
    }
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

// ---- interpreter ----

namespace BatchScript {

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
    return n;
}

QStringList lines(const QByteArray &fileBytes)
{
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
    if (safeName(name) != name || name.contains(QLatin1Char('/'))
        || !name.endsWith(QLatin1String(".bat"), Qt::CaseInsensitive))
        return QString();
    return name;
}

namespace {

const QRegularExpression::PatternOptions ci = QRegularExpression::CaseInsensitiveOption;

// Index of the line holding label `name`, searched after `from` and then from
// the top, as the command interpreter does; -1 when missing.
int findLabel(const QStringList &lines, const QString &name, int from)
{
    const int n = lines.size();
    for (int k = 1; k <= n; ++k) {
        const int i = (from + k) % n;
        const QString l = lines.at(i).trimmed();
        if (!l.startsWith(QLatin1Char(':')))
            continue;
        const QString label = l.mid(1).section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
        if (label.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString unquote(const QString &s)
{
    const QString t = s.trimmed();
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
    int i = 0;
    // Continues at the line after label `label`; false when the batch must stop.
    auto jump = [&](const QString &label) {
        if (label.compare(QLatin1String("eof"), Qt::CaseInsensitive) == 0) {
            i = lines.size();
            return true;
        }
        const int at = findLabel(lines, label, i);
        if (at < 0) {
            result.stopReason = QStringLiteral("label not found: %1").arg(label);
            return false;
        }
        if (result.jumps >= BatchScript::maxJumps) {
            result.stopReason = QStringLiteral("too many jumps");
            return false;
        }
        ++result.jumps;
        i = at + 1;
        return true;
    };
    auto refuse = [&](const QString &line) { result.skipped.append(line); };

    while (i < lines.size()) {
        const QString raw = lines.at(i);
        QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('@')))
            line = line.mid(1).trimmed();
        QRegularExpressionMatch m;

        if (line.isEmpty() || line.startsWith(QLatin1Char(':'))
            || echoSwitch.match(line).hasMatch() || cls.match(line).hasMatch()
            || taskkill.match(line).hasMatch()) {
            // Labels, blank lines and display lines; taskkill has nothing to
            // do once the program is known to have ended.
        } else if ((m = echoLine.match(line)).hasMatch()) {
            host.echo(m.captured(1));
        } else if ((m = gotoLine.match(line)).hasMatch()) {
            if (!jump(m.captured(1)))
                return result;
            continue;
        } else if ((m = ifExistDel.match(line)).hasMatch()) {
            const QString test = safeName(m.captured(1));
            const QString target = safeName(m.captured(2));
            if (test.isEmpty() || target.isEmpty()) {
                refuse(raw);
            } else if (host.exists(test)) {
                host.remove(target);
                if (!m.captured(3).isEmpty()) {
                    if (!jump(m.captured(3)))
                        return result;
                    continue;
                }
            }
        } else if ((m = delLine.match(line)).hasMatch()) {
            const QString name = safeName(unquote(m.captured(1)));
            if (name.isEmpty())
                refuse(raw);
            else
                host.remove(name);
        } else if ((m = copyLine.match(line)).hasMatch()) {
            const QString from = safeName(m.captured(1));
            const QString to = safeName(m.captured(2));
            if (from.isEmpty() || to.isEmpty())
                refuse(raw);
            else
                host.copy(from, to);
        } else if ((m = timeoutLine.match(line)).hasMatch()) {
            const int seconds = qMin(m.captured(1).toInt(), BatchScript::maxSleepSeconds);
            if (seconds > 0)
                host.sleepSeconds(seconds);
        } else {
            refuse(raw);
        }
        ++i;
    }
    result.completed = true;
    return result;
}

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // State follows the parenthesised command name.
        const QByteArray s = stat.readAll();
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
