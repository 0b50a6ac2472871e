// The serial terminal page of the large form as setupUi builds it.
#include "testmain.h"
#include "../probedesk/formtables.h"

#include <QTabWidget>

namespace {

// Each row gives an object's name, class, parent name and geometry as x, y, width and height. The
// 1301 by 1065 of layoutWidget2 is the column that receiveColumnShares expects the receive group
// and the send tabs to fill.
const Placed placedTable[] = {
    {"groupBox", "QGroupBox", "uart_tab", {0, 10, 281, 421}},
    {"layoutWidget", "QWidget", "groupBox", {4, 42, 274, 358}},
    {"groupBox_2", "QGroupBox", "uart_tab", {0, 440, 281, 481}},
    {"layoutWidget1", "QWidget", "groupBox_2", {10, 31, 261, 404}},
    {"layoutWidget2", "QWidget", "uart_tab", {289, 10, 1301, 1065}},
    {"uart_recvEdit", "QPlainTextEdit", "uart_recvgroup", {10, 30, 1381, 461}},
    {"uart_sendEdit", "QPlainTextEdit", "tab_3", {6, 7, 1381, 461}},
    {"layoutWidget3", "QWidget", "tab_3", {0, 470, 817, 44}},
    {"layoutWidget4", "QWidget", "tab_4", {0, 1, 1291, 300}},
    {"groupBox_23", "QGroupBox", "tab_5", {10, 140, 931, 311}},
    {"plainTextEdit", "QPlainTextEdit", "groupBox_23", {10, 40, 911, 161}},
    {"layoutWidget5", "QWidget", "tab_5", {10, 10, 922, 99}},
};

// Properties whose large value differs from the standard form, or that only
// the large form sets.
QMap<QString, QString> largeValues()
{
    QMap<QString, QString> m;
    // Gives the receive group the 500-pixel minimum height that receiveColumnShares checks for.
    m.insert("uart_recvgroup.minimumSize", "0x500");
    // Adds ten rows, uart_sendButton1 to uart_sendButton10, each capped at 80 pixels wide;
    // 16777215 is Qt's largest widget size, so the height stays unlimited.
    for (int n = 1; n <= 10; ++n)
        m.insert(QStringLiteral("uart_sendButton%1.maximumSize").arg(n), "80x16777215");
    return m;
}

} // namespace

// All slots share one BuiltForm, made once in initTestCase. QtTest runs slots in declaration
// order, so receiveColumnShares, which activates a layout and moves widgets, comes after every
// check of the geometry as built.
class TestLargeUart : public QObject
{
    Q_OBJECT
    BuiltForm *form = nullptr;
    // This is the root for the searches below; form exists only between initTestCase and
    // cleanupTestCase.
    QWidget *page() const { return form->ui.uart_tab; }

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
    void receiveColumnShares();
};

void TestLargeUart::placed_data()
{
    // Rows come from placedTable; placed() then looks each one up from the whole window rather
    // than from page().
    addPlacedRows(placedTable);
}

void TestLargeUart::placed()
{
    checkPlaced(&form->window);
}

void TestLargeUart::nothingElsePlaced()
{
    checkOnlyPlaced(page(), placedTable);
}

void TestLargeUart::containers_data()
{
    // The row tag is the container widget and the column names the layout expected on it.
    // containers() fetches nothing itself, so checkContainer works from the current row.
    QTest::addColumn<QString>("layout");
    QTest::newRow("layoutWidget") << "verticalLayout_68";
    QTest::newRow("layoutWidget1") << "verticalLayout_54";
    QTest::newRow("layoutWidget2") << "verticalLayout_67";
    QTest::newRow("layoutWidget3") << "horizontalLayout_48";
    QTest::newRow("layoutWidget4") << "verticalLayout_71";
    QTest::newRow("layoutWidget5") << "verticalLayout_18";
}

void TestLargeUart::containers()
{
    checkContainer(page());
}

void TestLargeUart::regrouped_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("spacing");
    // The row tag is the layout's object name. items lists its entries in order, and owner names
    // the widget at the top of the layout tree it lies in.
    QTest::newRow("verticalLayout_68") << "layoutWidget"
        << QStringList{"verticalLayout_2", "uart_iserror_check", "uart_is_relink_check"} << 6;
    QTest::newRow("verticalLayout_67") << "layoutWidget2"
        << QStringList{"uart_recvgroup", "tabWidget_2"} << 6;
    QTest::newRow("verticalLayout_71") << "layoutWidget4"
        << QStringList{"horizontalLayout_20", "horizontalLayout_21"} << 6;
    // former top layouts, nested now: own spacing kept, no margins
    QTest::newRow("verticalLayout_2") << "layoutWidget"
        << QStringList{"formLayout", "uart_OpenCloseButton"} << 6;
    // Although it is nested in verticalLayout_71, its owner is layoutWidget4, the widget that tree
    // hangs from.
    QTest::newRow("horizontalLayout_20") << "layoutWidget4"
        << QStringList{"verticalLayout", "verticalLayout_3"} << 6;
    // This is the only row with a spacing of 4, and the only one that also gets the
    // size-constraint check below.
    QTest::newRow("horizontalLayout_21") << "layoutWidget4"
        << QStringList{"spacer(40x20,Expanding,Minimum)", "uart_sendButton_cycle",
                       "uart_cycletime_ms", "label_8"} << 4;
}

void TestLargeUart::regrouped()
{
    QFETCH(QString, owner);
    QFETCH(QStringList, items);
    QFETCH(int, spacing);
    // The data tag doubles as the layout's object name; findChild searches the page's whole
    // subtree, so nested layouts are found too.
    auto *l = page()->findChild<QLayout *>(QTest::currentDataTag());
    QVERIFY(l);
    QCOMPARE(describeLayout(l), items);
    QCOMPARE(layoutOwner(l)->objectName(), owner);
    // An empty string means layoutFault has nothing to report.
    QCOMPARE(layoutFault(l), QString());
    QCOMPARE(l->spacing(), spacing);
    // Every row, nested or top, expects zero margins; receiveColumnShares relies on this for
    // verticalLayout_67.
    QCOMPARE(marginsText(l), QStringLiteral("0,0,0,0"));
    if (l->objectName() == QLatin1String("horizontalLayout_21"))
        QCOMPARE(l->sizeConstraint(), QLayout::SetMinimumSize);
}

void TestLargeUart::propertiesAsStandard_data()
{
    // One map feeds both helpers, so the large values replace or add to the standard expectations
    // in both the property rows and the size rows.
    QMap<QString, QString> large = largeValues();
    addStandardPropertyRows("uart", &large);
    addSizePropertyRows(large);
}

void TestLargeUart::propertiesAsStandard()
{
    checkPropertyAsStandard(page());
}

void TestLargeUart::sameObjectsAsStandard()
{
    QString error;
    QMap<QString, QString> expected = standardObjects("uart", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The three layouts the large form adds are the top layouts of layoutWidget, layoutWidget2 and
    // layoutWidget4, as containers_data lists them.
    for (const char *added : {"verticalLayout_67", "verticalLayout_68", "verticalLayout_71"})
        expected.insert(added, "QVBoxLayout");
    checkSameObjects(page(), expected);
}

void TestLargeUart::creationOrder()
{
    // Child widgets come back in creation order, so these checks pin the order in which setupUi
    // makes them.
    QCOMPARE(childWidgetNames(page()), (QStringList{"groupBox", "groupBox_2", "layoutWidget2"}));
    QCOMPARE(childWidgetNames(form->ui.layoutWidget2), (QStringList{"uart_recvgroup", "tabWidget_2"}));
    QCOMPARE(childWidgetNames(form->ui.groupBox), QStringList{"layoutWidget"});
    QCOMPARE(childWidgetNames(form->ui.tab_4), QStringList{"layoutWidget4"});
    QTabWidget *tabs = form->ui.tabWidget_2;
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->widget(0), form->ui.tab_3);
    QCOMPARE(tabs->widget(1), form->ui.tab_4);
    QCOMPARE(tabs->widget(2), form->ui.tab_5);
    // The send page, tab_3, is the one shown first.
    QCOMPARE(tabs->currentIndex(), 0);
}

// The receive group sits above the send tabs, both as wide as their column,
// the group at least 500 high.
void TestLargeUart::receiveColumnShares()
{
    // Forces the layout to set its children's geometry now instead of on a later event.
    form->ui.layoutWidget2->layout()->activate();
    const QRect recv = form->ui.uart_recvgroup->geometry();
    const QRect send = form->ui.tabWidget_2->geometry();
    // The group sits at the origin because verticalLayout_67 has zero margins.
    QCOMPARE(recv.topLeft(), QPoint(0, 0));
    QCOMPARE(recv.width(), 1301);
    QCOMPARE(send.width(), 1301);
    QVERIFY2(recv.height() >= 500, qPrintable(QString::number(recv.height())));
    // QRect::bottom() is the last pixel row, top plus height minus one. The tabs therefore start
    // one row below it plus the layout's spacing of 6.
    QCOMPARE(send.top(), recv.bottom() + 1 + 6);
    // 1065 is layoutWidget2's height in placedTable, so its last pixel row is 1064 and the tabs
    // fill the rest of the column.
    QCOMPARE(send.bottom(), 1065 - 1);
}

PD_TEST_MAIN(TestLargeUart)
#include "test_large_uart.moc"
