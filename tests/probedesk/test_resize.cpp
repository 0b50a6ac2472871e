#include "testmain.h"
#include "dialoganswers.h"
#include "formtables.h"
#include "mainwindow.h"

#include <QWebView>

namespace {

// Sizes the form gives before any resize, and the fixed left edges.
const FormBase base = {QSize(851, 620), QSize(851, 621), QSize(661, 601), QSize(171, 601),
                       QSize(701, 581), QPoint(140, 10), 180, 130, 140};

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
    QCOMPARE(w->size(), base.window);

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
    checkResized(w, ui, base, window, viewPage, view);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui->tabWidget_main->pos(), QPoint(0, 0));
    QCOMPARE(offsetPage->geometry(), resizedPageRect(base, window));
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
    checkLayout(base.window);
}

void TestResize::followsWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("wider by 100") << QSize(951, 620);
    QTest::newRow("taller by 100") << QSize(851, 720);
    QTest::newRow("both") << QSize(1200, 900);
    QTest::newRow("minimum") << QSize(840, 620);
    QTest::newRow("odd size") << QSize(1001, 777);
    QTest::newRow("back to form size") << base.window;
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
