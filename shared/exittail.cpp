/*
 * Builds the version and title texts and, at exit, turns the queued lines in batScript into a
 * batch file and a VBScript launcher. runExitTail creates the .vbs and then the .bat under MD5
 * names of time-of-day readings, writes both through toGb and starts the launcher, removing what
 * it created when a step fails. It overwrites batScript and vbsScript with the wrapped texts, so a
 * second call would wrap the already wrapped text again.
 */
#include "exittail.h"
#include "md5hex.h"
#include "textcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdlib>

QString appTitle;
QString batScript;
QString batFileName;
QString vbsScript;
QString vbsFileName;

static QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// Each arg call fills the lowest remaining placeholder, so "V%1.%2.%3" with numbers 1, 1, 9 gives
// "V1.1.9".
static QString fillVersion(const QString &format, const ProgramInfo &info)
{
    QString v = format;
    for (int i = 0; i < info.numberCount; ++i)
        v = v.arg(info.numbers[i]);
    return v;
}

QString programVersion(const ProgramInfo &info)
{
    return fillVersion(QString::fromUtf8(info.versionFormat), info);
}

QString programTitle(const ProgramInfo &info)
{
    // Title and format both go through translation here, unlike programVersion, which uses the
    // untranslated format.
    return tr(info.title) + fillVersion(tr(info.versionFormat), info);
}

ExitScripts exitScripts(const ProgramInfo &info, const QString &lines,
                        const QTime &vbsTime, const QTime &batTime)
{
    ExitScripts s;
    // The .vbs name hashes the time with colons and the .bat name without, so the two names differ
    // even for the same reading.
    s.vbsName = Md5Hex(vbsTime.toString(QStringLiteral("hh:mm:ss"))) + QStringLiteral(".vbs");
    s.batName = Md5Hex(batTime.toString(QStringLiteral("hhmmss"))) + QStringLiteral(".bat");
    s.batText = QStringLiteral("@echo off\r\n") + tr("echo 欢迎使用") + tr(info.title)
                + tr("，正在升级中...") + lines;
    s.batText += tr("\r\nCLS\r\necho 欢迎使用") + tr(info.title)
                 + tr("，已升级为%1版本.\r\ntimeout /t 1 >nul").arg(programVersion(info));
    s.batText += QStringLiteral("\r\ndel %1").arg(s.vbsName);
    s.batText += QStringLiteral("\r\ndel %1").arg(s.batName);
    s.vbsText = QStringLiteral("CreateObject(\"WScript.Shell\").Run \"%1\",0").arg(s.batName);
    return s;
}

// Creates the first free name of `base`, `base` + 1 s, ... exclusively: an
// existing file or link of that name is neither followed nor replaced.
// Returns the time whose name was created; invalid when none was free.
static QTime createScript(QFile &file, const QTime &base, const QString &format,
                          const QString &suffix, QString *lastName)
{
    // Up to exitScriptTries names are tried, e.g. 12:00:00 to 12:00:09, with addSecs wrapping past
    // midnight; lastName keeps the last name tried even when every try fails.
    for (int k = 0; k < exitScriptTries; ++k) {
        const QTime t = base.addSecs(k);
        *lastName = Md5Hex(t.toString(format)) + suffix;
        file.setFileName(*lastName);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return t;
    }
    return QTime();
}

static bool writeText(QFile &file, const QString &text)
{
    // Success needs the whole converted byte count written, a flush and no error left after close.
    const QByteArray bytes = toGb(text);
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return ok && file.error() == QFile::NoError;
}

// Starts the launcher script. Windows has a script host for the .vbs; here
// our own script host (beside the program) carries out the batch file once
// this process has ended.
static void startLauncher(const QString &vbsName)
{
#ifdef Q_OS_WIN
    std::system(toGb(vbsName).constData());
#else
    const QString host = QCoreApplication::applicationDirPath() + QStringLiteral("/scripthost");
    // The host gets the .vbs name and this process's id and starts in the current directory, where
    // the relative script names were created.
    QProcess::startDetached(host,
                            {vbsName, QString::number(QCoreApplication::applicationPid())},
                            QDir::currentPath());
#endif
}

void runExitTail(const ProgramInfo &info)
{
    if (batScript.isEmpty())
        return;
    const QString lines = batScript;
    QFile vbs, bat;
    QString vbsName, batName;
    const QTime vbsTime = createScript(vbs, QTime::currentTime(), QStringLiteral("hh:mm:ss"),
                                       QStringLiteral(".vbs"), &vbsName);
    // The .bat is tried only once the .vbs exists, with a fresh time reading, so the two names may
    // come from different seconds.
    const QTime batTime = vbsTime.isValid()
                              ? createScript(bat, QTime::currentTime(), QStringLiteral("hhmmss"),
                                             QStringLiteral(".bat"), &batName)
                              : QTime();
    // An invalid reading is turned into 00:00 before hashing; the names hashed from it are then
    // not used, as the file names below take the last name tried.
    const ExitScripts s = exitScripts(info, lines, vbsTime.isValid() ? vbsTime : QTime(0, 0),
                                      batTime.isValid() ? batTime : QTime(0, 0));
    batScript = s.batText;
    vbsScript = s.vbsText;
    vbsFileName = vbsTime.isValid() ? s.vbsName : vbsName;
    batFileName = batTime.isValid() ? s.batName : batName;
    if (!vbsTime.isValid())
        return;
    // Without both files nothing of the update is left behind.
    if (!batTime.isValid()) {
        vbs.close();
        vbs.remove();
        return;
    }
    // When the .vbs write fails the .bat is never written, but both are removed since both were
    // created.
    if (!writeText(vbs, vbsScript) || !writeText(bat, batScript)) {
        vbs.remove();
        bat.remove();
        return;
    }
    startLauncher(vbsFileName);
}
