// Times the single-text generator on the built-in GB2312 list: the whole
// click (render, C text, .h/.c/.bin files, text display) at 16x16 and 32x32,
// and at a quarter, half and all of the list to show the growth.
//   bench_glyphsmith_generate [font family]
#include "mainwindow.h"
#include "textcodec.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

// Clicks the generate button `runs` times and returns the fastest run in seconds, so one slow run
// caused by other load does not count. The starting value of 1e9 is replaced by the first real
// run. With `runs` of 0 it comes back unchanged.
static double clickSeconds(MainWindow &w, int runs)
{
    Ui::MainWindow *ui = w.form();
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        ui->font_do_Button->click();
        QApplication::processEvents(); // paint the shown texts
        best = qMin(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

int main(int argc, char *argv[])
{
    // The offscreen platform is only a default. A QT_QPA_PLATFORM already set by the caller is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MAKER_FIRMWARE_URL", "http://127.0.0.1:9");
    qputenv("MAKER_UPDATE_URL", "http://127.0.0.1:9");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(glyphsmith);
    // The temporary directory becomes the working directory. The relative names font.h, font.c and
    // font.bin are then written there, and the QFileInfo("font.c") size below reads the same file.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());

    MainWindow w;
    Ui::MainWindow *ui = w.form();
    const QString family = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral("WenQuanYi Zen Hei Sharp");
    ui->font_fontComboBox->setCurrentFont(QFont(family));
    ui->font_hfile->setText(QStringLiteral("font.h"));
    ui->font_cfile->setText(QStringLiteral("font.c"));
    ui->font_binfile->setText(QStringLiteral("font.bin"));
    ui->font_hfile_checkBox->setChecked(true);
    ui->font_cfile_checkBox->setChecked(true);
    ui->font_binfile_checkBox->setChecked(true);
    w.show();
    // The GB2312 button fills font_text with the whole list. That text is kept in `all` and cut
    // down for each run.
    ui->font_gb2312_Button->click();
    const QString all = ui->font_text->toPlainText();
    // QFontInfo reports the family that was actually resolved. If the requested family is not
    // installed, this is a different name.
    std::printf("font: %s\n", qPrintable(QFontInfo(ui->font_fontComboBox->currentFont()).family()));

    for (int size : {16, 32}) {
        ui->font_size->setValue(size);
        ui->font_w->setValue(size);
        ui->font_h->setValue(size);
        // Each size runs a quarter, a half and all of the list. For example, a 1000-character list
        // gives texts of 250, 500 and 1000 characters.
        for (int part : {4, 2, 1}) {
            const QString text = all.left(all.size() / part);
            ui->font_text->setPlainText(text);
            // The glyph count comes from the converted text, not from QString::size(). The
            // per-glyph time divides the best click time by it.
            const int glyphs = font_glyph_count(toGb(text));
            const double s = clickSeconds(w, 3);
            std::printf("%dx%d  %5d glyphs  %.3f s  (%.1f us/glyph)  .c %lld bytes\n", size, size,
                        glyphs, s, s * 1e6 / glyphs, QFileInfo(QStringLiteral("font.c")).size());
        }
    }
    return 0;
}
