/*
 * Checks the fixed shell of the main window: the program title for Edition::program, the six main
 * pages with their object names and captions in form order, and the tab bar's focus, move and
 * close flags. It also checks the empty, closable info tab widget and the window's start and
 * minimum sizes.
 */
#include "testmain.h"
#include "dialoganswers.h"
#include "edition.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

class TestShell : public QObject
{
    Q_OBJECT
private slots:
    void titleAndPages();
};

void TestShell::titleAndPages()
{
    DialogAnswers answers;
    QCOMPARE(programTitle(Edition::program), QStringLiteral("probedeskV1.1.9"));
    MainWindow w;
    Ui::MainWindow *ui = w.form();
    const QStringList names = {"uart_tab", "car_tab", "gsm_tab", "gps_tab", "net_tab", "tab_10"};
    const QStringList texts = {"串口调试助手", "智能车助手", "GSM调试助手",
                               "GPS定位系统", "网络调试助手", "智能车制作教程"};
    QCOMPARE(ui->tabWidget_main->count(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(ui->tabWidget_main->widget(i)->objectName(), names[i]);
        QCOMPARE(ui->tabWidget_main->tabText(i), texts[i]);
    }
    QCOMPARE(ui->tabWidget_main->currentIndex(), 0);
    // Main tabs take no focus, can be moved and cannot be closed, while info tabs can be closed.
    QCOMPARE(ui->tabWidget_main->focusPolicy(), Qt::NoFocus);
    QVERIFY(ui->tabWidget_main->isMovable());
    QVERIFY(!ui->tabWidget_main->tabsClosable());
    QVERIFY(ui->info_tabWidget->tabsClosable());
    QCOMPARE(ui->info_tabWidget->count(), 0);
    QCOMPARE(w.size(), QSize(851, 620));
    QCOMPARE(w.minimumSize(), QSize(840, 620));
    // The main tab widget sits at the origin and is one pixel taller than the 620-pixel window.
    QCOMPARE(ui->tabWidget_main->geometry(), QRect(0, 0, 851, 621));
    QCOMPARE(ui->info_treeWidget->headerItem()->text(0), QStringLiteral("资料分类"));
}

PD_TEST_MAIN(TestShell)
#include "test_shell.moc"
