// glyphsmith's text boxes with one long line without blanks, as files from
// elsewhere bring them: the window stays responsive and the texts, what is
// generated and what is written stay the same.
#include "testmain.h"
#include "dialoganswers.h"
#include "glyphtests.h"
#include "mainwindow.h"
#include "messagecatcher.h"
#include "stallprobe.h"
#include "textcodec.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <memory>

namespace {

// Longest stall allowed (see boundMs); word wrap of these lines took 6-39 s.
constexpr double kLongLineBoundMs = 1000;

// One line of letters and digits, no blank.
QString unbroken(int size)
{
    // 37 characters with no blank; the index (i*7 + i/11) % 37 gives a varied but repeatable line,
    // e.g. i=0 gives 'a', i=1 gives 'h', and i=11 gives 78 % 37 = 4, which is 'e'.
    static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
    // Uninitialized is fine here because the loop below sets every character.
    QString text(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        text[i] = QLatin1Char(chars[(i * 7 + i / 11) % 37]);
    return text;
}

} // namespace

class TestGlyphStalls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void longLineStallsLittle_data();
    void longLineStallsLittle();
};

void TestGlyphStalls::initTestCase()
{
    Q_INIT_RESOURCE(glyphsmith);
}

void TestGlyphStalls::longLineStallsLittle_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("打开文件>>, 300 KiB line") << "open";
    QTest::newRow("menu, 300 KB function name") << "menu";
    QTest::newRow("font table, 300 KB name") << "table";
}

void TestGlyphStalls::longLineStallsLittle()
{
    QFETCH(QString, action);
    DialogAnswers answers;
    std::unique_ptr<MainWindow> w;
    {
        MessageCatcher quiet; // no font_cfg.bin
        w.reset(new MainWindow);
    }
    Ui::MainWindow *ui = w->form();
    ui->font_fontComboBox->setCurrentFont(QFont(sharpFace));
    // Each of these five edits must wrap anywhere; the line has no blank to wrap at, and that is
    // what the bound below measures.
    for (QTextEdit *edit : {ui->font_text, ui->font_hfile_textEdit, ui->font_cfile_textEdit,
                            ui->menu_hfile_textEdit, ui->menu_cfile_textEdit})
        QCOMPARE(edit->wordWrapMode(), QTextOption::WrapAnywhere);

    const QString line = unbroken(action == "open" ? 300 * 1024 : 300 * 1000);
    const QString hPath = QDir::current().filePath(QStringLiteral("long.h"));
    QAbstractButton *button = nullptr;
    if (action == "open") {
        writeFile(QStringLiteral("long.txt"), line.toLatin1());
        answers.queueFile(QDir::current().filePath(QStringLiteral("long.txt")));
        button = ui->font_open_Button;
    } else if (action == "menu") {
        // The long line takes the second line of the file, after a first line the table check
        // shows is skipped, with a GB18030 text cell behind it.
        writeFile(QStringLiteral("menu.csv"), "main_menu\n" + line.toLatin1() + toGb(",菜单"));
        answers.queueFile(QStringLiteral("menu.csv"));
        ui->menu_input_Button->click();
        // The imported name must reach the table whole before the timed click.
        QCOMPARE(ui->menu_multext_tableWidget->item(0, 0)->text(), line);
        ui->tabWidget_main->setCurrentWidget(ui->tab_11);
        ui->menu_hfile_lineEdit->setText(hPath);
        ui->menu_hfile_checkBox->setChecked(true);
        button = ui->menu_do_Button;
    } else {
        ui->font_multext_tableWidget->setItem(0, 0, new QTableWidgetItem(line));
        ui->font_multext_tableWidget->setItem(0, 1, new QTableWidgetItem(QStringLiteral("A")));
        ui->font_hfile->setText(hPath);
        ui->font_hfile_checkBox->setChecked(true);
        button = ui->font_do_multest_Button;
    }
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    // The probe spans a short idle wait before the click and the waits after it, so layout and
    // painting that follow the click count toward the longest stall.
    StallProbe probe;
    probe.start();
    QTest::qWait(30);
    button->click();
    QTest::qWait(300); // the layout and painting that follow
    // Forces the whole window to paint now rather than when the system asks.
    w->grab();
    QTest::qWait(30);
    probe.stop();
    qInfo("%s", probe.summary().constData());
    // Passes only if no single busy stretch reached the bound that boundMs derives from
    // kLongLineBoundMs; the summary is logged either way and shown on failure.
    QVERIFY2(probe.longestBusyMs() < boundMs(kLongLineBoundMs), probe.summary().constData());
    // No message box came up, so nothing failed along the way.
    QVERIFY(answers.boxes.isEmpty());

    if (action == "open") {
        // The opened file's one line shows unchanged, with no break put into it.
        QCOMPARE(ui->font_text->toPlainText(), line);
        return;
    }
    // The long name went into the texts and the file unchanged.
    QTextEdit *shown = action == "menu" ? ui->menu_hfile_textEdit : ui->font_hfile_textEdit;
    const QString header = shown->toPlainText();
    // The menu header declares a function and the font table header declares an array, so either
    // form must carry the long name unchanged.
    QVERIFY(header.contains(QStringLiteral("extern result_e ") + line + QStringLiteral("(void);"))
            || header.contains(QStringLiteral("extern unsigned char const ") + line
                               + QStringLiteral("[1*1*12]; //A")));
    const QByteArray written = readFile(hPath);
    QVERIFY(written.contains(line.toLatin1()));
    // Only the font table's generation has a status line to check.
    if (action == "table")
        QCOMPARE(ui->font_status_label->text(), QStringLiteral("已完成"));
}

PD_TEST_MAIN(TestGlyphStalls)
#include "test_glyph_stalls.moc"
