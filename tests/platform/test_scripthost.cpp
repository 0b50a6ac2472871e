/*
 * Tests BatchScript, which interprets a narrow set of batch lines on behalf of the program's
 * self-update through the BatchHost interface (file checks, removal, copying, a clock, sleeping,
 * echo). safeName and launcherTarget are checked as pure functions by tables. run is checked over
 * MemHost, which keeps files in memory. It is also checked over a real folder through
 * QuickDirHost, and through the built scripthost executable started with QProcess, which is given
 * a launcher name and a process id. exitScripts builds the launcher and batch texts from a
 * ProgramInfo, the queued lines and two times. Every run returns a BatchRun that reports
 * completion, the stop reason, jumps and skipped lines.
 */
#include "batchscript.h"
#include "exittail.h"
#include "testmain.h"
#include "testfiles.h"
#include "textcodec.h"

#include <QProcess>
#include <QTemporaryDir>

using FileMap = QMap<QString, QByteArray>;

namespace {

// "V%1.%2.%3" filled with 1, 1 and 9 gives the "V1.1.9" in the closing echo that
// updateScriptInFolder expects.
const ProgramInfo probedesk = {"probedesk", "V%1.%2.%3", {1, 1, 9}, 3};

// Files held in memory; records sleeps and echoes.
class MemHost : public BatchHost
{
public:
    // Keys use '/' separators, the form safeName produces; "sub\\f.txt" in a script reaches
    // "sub/f.txt".
    FileMap files;
    // When set, every remove fails, so a delete-and-retry loop never sees its target go.
    bool removeFails = false;
    QList<int> sleeps;
    QStringList echoes;
    qint64 now = 0; // a clock that only sleeping moves

    qint64 clockMs() override { return now; }
    bool exists(const QString &name) override { return files.contains(name); }
    bool remove(const QString &name) override
    {
        if (removeFails)
            return false;
        // Reports failure for a name that is not present, just as for a refused removal.
        return files.remove(name) > 0;
    }
    bool copy(const QString &from, const QString &to) override
    {
        if (!files.contains(from))
            return false;
        // Overwrites any target and keeps the source.
        files[to] = files.value(from);
        return true;
    }
    void sleepSeconds(int seconds) override
    {
        sleeps << seconds;
        // Moves the clock by exactly the slept time, so a run that hits its time limit finishes
        // instantly and its end time can be compared exactly.
        now += qint64(seconds) * 1000;
    }
    void echo(const QString &text) override { echoes << text; }
};

// Real files, but no real sleeping.
class QuickDirHost : public DirBatchHost
{
public:
    using DirBatchHost::DirBatchHost;
    QList<int> sleeps;
    QStringList echoes;
    // Records the request instead of waiting, so the real-folder test runs at full speed.
    void sleepSeconds(int seconds) override { sleeps << seconds; }
    void echo(const QString &text) override { echoes << text; }
};

// Lines as the self-update queues them: a plain replace block, a replace
// block for a program with its kill-and-retry loop, and a delete line.
const QString updateLines = QStringLiteral(
    "\r\nif exist \"qwt.dll\" (del \"qwt.dll\" )"
    "\r\nCOPY /y \"5\" \"qwt.dll\""
    "\r\ndel \"5\"\r\n"
    "\r\ntaskkill /f /im \"probedesk.exe\""
    "\r\n:loop57"
    "\r\nif exist \"probedesk.exe\" (del \"probedesk.exe\"  & goto loop57)"
    "\r\nCOPY /y \"123\" \"probedesk.exe\""
    "\r\ndel \"123\"\r\n"
    "\r\ndel old file.txt");

} // namespace

class TestScriptHost : public QObject
{
    Q_OBJECT

private slots:
    // Expected result is the name with '/' separators, or empty when refused. Empty input also
    // gives empty, so it reads the same as a refusal.
    void safeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::newRow("plain") << "qwt.dll" << "qwt.dll";
        QTest::newRow("blank inside") << "old file.txt" << "old file.txt";
        QTest::newRow("subfolder") << "sub/a.txt" << "sub/a.txt";
        // Backslashes become '/', so script paths match host keys.
        QTest::newRow("backslash subfolder") << "sub\\a.txt" << "sub/a.txt";
        QTest::newRow("hanzi") << QString::fromUtf8("说明.txt") << QString::fromUtf8("说明.txt");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        QTest::newRow("absolute backslash") << "\\windows\\x" << "";
        QTest::newRow("drive") << "C:\\x.dll" << "";
        QTest::newRow("drive relative") << "c:x.dll" << "";
        QTest::newRow("parent") << "../x" << "";
        QTest::newRow("parent backslash") << "..\\x" << "";
        QTest::newRow("parent inside") << "a/../../x" << "";
        // A name containing ".." anywhere is refused, even when it is not a path part.
        QTest::newRow("double dot in name") << "a..b" << "";
        QTest::newRow("control character") << QString("a\x01" "b") << "";
        QTest::newRow("line feed") << "a\nb" << "";
        QTest::newRow("quote") << "a\"b" << "";
        // Names with a leading or trailing blank are refused, as is any path part edged by a
        // blank.
        QTest::newRow("leading blank") << " a" << "";
        QTest::newRow("trailing blank") << "a " << "";
        QTest::newRow("blank-edged folder") << "sub /a" << "";
    }
    void safeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, result);
        QCOMPARE(BatchScript::safeName(name), result);
    }

    void launcherTarget_data()
    {
        QTest::addColumn<QByteArray>("vbs");
        QTest::addColumn<QString>("bat");
        // launcherTarget returns the batch name only for a single Run statement naming a bare
        // ".bat" file with window style 0, and an empty string otherwise.
        const QByteArray bat = "f1887d3f9e6ee7a32fe5e76f4ab80d63.bat";
        QTest::newRow("launcher") << "CreateObject(\"WScript.Shell\").Run \"" + bat + "\",0"
                                  << QString(bat);
        // A final line end after the only statement is tolerated.
        QTest::newRow("trailing line end") << "CreateObject(\"WScript.Shell\").Run \"" + bat + "\",0\r\n"
                                           << QString(bat);
        QTest::newRow("window style 1") << "CreateObject(\"WScript.Shell\").Run \"" + bat + "\",1"
                                        << "";
        QTest::newRow("second statement")
            << "CreateObject(\"WScript.Shell\").Run \"" + bat + "\",0\r\nCreateObject(\"WScript.Shell\").Run \"x.bat\",0"
            << "";
        QTest::newRow("not a batch file") << QByteArray("CreateObject(\"WScript.Shell\").Run \"evil.exe\",0")
                                          << "";
        QTest::newRow("path to batch file") << QByteArray("CreateObject(\"WScript.Shell\").Run \"../x.bat\",0")
                                            << "";
        QTest::newRow("absolute batch file") << QByteArray("CreateObject(\"WScript.Shell\").Run \"/tmp/x.bat\",0")
                                             << "";
        QTest::newRow("command line") << QByteArray("CreateObject(\"WScript.Shell\").Run \"cmd /c x.bat\",0")
                                      << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void launcherTarget()
    {
        QFETCH(QByteArray, vbs);
        QFETCH(QString, bat);
        QCOMPARE(BatchScript::launcherTarget(vbs), bat);
    }

    // One batch per row, run over files in memory.
    void lineForms_data()
    {
        // completed is false when the run stopped early; skipped counts lines the interpreter
        // refused.
        QTest::addColumn<QString>("script");
        QTest::addColumn<FileMap>("before");
        QTest::addColumn<FileMap>("after");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<bool>("completed");

        const FileMap ab{{"a", "A"}, {"b", "B"}};
        // The unquoted rest of the line is one name, blank included, so "old file.txt" goes and
        // "old" stays.
        QTest::newRow("del unquoted with blank")
            << "del old file.txt" << FileMap{{"old file.txt", "x"}, {"old", "o"}}
            << FileMap{{"old", "o"}} << 0 << true;
        QTest::newRow("del quoted") << "del \"a\"" << ab << FileMap{{"b", "B"}} << 0 << true;
        // Deleting a missing file is not an error; the next line still runs.
        QTest::newRow("del missing file goes on")
            << "del x\r\ndel a" << ab << FileMap{{"b", "B"}} << 0 << true;
        QTest::newRow("del backslash path")
            << "del sub\\f.txt" << FileMap{{"sub/f.txt", "f"}, {"a", "A"}} << FileMap{{"a", "A"}}
            << 0 << true;
        // No wildcard expansion: only a file literally named "*.*" would go.
        QTest::newRow("del wildcard is a literal name")
            << "del *.*" << ab << ab << 0 << true;
        QTest::newRow("if exist absent") << "if exist \"x\" (del \"x\" )" << ab << ab << 0 << true;
        QTest::newRow("if exist present") << "if exist \"a\" (del \"a\" )" << ab
                                          << FileMap{{"b", "B"}} << 0 << true;
        // The tested name and the deleted name are independent.
        QTest::newRow("if exist tests one, deletes other")
            << "if exist \"a\" (del \"b\" )" << ab << FileMap{{"a", "A"}} << 0 << true;
        QTest::newRow("copy replaces")
            << "COPY /y \"a\" \"b\"" << ab << FileMap{{"a", "A"}, {"b", "A"}} << 0 << true;
        QTest::newRow("copy creates")
            << "copy /Y \"a\" \"c\"" << ab << FileMap{{"a", "A"}, {"b", "B"}, {"c", "A"}} << 0 << true;
        // The failed copy leaves b as it was, and the run goes on to delete a.
        QTest::newRow("copy missing source keeps target")
            << "COPY /y \"x\" \"b\"\r\ndel a" << ab << FileMap{{"b", "B"}} << 0 << true;
        QTest::newRow("goto skips lines")
            << "goto end\r\ndel a\r\n:end\r\ndel b" << ab << FileMap{{"a", "A"}} << 0 << true;
        // Labels match without regard to case, and goto accepts a leading colon.
        QTest::newRow("goto label in other case, colon form")
            << "goto :END\r\ndel a\r\n:end" << ab << ab << 0 << true;
        // goto :eof ends the run as completed without running the rest.
        QTest::newRow("goto eof") << "goto :eof\r\ndel a" << ab << ab << 0 << true;
        // A goto to an unknown label stops the run, with completed false. The delete before it has
        // already taken effect.
        QTest::newRow("goto missing label stops")
            << "del a\r\ngoto nowhere\r\ndel b" << ab << FileMap{{"b", "B"}} << 0 << false;
        // These lines do nothing here and are not counted as skipped.
        QTest::newRow("taskkill kills nothing, display lines")
            << "@echo off\r\ntaskkill /f /im \"a\"\r\nCLS\r\necho hi\r\n:lbl\r\n\r\n" << ab << ab
            << 0 << true;
        // Four unsupported commands are skipped and counted, and the del after them still runs.
        QTest::newRow("unknown lines skipped")
            << "rd /s /q .\r\nstart b\r\nmove a c\r\nren a c\r\ndel b" << ab << FileMap{{"a", "A"}}
            << 4 << true;
        // Only the parenthesised form of if exist is recognised.
        QTest::newRow("if exist without parentheses skipped")
            << "if exist \"a\" del \"a\"" << ab << ab << 1 << true;
        // Seven lines are refused by the name checks, one for each bad name, and all files remain.
        QTest::newRow("hostile names skipped")
            << "del ..\\a\r\ndel /a\r\ndel \"C:\\a\"\r\nCOPY /y \"a\" \"../b\"\r\n"
               "COPY /y \"/etc/passwd\" \"b\"\r\nif exist \"a\" (del \"../b\" )\r\n"
               "if exist \"../a\" (del \"b\" )"
            << ab << ab << 7 << true;
        // The script is encoded with toGb and decoded again by lines, so names with hanzi match
        // the map keys.
        QTest::newRow("GB18030 names")
            << QString::fromUtf8("if exist \"说明.txt\" (del \"说明.txt\" )\r\nCOPY /y \"1\" \"说明.txt\"")
            << FileMap{{QString::fromUtf8("说明.txt"), "old"}, {"1", "new"}}
            << FileMap{{QString::fromUtf8("说明.txt"), "new"}, {"1", "new"}} << 0 << true;
    }
    void lineForms()
    {
        QFETCH(QString, script);
        QFETCH(FileMap, before);
        QFETCH(FileMap, after);
        QFETCH(int, skipped);
        QFETCH(bool, completed);

        MemHost host;
        host.files = before;
        const BatchRun run = BatchScript::run(BatchScript::lines(toGb(script)), host);
        QCOMPARE(host.files, after);
        QCOMPARE(run.skipped.size(), skipped);
        QCOMPARE(run.completed, completed);
        // stopReason is empty exactly when the run completed.
        QCOMPARE(run.completed, run.stopReason.isEmpty());
    }

    void timeoutIsBounded_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("sleeps");
        QTest::newRow("one second") << "timeout /t 1 >nul" << QList<int>{1};
        QTest::newRow("nobreak") << "timeout /t 3 /nobreak > nul" << QList<int>{3};
        // A zero wait sleeps not at all, a negative one is skipped, and anything above
        // maxSleepSeconds is cut to it.
        QTest::newRow("zero") << "timeout /t 0 >nul" << QList<int>{};
        QTest::newRow("long") << "timeout /t 99999 >nul" << QList<int>{BatchScript::maxSleepSeconds};
        QTest::newRow("negative is skipped") << "timeout /t -1 >nul" << QList<int>{};
    }
    void timeoutIsBounded()
    {
        QFETCH(QString, line);
        QFETCH(QList<int>, sleeps);
        MemHost host;
        BatchScript::run({line}, host);
        QCOMPARE(host.sleeps, sleeps);
    }

    // A target that can never be deleted must not spin forever: the batch
    // stops after the jump limit and runs nothing after the loop.
    void deleteLoopIsBounded()
    {
        MemHost host;
        host.files = {{"probedesk.exe", "old"}, {"123", "new"}};
        host.removeFails = true;
        // Each pass deletes nothing and jumps back, until maxJumps is reached and the run stops.
        // The copy after the loop never runs, so the old contents remain.
        const BatchRun run = BatchScript::run(BatchScript::lines(toGb(updateLines)), host);
        QVERIFY(!run.completed);
        QCOMPARE(run.jumps, BatchScript::maxJumps);
        QCOMPARE(host.files.value("probedesk.exe"), QByteArray("old"));
    }

    // A loop that sleeps ends with the overall time limit, long before its
    // jumps run out; sleeps never pass the limit.
    void sleepingLoopEndsAtTimeLimit()
    {
        MemHost host;
        // Every pass sleeps 10 s and jumps back. The run stops once the clock reaches
        // maxRunSeconds, after maxRunSeconds / 10 sleeps, while the jump count is still below its
        // own limit.
        const BatchRun run = BatchScript::run({":a", "timeout /t 10", "goto a", "del x"}, host);
        QVERIFY(!run.completed);
        QCOMPARE(run.stopReason, QStringLiteral("time limit"));
        QCOMPARE(host.now, qint64(BatchScript::maxRunSeconds) * 1000);
        QCOMPARE(host.sleeps.size(), BatchScript::maxRunSeconds / 10);
        QVERIFY(run.jumps < BatchScript::maxJumps);

        MemHost odd;
        // With 7 s waits the last sleep is shortened to the remainder of maxRunSeconds / 7, so the
        // total lands exactly on the limit.
        const BatchRun r2 = BatchScript::run({":a", "timeout /t 7", "goto a"}, odd);
        QCOMPARE(r2.stopReason, QStringLiteral("time limit"));
        QCOMPARE(odd.now, qint64(BatchScript::maxRunSeconds) * 1000);
        QCOMPARE(odd.sleeps.last(), BatchScript::maxRunSeconds % 7);
    }

    // Refused lines in a loop are counted, but only the first are kept.
    void skippedRecordIsBounded()
    {
        QStringList lines{":top"};
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("start evil%1.exe").arg(i);
        lines << "goto top";
        MemHost host;
        const BatchRun run = BatchScript::run(lines, host);
        QCOMPARE(run.jumps, BatchScript::maxJumps);
        QCOMPARE(run.skipped.size(), BatchScript::maxSkippedKept);
        // The first pass plus one pass per jump gives maxJumps + 1 passes of 100 refused lines
        // each. skippedCount counts them all, while skipped keeps only the first maxSkippedKept in
        // order.
        QCOMPARE(run.skippedCount, 100 * (BatchScript::maxJumps + 1));
        QCOMPARE(run.skipped.first(), QStringLiteral("start evil0.exe"));
    }

    // A folder of the working folder that links outside it is refused by
    // the built host; links inside are followed; a link named last is
    // removed or replaced itself, never what it points to.
    void linkedFolders()
    {
        QTemporaryDir rootHolder;
        QVERIFY(rootHolder.isValid());
        // Layout: work/out links to ../outside, work/inside links to work/sub, and lnk, lnk2 and
        // evil link to single files outside.
        const QDir top(rootHolder.path());
        QVERIFY(top.mkpath("work/sub"));
        QVERIFY(top.mkpath("outside"));
        for (const char *f : {"outside/keepme", "outside/linked", "outside/linked2",
                              "outside/secret"})
            QVERIFY(writeFileBytes(top.filePath(f), f));
        const QDir dir(top.filePath("work"));
        QVERIFY(QFile::link("../outside", dir.filePath("out")));
        QVERIFY(QFile::link("sub", dir.filePath("inside")));
        QVERIFY(QFile::link("../outside/linked", dir.filePath("lnk")));
        QVERIFY(QFile::link("../outside/linked2", dir.filePath("lnk2")));
        QVERIFY(QFile::link("../outside/secret", dir.filePath("evil")));
        QVERIFY(writeFileBytes(dir.filePath("5"), "new"));

        // In order: two deletes and a copy through out must not reach outside. The copy through
        // inside stays within work. lnk is removed as a link and lnk2 is replaced. The copy from
        // evil must not read outside. del " 5" is refused for its leading blank.
        const QString lines = QStringLiteral(
            "\r\ndel out/keepme"
            "\r\nif exist \"out/keepme\" (del \"out/keepme\" )"
            "\r\nCOPY /y \"5\" \"out/victim\""
            "\r\nCOPY /y \"5\" \"inside/ok.dll\""
            "\r\ndel lnk"
            "\r\nCOPY /y \"5\" \"lnk2\""
            "\r\nCOPY /y \"evil\" \"stolen\""
            "\r\ndel \" 5\"");
        const ExitScripts s = exitScripts(probedesk, lines, QTime(9, 0, 0), QTime(9, 0, 1));
        QVERIFY(writeFileBytes(dir.filePath(s.vbsName), toGb(s.vbsText)));
        QVERIFY(writeFileBytes(dir.filePath(s.batName), toGb(s.batText)));

        // The process id of a process that has already ended, so the host does not wait before
        // running the batch.
        QProcess ended;
        ended.start("/bin/true", QStringList());
        QVERIFY(ended.waitForStarted(30000));
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished(30000));
        QProcess host;
        host.setWorkingDirectory(dir.path());
        host.setProcessChannelMode(QProcess::ForwardedChannels);
        // Started as the program starts it, with the launcher name and the id of the process to
        // wait for.
        host.start(TEST_BIN_DIR "/scripthost", {s.vbsName, QString::number(pid)});
        QVERIFY(host.waitForFinished(60000));
        QCOMPARE(host.exitCode(), 0);

        // Every file outside keeps its bytes, whatever link pointed at it.
        for (const char *f : {"outside/keepme", "outside/linked", "outside/linked2",
                              "outside/secret"})
            QCOMPARE(readFileBytes(top.filePath(f)), QByteArray(f));
        QVERIFY(!QFile::exists(top.filePath("outside/victim")));
        QCOMPARE(readFileBytes(top.filePath("work/sub/ok.dll")), QByteArray("new"));
        // lnk is gone as a link, and lnk2 is now a regular file holding the copied bytes.
        QVERIFY(!QFileInfo(dir.filePath("lnk")).isSymLink());
        QVERIFY(!QFile::exists(dir.filePath("lnk")));
        QVERIFY(!QFileInfo(dir.filePath("lnk2")).isSymLink());
        QCOMPARE(readFileBytes(dir.filePath("lnk2")), QByteArray("new"));
        QVERIFY(!QFile::exists(dir.filePath("stolen")));
        QCOMPARE(readFileBytes(dir.filePath("5")), QByteArray("new"));
        // After running, the host leaves neither the batch nor the launcher in the folder.
        QVERIFY(!QFile::exists(dir.filePath(s.batName)));
        QVERIFY(!QFile::exists(dir.filePath(s.vbsName)));
    }

    // The whole exit script as the program writes it, over real files; the
    // hostile lines touch nothing outside the folder.
    void updateScriptInFolder()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkdir("work"));
        const QString work = root.filePath("work");
        const QString outside = root.filePath("outside.txt");
        QVERIFY(writeFileBytes(outside, "keep"));

        // Three extra lines, each refused for its path: a backslash parent, an absolute name, and
        // a copy to the parent. These make up the 3 skipped lines checked below.
        const QString hostile = QStringLiteral("\r\ndel ..\\outside.txt\r\ndel \"%1\"\r\n"
                                               "COPY /y \"5\" \"../outside.txt\"")
                                    .arg(outside);
        const ExitScripts s = exitScripts(probedesk, updateLines + hostile, QTime(10, 0, 0),
                                          QTime(10, 0, 1));
        const QDir dir(work);
        QVERIFY(writeFileBytes(dir.filePath(s.vbsName), toGb(s.vbsText)));
        QVERIFY(writeFileBytes(dir.filePath(s.batName), toGb(s.batText)));
        QVERIFY(writeFileBytes(dir.filePath("qwt.dll"), "old dll"));
        QVERIFY(writeFileBytes(dir.filePath("5"), "new dll"));
        QVERIFY(writeFileBytes(dir.filePath("probedesk.exe"), "old exe"));
        QVERIFY(writeFileBytes(dir.filePath("123"), "new exe"));
        QVERIFY(writeFileBytes(dir.filePath("old file.txt"), "old"));
        QVERIFY(writeFileBytes(dir.filePath("other.txt"), "other"));

        // Runs the batch in-process over the real work folder.
        QuickDirHost host(work);
        const BatchRun run = BatchScript::run(BatchScript::lines(toGb(s.batText)), host);
        QVERIFY(run.completed);
        QCOMPARE(run.skipped.size(), 3);
        // In the first pass probedesk.exe exists, so it is deleted and the goto jumps back. In the
        // second pass it is gone and the run falls through to the copy.
        QCOMPARE(run.jumps, 1); // one retry after the delete

        // Only three names remain: the sources 5 and 123, old file.txt and both script files are
        // gone.
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"other.txt", "probedesk.exe", "qwt.dll"}));
        QCOMPARE(readFileBytes(dir.filePath("qwt.dll")), QByteArray("new dll"));
        QCOMPARE(readFileBytes(dir.filePath("probedesk.exe")), QByteArray("new exe"));
        QCOMPARE(readFileBytes(outside), QByteArray("keep"));
        // The generated batch waits once for 1 s and echoes a start line and a closing line with
        // the version.
        QCOMPARE(host.sleeps, QList<int>{1});
        QCOMPARE(host.echoes, (QStringList{QString::fromUtf8("欢迎使用probedesk，正在升级中..."),
                                           QString::fromUtf8("欢迎使用probedesk，已升级为V1.1.9版本.")}));
    }

    // The built script host, started as the program starts it, waits for
    // the program to end before touching its files. The stand-in program
    // records what it sees of its own file when it ends.
    void endToEnd()
    {
        QTemporaryDir dirHolder;
        QVERIFY(dirHolder.isValid());
        const QDir dir(dirHolder.path());
        const ExitScripts s = exitScripts(probedesk, updateLines, QTime::currentTime(),
                                          QTime::currentTime());
        QVERIFY(writeFileBytes(dir.filePath(s.vbsName), toGb(s.vbsText)));
        QVERIFY(writeFileBytes(dir.filePath(s.batName), toGb(s.batText)));
        QVERIFY(writeFileBytes(dir.filePath("qwt.dll"), "old dll"));
        QVERIFY(writeFileBytes(dir.filePath("5"), "new dll"));
        QVERIFY(writeFileBytes(dir.filePath("probedesk.exe"), "old exe"));
        QVERIFY(writeFileBytes(dir.filePath("123"), "new exe"));
        QVERIFY(writeFileBytes(dir.filePath("old file.txt"), "old"));

        QProcess program;
        program.setWorkingDirectory(dir.path());
        // The program keeps running for a second and then records the contents of probedesk.exe at
        // that moment.
        program.start("/bin/sh", {"-c", "sleep 1; cat probedesk.exe > seen.txt"});
        QVERIFY(program.waitForStarted(30000));
        const qint64 pid = program.processId();
        QVERIFY(BatchScript::processAlive(pid));

        QProcess host;
        host.setWorkingDirectory(dir.path());
        host.setProcessChannelMode(QProcess::ForwardedChannels);
        // The host waits for pid to end before running the batch. seen.txt holding "old exe" shows
        // that the file was untouched while the program ran.
        host.start(TEST_BIN_DIR "/scripthost", {s.vbsName, QString::number(pid)});
        QVERIFY(host.waitForStarted(30000));
        QVERIFY(host.waitForFinished(60000));
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
        QVERIFY(program.waitForFinished(30000));

        QCOMPARE(readFileBytes(dir.filePath("seen.txt")), QByteArray("old exe"));
        // seen.txt stays because no script line names it. Every file the update names is replaced
        // or removed.
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"probedesk.exe", "qwt.dll", "seen.txt"}));
        QCOMPARE(readFileBytes(dir.filePath("probedesk.exe")), QByteArray("new exe"));
        QCOMPARE(readFileBytes(dir.filePath("qwt.dll")), QByteArray("new dll"));
    }

    // The host refuses a launcher it does not recognise and bad arguments,
    // and then touches nothing.
    void hostRefuses_data()
    {
        QTest::addColumn<QByteArray>("vbs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // Exit code 3 is for a launcher that is missing or not recognised; 2 is for a bad launcher
        // path, a bad pid or a missing pid.
        const QByteArray good = "CreateObject(\"WScript.Shell\").Run \"run.bat\",0";
        QTest::newRow("foreign launcher")
            << QByteArray("CreateObject(\"WScript.Shell\").Run \"run.bat\",0\r\nWScript.Quit")
            << QStringList{"l.vbs", "1"} << 3;
        QTest::newRow("missing launcher") << QByteArray() << QStringList{"none.vbs", "1"} << 3;
        QTest::newRow("launcher path outside") << good << QStringList{"../l.vbs", "1"} << 2;
        QTest::newRow("bad pid") << good << QStringList{"l.vbs", "x"} << 2;
        QTest::newRow("missing pid") << good << QStringList{"l.vbs"} << 2;
    }
    void hostRefuses()
    {
        QFETCH(QByteArray, vbs);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QTemporaryDir dirHolder;
        const QDir dir(dirHolder.path());
        if (!vbs.isEmpty())
            QVERIFY(writeFileBytes(dir.filePath("l.vbs"), vbs));
        // run.bat would delete victim.txt if it were run, so an unchanged listing shows that the
        // host ran nothing and wrote nothing.
        QVERIFY(writeFileBytes(dir.filePath("run.bat"), "del victim.txt\r\n"));
        QVERIFY(writeFileBytes(dir.filePath("victim.txt"), "v"));
        const QStringList before = dir.entryList(QDir::Files, QDir::Name);

        QProcess host;
        host.setWorkingDirectory(dir.path());
        host.start(TEST_BIN_DIR "/scripthost", args);
        QVERIFY(host.waitForFinished(60000));
        QCOMPARE(host.exitCode(), exitCode);
        QCOMPARE(dir.entryList(QDir::Files, QDir::Name), before);
    }
};

PD_TEST_MAIN(TestScriptHost)
#include "test_scripthost.moc"
