/*
 * Checks that the GPS tab of the main window comes out of one BuiltForm as laid out: the class,
 * parent and geometry of each widget, the items of each named layout, the text and tool-tip
 * properties, and a set of starting values. The data functions feed rows to shared helpers from
 * formtables.h. widgets_data and layouts_data also collect every expected object name into
 * expectedNames. namesUniqueAndComplete relies on those two tables having run first, which
 * QtTest's declaration-order execution of the slots gives it. The single form is built in
 * initTestCase, read by every test and deleted in cleanupTestCase, so no test here may change it.
 */
#include "testmain.h"
#include "formtables.h"

#include <QSpinBox>
#include <QStackedWidget>
#include <QWebView>

// QtTest object whose slots run in declaration order, so the data tables that fill expectedNames
// run before namesUniqueAndComplete reads it.
class TestFormGps : public QObject
{
    Q_OBJECT
private slots:
    // One form for the whole class: widget construction happens once and every test reads the same
    // objects.
    void initTestCase() { form = new BuiltForm; }
    void cleanupTestCase() { delete form; }

    void widgets_data();
    void widgets();
    void layouts_data();
    void layouts();
    void texts_data();
    void texts();
    void namesUniqueAndComplete();
    void sourcePages();
    void spinBoxes();
    void initialState();
    void captionWidthsAndAlignment();

private:
    // Built in initTestCase and owned by this object until cleanupTestCase deletes it.
    BuiltForm *form = nullptr;
    // Filled as a side effect of widgets_data and layouts_data; once both have run it holds 55
    // widget names and 15 layout names.
    QSet<QString> expectedNames;
};

// Each row names one widget of the GPS tab with its class, parent and geometry; the lambda also
// records the name for the completeness check.
void TestFormGps::widgets_data()
{
    addPlacedColumns();
    // A default QRect is null; it is used for the pages of gps_com_stacked and for widgets held in
    // layouts, which get their geometry from their container rather than from a fixed rect.
    const QRect none;
    auto row = [&](const char *n, const char *c, const char *p, QRect r) {
        addPlacedRow(n, c, p, r);
        expectedNames << n;
    };
    row("groupBox_13", "QGroupBox", "gps_tab", QRect(0, 10, 141, 211));
    row("gps_com", "QComboBox", "groupBox_13", QRect(10, 20, 121, 20));
    row("gps_com_stacked", "QStackedWidget", "groupBox_13", QRect(10, 40, 131, 171));
    row("page", "QWidget", "gps_com_stacked", none);
    row("layoutWidget_26", "QWidget", "page", QRect(0, 10, 121, 157));
    row("page_2", "QWidget", "gps_com_stacked", none);
    row("gps_tcp_server_link", "QPushButton", "page_2", QRect(20, 60, 75, 23));
    row("layoutWidget19", "QWidget", "page_2", QRect(0, 10, 121, 22));
    row("layoutWidget20", "QWidget", "page_2", QRect(0, 30, 121, 22));
    row("groupBox_14", "QGroupBox", "gps_tab", QRect(150, 10, 671, 251));
    row("layoutWidget21", "QWidget", "groupBox_14", QRect(11, 15, 651, 231));
    row("webView_gps", "QWebView", "gps_tab", QRect(150, 280, 671, 301));
    row("label_gps_seed_2", "QLabel", "gps_tab", QRect(0, 380, 131, 16));
    row("layoutWidget22", "QWidget", "gps_tab", QRect(10, 240, 131, 191));
    row("layoutWidget23", "QWidget", "gps_tab", QRect(10, 450, 131, 106));

    // The five serial-setting captions and, below, their combo boxes all sit in layoutWidget_26 on
    // the first stacked page, where formLayout_3 pairs them up.
    for (const char *n : {"portBox_gps_label", "baudRateBox_gps_label", "dataBitsBox_gps_label",
                          "parityBox_gps_label", "stopBitsBox_gps_label"})
        row(n, "QLabel", "layoutWidget_26", none);
    for (const char *n : {"gps_portBox", "baudRateBox_gps", "dataBitsBox_gps", "parityBox_gps",
                          "stopBitsBox_gps"})
        row(n, "QComboBox", "layoutWidget_26", none);
    row("openCloseButton_gps", "QPushButton", "layoutWidget_26", none);
    row("gps_tcp_port_s_label", "QLabel", "layoutWidget19", none);
    row("gps_tcp_port_s", "QSpinBox", "layoutWidget19", none);
    row("label_58", "QLabel", "layoutWidget20", none);
    row("gps_tcp_link_maxnum", "QSpinBox", "layoutWidget20", none);
    row("recvEdit_gps", "QTextEdit", "layoutWidget21", none);
    row("checkBox_gps_re16", "QCheckBox", "layoutWidget21", none);
    row("gps_cleanButton", "QPushButton", "layoutWidget21", none);
    // Captions and value labels alternate here, as in the horizontal layouts of verticalLayout_16;
    // label_longitude_2 and label_latitude_2 are direct items of that vertical layout instead.
    for (const char *n : {"label_50", "label_gps_location", "label_45", "label_longitude",
                          "label_longitude_2", "label_46", "label_latitude", "label_latitude_2",
                          "label_49", "label_lgps_high", "label_51", "label_gps_num", "label_52",
                          "label_gps_num_view", "label_53", "label_gps_seed"})
        row(n, "QLabel", "layoutWidget22", none);
    // The UTC block: two captions, each followed by its date and time labels, all stacked in
    // verticalLayout_29.
    for (const char *n : {"label_47", "label_gps_utc_data", "label_gps_utc_time", "label_48",
                          "label_gps_utc8_data", "label_gps_utc8_time"})
        row(n, "QLabel", "layoutWidget23", none);
}

void TestFormGps::widgets()
{
    checkPlaced(&form->window);
}

// Each row gives a layout, its class, the widget it is set on and its items in order; a nested
// layout appears both as an item of its parent and as a row of its own.
void TestFormGps::layouts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("container"); // empty: nested in another layout
    QTest::addColumn<QStringList>("items");

    auto row = [&](const char *n, const char *c, const char *w, QStringList items) {
        QTest::newRow(n) << QString(n) << QString(c) << QString(w) << items;
        expectedNames << n;
    };
    row("verticalLayout_28", "QVBoxLayout", "layoutWidget_26", {"formLayout_3", "openCloseButton_gps"});
    // Each entry joins a QLabel and a QComboBox from the widget table with a bar, one entry per
    // form row, from port down to stop bits.
    row("formLayout_3", "QFormLayout", "",
        {"portBox_gps_label|gps_portBox", "baudRateBox_gps_label|baudRateBox_gps",
         "dataBitsBox_gps_label|dataBitsBox_gps", "parityBox_gps_label|parityBox_gps",
         "stopBitsBox_gps_label|stopBitsBox_gps"});
    row("horizontalLayout_39", "QHBoxLayout", "layoutWidget19", {"gps_tcp_port_s_label", "gps_tcp_port_s"});
    row("horizontalLayout_40", "QHBoxLayout", "layoutWidget20", {"label_58", "gps_tcp_link_maxnum"});
    row("verticalLayout_21", "QVBoxLayout", "layoutWidget21", {"recvEdit_gps", "horizontalLayout_49"});
    // The leading "<spacer>" entry marks a non-widget item placed before the check box and the
    // clean button.
    row("horizontalLayout_49", "QHBoxLayout", "", {"<spacer>", "checkBox_gps_re16", "gps_cleanButton"});
    // Top-to-bottom order of the live-data block; the two _2 labels sit between the horizontal
    // pairs as direct items.
    row("verticalLayout_16", "QVBoxLayout", "layoutWidget22",
        {"horizontalLayout_44", "horizontalLayout_42", "label_longitude_2", "horizontalLayout_2",
         "label_latitude_2", "horizontalLayout_43", "horizontalLayout_45", "horizontalLayout_46",
         "horizontalLayout_47"});
    row("horizontalLayout_44", "QHBoxLayout", "", {"label_50", "label_gps_location"});
    row("horizontalLayout_42", "QHBoxLayout", "", {"label_45", "label_longitude"});
    row("horizontalLayout_2", "QHBoxLayout", "", {"label_46", "label_latitude"});
    row("horizontalLayout_43", "QHBoxLayout", "", {"label_49", "label_lgps_high"});
    row("horizontalLayout_45", "QHBoxLayout", "", {"label_51", "label_gps_num"});
    row("horizontalLayout_46", "QHBoxLayout", "", {"label_52", "label_gps_num_view"});
    row("horizontalLayout_47", "QHBoxLayout", "", {"label_53", "label_gps_seed"});
    row("verticalLayout_29", "QVBoxLayout", "layoutWidget23",
        {"label_47", "label_gps_utc_data", "label_gps_utc_time", "label_48", "label_gps_utc8_data",
         "label_gps_utc8_time"});
}

void TestFormGps::layouts()
{
    checkNamedLayoutRow(&form->window);
}

// Expected title, text or toolTip values per object; an object can have one row per property, as
// label_48 and the longitude and latitude labels do.
void TestFormGps::texts_data()
{
    addTextPropertyColumns();
    const auto row = addTextPropertyRow;
    // One tool-tip shared by the two raw-coordinate labels, so a change to it applies to both
    // rows.
    const QString raw = QStringLiteral("GPS模式输出的原始数据，即ddmm.mmmmm （度分）格式");
    row("groupBox_13", "title", "通信配置");
    row("groupBox_14", "title", "接收区");
    row("portBox_gps_label", "text", "端口:");
    row("baudRateBox_gps_label", "text", "波特率:");
    row("dataBitsBox_gps_label", "text", "数据位:");
    row("parityBox_gps_label", "text", "校验:");
    row("stopBitsBox_gps_label", "text", "停止位:");
    row("openCloseButton_gps", "text", "打开串口");
    row("gps_tcp_server_link", "text", "监听");
    row("gps_tcp_port_s_label", "text", "端口:");
    row("label_58", "text", "最大连接数:");
    row("gps_tcp_link_maxnum", "toolTip", "目前仅支持连接1个客户端");
    row("checkBox_gps_re16", "text", "十六进制显示");
    row("gps_cleanButton", "text", "清空接收区");
    row("label_50", "text", "定位模式：");
    row("label_45", "text", "经度：");
    row("label_46", "text", "纬度：");
    row("label_49", "text", "海拔高度：");
    row("label_51", "text", "定位卫星数目：");
    row("label_52", "text", "可见卫星数目：");
    row("label_53", "text", "地面速度：");
    row("label_longitude", "toolTip", "单位为度");
    row("label_latitude", "toolTip", "单位为度");
    row("label_longitude_2", "toolTip", raw);
    row("label_latitude_2", "toolTip", raw);
    row("label_47", "text", "UTC时间日期");
    row("label_48", "text", "北京时间:(UTC+8)");
    row("label_48", "toolTip", "北京时间即为东八区时间");
    // The four UTC value labels all start with the same placeholder text.
    for (const char *n : {"label_gps_utc_data", "label_gps_utc_time", "label_gps_utc8_data",
                          "label_gps_utc8_time"})
        row(n, "text", "未知");
    // Value labels that start empty; label_longitude and label_latitude also have tool-tip rows
    // above, checked separately.
    for (const char *n : {"label_gps_seed_2", "label_gps_location", "label_longitude",
                          "label_longitude_2", "label_latitude", "label_latitude_2",
                          "label_lgps_high", "label_gps_num", "label_gps_num_view", "label_gps_seed"})
        row(n, "text", QString());
}

void TestFormGps::texts()
{
    checkTextProperty(&form->window);
}

// Compares every named object under gps_tab with the names gathered by the two tables, so an
// object added to the tab without a table row, or a row with no object, fails here.
void TestFormGps::namesUniqueAndComplete()
{
    QWidget *page = form->ui.gps_tab;
    // Run alone, the set is empty. The widget table by itself gives 55 names, which passes the
    // limit, while the 15 layout names alone do not, so this guard only catches a skipped
    // widgets_data.
    QVERIFY2(expectedNames.size() > 50, "run together with the widget and layout tables");
    QStringList found;
    // findChildren is recursive, so layouts and the widgets inside stacked pages and layout
    // widgets are all collected.
    const QList<QObject *> all = page->findChildren<QObject *>();
    for (QObject *o : all) {
        const QString n = o->objectName();
        // Qt's own internals (scroll bars, viewports, spin-box editors) are not part of the form.
        if (n.isEmpty() || n.startsWith(QLatin1String("qt_")))
            continue;
        found << n;
    }
    checkNameSet(&form->window, found, expectedNames);
}

// Checks the source selector with its two stacked pages, the stacking order on page_2 and on the
// tab, and the tab's place in tabWidget_main.
void TestFormGps::sourcePages()
{
    Ui::MainWindow &ui = form->ui;
    QCOMPARE(ui.gps_com->count(), 2);
    QCOMPARE(ui.gps_com->itemText(0), QStringLiteral("串口通信"));
    QCOMPARE(ui.gps_com->itemText(1), QStringLiteral("TCP服务器"));
    QCOMPARE(ui.gps_com->currentIndex(), 0);
    QCOMPARE(ui.gps_com_stacked->count(), 2);
    QCOMPARE(ui.gps_com_stacked->widget(0), ui.page);
    QCOMPARE(ui.gps_com_stacked->widget(1), ui.page_2);
    QCOMPARE(ui.gps_com_stacked->currentIndex(), 0);
    QCOMPARE(ui.gps_com_stacked->layoutDirection(), Qt::LeftToRight);
    // The attribute shows the left-to-right direction was set on the widget itself, not inherited
    // from its parent.
    QVERIFY(ui.gps_com_stacked->testAttribute(Qt::WA_SetLayoutDirection));
    QCOMPARE(ui.gps_com_stacked->inputMethodHints(), Qt::ImhNone);
    // The button is raised above the two rows of page_2.
    QList<QWidget *> stack;
    // children() lists siblings in creation order and Qt paints later siblings on top, so a button
    // listed last lies above both row widgets.
    for (QObject *o : ui.page_2->children())
        if (auto *w = qobject_cast<QWidget *>(o))
            stack << w;
    QCOMPARE(stack, (QList<QWidget *>{ui.layoutWidget19, ui.layoutWidget20, ui.gps_tcp_server_link}));
    // Page order within gps_tab: creation order is stacking order.
    QCOMPARE(childWidgetNames(ui.gps_tab),
             (QStringList{"groupBox_13", "groupBox_14", "webView_gps", "label_gps_seed_2",
                          "layoutWidget22", "layoutWidget23"}));
    // The GPS page is the fourth tab, index 3, of the main tab widget.
    QCOMPARE(ui.tabWidget_main->indexOf(ui.gps_tab), 3);
    QCOMPARE(ui.tabWidget_main->tabText(3), QStringLiteral("GPS定位系统"));
}

// The connection-count box holds 1 and is disabled, in line with its tool-tip row in texts_data;
// the port box stays enabled with a range starting at 1, not 0.
void TestFormGps::spinBoxes()
{
    Ui::MainWindow &ui = form->ui;
    QCOMPARE(ui.gps_tcp_port_s->minimum(), 1);
    QCOMPARE(ui.gps_tcp_port_s->maximum(), 65535);
    QCOMPARE(ui.gps_tcp_port_s->value(), 6000);
    QVERIFY(ui.gps_tcp_port_s->isEnabled());
    QCOMPARE(ui.gps_tcp_link_maxnum->minimum(), 0);
    QCOMPARE(ui.gps_tcp_link_maxnum->maximum(), 99);
    QCOMPARE(ui.gps_tcp_link_maxnum->value(), 1);
    QVERIFY(!ui.gps_tcp_link_maxnum->isEnabled());
    // Neither box draws step buttons.
    for (QSpinBox *s : {ui.gps_tcp_port_s, ui.gps_tcp_link_maxnum})
        QCOMPARE(s->buttonSymbols(), QAbstractSpinBox::NoButtons);
}

// Empty combo boxes here mean the form itself supplies no port, baud, data-bit, parity or stop-bit
// choices.
void TestFormGps::initialState()
{
    Ui::MainWindow &ui = form->ui;
    for (QComboBox *c : {ui.gps_portBox, ui.baudRateBox_gps, ui.dataBitsBox_gps, ui.parityBox_gps,
                         ui.stopBitsBox_gps}) {
        QCOMPARE(c->count(), 0);
        QVERIFY(!c->isEditable());
    }
    QVERIFY(!ui.checkBox_gps_re16->isChecked());
    QVERIFY(ui.recvEdit_gps->isReadOnly());
    QVERIFY(ui.groupBox_14->isEnabled());
    QCOMPARE(ui.webView_gps->url(), QUrl(QStringLiteral("about:blank")));
    QCOMPARE(ui.label_47->textFormat(), Qt::AutoText);
    QCOMPARE(ui.label_47->alignment(), Qt::AlignCenter);
    QCOMPARE(ui.label_48->alignment(), Qt::AlignCenter);
}

// Caption labels of the live-data block have capped widths and left alignment; the value labels
// must be right-aligned and vertically centred.
void TestFormGps::captionWidthsAndAlignment()
{
    Ui::MainWindow &ui = form->ui;
    const QList<QPair<QLabel *, int>> captions = {
        {ui.label_50, 70}, {ui.label_45, 35}, {ui.label_46, 35}, {ui.label_49, 70},
        {ui.label_51, 80}, {ui.label_52, 80}, {ui.label_53, 60}};
    for (const auto &c : captions) {
        // 16777215 is Qt's QWIDGETSIZE_MAX, so only the width is capped; label_50, for example,
        // may be at most 70 pixels wide at any height.
        QCOMPARE(c.first->maximumSize(), QSize(c.second, 16777215));
        // Only the horizontal bits are compared, leaving the vertical alignment of captions free.
        QCOMPARE(c.first->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }
    // Includes label_gps_seed_2, which sits directly on the tab; the alignment must equal right
    // plus vertical centre exactly.
    for (QLabel *v : {ui.label_gps_location, ui.label_longitude, ui.label_longitude_2,
                      ui.label_latitude, ui.label_latitude_2, ui.label_lgps_high, ui.label_gps_num,
                      ui.label_gps_num_view, ui.label_gps_seed, ui.label_gps_seed_2})
        QCOMPARE(v->alignment(), Qt::AlignRight | Qt::AlignVCenter);
}

PD_TEST_MAIN(TestFormGps)
#include "test_form_gps.moc"
