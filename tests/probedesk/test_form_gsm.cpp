// The GSM page of the main form as setupUi builds it.
#include "testmain.h"
#include "dialoganswers.h"
#include "formtables.h"
#include "mainwindow.h"
#include "net/ciplineedit.h"

#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>

namespace {

// Parent-relative geometry of every widget the GSM page places at a fixed rect; it is built fresh
// on each call, so placed_data and placedSurviveResize check the same table.
QVector<Placed> placedTable()
{
    QVector<Placed> t = {
        {"groupBox_3", "QGroupBox", "gsm_tab", {0, 10, 131, 181}},
        {"layoutWidget_12", "QWidget", "groupBox_3", {4, 15, 121, 157}},
        {"groupBox_4", "QGroupBox", "gsm_tab", {0, 200, 131, 311}},
        {"layoutWidget_13", "QWidget", "groupBox_4", {10, 20, 111, 291}},
        {"groupBox_6", "QGroupBox", "gsm_tab", {540, 20, 291, 281}},
        {"gsm_recvEdit", "QTextBrowser", "groupBox_6", {11, 21, 269, 251}},
        {"tabWidget_3", "QTabWidget", "gsm_tab", {140, 20, 391, 571}},
        {"groupBox_5", "QGroupBox", "tab_6", {10, 10, 365, 271}},
        {"layoutWidget13", "QWidget", "groupBox_5", {5, 20, 350, 244}},
        {"groupBox_47", "QGroupBox", "tab_6", {10, 290, 365, 271}},
        {"gsm_cmd_info", "QTextEdit", "groupBox_47", {10, 20, 345, 241}},
        {"groupBox_7", "QGroupBox", "tab_7", {10, 10, 171, 171}},
        {"layoutWidget_15", "QWidget", "groupBox_7", {10, 20, 151, 141}},
        {"layoutWidget_16", "QWidget", "tab_7", {190, 20, 191, 161}},
        {"layoutWidget14", "QWidget", "tab_7", {10, 195, 371, 351}},
        {"groupBox_24", "QGroupBox", "tab_9", {10, 10, 365, 221}},
        {"gsm_sendEdit", "QPlainTextEdit", "groupBox_24", {10, 20, 341, 121}},
        {"layoutWidget15", "QWidget", "groupBox_24", {10, 150, 341, 61}},
        {"groupBox_25", "QGroupBox", "tab_9", {10, 240, 365, 301}},
        {"layoutWidget_3", "QWidget", "groupBox_25", {10, 20, 341, 25}},
        {"layoutWidget_4", "QWidget", "groupBox_25", {10, 50, 341, 25}},
        {"layoutWidget_5", "QWidget", "groupBox_25", {10, 80, 341, 25}},
        {"layoutWidget_6", "QWidget", "groupBox_25", {10, 110, 341, 25}},
        {"layoutWidget_7", "QWidget", "groupBox_25", {10, 140, 341, 25}},
        {"layoutWidget_8", "QWidget", "groupBox_25", {10, 170, 341, 25}},
        {"layoutWidget_9", "QWidget", "groupBox_25", {10, 200, 341, 25}},
        {"layoutWidget_10", "QWidget", "groupBox_25", {10, 230, 341, 25}},
        {"layoutWidget16", "QWidget", "groupBox_25", {10, 270, 186, 18}},
        {"layoutWidget_25", "QWidget", "tab_8", {10, 10, 361, 251}},
        {"layoutWidget_27", "QWidget", "tab_8", {10, 290, 361, 251}},
        {"groupBox_27", "QGroupBox", "gsm_tab", {540, 310, 291, 241}},
        {"gsm_txEdit", "QTextBrowser", "groupBox_27", {10, 17, 271, 216}},
        {"layoutWidget17", "QWidget", "gsm_tab", {540, 560, 281, 25}},
        {"layoutWidget18", "QWidget", "gsm_tab", {10, 520, 121, 66}},
    };
    return t;
}

// Rich-text tool-tip shared by label_38 and label_76 in toolTips_data, kept in one constant so
// both rows compare against identical HTML, escaped quotes in the style attributes included.
const QString ucs2Note = QStringLiteral(
    "<html><head/><body><p><span style=\" color:#ff0000;\">UCS2码</span>中每个字符都占两个字节，"
    "比如数字2在UCS2码中的16进制是0x00 0x32，虽然它也是标准的ASCII码，一个字节也能表示，"
    "但是它还得在前面加个0x00。</p><p>Unicode 的编码方式与 ISO 10646 的通用字符集"
    "（Universal Character Set，UCS）概念相对应，<span style=\" color:#ff0000;\">目前实际应用的 "
    "Unicode 版本对应于 UCS-2</span>，使用16位的编码空间。也就是每个字符占用2个字节。"
    "这样理论上最多可以表示 2的16次方，即 65536 个字符。</p></body></html>");

} // namespace

// Tests the GSM tab. Read-only checks use the shared form, while tests that change values, current
// tabs or visibility build their own BuiltForm or MainWindow, so the shared form stays as setupUi
// left it.
class TestFormGsm : public QObject
{
    Q_OBJECT
    BuiltForm *shared = nullptr; // read-only checks share one form

private slots:
    // Created before the first test and deleted after the last, so every test that uses shared
    // sees the same objects.
    void initTestCase() { shared = new BuiltForm; }
    void cleanupTestCase() { delete shared; }
    void placed_data();
    void placed();
    void placedSurviveResize();
    void classes_data();
    void classes();
    void layouts_data();
    void layouts();
    void everyLayoutListed();
    void texts_data();
    void texts();
    void toolTips_data();
    void toolTips();
    void checkStates_data();
    void checkStates();
    void sizeLimits_data();
    void sizeLimits();
    void subPages();
    void stackingOrder();
    void commandButtons();
    void portBoxesAndSpins();
    void volumeSlider();
    void views();
    void addressEditor();
    void quickLinesFillTheRow();
};

// Feeds placedTable into the placed-widget rows that placed then checks one by one.
void TestFormGsm::placed_data()
{
    addPlacedRows(placedTable());
}

void TestFormGsm::placed()
{
    checkPlaced(&shared->window);
}

// No placed widget of the page follows the window's size.
void TestFormGsm::placedSurviveResize()
{
    // Declared before w, so it is destroyed after the window and exists for the window's whole
    // lifetime.
    DialogAnswers answers;
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Larger than the extent of every placed rect, whose right and bottom edges stop at 831 and
    // 591, so the fixed rects have room and must stay unchanged.
    w.resize(1300, 900);
    // Window managers may apply a resize later; the check retries for up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(w.size(), QSize(1300, 900), 10000);
    // Lets pending layout requests run before any geometry is read.
    QCoreApplication::processEvents();
    for (const Placed &p : placedTable()) {
        // findChild searches the whole window recursively and returns one match; the table name is
        // the failure message when it finds none.
        auto *x = w.findChild<QWidget *>(p.name);
        QVERIFY2(x, p.name);
        QVERIFY2(x->geometry() == p.rect, p.name);
    }
}

// Each row gives a class and the objects that must have it; the range helper appends the numbered
// names for the eight quick-send lines.
void TestFormGsm::classes_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("pages") << "QWidget" << QStringList{"gsm_tab", "tab_6", "tab_7", "tab_9", "tab_8"};
    QTest::newRow("labels") << "QLabel"
        << QStringList{"label_11", "label_12", "label_13", "label_14", "label_15", "label_16",
                       "label_17", "label_18", "label_19", "gsm_volumetest", "label_20", "label_21",
                       "label_22", "label_37", "label_38", "label_43", "label_76"};
    QTest::newRow("combo boxes") << "QComboBox"
        << QStringList{"gsm_portBox", "gsm_baudRateBox", "gsm_dataBitsBox", "gsm_parityBox",
                       "gsm_stopBitsBox"};
    QTest::newRow("push buttons") << "QPushButton"
        << (QStringList{"gsm_OpenCloseButton", "gsm_CNUMButton", "gsm_COPSButton", "gsm_CPINButton",
                        "gsm_CSQButton", "gsm_CGMIButton", "gsm_CGMMButton", "gsm_CGSNButton",
                        "gsm_ATE1Button", "gsm_ATE0Button", "gsm_set_myphonenum", "gsm_callButton",
                        "gsm_CLIP1Button", "gsm_sendsmsButton", "gsm_hangoffButton", "gsm_CLIP0Button",
                        "gsm_querysmsButton", "gsm_ATDLButton", "gsm_COLP1Button", "gsm_readsmsButton",
                        "gsm_answerButton", "gsm_COLP0Button", "gsm_IPinit", "gsm_TCPIPlink",
                        "gsm_UDPIPlink", "gsm_IPlinkclose", "gsm_CIPSHUTButton", "gsm_CIPSTATUSButton",
                        "gsm_GPRSsend", "gsm_send_cleanButton", "gsm_sendButton", "gsm_ch2ucs2Button",
                        "gsm_ucs22chButton", "gsm_string2hexButton", "gsm_gsm_hex2stringButton",
                        "gsm_recv_cleanButton", "gsm_tx_cleanButton"}
            + range("gsm_sendButton%1", 1, 8));
    QTest::newRow("check boxes") << "QCheckBox"
        << (QStringList{"gsm_gprssendnewline_ck", "gsm_gprssendHex_ck", "gsm_send_clean",
                        "gsm_sendnewline_ck", "gsm_sendHex_ck", "gsm_sendd_clean", "gsm_senddnewline_ck",
                        "gsm_recvHex_ck", "gsm_file_ck", "gsm_sendtime_ck"}
            + range("gsm_sendHex_ck%1", 1, 8));
    // Three named line edits plus the eight numbered quick-send edits; gsm_IP has its own
    // CIPLineEdit row.
    QTest::newRow("line edits") << "QLineEdit"
        << (QStringList{"gsm_numEdit", "gsm_smsnum", "gsm_fileEdit"} + range("gsm_sendEdit%1", 1, 8));
    QTest::newRow("plain text") << "QPlainTextEdit"
        << QStringList{"gsm_smstextEdit", "gsm_GPRStext", "gsm_sendEdit", "gsm_stringEdit", "gsm_hexEdit"};
    QTest::newRow("rich text") << "QTextEdit"
        << QStringList{"gsm_cmd_info", "gsm_chtextEdit", "gsm_ucs2textEdit"};
    QTest::newRow("browsers") << "QTextBrowser" << QStringList{"gsm_recvEdit", "gsm_txEdit"};
    QTest::newRow("spin boxes") << "QSpinBox" << QStringList{"gsm_lipport", "gsm_ipport"};
    QTest::newRow("slider") << "QSlider" << QStringList{"gsm_volumeslider"};
    QTest::newRow("address") << "CIPLineEdit" << QStringList{"gsm_IP"};
    QTest::newRow("tab widget") << "QTabWidget" << QStringList{"tabWidget_3"};
}

void TestFormGsm::classes()
{
    checkClasses(&shared->window);
}

// Rows are keyed by layout name and give class, owning widget and ordered items; the 45 rows here
// are the same set everyLayoutListed expects.
void TestFormGsm::layouts_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("owner"); // widget the layout is set on; empty when nested
    QTest::addColumn<QStringList>("items");
    // Horizontal spacer description reused in many rows; the only vertical spacer, in
    // verticalLayout_10, has its size and policies swapped.
    const QString hsp = QStringLiteral("spacer(40x20,Expanding,Minimum)");
    auto row = [](const QString &name, const char *cls, const QString &owner, const QStringList &items) {
        QTest::newRow(qPrintable(name)) << QString(cls) << owner << items;
    };
    row("verticalLayout_4", "QVBoxLayout", "layoutWidget_12", {"formLayout_2", "gsm_OpenCloseButton"});
    // Entries carry the form row index and L or F: label_11 to label_15 as L against the five
    // combo boxes as F, rows 0 to 4.
    row("formLayout_2", "QFormLayout", "",
        {"0L:label_11", "0F:gsm_portBox", "1L:label_12", "1F:gsm_baudRateBox", "2L:label_13",
         "2F:gsm_dataBitsBox", "3L:label_14", "3F:gsm_parityBox", "4L:label_15", "4F:gsm_stopBitsBox"});
    row("verticalLayout_5", "QVBoxLayout", "layoutWidget_13",
        {"gsm_CNUMButton", "gsm_COPSButton", "gsm_CPINButton", "gsm_CSQButton", "gsm_CGMIButton",
         "gsm_CGMMButton", "gsm_CGSNButton", "gsm_ATE1Button", "gsm_ATE0Button"});
    row("verticalLayout_12", "QVBoxLayout", "layoutWidget13",
        {"verticalLayout_11", "horizontalLayout_6", "horizontalLayout_73"});
    row("verticalLayout_11", "QVBoxLayout", "", {"horizontalLayout_74", "horizontalLayout_7"});
    row("horizontalLayout_74", "QHBoxLayout", "", {"horizontalLayout_8", "gsm_set_myphonenum"});
    row("horizontalLayout_8", "QHBoxLayout", "", {"label_16", "gsm_numEdit"});
    row("horizontalLayout_7", "QHBoxLayout", "", {"verticalLayout_10", "gsm_smstextEdit"});
    row("verticalLayout_10", "QVBoxLayout", "", {"label_17", "spacer(20x40,Minimum,Expanding)"});
    row("horizontalLayout_6", "QHBoxLayout", "",
        {"verticalLayout_9", "verticalLayout_8", "verticalLayout_7", "verticalLayout_6"});
    row("verticalLayout_9", "QVBoxLayout", "", {"gsm_callButton", "gsm_CLIP1Button", "gsm_sendsmsButton"});
    row("verticalLayout_8", "QVBoxLayout", "", {"gsm_hangoffButton", "gsm_CLIP0Button", "gsm_querysmsButton"});
    row("verticalLayout_7", "QVBoxLayout", "", {"gsm_ATDLButton", "gsm_COLP1Button", "gsm_readsmsButton"});
    row("verticalLayout_6", "QVBoxLayout", "", {"gsm_answerButton", "gsm_COLP0Button", "horizontalLayout_5"});
    row("horizontalLayout_5", "QHBoxLayout", "", {"label_18", "gsm_smsnum"});
    row("horizontalLayout_73", "QHBoxLayout", "", {"label_19", "gsm_volumeslider", "gsm_volumetest"});
    row("verticalLayout_14", "QVBoxLayout", "layoutWidget_15",
        {"horizontalLayout_9", "label_21", "gsm_IP", "horizontalLayout_10"});
    row("horizontalLayout_9", "QHBoxLayout", "", {"label_20", "gsm_lipport"});
    row("horizontalLayout_10", "QHBoxLayout", "", {"label_22", "gsm_ipport"});
    row("verticalLayout_15", "QVBoxLayout", "layoutWidget_16",
        {"gsm_IPinit", "horizontalLayout_24", "gsm_IPlinkclose", "gsm_CIPSHUTButton", "gsm_CIPSTATUSButton"});
    row("horizontalLayout_24", "QHBoxLayout", "", {"gsm_TCPIPlink", "gsm_UDPIPlink"});
    row("verticalLayout_19", "QVBoxLayout", "layoutWidget14", {"gsm_GPRStext", "horizontalLayout_41"});
    row("horizontalLayout_41", "QHBoxLayout", "",
        {hsp, "gsm_gprssendnewline_ck", "gsm_gprssendHex_ck", "gsm_GPRSsend"});
    row("verticalLayout_13", "QVBoxLayout", "layoutWidget15", {"horizontalLayout_28", "horizontalLayout_29"});
    row("horizontalLayout_28", "QHBoxLayout", "", {"gsm_send_clean", "gsm_sendnewline_ck", "gsm_sendHex_ck", hsp});
    row("horizontalLayout_29", "QHBoxLayout", "", {hsp, "gsm_send_cleanButton", "gsm_sendButton"});
    // Eight quick-send lines. For n = 1 the row is horizontalLayout_30 on layoutWidget_3 holding
    // gsm_sendHex_ck1, gsm_sendEdit1 and gsm_sendButton1; n = 8 gives horizontalLayout_37 on
    // layoutWidget_10, matching the eight rects in groupBox_25 of placedTable.
    for (int n = 1; n <= 8; ++n)
        row(QStringLiteral("horizontalLayout_%1").arg(n + 29), "QHBoxLayout",
            QStringLiteral("layoutWidget_%1").arg(n + 2),
            {QStringLiteral("gsm_sendHex_ck%1").arg(n), QStringLiteral("gsm_sendEdit%1").arg(n),
             QStringLiteral("gsm_sendButton%1").arg(n)});
    row("horizontalLayout_38", "QHBoxLayout", "layoutWidget16", {"gsm_sendd_clean", "gsm_senddnewline_ck"});
    row("verticalLayout_34", "QVBoxLayout", "layoutWidget_25",
        {"horizontalLayout_66", "gsm_chtextEdit", "horizontalLayout_67", "gsm_ucs2textEdit", "horizontalLayout_68"});
    row("horizontalLayout_66", "QHBoxLayout", "", {"label_37", hsp});
    row("horizontalLayout_67", "QHBoxLayout", "", {"label_38", hsp});
    row("horizontalLayout_68", "QHBoxLayout", "", {"gsm_ch2ucs2Button", hsp, "gsm_ucs22chButton"});
    row("verticalLayout_57", "QVBoxLayout", "layoutWidget_27",
        {"horizontalLayout_84", "gsm_stringEdit", "horizontalLayout_85", "gsm_hexEdit", "horizontalLayout_86"});
    row("horizontalLayout_84", "QHBoxLayout", "", {"label_43", hsp});
    row("horizontalLayout_85", "QHBoxLayout", "", {"label_76", hsp});
    row("horizontalLayout_86", "QHBoxLayout", "", {"gsm_string2hexButton", hsp, "gsm_gsm_hex2stringButton"});
    row("horizontalLayout_50", "QHBoxLayout", "layoutWidget17",
        {"gsm_recvHex_ck", "gsm_recv_cleanButton", "gsm_tx_cleanButton"});
    row("verticalLayout_56", "QVBoxLayout", "layoutWidget18", {"gsm_file_ck", "gsm_fileEdit", "gsm_sendtime_ck"});
}

void TestFormGsm::layouts()
{
    // The same 6 appears as the pixel gap between quick-send widgets that quickLinesFillTheRow
    // measures.
    checkLayoutRow(&shared->window, 6, QLayout::SetDefaultConstraint);
}

// Compares the set of layouts under gsm_tab with the 37 named layouts plus horizontalLayout_30 to
// _37, then requires uniqueObject to accept every object name on the page.
void TestFormGsm::everyLayoutListed()
{
    BuiltForm &f = *shared;
    const QStringList names = {
        "verticalLayout_4", "formLayout_2", "verticalLayout_5", "verticalLayout_12", "verticalLayout_11",
        "horizontalLayout_74", "horizontalLayout_8", "horizontalLayout_7", "verticalLayout_10",
        "horizontalLayout_6", "verticalLayout_9", "verticalLayout_8", "verticalLayout_7", "verticalLayout_6",
        "horizontalLayout_5", "horizontalLayout_73", "verticalLayout_14", "horizontalLayout_9",
        "horizontalLayout_10", "verticalLayout_15", "horizontalLayout_24", "verticalLayout_19",
        "horizontalLayout_41", "verticalLayout_13", "horizontalLayout_28", "horizontalLayout_29",
        "horizontalLayout_38", "verticalLayout_34", "horizontalLayout_66", "horizontalLayout_67",
        "horizontalLayout_68", "verticalLayout_57", "horizontalLayout_84", "horizontalLayout_85",
        "horizontalLayout_86", "horizontalLayout_50", "verticalLayout_56"};
    // For the comparison to pass, range must yield both ends, 30 through 37: the eight names the
    // quick-send loop in layouts_data builds.
    QStringList expected = names + range("horizontalLayout_%1", 30, 37);
    QStringList found;
    // Only names whose object casts to QLayout are kept; widgets on the page are skipped.
    for (const QString &name : formObjectNames(f.ui.gsm_tab))
        if (qobject_cast<QLayout *>(uniqueObject(&f.window, name)))
            found << name;
    // Both lists are sorted so only membership counts, not the order in which names are found.
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    for (const QString &name : formObjectNames(f.ui.gsm_tab)) {
        QString why;
        // why receives the helper's explanation when a name is rejected, and becomes the failure
        // message.
        QVERIFY2(uniqueObject(&f.window, name, &why), qPrintable(why));
    }
}

// One expected shown string per object, whether group title, caption, button text or editor
// contents; empty rows require editors and views to start blank.
void TestFormGsm::texts_data()
{
    QTest::addColumn<QString>("text");
    auto row = [](const QString &name, const QString &text) { QTest::newRow(qPrintable(name)) << text; };
    row("groupBox_3", "串口配置");
    row("label_11", "端口:");
    row("label_12", "波特率:");
    row("label_13", "数据位:");
    row("label_14", "校验:");
    row("label_15", "停止位:");
    row("gsm_OpenCloseButton", "打开串口");
    row("groupBox_4", "常用功能");
    row("gsm_CNUMButton", "本机号码");
    row("gsm_COPSButton", "SIM营运商");
    row("gsm_CPINButton", "SIM状态");
    row("gsm_CSQButton", "SIM信号强度");
    row("gsm_CGMIButton", "模块制造商");
    row("gsm_CGMMButton", "模块型号");
    row("gsm_CGSNButton", "模块IMEI号");
    row("gsm_ATE1Button", "开启回显");
    row("gsm_ATE0Button", "关闭回显");
    row("groupBox_6", "接收消息");
    row("gsm_recvEdit", "");
    row("groupBox_5", "电话功能");
    row("label_16", "手机号码:");
    // The number and SMS-position edits start with sample contents rather than blank.
    row("gsm_numEdit", "112");
    row("gsm_set_myphonenum", "存储为本机号码");
    row("label_17", "短信内容:");
    row("gsm_smstextEdit", "hello world!");
    row("gsm_callButton", "打电话");
    row("gsm_CLIP1Button", "设置拨号显示");
    row("gsm_sendsmsButton", "发短信");
    row("gsm_hangoffButton", "挂断电话");
    row("gsm_CLIP0Button", "关闭拨号显示");
    row("gsm_querysmsButton", "查询短信容量");
    row("gsm_ATDLButton", "重拨");
    row("gsm_COLP1Button", "设置来电显示");
    row("gsm_readsmsButton", "读短信");
    row("gsm_answerButton", "接听电话");
    row("gsm_COLP0Button", "关闭来电显示");
    row("label_18", "位置:");
    row("gsm_smsnum", "1");
    row("label_19", "调节音量");
    row("gsm_volumetest", "无效");
    row("groupBox_47", "常见命令解析");
    row("gsm_cmd_info", "");
    row("groupBox_7", "网络设置");
    row("label_20", "本地端口：");
    row("label_21", "服务器IP地址：");
    row("label_22", "服务器端口：");
    row("gsm_IPinit", "GPRS初始化");
    row("gsm_TCPIPlink", "TCP连接");
    row("gsm_UDPIPlink", "UDP连接");
    row("gsm_IPlinkclose", "断开连接");
    row("gsm_CIPSHUTButton", "关闭移动场景");
    // The trailing space is part of the expected button text.
    row("gsm_CIPSTATUSButton", "查询IP状态 ");
    row("gsm_GPRStext", "");
    row("gsm_gprssendnewline_ck", "发送新行");
    row("gsm_gprssendHex_ck", "hex");
    row("gsm_GPRSsend", "发送");
    row("groupBox_24", "单项发送");
    row("gsm_sendEdit", "");
    row("gsm_send_clean", "发送完自动清空");
    row("gsm_sendnewline_ck", "发送新行");
    row("gsm_sendHex_ck", "hex");
    row("gsm_send_cleanButton", "清发送区");
    row("gsm_sendButton", "发送");
    row("groupBox_25", "多项发送");
    // Each quick-send line adds three rows for n from 1 to 8: a hex check box, an empty edit and a
    // send button.
    for (int n = 1; n <= 8; ++n) {
        row(QStringLiteral("gsm_sendHex_ck%1").arg(n), "hex");
        row(QStringLiteral("gsm_sendEdit%1").arg(n), "");
        row(QStringLiteral("gsm_sendButton%1").arg(n), "发送");
    }
    row("gsm_sendd_clean", "发送完自动清空");
    row("gsm_senddnewline_ck", "发送新行");
    row("label_37", "汉字");
    row("gsm_chtextEdit", "");
    row("label_38", "UCS2(Unicode)");
    row("gsm_ucs2textEdit", "");
    row("gsm_ch2ucs2Button", "汉字转UCS2");
    row("gsm_ucs22chButton", "UCS2转汉字");
    row("label_43", "字符串");
    row("gsm_stringEdit", "");
    row("label_76", "十六进制");
    row("gsm_hexEdit", "");
    row("gsm_string2hexButton", "字符串转十六进制");
    row("gsm_gsm_hex2stringButton", "十六进制转字符串");
    row("groupBox_27", "历史发送消息记录");
    row("gsm_txEdit", "");
    row("gsm_recvHex_ck", "16进制显示");
    row("gsm_recv_cleanButton", "清接收区");
    row("gsm_tx_cleanButton", "清接历史发送");
    row("gsm_file_ck", "接收数据到文件:");
    row("gsm_fileEdit", "");
    row("gsm_sendtime_ck", "显示时间戳");
}

void TestFormGsm::texts()
{
    checkShownText(&shared->window);
}

// Expected tool-tips; a row with an empty QString requires the object to have no tool-tip at all.
void TestFormGsm::toolTips_data()
{
    QTest::addColumn<QString>("tip");
    // The leading space is part of the expected tip.
    QTest::newRow("gsm_COPSButton") << QStringLiteral(" 返回当前的模式和当前选择的运营商。如果没有运营商");
    QTest::newRow("gsm_numEdit") << QStringLiteral("免费电话：112");
    QTest::newRow("gsm_send_clean") << QStringLiteral("输入内容都直接发送出去");
    QTest::newRow("gsm_sendd_clean") << QStringLiteral("输入内容都直接发送出去");
    for (int n = 1; n <= 8; ++n)
        QTest::newRow(qPrintable(QStringLiteral("gsm_sendHex_ck%1").arg(n))) << QStringLiteral("16进制发送");
    QTest::newRow("label_38") << ucs2Note;
    QTest::newRow("label_76") << ucs2Note;
    // The doubled backslashes put a literal backslash before r and n in the tip text, not control
    // characters.
    QTest::newRow("gsm_txEdit") << QStringLiteral(
        "<html><head/><body><p>常见十六进制与按键对应关系：</p><p>0x1A == ctrl-Z </p>"
        "<p>0x1B == ESC </p><p>0x0D == CR (即C语言里的'\\r') </p>"
        "<p>0x0A == Enter (即C语言里的'\\n')</p></body></html>");
    // gsm_sendHex_ck must have no tip even though its eight numbered counterparts do, and
    // gsm_sendButton1 none either.
    for (const char *n : {"gsm_sendHex_ck", "gsm_CNUMButton", "gsm_CPINButton", "gsm_ATE0Button",
                          "gsm_set_myphonenum", "gsm_smsnum", "gsm_recvEdit", "gsm_gprssendHex_ck",
                          "gsm_sendnewline_ck", "gsm_senddnewline_ck", "gsm_sendButton1", "label_37",
                          "gsm_IP", "gsm_file_ck"})
        QTest::newRow(n) << QString();
}

void TestFormGsm::toolTips()
{
    checkToolTip(&shared->window);
}

// Only the new-line boxes of the single and multi send groups start checked; every hex,
// auto-clear, file and timestamp box starts unchecked.
void TestFormGsm::checkStates_data()
{
    QTest::addColumn<bool>("checked");
    QTest::newRow("gsm_sendnewline_ck") << true;
    QTest::newRow("gsm_senddnewline_ck") << true;
    for (const char *n : {"gsm_gprssendnewline_ck", "gsm_gprssendHex_ck", "gsm_send_clean", "gsm_sendHex_ck",
                          "gsm_sendd_clean", "gsm_recvHex_ck", "gsm_file_ck", "gsm_sendtime_ck"})
        QTest::newRow(n) << false;
    for (int n = 1; n <= 8; ++n)
        QTest::newRow(qPrintable(QStringLiteral("gsm_sendHex_ck%1").arg(n))) << false;
}

void TestFormGsm::checkStates()
{
    checkCheckState(&shared->window);
}

// Minimum and maximum sizes per widget; the 38 and 40 width caps on the numbered hex boxes and
// send buttons are the limits quickLinesFillTheRow later checks under a live layout.
void TestFormGsm::sizeLimits_data()
{
    QTest::addColumn<QSize>("min");
    QTest::addColumn<QSize>("max");
    for (int n = 1; n <= 8; ++n) {
        QTest::newRow(qPrintable(QStringLiteral("gsm_sendHex_ck%1").arg(n))) << QSize(0, 0) << QSize(38, U);
        QTest::newRow(qPrintable(QStringLiteral("gsm_sendEdit%1").arg(n))) << QSize(0, 0) << QSize(U, U);
        QTest::newRow(qPrintable(QStringLiteral("gsm_sendButton%1").arg(n))) << QSize(0, 0) << QSize(40, U);
    }
    // gsm_IP is the only row here with a height range, 21 to 40.
    QTest::newRow("gsm_IP") << QSize(0, 21) << QSize(U, 40);
    // These rows expect the same zero minimum and U by U maximum as the numbered edits, unlike the
    // capped numbered hex boxes and buttons.
    for (const char *n : {"gsm_sendHex_ck", "gsm_sendButton", "gsm_CNUMButton", "gsm_txEdit", "gsm_fileEdit"})
        QTest::newRow(n) << QSize(0, 0) << QSize(U, U);
}

void TestFormGsm::sizeLimits()
{
    checkSizeLimits(&shared->window);
}

// Checks the four inner pages by position: object name and title per index, with tab_9 before
// tab_8, no page layout, and the GSM page at index 2 of tabWidget_main.
void TestFormGsm::subPages()
{
    BuiltForm &f = *shared;
    const Ui::MainWindow &ui = f.ui;
    QTabWidget *tabs = ui.tabWidget_3;
    const QStringList pages = {"tab_6", "tab_7", "tab_9", "tab_8"};
    const QStringList titles = {"电话功能", "上网功能", "手动发送", "编码转换"};
    QCOMPARE(tabs->count(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), pages[i]);
        QCOMPARE(tabs->tabText(i), titles[i]);
        // Without a page layout the children keep the fixed rects from placedTable.
        QVERIFY(!tabs->widget(i)->layout());
    }
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabShape(), QTabWidget::Triangular);
    QCOMPARE(tabs->tabPosition(), QTabWidget::North);
    QCOMPARE(tabs->layoutDirection(), Qt::LeftToRight);
    QVERIFY(!ui.gsm_tab->layout());
    QCOMPARE(ui.tabWidget_main->indexOf(ui.gsm_tab), 2);
    QCOMPARE(ui.tabWidget_main->tabText(2), QStringLiteral("GSM调试助手"));
}

// Creation order is the stacking order; the children do not overlap.
void TestFormGsm::stackingOrder()
{
    BuiltForm &f = *shared;
    QStringList names;
    QList<QRect> rects;
    for (QObject *o : f.ui.gsm_tab->children()) {
        if (!o->isWidgetType())
            continue;
        names << o->objectName();
        rects << static_cast<QWidget *>(o)->geometry();
    }
    QCOMPARE(names, (QStringList{"groupBox_3", "groupBox_4", "groupBox_6", "tabWidget_3", "groupBox_27",
                                 "layoutWidget17", "layoutWidget18"}));
    // Pairwise check of the 7 widgets, 21 pairs. For example groupBox_3 ends at y 190 and
    // groupBox_4 starts at 200; groupBox_27 ends at 550 and layoutWidget17 starts at 560.
    for (int i = 0; i < rects.size(); ++i)
        for (int j = i + 1; j < rects.size(); ++j)
            QVERIFY2(!rects[i].intersects(rects[j]), qPrintable(names[i] + " overlaps " + names[j]));
}

// The twenty command buttons must be plain push buttons: enabled, not checkable, not checked; then
// every button on the page must be enabled.
void TestFormGsm::commandButtons()
{
    BuiltForm &f = *shared;
    const QStringList names = {
        "gsm_CNUMButton", "gsm_COPSButton", "gsm_CPINButton", "gsm_CSQButton", "gsm_CGMIButton",
        "gsm_CGMMButton", "gsm_CGSNButton", "gsm_ATE1Button", "gsm_ATE0Button", "gsm_callButton",
        "gsm_CLIP1Button", "gsm_sendsmsButton", "gsm_hangoffButton", "gsm_CLIP0Button",
        "gsm_querysmsButton", "gsm_ATDLButton", "gsm_COLP1Button", "gsm_readsmsButton",
        "gsm_answerButton", "gsm_COLP0Button"};
    for (const QString &n : names) {
        // findChild searches the whole window, not only gsm_tab.
        auto *b = f.window.findChild<QAbstractButton *>(n);
        QVERIFY2(b, qPrintable(n));
        QVERIFY2(b->isEnabled() && !b->isCheckable() && !b->isChecked(), qPrintable(n));
    }
    // QAbstractButton also matches check boxes, so every check box on the page must be enabled
    // too.
    for (QAbstractButton *b : f.ui.gsm_tab->findChildren<QAbstractButton *>())
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
}

void TestFormGsm::portBoxesAndSpins()
{
    // A private form, because the spin box values are changed below and the shared form must stay
    // untouched.
    BuiltForm f;
    const Ui::MainWindow &ui = f.ui;
    for (QComboBox *c : {ui.gsm_portBox, ui.gsm_baudRateBox, ui.gsm_dataBitsBox, ui.gsm_parityBox,
                         ui.gsm_stopBitsBox})
        QCOMPARE(c->count(), 0);
    // Every field widget that is not fixed-size may widen to the column.
    QCOMPARE(ui.formLayout_2->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
    const QList<QPair<QSpinBox *, int>> spins = {{ui.gsm_lipport, 8000}, {ui.gsm_ipport, 8080}};
    for (const auto &s : spins) {
        QSpinBox *box = s.first;
        QCOMPARE(box->value(), s.second);
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), 65535);
        QCOMPARE(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
        QVERIFY(!box->acceptDrops());
        QVERIFY(!box->autoFillBackground());
        // 70000 is above the maximum and clamps to 65535; -1 below clamps to the minimum 0.
        box->setValue(70000);
        QCOMPARE(box->value(), 65535);
        box->setValue(-1);
        QCOMPARE(box->value(), 0);
        // The keyboard still steps the value.
        box->setValue(100);
        // From 100 one step gives 101, so the single step is 1 even though no step buttons are
        // drawn.
        box->stepBy(1);
        QCOMPARE(box->value(), 101);
    }
}

void TestFormGsm::volumeSlider()
{
    // Own form, because the slider is moved below.
    BuiltForm f;
    QSlider *s = f.ui.gsm_volumeslider;
    QCOMPARE(s->orientation(), Qt::Horizontal);
    QCOMPARE(s->minimum(), 0);
    QCOMPARE(s->maximum(), 100);
    QCOMPARE(s->value(), 0);
    // Tracking off is what the drag check below depends on: value follows the position only when
    // the handle is released.
    QVERIFY(!s->hasTracking());
    QVERIFY(!s->invertedAppearance());
    QVERIFY(!s->invertedControls());
    QCOMPARE(s->tickPosition(), QSlider::NoTicks);

    // While the handle is dragged, only the release reports the value.
    QSignalSpy changed(s, &QSlider::valueChanged);
    // Holding the slider down turns the following position changes into a drag.
    s->setSliderDown(true);
    for (int v : {10, 40, 75})
        s->setSliderPosition(v);
    QCOMPARE(changed.count(), 0);
    s->setSliderDown(false);
    QCOMPARE(changed.count(), 1);
    // The one signal carries the last position, 75, not the intermediate 10 or 40.
    QCOMPARE(changed.first().first().toInt(), 75);
}

// The three display panes are read-only yet enabled, while the conversion, send, GPRS and SMS
// editors accept input.
void TestFormGsm::views()
{
    BuiltForm &f = *shared;
    const Ui::MainWindow &ui = f.ui;
    QVERIFY(ui.gsm_cmd_info->isReadOnly());
    QVERIFY(ui.gsm_recvEdit->isReadOnly());
    QVERIFY(ui.gsm_txEdit->isReadOnly());
    QVERIFY(ui.gsm_recvEdit->isEnabled());
    QVERIFY(ui.gsm_txEdit->isEnabled());
    for (QTextEdit *e : {ui.gsm_chtextEdit, ui.gsm_ucs2textEdit})
        QVERIFY(!e->isReadOnly());
    for (QPlainTextEdit *e : {ui.gsm_sendEdit, ui.gsm_stringEdit, ui.gsm_hexEdit, ui.gsm_GPRStext,
                              ui.gsm_smstextEdit})
        QVERIFY(!e->isReadOnly());
    QCOMPARE(ui.gsm_fileEdit->echoMode(), QLineEdit::Normal);
}

// gsm_IP sits in layoutWidget_15, the owner of verticalLayout_14, draws a raised box frame and
// starts with the text 1.1.1.1.
void TestFormGsm::addressEditor()
{
    BuiltForm &f = *shared;
    CIPLineEdit *ip = f.ui.gsm_IP;
    QCOMPARE(ip->parentWidget(), f.ui.layoutWidget_15);
    QCOMPARE(ip->frameShape(), QFrame::Box);
    QCOMPARE(ip->frameShadow(), QFrame::Raised);
    QCOMPARE(ip->text(), QStringLiteral("1.1.1.1"));
    QVERIFY(!ip->isWindow());
    QCOMPARE(ip->windowType(), Qt::Widget);
}

// The narrow ends keep their limits and the line edit takes the rest.
void TestFormGsm::quickLinesFillTheRow()
{
    // A private form, because switching tabs and showing the window would change the shared one.
    BuiltForm f;
    // Making gsm_tab and tab_9 current puts the quick-send lines on screen, so their layouts
    // assign real geometry.
    f.ui.tabWidget_main->setCurrentWidget(f.ui.gsm_tab);
    f.ui.tabWidget_3->setCurrentWidget(f.ui.tab_9);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    for (int n = 1; n <= 8; ++n) {
        auto *ck = f.window.findChild<QWidget *>(QStringLiteral("gsm_sendHex_ck%1").arg(n));
        auto *edit = f.window.findChild<QWidget *>(QStringLiteral("gsm_sendEdit%1").arg(n));
        auto *button = f.window.findChild<QWidget *>(QStringLiteral("gsm_sendButton%1").arg(n));
        QVERIFY(ck && edit && button);
        // Waits until the layout has given the edit a width; before that it can still be zero
        // wide.
        QTRY_VERIFY(edit->width() > 0);
        // Positions are relative to the row widgets layoutWidget_3 to _10, each 341 wide, so x 0
        // here and a right edge of 340 below mean the row has no side margins.
        QCOMPARE(ck->x(), 0);
        QVERIFY(ck->width() <= 38);
        QVERIFY(button->width() <= 40);
        // Six pixels between neighbours. With the check box at its 38 cap its right edge is 37 and
        // the edit starts at 44; a 40-wide button starts at 301, leaving the edit 251 wide.
        QCOMPARE(edit->x(), ck->geometry().right() + 1 + 6);
        QCOMPARE(button->x(), edit->geometry().right() + 1 + 6);
        QCOMPARE(button->geometry().right(), 340);
    }
}

PD_TEST_MAIN(TestFormGsm)
#include "test_form_gsm.moc"
