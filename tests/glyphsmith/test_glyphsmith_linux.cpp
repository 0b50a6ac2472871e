// glyphsmith on a Linux desktop: the default face and the glyph cell, paths on
// Windows drives, and the help page when the server cannot be reached.
#include "testmain.h"
#include "dialoganswers.h"
#include "fontsubst.h"
#include "glyphrender.h"
#include "httpserver.h"
#include "mainwindow.h"
#include "messagecatcher.h"
#include "textcodec.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPainter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebFrame>
#include <QWebPage>
#include <memory>

namespace {

// A loopback port on which nothing listens.
quint16 closedPort()
{
    // Listening on LocalHost without a port takes a free one. Reading the port and closing the
    // server leaves a port with no listener. If listening fails, 0 is returned.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QString closedBase()
{
    // Base URL on that port, so requests to it find nothing listening.
    return QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
}

// Ink pixels of the glyph drawn by the generators' rule into a canvas twice
// the cell: inside the cell, and beyond its right or bottom edge.
struct Ink {
    // Ink pixels with x < w and y < h, inside the glyph cell.
    int inside = 0;
    // All other ink pixels of the 2w by 2h canvas, past the cell's right or bottom edge.
    int outside = 0;
};

Ink glyphInk(const GlyphSettings &s, const QString &text)
{
    const int w = s.glyphWidth;
    const int h = s.glyphHeight;
    // The canvas is a Format_Mono image filled with index 0 and drawn on with a white pen. Any
    // pixel whose index is not 0 counts as ink.
    QImage image(2 * w, 2 * h, QImage::Format_Mono);
    image.fill(0);
    {
        // The painter lives in its own scope, so it has finished before the pixels are read.
        QPainter painter(&image);
        painter.setPen(QColor(Qt::white));
        painter.setFont(s.glyphFont);
        // The layout rectangle is the whole canvas with a default QTextOption, so text that spills
        // past the cell is still drawn and counted.
        painter.drawText(QRectF(0, 0, 2 * w, 2 * h), text, QTextOption());
    }
    Ink ink;
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x)
            if (image.pixelIndex(x, y))
                ++(x < w && y < h ? ink.inside : ink.outside);
    return ink;
}

int bitsSet(const QByteArray &bytes)
{
    // Sums the set bits over all bytes, which is one bit per ink pixel of a rendered glyph.
    int n = 0;
    for (const char c : bytes)
        n += qPopulationCount(quint8(c));
    return n;
}

QStringList workDirFiles()
{
    // Lists only plain files in the current directory; the empty-list checks use it to show that
    // nothing was created.
    return QDir::current().entryList(QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

class TestGlyphsmithLinux : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void defaultFace();
    void glyphInsideCell_data();
    void glyphInsideCell();
    void driveLetterPaths_data();
    void driveLetterPaths();
    void otherPathsStillWork();
    void generatorWithDefaultPaths();
    void helpPage_data();
    void helpPage();

private:
    std::unique_ptr<MainWindow> makeWindow();
    DialogAnswers answers;
};

void TestGlyphsmithLinux::initTestCase()
{
    // Registers the glyphsmith resources, so ":/" paths resolve.
    Q_INIT_RESOURCE(glyphsmith);
    // The window reads both URLs. Pointing them at a closed port keeps every network request
    // local, and each one fails.
    qputenv("MAKER_UPDATE_URL", closedBase().toLatin1());
    qputenv("MAKER_FIRMWARE_URL", closedBase().toLatin1());
}

void TestGlyphsmithLinux::init()
{
    // Each test starts with an empty working directory, so workDirFiles() afterwards lists only
    // what that test wrote.
    for (const QString &name : workDirFiles())
        QFile::remove(name);
}

std::unique_ptr<MainWindow> TestGlyphsmithLinux::makeWindow()
{
    // The window logs this FileRead failure while it is being built. QTest fails a test when an
    // ignored message never arrives, so this also checks that the line is logged.
    QTest::ignoreMessage(QtDebugMsg, "\"FileRead 打开文件失败\"");
    return std::make_unique<MainWindow>();
}

void TestGlyphsmithLinux::defaultFace()
{
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    // The combo box, the settings the generators use and three form widgets must all resolve to
    // the family that simSunSubstitute() returns.
    QCOMPARE(QFontInfo(ui->font_fontComboBox->currentFont()).family(), simSunSubstitute());
    QCOMPARE(QFontInfo(w->font_glyph_settings().glyphFont).family(), simSunSubstitute());
    for (QWidget *x : {static_cast<QWidget *>(ui->label_54), static_cast<QWidget *>(ui->font_do_Button),
                       static_cast<QWidget *>(ui->menu_do_Button)})
        QCOMPARE(QFontInfo(x->font()).family(), simSunSubstitute());
    // The long family name shows from its start.
    QCOMPARE(ui->font_fontComboBox->lineEdit()->cursorPosition(), 0);
}

void TestGlyphsmithLinux::glyphInsideCell_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("text");
    QTest::newRow("12x12 中") << "font_12x12_Button" << "中";
    QTest::newRow("16x16 中") << "font_16x16_Button" << "中";
    QTest::newRow("12x12 国") << "font_12x12_Button" << "国";
    QTest::newRow("16x16 国") << "font_16x16_Button" << "国";
    QTest::newRow("6x12 g") << "font_6x12_Button" << "g";
    QTest::newRow("8x16 y") << "font_8x16_Button" << "y";
}

void TestGlyphsmithLinux::glyphInsideCell()
{
    QFETCH(QString, preset);
    QFETCH(QString, text);
    auto w = makeWindow();
    // Clicking a preset button sets the pixel size and cell size; the settings are read
    // afterwards.
    w->findChild<QPushButton *>(preset)->click();
    const GlyphSettings s = w->font_glyph_settings();

    const Ink ink = glyphInk(s, text);
    QVERIFY(ink.inside > 0);
    // Any ink past the cell's right or bottom edge fails here.
    QCOMPARE(ink.outside, 0);
    // The generators' bitmap holds the whole glyph.
    GlyphRenderer renderer(s);
    // The renderer's set bits must equal the ink pixels inside the cell, so its bitmap loses none
    // of the glyph. toGb gives the byte form that render takes.
    QCOMPARE(bitsSet(renderer.render(toGb(text))), ink.inside);
}

void TestGlyphsmithLinux::driveLetterPaths_data()
{
    QTest::addColumn<QString>("path");
    // Paths that begin with a drive letter and a colon, with either separator, plus a bare drive
    // root.
    QTest::newRow("default .h") << "S:\\font.h";
    QTest::newRow("lower case, slash") << "s:/font.c";
    QTest::newRow("folder") << "Z:\\out\\menu.h";
    QTest::newRow("drive root only") << "C:\\";
}

void TestGlyphsmithLinux::driveLetterPaths()
{
    QFETCH(QString, path);
    {
        MessageCatcher log;
        // Writing to such a path returns false and logs exactly one failure line. MessageCatcher
        // collects the debug messages sent while it is in scope.
        QVERIFY(!MainWindow::FileWrite(path, "data"));
        QCOMPARE(log.messages, QStringList{QStringLiteral("\"FileWrite 打开文件失败\"")});
    }
    // No file appears in the working directory, not even one named after the whole path.
    QCOMPARE(workDirFiles(), QStringList());

    // A file that happens to carry that literal name is not the drive's file.
    if (!path.contains(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\'))) {
        // On Linux "S:\font.h" is a valid file name, so it is created literally in the working
        // directory, and FileRead must still refuse it. Paths with a slash, and the drive root,
        // are skipped because they would name a directory.
        QFile literal(path);
        QVERIFY(literal.open(QIODevice::WriteOnly));
        literal.write("here");
        literal.close();
        MessageCatcher log;
        QCOMPARE(MainWindow::FileRead(path), QByteArray());
        QCOMPARE(log.messages, QStringList{QStringLiteral("\"FileRead 打开文件失败\"")});
    }
}

void TestGlyphsmithLinux::otherPathsStillWork()
{
    // A name starting with "S_", a colon behind "./" and an absolute path inside the working
    // directory are not drive paths, so each is written and read back.
    const QStringList paths = {"font.h", "S_font.c", "./S:x.bin", QDir::current().filePath("abs.h")};
    for (const QString &path : paths) {
        QVERIFY2(MainWindow::FileWrite(path, "data"), qPrintable(path));
        QCOMPARE(MainWindow::FileRead(path), QByteArray("data"));
    }
    // Resource paths also start with a colon, yet they are read.
    QCOMPARE(MainWindow::FileRead(QStringLiteral(":/ASCII.txt")).isEmpty(), false);
}

void TestGlyphsmithLinux::generatorWithDefaultPaths()
{
    auto w = makeWindow();
    Ui::MainWindow *ui = w->form();
    // init() runs again to delete the files the window created while starting, so the later empty
    // check covers only the generator's writes.
    init(); // the window's own start-up files aside
    // The default .h path is a drive path, so with all three outputs ticked every write fails.
    QCOMPARE(ui->font_hfile->text(), QStringLiteral("S:\\font.h"));
    ui->font_hfile_checkBox->setChecked(true);
    ui->font_cfile_checkBox->setChecked(true);
    ui->font_binfile_checkBox->setChecked(true);
    ui->font_text->setPlainText(QStringLiteral("中A"));
    {
        MessageCatcher log;
        ui->font_do_Button->click();
        // There is one failure line for each ticked output.
        QCOMPARE(log.messages, QStringList() << QStringLiteral("\"FileWrite 打开文件失败\"")
                                            << QStringLiteral("\"FileWrite 打开文件失败\"")
                                            << QStringLiteral("\"FileWrite 打开文件失败\""));
    }
    QCOMPARE(workDirFiles(), QStringList());
    // The generation itself is shown as usual; the status names the files
    // that were not written.
    QVERIFY(ui->font_cfile_textEdit->toPlainText().contains(QStringLiteral("/* 中 */")));
    // The status names the failed files without their drive part, joined by "、", in h, c, bin
    // order.
    QCOMPARE(ui->font_status_label->text(), QStringLiteral("写入失败：font.h、font.c、font.bin"));

    ui->menu_hfile_checkBox->setChecked(true);
    // The box count is taken before the click, so exactly one new box can be checked after it.
    const int boxes = answers.boxes.size();
    {
        MessageCatcher log;
        ui->menu_do_Button->click();
        QVERIFY(log.messages.contains(QStringLiteral("\"FileWrite 打开文件失败\"")));
    }
    QCOMPARE(workDirFiles(), QStringList());
    QCOMPARE(answers.boxes.size(), boxes + 1);
    // The menu generator reports its failed write in a message box whose text holds the full path.
    QCOMPARE(answers.boxes.last().text, QStringLiteral("写入失败：S:\\main_menu.h"));
}

void TestGlyphsmithLinux::helpPage_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("shown");
    QTest::newRow("server down") << false << QString();
    QTest::newRow("page loads") << true << QStringLiteral("使用教程");
}

void TestGlyphsmithLinux::helpPage()
{
    QFETCH(bool, reachable);
    QFETCH(QString, shown);
    // The test server answers the help page path with a small page that contains the expected
    // text.
    HttpTestServer server;
    QVERIFY(server.start());
    server.serve(QStringLiteral("/forum.php?mod=collection&action=view&ctid=50"),
                 QStringLiteral("<html><body>使用教程</body></html>").toUtf8(), 200,
                 "text/html; charset=utf-8");
    // The window reads this URL while it is constructed, so it is set just before and restored
    // right after. Later windows then use the closed port again.
    qputenv("MAKER_FIRMWARE_URL", (reachable ? server.baseUrl() : closedBase()).toLatin1());
    auto w = makeWindow();
    qputenv("MAKER_FIRMWARE_URL", closedBase().toLatin1());

    QWebView *view = w->form()->webView;
    QSignalSpy finished(view, SIGNAL(loadFinished(bool)));
    // Waits up to 10 s for loadFinished; its bool argument is the load's success flag.
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), reachable);
    // A failed load leaves the frame with no text.
    QCOMPARE(view->page()->mainFrame()->toPlainText(), shown);
}

PD_TEST_MAIN(TestGlyphsmithLinux)
#include "test_glyphsmith_linux.moc"
