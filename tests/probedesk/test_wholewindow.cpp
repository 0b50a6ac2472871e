// The main window closed and destroyed while every page is at work.
#include "testmain.h"
#include "wholewindow.h"

class TestWholeWindow : public QObject
{
    Q_OBJECT
private slots:
    void closeWhileEverythingRuns_data();
    void closeWhileEverythingRuns();
};

void TestWholeWindow::closeWhileEverythingRuns_data()
{
    QTest::addColumn<bool>("gpsOverTcp");
    QTest::newRow("GPS on its serial port") << false;
    QTest::newRow("GPS from a TCP client") << true;
}

void TestWholeWindow::closeWhileEverythingRuns()
{
    QFETCH(bool, gpsOverTcp);
    WholeWindow::closeWhileEverythingRuns(gpsOverTcp);
}

PD_TEST_MAIN(TestWholeWindow)
#include "test_wholewindow.moc"
