// The large edition's main window closed and destroyed while every page is
// at work.
#include "testmain.h"
#include "../probedesk/wholewindow.h"

class TestLargeWholeWindow : public QObject
{
    Q_OBJECT
private slots:
    void closeWhileEverythingRuns_data();
    void closeWhileEverythingRuns();
};

void TestLargeWholeWindow::closeWhileEverythingRuns_data()
{
    QTest::addColumn<bool>("gpsOverTcp");
    QTest::newRow("GPS on its serial port") << false;
    QTest::newRow("GPS from a TCP client") << true;
}

void TestLargeWholeWindow::closeWhileEverythingRuns()
{
    QFETCH(bool, gpsOverTcp);
    WholeWindow::closeWhileEverythingRuns(gpsOverTcp);
}

PD_TEST_MAIN(TestLargeWholeWindow)
#include "test_large_wholewindow.moc"
