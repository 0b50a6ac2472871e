/*
 * Runs the update cycle of a program window. updataStart fetches the update list, updataListResult
 * splits it, and updataScan walks its comma-separated lines of version, server name, action and,
 * for action 1, a target name. Each newer file with acceptable names is downloaded and handed to
 * updataFileResult, which stores it and resumes the scan. No file is replaced in place: each goes
 * to a numbered temporary file, and the commands that delete, copy and clean up are appended to
 * batScript. updata_file_table is the shared state, while the list position lives in the window.
 */
#include "selfupdate.h"
#include "download.h"
#include "exittail.h"
#include "folderpath.h"
#include "serversettings.h"
#include "textcodec.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTime>

#include <cstdlib>

QVector<UpdataFileEntry> updata_file_table;
int randomCounter = 0;

static QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// Each program lists the files it can update together with the version this build carries. Both
// probedesk variants share one server folder and differ only in the list name and the local
// program name.
UpdateConfig updateConfig(UpdateProgram program)
{
    // The user manual: its file name on the update server and its local name.
    const QString manual = QStringLiteral("specificationV1.0.pdf");
    const QString manualLocal = QStringLiteral("灵犀台V1.0.pdf");
    const QString exe = tr(".exe");
    UpdateConfig c;
    c.listName = QStringLiteral("updata.cfg");
    switch (program) {
    case UpdateProgram::Probedesk:
    case UpdateProgram::ProbedeskLarge:
        c.folder = QStringLiteral("/software/assistant/");
        if (program == UpdateProgram::ProbedeskLarge) {
            c.listName = QStringLiteral("updatab.cfg");
            c.knownFiles.append({119, QStringLiteral("main.exe"), tr("probedesk_large") + exe});
        } else {
            c.knownFiles.append({119, QStringLiteral("main.exe"), tr("probedesk") + exe});
        }
        c.knownFiles.append({119, QStringLiteral("qwt.dll"), QStringLiteral("qwt.dll")});
        c.knownFiles.append({100, manual, manualLocal});
        break;
    case UpdateProgram::Glyphsmith:
        c.folder = QStringLiteral("/software/font/");
        c.knownFiles.append({102, QStringLiteral("main.exe"), tr("glyphsmith") + exe});
        c.knownFiles.append({100, manual, manualLocal});
        break;
    case UpdateProgram::Flashkit:
        c.folder = QStringLiteral("/Nimbo/FW/exe/");
        c.knownFiles.append({100, QStringLiteral("main.exe"), tr("flashkit") + exe});
        c.knownFiles.append({100, QStringLiteral("qwt.dll"), QStringLiteral("qwt.dll")});
        c.knownFiles.append({100, manual, manualLocal});
        break;
    }
    return c;
}

QString updateBase(const UpdateConfig &config)
{
    return makerUpdateBase() + config.folder;
}

QString updata_local_name(const QString &serverName)
{
    for (const UpdataFileEntry &e : qAsConst(updata_file_table))
        if (e.serverName == serverName)
            return e.localName;
    return serverName;
}

int updata_local_version(const QString &serverName)
{
    for (const UpdataFileEntry &e : qAsConst(updata_file_table))
        if (e.serverName == serverName)
            return e.version;
    return 0;
}

// Reseeds on every call from the current second and millisecond plus the counter, so two calls
// within one millisecond still get different seeds. The result lies in 0..n-1, and n must be
// positive.
int RandomInt(int n)
{
    randomCounter += 1;
    const QTime t = QTime::currentTime();
    std::srand(unsigned(t.msec() + randomCounter + 1000 * t.second()));
    return std::rand() % n;
}

void scriptAddDelete(QString &script, const QString &name)
{
    script += QStringLiteral("\r\ndel %1").arg(name);
}

// A label number not yet used by a delete loop of the script.
static int freeLabel(const QString &script)
{
    // Starts at a random label in 0..1002 and walks upward with wrap-around. The pattern matches
    // the label line scriptAddReplace writes, which is always followed by CR LF.
    int label = RandomInt(1003);
    for (int i = 0; i < 1003; ++i) {
        if (!script.contains(QStringLiteral("\r\n:loop%1\r\n").arg(label)))
            break;
        label = (label + 1) % 1003;
    }
    return label;
}

void scriptAddReplace(QString &script, const QString &target, const QString &temp)
{
    // A target containing .exe may be running, so it is killed and then deleted in a loop until
    // the file is gone.
    if (target.contains(QLatin1String(".exe"))) {
        script += QStringLiteral("\r\ntaskkill /f /im \"%1\"").arg(target);
        const int label = freeLabel(script);
        script += QStringLiteral("\r\n:loop%1").arg(label);
        // Example: target app.exe, temp 42 and label 7 yield taskkill /f /im "app.exe", :loop7, if
        // exist "app.exe" (del "app.exe"  & goto loop7), COPY /y "42" "app.exe", del "42".
        script += QStringLiteral("\r\nif exist \"%1\" (del \"%1\"  & goto loop%2)")
                      .arg(target).arg(label);
    } else {
        script += QStringLiteral("\r\nif exist \"%1\" (del \"%1\" )").arg(target);
    }
    script += QStringLiteral("\r\nCOPY /y \"%1\" \"%2\"").arg(temp, target);
    script += QStringLiteral("\r\ndel \"%1\"\r\n").arg(temp);
}

bool updataSafeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    // Quotes and the batch metacharacters would break out of the quoted names in the script, '*'
    // and '?' would act as wildcards, and ':' would allow a drive.
    static const QString forbidden = QStringLiteral("\"%^&|<>()!*?:");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            return false;
    }
    // Splitting at either separator makes empty components fail, so "a//b" and a trailing slash
    // are refused; "." on its own passes.
    const QStringList parts = name.split(QRegExp(QStringLiteral("[/\\\\]")));
    for (const QString &p : parts) {
        // Leading or trailing blanks do not survive a batch line.
        if (p.isEmpty() || p != p.trimmed() || p == QLatin1String(".."))
            return false;
    }
    return true;
}

bool updataTargetSafe(const QString &name)
{
    return updataSafeName(name) && staysInFolder(name, QDir::currentPath());
}

QStringList updataSplitList(const QByteArray &body)
{
    const int nul = body.indexOf('\0');
    const QString text = fromGb(nul < 0 ? body : body.left(nul));
    // A trailing CR LF yields a final empty line, which ends updataScan because it has fewer than
    // two fields.
    return text.split(QStringLiteral("\r\n"));
}

QString updataTargetName(const QString &field)
{
    return QString::fromUtf8(toGb(field));
}

QString updataProgramTarget(const QString &programPath, const QString &workDir)
{
    // Example: the program C:\app\bin\x.exe with the work directory C:\app gives the prefix
    // C:/app/ and the result bin/x.exe. The work directory itself, or any path outside it, gives
    // an empty string.
    QString prefix = QDir::fromNativeSeparators(workDir);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    const QString path = QDir::fromNativeSeparators(programPath);
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        return QString();
    return path.mid(prefix.size());
}

static QString runningProgramTarget()
{
    return updataProgramTarget(QCoreApplication::applicationFilePath(), QDir::currentPath());
}

// True when every name the line would put into a path, a URL or the script
// is acceptable.
static bool lineNamesSafe(const QStringList &fields)
{
    // Action 3 names a local file through the known-files table. Every other action puts field 1
    // into the download URL, so that field is checked first.
    const QString action = fields.value(2);
    if (action == QLatin1String("3"))
        return updataTargetSafe(updata_local_name(fields.at(1)));
    if (!updataSafeName(fields.at(1)))
        return false;
    if (action == QLatin1String("1"))
        return fields.size() > 3 && updataTargetSafe(updataTargetName(fields.at(3)));
    if (action == QLatin1String("2"))
        return updataTargetSafe(runningProgramTarget());
    // Other action values pass; such a line can be fetched, but updataStoreFile stores nothing for
    // it.
    return true;
}

QUrl updataScan(const QStringList &lines, int &index, QStringList &fields,
                const QString &base, QString &script)
{
    while (index >= 0 && index < lines.size()) {
        fields = lines.at(index).split(QLatin1Char(','));
        // A line with fewer than two fields ends the whole scan, not just this line.
        if (fields.size() < 2)
            return QUrl();
        if (!lineNamesSafe(fields)) {
            ++index;
            continue;
        }
        if (fields.value(2) == QLatin1String("3")) {
            const QString local = updata_local_name(fields.at(1));
            if (QFile::exists(local))
                scriptAddDelete(script, local);
            ++index;
            continue;
        }
        if (updata_local_version(fields.at(1)) >= fields.at(0).toInt()) {
            ++index;
            continue;
        }
        return QUrl(base + fields.at(1));
    }
    return QUrl();
}

// Creates a new temporary file named by a number 0..999 that is neither an
// existing file nor a name the script already uses.
static bool openTempFile(QFile &file, const QString &target, const QString &script)
{
    // NewOnly refuses an existing file, so nothing present is overwritten. Names quoted in the
    // script are skipped as well, because a pending COPY or del refers to them.
    int n = RandomInt(1000);
    for (int i = 0; i < 1000; ++i, n = (n + 1) % 1000) {
        const QString name = QString::number(n);
        if (name == target || script.contains(QLatin1Char('"') + name + QLatin1Char('"')))
            continue;
        file.setFileName(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
    }
    return false;
}

QString updataStoreFile(const QStringList &fields, bool ok, int httpStatus,
                        const QByteArray &body, QString &script)
{
    if (!ok) {
        qDebug() << "error";
        return QString();
    }
    const QString action = fields.value(2);
    QString target;
    if (action == QLatin1String("1") && fields.size() > 3)
        target = updataTargetName(fields.at(3));
    else if (action == QLatin1String("2"))
        target = runningProgramTarget();
    // The target is checked again at store time, and only a 200 response with a non-empty body is
    // written.
    if (target.isEmpty() || !updataTargetSafe(target) || httpStatus != 200 || body.isEmpty())
        return QString();

    QFile file;
    if (!openTempFile(file, target, script))
        return QString();
    // flush surfaces a failed write of the buffered tail here. A short or failed write removes the
    // temporary file, so the script never names it.
    const bool written = file.write(body) == body.size() && file.flush();
    file.close();
    if (!written || file.error() != QFile::NoError) {
        file.remove();
        return QString();
    }
    scriptAddReplace(script, target, file.fileName());
    return file.fileName();
}

void updataStart(const UpdateConfig &config, QObject *window, Download *&list, Download *&file)
{
    updata_file_table = config.knownFiles;
    list = new Download(QUrl(updateBase(config) + config.listName));
    // These are string-based connections: the window needs slots with exactly these signatures, or
    // Qt only warns at run time and the results are lost.
    QObject::connect(list, SIGNAL(downresult(bool)), window, SLOT(updatacfg_downresult(bool)));
    file = new Download(QUrl());
    QObject::connect(file, SIGNAL(downresult(bool)), window, SLOT(updata_downresult(bool)));
}

// An update file counts only when it is within the file bound and its
// declared length arrived whole.
static void requestFile(Download *file, const QUrl &url)
{
    file->setMaxBytes(Download::fileLimit);
    file->setRequireLength(true);
    file->get(url);
}

bool updataListResult(bool ok, Download *list, Download *file, const QString &base,
                      QStringList &lines, QStringList &fields, int &index)
{
    if (!ok)
        return false;
    lines = updataSplitList(list->takeData());
    index = 0;
    // The scan starts at the top of the list; delete lines before the first newer file go into
    // batScript at once.
    const QUrl next = updataScan(lines, index, fields, base, batScript);
    if (next.isEmpty())
        return false;
    requestFile(file, next);
    return true;
}

bool updataFileResult(bool ok, Download *file, const QString &base,
                      const QStringList &lines, QStringList &fields, int &index)
{
    const QByteArray body = file->takeData();
    // Moves past the line just downloaded. A failed download or store does not stop the scan,
    // which goes on with the next line.
    index += 1;
    updataStoreFile(fields, ok, file->lastStatus(), body, batScript);
    const QUrl next = updataScan(lines, index, fields, base, batScript);
    if (next.isEmpty())
        return false;
    requestFile(file, next);
    return true;
}
