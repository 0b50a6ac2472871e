// glyphsmith's files when the disk is full, a path cannot be written or the
// settings file is no regular file: older files stay whole, no temporary
// file is left, and the failure is shown instead of "已完成".
#include "testmain.h"
#include "dialoganswers.h"
#include "fifoguard.h"
#include "filesizelimit.h"
#include "glyphtests.h"
#include "mainwindow.h"
#include "messagecatcher.h"
#include "textcodec.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <sys/stat.h>

namespace {

const QByteArray kOlder = "older file, kept whole";
const QString kFailed = QStringLiteral("写入失败：");

void setCell(QTableWidget *t, int row, int col, const QString &text)
{
    t->setItem(row, col, new QTableWidgetItem(text));
}

// Files and folders of the working directory, links as links.
QStringList workDirEntries()
{
    return QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                     QDir::Name);
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestGlyphFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void fileWriteWholeOrNothing_data();
    void fileWriteWholeOrNothing();
    void generationIntoFullDisk();
    void generationNamesUnwritableFiles_data();
    void generationNamesUnwritableFiles();
    void failedWritesShowABox_data();
    void failedWritesShowABox();
    void settingsFileNotRegular_data();
    void settingsFileNotRegular();
    void textSourceNotRegular();

private:
    std::unique_ptr<MainWindow> makeWindow();
    std::unique_ptr<DialogAnswers> answers;
};

void TestGlyphFiles::initTestCase()
{
    Q_INIT_RESOURCE(glyphsmith);
}

void TestGlyphFiles::init()
{
    for (const QString &name : workDirEntries()) {
        QFileInfo info(name);
        if (info.isDir() && !info.isSymLink())
            QDir(name).removeRecursively();
        else
            QFile::remove(name);
    }
    answers.reset(); // uninstalls its handlers before the next installs its own
    answers.reset(new DialogAnswers);
}

std::unique_ptr<MainWindow> TestGlyphFiles::makeWindow()
{
    MessageCatcher quiet; // no font_cfg.bin yet
    auto w = std::make_unique<MainWindow>();
    w->form()->font_fontComboBox->setCurrentFont(QFont(sharpFace));
    return w;
}

// FileWrite replaces a file only with every byte written, through links to
// regular files, and never over a FIFO, a device or a folder.
void TestGlyphFiles::fileWriteWholeOrNothing_data()
{
    QTest::addColumn<QString>("target");     // what the path is before the write
    QTest::addColumn<int>("limit");          // file size limit, 0 for none
    QTest::addColumn<bool>("written");
    QTest::newRow("file, room") << "file" << 0 << true;
    QTest::newRow("file, disk full") << "file" << 64 << false;
    QTest::newRow("new file, disk full") << "none" << 64 << false;
    QTest::newRow("link to a file") << "link" << 0 << true;
    QTest::newRow("link to a file, disk full") << "link" << 64 << false;
    QTest::newRow("folder") << "folder" << 0 << false;
    QTest::newRow("FIFO") << "fifo" << 0 << false;
    QTest::newRow("link to /dev/null") << "devnull" << 0 << false;
}

void TestGlyphFiles::fileWriteWholeOrNothing()
{
    QFETCH(QString, target);
    QFETCH(int, limit);
    QFETCH(bool, written);
    const QString path = QStringLiteral("out.bin");
    if (target == "file") {
        writeFile(path, kOlder);
    } else if (target == "link") {
        writeFile(QStringLiteral("real.bin"), kOlder);
        QVERIFY(QFile::link(QStringLiteral("real.bin"), path));
    } else if (target == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (target == "fifo") {
        QCOMPARE(::mkfifo(qPrintable(path), 0600), 0);
    } else if (target == "devnull") {
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    }
    const QStringList before = workDirEntries();
    const QByteArray data(4096, 'n');

    bool result;
    MessageCatcher log;
    {
        std::unique_ptr<FileSizeLimit> full;
        if (limit) {
            full.reset(new FileSizeLimit(rlim_t(limit)));
            QVERIFY(full->active());
        }
        result = MainWindow::FileWrite(path, data);
    }
    QCOMPARE(result, written);
    QCOMPARE(log.messages, written ? QStringList()
                                   : QStringList{QStringLiteral("\"FileWrite 打开文件失败\"")});
    // No temporary file beside it, nothing replaced that was not a file.
    QStringList after = before;
    if (target == "none" && written)
        after << path;
    QCOMPARE(workDirEntries(), sorted(after));
    const QFileInfo info(path);
    if (target == "link" || target == "devnull")
        QVERIFY(info.isSymLink());
    if (target == "folder")
        QVERIFY(info.isDir());
    if (target == "fifo")
        QVERIFY(!info.isFile() && info.exists());
    if (target == "devnull")
        QVERIFY(!QFileInfo(QStringLiteral("/dev/null")).isFile());
    if (target == "file" || target == "link")
        QCOMPARE(readFile(path), written ? data : kOlder);
}

// 6768 glyphs of 12 bytes do not fit in 64 KiB: the older font.bin stays as
// it was and the status names it; the small header is still written.
void TestGlyphFiles::generationIntoFullDisk()
{
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    const QRect formRect = ui->font_status_label->geometry();
    ui->font_gb2312_Button->click();
    ui->font_hfile->setText(QStringLiteral("font.h"));
    ui->font_binfile->setText(QStringLiteral("font.bin"));
    ui->font_hfile_checkBox->setChecked(true);
    ui->font_binfile_checkBox->setChecked(true);
    writeFile(QStringLiteral("font.bin"), kOlder);

    {
        FileSizeLimit full(64 * 1024);
        QVERIFY(full.active());
        MessageCatcher log;
        ui->font_do_Button->click();
        QCOMPARE(log.messages, QStringList{QStringLiteral("\"FileWrite 打开文件失败\"")});
    }
    QCOMPARE(readFile(QStringLiteral("font.bin")), kOlder);
    QVERIFY(readFile(QStringLiteral("font.h")).startsWith(toGb(QStringLiteral("//数组声明\r\n"))));
    QCOMPARE(workDirEntries(), (QStringList{"font.bin", "font.h"}));
    QCOMPARE(ui->font_status_label->text(), kFailed + QStringLiteral("font.bin"));
    // The label grows to the left only, so the whole text shows.
    const QRect failRect = ui->font_status_label->geometry();
    QCOMPARE(failRect.right(), formRect.right());
    QCOMPARE(failRect.top(), formRect.top());
    QVERIFY(failRect.width() > formRect.width());
    QVERIFY(ui->font_status_label->fontMetrics().horizontalAdvance(ui->font_status_label->text())
            <= failRect.width());
    // The texts are shown all the same.
    QVERIFY(ui->font_cfile_textEdit->toPlainText().endsWith(QStringLiteral("};\n")));

    // With room again the generation writes and reports as before.
    ui->font_do_Button->click();
    QCOMPARE(readFile(QStringLiteral("font.bin")).size(), 6768 * 12);
    QCOMPARE(ui->font_status_label->text(), QStringLiteral("已完成"));
    QCOMPARE(ui->font_status_label->geometry(), formRect);
}

// Each ticked output that cannot be written is named; the others are still
// written, in their order.
void TestGlyphFiles::generationNamesUnwritableFiles_data()
{
    QTest::addColumn<bool>("table");
    QTest::addColumn<QStringList>("folders"); // outputs that are folders
    QTest::addColumn<QString>("status");
    QTest::newRow("single, .h") << false << QStringList{"h"} << kFailed + "out.h";
    QTest::newRow("single, .c and .bin")
        << false << QStringList{"c", "bin"} << kFailed + "out.c、out.bin";
    QTest::newRow("single, all written") << false << QStringList() << "已完成";
    QTest::newRow("table, .c") << true << QStringList{"c"} << kFailed + "out.c";
    QTest::newRow("table, automatic CSV") << true << QStringList{"csv"} << kFailed + "out.csv";
    QTest::newRow("table, all three")
        << true << QStringList{"h", "c", "csv"} << kFailed + "out.h、out.c、out.csv";
}

void TestGlyphFiles::generationNamesUnwritableFiles()
{
    QFETCH(bool, table);
    QFETCH(QStringList, folders);
    QFETCH(QString, status);
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    QDir().mkdir(QStringLiteral("sub"));
    const QStringList outputs = table ? QStringList{"h", "c", "csv"} : QStringList{"h", "c", "bin"};
    for (const QString &ext : outputs) {
        const QString path = QStringLiteral("sub/out.") + ext;
        if (folders.contains(ext))
            QVERIFY(QDir().mkdir(path));
    }
    ui->font_hfile->setText(QStringLiteral("sub/out.h"));
    ui->font_cfile->setText(QStringLiteral("sub/out.c"));
    ui->font_binfile->setText(QStringLiteral("sub/out.bin"));
    ui->font_auto_output_lineEdit->setText(QStringLiteral("sub/out.csv"));
    for (QCheckBox *box : {ui->font_hfile_checkBox, ui->font_cfile_checkBox,
                           ui->font_binfile_checkBox, ui->font_auto_output_checkBox})
        box->setChecked(true);
    ui->font_text->setPlainText(QStringLiteral("中A"));
    setCell(ui->font_multext_tableWidget, 0, 0, QStringLiteral("a"));
    setCell(ui->font_multext_tableWidget, 0, 1, QStringLiteral("AB"));

    {
        MessageCatcher log;
        (table ? ui->font_do_multest_Button : ui->font_do_Button)->click();
        QCOMPARE(log.messages.size(), folders.size());
    }
    QCOMPARE(ui->font_status_label->text(), status);
    for (const QString &ext : outputs) {
        const QFileInfo info(QStringLiteral("sub/out.") + ext);
        QCOMPARE(info.isDir(), folders.contains(ext));
        if (!folders.contains(ext))
            QVERIFY2(info.isFile() && info.size() > 0, qPrintable(ext));
    }
    QCOMPARE(QDir(QStringLiteral("sub")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
             outputs.size()); // no temporary file left
    QVERIFY(answers->boxes.isEmpty());
}

// Writes the user started from a dialog, and the menu page's generation
// (which has no status line), show a box naming the file; the older file
// stays whole.
void TestGlyphFiles::failedWritesShowABox_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    QTest::newRow("font table 导出") << "font export" << "table.csv";
    QTest::newRow("menu 导出") << "menu export" << "menu.csv";
    QTest::newRow("menu 另存为") << "menu save" << "menu.c";
    QTest::newRow("menu header") << "menu header" << "menu.h";
    QTest::newRow("menu automatic CSV") << "menu auto" << "menu.csv";
}

void TestGlyphFiles::failedWritesShowABox()
{
    QFETCH(QString, action);
    QFETCH(QString, path);
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    setCell(ui->font_multext_tableWidget, 0, 0, QStringLiteral("name"));
    setCell(ui->font_multext_tableWidget, 0, 1, QStringLiteral("text"));
    ui->menu_do_Button->click(); // a reference text to save
    ui->menu_hfile_lineEdit->setText(path);
    ui->menu_auto_output_lineEdit->setText(path);
    writeFile(path, kOlder);

    QAbstractButton *button = nullptr;
    if (action == "font export") {
        button = ui->font_output_Button;
    } else if (action == "menu export") {
        button = ui->menu_output_Button;
    } else if (action == "menu save") {
        button = ui->menu_cfile_save_pushButton;
    } else {
        button = ui->menu_do_Button;
        (action == "menu header" ? ui->menu_hfile_checkBox : ui->menu_auto_output_checkBox)
            ->setChecked(true);
    }
    if (action.endsWith("export") || action.endsWith("save"))
        answers->queueFile(path);
    {
        FileSizeLimit full(kOlder.size() / 2);
        QVERIFY(full.active());
        MessageCatcher log;
        button->click();
        QCOMPARE(log.messages, QStringList{QStringLiteral("\"FileWrite 打开文件失败\"")});
    }
    QCOMPARE(readFile(path), kOlder);
    QCOMPARE(workDirEntries(), QStringList{path});
    QCOMPARE(answers->boxes.size(), 1);
    QCOMPARE(answers->boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(answers->boxes.at(0).title, QStringLiteral("错误"));
    QCOMPARE(answers->boxes.at(0).text, kFailed + path);
    if (action.endsWith("export")) // later automatic exports still go there
        QCOMPARE((action == "font export" ? ui->font_auto_output_lineEdit
                                          : ui->menu_auto_output_lineEdit)->text(), path);

    // With room the same action writes and shows nothing.
    if (action.endsWith("export") || action.endsWith("save"))
        answers->queueFile(path);
    button->click();
    QVERIFY(readFile(path) != kOlder);
    QCOMPARE(answers->boxes.size(), 1);
}

// font_cfg.bin that is no regular file counts as missing: the window starts
// at once with the form's order, and the thing is left as it was at exit.
void TestGlyphFiles::settingsFileNotRegular_data()
{
    NotRegularFile::addRows();
}

void TestGlyphFiles::settingsFileNotRegular()
{
    QFETCH(QString, kind);
    const QString name = QStringLiteral("font_cfg.bin");
    NotRegularFile thing(kind, name);
    QVERIFY(thing.made());

    MessageCatcher log;
    {
        MainWindow w;
        QVERIFY2(!thing.someoneWaited(), "the window waited on the FIFO");
        QCOMPARE(w.form()->tabWidget_main->widget(0)->objectName(), QStringLiteral("tab_2"));
        QCOMPARE(w.form()->tabWidget_main->currentIndex(), 0);
        w.form()->tabWidget_main->setCurrentIndex(1);
    }
    QVERIFY(log.messages.contains(QStringLiteral("\"FileRead 打开文件失败\"")));
    QVERIFY(log.messages.contains(QStringLiteral("\"FileWrite 打开文件失败\"")));
    const QFileInfo info(name);
    QVERIFY(info.exists() && !info.isFile());
    QCOMPARE(info.isSymLink(), kind == "zero");
    QVERIFY(!QFileInfo(QStringLiteral("/dev/zero")).isFile());
    QCOMPARE(workDirEntries(), QStringList{name});
}

// A FIFO chosen as the text to render reads as an unreadable file.
void TestGlyphFiles::textSourceNotRegular()
{
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    ui->font_text->setPlainText(QStringLiteral("before"));
    FifoGuard fifo(QStringLiteral("text.txt"), 5000);
    QVERIFY(fifo.made());
    answers->queueFile(QDir::current().filePath(QStringLiteral("text.txt")));
    {
        MessageCatcher log;
        ui->font_open_Button->click();
        QCOMPARE(log.messages, QStringList{QStringLiteral("\"FileRead 打开文件失败\"")});
    }
    QVERIFY2(!fifo.release(), "the window waited on the FIFO");
    QCOMPARE(ui->font_text->toPlainText(), QString());
}

PD_TEST_MAIN(TestGlyphFiles)
#include "test_glyph_files.moc"
