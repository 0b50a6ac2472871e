#include "testmain.h"
#include "dialoganswers.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QMainWindow>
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
    struct Base {
        QSize window, tabMain, infoTab, infoTree, carTab;
        QPoint carPos;
    } base;
    DialogAnswers *answers = nullptr;
    MainWindow *w = nullptr;
    QWidget *viewPage = nullptr;
    QWebView *view = nullptr;
};

void TestLargeResize::initTestCase()
{
    // Start sizes straight from a freshly built form.
    {
        QMainWindow host;
        Ui::MainWindow ui;
        ui.setupUi(&host);
        base.window = host.size();
        base.tabMain = ui.tabWidget_main->size();
        base.infoTab = ui.info_tabWidget->size();
        base.infoTree = ui.info_treeWidget->size();
        base.carTab = ui.car_tabWidget->size();
        base.carPos = ui.car_tabWidget->pos();
    }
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
    const QSize d = window - base.window;
    QTRY_COMPARE(w->size(), window);
    QTRY_COMPARE(ui->tabWidget_main->size(), base.tabMain + d);
    QCOMPARE(ui->info_tabWidget->geometry(), QRect(QPoint(380, 0), base.infoTab + d));
    QCOMPARE(ui->info_treeWidget->geometry(), QRect(QPoint(0, 0), base.infoTree + QSize(0, d.height())));
    // Pages without resize handling keep the large form's rectangles.
    QCOMPARE(ui->webView_gps->geometry(), QRect(310, 460, 1281, 611));
    QCOMPARE(ui->tabWidget_4->geometry(), QRect(10, 10, 1581, 1061));

    QCOMPARE(ui->car_tabWidget->geometry(), QRect(base.carPos, base.carTab + d));
    const int W = base.carTab.width() + d.width();
    const int H = base.carTab.height() + d.height();
    QCOMPARE(ui->car_ware_tab->width(), W - 6);
    const QRect r(0, 0, W - 11, H - 18);
    QCOMPARE(ui->car_layoutWidget->geometry(), r);
    QCOMPARE(ui->car_ccd_layoutWidget->geometry(), QRect(300, 0, W - 9 - 300, H - 30));
    QCOMPARE(ui->car_cam_layoutWidget->geometry(), QRect(230, 0, W - 9 - 230, H - 30));
    QCOMPARE(viewPage->geometry(), r);
    QCOMPARE(view->geometry(), r);
}

PD_TEST_MAIN(TestLargeResize)
#include "test_large_resize.moc"
