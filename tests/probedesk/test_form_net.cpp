/*
 * Checks the network page of the main window's generated form. It covers widget placement,
 * layouts, checkbox and button columns, texts, object names, sub-page order, address and port
 * fields, size limits and initial contents, and it checks that a real MainWindow starts up without
 * slot-binding warnings. One BuiltForm is created for the whole run and shared by every test. The
 * data functions do more than feed their tests: each also adds the names it lists to
 * expectedNames. namesUniqueAndComplete relies on that set, so it gives a full result only after
 * the widget, layout and option tables have run in declaration order.
 */
#include "testmain.h"
#include "dialoganswers.h"
#include "formtables.h"
#include "mainwindow.h"
#include "messagecatcher.h"
#include "net/ciplineedit.h"

#include <QSpinBox>

// Qt Test runs these private slots in declaration order, and each xxx_data slot runs right before
// its xxx test.
class TestFormNet : public QObject
{
    Q_OBJECT
private slots:
    // Built once and reused by every test, so a test that changes the form, such as sizeLimits
    // showing the window, must put it back.
    void initTestCase() { form = new BuiltForm; }
    void cleanupTestCase() { delete form; }

    void widgets_data();
    void widgets();
    void layouts_data();
    void layouts();
    void options_data();
    void options();
    void texts_data();
    void texts();
    void namesUniqueAndComplete();
    void subPages();
    void addressFields_data();
    void addressFields();
    void spinBoxes_data();
    void spinBoxes();
    void sizeLimits();
    void initialState();
    void startupBindsEverySlot();

private:
    // Owned here, created in initTestCase and deleted in cleanupTestCase.
    BuiltForm *form = nullptr;
    // Filled as a side effect of widgets_data, layouts_data and options_data, then read by
    // namesUniqueAndComplete.
    QSet<QString> expectedNames;
};

// One row per placed widget: object name, class name, parent name and expected geometry. Each name
// also goes into expectedNames.
void TestFormNet::widgets_data()
{
    addPlacedColumns();
    // A null rect, passed for widgets that sit inside a layout widget, where the layout decides
    // the position rather than a fixed geometry.
    const QRect none;
    auto row = [&](const char *n, const char *c, const char *p, QRect r) {
        addPlacedRow(n, c, p, r);
        expectedNames << n;
    };
    // The sub-tab widget sits on net_tab, and the three sub-pages tab_12, tab_13 and tab_14 follow
    // as TCP server, TCP client and UDP.
    row("tabWidget_4", "QTabWidget", "net_tab", QRect(10, 10, 821, 571));
    // TCP server
    row("groupBox_15", "QGroupBox", "tab_12", QRect(0, 10, 150, 160));
    row("layoutWidget24", "QWidget", "groupBox_15", QRect(10, 20, 131, 128));
    row("groupBox_8", "QGroupBox", "tab_12", QRect(160, 330, 621, 201));
    row("layoutWidget25", "QWidget", "groupBox_8", QRect(10, 20, 601, 171));
    row("groupBox_9", "QGroupBox", "tab_12", QRect(160, 10, 621, 311));
    row("txtDataServer", "QTextEdit", "groupBox_9", QRect(10, 20, 601, 281));
    row("groupBox_10", "QGroupBox", "tab_12", QRect(0, 180, 150, 150));
    row("layoutWidget26", "QWidget", "groupBox_10", QRect(10, 20, 131, 120));
    row("label_55", "QLabel", "layoutWidget24", none);
    row("tcp_ip_s", "CIPLineEdit", "layoutWidget24", none);
    row("label_56", "QLabel", "layoutWidget24", none);
    row("tcp_port_s", "QSpinBox", "layoutWidget24", none);
    row("label_57", "QLabel", "layoutWidget24", none);
    row("tcp_link_maxnum", "QSpinBox", "layoutWidget24", none);
    row("tcp_server_link", "QPushButton", "layoutWidget24", none);
    row("tcp_server_textEdit", "QPlainTextEdit", "layoutWidget25", none);
    row("label_23", "QLabel", "layoutWidget25", none);
    row("cboxClient", "QComboBox", "layoutWidget25", none);
    row("tcp_server_send", "QPushButton", "layoutWidget25", none);
    // TCP client
    row("groupBox_16", "QGroupBox", "tab_13", QRect(0, 10, 150, 131));
    row("layoutWidget27", "QWidget", "groupBox_16", QRect(10, 20, 131, 100));
    row("groupBox_11", "QGroupBox", "tab_13", QRect(160, 10, 641, 311));
    row("txtDataClient", "QTextEdit", "groupBox_11", QRect(10, 20, 621, 281));
    row("groupBox_17", "QGroupBox", "tab_13", QRect(160, 330, 641, 211));
    row("layoutWidget28", "QWidget", "groupBox_17", QRect(10, 20, 621, 181));
    row("groupBox_18", "QGroupBox", "tab_13", QRect(0, 150, 151, 151));
    row("layoutWidget29", "QWidget", "groupBox_18", QRect(10, 20, 131, 120));
    row("label_60", "QLabel", "layoutWidget27", none);
    row("tcp_ip_c", "CIPLineEdit", "layoutWidget27", none);
    row("label_61", "QLabel", "layoutWidget27", none);
    row("tcp_port_c", "QSpinBox", "layoutWidget27", none);
    row("tcp_client_link", "QPushButton", "layoutWidget27", none);
    row("tcp_client_textEdit", "QPlainTextEdit", "layoutWidget28", none);
    row("tcp_client_send", "QPushButton", "layoutWidget28", none);
    // UDP
    row("groupBox_19", "QGroupBox", "tab_14", QRect(0, 150, 151, 301));
    row("layoutWidget30", "QWidget", "groupBox_19", QRect(10, 20, 131, 120));
    row("groupBox_20", "QGroupBox", "tab_14", QRect(160, 10, 621, 311));
    row("txtDataUdp", "QTextEdit", "groupBox_20", QRect(10, 20, 601, 281));
    row("groupBox_21", "QGroupBox", "tab_14", QRect(160, 330, 621, 201));
    row("layoutWidget31", "QWidget", "groupBox_21", QRect(10, 20, 601, 171));
    row("groupBox_22", "QGroupBox", "tab_14", QRect(0, 10, 150, 131));
    row("layoutWidget32", "QWidget", "groupBox_22", QRect(10, 20, 131, 102));
    row("udp_textEdit", "QPlainTextEdit", "layoutWidget31", none);
    row("label_65", "QLabel", "layoutWidget31", none);
    row("udp_ip_d", "CIPLineEdit", "layoutWidget31", none);
    row("udp_port_d", "QSpinBox", "layoutWidget31", none);
    row("label_24", "QLabel", "layoutWidget31", none);
    row("udp_send_obj", "QComboBox", "layoutWidget31", none);
    row("udp_send", "QPushButton", "layoutWidget31", none);
    row("label_63", "QLabel", "layoutWidget32", none);
    row("udp_ip_c", "CIPLineEdit", "layoutWidget32", none);
    row("label_64", "QLabel", "layoutWidget32", none);
    row("udp_port_c", "QSpinBox", "layoutWidget32", none);
    row("udp_link", "QPushButton", "layoutWidget32", none);
}

void TestFormNet::widgets()
{
    checkPlaced(&form->window);
}

// Each row names a layout, its class, the widget that owns it and its items in order. An empty
// container means the layout is nested inside another layout instead of being set on a widget.
void TestFormNet::layouts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QStringList>("items");

    auto row = [&](const char *n, const char *c, const char *w, QStringList items) {
        QTest::newRow(n) << QString(n) << QString(c) << QString(w) << items;
        expectedNames << n;
    };
    const char *V = "QVBoxLayout";
    const char *H = "QHBoxLayout";
    row("verticalLayout_23", V, "layoutWidget24",
        {"verticalLayout_22", "horizontalLayout_52", "horizontalLayout_53", "tcp_server_link"});
    row("verticalLayout_22", V, "", {"label_55", "tcp_ip_s"});
    row("horizontalLayout_52", H, "", {"label_56", "tcp_port_s"});
    row("horizontalLayout_53", H, "", {"label_57", "tcp_link_maxnum"});
    row("verticalLayout_25", V, "layoutWidget25", {"tcp_server_textEdit", "horizontalLayout_54"});
    // "<spacer>" stands for a spacer item in the item list, here between the client picker and the
    // send button.
    row("horizontalLayout_54", H, "", {"horizontalLayout_3", "<spacer>", "tcp_server_send"});
    row("horizontalLayout_3", H, "", {"label_23", "cboxClient"});

    row("verticalLayout_27", V, "layoutWidget27", {"verticalLayout_26", "tcp_client_link"});
    row("verticalLayout_26", V, "", {"label_60", "tcp_ip_c", "horizontalLayout_55"});
    row("horizontalLayout_55", H, "", {"label_61", "tcp_port_c"});
    row("verticalLayout_31", V, "layoutWidget28", {"tcp_client_textEdit", "horizontalLayout_56"});
    row("horizontalLayout_56", H, "", {"<spacer>", "tcp_client_send"});

    row("verticalLayout_17", V, "layoutWidget31", {"udp_textEdit", "horizontalLayout_4"});
    // The UDP send row keeps the target address, port, object picker, a spacer and the send button
    // on one horizontal line.
    row("horizontalLayout_4", H, "",
        {"label_65", "udp_ip_d", "udp_port_d", "label_24", "udp_send_obj", "<spacer>", "udp_send"});
    row("verticalLayout_33", V, "layoutWidget32", {"verticalLayout_32", "horizontalLayout_57", "udp_link"});
    row("verticalLayout_32", V, "", {"label_63", "udp_ip_c"});
    row("horizontalLayout_57", H, "", {"label_64", "udp_port_c"});
}

void TestFormNet::layouts()
{
    checkNamedLayoutRow(&form->window);
}

// The three helper columns share the same five-item shape, so a single row per page gives the
// container, its vertical layout and the item names. All of these names are added to
// expectedNames.
void TestFormNet::options_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("items");

    auto row = [&](const char *c, const char *l, QStringList items) {
        QTest::newRow(c) << QString(c) << QString(l) << items;
        expectedNames << c << l;
        for (const QString &i : items)
            expectedNames << i;
    };
    row("layoutWidget26", "verticalLayout_24",
        {"ckHexReceiveServer", "ckHexSendServer", "server_send_clean", "tcp_server_rx_clean",
         "tcp_server_tx_clean"});
    row("layoutWidget29", "verticalLayout_30",
        {"ckHexReceiveClient", "ckHexSendClient", "client_send_clean", "tcp_client_rx_clean",
         "tcp_client_tx_clean"});
    row("layoutWidget30", "verticalLayout_35",
        {"ckHexReceiveUdp", "ckHexSendUdp", "udp_send_clean", "udp_rx_clean", "udp_tx_clean"});
}

void TestFormNet::options()
{
    QFETCH(QString, container);
    QFETCH(QString, layout);
    QFETCH(QStringList, items);

    // The container is looked up by name, and its layout must be a QVBoxLayout with the named
    // object name, spacing 6 and zero margins.
    QWidget *box = form->get<QWidget>(container);
    QVERIFY(box);
    auto *l = qobject_cast<QVBoxLayout *>(box->layout());
    QVERIFY(l);
    QCOMPARE(l->objectName(), layout);
    QCOMPARE(l->spacing(), 6);
    QCOMPARE(l->contentsMargins(), QMargins(0, 0, 0, 0));
    // Comparing the item names first guarantees that l has exactly the five items the loop below
    // indexes.
    QCOMPARE(itemNames(l), items);
    const QStringList texts = {"16进制接收显示", "16进制发送", "发送完自动清空", "清除接收区", "清除发送区"};
    for (int i = 0; i < 5; ++i) {
        QWidget *w = l->itemAt(i)->widget();
        // Positions 0 to 2 must be unchecked QCheckBoxes and positions 3 and 4 QPushButtons, with
        // the texts matched position by position.
        QCOMPARE(QString(w->metaObject()->className()), i < 3 ? QString("QCheckBox") : QString("QPushButton"));
        QCOMPARE(w->property("text").toString(), texts[i]);
        if (i < 3)
            QVERIFY(!w->property("checked").toBool());
    }
}

void TestFormNet::texts_data()
{
    addTextPropertyColumns();
    const auto row = addTextPropertyRow;
    // The host-address tooltip is shared. udp_ip_c expects it followed by one more sentence, while
    // tcp_ip_c and udp_ip_d expect no tooltip.
    const QString tipS = QStringLiteral("仅供参考的本机IP地址。若使用路由器，则此IP为本机内网IP。");
    // Each sub-page has one group of each kind, so each title is checked on three group boxes, one
    // per page.
    for (const char *g : {"groupBox_15", "groupBox_16", "groupBox_22"})
        row(g, "title", "网络配置");
    for (const char *g : {"groupBox_10", "groupBox_18", "groupBox_19"})
        row(g, "title", "网络辅助");
    for (const char *g : {"groupBox_9", "groupBox_11", "groupBox_20"})
        row(g, "title", "消息区");
    for (const char *g : {"groupBox_8", "groupBox_17", "groupBox_21"})
        row(g, "title", "发送区");
    row("label_55", "text", "本机IP地址:");
    row("label_56", "text", "端口:");
    row("label_57", "text", "最大连接数:");
    row("tcp_server_link", "text", "连接");
    row("label_23", "text", "连接对象:");
    row("tcp_server_send", "text", "发送");
    row("label_60", "text", "服务器IP地址:");
    row("label_61", "text", "端口:");
    row("tcp_client_link", "text", "连接");
    row("tcp_client_send", "text", "发送");
    row("label_63", "text", "本地IP地址");
    row("label_64", "text", "端口:");
    row("udp_link", "text", "打开");
    row("label_65", "text", "目标IP:端口");
    row("label_24", "text", "选择对象:");
    row("udp_send", "text", "发送");
    row("tcp_ip_s", "toolTip", tipS);
    row("tcp_ip_c", "toolTip", QString());
    row("udp_ip_d", "toolTip", QString());
    row("udp_ip_c", "toolTip", tipS + QStringLiteral("UDP模式不需要预先连接，因此此处无需设置IP地址。"));
}

void TestFormNet::texts()
{
    checkTextProperty(&form->window);
}

void TestFormNet::namesUniqueAndComplete()
{
    // The sub-pages are not listed in any data table, so they are added here before the
    // comparison.
    expectedNames << "tab_12" << "tab_13" << "tab_14";
    // Run by itself, this test would see only the three page names. The size check catches that
    // instead of reporting every form name as unexpected.
    QVERIFY2(expectedNames.size() > 90, "run together with the widget and layout tables");
    QStringList found;
    // Every named QObject under net_tab is collected, including layouts, not only widgets.
    for (QObject *o : form->ui.net_tab->findChildren<QObject *>()) {
        const QString n = o->objectName();
        // Qt's internals (tab-bar scroll buttons, viewports, ...) and the address
        // editors' own fields are not part of the form.
        if (n.isEmpty() || n.startsWith(QLatin1String("qt_")) || qobject_cast<QTabBar *>(o->parent())
            || qobject_cast<CIPLineEdit *>(o->parent()))
            continue;
        found << n;
    }
    // found is compared against expectedNames, so a name present in one set but not the other is
    // reported.
    checkNameSet(&form->window, found, expectedNames);
}

void TestFormNet::subPages()
{
    Ui::MainWindow &ui = form->ui;
    QTabWidget *tw = ui.tabWidget_4;
    // The pages are matched by pointer as well as by tab text, so reordering the sub-pages in the
    // form fails here.
    QCOMPARE(tw->count(), 3);
    const QList<QWidget *> pages = {ui.tab_12, ui.tab_13, ui.tab_14};
    const QStringList titles = {"TCP服务器", "TCP客户端", "UDP"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tw->widget(i), pages[i]);
        QCOMPARE(tw->tabText(i), titles[i]);
    }
    QCOMPARE(tw->currentIndex(), 0);
    QCOMPARE(tw->contextMenuPolicy(), Qt::DefaultContextMenu);
    QCOMPARE(tw->tabPosition(), QTabWidget::North);
    QCOMPARE(tw->tabShape(), QTabWidget::Triangular);
    // The network page must stay at index 4 of the main tab widget.
    QCOMPARE(ui.tabWidget_main->indexOf(ui.net_tab), 4);
    QCOMPARE(ui.tabWidget_main->tabText(4), QStringLiteral("网络调试助手"));

    // Creation (stacking) order of the four groups on each sub-page.
    QCOMPARE(childWidgetNames(ui.tab_12), (QStringList{"groupBox_15", "groupBox_8", "groupBox_9", "groupBox_10"}));
    QCOMPARE(childWidgetNames(ui.tab_13), (QStringList{"groupBox_16", "groupBox_11", "groupBox_17", "groupBox_18"}));
    QCOMPARE(childWidgetNames(ui.tab_14), (QStringList{"groupBox_19", "groupBox_20", "groupBox_21", "groupBox_22"}));
}

// 16777215 is Qt's QWIDGETSIZE_MAX, meaning no width limit. The two UDP fields differ: udp_ip_d is
// fixed at 121 wide, while udp_ip_c has a minimum of 121 and a maximum width of 100000.
void TestFormNet::addressFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("minSize");
    QTest::addColumn<QSize>("maxSize");

    QTest::newRow("tcp_ip_s") << "tcp_ip_s" << QSize(0, 21) << QSize(16777215, 40);
    QTest::newRow("tcp_ip_c") << "tcp_ip_c" << QSize(0, 21) << QSize(16777215, 40);
    QTest::newRow("udp_ip_d") << "udp_ip_d" << QSize(121, 21) << QSize(121, 40);
    QTest::newRow("udp_ip_c") << "udp_ip_c" << QSize(121, 21) << QSize(100000, 40);
}

void TestFormNet::addressFields()
{
    QFETCH(QString, name);
    QFETCH(QSize, minSize);
    QFETCH(QSize, maxSize);
    // The lookup is typed, so a field that is not a CIPLineEdit gives null and fails the QVERIFY.
    auto *e = form->get<CIPLineEdit>(name);
    QVERIFY(e);
    QCOMPARE(e->minimumSize(), minSize);
    QCOMPARE(e->maximumSize(), maxSize);
    QCOMPARE(e->frameShape(), QFrame::Box);
    QCOMPARE(e->frameShadow(), QFrame::Raised);
    // Every address field starts with the same placeholder address text.
    QCOMPARE(e->text(), QStringLiteral("1.1.1.1"));
}

void TestFormNet::spinBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");

    // Port fields allow 1 to 65535 and start at 6000. The connection limit allows 0 to 99 and
    // starts at 10.
    QTest::newRow("tcp_port_s") << "tcp_port_s" << 1 << 65535 << 6000;
    QTest::newRow("tcp_link_maxnum") << "tcp_link_maxnum" << 0 << 99 << 10;
    QTest::newRow("tcp_port_c") << "tcp_port_c" << 1 << 65535 << 6000;
    QTest::newRow("udp_port_d") << "udp_port_d" << 1 << 65535 << 6000;
    QTest::newRow("udp_port_c") << "udp_port_c" << 1 << 65535 << 6000;
}

void TestFormNet::spinBoxes()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    auto *s = form->get<QSpinBox>(name);
    QVERIFY(s);
    QCOMPARE(s->minimum(), minimum);
    QCOMPARE(s->maximum(), maximum);
    QCOMPARE(s->value(), value);
    // None of these spin boxes shows step arrows, so values are typed.
    QCOMPARE(s->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QVERIFY(s->isEnabled());
}

void TestFormNet::sizeLimits()
{
    Ui::MainWindow &ui = form->ui;
    // udp_port_d may grow from 40 to 60 wide, while udp_port_c is fixed at 60 by 22.
    QCOMPARE(ui.udp_port_d->minimumSize(), QSize(40, 22));
    QCOMPARE(ui.udp_port_d->maximumSize(), QSize(60, 22));
    QCOMPARE(ui.udp_port_c->minimumSize(), QSize(60, 22));
    QCOMPARE(ui.udp_port_c->maximumSize(), QSize(60, 22));
    QCOMPARE(ui.udp_send_obj->minimumSize(), QSize(150, 0));
    QCOMPARE(ui.cboxClient->minimumSize(), QSize(400, 0));
    QCOMPARE(ui.cboxClient->maximumSize(), QSize(400, 16777215));
    const QSizePolicy p = ui.cboxClient->sizePolicy();
    QCOMPARE(p.horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(p.verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(p.horizontalStretch(), 1);
    QCOMPARE(p.verticalStretch(), 0);
    // Of the three send buttons, only the TCP server one has a width cap, at 75.
    QCOMPARE(ui.tcp_server_send->maximumSize(), QSize(75, 16777215));
    QCOMPARE(ui.tcp_client_send->maximumSize(), QSize(16777215, 16777215));
    QCOMPARE(ui.udp_send->maximumSize(), QSize(16777215, 16777215));

    // Laid out, the fixed widths hold whatever room the send row gets.
    form->window.show();
    for (int i = 0; i < 3; ++i) {
        ui.tabWidget_4->setCurrentIndex(i);
        QCoreApplication::processEvents();
    }
    // QTRY_COMPARE polls until the layout has settled. With min and max both 400, cboxClient must
    // end up exactly 400 wide whatever width the window gives.
    QTRY_COMPARE(ui.cboxClient->width(), 400);
    QTRY_COMPARE(ui.udp_ip_d->width(), 121);
    QCOMPARE(ui.udp_port_c->size(), QSize(60, 22));
    QCOMPARE(ui.udp_port_d->height(), 22);
    // udp_port_d has a range instead of a fixed width, so any final width from 40 to 60 passes.
    QVERIFY(ui.udp_port_d->width() >= 40 && ui.udp_port_d->width() <= 60);
    // The shared form is put back on the first sub-page and hidden, so later tests see it as it
    // was before.
    ui.tabWidget_4->setCurrentIndex(0);
    form->window.hide();
}

void TestFormNet::initialState()
{
    Ui::MainWindow &ui = form->ui;
    // Both target pickers start with no entries and accept no typed text.
    for (QComboBox *c : {ui.cboxClient, ui.udp_send_obj}) {
        QCOMPARE(c->count(), 0);
        QVERIFY(!c->isEditable());
    }
    // The QTextEdit message areas are read-only and empty. The QPlainTextEdit send areas below are
    // editable and empty.
    for (QTextEdit *t : {ui.txtDataServer, ui.txtDataClient, ui.txtDataUdp}) {
        QVERIFY(t->isReadOnly());
        QVERIFY(t->toPlainText().isEmpty());
    }
    for (QPlainTextEdit *t : {ui.tcp_server_textEdit, ui.tcp_client_textEdit, ui.udp_textEdit}) {
        QVERIFY(!t->isReadOnly());
        QVERIFY(t->toPlainText().isEmpty());
    }
}

void TestFormNet::startupBindsEverySlot()
{
    // Keep start-up downloads on this machine.
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    DialogAnswers answers;
    MessageCatcher caught;
    {
        // A real MainWindow is built in its own scope, so both construction and destruction finish
        // before the caught messages are scanned.
        MainWindow w;
        // The window opens on the TCP server sub-page.
        QCOMPARE(w.form()->tabWidget_4->currentIndex(), 0);
    }
    // Qt's QMetaObject::connectSlotsByName warns about an on_ slot with no matching signal, and
    // any such message fails the test and is shown as the failure text.
    for (const QString &m : qAsConst(caught.messages))
        QVERIFY2(!m.contains(QLatin1String("connectSlotsByName")), qPrintable(m));
}

PD_TEST_MAIN(TestFormNet)
#include "test_form_net.moc"
