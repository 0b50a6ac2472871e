/*
 * Checks the large edition's main form, both as a BuiltForm (a window with its Ui::MainWindow) and
 * as two fully constructed MainWindows. One BuiltForm is made in initTestCase and shared by the
 * static checks. The table tests fill Qt Test rows in their _data slots and leave the comparison
 * to shared helpers such as checkPlaced, checkSizeLimits and checkTextProperty, which read the
 * current row. startupBindsEverySlot and sendBoxesWrapAnywhere instead build a real MainWindow,
 * with the update URLs pointed at the loopback address and a DialogAnswers in scope.
 */
#include "testmain.h"
#include "../probedesk/formtables.h"
#include "dialoganswers.h"
#include "edition.h"
#include "mainwindow.h"
#include "messagecatcher.h"
#include "net/ciplineedit.h"

#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QWebView>

class TestLargeForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { form = new BuiltForm; }
    void cleanupTestCase() { delete form; }

    void edition();
    void frame();
    void rectangles_data();
    void rectangles();
    void gpsStructure();
    void netStructureAsStandard();
    void sizeLimits_data();
    void sizeLimits();
    void textsAsStandard_data();
    void textsAsStandard();
    void startupBindsEverySlot();
    void sendBoxesWrapAnywhere();

private:
    // Created in initTestCase and deleted in cleanupTestCase; the tests here that use the shared
    // form read it through this pointer.
    BuiltForm *form = nullptr;
};

void TestLargeForm::edition()
{
    // The two left edges are the same 300 and 230 that the resize test uses as base.ccdLeft and
    // base.camLeft.
    QCOMPARE(programTitle(Edition::program), QStringLiteral("probedesk_largeV1.1.9"));
    QCOMPARE(QString(Edition::updateListName), QStringLiteral("updatab.cfg"));
    QCOMPARE(Edition::ccdLayoutLeft, 300);
    QCOMPARE(Edition::camLayoutLeft, 230);
}

void TestLargeForm::frame()
{
    QMainWindow &w = form->window;
    Ui::MainWindow &ui = form->ui;
    QCOMPARE(w.size(), QSize(1607, 1128));
    // 840x620 is also the smallest size the resize test drives the window to.
    QCOMPARE(w.minimumSize(), QSize(840, 620));
    QCOMPARE(w.maximumSize(), QSize(9999, 9999));
    QCOMPARE(w.windowModality(), Qt::ApplicationModal);
    // Both the window and tabWidget_main must have an explicitly set font (WA_SetFont), so the tab
    // widget does not merely inherit it from the window.
    for (QWidget *x : {static_cast<QWidget *>(&w), static_cast<QWidget *>(ui.tabWidget_main)}) {
        const QFont f = x->font();
        QCOMPARE(f.family(), QStringLiteral("宋体"));
        QCOMPARE(f.pointSize(), 9);
        // In Qt 5 a weight of 50 is QFont::Normal.
        QCOMPARE(f.weight(), 50);
        QCOMPARE(f.style(), QFont::StyleNormal);
        QVERIFY(x->testAttribute(Qt::WA_SetFont));
    }
    QCOMPARE(w.styleSheet(), QStringLiteral("font: 9pt \"宋体\";"));
    // The 1601x1121 tab widget sits at the origin inside the 1607x1128 window.
    QCOMPARE(ui.tabWidget_main->geometry(), QRect(0, 0, 1601, 1121));
    QCOMPARE(ui.tabWidget_main->focusPolicy(), Qt::NoFocus);
    QVERIFY(ui.tabWidget_main->isMovable());
    QVERIFY(!ui.tabWidget_main->tabsClosable());
    QCOMPARE(ui.tabWidget_main->currentIndex(), 0);
    QVERIFY(ui.info_tabWidget->tabsClosable());
    // An index of -1 means info_tabWidget starts with no pages.
    QCOMPARE(ui.info_tabWidget->currentIndex(), -1);
    QCOMPARE(ui.info_treeWidget->headerItem()->text(0), QStringLiteral("资料分类"));
}

void TestLargeForm::rectangles_data()
{
    addPlacedColumns();
    // The lambda turns loose x, y, w, h into the QRect that addPlacedRow takes. Each row gives the
    // object name, class name, parent name and rectangle.
    auto row = [](const char *n, const char *c, const char *p, int x, int y, int w, int h) {
        addPlacedRow(n, c, p, QRect(x, y, w, h));
    };
    // The tree covers x 0 to 370 and the tabs start at 380, the same 380 the resize test uses as
    // base.infoLeft.
    row("info_treeWidget", "QTreeWidget", "tab_10", 0, 0, 371, 1071);
    row("info_tabWidget", "QTabWidget", "tab_10", 380, 0, 1211, 1071);

    row("groupBox_13", "QGroupBox", "gps_tab", 0, 10, 291, 371);
    row("gps_com", "QComboBox", "groupBox_13", 10, 31, 161, 41);
    row("gps_com_stacked", "QStackedWidget", "groupBox_13", 10, 74, 271, 291);
    row("layoutWidget_26", "QWidget", "page", 0, 10, 272, 281);
    row("layoutWidget21", "QWidget", "page_2", 1, 10, 262, 143);
    row("groupBox_14", "QGroupBox", "gps_tab", 310, 10, 1281, 441);
    row("layoutWidget22", "QWidget", "groupBox_14", 11, 30, 1261, 401);
    row("webView_gps", "QWebView", "gps_tab", 310, 460, 1281, 611);
    row("label_gps_seed_2", "QLabel", "gps_tab", 0, 380, 131, 16);
    row("layoutWidget23", "QWidget", "gps_tab", 10, 410, 272, 644);

    // The three network pages live in tabWidget_4, which fills net_tab apart from a 10-pixel
    // margin.
    row("tabWidget_4", "QTabWidget", "net_tab", 10, 10, 1581, 1061);
    row("groupBox_15", "QGroupBox", "tab_12", 0, 10, 281, 321);
    row("layoutWidget24", "QWidget", "groupBox_15", 10, 40, 262, 225);
    row("groupBox_8", "QGroupBox", "tab_12", 290, 460, 1281, 561);
    row("layoutWidget25", "QWidget", "groupBox_8", 10, 20, 1271, 541);
    row("groupBox_9", "QGroupBox", "tab_12", 290, 10, 1281, 441);
    row("txtDataServer", "QTextEdit", "groupBox_9", 10, 30, 1271, 401);
    row("groupBox_10", "QGroupBox", "tab_12", 0, 350, 281, 361);
    row("layoutWidget26", "QWidget", "groupBox_10", 10, 40, 257, 219);
    row("groupBox_16", "QGroupBox", "tab_13", 0, 10, 291, 271);
    row("layoutWidget27", "QWidget", "groupBox_16", 10, 40, 271, 171);
    row("groupBox_11", "QGroupBox", "tab_13", 300, 10, 1271, 491);
    row("txtDataClient", "QTextEdit", "groupBox_11", 10, 40, 1251, 441);
    row("groupBox_17", "QGroupBox", "tab_13", 300, 500, 1271, 521);
    row("layoutWidget28", "QWidget", "groupBox_17", 10, 40, 1261, 481);
    row("groupBox_18", "QGroupBox", "tab_13", 0, 340, 291, 411);
    row("layoutWidget29", "QWidget", "groupBox_18", 10, 40, 271, 251);
    row("groupBox_19", "QGroupBox", "tab_14", 0, 320, 291, 411);
    row("layoutWidget30", "QWidget", "groupBox_19", 10, 50, 257, 261);
    row("groupBox_20", "QGroupBox", "tab_14", 300, 10, 1271, 491);
    row("txtDataUdp", "QTextEdit", "groupBox_20", 10, 40, 1251, 441);
    row("groupBox_21", "QGroupBox", "tab_14", 300, 510, 1271, 511);
    row("layoutWidget31", "QWidget", "groupBox_21", 10, 40, 1251, 461);
    row("groupBox_22", "QGroupBox", "tab_14", 0, 10, 291, 271);
    row("layoutWidget32", "QWidget", "groupBox_22", 10, 40, 271, 211);
}

void TestLargeForm::rectangles()
{
    checkPlaced(&form->window);
}

void TestLargeForm::gpsStructure()
{
    Ui::MainWindow &ui = form->ui;
    QCOMPARE(childWidgetNames(ui.gps_tab),
             (QStringList{"groupBox_13", "groupBox_14", "webView_gps", "label_gps_seed_2", "layoutWidget23"}));
    QCOMPARE(childWidgetNames(ui.page_2), QStringList{"layoutWidget21"});
    QCOMPARE(ui.gps_tcp_server_link->parentWidget(), ui.layoutWidget21);

    // Each entry names a layout, the container whose top layout it must be, and its items in
    // order.
    struct Expect {
        const char *layout;
        const char *container; // empty: nested
        QStringList items;
    };
    const QList<Expect> table = {
        {"verticalLayout_66", "layoutWidget21", {"horizontalLayout_39", "horizontalLayout_40", "gps_tcp_server_link"}},
        {"horizontalLayout_39", "", {"gps_tcp_port_s_label", "gps_tcp_port_s"}},
        {"horizontalLayout_40", "", {"label_58", "gps_tcp_link_maxnum"}},
        {"verticalLayout_21", "layoutWidget22", {"recvEdit_gps", "horizontalLayout_49"}},
        {"verticalLayout_65", "layoutWidget23", {"verticalLayout_16", "verticalLayout_29"}},
        {"verticalLayout_16", "", {"horizontalLayout_44", "horizontalLayout_42", "label_longitude_2",
                                   "horizontalLayout_2", "label_latitude_2", "horizontalLayout_43",
                                   "horizontalLayout_45", "horizontalLayout_46", "horizontalLayout_47"}},
        {"verticalLayout_29", "", {"label_47", "label_gps_utc_data", "label_gps_utc_time", "label_48",
                                   "label_gps_utc8_data", "label_gps_utc8_time"}},
        {"verticalLayout_28", "layoutWidget_26", {"formLayout_3", "openCloseButton_gps"}},
    };
    // Every layout must exist, list its items in order, use spacing 6 and have zero margins. With
    // a container it must be that widget's own layout; with an empty container string it must sit
    // inside another layout.
    for (const Expect &e : table) {
        auto *l = form->get<QLayout>(e.layout);
        QVERIFY2(l, e.layout);
        QCOMPARE(itemNames(l), e.items);
        QCOMPARE(l->spacing(), 6);
        QCOMPARE(l->contentsMargins(), QMargins(0, 0, 0, 0));
        // *e.container is false only for an empty string.
        if (*e.container) {
            QCOMPARE(l->parentWidget()->objectName(), QString(e.container));
            QCOMPARE(l->parentWidget()->layout(), l);
        } else {
            QVERIFY2(qobject_cast<QLayout *>(l->parent()), e.layout);
        }
    }
    // The widgets of the position and time blocks live in the one container.
    for (QLabel *lab : {ui.label_gps_location, ui.label_gps_seed, ui.label_47, ui.label_gps_utc8_time})
        QCOMPARE(lab->parentWidget(), ui.layoutWidget23);
    // Entry 1 of gps_com is the TCP server choice, and the stack starts on page 0.
    QCOMPARE(ui.gps_com->itemText(1), QStringLiteral("TCP服务器"));
    QCOMPARE(ui.gps_com_stacked->currentIndex(), 0);
    QCOMPARE(ui.webView_gps->url(), QUrl(QStringLiteral("about:blank")));
}

void TestLargeForm::netStructureAsStandard()
{
    Ui::MainWindow &ui = form->ui;
    // Direct children of the three network pages, in creation order.
    QCOMPARE(childWidgetNames(ui.tab_12), (QStringList{"groupBox_15", "groupBox_8", "groupBox_9", "groupBox_10"}));
    QCOMPARE(childWidgetNames(ui.tab_13), (QStringList{"groupBox_16", "groupBox_11", "groupBox_17", "groupBox_18"}));
    QCOMPARE(childWidgetNames(ui.tab_14), (QStringList{"groupBox_19", "groupBox_20", "groupBox_21", "groupBox_22"}));
    QCOMPARE(itemNames(ui.horizontalLayout_4),
             (QStringList{"label_65", "udp_ip_d", "udp_port_d", "label_24", "udp_send_obj", "<spacer>", "udp_send"}));
    QCOMPARE(itemNames(ui.verticalLayout_26), (QStringList{"label_60", "tcp_ip_c", "horizontalLayout_55"}));
    QCOMPARE(ui.tcp_ip_s->parentWidget(), ui.layoutWidget24);
    QCOMPARE(ui.udp_ip_d->parentWidget(), ui.layoutWidget31);
    QCOMPARE(ui.tabWidget_4->tabShape(), QTabWidget::Triangular);
    QCOMPARE(ui.tabWidget_4->count(), 3);
    QCOMPARE(ui.tcp_link_maxnum->value(), 10);
    QCOMPARE(ui.udp_port_d->value(), 6000);
}

void TestLargeForm::sizeLimits_data()
{
    QTest::addColumn<QSize>("min");
    QTest::addColumn<QSize>("max");

    // 16777215 is QWIDGETSIZE_MAX, so any side with that value is unbounded. Each row is named
    // after the object whose minimum and maximum sizes follow.
    QTest::newRow("tcp_ip_s") << QSize(0, 35) << QSize(16777215, 40);
    QTest::newRow("tcp_ip_c") << QSize(0, 21) << QSize(16777215, 40);
    QTest::newRow("udp_ip_c") << QSize(121, 60) << QSize(100000, 100000);
    QTest::newRow("udp_ip_d") << QSize(300, 21) << QSize(1000, 40);
    QTest::newRow("udp_port_c") << QSize(120, 50) << QSize(9999, 9999);
    QTest::newRow("udp_port_d") << QSize(150, 40) << QSize(1000, 1000);
    QTest::newRow("udp_send_obj") << QSize(300, 0) << QSize(16777215, 16777215);
    QTest::newRow("cboxClient") << QSize(400, 0) << QSize(400, 16777215);
    QTest::newRow("label_50") << QSize(0, 0) << QSize(70, 16777215);
    QTest::newRow("label_51") << QSize(0, 0) << QSize(80, 16777215);
}

void TestLargeForm::sizeLimits()
{
    checkSizeLimits(&form->window);
}

void TestLargeForm::textsAsStandard_data()
{
    addTextPropertyColumns();
    // Each row gives the object name, the property name and the expected text.
    const auto row = addTextPropertyRow;
    row("groupBox_13", "title", "通信配置");
    row("gps_tcp_server_link", "text", "监听");
    row("label_58", "text", "最大连接数:");
    row("gps_tcp_link_maxnum", "toolTip", "目前仅支持连接1个客户端");
    row("label_53", "text", "地面速度：");
    row("label_48", "text", "北京时间:(UTC+8)");
    row("label_gps_utc8_time", "text", "未知");
    row("label_63", "text", "本地IP地址");
    row("udp_link", "text", "打开");
    row("tcp_server_link", "text", "连接");
    row("ckHexReceiveUdp", "text", "16进制接收显示");
    row("udp_ip_c", "toolTip",
        "仅供参考的本机IP地址。若使用路由器，则此IP为本机内网IP。UDP模式不需要预先连接，因此此处无需设置IP地址。");
}

void TestLargeForm::textsAsStandard()
{
    checkTextProperty(&form->window);
}

void TestLargeForm::startupBindsEverySlot()
{
    // Set before the window is built so the variables are in place during construction.
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    DialogAnswers answers;
    MessageCatcher caught;
    {
        MainWindow w;
        QCOMPARE(w.size(), QSize(1607, 1128));
    }
    // QMetaObject::connectSlotsByName names itself in its warnings when an on_... slot finds no
    // matching object or signal. Any such message fails the test and is printed.
    for (const QString &m : qAsConst(caught.messages))
        QVERIFY2(!m.contains(QLatin1String("connectSlotsByName")), qPrintable(m));
}

// The send boxes take long payloads without blanks as in the standard form.
void TestLargeForm::sendBoxesWrapAnywhere()
{
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    DialogAnswers answers;
    MainWindow w;
    // Each box must exist as a QPlainTextEdit and wrap at any character, not only at blanks.
    for (const char *name : {"uart_sendEdit", "gsm_sendEdit", "gsm_GPRStext", "gsm_smstextEdit",
                             "tcp_server_textEdit", "tcp_client_textEdit", "udp_textEdit"}) {
        auto *box = w.findChild<QPlainTextEdit *>(QLatin1String(name));
        QVERIFY2(box, name);
        QCOMPARE(box->wordWrapMode(), QTextOption::WrapAnywhere);
    }
}

PD_TEST_MAIN(TestLargeForm)
#include "test_large_form.moc"
