/*
 * Qt Test suite for the menu tab of MainWindow. Each test sets the window's widgets through its
 * form, clicks a button, then checks the text edits, the files written to the current folder and
 * what DialogAnswers recorded. init gives every test a fresh temporary folder as the current
 * directory, a fresh DialogAnswers and a fresh window. cleanup tears these down in reverse order.
 * A file chooser gets a path only when one was queued with queueFile beforehand. With nothing
 * queued, the chooser is recorded and acts as cancelled. Generated files are compared byte for
 * byte with golden files, and toGb and fromGb convert between QString and the GB-encoded bytes.
 */
#include "testmain.h"
#include "dialoganswers.h"
#include "glyphtests.h"

#include "mainwindow.h"
#include "textcodec.h"
#include "ui_mainwindow.h"

#include <QFile>
#include <QTableWidget>
#include <memory>

// Cell texts of the table, "~" for a cell without an item.
static QStringList cellsOf(const QTableWidget *t, int rows)
{
    // Builds one string per row for the first rows rows, joining columns 0 to 2 with '|'. Rows can
    // then be compared as lists. For example, row 1 of a new window gives "led_func|LED例程|LED流水灯",
    // and a cell with no item gives "~" rather than an empty field.
    QStringList out;
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < 3; ++c)
            row << (t->item(r, c) ? t->item(r, c)->text() : QStringLiteral("~"));
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// The first four rows of a freshly built window's table: three filled rows followed by an empty
// fourth. importErrors compares against it to show that a failed import leaves the preset
// untouched.
static const QStringList presetCells = {
    QStringLiteral("main_func|主程序|小车的主函数"),
    QStringLiteral("led_func|LED例程|LED流水灯"),
    QStringLiteral("cam_func|隼瞳摄像头|摄像头测试例程"),
    QStringLiteral("~|~|~"),
};

class TestMenuSlots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void generateWritesHeaderAndCsv();
    void noMenuRows_data();
    void noMenuRows();
    void filledRowBelowGapLeftOut();
    void unwritableHeaderStillExports();
    void oversizeRefused();
    void dialogRequests_data();
    void dialogRequests();
    void exportThenImport();
    void importErrors_data();
    void importErrors();
    void importFillsAtMost999Rows();
    void autoOutputCheckBox();
    void headerPathChooser();
    void saveReferenceText();

private:
    // Owned per test and recreated in init. The window is built after answers exists and is
    // destroyed before it in cleanup.
    std::unique_ptr<QTemporaryDir> caseDir;
    std::unique_ptr<DialogAnswers> answers;
    std::unique_ptr<MainWindow> window;
    // Borrowed from window and not owned. It is cleared in cleanup when the window goes.
    Ui::MainWindow *ui = nullptr;

    // Sets the face, pixel size, glyph width and height, and the order radio button. Golden
    // outputs depend on every one of these, and menu_header_12x12.h expects 12, 12, 12.
    void useSharpFont(int w, int h, int pixels);
};

void TestMenuSlots::initTestCase()
{
    // Keep the window's downloads and web page off the network.
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    // QFont silently falls back to another family when the face is missing. Without this check,
    // every golden comparison would fail for an unrelated reason, so the whole run stops here
    // instead.
    QVERIFY2(QFontInfo(QFont(sharpFace)).family() == sharpFace, "fonts-wqy-zenhei is needed");
}

void TestMenuSlots::init()
{
    // Each test in its own folder: files of one test never satisfy another.
    caseDir.reset(new QTemporaryDir);
    // Relative names such as "auto.csv" and "h.h" then land in this test's folder. A failed
    // QVERIFY in init skips the test.
    QVERIFY(caseDir->isValid() && QDir::setCurrent(caseDir->path()));
    answers.reset(new DialogAnswers);
    window.reset(new MainWindow);
    ui = window->form();
}

void TestMenuSlots::cleanup()
{
    window.reset();
    answers.reset();
    ui = nullptr;
    // Leaves the folder before it is removed, so the process never sits in a deleted directory
    // between tests.
    QDir::setCurrent(QDir::tempPath());
    caseDir.reset();
}

void TestMenuSlots::useSharpFont(int w, int h, int pixels)
{
    ui->font_fontComboBox->setCurrentFont(QFont(sharpFace));
    ui->font_size->setValue(pixels);
    ui->font_w->setValue(w);
    ui->font_h->setValue(h);
    ui->font_order_radioButton->setChecked(true);
}

void TestMenuSlots::generateWritesHeaderAndCsv()
{
    useSharpFont(12, 12, 12);
    // The font tab's own outputs are pre-filled so the checks at the end can show that menu
    // generation leaves them alone.
    ui->font_hfile_textEdit->setPlainText(QStringLiteral("font h"));
    ui->font_cfile_textEdit->setPlainText(QStringLiteral("font c"));
    ui->menu_hfile_lineEdit->setText(QStringLiteral("main_menu.h"));
    ui->menu_hfile_checkBox->setChecked(true);
    ui->menu_auto_output_lineEdit->setText(QStringLiteral("auto.csv"));
    ui->menu_auto_output_checkBox->setChecked(true);

    // Generates from the preset table. Both paths were typed and both check boxes ticked, so no
    // chooser opens.
    ui->menu_do_Button->click();

    const QByteArray header = golden("menu_header_12x12.h");
    const QByteArray reference = golden("menu_reference.c");
    QVERIFY(!header.isEmpty() && !reference.isEmpty());
    // The header on disk is the raw GB-encoded golden with its CR LF line ends. The text edit
    // below holds the decoded text with LF only.
    QCOMPARE(readFile(QStringLiteral("main_menu.h")), header);
    QCOMPARE(readFile(QStringLiteral("auto.csv")), golden("menu_table.csv"));
    QCOMPARE(ui->menu_hfile_textEdit->toPlainText(),
             fromGb(header).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(ui->menu_cfile_textEdit->toPlainText(),
             fromGb(reference).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(ui->font_hfile_textEdit->toPlainText(), QStringLiteral("font h"));
    QCOMPARE(ui->font_cfile_textEdit->toPlainText(), QStringLiteral("font c"));
    // With every path already given, generation neither shows a box nor asks for a file.
    QVERIFY(answers->boxes.isEmpty());
    QVERIFY(answers->fileRequests.isEmpty());
}

void TestMenuSlots::noMenuRows_data()
{
    QTest::addColumn<QString>("change");
    // Three ways for row 0 to hold no usable entry: caption cell without an item, empty function
    // name, or the table emptied by the clean button.
    QTest::newRow("row 0 without caption") << "caption";
    QTest::newRow("row 0 with empty function name") << "func";
    QTest::newRow("cleared table") << "clean";
}

void TestMenuSlots::noMenuRows()
{
    QFETCH(QString, change);
    QTableWidget *t = ui->menu_multext_tableWidget;
    if (change == QLatin1String("caption"))
        delete t->takeItem(0, 1);
    else if (change == QLatin1String("func"))
        t->item(0, 0)->setText(QString());
    else
        ui->menu_clean_Button->click();

    // Old texts are set first, so the test can see that a failed generation empties the edits
    // instead of keeping stale output.
    ui->menu_hfile_textEdit->setPlainText(QStringLiteral("old header"));
    ui->menu_cfile_textEdit->setPlainText(QStringLiteral("old reference"));
    ui->menu_hfile_lineEdit->setText(QStringLiteral("h.h"));
    ui->menu_hfile_checkBox->setChecked(true);
    ui->menu_auto_output_lineEdit->setText(QStringLiteral("a.csv"));
    ui->menu_auto_output_checkBox->setChecked(true);

    ui->menu_do_Button->click();

    QVERIFY(ui->menu_hfile_textEdit->toPlainText().isEmpty());
    QVERIFY(ui->menu_cfile_textEdit->toPlainText().isEmpty());
    // Neither file is created even though both check boxes are ticked.
    QVERIFY(!QFile::exists(QStringLiteral("h.h")));
    QVERIFY(!QFile::exists(QStringLiteral("a.csv")));
    // An empty menu gives no message box; the outputs are simply cleared.
    QVERIFY(answers->boxes.isEmpty());
}

void TestMenuSlots::filledRowBelowGapLeftOut()
{
    QTableWidget *t = ui->menu_multext_tableWidget;
    // Row 3 of the preset is empty, so row 4 sits below a gap. The menu ends at the first empty
    // row.
    t->setItem(4, 0, new QTableWidgetItem(QStringLiteral("late_func")));
    t->setItem(4, 1, new QTableWidgetItem(QStringLiteral("迟")));
    ui->menu_auto_output_lineEdit->setText(QStringLiteral("a.csv"));
    ui->menu_auto_output_checkBox->setChecked(true);

    ui->menu_do_Button->click();

    // The entry for row 2 still appears (as cam_func_name), which shows that rows 0 to 2 were
    // used.
    QVERIFY(ui->menu_hfile_textEdit->toPlainText().contains(QStringLiteral("cam_func_name")));
    QVERIFY(!ui->menu_hfile_textEdit->toPlainText().contains(QStringLiteral("late_func")));
    QVERIFY(!ui->menu_cfile_textEdit->toPlainText().contains(QStringLiteral("late_func")));
    // The CSV equals the one from the untouched preset, so the export also stops at the gap.
    QCOMPARE(readFile(QStringLiteral("a.csv")), golden("menu_table.csv"));
}

void TestMenuSlots::unwritableHeaderStillExports()
{
    // The folder does not exist, so opening the header fails. FileWrite logs a debug line, and
    // ignoreMessage keeps it out of the log.
    ui->menu_hfile_lineEdit->setText(QStringLiteral("no_such_dir/main_menu.h"));
    ui->menu_hfile_checkBox->setChecked(true);
    ui->menu_auto_output_lineEdit->setText(QStringLiteral("a.csv"));
    ui->menu_auto_output_checkBox->setChecked(true);

    QTest::ignoreMessage(QtDebugMsg, "\"FileWrite 打开文件失败\"");
    ui->menu_do_Button->click();

    QVERIFY(!ui->menu_hfile_textEdit->toPlainText().isEmpty());
    QVERIFY(!ui->menu_cfile_textEdit->toPlainText().isEmpty());
    QCOMPARE(readFile(QStringLiteral("a.csv")), golden("menu_table.csv"));
    // The header that was not written is named once everything else is done.
    QCOMPARE(answers->boxes.size(), 1);
    // The box names the path exactly as typed in the line edit.
    QCOMPARE(answers->boxes.at(0).title, QStringLiteral("错误"));
    QCOMPARE(answers->boxes.at(0).text, QStringLiteral("写入失败：no_such_dir/main_menu.h"));
}

void TestMenuSlots::oversizeRefused()
{
    // Width 999 needs ceil(999/8) = 125 bytes a row, and there are 999 rows, so each glyph is
    // 124875 bytes.
    useSharpFont(999, 999, 12);
    // 100 glyphs of 125 x 999 bytes: about 12 MB of glyph data.
    ui->menu_multext_tableWidget->item(0, 1)->setText(QString(100, QLatin1Char('A')));
    ui->menu_hfile_textEdit->setPlainText(QStringLiteral("old header"));
    ui->menu_hfile_lineEdit->setText(QStringLiteral("h.h"));
    ui->menu_hfile_checkBox->setChecked(true);
    ui->menu_auto_output_lineEdit->setText(QStringLiteral("a.csv"));
    ui->menu_auto_output_checkBox->setChecked(true);

    ui->menu_do_Button->click();

    // The oversize case refuses with one Critical box. It also clears the old header text and
    // writes neither file.
    QCOMPARE(answers->boxes.size(), 1);
    QCOMPARE(answers->boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(answers->boxes.at(0).title, QStringLiteral("错误"));
    QVERIFY(ui->menu_hfile_textEdit->toPlainText().isEmpty());
    QVERIFY(ui->menu_cfile_textEdit->toPlainText().isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("h.h")));
    QVERIFY(!QFile::exists(QStringLiteral("a.csv")));

    // Within the cap it generates: 8 glyphs of 125 x 999 bytes.
    answers->boxes.clear();
    // The array declared in the header is 2 × 125 × 999 = 249750 bytes, sized from the number of
    // caption glyphs and the bytes per glyph.
    ui->menu_multext_tableWidget->item(0, 1)->setText(QStringLiteral("AB"));
    ui->menu_do_Button->click();
    QVERIFY(answers->boxes.isEmpty());
    QVERIFY(QFile::exists(QStringLiteral("h.h")));
    QVERIFY(ui->menu_hfile_textEdit->toPlainText().contains(
        QStringLiteral("main_func_name[2*125*999]")));
}

void TestMenuSlots::dialogRequests_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<QString>("filter");

    // Casts to int so the kind can travel through a data column.
    const int open = int(Dialogs::FileKind::Open);
    const int save = int(Dialogs::FileKind::Save);
    // Proposed name is the array name plus the extension, e.g. "abc" + ".csv". The auto export
    // check box asks through an Open chooser, unlike the export button.
    QTest::newRow("export") << "menu_output_Button" << save << "保存文件" << "abc.csv" << "*.csv";
    QTest::newRow("import") << "menu_input_Button" << open << "选择文件" << "abc.csv" << "*.csv";
    QTest::newRow("auto export") << "menu_auto_output_checkBox" << open << "选择文件" << "abc.csv"
                                 << "*.csv";
    QTest::newRow("header path") << "menu_hfile_open_pushButton" << save << "保存文件" << "abc.h"
                                 << "*.h";
    QTest::newRow("save reference") << "menu_cfile_save_pushButton" << save << "保存文件"
                                    << "abc.c" << "*.c";
}

// Every chooser: no parent, its title, NAME plus extension, its filter; a
// cancelled chooser changes nothing.
void TestMenuSlots::dialogRequests()
{
    QFETCH(QString, button);
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, proposal);
    QFETCH(QString, filter);

    // Known array name, so the proposal column can be predicted.
    ui->menu_arrname_lineEdit->setText(QStringLiteral("abc"));
    // Snapshot taken before the click, so any change a cancelled chooser made would show up.
    const QStringList before = cellsOf(ui->menu_multext_tableWidget, 4);
    const QString hpath = ui->menu_hfile_lineEdit->text();

    // Buttons and the check box are all QAbstractButton, so one lookup by object name serves every
    // row.
    auto *w = window->findChild<QAbstractButton *>(button);
    QVERIFY(w);
    w->click();

    // Nothing is queued, so exactly one request is recorded and the chooser returns as cancelled.
    QCOMPARE(answers->fileRequests.size(), 1);
    const Dialogs::FileRequest r = answers->fileRequests.at(0);
    QCOMPARE(int(r.kind), kind);
    QVERIFY(r.parent == nullptr);
    QCOMPARE(r.caption, caption);
    QCOMPARE(r.dir, proposal);
    QCOMPARE(r.filter, filter);

    QCOMPARE(ui->menu_arrname_lineEdit->text(), QStringLiteral("abc"));
    QCOMPARE(cellsOf(ui->menu_multext_tableWidget, 4), before);
    QCOMPARE(ui->menu_hfile_lineEdit->text(), hpath);
    // Cancelling leaves both path fields and both check boxes as a new window has them. For the
    // auto export row, this means the click's tick was taken back.
    QVERIFY(ui->menu_auto_output_lineEdit->text().isEmpty());
    QVERIFY(!ui->menu_hfile_checkBox->isChecked());
    QVERIFY(!ui->menu_auto_output_checkBox->isChecked());
    QVERIFY(answers->boxes.isEmpty());
    // No file named after the proposal was created.
    QCOMPARE(QDir::current().entryList(QStringList{QStringLiteral("abc.*")}), QStringList());
}

void TestMenuSlots::exportThenImport()
{
    QTableWidget *t = ui->menu_multext_tableWidget;
    // With the comment cell empty, the exported line ends after the caption: "led_func,LED例程".
    t->item(1, 2)->setText(QString()); // empty comment: two fields
    t->setItem(3, 0, new QTableWidgetItem(QStringLiteral("x")));
    // Exported as-is as "x,a,b,c". Import splits on commas and keeps three fields, so the row
    // reads back as x|a|b.
    t->setItem(3, 1, new QTableWidgetItem(QStringLiteral("a,b,c"))); // caption with commas

    // Answers the export chooser with a relative name in the test folder.
    answers->queueFile(QStringLiteral("menu.csv"));
    ui->menu_output_Button->click();
    // Exporting also stores the chosen path in the auto output field.
    QCOMPARE(ui->menu_auto_output_lineEdit->text(), QStringLiteral("menu.csv"));
    // Layout of the CSV: the array name on the first line, then one line per filled row. Lines are
    // separated by LF, with no final line end, and the text is GB-encoded.
    QCOMPARE(readFile(QStringLiteral("menu.csv")),
             toGb(QStringLiteral("main_menu\nmain_func,主程序,小车的主函数\nled_func,LED例程\n"
                                 "cam_func,隼瞳摄像头,摄像头测试例程\nx,a,b,c")));

    // Clean empties the name and every cell but keeps 999 rows, 3 columns and the header labels.
    ui->menu_clean_Button->click();
    QVERIFY(ui->menu_arrname_lineEdit->text().isEmpty());
    QCOMPARE(cellsOf(t, 1), QStringList{"~|~|~"});
    QCOMPARE(t->rowCount(), 999);
    QCOMPARE(t->columnCount(), 3);
    const QStringList headers = {"函数名", "菜单文字", "注释"};
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(t->horizontalHeaderItem(c)->text(), headers.at(c));
        QVERIFY(t->horizontalHeaderItem(c)->toolTip().isEmpty());
    }

    // Emptied so that the next check proves the import wrote the path itself.
    ui->menu_auto_output_lineEdit->clear();
    answers->queueFile(QStringLiteral("menu.csv"));
    ui->menu_input_Button->click();
    QCOMPARE(ui->menu_auto_output_lineEdit->text(), QStringLiteral("menu.csv"));
    QCOMPARE(ui->menu_arrname_lineEdit->text(), QStringLiteral("main_menu"));
    QCOMPARE(cellsOf(t, 5), (QStringList{"main_func|主程序|小车的主函数", "led_func|LED例程|~",
                                        "cam_func|隼瞳摄像头|摄像头测试例程", "x|a|b", "~|~|~"}));

    // CR LF form of the same file reads the same.
    writeFile(QStringLiteral("crlf.csv"),
              readFile(QStringLiteral("menu.csv")).replace("\n", "\r\n") + "\r\n");
    ui->menu_clean_Button->click();
    answers->queueFile(QStringLiteral("crlf.csv"));
    ui->menu_input_Button->click();
    QCOMPARE(cellsOf(t, 5), (QStringList{"main_func|主程序|小车的主函数", "led_func|LED例程|~",
                                        "cam_func|隼瞳摄像头|摄像头测试例程", "x|a|b", "~|~|~"}));
    QVERIFY(answers->boxes.isEmpty());
}

void TestMenuSlots::importErrors_data()
{
    // The value "missing" means the file is not written at all.
    QTest::addColumn<QByteArray>("content"); // "missing" for no file
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray("missing") << "文件为空！";
    QTest::newRow("empty file") << QByteArray() << "文件为空！";
    QTest::newRow("name alone") << QByteArray("main_menu") << "格式有误！";
    // The length is given explicitly because a const char* constructor would stop at the leading
    // NUL and give an empty array.
    QTest::newRow("NUL at start") << QByteArray("\0a\nb,c", 6) << "格式有误！";
}

void TestMenuSlots::importErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    if (content != "missing")
        writeFile(QStringLiteral("in.csv"), content);
    else
        QTest::ignoreMessage(QtDebugMsg, "\"FileRead 打开文件失败\"");

    const QStringList before = cellsOf(ui->menu_multext_tableWidget, 4);
    // Queued even when the file is missing, so the chooser returns a path and the failure comes
    // from reading it.
    answers->queueFile(QStringLiteral("in.csv"));
    ui->menu_input_Button->click();

    QCOMPARE(answers->boxes.size(), 1);
    const Dialogs::Box box = answers->boxes.at(0);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(box.parent == nullptr);
    QCOMPARE(box.title, QStringLiteral("错误"));
    QCOMPARE(box.text, message);
    // The chosen path stays in the field after the failure, while the array name and cells keep
    // their preset values.
    QCOMPARE(ui->menu_auto_output_lineEdit->text(), QStringLiteral("in.csv"));
    QCOMPARE(ui->menu_arrname_lineEdit->text(), QStringLiteral("main_menu"));
    QCOMPARE(cellsOf(ui->menu_multext_tableWidget, 4), before);
    QCOMPARE(cellsOf(ui->menu_multext_tableWidget, 4), presetCells);
}

void TestMenuSlots::importFillsAtMost999Rows()
{
    // The name line "big" plus 1005 rows, f0..f1004. Only 999 fit the table, and each row has two
    // fields.
    QByteArray bytes("big");
    for (int i = 0; i < 1005; ++i)
        bytes += "\nf" + QByteArray::number(i) + ",c" + QByteArray::number(i);
    writeFile(QStringLiteral("big.csv"), bytes);

    answers->queueFile(QStringLiteral("big.csv"));
    ui->menu_input_Button->click();

    QTableWidget *t = ui->menu_multext_tableWidget;
    QCOMPARE(t->rowCount(), 999);
    QCOMPARE(ui->menu_arrname_lineEdit->text(), QStringLiteral("big"));
    QCOMPARE(t->item(0, 0)->text(), QStringLiteral("f0"));
    // Row 998 is the last of 999 rows and holds f998. f999 to f1004 are dropped without a box.
    QCOMPARE(t->item(998, 0)->text(), QStringLiteral("f998"));
    QCOMPARE(t->item(998, 1)->text(), QStringLiteral("c998"));
    // A row with two fields leaves the comment cell without an item.
    QVERIFY(!t->item(998, 2));
    QVERIFY(answers->boxes.isEmpty());
}

void TestMenuSlots::autoOutputCheckBox()
{
    QCheckBox *box = ui->menu_auto_output_checkBox;

    box->click(); // on, empty path, dialog cancelled
    QVERIFY(!box->isChecked());
    // A cancelled chooser still counts as a request.
    QCOMPARE(answers->fileRequests.size(), 1);

    answers->queueFile(QStringLiteral("chosen.csv"));
    box->click(); // on, path chosen
    QVERIFY(box->isChecked());
    QCOMPARE(ui->menu_auto_output_lineEdit->text(), QStringLiteral("chosen.csv"));
    QCOMPARE(answers->fileRequests.size(), 2);

    box->click(); // off: no dialog
    box->click(); // on with a path present: no dialog
    QVERIFY(box->isChecked());
    QCOMPARE(answers->fileRequests.size(), 2);
    QCOMPARE(ui->menu_auto_output_lineEdit->text(), QStringLiteral("chosen.csv"));
    // Choosing the path does not create the file.
    QVERIFY(!QFile::exists(QStringLiteral("chosen.csv")));
}

void TestMenuSlots::headerPathChooser()
{
    // The sub folder does not exist. The path is still taken, the check box is ticked and nothing
    // is written yet.
    answers->queueFile(QStringLiteral("sub/out.h"));
    ui->menu_hfile_open_pushButton->click();
    QCOMPARE(ui->menu_hfile_lineEdit->text(), QStringLiteral("sub/out.h"));
    QVERIFY(ui->menu_hfile_checkBox->isChecked());
    QVERIFY(!QFile::exists(QStringLiteral("sub/out.h")));
}

void TestMenuSlots::saveReferenceText()
{
    useSharpFont(12, 12, 12);
    // Generation fills the reference text that the save button writes.
    ui->menu_do_Button->click();

    answers->queueFile(QStringLiteral("ref.c"));
    ui->menu_cfile_save_pushButton->click();
    // The saved file has LF line ends, while the golden uses CR LF, so the expected bytes convert
    // them. The startsWith check confirms that the golden really is the reference template.
    const QByteArray expected = golden("menu_reference.c").replace("\r\n", "\n");
    QVERIFY(expected.startsWith(toGb(QStringLiteral("  //可供参考的菜单函数模版\n"))));
    QCOMPARE(readFile(QStringLiteral("ref.c")), expected);

    // The text as it stands, the user's edits included.
    ui->menu_cfile_textEdit->setPlainText(QStringLiteral("int 菜单;\nint b;"));
    answers->queueFile(QStringLiteral("ref.c"));
    ui->menu_cfile_save_pushButton->click();
    // Written exactly as shown, GB-encoded, with no line end added at the end.
    QCOMPARE(readFile(QStringLiteral("ref.c")), toGb(QStringLiteral("int 菜单;\nint b;")));
}

PD_TEST_MAIN(TestMenuSlots)
#include "test_menuslots.moc"
