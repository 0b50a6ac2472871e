// The GSM page of the large form as setupUi builds it.
#include "testmain.h"
#include "../probedesk/formtables.h"

#include <QTabWidget>

namespace {

// Gives the name, class, parent and rectangle of every placed widget on the GSM page. placed_data
// turns it into rows, and nothingElsePlaced uses the same table to check that nothing else on the
// page is placed. The last two rows sit in group boxes inside layoutWidget20.
const Placed placedTable[] = {
    {"groupBox_3", "QGroupBox", "gsm_tab", {0, 10, 281, 311}},
    {"layoutWidget_12", "QWidget", "groupBox_3", {4, 30, 272, 270}},
    {"groupBox_4", "QGroupBox", "gsm_tab", {0, 330, 281, 481}},
    {"layoutWidget_13", "QWidget", "groupBox_4", {10, 40, 261, 419}},
    {"tabWidget_3", "QTabWidget", "gsm_tab", {290, 20, 601, 1051}},
    {"groupBox_5", "QGroupBox", "tab_6", {10, 10, 581, 361}},
    {"layoutWidget13", "QWidget", "groupBox_5", {5, 30, 571, 318}},
    {"groupBox_47", "QGroupBox", "tab_6", {10, 380, 581, 631}},
    {"gsm_cmd_info", "QTextEdit", "groupBox_47", {5, 33, 571, 591}},
    {"groupBox_7", "QGroupBox", "tab_7", {10, 10, 311, 241}},
    {"layoutWidget_15", "QWidget", "groupBox_7", {10, 40, 291, 191}},
    {"layoutWidget_16", "QWidget", "tab_7", {330, 9, 260, 233}},
    {"layoutWidget14", "QWidget", "tab_7", {10, 260, 581, 741}},
    {"groupBox_24", "QGroupBox", "tab_9", {10, 10, 581, 391}},
    {"layoutWidget15", "QWidget", "groupBox_24", {10, 30, 561, 351}},
    {"groupBox_25", "QGroupBox", "tab_9", {10, 410, 581, 601}},
    {"layoutWidget16", "QWidget", "groupBox_25", {10, 40, 561, 551}},
    {"layoutWidget17", "QWidget", "tab_8", {10, 10, 581, 1001}},
    {"layoutWidget18", "QWidget", "gsm_tab", {10, 830, 273, 130}},
    {"layoutWidget19", "QWidget", "gsm_tab", {900, 1030, 549, 43}},
    {"layoutWidget20", "QWidget", "gsm_tab", {895, 21, 691, 991}},
    {"gsm_recvEdit", "QTextBrowser", "groupBox_6", {11, 41, 721, 441}},
    {"gsm_txEdit", "QTextBrowser", "groupBox_27", {10, 40, 721, 441}},
};

// These standard-form containers are absent from the large form. sameObjectsAsStandard requires
// each to be in the standard list and missing here.
const char *const removedContainers[] = {
    "layoutWidget_3", "layoutWidget_4", "layoutWidget_5", "layoutWidget_6", "layoutWidget_7",
    "layoutWidget_8", "layoutWidget_9", "layoutWidget_10", "layoutWidget_25", "layoutWidget_27",
};

// Holds the expected values that differ from the standard form, keyed "object.property", with
// sizes written as "WxH".
QMap<QString, QString> largeValues()
{
    QMap<QString, QString> m;
    m.insert("gsm_recvEdit.minimumSize", "581x271");
    m.insert("gsm_recvEdit.maximumSize", "9999x9999");
    m.insert("gsm_txEdit.maximumSize", "9999x9999");
    // All eight send buttons, 1 to 8, share the 60-pixel width cap.
    for (int n = 1; n <= 8; ++n)
        m.insert(QStringLiteral("gsm_sendButton%1.maximumSize").arg(n), "60x16777215");
    // The three view controls, which sit in horizontalLayout_50, are capped at 41 pixels high.
    for (const char *v : {"gsm_recvHex_ck", "gsm_recv_cleanButton", "gsm_tx_cleanButton"})
        m.insert(QString(v) + ".maximumSize", "16777215x41");
    return m;
}

} // namespace

class TestLargeGsm : public QObject
{
    Q_OBJECT
    BuiltForm *form = nullptr;
    // The GSM page of the shared form is the root that each helper check searches.
    QWidget *page() const { return form->ui.gsm_tab; }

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
    void creationOrder();
    void viewColumnShares();
};

void TestLargeGsm::placed_data()
{
    addPlacedRows(placedTable);
}

void TestLargeGsm::placed()
{
    checkPlaced(&form->window);
}

void TestLargeGsm::nothingElsePlaced()
{
    checkOnlyPlaced(page(), placedTable);
}

void TestLargeGsm::containers_data()
{
    // Each row is named after a container, and the column gives the layout that must be its top
    // layout.
    QTest::addColumn<QString>("layout");
    QTest::newRow("layoutWidget_12") << "verticalLayout_4";
    QTest::newRow("layoutWidget_13") << "verticalLayout_5";
    QTest::newRow("layoutWidget13") << "verticalLayout_12";
    QTest::newRow("layoutWidget_15") << "verticalLayout_14";
    QTest::newRow("layoutWidget_16") << "verticalLayout_15";
    QTest::newRow("layoutWidget14") << "verticalLayout_19";
    QTest::newRow("layoutWidget15") << "verticalLayout_62";
    QTest::newRow("layoutWidget16") << "verticalLayout_63";
    QTest::newRow("layoutWidget17") << "verticalLayout_64";
    QTest::newRow("layoutWidget18") << "verticalLayout_56";
    QTest::newRow("layoutWidget19") << "horizontalLayout_50";
    QTest::newRow("layoutWidget20") << "verticalLayout_69";
}

void TestLargeGsm::containers()
{
    checkContainer(page());
}

void TestLargeGsm::regrouped_data()
{
    // Each row is named after a layout and gives the container that owns it, the layout it is
    // nested in (empty for a top layout) and its items in order.
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("parentLayout");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("verticalLayout_62") << "layoutWidget15" << ""
        << QStringList{"gsm_sendEdit", "verticalLayout_13"};
    QTest::newRow("verticalLayout_63") << "layoutWidget16" << ""
        << QStringList{"horizontalLayout_30", "horizontalLayout_31", "horizontalLayout_32",
                       "horizontalLayout_33", "horizontalLayout_34", "horizontalLayout_35",
                       "horizontalLayout_36", "horizontalLayout_37", "horizontalLayout_38"};
    QTest::newRow("verticalLayout_64") << "layoutWidget17" << ""
        << QStringList{"verticalLayout_34", "verticalLayout_57"};
    QTest::newRow("verticalLayout_69") << "layoutWidget20" << ""
        << QStringList{"groupBox_6", "groupBox_27"};
    // former top layouts, nested now
    QTest::newRow("verticalLayout_13") << "layoutWidget15" << "verticalLayout_62"
        << QStringList{"horizontalLayout_28", "horizontalLayout_29"};
    QTest::newRow("horizontalLayout_30") << "layoutWidget16" << "verticalLayout_63"
        << QStringList{"gsm_sendHex_ck1", "gsm_sendEdit1", "gsm_sendButton1"};
    QTest::newRow("horizontalLayout_34") << "layoutWidget16" << "verticalLayout_63"
        << QStringList{"gsm_sendHex_ck5", "gsm_sendEdit5", "gsm_sendButton5"};
    QTest::newRow("horizontalLayout_37") << "layoutWidget16" << "verticalLayout_63"
        << QStringList{"gsm_sendHex_ck8", "gsm_sendEdit8", "gsm_sendButton8"};
    QTest::newRow("horizontalLayout_38") << "layoutWidget16" << "verticalLayout_63"
        << QStringList{"gsm_sendd_clean", "gsm_senddnewline_ck"};
    QTest::newRow("verticalLayout_34") << "layoutWidget17" << "verticalLayout_64"
        << QStringList{"horizontalLayout_66", "gsm_chtextEdit", "horizontalLayout_67",
                       "gsm_ucs2textEdit", "horizontalLayout_68"};
    QTest::newRow("verticalLayout_57") << "layoutWidget17" << "verticalLayout_64"
        << QStringList{"horizontalLayout_84", "gsm_stringEdit", "horizontalLayout_85",
                       "gsm_hexEdit", "horizontalLayout_86"};
    // the view controls under a container of another name
    QTest::newRow("horizontalLayout_50") << "layoutWidget19" << ""
        << QStringList{"gsm_recvHex_ck", "gsm_recv_cleanButton", "gsm_tx_cleanButton"};
}

void TestLargeGsm::regrouped()
{
    checkRegrouped(page());
}

void TestLargeGsm::propertiesAsStandard_data()
{
    // The same map of large values feeds the standard property rows for the gsm page and then the
    // size rows.
    QMap<QString, QString> large = largeValues();
    addStandardPropertyRows("gsm", &large);
    addSizePropertyRows(large);
}

void TestLargeGsm::propertiesAsStandard()
{
    checkPropertyAsStandard(page());
}

void TestLargeGsm::sameObjectsAsStandard()
{
    QString error;
    // standardObjects maps names to classes for the standard gsm page; a non-empty error stops the
    // test.
    QMap<QString, QString> expected = standardObjects("gsm", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *gone : removedContainers) {
        // QMap::remove returns the count removed, so zero fails here. Each name must be in the
        // standard list and also missing from the large window.
        QVERIFY2(expected.remove(gone), gone);
        QVERIFY2(!form->window.findChild<QObject *>(gone), gone);
    }
    for (const char *added : {"verticalLayout_62", "verticalLayout_63", "verticalLayout_64",
                              "verticalLayout_69"})
        expected.insert(added, "QVBoxLayout");
    // container names that the standard form gives to the GPS page
    expected.insert("layoutWidget19", "QWidget");
    expected.insert("layoutWidget20", "QWidget");
    // The page is compared against the standard map adjusted for the large form.
    checkSameObjects(page(), expected);
}

void TestLargeGsm::creationOrder()
{
    QCOMPARE(childWidgetNames(page()),
             (QStringList{"groupBox_3", "groupBox_4", "tabWidget_3", "layoutWidget18",
                          "layoutWidget19", "layoutWidget20"}));
    QCOMPARE(childWidgetNames(form->ui.layoutWidget20), (QStringList{"groupBox_6", "groupBox_27"}));
    QCOMPARE(childWidgetNames(form->ui.groupBox_24), QStringList{"layoutWidget15"});
    QCOMPARE(childWidgetNames(form->ui.groupBox_25), QStringList{"layoutWidget16"});
    QCOMPARE(childWidgetNames(form->ui.tab_8), QStringList{"layoutWidget17"});
    // The tab order is tab_6, tab_7, tab_9, tab_8, so tab_8 comes last although its number is
    // lower.
    QTabWidget *tabs = form->ui.tabWidget_3;
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->widget(0), form->ui.tab_6);
    QCOMPARE(tabs->widget(1), form->ui.tab_7);
    QCOMPARE(tabs->widget(2), form->ui.tab_9);
    QCOMPARE(tabs->widget(3), form->ui.tab_8);
}

// The receive group sits above the history group, both as wide as their
// column, sharing its height.
void TestLargeGsm::viewColumnShares()
{
    // activate() lays out the container now, without showing the window, so both group boxes get
    // real geometries.
    form->ui.layoutWidget20->layout()->activate();
    const QRect recv = form->ui.groupBox_6->geometry();
    const QRect hist = form->ui.groupBox_27->geometry();
    QCOMPARE(recv.topLeft(), QPoint(0, 0));
    QCOMPARE(recv.width(), 691);
    QCOMPARE(hist.width(), 691);
    // QRect::bottom() is top + height − 1, so the history group starts one row past the receive
    // group's last row plus spacing 6. A receive box over rows 0 to 489 puts history at 496.
    QCOMPARE(hist.top(), recv.bottom() + 1 + 6);
    // The container is 991 high, so its last row is 990. The two groups therefore fill the column
    // with no bottom margin.
    QCOMPARE(hist.bottom(), 991 - 1);
    QVERIFY(recv.height() > 0 && hist.height() > 0);
}

PD_TEST_MAIN(TestLargeGsm)
#include "test_large_gsm.moc"
