#include "testmain.h"
#include "dialoganswers.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QWebView>

namespace {

// Sizes the form gives before any resize.
const QSize formWindow(851, 620);
const QSize formTabMain(851, 621);
const QSize formInfoTab(661, 601);
const QSize formInfoTree(171, 601);
const QSize formCarTab(701, 581);
const int ccdLeft = 130;
const int camLeft = 140;

} // namespace

class TestResize : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void shownAtFormSize();
    void followsWindow_data();
    void followsWindow();
    void squeezedViewFoundAgain();

private:
    void checkLayout(const QSize &window);

    DialogAnswers *answers = nullptr;
    MainWindow *w = nullptr;
    QWidget *viewPage = nullptr;
    QWebView *view = nullptr;
    QWidget *offsetPage = nullptr;
    QWidget *offsetChild = nullptr;
};

void TestResize::initTestCase()
{
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    answers = new DialogAnswers;
    w = new MainWindow;
    Ui::MainWindow *ui = w->form();
    QCOMPARE(w->size(), formWindow);

    // Tutorial pages as the tutorial tab opens them: a plain page whose
    // child sits at (0, 0); and one whose child does not cover that point.
    viewPage = new QWidget;
    view = new QWebView(viewPage);
    view->setGeometry(0, 0, 50, 40);
    ui->info_tabWidget->addTab(viewPage, QStringLiteral("page"));
    offsetPage = new QWidget;
    offsetChild = new QWidget(offsetPage);
    offsetChild->setGeometry(5, 5, 30, 30);
    ui->info_tabWidget->addTab(offsetPage, QStringLiteral("other"));

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestResize::cleanupTestCase()
{
    delete w;
    delete answers;
}

void TestResize::checkLayout(const QSize &window)
{
    Ui::MainWindow *ui = w->form();
    const QSize d = window - formWindow;
    QTRY_COMPARE(w->size(), window);
    QTRY_COMPARE(ui->tabWidget_main->size(), formTabMain + d);
    QCOMPARE(ui->tabWidget_main->pos(), QPoint(0, 0));
    QCOMPARE(ui->info_tabWidget->size(), formInfoTab + d);
    QCOMPARE(ui->info_tabWidget->pos(), QPoint(180, 0));
    QCOMPARE(ui->info_treeWidget->geometry(), QRect(QPoint(0, 0), formInfoTree + QSize(0, d.height())));
    QCOMPARE(ui->car_tabWidget->geometry(), QRect(QPoint(140, 10), formCarTab + d));

    const int W = formCarTab.width() + d.width();
    const int H = formCarTab.height() + d.height();
    QCOMPARE(ui->car_ware_tab->width(), W - 6);
    const QRect r(0, 0, W - 11, H - 18);
    QCOMPARE(ui->car_layoutWidget->geometry(), r);
    QCOMPARE(ui->car_ccd_layoutWidget->geometry(), QRect(ccdLeft, 0, W - 9 - ccdLeft, H - 30));
    QCOMPARE(ui->car_cam_layoutWidget->geometry(), QRect(camLeft, 0, W - 9 - camLeft, H - 30));

    QCOMPARE(viewPage->geometry(), r);
    QCOMPARE(view->geometry(), r);
    QCOMPARE(offsetPage->geometry(), r);
    QCOMPARE(offsetChild->geometry(), QRect(5, 5, 30, 30));

    // Other pages keep the form's rectangles.
    QCOMPARE(ui->groupBox_13->geometry(), QRect(0, 10, 141, 211));
    QCOMPARE(ui->webView_gps->geometry(), QRect(150, 280, 671, 301));
    QCOMPARE(ui->tabWidget_4->geometry(), QRect(10, 10, 821, 571));
    QCOMPARE(ui->groupBox_12->geometry(), QRect(0, 10, 131, 221));
}

void TestResize::shownAtFormSize()
{
    // The first showing is a resize too: zero deltas, car layouts re-placed.
    checkLayout(formWindow);
}

void TestResize::followsWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("wider by 100") << QSize(951, 620);
    QTest::newRow("taller by 100") << QSize(851, 720);
    QTest::newRow("both") << QSize(1200, 900);
    QTest::newRow("minimum") << QSize(840, 620);
    QTest::newRow("odd size") << QSize(1001, 777);
    QTest::newRow("back to form size") << formWindow;
}

void TestResize::followsWindow()
{
    QFETCH(QSize, window);
    w->resize(window);
    checkLayout(window);
}

void TestResize::squeezedViewFoundAgain()
{
    // A view that lost all its size still sits at the page's origin.
    view->setGeometry(0, 0, 0, 0);
    w->resize(QSize(900, 650));
    checkLayout(QSize(900, 650));
}

PD_TEST_MAIN(TestResize)
#include "test_resize.moc"
