// The main form on a Linux desktop: "宋体" resolves to the stand-in face, the
// texts that a wider face cut off fit again, and the receive views paint
// white text on black under the window's style sheet.
#include "testmain.h"
#include "dialoganswers.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "windowslook.h"

#include <QTimer>

// The forms are drawn for 96 dpi, where 9 points are the 12-pixel strike.
static const bool desktopDpi = qputenv("QT_FONT_DPI", "96");

class TestWindowsLook : public QObject
{
    Q_OBJECT
private slots:
    // One window, shown and exposed, serves every test in the class; cleanupTestCase deletes it
    // before the answers.
    void initTestCase();
    void cleanupTestCase();
    void formFace_data();
    void formFace();
    void textsFit_data();
    void textsFit();
    void sendRowsFit_data();
    void sendRowsFit();
    void receiveViews_data();
    void receiveViews();
    void messageMarkup_data();
    void messageMarkup();

private:
    DialogAnswers *answers = nullptr;
    MainWindow *w = nullptr;
};

void TestWindowsLook::initTestCase()
{
    QVERIFY(desktopDpi);
    answers = new DialogAnswers;
    w = new MainWindow;
    // Stopping comScanTimer keeps port rescans from changing the form while it is measured.
    w->findChild<QTimer *>(QStringLiteral("comScanTimer"))->stop();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestWindowsLook::cleanupTestCase()
{
    delete w;
    delete answers;
}

void TestWindowsLook::formFace_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"label", "uart_OpenCloseButton", "uart_recvgroup", "uart_sendHex_ck1",
                             "uart_recvEdit", "tabWidget_main", "car_imgBox", "gsm_sendButton",
                             "recvEdit_gps", "txtDataServer", "info_treeWidget"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestWindowsLook::formFace()
{
    QFETCH(QString, name);
    QWidget *x = w->findChild<QWidget *>(name);
    QVERIFY(x);
    // The family set on the widget is "宋体", while the face actually used is the one
    // simSunSubstitute() reports.
    QCOMPARE(x->font().family(), QStringLiteral("宋体"));
    QCOMPARE(resolvedFamily(x), simSunSubstitute());
    // At 96 dpi, 9 points are 9 × 96 / 72 = 12 pixels.
    QCOMPARE(QFontInfo(x->font()).pixelSize(), 12);
}

void TestWindowsLook::textsFit_data()
{
    QTest::addColumn<QString>("name");
    QStringList names = {"uart_baudRateBox", "uart_OpenCloseButton", "uart_iserror_check",
                         "uart_sendHex_ck", "uart_sendtimer_ck", "car_img_rgb565_l",
                         "car_img_rgb565_b", "car_bin_b", "car_img_color_0b"};
    // All ten send lines' hex boxes are checked, plus the eight on the GSM page.
    for (int n = 1; n <= 10; ++n)
        names << QStringLiteral("uart_sendHex_ck%1").arg(n);
    for (int n = 1; n <= 8; ++n)
        names << QStringLiteral("gsm_sendHex_ck%1").arg(n);
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TestWindowsLook::textsFit()
{
    QFETCH(QString, name);
    QWidget *x = w->findChild<QWidget *>(name);
    QVERIFY(x);
    // Each widget is brought to the front before its text room is measured.
    bringToFront(x);
    const TextRoom room = textRoom(x);
    // need must be positive, so a widget whose text was not measured cannot pass.
    QVERIFY(room.need > 0);
    QVERIFY2(room.need <= room.have, qPrintable(QStringLiteral("needs %1 px, has %2 px")
                                                     .arg(room.need)
                                                     .arg(room.have)));
}

void TestWindowsLook::sendRowsFit_data()
{
    QTest::addColumn<QString>("name");
    // Rows of the send pages in fixed rectangles: single send, cyclic send,
    // the ten send lines, the file page's rows.
    for (const char *name : {"layoutWidget2", "layoutWidget3", "layoutWidget4", "layoutWidget5"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestWindowsLook::sendRowsFit()
{
    QFETCH(QString, name);
    QWidget *x = w->findChild<QWidget *>(name);
    QVERIFY(x);
    bringToFront(x);
    // Each fixed rectangle must hold its layout's minimum size in both height and width.
    QVERIFY(x->layout()->minimumSize().height() <= x->height());
    QVERIFY(x->layout()->minimumSize().width() <= x->width());
}

void TestWindowsLook::receiveViews_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("serial terminal") << "uart_recvEdit";
    QTest::newRow("GSM received") << "gsm_recvEdit";
    QTest::newRow("GSM sent") << "gsm_txEdit";
}

void TestWindowsLook::receiveViews()
{
    QFETCH(QString, name);
    Ui::MainWindow *ui = w->form();
    // The GSM views are coloured as the GSM setup colours them before their paint is sampled.
    colourLikeGsmSetup(ui->gsm_recvEdit, ui->gsm_txEdit);
    const ViewPaint paint = paintOf(w->findChild<QWidget *>(name));
    QCOMPARE(paint.background, QColor(Qt::black));
    // Each view must paint a black background with light text.
    QVERIFY(paint.lightText);
}

void TestWindowsLook::messageMarkup_data()
{
    // The network and GPS views keep the default colours; their lines carry
    // colour names with a trailing blank.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colourName");
    QTest::newRow("server, received") << "txtDataServer" << "Blue ";
    QTest::newRow("client, sent") << "txtDataClient" << "Green ";
    QTest::newRow("UDP, notice") << "txtDataUdp" << "SteelBlue ";
    QTest::newRow("GPS, notice") << "recvEdit_gps" << "SteelBlue ";
}

void TestWindowsLook::messageMarkup()
{
    QFETCH(QString, name);
    QFETCH(QString, colourName);
    auto *view = w->findChild<QTextEdit *>(name);
    QVERIFY(view);
    // Twenty full-block characters give a solid run of the colour to paint.
    const QString line = QStringLiteral("<font color=\"%1\">%2</font>")
                             .arg(colourName, QString(20, QChar(0x2588)));
    // The trailing blank is trimmed before the name goes to QColor; the markup keeps it.
    QVERIFY(paintsColour(view, line, QColor(colourName.trimmed())));
    // The view is cleared so the next row starts from empty.
    view->clear();
}

PD_TEST_MAIN(TestWindowsLook)
#include "test_windowslook.moc"
