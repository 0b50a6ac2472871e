// The smart-car page of the main form as setupUi builds it.
#include "testmain.h"
#include "dialoganswers.h"
#include "formtables.h"
#include "mainwindow.h"
#include "messagecatcher.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <qwt_plot.h>

namespace {

// Names of the ten send rows of the serial-send sub-page: "1", "1_2" ... "1_10".
QString sendRow(int row)
{
    // Callers append the result to a prefix, so sendRow(1) turns "car_sendEdit" into
    // "car_sendEdit1", while sendRow(3) gives "car_sendEdit1_3"; the first row has no "_1" part,
    // which is why row 1 needs its own branch.
    return row == 1 ? QStringLiteral("1") : QStringLiteral("1_%1").arg(row);
}

} // namespace

// Qt Test class for the smart-car page: most *_data functions add one row per form object, with
// the row's tag as the object name and the expected values as columns, and the test of the same
// name then checks that row. For spinBoxes, texts, toolTips, sizeLimits and similar tables there
// is no name column, so renaming a row's tag makes it check a different widget.
class TestFormCar : public QObject
{
    Q_OBJECT
    BuiltForm *shared = nullptr; // read-only checks share one form

private slots:
    // Runs once before the first test, so every read-only check sees the same freshly built form.
    void initTestCase() { shared = new BuiltForm; }
    // Runs once after the last test; the pointer is raw, so this is the only place the shared form
    // is freed.
    void cleanupTestCase() { delete shared; }
    void placed_data();
    void placed();
    void classes_data();
    void classes();
    void layouts_data();
    void layouts();
    // Has no data function and runs once over the whole car_tab subtree rather than per row.
    void everyLayoutListed();
    void texts_data();
    void texts();
    void toolTips_data();
    void toolTips();
    void spinBoxes_data();
    void spinBoxes();
    void checkStates_data();
    void checkStates();
    void comboLists_data();
    void comboLists();
    void sizeLimits_data();
    void sizeLimits();
    void subPages();
    void stackingOrder();
    void ccdWidgets();
    void radioPairsIndependent_data();
    void radioPairsIndependent();
    void channelStyles();
    void channelColours();
    // Builds a full MainWindow rather than a BuiltForm, because the messages it looks for come
    // from building the real window.
    void startUpBindsEverySlot();
};

// Each row gives the object's name, class, parent name and geometry in the parent's coordinates.
// The numbers line up with neighbours: groupBox_12 starts at x 0 and is 131 wide, so its right
// edge is 130, and car_tabWidget at x 140 leaves a 9-pixel gap.
void TestFormCar::placed_data()
{
    addPlacedColumns();
    // Wraps the four ints into a QRect so each row reads in x, y, width, height order.
    auto row = [](const char *name, const char *cls, const char *parent, int x, int y, int w, int h) {
        addPlacedRow(name, cls, parent, QRect(x, y, w, h));
    };
    row("groupBox_12", "QGroupBox", "car_tab", 0, 10, 131, 221);
    row("layoutWidget_2", "QWidget", "groupBox_12", 4, 15, 121, 157);
    row("car_iserror_check", "QCheckBox", "groupBox_12", 10, 180, 111, 16);
    row("car_is_relink_check", "QCheckBox", "groupBox_12", 10, 200, 111, 16);
    row("car_tabWidget", "QTabWidget", "car_tab", 140, 10, 701, 581);
    // Starts at x 140 in tab_16, right of groupBox_26 whose right edge is 10 + 121 - 1 = 130.
    row("car_cam_layoutWidget", "QWidget", "tab_16", 140, 10, 551, 541);
    row("groupBox_26", "QGroupBox", "tab_16", 10, 10, 121, 391);
    row("layoutWidget6", "QWidget", "groupBox_26", 10, 20, 88, 80);
    // Sits at y 110 inside groupBox_26, below layoutWidget6, which ends at 20 + 80 = 100.
    row("car_img_stacked", "QStackedWidget", "groupBox_26", 2, 110, 111, 201);
    // page_8, page_9 and page_10 are the three pages of car_img_stacked, as subPages checks, so
    // these rows are placed inside the stack.
    row("layoutWidget7", "QWidget", "page_8", 10, 20, 73, 40);
    row("layoutWidget8", "QWidget", "page_8", 10, 70, 81, 40);
    row("car_img_save_checkBox", "QCheckBox", "page_8", 0, 120, 71, 16);
    row("car_img_save_Edit", "QLineEdit", "page_8", 0, 140, 101, 20);
    row("layoutWidget9", "QWidget", "page_9", 0, 20, 101, 70);
    row("layoutWidget10", "QWidget", "page_10", 10, 20, 85, 40);
    row("line", "QFrame", "tab_19", 110, 10, 20, 541);
    row("car_ccd_left_layoutWidget", "QWidget", "tab_19", 4, 10, 111, 335);
    // Starts at x 130, where the separator "line" (x 110, 20 wide) ends.
    row("car_ccd_layoutWidget", "QWidget", "tab_19", 130, 10, 561, 541);
    row("car_layoutWidget", "QWidget", "car_ware_tab", 20, 20, 651, 587);
    row("groupBox_28", "QGroupBox", "tab_2", 2, 5, 691, 201);
    row("layoutWidget11", "QWidget", "groupBox_28", 10, 10, 671, 181);
    // Starts at y 210, just below groupBox_28, which spans y 5 to 205.
    row("layoutWidget12", "QWidget", "tab_2", 10, 210, 671, 341);
}

// checkPlaced hands back the row's widget through w; when it does, a layout set on that widget
// must name the same widget as its parent, and a widget without a layout passes.
void TestFormCar::placed()
{
    QWidget *w = nullptr;
    checkPlaced(&shared->window, &w);
    if (w)
        QVERIFY(!w->layout() || w->layout()->parentWidget() == w);
}

// Rows are grouped by class rather than by object: each row names one class and every object that
// is expected to have it.
void TestFormCar::classes_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("pages") << "QWidget"
        << QStringList{"car_tab", "tab_16", "tab_19", "car_ware_tab", "tab_2", "page_8", "page_9", "page_10"};
    QTest::newRow("labels") << "QLabel"
        << (QStringList{"label_26", "label_27", "label_28", "label_29", "label_30", "car_img_original",
                        "car_img_bin", "label_31", "label_32", "label_33", "car_avr", "label_34",
                        "car_mid", "label_35", "label_75", "label_59", "label_44", "label_40",
                        "car_ccd_gray1_max", "car_ccd_gray1_min", "car_ccd_gray1_ave",
                        "car_ccd_maxdiff1", "car_ccd_label2", "car_ccd_gray2_max",
                        "car_ccd_gray2_min", "car_ccd_gray2_ave", "car_ccd_maxdiff2",
                        "car_ccd_val1_max", "car_ccd_val1_text", "car_ccd_val1_min",
                        "car_ccd_val2_max", "car_ccd_val2_text", "car_ccd_val2_min", "car_ccd_img1",
                        "car_ccd_img2", "car_ccd_img", "label_36", "label_62", "label_74", "label_7"});
    QTest::newRow("combo boxes") << "QComboBox"
        << QStringList{"car_portBox", "car_baudRateBox", "car_dataBitsBox", "car_parityBox",
                       "car_stopBitsBox", "car_imgBox", "car_ccd_num", "car_ccd_img_sel", "car_ware_type"};
    QTest::newRow("push buttons") << "QPushButton"
        << (QStringList{"car_OpenCloseButton", "car_y_zoomin", "car_y_zoomout", "car_y_tozero",
                        "car_x_zoomin", "car_x_zoomout", "car_ware_in", "car_ware_out", "car_ware_clear",
                        "uart_send_cleanButton_2", "uart_sendButton_2"}
            + range("car_sendButton%1", 1, 1) + range("car_sendButton1_%1", 2, 10));
    QTest::newRow("check boxes") << "QCheckBox"
        << (QStringList{"car_iserror_check", "car_is_relink_check", "car_img_save_checkBox",
                        "car_ware_autox", "uart_sendHex_ck_2", "uart_sendtimer_ck_2", "car_sendHex_ck1"}
            + range("car_wave%1_chk", 1, 8) + range("car_sendHex_ck1_%1", 2, 10));
    QTest::newRow("radio buttons") << "QRadioButton"
        << QStringList{"car_bin_b", "car_bin_l", "car_img_color_1b", "car_img_color_0b",
                       "car_img_rgb565_l", "car_img_rgb565_b", "car_ccd_gray", "radioButton_4",
                       "car_text_not_radioButton", "car_text_tx_radioButton",
                       "car_text_event_radioButton", "car_text_cmd_radioButton",
                       "car_text_all_radioButton"};
    QTest::newRow("line edits") << "QLineEdit"
        << (QStringList{"car_img_save_Edit", "car_sendEdit1"} + range("car_wave%1", 1, 8)
            + range("car_wave%1_value", 1, 8) + range("car_sendEdit1_%1", 2, 10));
    QTest::newRow("spin boxes") << "QSpinBox"
        << QStringList{"car_img_w", "car_img_h", "car_thr_val", "car_ccd_line", "car_ware_num",
                       "uart_sendtime_ms_2"};
    QTest::newRow("sliders") << "QSlider" << QStringList{"car_ccd_val1", "car_ccd_val2"};
    QTest::newRow("frames") << "QFrame" << QStringList{"line", "line_2", "line_4", "car_ccd_lin2"};
    QTest::newRow("plain text") << "QPlainTextEdit"
        << QStringList{"car_test_rx_plainTextEdit", "car_sendEdit"};
    // car_scope must be a QwtPlot from the Qwt library, not a plain QWidget placeholder.
    QTest::newRow("plot") << "QwtPlot" << QStringList{"car_scope"};
}

// No values are fetched here; checkClasses gets only the window, so the row's class and names come
// to it by other means.
void TestFormCar::classes()
{
    checkClasses(&shared->window);
}

// Items use a small notation: a "0L:" or "0F:" prefix puts an item on the label or field side of
// form-layout row 0 (label_26 and car_portBox), "r,c:" gives a grid cell, and spacers appear as
// their size and two size policies.
void TestFormCar::layouts_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("owner"); // widget the layout is set on; empty when nested
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("constraint");
    QTest::addColumn<QStringList>("items");
    // Every layout uses this constraint except those of the CCD slider columns, verticalLayout_59
    // and car_war_verticalLayout.
    const int def = QLayout::SetDefaultConstraint;
    const QString vsp = QStringLiteral("spacer(20x40,Minimum,Expanding)");
    // Unlike vsp, this spacer does not expand in height; it sits between the max, middle and min
    // labels of each CCD slider column.
    const QString msp = QStringLiteral("spacer(20x40,Minimum,Minimum)");
    const QString hsp = QStringLiteral("spacer(40x20,Expanding,Minimum)");
    auto row = [](const char *name, const char *cls, const char *owner, int spacing, int c,
                  const QStringList &items) {
        QTest::newRow(name) << QString(cls) << QString(owner) << spacing << c << items;
    };

    // Top-level rows name the layoutWidget the layout is installed on; nested layouts give an
    // empty owner.
    row("verticalLayout_37", "QVBoxLayout", "layoutWidget_2", 6, def, {"formLayout_4", "car_OpenCloseButton"});
    row("formLayout_4", "QFormLayout", "", 6, def,
        {"0L:label_26", "0F:car_portBox", "1L:label_27", "1F:car_baudRateBox", "2L:label_28",
         "2F:car_dataBitsBox", "3L:label_29", "3F:car_parityBox", "4L:label_30", "4F:car_stopBitsBox"});
    row("car_img_Layout", "QVBoxLayout", "car_cam_layoutWidget", 6, def, {"car_img_original", "car_img_bin"});
    row("verticalLayout_44", "QVBoxLayout", "layoutWidget6", 6, def, {"car_imgBox", "verticalLayout_41"});
    row("verticalLayout_41", "QVBoxLayout", "", 6, def, {"horizontalLayout_59", "horizontalLayout_60"});
    row("horizontalLayout_59", "QHBoxLayout", "", 6, def, {"label_31", "car_img_w"});
    row("horizontalLayout_60", "QHBoxLayout", "", 6, def, {"label_32", "car_img_h"});
    row("verticalLayout_38", "QVBoxLayout", "layoutWidget7", 6, def, {"car_bin_b", "car_bin_l"});
    row("verticalLayout_40", "QVBoxLayout", "layoutWidget8", 6, def, {"car_img_color_1b", "car_img_color_0b"});
    row("verticalLayout_43", "QVBoxLayout", "layoutWidget9", 6, def, {"verticalLayout_42", "horizontalLayout_63"});
    row("verticalLayout_42", "QVBoxLayout", "", 6, def, {"horizontalLayout_61", "horizontalLayout_62"});
    row("horizontalLayout_61", "QHBoxLayout", "", 6, def, {"label_33", "car_avr"});
    row("horizontalLayout_62", "QHBoxLayout", "", 6, def, {"label_34", "car_mid"});
    row("horizontalLayout_63", "QHBoxLayout", "", 6, def, {"label_35", "car_thr_val"});
    row("verticalLayout_53", "QVBoxLayout", "layoutWidget10", 6, def, {"car_img_rgb565_l", "car_img_rgb565_b"});
    row("verticalLayout_51", "QVBoxLayout", "car_ccd_left_layoutWidget", 6, def,
        {"verticalLayout_49", "line_2", "verticalLayout_45", "line_4", "verticalLayout_47",
         "car_ccd_lin2", "verticalLayout_48", vsp});
    row("verticalLayout_49", "QVBoxLayout", "", 6, def, {"horizontalLayout_76", "horizontalLayout_75"});
    row("horizontalLayout_76", "QHBoxLayout", "", 6, def, {"label_75", "car_ccd_num"});
    row("horizontalLayout_75", "QHBoxLayout", "", 6, def, {"label_59", "car_ccd_line"});
    row("verticalLayout_45", "QVBoxLayout", "", 6, def, {"label_44", "car_ccd_gray", "radioButton_4"});
    row("verticalLayout_47", "QVBoxLayout", "", 6, def,
        {"label_40", "car_ccd_gray1_max", "car_ccd_gray1_min", "car_ccd_gray1_ave", "car_ccd_maxdiff1"});
    row("verticalLayout_48", "QVBoxLayout", "", 6, def,
        {"car_ccd_label2", "car_ccd_gray2_max", "car_ccd_gray2_min", "car_ccd_gray2_ave", "car_ccd_maxdiff2"});
    // The label column of this form layout holds layouts, not labels: the slider columns and the
    // track-record box sit left of the three CCD images.
    row("formLayout_5", "QFormLayout", "car_ccd_layoutWidget", 6, def,
        {"0L:horizontalLayout_77", "0F:car_ccd_img1", "1L:horizontalLayout_78", "1F:car_ccd_img2",
         "2L:verticalLayout_59", "2F:car_ccd_img"});
    // Fixed size for the row that pairs a value-label column with its slider, so that unit keeps
    // its size hint instead of stretching.
    row("horizontalLayout_77", "QHBoxLayout", "", 6, QLayout::SetFixedSize, {"gridLayout", "car_ccd_val1"});
    // A one-column grid of five cells, with the labels at rows 0, 2 and 4 and spacers between
    // them; the second CCD column builds the same stack as a QVBoxLayout instead.
    row("gridLayout", "QGridLayout", "", 6, QLayout::SetMinimumSize,
        {"0,0:car_ccd_val1_max", "1,0:" + msp, "2,0:car_ccd_val1_text", "3,0:" + msp, "4,0:car_ccd_val1_min"});
    row("horizontalLayout_78", "QHBoxLayout", "", 6, QLayout::SetFixedSize, {"car_ccd_val2_Layout", "car_ccd_val2"});
    row("car_ccd_val2_Layout", "QVBoxLayout", "", 6, QLayout::SetMinimumSize,
        {"car_ccd_val2_max", msp, "car_ccd_val2_text", msp, "car_ccd_val2_min"});
    // The 20x9999 spacer expands vertically below label_36 and car_ccd_img_sel and pushes both to
    // the top of their cell.
    row("verticalLayout_59", "QVBoxLayout", "", 6, QLayout::SetMaximumSize,
        {"label_36", "car_ccd_img_sel", "spacer(20x9999,Minimum,Expanding)"});

    // Interleaves check box and name per channel: car_wave1_chk, car_wave1, car_wave2_chk, …
    // car_wave8, sixteen items in all.
    QStringList channels;
    for (int n = 1; n <= 8; ++n)
        channels << QStringLiteral("car_wave%1_chk").arg(n) << QStringLiteral("car_wave%1").arg(n);
    row("car_war_verticalLayout", "QVBoxLayout", "car_layoutWidget", 6, QLayout::SetMaximumSize,
        {"verticalLayout_58", "car_scope"});
    // This layout and horizontalLayout_91 and horizontalLayout_72 use spacing 1 where the rest use
    // 6.
    row("verticalLayout_58", "QVBoxLayout", "", 1, def,
        {"horizontalLayout_91", "horizontalLayout_95", "horizontalLayout_72"});
    // Holds only another layout, so the check box and name row is nested two levels deep.
    row("horizontalLayout_91", "QHBoxLayout", "", 1, def, {"horizontalLayout_64"});
    row("horizontalLayout_64", "QHBoxLayout", "", 6, def, channels);
    row("horizontalLayout_95", "QHBoxLayout", "", 6, def, range("car_wave%1_value", 1, 8));
    row("horizontalLayout_72", "QHBoxLayout", "", 1, def, {"horizontalLayout_71", "horizontalLayout_69"});
    row("horizontalLayout_71", "QHBoxLayout", "", 6, def, {"horizontalLayout_70", "label_74", "car_ware_type"});
    row("horizontalLayout_70", "QHBoxLayout", "", 6, def, {"label_62", "car_ware_num"});
    row("horizontalLayout_69", "QHBoxLayout", "", 6, def, {"horizontalLayout_65", "car_ware_autox"});
    row("horizontalLayout_65", "QHBoxLayout", "", 6, def,
        {hsp, "car_y_zoomin", "car_y_zoomout", "car_y_tozero", "car_x_zoomin", "car_x_zoomout",
         "car_ware_in", "car_ware_out", "car_ware_clear"});

    row("verticalLayout_46", "QVBoxLayout", "layoutWidget11", 6, def,
        {"horizontalLayout_94", "car_test_rx_plainTextEdit"});
    row("horizontalLayout_94", "QHBoxLayout", "", 6, def, {"horizontalLayout_93", hsp});
    row("horizontalLayout_93", "QHBoxLayout", "", 6, def,
        {"car_text_not_radioButton", "car_text_tx_radioButton", "car_text_event_radioButton",
         "car_text_cmd_radioButton", "car_text_all_radioButton"});
    row("horizontalLayout_92", "QHBoxLayout", "layoutWidget12", 6, def, {"verticalLayout_60", "verticalLayout_55"});
    row("verticalLayout_60", "QVBoxLayout", "", 6, def, {"car_sendEdit", "horizontalLayout_90"});
    row("horizontalLayout_90", "QHBoxLayout", "", 6, def,
        {"uart_sendHex_ck_2", "uart_sendtimer_ck_2", "uart_sendtime_ms_2", "label_7", hsp,
         "uart_send_cleanButton_2", "uart_sendButton_2"});
    // The numbers skip 52 to 57 and 84 to 86, so the names cannot be generated and are listed;
    // entry r - 1 belongs to send row r.
    const QStringList rowLayouts = {"horizontalLayout_51", "horizontalLayout_58", "horizontalLayout_79",
                                    "horizontalLayout_80", "horizontalLayout_81", "horizontalLayout_82",
                                    "horizontalLayout_83", "horizontalLayout_87", "horizontalLayout_88",
                                    "horizontalLayout_89"};
    row("verticalLayout_55", "QVBoxLayout", "", 6, def, rowLayouts);
    // One row per send line, each holding a hex box, an edit and a button; row 1 yields
    // car_sendHex_ck1, car_sendEdit1, car_sendButton1 and row 3 yields car_sendHex_ck1_3 and so
    // on.
    for (int r = 1; r <= 10; ++r) {
        const QString s = sendRow(r);
        QTest::newRow(qPrintable(rowLayouts[r - 1]))
            << "QHBoxLayout" << "" << 6 << def
            << QStringList{"car_sendHex_ck" + s, "car_sendEdit" + s, "car_sendButton" + s};
    }
}

// Only spacing and constraint are fetched here; checkLayoutRow gets the window and these two
// values, and the class, owner and item columns are not passed to it.
void TestFormCar::layouts()
{
    QFETCH(int, spacing);
    QFETCH(int, constraint);
    checkLayoutRow(&shared->window, spacing, QLayout::SizeConstraint(constraint));
}

// The table above covers every layout of the page, and every named object of
// the page is one of a kind.
void TestFormCar::everyLayoutListed()
{
    // Read-only, so the shared form is enough.
    BuiltForm &f = *shared;
    // Must list the same names as the rows of layouts_data; a layout added to the page must go
    // into both lists or this test fails.
    QStringList expected = {
        "verticalLayout_37", "formLayout_4", "car_img_Layout", "verticalLayout_44", "verticalLayout_41",
        "horizontalLayout_59", "horizontalLayout_60", "verticalLayout_38", "verticalLayout_40",
        "verticalLayout_43", "verticalLayout_42", "horizontalLayout_61", "horizontalLayout_62",
        "horizontalLayout_63", "verticalLayout_53", "verticalLayout_51", "verticalLayout_49",
        "horizontalLayout_76", "horizontalLayout_75", "verticalLayout_45", "verticalLayout_47",
        "verticalLayout_48", "formLayout_5", "horizontalLayout_77", "gridLayout", "horizontalLayout_78",
        "car_ccd_val2_Layout", "verticalLayout_59", "car_war_verticalLayout", "verticalLayout_58",
        "horizontalLayout_91", "horizontalLayout_64", "horizontalLayout_95", "horizontalLayout_72",
        "horizontalLayout_71", "horizontalLayout_70", "horizontalLayout_69", "horizontalLayout_65",
        "verticalLayout_46", "horizontalLayout_94", "horizontalLayout_93", "horizontalLayout_92",
        "verticalLayout_60", "horizontalLayout_90", "verticalLayout_55", "horizontalLayout_51",
        "horizontalLayout_58", "horizontalLayout_79", "horizontalLayout_80", "horizontalLayout_81",
        "horizontalLayout_82", "horizontalLayout_83", "horizontalLayout_87", "horizontalLayout_88",
        "horizontalLayout_89"};
    QStringList found;
    // findChildren searches the whole subtree by default, so it also finds layouts inside Qt's own
    // widgets such as the tab widget and the stack.
    const QList<QLayout *> all = f.ui.car_tab->findChildren<QLayout *>();
    for (QLayout *l : all) {
        // Layouts that Qt's own widgets keep inside themselves are not the form's.
        QWidget *owner = layoutOwner(l);
        const QByteArray cls = owner ? QByteArray(owner->metaObject()->className()) : QByteArray();
        // A layout is kept when it has no owner or when its owner is a plain QWidget or QGroupBox
        // without a "qt_" name; a layout owned by, say, the QTabWidget itself is dropped.
        if (owner && (owner->objectName().startsWith(QLatin1String("qt_"))
                      || (cls != "QWidget" && cls != "QGroupBox")))
            continue;
        found << l->objectName();
    }
    // Both lists are sorted so that findChildren's order does not matter; a duplicate name still
    // shows up as an extra entry and fails the compare.
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);

    // Each named object of the page must be found only once in the whole window; uniqueObject
    // fills why with the text shown when it fails.
    for (const QString &name : formObjectNames(f.ui.car_tab)) {
        QString why;
        QVERIFY2(uniqueObject(&f.window, name, &why), qPrintable(why));
    }
}

// One column only: the tag names the widget and the value is its text after setupUi; an empty
// string asserts that the widget starts blank.
void TestFormCar::texts_data()
{
    QTest::addColumn<QString>("text");
    auto row = [](const char *name, const QString &text) { QTest::newRow(name) << text; };
    row("groupBox_12", "串口配置");
    row("label_26", "端口:");
    row("label_27", "波特率:");
    row("label_28", "数据位:");
    row("label_29", "校验:");
    row("label_30", "停止位:");
    row("car_OpenCloseButton", "打开串口");
    row("car_iserror_check", "断开不提示出错");
    row("car_is_relink_check", "出错重连");
    row("car_img_original", "");
    row("car_img_bin", "");
    row("groupBox_26", "图像配置");
    row("label_31", "宽");
    row("label_32", "高");
    row("car_bin_b", "先高后低");
    row("car_bin_l", "先低后高");
    row("car_img_color_1b", "1黑0白");
    row("car_img_color_0b", "0黑1白");
    row("car_img_save_checkBox", "保存文件");
    row("car_img_save_Edit", "");
    row("label_33", "平均值：");
    row("label_34", "中间值：");
    row("label_35", "阈值");
    row("car_avr", "");
    row("car_mid", "");
    row("car_img_rgb565_l", "RGB565小端");
    row("car_img_rgb565_b", "RGB565大端");
    row("label_75", "CCD数目：");
    row("label_59", "线宽度：");
    row("label_44", "二值化依据");
    row("car_ccd_gray", "灰度值");
    row("radioButton_4", "差分波形值");
    row("label_40", "线性CCD1");
    row("car_ccd_label2", "线性CCD2");
    // These loops give the matching labels of both CCD columns the same text, one row per label.
    for (const char *n : {"car_ccd_gray1_max", "car_ccd_gray2_max"})
        row(n, "最大灰度值：");
    for (const char *n : {"car_ccd_gray1_min", "car_ccd_gray2_min"})
        row(n, "最小灰度值：");
    for (const char *n : {"car_ccd_gray1_ave", "car_ccd_gray2_ave"})
        row(n, "平均灰度值：");
    for (const char *n : {"car_ccd_maxdiff1", "car_ccd_maxdiff2"})
        row(n, "最大差分值：");
    row("car_ccd_val1_max", "255");
    row("car_ccd_val1_text", "128");
    row("car_ccd_val1_min", "0");
    row("car_ccd_val2_max", "255");
    row("car_ccd_val2_text", "128");
    row("car_ccd_val2_min", "0");
    row("car_ccd_img1", "");
    row("car_ccd_img2", "");
    row("car_ccd_img", "");
    row("label_36", "轨迹记录");
    // Three rows per channel: the name field shows "波形n" (channel 3 shows "波形3"), while the check
    // box and the value field are empty.
    for (int n = 1; n <= 8; ++n) {
        QTest::newRow(qPrintable(QStringLiteral("car_wave%1").arg(n))) << QStringLiteral("波形%1").arg(n);
        QTest::newRow(qPrintable(QStringLiteral("car_wave%1_chk").arg(n))) << QString();
        QTest::newRow(qPrintable(QStringLiteral("car_wave%1_value").arg(n))) << QString();
    }
    row("label_62", "通道数");
    row("label_74", "类型");
    row("car_y_zoomin", "Y放大");
    row("car_y_zoomout", "Y缩小");
    row("car_y_tozero", "Y归0");
    row("car_x_zoomin", "X放大");
    row("car_x_zoomout", "X缩小");
    row("car_ware_in", "导入");
    row("car_ware_out", "导出");
    row("car_ware_clear", "清空");
    row("car_ware_autox", "自动追踪");
    row("groupBox_28", "命令控制");
    row("car_text_not_radioButton", "不显示");
    row("car_text_tx_radioButton", "显示发送数据");
    row("car_text_event_radioButton", "显示事件匹配");
    row("car_text_cmd_radioButton", "仅接收TEXT命令");
    row("car_text_all_radioButton", "全接收hex显示");
    row("car_test_rx_plainTextEdit", "");
    row("car_sendEdit", "");
    row("uart_sendHex_ck_2", "hex");
    row("uart_sendtimer_ck_2", "定时");
    row("label_7", "毫秒");
    row("uart_send_cleanButton_2", "清空");
    row("uart_sendButton_2", "发送");
    // Thirty rows, three per send line, named through sendRow like the layout rows.
    for (int r = 1; r <= 10; ++r) {
        const QString s = sendRow(r);
        QTest::newRow(qPrintable("car_sendHex_ck" + s)) << QStringLiteral("hex");
        QTest::newRow(qPrintable("car_sendEdit" + s)) << QString();
        QTest::newRow(qPrintable("car_sendButton" + s)) << QStringLiteral("发送");
    }
}

void TestFormCar::texts()
{
    checkShownText(&shared->window);
}

// Rows with an empty string assert that these sampled widgets carry no tooltip at all.
void TestFormCar::toolTips_data()
{
    QTest::addColumn<QString>("tip");
    QTest::newRow("uart_sendHex_ck_2") << QStringLiteral("例如输入1A，则发送的数据为0x1A");
    // All ten per-line hex boxes share one tooltip, which differs from the one on
    // uart_sendHex_ck_2.
    for (int r = 1; r <= 10; ++r)
        QTest::newRow(qPrintable("car_sendHex_ck" + sendRow(r))) << QStringLiteral("16进制发送");
    for (const char *n : {"uart_sendtimer_ck_2", "car_OpenCloseButton", "car_imgBox", "car_wave1_chk",
                          "car_ware_num", "car_text_not_radioButton"})
        QTest::newRow(n) << QString();
}

void TestFormCar::toolTips()
{
    checkToolTip(&shared->window);
}

// Columns are minimum, maximum, start value and whether the up and down arrows show; false means
// QAbstractSpinBox::NoButtons.
void TestFormCar::spinBoxes_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("arrows");
    QTest::newRow("car_img_w") << 1 << 999 << 80 << false;
    QTest::newRow("car_img_h") << 1 << 999 << 60 << false;
    QTest::newRow("car_thr_val") << 0 << 255 << 128 << true;
    QTest::newRow("car_ccd_line") << 1 << 9999 << 128 << true;
    QTest::newRow("car_ware_num") << 1 << 8 << 8 << true;
    QTest::newRow("uart_sendtime_ms_2") << 1 << 999999 << 1000 << false;
}

void TestFormCar::spinBoxes()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(bool, arrows);
    // A fresh form per row, because the clamping checks below change the value and would otherwise
    // leave altered values in the shared form.
    BuiltForm f;
    auto *s = rowObject<QSpinBox>(&f.window);
    QVERIFY(s);
    QCOMPARE(s->minimum(), min);
    QCOMPARE(s->maximum(), max);
    QCOMPARE(s->value(), value);
    QCOMPARE(s->singleStep(), 1);
    QCOMPARE(s->buttonSymbols(), arrows ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    // Values outside the range are clamped, not taken.
    s->setValue(max + 1);
    QCOMPARE(s->value(), max);
    s->setValue(min - 1);
    QCOMPARE(s->value(), min);
}

// The true rows hold exactly one button from each radio pair, the same five radios that
// radioPairsIndependent_data starts from.
void TestFormCar::checkStates_data()
{
    QTest::addColumn<bool>("checked");
    for (const char *n : {"car_iserror_check", "car_is_relink_check", "car_bin_b", "car_img_color_1b",
                          "car_img_rgb565_l", "radioButton_4", "car_ware_autox", "car_text_not_radioButton"})
        QTest::newRow(n) << true;
    for (int n = 1; n <= 8; ++n)
        QTest::newRow(qPrintable(QStringLiteral("car_wave%1_chk").arg(n))) << true;
    for (const char *n : {"car_bin_l", "car_img_color_0b", "car_img_rgb565_b", "car_ccd_gray",
                          "car_img_save_checkBox", "car_text_tx_radioButton", "car_text_event_radioButton",
                          "car_text_cmd_radioButton", "car_text_all_radioButton", "uart_sendHex_ck_2",
                          "uart_sendtimer_ck_2"})
        QTest::newRow(n) << false;
    for (int r = 1; r <= 10; ++r)
        QTest::newRow(qPrintable("car_sendHex_ck" + sendRow(r))) << false;
}

void TestFormCar::checkStates()
{
    QAbstractButton *b = nullptr;
    // checkCheckState hands back the row's button; any button it returns must also be enabled.
    checkCheckState(&shared->window, &b);
    if (b)
        QVERIFY(b->isEnabled());
}

// Port, serial settings and ware type combos start empty in the form, so their rows expect no
// items.
void TestFormCar::comboLists_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::newRow("car_imgBox") << QStringList{"二值化图像", "灰度图像", "RGB565小端", "RGB565大端"};
    QTest::newRow("car_ccd_num") << QStringList{"1", "2"};
    QTest::newRow("car_ccd_img_sel") << QStringList{"1", "2"};
    for (const char *n : {"car_portBox", "car_baudRateBox", "car_dataBitsBox", "car_parityBox",
                          "car_stopBitsBox", "car_ware_type"})
        QTest::newRow(n) << QStringList();
}

void TestFormCar::comboLists()
{
    QFETCH(QStringList, items);
    auto *c = rowObject<QComboBox>(&shared->window);
    QVERIFY(c);
    QCOMPARE(itemTexts(c), items);
    // An empty QComboBox has current index -1, and a filled one starts at 0, the first item.
    QCOMPARE(c->currentIndex(), items.isEmpty() ? -1 : 0);
    QVERIFY(!c->isEditable());
}

// The first size is the minimum and the second the maximum; "none" means no minimum. The 9999
// limits and the U limits are distinct values: car_ccd_val1_text is capped at 9999 in height while
// car_ccd_val2_text is not.
void TestFormCar::sizeLimits_data()
{
    QTest::addColumn<QSize>("min");
    QTest::addColumn<QSize>("max");
    auto row = [](const char *n, QSize mn, QSize mx) { QTest::newRow(n) << mn << mx; };
    const QSize none(0, 0), unl(U, U);
    row("car_ccd_val1_max", none, QSize(50, U));
    row("car_ccd_val1_text", none, QSize(50, 9999));
    row("car_ccd_val1_min", none, unl);
    row("car_ccd_val2_max", none, QSize(50, U));
    row("car_ccd_val2_text", none, QSize(50, U));
    row("car_ccd_val2_min", none, unl);
    row("car_ccd_val1", QSize(0, 110), QSize(U, 135));
    row("car_ccd_val2", QSize(0, 110), QSize(U, 135));
    row("car_ccd_img1", none, QSize(9999, 9999));
    row("car_ccd_img2", none, QSize(9999, 9999));
    row("car_ccd_img", none, QSize(9999, U));
    row("label_36", none, QSize(50, U));
    row("car_ccd_img_sel", none, QSize(50, U));
    for (int n = 1; n <= 8; ++n) {
        // The channel check boxes are capped at 15 wide, while the name and value fields have no
        // limits in either direction.
        QTest::newRow(qPrintable(QStringLiteral("car_wave%1_chk").arg(n))) << none << QSize(15, U);
        QTest::newRow(qPrintable(QStringLiteral("car_wave%1").arg(n))) << none << unl;
        QTest::newRow(qPrintable(QStringLiteral("car_wave%1_value").arg(n))) << none << unl;
    }
    row("label_62", none, QSize(40, U));
    row("car_ware_num", none, QSize(30, U));
    row("label_74", none, QSize(30, U));
    row("car_ware_type", none, QSize(70, U));
    for (const char *n : {"car_y_zoomin", "car_y_zoomout", "car_y_tozero", "car_x_zoomin",
                          "car_x_zoomout", "car_ware_in", "car_ware_out", "car_ware_clear"})
        row(n, none, QSize(40, U));
    row("car_ware_autox", none, unl);
    // Only the scope has a minimum height, of 500; channelColours checks that the live layout
    // keeps it.
    row("car_scope", QSize(0, 500), unl);
    for (int r = 1; r <= 10; ++r) {
        QTest::newRow(qPrintable("car_sendHex_ck" + sendRow(r))) << none << QSize(38, U);
        QTest::newRow(qPrintable("car_sendButton" + sendRow(r))) << none << QSize(40, U);
    }
}

void TestFormCar::sizeLimits()
{
    checkSizeLimits(&shared->window);
}

// Checks tab order, titles and current tab, and that these pages place their children by fixed
// geometry instead of a layout.
void TestFormCar::subPages()
{
    BuiltForm &f = *shared;
    const Ui::MainWindow &ui = f.ui;
    QTabWidget *tabs = ui.car_tabWidget;
    const QStringList pages = {"tab_16", "tab_19", "car_ware_tab", "tab_2"};
    const QStringList titles = {"摄像头", "线性CCD", "虚拟示波器", "串口发送"};
    QCOMPARE(tabs->count(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), pages[i]);
        QCOMPARE(tabs->tabText(i), titles[i]);
    }
    QCOMPARE(tabs->currentIndex(), 0);
    // Expanding in both directions with no stretch, so the oscilloscope page takes all the room
    // the tab widget gives it.
    QCOMPARE(ui.car_ware_tab->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(ui.car_ware_tab->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(ui.car_ware_tab->sizePolicy().horizontalStretch(), 0);
    QCOMPARE(ui.car_ware_tab->sizePolicy().verticalStretch(), 0);
    // No layout on car_tab, tab_16 or tab_19, so their children keep the fixed rectangles that the
    // placed rows check.
    QVERIFY(!ui.car_tab->layout());
    QVERIFY(!ui.tab_16->layout());
    QVERIFY(!ui.tab_19->layout());

    // Page 0 is page_8, which holds the bit-order and colour radios, and it is the page shown at
    // start.
    QStackedWidget *stack = ui.car_img_stacked;
    QCOMPARE(stack->count(), 3);
    QCOMPARE(stack->widget(0), ui.page_8);
    QCOMPARE(stack->widget(1), ui.page_9);
    QCOMPARE(stack->widget(2), ui.page_10);
    QCOMPARE(stack->currentIndex(), 0);

    // The smart-car page sits second among the main pages.
    QCOMPARE(ui.tabWidget_main->indexOf(ui.car_tab), 1);
    // Index 1 must also carry this title, not only hold the page.
    QCOMPARE(ui.tabWidget_main->tabText(1), QStringLiteral("智能车助手"));
}

// Children are listed bottom to top after the form's raises.
void TestFormCar::stackingOrder()
{
    // For tab_19 the separator "line" comes last, so it is drawn on top of both CCD layout
    // widgets.
    BuiltForm &f = *shared;
    QCOMPARE(childWidgetNames(f.ui.tab_19),
             (QStringList{"car_ccd_layoutWidget", "car_ccd_left_layoutWidget", "line"}));
    QCOMPARE(childWidgetNames(f.ui.tab_2), (QStringList{"layoutWidget12", "groupBox_28"}));
    QCOMPARE(childWidgetNames(f.ui.tab_16), (QStringList{"car_cam_layoutWidget", "groupBox_26"}));
    QCOMPARE(childWidgetNames(f.ui.car_tab), (QStringList{"groupBox_12", "car_tabWidget"}));
    QCOMPARE(childWidgetNames(f.ui.car_ware_tab), QStringList{"car_layoutWidget"});
    QCOMPARE(childWidgetNames(f.ui.page_8),
             (QStringList{"layoutWidget7", "layoutWidget8", "car_img_save_checkBox", "car_img_save_Edit"}));
}

// The sliders run from 0 to 255 and start at 128, matching the "255", "128" and "0" texts that
// texts_data expects beside them.
void TestFormCar::ccdWidgets()
{
    BuiltForm &f = *shared;
    const Ui::MainWindow &ui = f.ui;
    for (QSlider *s : {ui.car_ccd_val1, ui.car_ccd_val2}) {
        QCOMPARE(s->orientation(), Qt::Vertical);
        QCOMPARE(s->minimum(), 0);
        QCOMPARE(s->maximum(), 255);
        QCOMPARE(s->value(), 128);
        QVERIFY(!s->invertedAppearance());
        QVERIFY(!s->invertedControls());
        QCOMPARE(s->inputMethodHints(), Qt::ImhNone);
    }
    for (QLabel *l : {ui.car_ccd_val1_max, ui.car_ccd_val1_text, ui.car_ccd_val1_min, ui.car_ccd_val2_max,
                      ui.car_ccd_val2_text, ui.car_ccd_val2_min})
        QCOMPARE(l->alignment(), Qt::AlignCenter);
    for (QLabel *l : {ui.car_ccd_img1, ui.car_ccd_img2, ui.car_ccd_img})
        QCOMPARE(l->frameShape(), QFrame::Box);
    // Unlike the two CCD image labels above it, the combined image label aligns its contents to
    // the top left.
    QCOMPARE(ui.car_ccd_img->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(ui.car_img_original->frameShape(), QFrame::Panel);
    QCOMPARE(ui.car_img_original->frameShadow(), QFrame::Plain);
    QVERIFY(ui.car_img_original->hasScaledContents());
    QVERIFY(!ui.car_img_original->wordWrap());
    QCOMPARE(ui.car_img_bin->frameShape(), QFrame::Panel);
    QCOMPARE(ui.line->frameShape(), QFrame::VLine);
    QCOMPARE(ui.line->frameShadow(), QFrame::Sunken);
    for (QFrame *l : {ui.line_2, ui.line_4, ui.car_ccd_lin2}) {
        QCOMPARE(l->frameShape(), QFrame::HLine);
        QCOMPARE(l->frameShadow(), QFrame::Sunken);
    }
    // Set explicitly to AllNonFixedFieldsGrow instead of the style's default growth policy.
    QCOMPARE(ui.formLayout_4->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
    // A maximum of 8 matches the eight wave channels.
    QCOMPARE(ui.car_ware_num->maximum(), 8);
    for (QLineEdit *e : {ui.car_wave1_value, ui.car_wave8_value})
        QVERIFY(!e->isReadOnly());
}

// Each radio pair is exclusive within its own parent only.
void TestFormCar::radioPairsIndependent_data()
{
    // checked lists every radio on car_tab that must be on after the click, not only the one
    // clicked.
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("checked");
    const QStringList start = {"car_bin_b", "car_img_color_1b", "car_img_rgb565_l", "radioButton_4",
                               "car_text_not_radioButton"};
    // Copies start and swaps one name; with("car_bin_b", "car_bin_l") gives car_bin_l plus the
    // other four unchanged, so off must be one of the five names in start.
    auto with = [&](const QString &off, const QString &on) {
        QStringList l = start;
        l.replace(l.indexOf(off), on);
        return l;
    };
    QTest::newRow("bit order") << "car_bin_l" << with("car_bin_b", "car_bin_l");
    QTest::newRow("colour") << "car_img_color_0b" << with("car_img_color_1b", "car_img_color_0b");
    QTest::newRow("byte order") << "car_img_rgb565_b" << with("car_img_rgb565_l", "car_img_rgb565_b");
    QTest::newRow("ccd basis") << "car_ccd_gray" << with("radioButton_4", "car_ccd_gray");
    QTest::newRow("display mode") << "car_text_all_radioButton"
                                  << with("car_text_not_radioButton", "car_text_all_radioButton");
}

void TestFormCar::radioPairsIndependent()
{
    QFETCH(QString, click);
    QFETCH(QStringList, checked);
    // Its own form, because the click changes the check states.
    BuiltForm f;
    auto *b = f.window.findChild<QRadioButton *>(click);
    QVERIFY(b);
    b->click();
    QStringList now;
    // Scans every radio on the page; the expected list always has five names, one per pair, so a
    // click that cleared a button of another pair would leave one name missing.
    for (QRadioButton *r : f.ui.car_tab->findChildren<QRadioButton *>())
        if (r->isChecked())
            now << r->objectName();
    now.sort();
    checked.sort();
    QCOMPARE(now, checked);
}

// The strings are compared exactly, whitespace and line breaks included, so channel 3's sheet,
// written without spaces, must stay that way.
void TestFormCar::channelStyles()
{
    BuiltForm &f = *shared;
    const QStringList sheets = {
        "background-color: rgb(255, 0, 0);\ncolor: rgb(255, 255, 255);",
        "background-color: rgb(0, 85, 255);\ncolor: rgb(255, 255, 255);",
        "background-color:rgb(100,100, 0);\ncolor: rgb(255, 255, 255);",
        "background-color: rgb(0, 170, 0);",
        "background-color: rgb(255, 0, 127);",
        "background-color: rgb(255, 178, 248);",
        "background-color: rgb(170, 255, 0);",
        "background-color: rgb(255, 170, 0);",
    };
    for (int n = 1; n <= 8; ++n) {
        auto *name = f.window.findChild<QLineEdit *>(QStringLiteral("car_wave%1").arg(n));
        auto *value = f.window.findChild<QLineEdit *>(QStringLiteral("car_wave%1_value").arg(n));
        QVERIFY(name && value);
        QCOMPARE(name->styleSheet(), sheets[n - 1]);
        QCOMPARE(value->styleSheet(), sheets[n - 1]);
    }
}

// The value fields show the pen colours of the eight curves.
void TestFormCar::channelColours()
{
    // Its own form, because this test switches tabs and shows the window.
    BuiltForm f;
    // The value fields count as visible only when both car_tab and car_ware_tab are current, which
    // the isVisible check below needs.
    f.ui.tabWidget_main->setCurrentWidget(f.ui.car_tab);
    f.ui.car_tabWidget->setCurrentWidget(f.ui.car_ware_tab);
    f.window.show();
    // The grab only reflects the real layout once the window is exposed and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const QList<QColor> colours = {QColor(255, 0, 0), QColor(0, 85, 255), QColor(100, 100, 0),
                                   QColor(0, 170, 0), QColor(255, 0, 127), QColor(255, 178, 248),
                                   QColor(170, 255, 0), QColor(255, 170, 0)};
    QWidget *box = f.ui.car_layoutWidget;
    // The image may be larger than the widget on high-DPI screens, so points are scaled by the
    // ratio: at ratio 2 a centre of (30, 10) is read at pixel (60, 20).
    const QImage shot = box->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    for (int n = 1; n <= 8; ++n) {
        auto *value = f.window.findChild<QLineEdit *>(QStringLiteral("car_wave%1_value").arg(n));
        QVERIFY(value);
        QVERIFY(value->isVisible());
        // The centre is mapped into the coordinates of car_layoutWidget, because the grabbed image
        // starts at that widget's top left.
        const QPoint c = value->mapTo(box, value->rect().center());
        const QColor got = shot.pixelColor(int(c.x() * ratio), int(c.y() * ratio));
        // Only rgb() is compared, so alpha is ignored; the colours are the backgrounds set in the
        // sheets that channelStyles checks, for example rgb(100,100,0) for channel 3.
        QVERIFY2(got.rgb() == colours[n - 1].rgb(),
                 qPrintable(QStringLiteral("channel %1: %2 instead of %3")
                                .arg(n).arg(got.name(), colours[n - 1].name())));
    }
    // The eight value fields sit side by side in channel order, under the names.
    for (int n = 1; n < 8; ++n) {
        auto *a = f.window.findChild<QLineEdit *>(QStringLiteral("car_wave%1_value").arg(n));
        auto *b = f.window.findChild<QLineEdit *>(QStringLiteral("car_wave%1_value").arg(n + 1));
        // The strict comparison requires a gap between neighbours, so touching or overlapping
        // fields fail.
        QVERIFY(a->geometry().right() < b->geometry().left());
        QCOMPARE(a->geometry().top(), b->geometry().top());
    }
    // Names above values above the channel-count row above the scope, in the order
    // verticalLayout_58 and car_war_verticalLayout stack them.
    QVERIFY(f.ui.car_wave1->geometry().bottom() < f.ui.car_wave1_value->geometry().top());
    QVERIFY(f.ui.car_wave1_value->geometry().bottom() < f.ui.car_ware_num->geometry().top());
    QVERIFY(f.ui.car_ware_num->geometry().bottom() < f.ui.car_scope->geometry().top());
    // Checks the 500 minimum from sizeLimits_data against the height after layout.
    QVERIFY(f.ui.car_scope->height() >= 500);
}

// Building the real window binds every slot named after a form widget.
void TestFormCar::startUpBindsEverySlot()
{
    DialogAnswers answers;
    // Created before the window and kept after it, so messages from both building and destroying
    // the window are collected.
    MessageCatcher caught;
    {
        // Built and destroyed in its own scope, so the check below only runs once the window is
        // gone.
        MainWindow w;
    }
    // Qt's slot auto-connection prints "No matching signal" for a slot whose name does not match
    // any child's signal, so any such message fails the test and is shown as the failure text.
    for (const QString &m : qAsConst(caught.messages))
        QVERIFY2(!m.contains(QLatin1String("No matching signal")), qPrintable(m));
}

PD_TEST_MAIN(TestFormCar)
#include "test_form_car.moc"
