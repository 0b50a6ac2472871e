/*
 * Runs the window's self-update against a local HTTP server. Building MainWindow fetches info.txt,
 * then updata.cfg, then each listed file that needs replacing. It appends one COPY /y line per
 * downloaded file to the shared batScript. The test waits for both the requests and the script
 * lines, then checks the request order, the target names and the downloaded bytes.
 */
#include "testmain.h"
#include "dialoganswers.h"
#include "httpserver.h"
#include "testfiles.h"

#include "exittail.h"
#include "mainwindow.h"
#include "textcodec.h"

class TestSelfUpdateWindow : public QObject
{
    Q_OBJECT

private slots:
    void windowUpdatesFromItsFolder();
};

void TestSelfUpdateWindow::windowUpdatesFromItsFolder()
{
    HttpTestServer server;
    QVERIFY(server.start());
    qputenv("MAKER_UPDATE_URL", server.baseUrl().toUtf8());
    const QString folder = QStringLiteral("/software/assistant/");
    // main.exe is listed at 119, and the expected request list shows it is not fetched, so only
    // qwt.dll and the PDF are downloaded; the PDF's replace line carries a UTF-8 local name.
    server.serve(folder + "updata.cfg",
                 // the local name of a replace line is written in UTF-8
                 "119,main.exe,2\r\n120,qwt.dll,1,qwt.dll\r\n101,specificationV1.0.pdf,1,"
                     + QStringLiteral("灵犀台V1.0.pdf").toUtf8() + "\r\n");
    server.serve(folder + "qwt.dll", "NEWDLL");
    server.serve(folder + "specificationV1.0.pdf", "NEWPDF");
    // batScript is shared state, and clearing it here and at the end keeps lines from other tests
    // out of the COPY count.
    batScript.clear();

    DialogAnswers answers;
    {
        MainWindow w;
        // The window is destroyed only after four requests and two COPY lines have appeared.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestedPaths().size(), 4, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(batScript.count(QStringLiteral("COPY /y")) == 2, 20000);
    }
    // The index first, then the list; main.exe is up to date (119).
    QCOMPARE(server.requestedPaths(),
             (QStringList{folder + "info.txt", folder + "updata.cfg", folder + "qwt.dll",
                          folder + "specificationV1.0.pdf"}));
    // Captures the digit-only temporary file name and the local target name of each COPY line.
    QRegularExpression copy(QStringLiteral("COPY /y \"(\\d+)\" \"([^\"]+)\""));
    auto it = copy.globalMatch(batScript);
    QStringList temps;
    while (it.hasNext()) {
        const auto m = it.next();
        temps << m.captured(1);
        QCOMPARE(m.captured(2), temps.size() == 1 ? QStringLiteral("qwt.dll")
                                                  : QStringLiteral("灵犀台V1.0.pdf"));
    }
    QCOMPARE(readFileBytes(temps.at(0)), QByteArray("NEWDLL"));
    QCOMPARE(readFileBytes(temps.at(1)), QByteArray("NEWPDF"));
    batScript.clear();
}

PD_TEST_MAIN(TestSelfUpdateWindow)
#include "test_selfupdate_window.moc"
