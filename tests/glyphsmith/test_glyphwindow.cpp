// The glyphsmith window: form, page order file, font page generators, text
// sources, preview, path choosers, CSV buttons, links and file helpers.
#include "testmain.h"
#include "appinfo.h"
#include "dialoganswers.h"
#include "glyphrender.h"
#include "glyphtests.h"
#include "mainwindow.h"
#include "textcodec.h"
#include "ui_mainwindow.h"
#include "urlopener.h"

#include <QFile>
#include <QSignalSpy>
#include <QWebPage>
#include <memory>

// A fresh table holds no items, so an item is created on first use before its text is set. setItem
// gives the table ownership of it.
static void setCell(QTableWidget *t, int row, int col, const QString &text)
{
    if (!t->item(row, col))
        t->setItem(row, col, new QTableWidgetItem);
    t->item(row, col)->setText(text);
}

static QString cell(QTableWidget *t, int row, int col)
{
    return t->item(row, col) ? t->item(row, col)->text() : QStringLiteral("<none>");
}

class TestGlyphWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void form();
    void pageOrderFile_data();
    void pageOrderFile();
    void singleText();
    void singleTextFiles();
    void progress_data();
    void progress();
    void sizeCapGeneratesNothing();
    void table();
    void tableNoRows();
    void csvButtons();
    void sources();
    void preview();
    void presetsAndStatus();
    void generateButtonUncovered_data();
    void generateButtonUncovered();
    void pathChoosers();
    void autoOutputBox();
    void links();
    void fileHelpers();

private:
    std::unique_ptr<MainWindow> makeWindow();
};

void TestGlyphWindow::initTestCase()
{
    Q_INIT_RESOURCE(glyphsmith);
    // Nothing listens there: the help page and the update list fail at once.
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
}

void TestGlyphWindow::init()
{
    // The window reads and writes font_cfg.bin, as pageOrderFile shows. Removing it gives each
    // test the default page order.
    QFile::remove(QStringLiteral("font_cfg.bin"));
}

std::unique_ptr<MainWindow> TestGlyphWindow::makeWindow()
{
    // The window logs this failed read while it is built; QTest fails the test if the ignored line
    // never arrives.
    QTest::ignoreMessage(QtDebugMsg, "\"FileRead 打开文件失败\"");
    auto w = std::make_unique<MainWindow>();
    // The test face is chosen so that generated bytes match the reference files made with it.
    w->form()->font_fontComboBox->setCurrentFont(QFont(sharpFace));
    return w;
}

void TestGlyphWindow::form()
{
    QCOMPARE(programTitle(glyphsmithProgram()), QStringLiteral("glyphsmithV1.0.2"));
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    // Minimum and maximum are equal, so the window cannot be resized.
    QCOMPARE(w->minimumSize(), QSize(840, 600));
    QCOMPARE(w->maximumSize(), QSize(840, 600));
    QStringList titles, names;
    for (int i = 0; i < ui->tabWidget_main->count(); ++i) {
        titles << ui->tabWidget_main->tabText(i);
        names << ui->tabWidget_main->widget(i)->objectName();
    }
    QCOMPARE(titles, (QStringList{"字库", "菜单", "说明"}));
    // Object names are checked as well as titles, since the page order file works on pages and not
    // on titles.
    QCOMPARE(names, (QStringList{"tab_2", "tab_11", "tab"}));
    QVERIFY(!ui->tabWidget_main->isMovable());
    QVERIFY(!ui->tabWidget_main->tabsClosable());

    // Spin boxes: defaults and clamping to 1..999.
    const QList<QPair<QSpinBox *, int>> spins = {
        {ui->font_size, 12}, {ui->font_w, 6}, {ui->font_h, 12}};
    // Setting 0 gives 1 and setting 5000 gives 999, so the pixel size and both cell sides stay
    // within 1..999.
    for (const auto &s : spins) {
        QCOMPARE(s.first->value(), s.second);
        s.first->setValue(0);
        QCOMPARE(s.first->value(), 1);
        s.first->setValue(5000);
        QCOMPARE(s.first->value(), 999);
    }
    // With no text, the preview slider's range is 1..1.
    QCOMPARE(ui->font_pre_horizontalSlider->minimum(), 1);
    QCOMPARE(ui->font_pre_horizontalSlider->maximum(), 1);
    QVERIFY(ui->font_do_progressBar->isHidden());
    QCOMPARE(ui->font_multext_tableWidget->columnWidth(1), 232);
    QVERIFY(ui->font_order_radioButton->isChecked());
    QVERIFY(!ui->radioButton_2->isChecked());
    QCOMPARE(ui->font_arr_lineEdit->text(), QStringLiteral("font"));
    QCOMPARE(ui->font_hfile->text(), QStringLiteral("S:\\font.h"));
    QCOMPARE(ui->font_cfile->text(), QStringLiteral("S:\\font.c"));
    QCOMPARE(ui->font_binfile->text(), QStringLiteral("S:\\font.bin"));
    QCOMPARE(ui->menu_hfile_lineEdit->text(), QStringLiteral("S:\\main_menu.h"));
    QCOMPARE(ui->menu_arrname_lineEdit->text(), QStringLiteral("main_menu"));
    QCOMPARE(ui->font_arr_wh_check->toolTip(), QStringLiteral("数组名结尾添加宽高信息"));

    // Tables: 999 x 3, headers with tool tips, untouched cells have no item.
    QTableWidget *ft = ui->font_multext_tableWidget;
    QTableWidget *mt = ui->menu_multext_tableWidget;
    for (QTableWidget *t : {ft, mt}) {
        QCOMPARE(t->rowCount(), 999);
        QCOMPARE(t->columnCount(), 3);
        QVERIFY(!t->isSortingEnabled());
        QCOMPARE(t->horizontalHeaderItem(1)->toolTip(), QStringLiteral("必填"));
        QCOMPARE(t->horizontalHeaderItem(2)->toolTip(), QStringLiteral("可选，空则以显示内容为注释"));
        // Even the last row, 998, has no item until a cell is used.
        QVERIFY(t->item(998, 2) == nullptr);
        QVERIFY(t->verticalHeaderItem(0) == nullptr);
    }
    QCOMPARE(ft->horizontalHeaderItem(0)->text(), QStringLiteral("数组名"));
    QCOMPARE(mt->horizontalHeaderItem(0)->text(), QStringLiteral("函数名"));
    QCOMPARE(ft->horizontalHeaderItem(0)->toolTip(), QStringLiteral("必填，不检查是否符合C语言命名规则"));
    QVERIFY(ft->item(0, 0) == nullptr);
    // The menu table comes with three filled rows of function name, text and comment.
    const QStringList presets = {"main_func", "主程序", "小车的主函数", "led_func", "LED例程",
                                 "LED流水灯", "cam_func", "隼瞳摄像头", "摄像头测试例程"};
    // Row i/3 and column i%3 walk the cells row by row: i = 4 is row 1, column 1, which holds
    // "LED例程".
    for (int i = 0; i < 9; ++i)
        QCOMPARE(cell(mt, i / 3, i % 3), presets.at(i));
    QVERIFY(mt->item(3, 0) == nullptr);

    // The help page URL is MAKER_FIRMWARE_URL followed by this path.
    QCOMPARE(ui->webView->url().toString(),
             QStringLiteral("http://127.0.0.1:9/forum.php?mod=collection&action=view&ctid=50"));
    // DelegateAllLinks makes a clicked link emit a signal instead of navigating; links() checks
    // what the window does with it.
    QCOMPARE(ui->webView->page()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
}

void TestGlyphWindow::pageOrderFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("current");
    QTest::addColumn<QByteArray>("written");
    const QStringList form = {"字库", "菜单", "说明"};
    // Each file is this four-byte value followed by one byte per page index and one byte for the
    // current index, as the row names read them.
    const QByteArray magic = QByteArray::fromHex("66000000");
    // Pages 1, 0, 2 are shown in that order with page 0 current, and the file is written back
    // unchanged.
    QTest::newRow("valid 1,0,2 current 0")
        << magic + QByteArray::fromHex("01000200") << QStringList{"菜单", "字库", "说明"} << 0
        << magic + QByteArray::fromHex("01000200");
    QTest::newRow("valid 2,1,0 current 2")
        << magic + QByteArray::fromHex("02010002") << QStringList{"说明", "菜单", "字库"} << 2
        << magic + QByteArray::fromHex("02010002");
    // A current index with no matching tab falls back to 0. The stored order is kept and rewritten
    // with current 0.
    QTest::newRow("current 5 names no tab")
        << magic + QByteArray::fromHex("01000205") << QStringList{"菜单", "字库", "说明"} << 0
        << magic + QByteArray::fromHex("01000200");
    // A duplicate page, page 3, a length of 7 or 9 bytes, or a different first value all lead to
    // the default order 0, 1, 2 with current 0, which replaces the file.
    QTest::newRow("duplicate page") << magic + QByteArray::fromHex("00000100") << form << 0
                                    << magic + QByteArray::fromHex("00010200");
    QTest::newRow("page 3") << magic + QByteArray::fromHex("00010301") << form << 0
                            << magic + QByteArray::fromHex("00010200");
    QTest::newRow("7 bytes") << magic + QByteArray::fromHex("010002") << form << 0
                             << magic + QByteArray::fromHex("00010200");
    QTest::newRow("9 bytes") << magic + QByteArray::fromHex("0100020000") << form << 0
                             << magic + QByteArray::fromHex("00010200");
    QTest::newRow("first value 119") << QByteArray::fromHex("7700000001000200") << form << 0
                                     << magic + QByteArray::fromHex("00010200");
}

void TestGlyphWindow::pageOrderFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, titles);
    QFETCH(int, current);
    QFETCH(QByteArray, written);
    // The file is written before the window exists, because the window reads it while it is
    // constructed.
    writeFile(QStringLiteral("font_cfg.bin"), file);
    {
        // The window lives only in this scope; destroying it writes the file that is compared
        // afterwards.
        MainWindow w;
        QTabWidget *tabs = w.form()->tabWidget_main;
        QStringList shown;
        for (int i = 0; i < tabs->count(); ++i)
            shown << tabs->tabText(i);
        QCOMPARE(shown, titles);
        QCOMPARE(tabs->currentIndex(), current);
        // A reordered file must not disturb the rest of the page setup.
        QVERIFY(w.form()->font_do_progressBar->isHidden());
        QCOMPARE(w.form()->font_multext_tableWidget->columnWidth(1), 232);
    }
    QCOMPARE(readFile(QStringLiteral("font_cfg.bin")), written);

    // A page made current during the run is stored; the order stays.
    {
        MainWindow w;
        // Making tab 1 current and then destroying the window stores the new current index.
        w.form()->tabWidget_main->setCurrentIndex(1);
    }
    // Byte 7, the last of the eight, holds the current index, and it is the only byte that
    // changes.
    written[7] = 1;
    QCOMPARE(readFile(QStringLiteral("font_cfg.bin")), written);
}

void TestGlyphWindow::singleText()
{
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    // At the default 6x12 cell, the single glyph "A" gives 1*1*12, which is twelve values.
    ui->font_text->setPlainText(QStringLiteral("A"));
    ui->font_do_Button->click();
    QCOMPARE(ui->font_hfile_textEdit->toPlainText(),
             QStringLiteral("extern unsigned char const font[1*1*12];//"));
    const QString def = ui->font_cfile_textEdit->toPlainText();
    QVERIFY(def.startsWith(QStringLiteral("unsigned char const font[1*1*12] = \n{\n")));
    QCOMPARE(def.count(QStringLiteral("0x")), 12);
    QCOMPARE(ui->font_status_label->text(), QStringLiteral("已完成"));

    // The width and height suffix goes into both texts.
    ui->font_arr_wh_check->setChecked(true);
    ui->font_w->setValue(8);
    ui->font_h->setValue(16);
    ui->font_do_Button->click();
    QCOMPARE(ui->font_hfile_textEdit->toPlainText(),
             QStringLiteral("extern unsigned char const font_8x16[1*1*16];//"));
    QVERIFY(ui->font_cfile_textEdit->toPlainText().startsWith(
        QStringLiteral("unsigned char const font_8x16[1*1*16] = ")));

    // Empty text empties both boxes and leaves the status alone.
    ui->font_status_label->setText(QStringLiteral("x"));
    ui->font_text->clear();
    // The status is set again after clear() because editing the text empties it. Only the
    // generator click is then being tested.
    ui->font_status_label->setText(QStringLiteral("x"));
    ui->font_do_Button->click();
    QVERIFY(ui->font_hfile_textEdit->toPlainText().isEmpty());
    QVERIFY(ui->font_cfile_textEdit->toPlainText().isEmpty());
    QCOMPARE(ui->font_status_label->text(), QStringLiteral("x"));
}

// Files written by the single-text generator, in both bit orders.
void TestGlyphWindow::singleTextFiles()
{
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    ui->font_text->setPlainText(QStringLiteral("Ag 中啊\U00020000"));
    ui->font_size->setValue(12);
    ui->font_w->setValue(12);
    ui->font_h->setValue(12);
    ui->font_arr_wh_check->setChecked(true);
    ui->font_hfile->setText(QStringLiteral("out.h"));
    ui->font_cfile->setText(QStringLiteral("out.c"));
    ui->font_binfile->setText(QStringLiteral("out.bin"));

    // All boxes unchecked: texts shown, nothing written.
    ui->font_do_Button->click();
    QCOMPARE(ui->font_status_label->text(), QStringLiteral("已完成"));
    QVERIFY(!QFile::exists(QStringLiteral("out.h")));
    QVERIFY(!QFile::exists(QStringLiteral("out.c")));
    QVERIFY(!QFile::exists(QStringLiteral("out.bin")));

    ui->font_hfile_checkBox->setChecked(true);
    ui->font_cfile_checkBox->setChecked(true);
    ui->font_binfile_checkBox->setChecked(true);
    ui->font_do_Button->click();
    // The .h file holds a "//数组声明" line, CR LF and then the declaration, in GB encoding.
    QCOMPARE(readFile(QStringLiteral("out.h")),
             toGb(QStringLiteral("//数组声明\r\nextern unsigned char const font_12x12[7*2*12];//")));
    QCOMPARE(readFile(QStringLiteral("out.c")), golden("font_single_msb.c"));
    const QByteArray msbBin = readFile(QStringLiteral("out.bin"));
    // 7 glyphs times 2 bytes per row times 12 rows is 168 bytes: the raw bitmaps with no text.
    QCOMPARE(msbBin.size(), 7 * 2 * 12);

    // radioButton_2 selects LSB-first order. The .c file then matches its own reference, and each
    // .bin byte is the bit mirror of the MSB one.
    ui->radioButton_2->setChecked(true);
    ui->font_do_Button->click();
    QCOMPARE(readFile(QStringLiteral("out.c")), golden("font_single_lsb.c"));
    const QByteArray lsbBin = readFile(QStringLiteral("out.bin"));
    QCOMPARE(lsbBin.size(), msbBin.size());
    for (int i = 0; i < msbBin.size(); ++i) {
        // Builds the bit mirror of the MSB byte: bit b moves to bit 7-b, so 0x01 becomes 0x80.
        uchar m = 0;
        for (int b = 0; b < 8; ++b)
            if (uchar(msbBin.at(i)) & (1 << b))
                m |= uchar(0x80 >> b);
        QCOMPARE(uchar(lsbBin.at(i)), m);
    }

    // 16x16: ten two-byte characters give 320 bytes.
    ui->font_16x16_Button->click();
    ui->font_text->setPlainText(QStringLiteral("一二三四五六七八九十"));
    ui->font_do_Button->click();
    QCOMPARE(readFile(QStringLiteral("out.bin")).size(), 320);
    QVERIFY(readFile(QStringLiteral("out.c")).endsWith("};\r\n"));
}

void TestGlyphWindow::progress_data()
{
    QTest::addColumn<int>("glyphs");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QList<int>>("values");
    // At 200 glyphs or fewer the bar gets no valueChanged and keeps the maximum checked here.
    QTest::newRow("200 glyphs: never shown") << 200 << 80 << QList<int>{};
    // 201 glyphs set the maximum to the glyph count and give one update, at 200.
    QTest::newRow("201 glyphs") << 201 << 201 << QList<int>{200};
    QList<int> all;
    // For 6768 glyphs there is an update at every multiple of 200 up to 6600; 6800 would exceed
    // the count.
    for (int k = 200; k <= 6600; k += 200)
        all << k;
    QTest::newRow("GB2312 list") << 6768 << 6768 << all;
}

void TestGlyphWindow::progress()
{
    QFETCH(int, glyphs);
    QFETCH(int, maximum);
    QFETCH(QList<int>, values);
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    if (glyphs == 6768)
        ui->font_gb2312_Button->click();
    else
        ui->font_text->setPlainText(QString(glyphs, QLatin1Char('x')));
    // The spy records every valueChanged the bar emits during the click.
    QSignalSpy spy(ui->font_do_progressBar, &QProgressBar::valueChanged);
    ui->font_do_Button->click();
    QList<int> seen;
    for (const QList<QVariant> &args : spy)
        seen << args.at(0).toInt();
    QCOMPARE(seen, values);
    QCOMPARE(ui->font_do_progressBar->maximum(), maximum);
    // The bar is hidden again once the generator has finished.
    QVERIFY(ui->font_do_progressBar->isHidden());
    QCOMPARE(ui->font_cfile_textEdit->toPlainText().count(QStringLiteral("/* ")), glyphs);
}

void TestGlyphWindow::sizeCapGeneratesNothing()
{
    DialogAnswers answers;
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    // 6768 glyphs at 999x999 is 6768 times 125 times 999, or 845,154,000 bytes, which the size
    // check rejects.
    ui->font_gb2312_Button->click();
    ui->font_hfile_textEdit->setPlainText(QStringLiteral("kept"));
    ui->font_binfile->setText(QStringLiteral("big.bin"));
    ui->font_binfile_checkBox->setChecked(true);
    ui->font_w->setValue(999);
    ui->font_h->setValue(999);
    // The generator is rejected before anything runs: one error box, the old text kept, no .bin
    // file and an empty status.
    ui->font_do_Button->click();
    QCOMPARE(answers.boxes.size(), 1);
    QCOMPARE(answers.boxes.at(0).title, QStringLiteral("错误"));
    QCOMPARE(ui->font_hfile_textEdit->toPlainText(), QStringLiteral("kept"));
    QVERIFY(!QFile::exists(QStringLiteral("big.bin")));
    QVERIFY(ui->font_status_label->text().isEmpty());

    // The table generator is bounded the same way.
    for (int r = 0; r < 10; ++r) {
        setCell(ui->font_multext_tableWidget, r, 0, QStringLiteral("n%1").arg(r));
        setCell(ui->font_multext_tableWidget, r, 1, QString(700, QChar(0x4E2D)));
    }
    ui->font_do_multest_Button->click();
    // The table generator raises its own error box and leaves the boxes untouched.
    QCOMPARE(answers.boxes.size(), 2);
    QCOMPARE(ui->font_hfile_textEdit->toPlainText(), QStringLiteral("kept"));
}

void TestGlyphWindow::table()
{
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    QTableWidget *t = ui->font_multext_tableWidget;
    setCell(t, 0, 0, "a");
    setCell(t, 0, 1, "AB");
    setCell(t, 0, 2, ""); // an empty comment item counts as none
    setCell(t, 1, 0, "b");
    setCell(t, 1, 1, QStringLiteral("中"));
    setCell(t, 1, 2, "x");
    setCell(t, 2, 0, "c");
    // Row 2 has a name but empty text, which is where the generator stops.
    setCell(t, 2, 1, "");
    setCell(t, 3, 0, "d"); // below the first unusable row
    setCell(t, 3, 1, "never");
    ui->font_hfile->setText(QStringLiteral("t.h"));
    ui->font_cfile->setText(QStringLiteral("t.c"));
    ui->font_hfile_checkBox->setChecked(true);
    ui->font_cfile_checkBox->setChecked(true);
    ui->font_binfile_checkBox->setChecked(true);
    ui->font_binfile->setText(QStringLiteral("t.bin"));
    ui->font_auto_output_checkBox->setChecked(true); // path empty: no export, no dialog
    DialogAnswers answers;
    // The table generator writes the .h and .c files only; t.bin is not created even though its
    // box is ticked.
    ui->font_do_multest_Button->click();
    // Row "a" has no comment, so its text "AB" serves as one; row "b" uses its comment "x".
    QCOMPARE(readFile(QStringLiteral("t.h")),
             toGb(QStringLiteral("//数组声明\r\n"
                                 "extern unsigned char const a[2*1*12]; //AB\r\n"
                                 "extern unsigned char const b[1*1*12]; //x\r\n")));
    QCOMPARE(readFile(QStringLiteral("t.c")), golden("font_table_6x12.c"));
    QVERIFY(!QFile::exists(QStringLiteral("t.bin")));
    QVERIFY(answers.fileRequests.isEmpty());
    QCOMPARE(ui->font_status_label->text(), QStringLiteral("已完成"));

    // With a path the table is exported after generating.
    ui->font_auto_output_lineEdit->setText(QStringLiteral("auto.csv"));
    ui->font_do_multest_Button->click();
    // The CSV is in GB encoding: a header line, then rows up to row "c", where generation stopped,
    // as the expected bytes show.
    QCOMPARE(readFile(QStringLiteral("auto.csv")),
             toGb(QStringLiteral("数组名,显示内容,注释\r\na,AB,,\r\nb,中,x\r\nc,")));
}

void TestGlyphWindow::tableNoRows()
{
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    // Row 0 has a name but no text, so generation stops before any row and the filled row 1 is
    // ignored.
    setCell(ui->font_multext_tableWidget, 0, 0, "only_name");
    setCell(ui->font_multext_tableWidget, 1, 0, "x");
    setCell(ui->font_multext_tableWidget, 1, 1, "y");
    ui->font_hfile_textEdit->setPlainText(QStringLiteral("old"));
    ui->font_hfile->setText(QStringLiteral("n.h"));
    ui->font_hfile_checkBox->setChecked(true);
    ui->font_do_multest_Button->click();
    // The declaration box is emptied, the status still reads done, and the .h file holds only its
    // header line.
    QVERIFY(ui->font_hfile_textEdit->toPlainText().isEmpty());
    QCOMPARE(ui->font_status_label->text(), QStringLiteral("已完成"));
    QCOMPARE(readFile(QStringLiteral("n.h")), toGb(QStringLiteral("//数组声明\r\n")));
}

void TestGlyphWindow::csvButtons()
{
    DialogAnswers answers;
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    QTableWidget *t = ui->font_multext_tableWidget;
    // Five rows of three cells with commas, quotes and hanzi. Row 4 has empty text, so it ends an
    // import.
    const QStringList cells = {"a", "b", "c", "d", "e", "", "x,y", "\"q", "mid\"dle",
                               "汉字", "中文", "注,释", "n", "", "z"};
    for (int i = 0; i < cells.size(); ++i)
        setCell(t, i / 3, i % 3, cells.at(i));

    // Cancelled export: nothing written, path kept.
    ui->font_auto_output_lineEdit->setText(QStringLiteral("keep.csv"));
    ui->font_output_Button->click();
    QCOMPARE(answers.fileRequests.size(), 1);
    QCOMPARE(answers.fileRequests.at(0).kind, Dialogs::FileKind::Save);
    QCOMPARE(answers.fileRequests.at(0).caption, QStringLiteral("保存文件"));
    // The save dialog proposes "font.csv" with a CSV filter.
    QCOMPARE(answers.fileRequests.at(0).dir, QStringLiteral("font.csv"));
    QCOMPARE(answers.fileRequests.at(0).filter, QStringLiteral("CSV(逗号分隔)(*.csv)"));
    QCOMPARE(ui->font_auto_output_lineEdit->text(), QStringLiteral("keep.csv"));
    QVERIFY(!QFile::exists(QStringLiteral("keep.csv")));

    // queueFile makes the next file dialog return this path.
    answers.queueFile(QStringLiteral("table.csv"));
    ui->font_output_Button->click();
    // The export must match its reference file byte for byte, including the quoting of the commas
    // and quotes.
    QCOMPARE(readFile(QStringLiteral("table.csv")), golden("font_table.csv"));
    // A successful export also stores the chosen path in the auto output box.
    QCOMPARE(ui->font_auto_output_lineEdit->text(), QStringLiteral("table.csv"));

    // Import into a fresh window whose comment cells hold something already.
    auto w2 = makeWindow();
    Ui::MainWindow *ui2 = w2->form();
    QTableWidget *t2 = ui2->font_multext_tableWidget;
    // Cells filled before the import show which of them the import overwrites.
    setCell(t2, 1, 2, "old comment");
    setCell(t2, 5, 0, "below");
    // A cancelled import touches neither the table nor the path.
    ui2->font_input_Button->click(); // cancelled: nothing changes
    QVERIFY(t2->item(0, 0) == nullptr);
    QVERIFY(ui2->font_auto_output_lineEdit->text().isEmpty());
    answers.queueFile(QStringLiteral("table.csv"));
    ui2->font_input_Button->click();
    QCOMPARE(answers.fileRequests.last().caption, QStringLiteral("选择文件"));
    QCOMPARE(answers.fileRequests.last().kind, Dialogs::FileKind::Open);
    QCOMPARE(ui2->font_auto_output_lineEdit->text(), QStringLiteral("table.csv"));
    // Quoted fields with commas and quotes come back whole. The empty comment of row 1 leaves "old
    // comment" in place instead of clearing it.
    const QStringList expected = {"a", "b", "c", "d", "e", "old comment", "x,y", "\"q",
                                  "mid\"dle", "汉字", "中文", "注,释"};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(cell(t2, i / 3, i % 3), expected.at(i));
    QVERIFY(t2->item(4, 0) == nullptr); // "n," ends the import
    // Rows below the stopping row are not touched.
    QCOMPARE(cell(t2, 5, 0), QStringLiteral("below"));

    // More lines than rows: the table is filled and never grows.
    QByteArray big = "h";
    for (int i = 0; i < 1200; ++i)
        big += "\r\nn" + QByteArray::number(i) + ",t";
    writeFile(QStringLiteral("big.csv"), big);
    answers.queueFile(QStringLiteral("big.csv"));
    ui2->font_input_Button->click();
    // Only the first 999 data lines fit, so row 998 gets n998 and the rest are dropped.
    QCOMPARE(t2->rowCount(), 999);
    QCOMPARE(cell(t2, 998, 0), QStringLiteral("n998"));
}

void TestGlyphWindow::sources()
{
    DialogAnswers answers;
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    QSlider *slider = ui->font_pre_horizontalSlider;

    const QByteArray gb = MainWindow::FileRead(QStringLiteral(":/GB2312.txt"));
    // 13536 bytes are 6768 two-byte glyphs, which is 72 rows of 94.
    QCOMPARE(gb.size(), 13536);
    QCOMPARE(gb.left(4), QByteArray("\xB0\xA1\xB0\xA2"));
    QCOMPARE(gb.right(2), QByteArray("\xF7\xFE"));
    // The offset 2*(39*94+93) is row 39, column 93, the last cell of that row.
    QCOMPARE(gb.mid(2 * (39 * 94 + 93), 2), QByteArray("\xD7\xFE")); // unassigned, kept
    QCOMPARE(MainWindow::FileRead(QStringLiteral(":/ASCII.txt")),
             QByteArray(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                        "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"));
    QCOMPARE(MainWindow::FileRead(QStringLiteral(":/num_word.txt")),
             QByteArray("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));

    ui->font_gb2312_Button->click();
    QCOMPARE(toGb(ui->font_text->toPlainText()), gb);
    // The slider maximum is the glyph count: 6768, then 95 for ASCII from space to tilde, then 62
    // for the digits and both alphabets.
    QCOMPARE(slider->maximum(), 6768);
    ui->font_ascii_Button->click();
    QCOMPARE(slider->maximum(), 95);
    QVERIFY(ui->font_text->toPlainText().startsWith(QLatin1Char(' ')));
    ui->font_numword_Button->click();
    QCOMPARE(slider->maximum(), 62);

    // A chosen file loads up to its first zero byte, decoded as GB18030.
    writeFile(QStringLiteral("src.txt"), toGb(QStringLiteral("汉A")) + QByteArray("\0tail", 5));
    answers.queueFile(QStringLiteral("src.txt"));
    ui->font_open_Button->click();
    QCOMPARE(answers.fileRequests.last().caption, QStringLiteral("选择文件"));
    QCOMPARE(answers.fileRequests.last().filter, QStringLiteral("(*.*)"));
    // The open dialog starts in the application directory and shows all files.
    QCOMPARE(answers.fileRequests.last().dir, QCoreApplication::applicationDirPath());
    QCOMPARE(ui->font_text->toPlainText(), QStringLiteral("汉A"));
    // A cancelled dialog keeps the loaded text.
    ui->font_open_Button->click(); // cancelled
    QCOMPARE(ui->font_text->toPlainText(), QStringLiteral("汉A"));
}

void TestGlyphWindow::preview()
{
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    // There is no picture before any text is entered.
    QVERIFY(ui->font_img->pixmap(Qt::ReturnByValue).isNull());
    ui->font_12x12_Button->click();
    ui->font_text->setPlainText(QStringLiteral("A中"));
    // Two glyphs make the slider range 1..2.
    QCOMPARE(ui->font_pre_horizontalSlider->maximum(), 2);
    ui->font_pre_horizontalSlider->setValue(2);
    QCOMPARE(ui->font_pre_label->text(), QStringLiteral("2"));

    // The picture is glyph 2 (the whole hanzi), black on white, 6x6 blocks.
    const QImage shown = ui->font_img->pixmap(Qt::ReturnByValue).toImage();
    // A 12x12 cell drawn at 6 screen pixels per glyph pixel gives 72x72.
    QCOMPARE(shown.size(), QSize(72, 72));
    GlyphRenderer r(w->font_glyph_settings());
    const QByteArray bits = r.render(toGb(QStringLiteral("中")));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // With 2 bytes per row, pixel (x, y) is bit 0x80 >> (x % 8) of byte y*2 + x/8. Pixel
            // (9, 3) is byte 7, mask 0x40.
            const bool ink = uchar(bits.at(y * 2 + x / 8)) & (0x80 >> (x % 8));
            // The centre pixel of each 6x6 block, at x*6+3, is sampled; a gray value below 128
            // means ink.
            QCOMPARE(qGray(shown.pixel(x * 6 + 3, y * 6 + 3)) < 128, ink);
        }

    // Emptying the text keeps the range and the picture.
    ui->font_text->clear();
    // The slider range and the picture stay as they were, even though the text is now empty.
    QCOMPARE(ui->font_pre_horizontalSlider->maximum(), 2);
    QCOMPARE(ui->font_img->pixmap(Qt::ReturnByValue).size(), QSize(72, 72));

    // Scale factors of the presets and of large glyphs.
    ui->font_text->setPlainText(QStringLiteral("A"));
    // 6x12 and 12x12 are drawn at 6 pixels per glyph pixel (36x72, 72x72), and 8x16 and 16x16 at 5
    // (40x80, 80x80).
    const QList<QPair<QPushButton *, QSize>> presets = {{ui->font_6x12_Button, {36, 72}},
                                                        {ui->font_12x12_Button, {72, 72}},
                                                        {ui->font_8x16_Button, {40, 80}},
                                                        {ui->font_16x16_Button, {80, 80}}};
    for (const auto &p : presets) {
        p.first->click();
        QCOMPARE(ui->font_img->pixmap(Qt::ReturnByValue).size(), p.second);
    }
    // A cell 100 wide and 16 high is shown at 1 pixel per glyph pixel, as 100x16.
    ui->font_w->setValue(100);
    QCOMPARE(ui->font_img->pixmap(Qt::ReturnByValue).size(), QSize(100, 16));
}

void TestGlyphWindow::presetsAndStatus()
{
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    ui->font_8x16_Button->click();
    // The 8x16 preset sets pixel size 16 and an 8x16 cell.
    QCOMPARE(ui->font_size->value(), 16);
    QCOMPARE(ui->font_w->value(), 8);
    QCOMPARE(ui->font_h->value(), 16);
    ui->font_text->setPlainText(QStringLiteral("A"));
    ui->font_do_Button->click();
    QCOMPARE(ui->font_status_label->text(), QStringLiteral("已完成"));
    // Clicking the same preset again changes no value, so the status stays.
    ui->font_8x16_Button->click(); // nothing changes, so the status stays
    QCOMPARE(ui->font_status_label->text(), QStringLiteral("已完成"));
    // A bold change empties the status, and the generators' settings now carry bold weight.
    ui->font_bold_checkBox->click();
    QVERIFY(ui->font_status_label->text().isEmpty());
    QCOMPARE(w->font_glyph_settings().glyphFont.weight(), int(QFont::Bold));
    ui->font_do_Button->click();
    // Editing the text after generating empties the status too.
    ui->font_text->setPlainText(QStringLiteral("AB"));
    QVERIFY(ui->font_status_label->text().isEmpty());
}

void TestGlyphWindow::generateButtonUncovered_data()
{
    QTest::addColumn<double>("across"); // where on "生成", as a share of its width
    QTest::newRow("left part") << 0.1;
    QTest::newRow("middle") << 0.5;
    QTest::newRow("right part") << 0.7;
    QTest::newRow("right edge") << 0.95;
}

// A click anywhere on "生成" reaches it, and the status shown after it leaves
// the button's face as it was.
void TestGlyphWindow::generateButtonUncovered()
{
    QFETCH(double, across);
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    // The window is shown and exposed so that childAt and grab work on the laid-out geometry.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QWidget *page = ui->tab_2;
    QPushButton *button = ui->font_do_Button;
    // The button's rectangle in page coordinates.
    const QRect face(button->mapTo(page, QPoint(0, 0)), button->size());
    // A picture of that rectangle, taken before anything is clicked.
    const QImage plain = page->grab(face).toImage();

    ui->font_text->setPlainText(QStringLiteral("A"));
    // The click point lies at the given share of the width, halfway down.
    const QPoint at = face.topLeft() + QPoint(int(face.width() * across), face.height() / 2);
    QWidget *hit = page->childAt(at);
    // No other widget covers that point.
    QCOMPARE(hit, static_cast<QWidget *>(button));
    // The point is converted into the button's own coordinates for the click.
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(page, at));
    QCOMPARE(ui->font_status_label->text(), QStringLiteral("已完成"));
    QVERIFY(ui->font_status_label->isVisible());
    const QFontMetrics fm(ui->font_status_label->font());
    // The status text fits in the label's width, so it is not clipped.
    QVERIFY(fm.horizontalAdvance(ui->font_status_label->text())
            <= ui->font_status_label->width());
    // The same pixels after the status appears, so the label does not paint over the button.
    QCOMPARE(page->grab(face).toImage(), plain);
}

void TestGlyphWindow::pathChoosers()
{
    DialogAnswers answers;
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    // The file dialogs propose default names built from the array name.
    ui->font_arr_lineEdit->setText(QStringLiteral("glyphs"));
    struct Chooser {
        QPushButton *button;
        QLineEdit *edit;
        QCheckBox *box;
        QString name, filter;
    };
    const QList<Chooser> choosers = {
        {ui->font_hfile_open_pushButton, ui->font_hfile, ui->font_hfile_checkBox, "glyphs.h", "*.h"},
        {ui->font_cfile_open_pushButton, ui->font_cfile, ui->font_cfile_checkBox, "glyphs.c", "*.c"},
        {ui->font_bfile_open_pushButton, ui->font_binfile, ui->font_binfile_checkBox, "glyphs.bin",
         "*.bin"}};
    // Each chooser is tried once cancelled and once with a chosen path.
    for (const Chooser &c : choosers) {
        const QString before = c.edit->text();
        c.button->click(); // cancelled
        QCOMPARE(c.edit->text(), before);
        QVERIFY(!c.box->isChecked());
        const Dialogs::FileRequest &req = answers.fileRequests.last();
        QCOMPARE(req.kind, Dialogs::FileKind::Save);
        QCOMPARE(req.caption, QStringLiteral("保存文件"));
        // The proposed name is the array name plus the output's extension, for example glyphs.h.
        QCOMPARE(req.dir, c.name);
        QCOMPARE(req.filter, c.filter);
        QVERIFY(req.parent == nullptr);
        answers.queueFile(QStringLiteral("/tmp/chosen"));
        c.button->click();
        QCOMPARE(c.edit->text(), QStringLiteral("/tmp/chosen"));
        // Choosing a path fills the edit and ticks the matching output box.
        QVERIFY(c.box->isChecked());
    }
}

void TestGlyphWindow::autoOutputBox()
{
    DialogAnswers answers;
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    QCheckBox *box = ui->font_auto_output_checkBox;
    // Ticking with an empty path opens an open dialog that proposes font.csv; cancelling leaves
    // the box unticked.
    box->click(); // empty path, dialog cancelled
    QVERIFY(!box->isChecked());
    QCOMPARE(answers.fileRequests.size(), 1);
    QCOMPARE(answers.fileRequests.at(0).kind, Dialogs::FileKind::Open);
    QCOMPARE(answers.fileRequests.at(0).dir, QStringLiteral("font.csv"));
    QCOMPARE(answers.fileRequests.at(0).filter, QStringLiteral("*.csv"));
    answers.queueFile(QStringLiteral("a.csv"));
    box->click();
    QVERIFY(box->isChecked());
    QCOMPARE(ui->font_auto_output_lineEdit->text(), QStringLiteral("a.csv"));
    box->click(); // unticking keeps the path
    QCOMPARE(ui->font_auto_output_lineEdit->text(), QStringLiteral("a.csv"));
    // With a path already present, ticking opens no dialog, so the request count stays at 2.
    box->click(); // path present: no dialog
    QVERIFY(box->isChecked());
    QCOMPARE(answers.fileRequests.size(), 2);
}

void TestGlyphWindow::links()
{
    QList<QUrl> opened;
    // The handler records each URL instead of opening it and reports success.
    UrlOpener::setHandler([&](const QUrl &u) {
        opened << u;
        return true;
    });
    {
        auto w = makeWindow();
        const QList<QUrl> urls = {QUrl("http://127.0.0.1:9/forum.php?mod=viewthread&tid=1"),
                                  QUrl("https://example.org/a"), QUrl("file:///etc/passwd"),
                                  QUrl("javascript:alert(1)"), QUrl("mailto:a@b.c")};
        for (const QUrl &u : urls)
            QVERIFY(QMetaObject::invokeMethod(w.get(), "on_webView_linkClicked", Q_ARG(QUrl, u)));
        // Only the http and https links reach the opener; the file, javascript and mailto links
        // are dropped.
        QCOMPARE(opened, urls.mid(0, 2));
        // The view stays on the help page, so clicked links are not loaded inside it.
        QCOMPARE(w->form()->webView->url().path(), QStringLiteral("/forum.php"));
    }
    // The handler is reset so that later tests use the default opener.
    UrlOpener::setHandler(nullptr);
}

void TestGlyphWindow::fileHelpers()
{
    writeFile(QStringLiteral("empty.bin"), QByteArray());
    // An empty file and a missing one both read as an empty array; only the missing one logs the
    // failure line.
    QCOMPARE(MainWindow::FileRead(QStringLiteral("empty.bin")), QByteArray());
    QTest::ignoreMessage(QtDebugMsg, "\"FileRead 打开文件失败\"");
    QCOMPARE(MainWindow::FileRead(QStringLiteral("missing.bin")), QByteArray());

    writeFile(QStringLiteral("old.bin"), "previous content");
    // Writing empty data truncates an existing file to 0 bytes.
    QVERIFY(MainWindow::FileWrite(QStringLiteral("old.bin"), QByteArray()));
    QCOMPARE(QFileInfo(QStringLiteral("old.bin")).size(), qint64(0));
    QVERIFY(MainWindow::FileWrite(QStringLiteral("new.bin"), QByteArray("a\r\nb\n", 5)));
    // CR LF and a lone LF come back unchanged, so the file is written without any newline
    // translation.
    QCOMPARE(readFile(QStringLiteral("new.bin")), QByteArray("a\r\nb\n", 5));
    QTest::ignoreMessage(QtDebugMsg, "\"FileWrite 打开文件失败\"");
    // A missing directory makes the write return false and log the failure line.
    QVERIFY(!MainWindow::FileWrite(QStringLiteral("no/such/dir/x.bin"), "x"));
}

PD_TEST_MAIN(TestGlyphWindow)
#include "test_glyphwindow.moc"
