// scripthost <launcher.vbs> <pid>
// Started detached by a program at exit, in its working directory: waits for
// the program to end, then carries out the batch file the launcher names and
// makes sure both script files are gone afterwards.
#include "batchscript.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

static QByteArray readAll(const QString &name, bool *ok)
{
    QFile f(name);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: scripthost <launcher.vbs> <pid>\n");
        return 2;
    }
    const QString vbsName = args.at(1);
    bool pidOk = false;
    const qint64 pid = args.at(2).toLongLong(&pidOk);
    if (BatchScript::safeName(vbsName) != vbsName || vbsName.contains(QLatin1Char('/'))
        || !pidOk || pid <= 0) {
        std::fprintf(stderr, "scripthost: bad arguments\n");
        return 2;
    }

    bool ok = false;
    const QByteArray vbs = readAll(vbsName, &ok);
    if (!ok) {
        std::fprintf(stderr, "scripthost: cannot read the launcher\n");
        return 3;
    }
    const QString batName = BatchScript::launcherTarget(vbs);
    if (batName.isEmpty()) {
        std::fprintf(stderr, "scripthost: not a launcher script\n");
        return 3;
    }

    QElapsedTimer waited;
    waited.start();
    while (BatchScript::processAlive(pid) && waited.elapsed() < BatchScript::waitSeconds * 1000)
        QThread::msleep(100);

    DirBatchHost host(QDir::currentPath());
    int rc = 0;
    const QByteArray bat = readAll(batName, &ok);
    if (!ok) {
        std::fprintf(stderr, "scripthost: cannot read the batch file\n");
        rc = 4;
    } else {
        const BatchRun run = BatchScript::run(BatchScript::lines(bat), host);
        if (!run.completed) {
            std::fprintf(stderr, "scripthost: stopped: %s\n", qPrintable(run.stopReason));
            rc = 1;
        }
    }
    // The batch file deletes both scripts at its end; make sure of it.
    if (host.exists(vbsName))
        host.remove(vbsName);
    if (host.exists(batName))
        host.remove(batName);
    return rc;
}
