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
    return tr(info.title) + fillVersion(tr(info.versionFormat), info);
}

ExitScripts exitScripts(const ProgramInfo &info, const QString &lines,
                        const QTime &vbsTime, const QTime &batTime)
{
    ExitScripts s;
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

static bool writeWhole(const QString &name, const QString &text)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = toGb(text);
    const bool ok = f.write(bytes) == bytes.size() && f.flush();
    f.close();
    return ok;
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
    QProcess::startDetached(host,
                            {vbsName, QString::number(QCoreApplication::applicationPid())},
                            QDir::currentPath());
#endif
}

void runExitTail(const ProgramInfo &info)
{
    if (batScript.isEmpty())
        return;
    const QTime vbsTime = QTime::currentTime();
    const QTime batTime = QTime::currentTime();
    const ExitScripts s = exitScripts(info, batScript, vbsTime, batTime);
    batScript = s.batText;
    batFileName = s.batName;
    vbsScript = s.vbsText;
    vbsFileName = s.vbsName;
    if (!writeWhole(vbsFileName, vbsScript))
        return;
    if (!writeWhole(batFileName, batScript))
        return;
    startLauncher(vbsFileName);
}
