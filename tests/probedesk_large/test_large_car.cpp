// The smart-car page of the large form as setupUi builds it.
#include "testmain.h"
#include "../probedesk/formtables.h"

#include <QRadioButton>
#include <QTabWidget>

namespace {

// Each row gives a widget placed by rectangle: its name, class, parent and rectangle. The same
// table feeds the rows of placed and the check in nothingElsePlaced.
const Placed placedTable[] = {
    {"groupBox_12", "QGroupBox", "car_tab", {0, 10, 291, 581}},
    {"layoutWidget6", "QWidget", "groupBox_12", {4, 40, 274, 381}},
    {"car_tabWidget", "QTabWidget", "car_tab", {300, 10, 1291, 1061}},
    {"car_cam_layoutWidget", "QWidget", "tab_16", {220, 10, 701, 871}},
    {"groupBox_26", "QGroupBox", "tab_16", {10, 10, 201, 991}},
    {"layoutWidget7", "QWidget", "groupBox_26", {6, 40, 191, 143}},
    {"car_img_stacked", "QStackedWidget", "groupBox_26", {3, 200, 201, 821}},
    {"layoutWidget8", "QWidget", "page_8", {0, 20, 191, 341}},
    {"layoutWidget9", "QWidget", "page_9", {0, 20, 170, 140}},
    {"layoutWidget10", "QWidget", "page_10", {10, 20, 193, 82}},
    {"line", "QFrame", "tab_19", {270, 10, 20, 861}},
    {"car_ccd_left_layoutWidget", "QWidget", "tab_19", {4, 10, 260, 649}},
    {"car_ccd_layoutWidget", "QWidget", "tab_19", {291, 10, 991, 1001}},
    {"car_layoutWidget", "QWidget", "car_ware_tab", {10, 20, 1277, 1150}},
    {"groupBox_28", "QGroupBox", "tab_2", {2, 5, 691, 201}},
    {"layoutWidget11", "QWidget", "groupBox_28", {10, 10, 1095, 181}},
    {"layoutWidget12", "QWidget", "tab_2", {10, 210, 702, 498}},
};

// Keys are "object.property" and values are in builtValue's notation, holding the large form's
// value wherever it differs from the standard one. 16777215 is the unlimited width U.
QMap<QString, QString> largeValues()
{
    QMap<QString, QString> m;
    m.insert("label_36.text", "轨迹");
    m.insert("label_36.maximumSize", "120x16777215");
    m.insert("car_scope.minimumSize", "0x1000");
    m.insert("label_62.maximumSize", "150x16777215");
    m.insert("car_ware_num.maximumSize", "60x16777215");
    m.insert("label_74.maximumSize", "150x16777215");
    m.insert("car_ware_type.maximumSize", "150x16777215");
    // These eight buttons share one limit of 100 pixels in width.
    for (const char *b : {"car_y_zoomin", "car_y_zoomout", "car_y_tozero", "car_x_zoomin",
                          "car_x_zoomout", "car_ware_in", "car_ware_out", "car_ware_clear"})
        m.insert(QString(b) + ".maximumSize", "100x16777215");
    return m;
}

} // namespace

// One BuiltForm serves every slot from initTestCase to cleanupTestCase. Only imageRadioPairs
// builds its own, so its clicks cannot change what the other checks see.
class TestLargeCar : public QObject
{
    Q_OBJECT
    BuiltForm *form = nullptr;
    QWidget *page() const { return form->ui.car_tab; }

private slots:
    void initTestCase() { form = new BuiltForm; }
    void cleanupTestCase() { delete form; }

    void placed_data();
    void placed();
    void nothingElsePlaced();
    void containers_data();
    void containers();
    void regrouped_data();
    void regrouped();
    void propertiesAsStandard_data();
    void propertiesAsStandard();
    void sameObjectsAsStandard();
    void creationAndStackingOrder();
    void imageRadioPairs();
};

void TestLargeCar::placed_data()
{
    addPlacedRows(placedTable);
}

void TestLargeCar::placed()
{
    checkPlaced(&form->window);
}

void TestLargeCar::nothingElsePlaced()
{
    checkOnlyPlaced(page(), placedTable);
}

void TestLargeCar::containers_data()
{
    // Each row names a container widget and the layout it must hold.
    QTest::addColumn<QString>("layout");
    QTest::newRow("layoutWidget6") << "verticalLayout_70";
    QTest::newRow("car_cam_layoutWidget") << "car_img_Layout";
    QTest::newRow("layoutWidget7") << "verticalLayout_44";
    QTest::newRow("layoutWidget8") << "verticalLayout_61";
    QTest::newRow("layoutWidget9") << "verticalLayout_43";
    QTest::newRow("layoutWidget10") << "verticalLayout_53";
    QTest::newRow("car_ccd_left_layoutWidget") << "verticalLayout_51";
    QTest::newRow("car_ccd_layoutWidget") << "formLayout_5";
    QTest::newRow("car_layoutWidget") << "car_war_verticalLayout";
    QTest::newRow("layoutWidget11") << "verticalLayout_46";
    QTest::newRow("layoutWidget12") << "horizontalLayout_92";
}

void TestLargeCar::containers()
{
    checkContainer(page());
}

void TestLargeCar::regrouped_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("parentLayout");
    QTest::addColumn<QStringList>("items");
    // The parent layout is left empty for a layout set directly on its owner, matching the
    // containers table; items are listed in layout order.
    QTest::newRow("verticalLayout_70") << "layoutWidget6" << ""
        << QStringList{"verticalLayout_37", "car_iserror_check", "car_is_relink_check"};
    QTest::newRow("verticalLayout_61") << "layoutWidget8" << ""
        << QStringList{"verticalLayout_50", "car_img_save_checkBox", "car_img_save_Edit"};
    QTest::newRow("verticalLayout_50") << "layoutWidget8" << "verticalLayout_61"
        << QStringList{"verticalLayout_38", "verticalLayout_40"};
    // former top layouts, nested now
    QTest::newRow("verticalLayout_37") << "layoutWidget6" << "verticalLayout_70"
        << QStringList{"formLayout_4", "car_OpenCloseButton"};
    QTest::newRow("verticalLayout_38") << "layoutWidget8" << "verticalLayout_50"
        << QStringList{"car_bin_b", "car_bin_l"};
    QTest::newRow("verticalLayout_40") << "layoutWidget8" << "verticalLayout_50"
        << QStringList{"car_img_color_1b", "car_img_color_0b"};
    // same content under a container of another name
    QTest::newRow("verticalLayout_44") << "layoutWidget7" << ""
        << QStringList{"car_imgBox", "verticalLayout_41"};
}

void TestLargeCar::regrouped()
{
    checkRegrouped(page());
}

void TestLargeCar::propertiesAsStandard_data()
{
    QMap<QString, QString> large = largeValues();
    // The checked state of car_bin_b is left out here and tested on a fresh form in
    // imageRadioPairs.
    addStandardPropertyRows("car", &large, {"car_bin_b.checked"}); // imageRadioPairs
    // The helper has to take up every entry of large, so a leftover key is a differing value for a
    // property that is not in the standard page.
    QCOMPARE(large.keys(), QStringList()); // every differing property exists in both forms
}

void TestLargeCar::propertiesAsStandard()
{
    checkPropertyAsStandard(page());
}

void TestLargeCar::sameObjectsAsStandard()
{
    QString error;
    QMap<QString, QString> expected = standardObjects("car", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // QVERIFY on remove makes sure the standard page still has layoutWidget_2, and the next line
    // makes sure the large form does not.
    QVERIFY(expected.remove("layoutWidget_2"));
    QVERIFY(!form->window.findChild<QObject *>("layoutWidget_2"));
    // These are the three outer layouts that the regrouped rows show as new.
    for (const char *added : {"verticalLayout_50", "verticalLayout_61", "verticalLayout_70"})
        expected.insert(added, "QVBoxLayout");
    checkSameObjects(page(), expected);
}

void TestLargeCar::creationAndStackingOrder()
{
    QCOMPARE(childWidgetNames(page()), (QStringList{"groupBox_12", "car_tabWidget"}));
    QCOMPARE(childWidgetNames(form->ui.groupBox_12), QStringList{"layoutWidget6"});
    QCOMPARE(childWidgetNames(form->ui.groupBox_26), (QStringList{"layoutWidget7", "car_img_stacked"}));
    QCOMPARE(childWidgetNames(form->ui.page_8), QStringList{"layoutWidget8"});
    // raised after creation: line on top of the CCD page, the group on top of tab_2
    QCOMPARE(childWidgetNames(form->ui.tab_19),
             (QStringList{"car_ccd_layoutWidget", "car_ccd_left_layoutWidget", "line"}));
    QCOMPARE(childWidgetNames(form->ui.tab_2), (QStringList{"layoutWidget12", "groupBox_28"}));
    QTabWidget *tabs = form->ui.car_tabWidget;
    // The four tabs must appear in this order.
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->widget(0), form->ui.tab_16);
    QCOMPARE(tabs->widget(1), form->ui.tab_19);
    QCOMPARE(tabs->widget(2), form->ui.car_ware_tab);
    QCOMPARE(tabs->widget(3), form->ui.tab_2);
}

// Bit order and colour polarity are separate choices, as on the standard
// form. The large form puts both pairs under one parent, so each pair has
// its own button group.
void TestLargeCar::imageRadioPairs()
{
    // A fresh form is used so that the defaults checked here are untouched and the clicks below do
    // not carry over into other slots.
    BuiltForm fresh;
    Ui::MainWindow &ui = fresh.ui;
    QVERIFY(ui.car_img_color_1b->isChecked());
    QVERIFY(ui.car_bin_b->isChecked());
    // If all four radios shared one exclusive group, this click would clear car_bin_b.
    ui.car_img_color_0b->click();
    QVERIFY(ui.car_bin_b->isChecked());
    // Likewise, choosing the other bit order must leave the chosen colour polarity as it was.
    ui.car_bin_l->click();
    QVERIFY(ui.car_img_color_0b->isChecked());
}

PD_TEST_MAIN(TestLargeCar)
#include "test_large_car.moc"
