/*
 * Tests the self-update, which reads a list file fetched over HTTP, downloads the files it names
 * into numbered temporary files and adds replace and delete blocks to the shared batScript that
 * the exit tail later wraps. The pure helpers (scriptAddReplace, scriptAddDelete, updataSafeName,
 * updataProgramTarget and the configuration tables) are table-tested. UpdateRun wires two Download
 * objects to updataListResult and updataFileResult and runs them against HttpTestServer in a fresh
 * WorkDir. Afterwards the requested paths, the normalized script and a snapshot of the directory
 * are compared. The launcher tests start this binary as a child that runs the update and the exit
 * tail, then wait for the script host to apply the batch.
 */
#include "testmain.h"
#include "httpserver.h"
#include "testfiles.h"

#include "download.h"
#include "exittail.h"
#include "selfupdate.h"
#include "textcodec.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

namespace {

// Server path under which every list and file is served; it equals the folder of Flashkit's
// configuration.
const QString folder = QStringLiteral("/Nimbo/FW/exe/");

// Makes a fresh directory the working directory for one test.
struct WorkDir {
    // Members are set up in declaration order, so the temporary directory exists and the old path
    // is saved before the constructor body switches to it. The destructor body restores the old
    // path before the directory member is removed.
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    WorkDir() { QDir::setCurrent(dir.path()); }
    ~WorkDir() { QDir::setCurrent(previous); }
    QString path() const { return dir.path(); }
};

// Every file below `root` with its content.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // Keys are paths relative to root. Only files are recorded, hidden ones included, and links to
    // folders are not descended since FollowSymlinks is not set, so a file elsewhere is seen only
    // at its real place.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        files.insert(QDir(root).relativeFilePath(p), readFileBytes(p));
    }
    return files;
}

// Replaces the temporary names by T1, T2, ... and the loop labels by L1,
// L2, ... in order of appearance; `temps` receives the real names.
QString normalized(QString script, QStringList *temps)
{
    // Temporary names are the digits after COPY /y, taken in order of appearance, and each quoted
    // occurrence, in the COPY and in the del line, becomes T1, T2 and so on. Labels are then
    // renumbered at both their :loop line and their goto, so ":loop417" and "goto loop417)" become
    // ":loopL1" and "goto loopL1)". After this the scripts compare as fixed text.
    QRegularExpression copy(QStringLiteral("COPY /y \"(\\d+)\" "));
    auto m = copy.globalMatch(script);
    QStringList names;
    while (m.hasNext())
        names << m.next().captured(1);
    for (int i = 0; i < names.size(); ++i)
        script.replace(QLatin1Char('"') + names[i] + QLatin1Char('"'),
                       QStringLiteral("\"T%1\"").arg(i + 1));
    QRegularExpression label(QStringLiteral(":loop(\\d+)\r\n"));
    auto l = label.globalMatch(script);
    QStringList labels;
    while (l.hasNext())
        labels << l.next().captured(1);
    for (int i = 0; i < labels.size(); ++i) {
        script.replace(QStringLiteral(":loop%1\r\n").arg(labels[i]),
                       QStringLiteral(":loopL%1\r\n").arg(i + 1));
        script.replace(QStringLiteral("goto loop%1)").arg(labels[i]),
                       QStringLiteral("goto loopL%1)").arg(i + 1));
    }
    if (temps)
        *temps = names;
    return script;
}

// The two downloads and the list state, wired like a program's window.
struct UpdateRun {
    // One Download fetches the list, and a second, made up front, is reused for each file. lines,
    // fields and index are the list state handed to both result functions, and busy takes whatever
    // each of them returns.
    Download *list = nullptr;
    Download *file = new Download(QUrl());
    QStringList lines, fields;
    int index = 0;
    bool listDone = false;
    // Starting true, busy keeps over() false until, after the list result has come, a result
    // function returns false.
    bool busy = true;
    QString base;

    explicit UpdateRun(const QString &b) : base(b)
    {
        QObject::connect(file, &Download::downresult, [this](bool ok) {
            // Each file result decides through its return value whether the run is still busy.
            busy = updataFileResult(ok, file, base, lines, fields, index);
        });
    }
    ~UpdateRun()
    {
        delete list;
        delete file;
    }
    void start(const QString &listName)
    {
        list = new Download(QUrl());
        QObject::connect(list, &Download::downresult, [this](bool ok) {
            listDone = true;
            // listDone is set before the call, so over() can hold right after a list that starts
            // no download.
            busy = updataListResult(ok, list, file, base, lines, fields, index);
        });
        list->get(QUrl(base + listName));
    }
    bool over() const { return listDone && !busy; }
};

// The normalized replace block for qwt.dll, stored in the first temporary file.
const QString blockDll = QStringLiteral(
    "\r\nif exist \"qwt.dll\" (del \"qwt.dll\" )\r\nCOPY /y \"T1\" \"qwt.dll\"\r\ndel \"T1\"\r\n");

} // namespace

class TestSelfUpdate : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void replaceBlocks_data();
    void replaceBlocks();
    void labelsDifferWithinScript();
    void safeNames_data();
    void safeNames();
    void programTarget_data();
    void programTarget();
    void knownFiles();

    void updateRun_data();
    void updateRun();
    void hostileListTouchesNothing();
    void linkedFolderStaysOutside();
    void stalledFileKeepsWaiting();
    void tempNeverOverwrites();

    void launcherAppliesUpdate();
    void launcherChild();
};

// Before each test the shared batScript is emptied and the name and version table is set to
// Flashkit's known files, which the updateRun rows and knownFiles' lookups use.
void TestSelfUpdate::init()
{
    batScript.clear();
    updata_file_table = updateConfig(UpdateProgram::Flashkit).knownFiles;
}

// The rows show the taskkill and delete loop for a target holding lower-case ".exe" anywhere, as
// in "a.exe.bak", while "SETUP.EXE" gets the plain block. Every block starts and ends with CR LF.
void TestSelfUpdate::replaceBlocks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("expected"); // L stands for the label

    QTest::newRow("dll") << "qwt.dll" << "5"
                         << "\r\nif exist \"qwt.dll\" (del \"qwt.dll\" )"
                            "\r\nCOPY /y \"5\" \"qwt.dll\"\r\ndel \"5\"\r\n";
    QTest::newRow("program") << "probedesk.exe" << "123"
                             << "\r\ntaskkill /f /im \"probedesk.exe\"\r\n:loopL"
                                "\r\nif exist \"probedesk.exe\" (del \"probedesk.exe\"  & goto loopL)"
                                "\r\nCOPY /y \"123\" \"probedesk.exe\"\r\ndel \"123\"\r\n";
    QTest::newRow("upper-case EXE is a plain file")
        << "SETUP.EXE" << "0"
        << "\r\nif exist \"SETUP.EXE\" (del \"SETUP.EXE\" )\r\nCOPY /y \"0\" \"SETUP.EXE\""
           "\r\ndel \"0\"\r\n";
    QTest::newRow(".exe inside the name")
        << "a.exe.bak" << "999"
        << "\r\ntaskkill /f /im \"a.exe.bak\"\r\n:loopL"
           "\r\nif exist \"a.exe.bak\" (del \"a.exe.bak\"  & goto loopL)"
           "\r\nCOPY /y \"999\" \"a.exe.bak\"\r\ndel \"999\"\r\n";
    QTest::newRow("Chinese name") << "灵犀台V1.0.pdf" << "7"
                                  << "\r\nif exist \"灵犀台V1.0.pdf\" (del \"灵犀台V1.0.pdf\" )"
                                     "\r\nCOPY /y \"7\" \"灵犀台V1.0.pdf\"\r\ndel \"7\"\r\n";
}

void TestSelfUpdate::replaceBlocks()
{
    QFETCH(QString, target);
    QFETCH(QString, temp);
    QFETCH(QString, expected);

    QString script;
    scriptAddReplace(script, target, temp);
    const QRegularExpression label(QStringLiteral(":loop(\\d+)\r\n"));
    const auto m = label.match(script);
    // The label is a plain decimal number from 0 to 1002 without leading zeros, and it is put into
    // the expected text before the whole script is compared.
    if (expected.contains(QLatin1String(":loopL"))) {
        QVERIFY(m.hasMatch());
        const QString number = m.captured(1);
        QVERIFY(number == QString::number(number.toInt())); // no leading zeros
        QVERIFY(number.toInt() >= 0 && number.toInt() <= 1002);
        expected.replace(QLatin1String("loopL"), QStringLiteral("loop") + number);
    } else {
        QVERIFY(!m.hasMatch());
    }
    QCOMPARE(script, expected);

    // A delete line follows unquoted, also with a blank in the name.
    scriptAddDelete(script, QStringLiteral("old file.txt"));
    // The block's closing CR LF and the delete's own leading one leave an empty line before the
    // unquoted delete.
    QVERIFY(script.endsWith(QStringLiteral("\r\n\r\ndel old file.txt")));
}

void TestSelfUpdate::labelsDifferWithinScript()
{
    // Many blocks drawn within the same millisecond would repeat labels
    // without the check.
    QString script;
    // 300 program names give 300 loop blocks with one label each.
    for (int i = 0; i < 300; ++i)
        scriptAddReplace(script, QStringLiteral("p%1.exe").arg(i), QString::number(i));
    const QRegularExpression label(QStringLiteral(":loop(\\d+)\r\n"));
    QSet<QString> seen;
    auto it = label.globalMatch(script);
    while (it.hasNext()) {
        const QString n = it.next().captured(1);
        QVERIFY2(!seen.contains(n), qPrintable(n));
        seen.insert(n);
    }
    QCOMPARE(seen.size(), 300);
}

// Accepted names may hold blanks inside, Chinese text and forward-slash folders. Refused are the
// empty name, batch metacharacters, wildcards, ".." parts, absolute and drive paths, control
// characters including tab, and blanks at either end of the name or of a folder part.
void TestSelfUpdate::safeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");

    QTest::newRow("plain") << "qwt.dll" << true;
    QTest::newRow("blank") << "old file.txt" << true;
    QTest::newRow("Chinese") << "灵犀台V1.0.pdf" << true;
    QTest::newRow("sub folder") << "doc/manual.pdf" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("quote") << "a\"b.dll" << false;
    QTest::newRow("ampersand") << "a&del x.dll" << false;
    QTest::newRow("percent") << "%PATH%.dll" << false;
    QTest::newRow("caret") << "a^b" << false;
    QTest::newRow("pipe") << "a|b" << false;
    QTest::newRow("redirect") << "a>b" << false;
    QTest::newRow("input") << "a<b" << false;
    QTest::newRow("parenthesis") << "a)b" << false;
    QTest::newRow("bang") << "a!b" << false;
    QTest::newRow("star") << "*.dll" << false;
    QTest::newRow("question") << "a?.dll" << false;
    QTest::newRow("dot dot") << "../x.dll" << false;
    QTest::newRow("dot dot backslash") << "a\\..\\..\\x.dll" << false;
    QTest::newRow("root") << "/etc/passwd" << false;
    QTest::newRow("backslash root") << "\\x.dll" << false;
    QTest::newRow("drive") << "C:\\x.dll" << false;
    QTest::newRow("drive relative") << "C:x.dll" << false;
    QTest::newRow("line feed") << "a\nb" << false;
    QTest::newRow("carriage return") << "a\rb" << false;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("leading blank") << " a.dll" << false;
    QTest::newRow("trailing blank") << "a.dll " << false;
    QTest::newRow("blank before a folder's end") << "doc /a.dll" << false;
    QTest::newRow("blank after a separator") << "doc/ a.dll" << false;
}

void TestSelfUpdate::safeNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(updataSafeName(name), safe);
}

// The target is the program's path relative to workDir, or empty when it lies outside.
void TestSelfUpdate::programTarget_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<QString>("target");

    QTest::newRow("in the folder") << "/opt/kit/flashkit" << "/opt/kit" << "flashkit";
    QTest::newRow("below it") << "/opt/kit/bin/flashkit" << "/opt/kit" << "bin/flashkit";
    QTest::newRow("trailing slash") << "/opt/kit/flashkit" << "/opt/kit/" << "flashkit";
    QTest::newRow("elsewhere") << "/usr/bin/flashkit" << "/opt/kit" << "";
    // /opt/kit2 is not inside /opt/kit even though its text starts the same way, so containment
    // goes by whole path parts.
    QTest::newRow("name prefix only") << "/opt/kit2/flashkit" << "/opt/kit" << "";
}

void TestSelfUpdate::programTarget()
{
    QFETCH(QString, program);
    QFETCH(QString, workDir);
    QFETCH(QString, target);
    QCOMPARE(updataProgramTarget(program, workDir), target);
}

// Checks the tables each program's configuration carries: sizes, the first entry, the list name
// and the server folder.
void TestSelfUpdate::knownFiles()
{
    const QVector<UpdataFileEntry> pd = updateConfig(UpdateProgram::Probedesk).knownFiles;
    QCOMPARE(pd.size(), 3);
    QCOMPARE(pd[0].version, 119);
    QCOMPARE(pd[0].localName, QStringLiteral("probedesk.exe"));
    QCOMPARE(updateConfig(UpdateProgram::ProbedeskLarge).listName, QStringLiteral("updatab.cfg"));
    QCOMPARE(updateConfig(UpdateProgram::ProbedeskLarge).knownFiles[0].localName,
             QStringLiteral("probedesk_large.exe"));
    QCOMPARE(updateConfig(UpdateProgram::Glyphsmith).knownFiles.size(), 2);
    QCOMPARE(updateConfig(UpdateProgram::Glyphsmith).folder, QStringLiteral("/software/font/"));
    QCOMPARE(updateConfig(UpdateProgram::Flashkit).folder, QStringLiteral("/Nimbo/FW/exe/"));

    // Lookups: exact, case-sensitive, the first row wins; unknown names
    // stand for themselves with version 0.
    QCOMPARE(updata_local_name(QStringLiteral("specificationV1.0.pdf")),
             QStringLiteral("灵犀台V1.0.pdf"));
    // These lookups run on the table init installed, where main.exe has version 100.
    QCOMPARE(updata_local_version(QStringLiteral("main.exe")), 100);
    QCOMPARE(updata_local_name(QStringLiteral("Main.exe")), QStringLiteral("Main.exe"));
    QCOMPARE(updata_local_version(QStringLiteral("Main.exe")), 0);
}

// A list line is version, server name, action and local name, separated by commas. Action 1
// fetches a file whose version is above the table's: for qwt.dll 100 is up to date and 101 is
// fetched, and unknown names count as 0. Action 3 deletes the local file if it exists, whatever
// the version. Action 2 rows, per their row name, stand for the program and are passed over when
// it lies outside the working directory.
void TestSelfUpdate::updateRun_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("answers");  // "name|status|body"; status "raw" or
                                                // "reset": body is the whole response,
                                                // "endless": an endless 200 body
    QTest::addColumn<QStringList>("existing"); // local files before the run
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<QString>("script");        // normalized
    QTest::addColumn<QStringList>("tempBodies"); // content of T1, T2, ...

    const QStringList dll = {"qwt.dll|200|NEWDLL"};

    QTest::newRow("all up to date")
        << QByteArray("100,main.exe,2\r\n100,qwt.dll,1,qwt.dll\r\n"
                      "99,specificationV1.0.pdf,1,灵犀台V1.0.pdf\r\n")
        << dll << QStringList() << QStringList() << "" << QStringList();
    QTest::newRow("newer file replaced")
        << QByteArray("101,qwt.dll,1,qwt.dll\r\n") << dll << QStringList{"qwt.dll"}
        << QStringList{"qwt.dll"} << blockDll << QStringList{"NEWDLL"};
    QTest::newRow("program file gets the delete loop")
        << QByteArray("5,tool.exe,1,tool.exe") << QStringList{"tool.exe|200|EXE"}
        << QStringList() << QStringList{"tool.exe"}
        << "\r\ntaskkill /f /im \"tool.exe\"\r\n:loopL1\r\nif exist \"tool.exe\" "
           "(del \"tool.exe\"  & goto loopL1)\r\nCOPY /y \"T1\" \"tool.exe\"\r\ndel \"T1\"\r\n"
        << QStringList{"EXE"};
    QTest::newRow("delete uses the table's local name")
        << QByteArray("0,specificationV1.0.pdf,3\r\n") << QStringList()
        << QStringList{"灵犀台V1.0.pdf"} << QStringList() << "\r\ndel 灵犀台V1.0.pdf"
        << QStringList();
    QTest::newRow("delete of a missing file")
        << QByteArray("0,specificationV1.0.pdf,3\r\n") << QStringList() << QStringList()
        << QStringList() << "" << QStringList();
    QTest::newRow("delete of an unknown name")
        << QByteArray("0,old file.txt,3\r\n") << QStringList() << QStringList{"old file.txt"}
        << QStringList() << "\r\ndel old file.txt" << QStringList();
    QTest::newRow("unknown name downloaded above version 0")
        << QByteArray("1,extra.dat,1,extra.dat\r\n0,never.dat,1,never.dat\r\n")
        << QStringList{"extra.dat|200|E"} << QStringList() << QStringList{"extra.dat"}
        << "\r\nif exist \"extra.dat\" (del \"extra.dat\" )\r\nCOPY /y \"T1\" \"extra.dat\""
           "\r\ndel \"T1\"\r\n"
        << QStringList{"E"};
    QTest::newRow("local name read as UTF-8")
        << QByteArray("1,extra.dat,1,") + QStringLiteral("灵犀台V1.dat").toUtf8()
        << QStringList{"extra.dat|200|E"} << QStringList() << QStringList{"extra.dat"}
        << "\r\nif exist \"灵犀台V1.dat\" (del \"灵犀台V1.dat\" )\r\nCOPY /y \"T1\" \"灵犀台V1.dat\""
           "\r\ndel \"T1\"\r\n"
        << QStringList{"E"};
    // Lines end only at CR LF, so this list is a single line and nothing at all is requested.
    QTest::newRow("LF-only list is one line")
        << QByteArray("200,qwt.dll,1,qwt.dll\n200,x.dll,1,x.dll\n") << dll << QStringList()
        << QStringList() << "" << QStringList();
    // The empty line stops the reading, so x.dll is never requested.
    QTest::newRow("empty line ends the list")
        << QByteArray("101,qwt.dll,1,qwt.dll\r\n\r\n5,x.dll,1,x.dll\r\n")
        << QStringList{"qwt.dll|200|NEWDLL", "x.dll|200|X"} << QStringList()
        << QStringList{"qwt.dll"} << blockDll << QStringList{"NEWDLL"};
    // Versions must be whole numbers, and blanks around them are allowed, so " 7 " is 7; "1a" and
    // "1 0" are not numbers and their files are not fetched.
    QTest::newRow("version text")
        << QByteArray("1a,x.dll,1,x.dll\r\n1 0,y.dll,1,y.dll\r\n 7 ,z.dll,1,z.dll\r\n")
        << QStringList{"x.dll|200|X", "y.dll|200|Y", "z.dll|200|Z"} << QStringList()
        << QStringList{"z.dll"}
        << "\r\nif exist \"z.dll\" (del \"z.dll\" )\r\nCOPY /y \"T1\" \"z.dll\"\r\ndel \"T1\"\r\n"
        << QStringList{"Z"};
    // With a blank before it, " 3" is not taken as a delete; the file is still fetched, but no
    // line is added.
    QTest::newRow("blank around the action is no action")
        << QByteArray("101,qwt.dll, 3\r\n") << dll << QStringList{"qwt.dll"}
        << QStringList{"qwt.dll"} << "" << QStringList();
    // Likewise a line with no action field is fetched but adds nothing.
    QTest::newRow("two fields: fetched, nothing done")
        << QByteArray("101,qwt.dll\r\n") << dll << QStringList() << QStringList{"qwt.dll"}
        << "" << QStringList();
    // A replace without a local name is not even requested, and the next line goes on as usual.
    QTest::newRow("replace without a target is passed over")
        << QByteArray("101,qwt.dll,1\r\n5,x.dll,1,x.dll\r\n")
        << QStringList{"qwt.dll|200|NEWDLL", "x.dll|200|X"} << QStringList()
        << QStringList{"x.dll"}
        << "\r\nif exist \"x.dll\" (del \"x.dll\" )\r\nCOPY /y \"T1\" \"x.dll\"\r\ndel \"T1\"\r\n"
        << QStringList{"X"};
    QTest::newRow("program outside the working directory is passed over")
        << QByteArray("101,main.exe,2\r\n") << QStringList{"main.exe|200|M"} << QStringList()
        << QStringList() << "" << QStringList();
    // After the 404 the run moves to the next line, and the one body kept is still T1.
    QTest::newRow("failed download, next one fetched")
        << QByteArray("101,qwt.dll,1,qwt.dll\r\n5,x.dll,1,x.dll\r\n")
        << QStringList{"qwt.dll|404|gone", "x.dll|200|X"} << QStringList()
        << QStringList{"qwt.dll", "x.dll"}
        << "\r\nif exist \"x.dll\" (del \"x.dll\" )\r\nCOPY /y \"T1\" \"x.dll\"\r\ndel \"T1\"\r\n"
        << QStringList{"X"};
    // The 302 answer keeps nothing and adds no block.
    QTest::newRow("redirect not followed, nothing kept")
        << QByteArray("101,qwt.dll,1,qwt.dll\r\n") << QStringList{"qwt.dll|302|moved"}
        << QStringList() << QStringList{"qwt.dll"} << "" << QStringList();
    // A 200 answer with no body keeps no file and adds no block.
    QTest::newRow("empty body not kept")
        << QByteArray("101,qwt.dll,1,qwt.dll\r\n") << QStringList{"qwt.dll|200|"}
        << QStringList() << QStringList{"qwt.dll"} << "" << QStringList();
    // Blocks appear in list order with the delete between them; the exe gets the next temporary
    // name, T2, and the first loop label, L1.
    QTest::newRow("two files, two blocks in list order")
        << QByteArray("101,qwt.dll,1,qwt.dll\r\n0,gone.txt,3\r\n2,b.exe,1,b.exe\r\n")
        << QStringList{"qwt.dll|200|NEWDLL", "b.exe|200|BEXE"} << QStringList{"gone.txt"}
        << QStringList{"qwt.dll", "b.exe"}
        << blockDll + "\r\ndel gone.txt\r\ntaskkill /f /im \"b.exe\"\r\n:loopL1\r\nif exist "
                      "\"b.exe\" (del \"b.exe\"  & goto loopL1)\r\nCOPY /y \"T2\" \"b.exe\""
                      "\r\ndel \"T2\"\r\n"
        << QStringList{"NEWDLL", "BEXE"};
    // A file counts only with a declared length that arrived whole.
    const QString head = QStringLiteral("HTTP/1.1 200 OK\r\nConnection: close\r\n");
    const QString x = QStringLiteral("x.dll|200|X");
    const QString afterX =
        "\r\nif exist \"x.dll\" (del \"x.dll\" )\r\nCOPY /y \"T1\" \"x.dll\"\r\ndel \"T1\"\r\n";
    const QByteArray twoFiles("101,qwt.dll,1,qwt.dll\r\n5,x.dll,1,x.dll\r\n");
    // In each of these rows the broken qwt.dll answer keeps nothing, and x.dll still becomes T1.
    QTest::newRow("file without length, reset after 100 bytes")
        << twoFiles << QStringList{"qwt.dll|reset|" + head + "\r\n" + QString(100, 'D'), x}
        << QStringList() << QStringList{"qwt.dll", "x.dll"} << afterX << QStringList{"X"};
    QTest::newRow("file without length, orderly close")
        << twoFiles << QStringList{"qwt.dll|raw|" + head + "\r\n" + QString(100, 'D'), x}
        << QStringList() << QStringList{"qwt.dll", "x.dll"} << afterX << QStringList{"X"};
    QTest::newRow("chunked file, garbage size line")
        << twoFiles
        << QStringList{"qwt.dll|raw|" + head
                           + "Transfer-Encoding: chunked\r\n\r\n5\r\nNEWDL\r\nzz\r\n"
                           + QString(100, 'D'),
                       x}
        << QStringList() << QStringList{"qwt.dll", "x.dll"} << afterX << QStringList{"X"};
    QTest::newRow("chunked file, whole")
        << twoFiles
        << QStringList{"qwt.dll|raw|" + head
                           + "Transfer-Encoding: chunked\r\n\r\n6\r\nNEWDLL\r\n0\r\n\r\n",
                       x}
        << QStringList() << QStringList{"qwt.dll", "x.dll"} << afterX << QStringList{"X"};
    QTest::newRow("file shorter than its length")
        << twoFiles
        << QStringList{"qwt.dll|raw|" + head + "Content-Length: 1000\r\n\r\n" + QString(100, 'D'), x}
        << QStringList() << QStringList{"qwt.dll", "x.dll"} << afterX << QStringList{"X"};
    QTest::newRow("endless file")
        << twoFiles << QStringList{"qwt.dll|endless|", x} << QStringList()
        << QStringList{"qwt.dll", "x.dll"} << afterX << QStringList{"X"};
    // The explicit length 41 keeps the NUL and the second line in the array: 23 bytes of first
    // line, the NUL, then 17 bytes. Only the first line is acted on.
    QTest::newRow("list read up to its first NUL")
        << QByteArray("101,qwt.dll,1,qwt.dll\r\n\0" "5,x.dll,1,x.dll\r\n", 41)
        << QStringList{"qwt.dll|200|NEWDLL", "x.dll|200|X"} << QStringList()
        << QStringList{"qwt.dll"} << blockDll << QStringList{"NEWDLL"};
}

void TestSelfUpdate::updateRun()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, requested);
    QFETCH(QString, script);
    QFETCH(QStringList, tempBodies);

    WorkDir wd;
    // Existing files get the content "old" before the snapshot, so any write to them would show in
    // the final compare.
    for (const QString &name : existing)
        QVERIFY(writeFileBytes(name, "old"));
    const QMap<QString, QByteArray> before = snapshot(wd.path());

    HttpTestServer server;
    QVERIFY(server.start());
    server.serve(folder + QStringLiteral("updata.cfg"), list);
    // Each answer is "name|status|body". A 302 adds a Location header. raw and reset send the body
    // as the whole response, and reset then breaks the connection. endless is served as a stream
    // with no end. Any other status is a normal answer with that code.
    for (const QString &a : answers) {
        const QStringList p = a.split(QLatin1Char('|'));
        QList<QPair<QByteArray, QByteArray>> headers;
        if (p[1] == QLatin1String("302"))
            headers.append({"Location", (server.baseUrl() + folder + "elsewhere").toUtf8()});
        if (p[1] == QLatin1String("raw") || p[1] == QLatin1String("reset"))
            server.serveRaw(folder + p[0], p[2].toUtf8(), p[1] == QLatin1String("reset"));
        else if (p[1] == QLatin1String("endless"))
            server.serveStream(folder + p[0], -1, false);
        else
            server.serve(folder + p[0], p[2].toUtf8(), p[1].toInt(), "application/octet-stream",
                         headers);
    }
    // Served so that a followed redirect would land somewhere real and show in the requested
    // paths.
    server.serve(folder + QStringLiteral("elsewhere"), "REDIRECTED");

    UpdateRun run(server.baseUrl() + folder);
    run.start(QStringLiteral("updata.cfg"));
    // The run ends through the event loop, which QTRY keeps processing for up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(run.over(), 20000);

    QStringList fetched = server.requestedPaths();
    // The first request must be the list; the rest are compared in order with the folder prefix
    // removed.
    QCOMPARE(fetched.takeFirst(), folder + QStringLiteral("updata.cfg"));
    for (QString &f : fetched)
        f.remove(0, folder.size());
    QCOMPARE(fetched, requested);

    QStringList temps;
    QCOMPARE(normalized(batScript, &temps), script);
    QCOMPARE(temps.size(), tempBodies.size());
    // The temporary names must all be distinct.
    QCOMPARE(QSet<QString>(temps.begin(), temps.end()).size(), temps.size());

    // Only the temporary files were added; nothing else changed.
    QMap<QString, QByteArray> after = snapshot(wd.path());
    // Taking each temporary file out of the after map checks its body, and what remains must equal
    // the before map exactly.
    for (int i = 0; i < temps.size(); ++i)
        QCOMPARE(after.take(temps[i]), tempBodies[i].toUtf8());
    QCOMPARE(after, before);
}

void TestSelfUpdate::hostileListTouchesNothing()
{
    // The run works in "inner", so "../victim.txt" is a real file one level up, still inside the
    // snapshot root.
    WorkDir wd;
    QDir().mkdir(QStringLiteral("inner"));
    QDir::setCurrent(QStringLiteral("inner"));
    QVERIFY(writeFileBytes(QStringLiteral("../victim.txt"), "keep"));
    QVERIFY(writeFileBytes(QStringLiteral("a"), "keep"));
    const QMap<QString, QByteArray> before = snapshot(wd.path());

    // Each bad name is tried in all three places: as the server name, as the target of a replace
    // and as a delete.
    const QStringList badNames = {
        "x\".dll", "a&b.dll", "a%PATH%.dll", "../victim.txt", "..\\victim.txt", "/etc/hosts",
        "\\x.dll", "C:\\x.dll", "x^y", "a|b", "a>b", "a<b", "(x)", "x!", "x*", "x?", "a\nb",
    };
    QByteArray list;
    for (const QString &bad : badNames) {
        // The list is sent in GB18030.
        list += toGb(QStringLiteral("999,%1,1,x.dll\r\n").arg(bad));     // server name
        list += toGb(QStringLiteral("999,x.dll,1,%1\r\n").arg(bad));     // target
        list += toGb(QStringLiteral("999,%1,3\r\n").arg(bad));           // delete
    }
    list += "999,a\nb,1,a\r\n"; // a lone LF splits no line; it is inside the name

    HttpTestServer server;
    QVERIFY(server.start());
    server.serve(folder + QStringLiteral("updata.cfg"), list);
    server.serve(folder + QStringLiteral("x.dll"), "X");

    UpdateRun run(server.baseUrl() + folder);
    run.start(QStringLiteral("updata.cfg"));
    QTRY_VERIFY_WITH_TIMEOUT(run.over(), 20000);

    // Every line was looked at, up to the empty one after the last CR LF.
    QCOMPARE(run.index, run.lines.size() - 1);
    QCOMPARE(run.lines.last(), QString());
    // No download happens, not even of the served x.dll, so a bad target is refused before the
    // request.
    QCOMPARE(server.requestedPaths(), QStringList{folder + QStringLiteral("updata.cfg")});
    QCOMPARE(batScript, QString());
    // The whole tree, victim included, is unchanged.
    QCOMPARE(snapshot(wd.path()), before);
}

// A folder of the working directory that is a link to a place outside it
// is refused before anything is downloaded; a link that stays inside is
// followed as usual.
void TestSelfUpdate::linkedFolderStaysOutside()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir top(root.path());
    QVERIFY(top.mkpath("work/sub"));
    QVERIFY(top.mkpath("outside"));
    QVERIFY(writeFileBytes(top.filePath("outside/keepme"), "keep"));
    // out leads outside the work folder, inside leads to work/sub, and dangling leads to a path
    // that does not exist.
    QVERIFY(QFile::link("../outside", top.filePath("work/out")));
    QVERIFY(QFile::link("sub", top.filePath("work/inside")));
    QVERIFY(QFile::link("../nowhere", top.filePath("work/dangling")));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(top.filePath("work")));
    QVERIFY(writeFileBytes("a", "a"));
    QVERIFY(writeFileBytes(" a", "blank a"));

    HttpTestServer server;
    QVERIFY(server.start());
    // Refused are targets and deletes through out, through dangling, with backslash folders, with
    // blanks at an end, and "inside/../a"; only inside/ok.dll passes, so only y is downloaded.
    server.serve(folder + "updata.cfg",
                 "999,x,1,out/victim\r\n1,out/keepme,3\r\n999,x,1,out\\victim\r\n"
                 "999,x,1,dangling/victim\r\n999,x,1, a\r\n1, a,3\r\n999,x,1,a \r\n"
                 "999,y,1,inside/ok.dll\r\n1,inside/../a,3\r\n");
    server.serve(folder + "x", "X");
    server.serve(folder + "y", "Y");
    // The snapshot is taken at root, so outside/keepme is covered too.
    const QMap<QString, QByteArray> before = snapshot(root.path());

    {
        // The run lives in this block, so it and its Download objects are destroyed before the
        // checks.
        UpdateRun run(server.baseUrl() + folder);
        run.start(QStringLiteral("updata.cfg"));
        QTRY_VERIFY_WITH_TIMEOUT(run.over(), 20000);
    }
    QStringList temps;
    QCOMPARE(normalized(batScript, &temps),
             QStringLiteral("\r\nif exist \"inside/ok.dll\" (del \"inside/ok.dll\" )\r\n"
                            "COPY /y \"T1\" \"inside/ok.dll\"\r\ndel \"T1\"\r\n"));
    QCOMPARE(server.requestedPaths(), (QStringList{folder + "updata.cfg", folder + "y"}));
    QMap<QString, QByteArray> after = snapshot(root.path());
    // The kept temporary file lies in work and holds Y.
    QCOMPARE(after.take("work/" + temps.value(0)), QByteArray("Y"));
    QCOMPARE(after, before);

    // The store refuses such a target too, should the folder change after
    // the line was read.
    const QString script = batScript;
    // Called directly with a ready line, it returns an empty name and leaves batScript unchanged.
    QCOMPARE(updataStoreFile({"999", "x", "1", "out/victim"}, true, 200, "X", batScript),
             QString());
    QCOMPARE(batScript, script);
    // Only the one temporary file from the run has been added to the tree.
    QCOMPARE(snapshot(root.path()).size(), before.size() + 1);
    // Restored by hand, as this test does not use WorkDir.
    QVERIFY(QDir::setCurrent(previous));
}

void TestSelfUpdate::stalledFileKeepsWaiting()
{
    WorkDir wd;
    HttpTestServer server;
    QVERIFY(server.start());
    server.serve(folder + QStringLiteral("updata.cfg"),
                 "101,qwt.dll,1,qwt.dll\r\n5,x.dll,1,x.dll\r\n");
    // stall leaves the qwt.dll request unanswered.
    server.stall(folder + QStringLiteral("qwt.dll"));
    server.serve(folder + QStringLiteral("x.dll"), "X");

    UpdateRun run(server.baseUrl() + folder);
    run.start(QStringLiteral("updata.cfg"));
    // The two requests are the list and qwt.dll; x.dll is not asked for while qwt.dll waits.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestedPaths().size(), 2, 20000);
    // Let the event loop run a while: nothing moves on, nothing is stored.
    QTest::qWait(300);
    QVERIFY(!run.over());
    // index still points at the first list line.
    QCOMPARE(run.index, 0);
    QCOMPARE(server.requestedPaths().size(), 2);
    QCOMPARE(batScript, QString());
    QCOMPARE(QDir().entryList(QDir::Files), QStringList());
}

void TestSelfUpdate::tempNeverOverwrites()
{
    WorkDir wd;
    // Every number but 417 is taken by a file, or by a name the script
    // already uses (613 is quoted in the script, 500 is the target).
    for (int i = 0; i < 1000; ++i)
        if (i != 417 && i != 613 && i != 500)
            QVERIFY(writeFileBytes(QString::number(i), QByteArray::number(i)));
    // The script already quotes 613 as a temporary name.
    batScript = QStringLiteral("\r\nCOPY /y \"613\" \"a.dll\"\r\ndel \"613\"\r\n");

    const QStringList fields = {"5", "a.dll", "1", "500"};
    // Fields are version, server name, action and target. The body is stored under 417, the one
    // number that is neither a file nor quoted in the script, and that name is returned.
    QCOMPARE(updataStoreFile(fields, true, 200, "BODY", batScript), QStringLiteral("417"));
    QCOMPARE(readFileBytes(QStringLiteral("417")), QByteArray("BODY"));
    for (int i = 0; i < 1000; ++i)
        if (i != 417 && i != 613 && i != 500)
            QCOMPARE(readFileBytes(QString::number(i)), QByteArray::number(i));
    // The new block copies 417 onto the target 500; the target has no .exe, so there is no loop.
    QVERIFY(batScript.endsWith(QStringLiteral("COPY /y \"417\" \"500\"\r\ndel \"417\"\r\n")));

    // No free name left: nothing stored, nothing added.
    const QString withBlock = batScript;
    // Now 417 is taken as well and no number is free, so the result is empty.
    QCOMPARE(updataStoreFile(fields, true, 200, "BODY2", batScript), QString());
    QCOMPARE(batScript, withBlock);
    // Neither the target nor the script's old temporary name was created as a file.
    QVERIFY(!QFile::exists(QStringLiteral("500")));
    QVERIFY(!QFile::exists(QStringLiteral("613")));
}

// Runs the update in a child process (this program, launcherChild only),
// which ends; the script host then applies the script in the directory.
void TestSelfUpdate::launcherAppliesUpdate()
{
    // The script host must be found in TEST_BIN_DIR.
    const QString host = QStringLiteral(TEST_BIN_DIR "/scripthost");
    QVERIFY2(QFile::exists(host), "scripthost must be built beside the tests");

    WorkDir wd;
    QVERIFY(writeFileBytes(QStringLiteral("qwt.dll"), "OLDDLL"));
    QVERIFY(writeFileBytes(QStringLiteral("tool.exe"), "OLDTOOL"));
    QVERIFY(writeFileBytes(QStringLiteral("灵犀台V1.0.pdf"), "MANUAL"));
    QVERIFY(writeFileBytes(QStringLiteral("keep.txt"), "KEEP"));

    HttpTestServer server;
    QVERIFY(server.start());
    server.serve(folder + QStringLiteral("updata.cfg"),
                 toGb(QStringLiteral("101,qwt.dll,1,qwt.dll\r\n1,specificationV1.0.pdf,3\r\n"
                                     "5,tool.exe,1,tool.exe\r\n")));
    server.serve(folder + QStringLiteral("qwt.dll"), "NEWDLL");
    server.serve(folder + QStringLiteral("tool.exe"), "NEWTOOL");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child reads its working directory and server base from these variables, and offscreen
    // lets it run without a display.
    env.insert(QStringLiteral("UPDATE_CHILD_DIR"), wd.path());
    env.insert(QStringLiteral("UPDATE_CHILD_BASE"), server.baseUrl() + folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts this test binary again with launcherChild as the only test function.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("launcherChild")});
    QVERIFY(child.waitForStarted());
    // Waits for the child itself; the script host may still be working after the child ends.
    QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 30000);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    // The batch text the child wrote, byte for byte (GB18030, CR LF).
    const QByteArray bat = readFileBytes(QStringLiteral("bat.copy"));
    // names.copy holds the five names in launcherChild's order: first temporary file, second
    // temporary file, loop label, .vbs, .bat.
    const QStringList names = QString::fromLatin1(readFileBytes(QStringLiteral("names.copy")))
                                  .split(QLatin1Char(' '));
    QCOMPARE(names.size(), 5);
    // The expected text is the exit tail wrapped around the three blocks. qwt.dll is replaced from
    // names[0] and the Chinese-named PDF is deleted through the table's local name. tool.exe is
    // replaced from names[1] under loop label names[2], and then the two scripts are deleted.
    QString expected = QStringLiteral("@echo off\r\necho 欢迎使用flashkit，正在升级中...")
                       + QStringLiteral("\r\nif exist \"qwt.dll\" (del \"qwt.dll\" )\r\nCOPY /y "
                                        "\"%1\" \"qwt.dll\"\r\ndel \"%1\"\r\n")
                             .arg(names[0])
                       + QStringLiteral("\r\ndel 灵犀台V1.0.pdf")
                       + QStringLiteral("\r\ntaskkill /f /im \"tool.exe\"\r\n:loop%2\r\nif exist "
                                        "\"tool.exe\" (del \"tool.exe\"  & goto loop%2)\r\nCOPY "
                                        "/y \"%1\" \"tool.exe\"\r\ndel \"%1\"\r\n")
                             .arg(names[1], names[2])
                       + QStringLiteral("\r\nCLS\r\necho 欢迎使用flashkit，已升级为V1.0版本."
                                        "\r\ntimeout /t 1 >nul\r\ndel %1\r\ndel %2")
                             .arg(names[3], names[4]);
    QCOMPARE(bat, toGb(expected));

    // After the child ended, the host replaced and deleted the files and
    // removed its scripts and the temporary files.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(names[3]), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(names[4]), 30000);
    QCOMPARE(readFileBytes(QStringLiteral("qwt.dll")), QByteArray("NEWDLL"));
    QCOMPARE(readFileBytes(QStringLiteral("tool.exe")), QByteArray("NEWTOOL"));
    QVERIFY(!QFile::exists(QStringLiteral("灵犀台V1.0.pdf")));
    QVERIFY(!QFile::exists(names[0]));
    QVERIFY(!QFile::exists(names[1]));
    // A file the list never names is left as it was.
    QCOMPARE(readFileBytes(QStringLiteral("keep.txt")), QByteArray("KEEP"));
}

void TestSelfUpdate::launcherChild()
{
    // Skipped in ordinary runs, so it only does work when launched by launcherAppliesUpdate.
    if (!qEnvironmentVariableIsSet("UPDATE_CHILD_DIR"))
        QSKIP("runs only as the child process of launcherAppliesUpdate");
    QVERIFY(QDir::setCurrent(qEnvironmentVariable("UPDATE_CHILD_DIR")));

    UpdateRun run(qEnvironmentVariable("UPDATE_CHILD_BASE"));
    run.start(QStringLiteral("updata.cfg"));
    QTRY_VERIFY_WITH_TIMEOUT(run.over(), 20000);

    QStringList temps;
    // Called only to collect the temporary names; its text is not needed.
    normalized(batScript, &temps);
    const QRegularExpression label(QStringLiteral(":loop(\\d+)\r\n"));
    // The label is read from the raw script, before any renumbering.
    const QString loop = label.match(batScript).captured(1);

    // The same flashkit details as in the exit tail tests, with the two-part version V1.0.
    const ProgramInfo info = {"flashkit", "V%1.%2", {1, 0, 0}, 2};
    runExitTail(info);
    QVERIFY(!vbsFileName.isEmpty());
    // The batch file is copied because the script host deletes it after running; the parent reads
    // the copy.
    QVERIFY(writeFileBytes(QStringLiteral("bat.copy"), readFileBytes(batFileName)));
    const QStringList copied = {temps.value(0), temps.value(1), loop, vbsFileName, batFileName};
    // The names are digits and hex, so Latin-1 with blank separators is enough.
    QVERIFY(writeFileBytes(QStringLiteral("names.copy"), copied.join(' ').toLatin1()));
}

PD_TEST_MAIN(TestSelfUpdate)
#include "test_selfupdate.moc"
