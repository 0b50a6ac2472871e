/*
 * Checks how the large edition's MainWindow lays out its pages at several window sizes.
 * initTestCase reads the start sizes from a freshly built form and adds the three left edges. It
 * then shows one window with an extra info_tabWidget page holding a small QWebView. followsWindow
 * resizes that window to each data row in order, and the shared checkResized compares the tracked
 * widgets against the start sizes.
 */
#include "testmain.h"
#include "../probedesk/formtables.h"
#include "dialoganswers.h"
#include "mainwindow.h"

#include <QWebView>

// Resize handling of the large edition: same formulas as the standard one,
// from the large form's sizes and with its own left edges (300 and 230).
class TestLargeResize : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void followsWindow_data();
    void followsWindow();

private:
    FormBase base = {};
    DialogAnswers *answers = nullptr;
    MainWindow *w = nullptr;
    QWidget *viewPage = nullptr;
    QWebView *view = nullptr;
};

void TestLargeResize::initTestCase()
{
    // Start sizes straight from a freshly built form.
    {
        BuiltForm fresh;
        const Ui::MainWindow &ui = fresh.ui;
        base.window = fresh.window.size();
        base.tabMain = ui.tabWidget_main->size();
        base.infoTab = ui.info_tabWidget->size();
        base.infoTree = ui.info_treeWidget->size();
        base.carTab = ui.car_tabWidget->size();
        base.carPos = ui.car_tabWidget->pos();
    }
    // 380 is where info_tabWidget starts in the form, beside the 371-wide tree.
    base.infoLeft = 380;
    base.ccdLeft = 300;
    base.camLeft = 230;
    QCOMPARE(base.window, QSize(1607, 1128));
    QCOMPARE(base.tabMain, QSize(1601, 1121));
    QCOMPARE(base.infoTab, QSize(1211, 1071));
    QCOMPARE(base.infoTree, QSize(371, 1071));
    QCOMPARE(QRect(base.carPos, base.carTab), QRect(300, 10, 1291, 1061));

    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    answers = new DialogAnswers;
    w = new MainWindow;
    viewPage = new QWidget;
    view = new QWebView(viewPage);
    // The extra web view starts at 50x40, and checkResized receives it along with its page.
    view->setGeometry(0, 0, 50, 40);
    w->form()->info_tabWidget->addTab(viewPage, QStringLiteral("page"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestLargeResize::cleanupTestCase()
{
    delete w;
    delete answers;
}

void TestLargeResize::followsWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("form size") << QSize(1607, 1128);
    QTest::newRow("wider by 100") << QSize(1707, 1128);
    QTest::newRow("taller by 50") << QSize(1607, 1178);
    QTest::newRow("smaller") << QSize(1200, 900);
    QTest::newRow("minimum") << QSize(840, 620);
    QTest::newRow("back to form size") << QSize(1607, 1128);
}

void TestLargeResize::followsWindow()
{
    QFETCH(QSize, window);
    Ui::MainWindow *ui = w->form();
    w->resize(window);
    checkResized(w, ui, base, window, viewPage, view);
    // A failed QCOMPARE inside checkResized returns only from that helper, so the test stops here
    // instead of adding more failures.
    if (QTest::currentTestFailed())
        return;
    // Pages without resize handling keep the large form's rectangles.
    QCOMPARE(ui->webView_gps->geometry(), QRect(310, 460, 1281, 611));
    QCOMPARE(ui->tabWidget_4->geometry(), QRect(10, 10, 1581, 1061));
}

PD_TEST_MAIN(TestLargeResize)
#include "test_large_resize.moc"
