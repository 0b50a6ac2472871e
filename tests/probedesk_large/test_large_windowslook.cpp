// The large form on a Linux desktop: the stand-in face, texts that must fit,
// and the receive views' white text on black under the window's style sheet.
#include "testmain.h"
#include "../probedesk/windowslook.h"
#include "dialoganswers.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QTimer>

// The forms are drawn for 96 dpi, where 9 points are the 12-pixel strike.
static const bool desktopDpi = qputenv("QT_FONT_DPI", "96");

// One MainWindow is shown once for all rows, and each row looks up its widget by object name.
class TestLargeWindowsLook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void formFaceAndFit_data();
    void formFaceAndFit();
    void receiveViews_data();
    void receiveViews();

private:
    DialogAnswers *answers = nullptr;
    MainWindow *w = nullptr;
};

void TestLargeWindowsLook::initTestCase()
{
    // qputenv returns false on failure; checking it here makes an unset DPI fail the run rather
    // than skew every measured text.
    QVERIFY(desktopDpi);
    // Made before the window and deleted after it, so it is there for the window's whole life.
    answers = new DialogAnswers;
    w = new MainWindow;
    // Stops the periodic port scan before the window is shown.
    w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
    w->show();
    // Waits until the window is on screen, so its geometry is settled before any text is measured.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestLargeWindowsLook::cleanupTestCase()
{
    // Deleted in the reverse of creation order.
    delete w;
    delete answers;
}

void TestLargeWindowsLook::formFaceAndFit_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"uart_baudRateBox", "uart_OpenCloseButton", "uart_sendHex_ck1",
                             "uart_sendHex_ck10", "gsm_sendHex_ck8", "car_img_rgb565_b",
                             "gsm_sendButton"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestLargeWindowsLook::formFaceAndFit()
{
    QFETCH(QString, name);
    QWidget *x = w->findChild<QWidget *>(name);
    QVERIFY(x);
    QCOMPARE(resolvedFamily(x), simSunSubstitute());
    // Brought to the front first, since the widget may sit on a page that is not shown.
    bringToFront(x);
    const TextRoom room = textRoom(x);
    // A positive need keeps the fit check from passing on an empty text.
    QVERIFY(room.need > 0);
    QVERIFY2(room.need <= room.have, qPrintable(QStringLiteral("needs %1 px, has %2 px")
                                                     .arg(room.need)
                                                     .arg(room.have)));
}

void TestLargeWindowsLook::receiveViews_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("serial terminal") << "uart_recvEdit";
    QTest::newRow("GSM received") << "gsm_recvEdit";
    QTest::newRow("GSM sent") << "gsm_txEdit";
}

void TestLargeWindowsLook::receiveViews()
{
    QFETCH(QString, name);
    Ui::MainWindow *ui = w->form();
    // Only the two GSM views get this colouring; the serial terminal view is checked as the
    // window's style sheet leaves it.
    colourLikeGsmSetup(ui->gsm_recvEdit, ui->gsm_txEdit);
    const ViewPaint paint = paintOf(w->findChild<QWidget *>(name));
    QCOMPARE(paint.background, QColor(Qt::black));
    QVERIFY(paint.lightText);
}

PD_TEST_MAIN(TestLargeWindowsLook)
#include "test_large_windowslook.moc"
