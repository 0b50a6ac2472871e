/*
 * Drives the font page of the main window: it reads the glyph format from the controls, shows a
 * scaled preview of one glyph, generates a single-text array or one array per table row, writes
 * the chosen .h, .c, .bin and CSV files, and lists the files it could not write in the status
 * label. Text is turned into GB18030 bytes first and split by font_glyph_length, so glyph counts,
 * preview positions and array sizes agree. Both generators check the size cap before clearing the
 * output boxes, so an oversized request leaves the previous output in place.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dialogs.h"
#include "fontarray.h"
#include "fontcsv.h"
#include "textcodec.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QPixmap>
#include <QTextOption>

// ---- glyph settings and declaration ----------------------------------------

GlyphSettings MainWindow::font_glyph_settings() const
{
    // Built afresh on each call, so every preview, generation and measurement uses the controls as
    // they stand at that moment; the pixel size is set apart from W and H.
    GlyphSettings s;
    QFont f = ui->font_fontComboBox->currentFont();
    f.setWeight(ui->font_bold_checkBox->isChecked() ? QFont::Bold : QFont::Normal);
    f.setStyle(ui->font_italic_checkBox->isChecked() ? QFont::StyleItalic : QFont::StyleNormal);
    f.setStrikeOut(ui->font_StrikeOut_checkBox->isChecked());
    f.setUnderline(ui->font_underline_checkBox->isChecked());
    f.setOverline(ui->font_overline_checkBox->isChecked());
    f.setPixelSize(ui->font_size->value());
    s.glyphFont = f;
    s.glyphWidth = ui->font_w->value();
    s.glyphHeight = ui->font_h->value();
    // Checked means the leftmost pixel of each byte goes to bit 7; otherwise it goes to bit 0.
    s.msbFirst = ui->font_order_radioButton->isChecked();
    return s;
}

QString MainWindow::font_array_decl(const GlyphSettings &settings, const QString &name,
                                    int count) const
{
    // The _WxH suffix follows the checkbox as it is at the time of the call.
    return fontArrayDecl(settings, name, count, ui->font_arr_wh_check->isChecked());
}

// ---- set-up, preview and options -------------------------------------------

void MainWindow::font_init()
{
    // Shown only while a generation of more than 200 glyphs runs.
    ui->font_do_progressBar->hide();
    ui->font_multext_tableWidget->setColumnWidth(1, 232);
    // The label's home geometry: font_show_status widens the label from it and restores it on
    // every call.
    fontStatusRect = ui->font_status_label->geometry();
    // Word wrap of a long line without blanks lays out in quadratic time;
    // only the display changes, the texts stay as they are.
    for (QTextEdit *edit : {ui->font_text, ui->font_hfile_textEdit, ui->font_cfile_textEdit,
                            ui->menu_hfile_textEdit, ui->menu_cfile_textEdit})
        edit->setWordWrapMode(QTextOption::WrapAnywhere);
    // The status sits just under "生成"; clicks near it still reach the button.
    ui->font_status_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The stand-in face for the default font has a long name; show its start.
    if (QLineEdit *edit = ui->font_fontComboBox->lineEdit())
        edit->setCursorPosition(0);
}

void MainWindow::font_preview(int n)
{
    const QByteArray bytes = toGb(ui->font_text->toPlainText());
    if (bytes.isEmpty())
        return;
    // n is the 1-based glyph number from the slider; the loop steps over n-1 glyphs by their
    // lengths, so for "aB中" and n = 3, start ends at 2.
    int start = 0;
    for (int k = 1; k < n && start < bytes.size(); ++k)
        start += font_glyph_length(uchar(bytes.at(start)));
    // n below 1 or past the text returns without touching the image, so the old preview stays.
    if (n < 1 || start >= bytes.size())
        return;
    // A lone lead byte at the end gives a one-byte glyph, since mid stops at the end of the bytes.
    const QByteArray glyph = bytes.mid(start, font_glyph_length(uchar(bytes.at(start))));

    const GlyphSettings s = font_glyph_settings();
    const int w = s.glyphWidth;
    const int h = s.glyphHeight;
    // c is the largest whole scale that fits the cell into 80 pixels: 6x12 gives min(13, 6) = 6, a
    // 36x72 preview; a cell over 80 pixels still gets scale 1.
    int c = qMin(80 / h, 80 / w);
    if (c == 0)
        c = 1;
    // The preview always uses Format_Mono, so the bit-order setting does not affect it.
    QImage image(w, h, QImage::Format_Mono);
    image.fill(1);
    {
        QPainter painter(&image);
        painter.setPen(QColor(Qt::black));
        painter.setFont(s.glyphFont);
        painter.drawText(QRectF(0, 0, w, h), font_glyph_text(glyph), QTextOption());
    }
    // FastTransformation keeps each pixel a hard square instead of blurring it.
    ui->font_img->setPixmap(QPixmap::fromImage(image).scaled(
        w * c, h * c, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void MainWindow::on_font_pre_horizontalSlider_valueChanged(int value)
{
    font_preview(value);
    ui->font_pre_label->setText(QString::number(value));
}

void MainWindow::font_refresh()
{
    ui->font_status_label->clear();
    const QByteArray bytes = toGb(ui->font_text->toPlainText());
    // An empty text returns before the slider is touched, so its range and the preview stay as
    // they were.
    if (bytes.isEmpty())
        return;
    // The maximum is the glyph count; lowering it may clamp the slider value, which fires the
    // valueChanged slot and its own preview.
    ui->font_pre_horizontalSlider->setMaximum(font_glyph_count(bytes));
    font_preview(ui->font_pre_horizontalSlider->value());
}

void MainWindow::font_show_status(const QStringList &unwritten)
{
    QLabel *label = ui->font_status_label;
    // Back to the home geometry first, so a short message after a long one does not keep the
    // widened box.
    label->setGeometry(fontStatusRect);
    if (unwritten.isEmpty()) {
        label->setText(tr("已完成"));
        return;
    }
    // A failure names the files by their names; the label grows to the left
    // over the empty strip below the text box and cuts the middle if needed.
    QStringList names;
    for (const QString &path : unwritten)
        names << path.mid(qMax(path.lastIndexOf(QLatin1Char('/')),
                               path.lastIndexOf(QLatin1Char('\\')))
                          + 1);
    const QString text = write_failure_text(names);
    // widest runs from the text box's left edge, in tab coordinates, to the label's right edge;
    // the width is at least the home width, at most widest, with 2 pixels of slack.
    const int widest = fontStatusRect.right() - ui->font_text->mapTo(ui->tab_2, QPoint()).x();
    const int width = qBound(fontStatusRect.width(),
                             label->fontMetrics().horizontalAdvance(text) + 2, widest);
    QRect wide = fontStatusRect;
    // The right edge stays and the left edge moves out: width 300 with right edge 500 gives left
    // 201.
    wide.setLeft(fontStatusRect.right() - width + 1);
    label->setGeometry(wide);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
}

void MainWindow::font_write_output(QCheckBox *box, QLineEdit *path, const QByteArray &bytes,
                                   QStringList *unwritten)
{
    // An unchecked box writes and reports nothing; only a checked box whose write fails adds its
    // path as typed.
    if (box->isChecked() && !FileWrite(path->text(), bytes))
        unwritten->append(path->text());
}

// Every format control comes through here, so any change drops the last status message and redraws
// the preview.
void MainWindow::font_changed()
{
    ui->font_status_label->clear();
    font_refresh();
}

// Text edits also update the slider's range through font_refresh.
void MainWindow::on_font_text_textChanged() { font_refresh(); }
void MainWindow::on_font_w_valueChanged(int) { font_changed(); }
void MainWindow::on_font_h_valueChanged(int) { font_changed(); }
void MainWindow::on_font_size_valueChanged(int) { font_changed(); }
void MainWindow::on_font_bold_checkBox_clicked(bool) { font_changed(); }
void MainWindow::on_font_italic_checkBox_clicked(bool) { font_changed(); }
void MainWindow::on_font_overline_checkBox_clicked(bool) { font_changed(); }
void MainWindow::on_font_underline_checkBox_clicked(bool) { font_changed(); }
void MainWindow::on_font_StrikeOut_checkBox_clicked(bool) { font_changed(); }
void MainWindow::on_font_fontComboBox_currentFontChanged(QFont) { font_changed(); }

// Each preset sets the pixel size equal to the cell height; each setValue that changes a value
// fires its own slot, so the preview may redraw up to three times.
static void setPreset(Ui::MainWindow *ui, int size, int w, int h)
{
    ui->font_size->setValue(size);
    ui->font_w->setValue(w);
    ui->font_h->setValue(h);
}

void MainWindow::on_font_6x12_Button_clicked() { setPreset(ui, 12, 6, 12); }
void MainWindow::on_font_12x12_Button_clicked() { setPreset(ui, 12, 12, 12); }
void MainWindow::on_font_8x16_Button_clicked() { setPreset(ui, 16, 8, 16); }
void MainWindow::on_font_16x16_Button_clicked() { setPreset(ui, 16, 16, 16); }

// ---- text sources -----------------------------------------------------------

void MainWindow::font_load_text(const QString &path)
{
    // The text stops at the first zero byte; a failed read gives empty bytes, which clears the
    // text box.
    const QByteArray bytes = FileRead(path);
    const int zero = bytes.indexOf('\0');
    ui->font_text->setText(fromGb(zero < 0 ? bytes : bytes.left(zero)));
}

void MainWindow::on_font_open_Button_clicked()
{
    // The dialog opens in the program's folder; cancelling leaves the text as it is.
    const QString path = Dialogs::getOpenFileName(
        nullptr, tr("选择文件"), QCoreApplication::applicationDirPath(), tr("(*.*)"));
    if (path.isEmpty())
        return;
    font_load_text(path);
}

// Built-in character lists read from the program's resources.
void MainWindow::on_font_gb2312_Button_clicked() { font_load_text(QStringLiteral(":/GB2312.txt")); }
void MainWindow::on_font_ascii_Button_clicked() { font_load_text(QStringLiteral(":/ASCII.txt")); }
void MainWindow::on_font_numword_Button_clicked() { font_load_text(QStringLiteral(":/num_word.txt")); }

// ---- output paths -----------------------------------------------------------

static void choosePath(QWidget *, const QString &name, const QString &filter, QLineEdit *edit,
                       QCheckBox *box)
{
    const QString path = Dialogs::getSaveFileName(
        nullptr, QCoreApplication::translate("MainWindow", "保存文件"), name, filter);
    // Cancelling changes neither the path nor the box; picking a file ticks the box, so the next
    // generation writes it.
    if (path.isEmpty())
        return;
    edit->setText(path);
    box->setChecked(true);
}

void MainWindow::on_font_hfile_open_pushButton_clicked()
{
    // The suggested file name is the array name plus the extension.
    choosePath(this, ui->font_arr_lineEdit->text() + QStringLiteral(".h"), QStringLiteral("*.h"),
               ui->font_hfile, ui->font_hfile_checkBox);
}

void MainWindow::on_font_cfile_open_pushButton_clicked()
{
    choosePath(this, ui->font_arr_lineEdit->text() + QStringLiteral(".c"), QStringLiteral("*.c"),
               ui->font_cfile, ui->font_cfile_checkBox);
}

void MainWindow::on_font_bfile_open_pushButton_clicked()
{
    choosePath(this, ui->font_arr_lineEdit->text() + QStringLiteral(".bin"),
               QStringLiteral("*.bin"), ui->font_binfile, ui->font_binfile_checkBox);
}

void MainWindow::on_font_auto_output_checkBox_clicked(bool isclicked)
{
    // Only ticking the box with an empty path asks for a file; an existing path is kept as it is.
    if (!isclicked || !ui->font_auto_output_lineEdit->text().isEmpty())
        return;
    const QString path = Dialogs::getOpenFileName(
        nullptr, tr("选择文件"), ui->font_arr_lineEdit->text() + QStringLiteral(".csv"),
        QStringLiteral("*.csv"));
    // Cancelling unticks the box again, so it is not left ticked with an empty path.
    if (path.isEmpty())
        ui->font_auto_output_checkBox->setChecked(false);
    else
        ui->font_auto_output_lineEdit->setText(path);
}

// ---- single-text generator --------------------------------------------------

void MainWindow::on_font_do_Button_clicked()
{
    const QByteArray bytes = toGb(ui->font_text->toPlainText());
    const GlyphSettings settings = font_glyph_settings();
    const int count = font_glyph_count(bytes);
    // The cap is checked only for non-empty text; an empty text still clears both boxes and then
    // stops, writing no files.
    if (!bytes.isEmpty() && !font_check_output_size(font_array_byte_count(settings, count)))
        return;

    ui->font_hfile_textEdit->clear();
    ui->font_cfile_textEdit->clear();
    if (bytes.isEmpty())
        return;

    GlyphRenderer renderer(settings);
    QProgressBar *bar = ui->font_do_progressBar;
    // The bar appears only for more than 200 glyphs, and fontSingleArray reports progress every
    // 200 glyphs.
    if (count > 200) {
        bar->setMaximum(count);
        bar->show();
    }
    const QString decl = font_array_decl(settings, ui->font_arr_lineEdit->text(), count);
    const FontSingleOutput out =
        fontSingleArray(renderer, settings, decl, bytes, [bar](int k) { bar->setValue(k); });
    bar->hide();
    ui->font_hfile_textEdit->setPlainText(out.declaration);
    ui->font_cfile_textEdit->setPlainText(out.definition);

    // Each file is written on its own: a failure does not stop the others, and all failed paths
    // are shown together.
    QStringList unwritten;
    font_write_output(ui->font_hfile_checkBox, ui->font_hfile,
                      fontDeclarationFile(out.declaration), &unwritten);
    font_write_output(ui->font_cfile_checkBox, ui->font_cfile,
                      fontDefinitionFile(out.definition), &unwritten);
    // The .bin file gets the raw glyph bitmaps with no text conversion.
    font_write_output(ui->font_binfile_checkBox, ui->font_binfile, out.glyphBytes, &unwritten);
    font_show_status(unwritten);
}

// ---- table generator and CSV --------------------------------------------------

static QString cellText(QTableWidget *table, int row, int column)
{
    // Cells never edited have no item and read as empty text.
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

void MainWindow::on_font_do_multest_Button_clicked()
{
    QTableWidget *table = ui->font_multext_tableWidget;
    QVector<FontTableRow> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        FontTableRow row;
        row.name = cellText(table, r, 0);
        row.text = cellText(table, r, 1);
        // Rows are read up to the first one with no name or with text that encodes to no bytes;
        // rows after it are ignored even if filled.
        if (row.name.isEmpty() || toGb(row.text).isEmpty())
            break;
        row.comment = cellText(table, r, 2);
        rows.append(row);
    }
    const GlyphSettings settings = font_glyph_settings();
    // The data size comes from the rows alone, before anything is rendered or cleared.
    if (!font_check_output_size(fontTableGlyphBytes(settings, rows)))
        return;

    ui->font_hfile_textEdit->clear();
    ui->font_cfile_textEdit->clear();
    GlyphRenderer renderer(settings);
    const FontTableOutput out =
        fontTableArrays(renderer, settings, rows, ui->font_arr_wh_check->isChecked());
    ui->font_hfile_textEdit->setPlainText(out.declaration);
    ui->font_cfile_textEdit->setPlainText(out.definition);

    QStringList unwritten;
    font_write_output(ui->font_hfile_checkBox, ui->font_hfile,
                      fontDeclarationFile(out.declaration), &unwritten);
    font_write_output(ui->font_cfile_checkBox, ui->font_cfile,
                      fontDefinitionFile(out.definition), &unwritten);
    // The CSV is saved from the table only when auto-save is ticked and a path is set; it uses the
    // stop rule of font_csv_write.
    const QString csvPath = ui->font_auto_output_lineEdit->text();
    if (ui->font_auto_output_checkBox->isChecked() && !csvPath.isEmpty()
        && !font_csv_write(csvPath))
        unwritten << csvPath;
    font_show_status(unwritten);
}

bool MainWindow::font_csv_write(const QString &path)
{
    QTableWidget *table = ui->font_multext_tableWidget;
    QVector<FontCsvCells> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        FontCsvCells cells{cellText(table, r, 0), cellText(table, r, 1), cellText(table, r, 2)};
        // The first row lacking a name or text is still appended, so fontCsvText can write its
        // name before it stops.
        const bool last = cells.name.isEmpty() || cells.text.isEmpty();
        rows.append(cells);
        if (last)
            break;
    }
    // The CSV text is encoded to GB18030 before writing.
    return FileWrite(path, toGb(fontCsvText(rows)));
}

void MainWindow::on_font_output_Button_clicked()
{
    const QString path = Dialogs::getSaveFileName(
        nullptr, tr("保存文件"), ui->font_arr_lineEdit->text() + QStringLiteral(".csv"),
        tr("CSV(逗号分隔)(*.csv)"));
    if (path.isEmpty())
        return;
    if (!font_csv_write(path))
        Dialogs::critical(nullptr, tr("错误"), write_failure_text({path}));
    // The path is kept for auto-save even when the write failed.
    ui->font_auto_output_lineEdit->setText(path);
}

void MainWindow::on_font_input_Button_clicked()
{
    const QString path = Dialogs::getOpenFileName(
        nullptr, tr("选择文件"), ui->font_arr_lineEdit->text() + QStringLiteral(".csv"),
        tr("CSV(逗号分隔)(*.csv)"));
    if (path.isEmpty())
        return;
    // The path is remembered before the file is read, even if no lines come from it.
    ui->font_auto_output_lineEdit->setText(path);
    QTableWidget *table = ui->font_multext_tableWidget;
    // At most one line per table row; rows past the imported lines keep their old contents.
    const QVector<FontCsvLine> lines = fontCsvParse(FileRead(path), table->rowCount());
    for (int r = 0; r < lines.size(); ++r) {
        const FontCsvLine &line = lines.at(r);
        // Without a comment field only name and text are set, so the old comment stays in column
        // 2.
        const int columns = line.hasComment ? 3 : 2;
        const QString values[3] = {line.name, line.text, line.comment};
        for (int c = 0; c < columns; ++c) {
            QTableWidgetItem *item = table->item(r, c);
            // A missing cell gets a new item, which setItem hands to the table.
            if (!item) {
                item = new QTableWidgetItem;
                table->setItem(r, c, item);
            }
            item->setText(values[c]);
        }
    }
}

// ---- glyph measurement --------------------------------------------------------

void MainWindow::font_measure(const uchar *glyph, int *out)
{
    const GlyphSettings s = font_glyph_settings();
    // One or two bytes are read according to the first byte, so the caller must supply both bytes
    // of a two-byte glyph.
    const QByteArray bytes(reinterpret_cast<const char *>(glyph), font_glyph_length(glyph[0]));
    // Only a debug warning; the measurement goes on with the oversized font.
    if (ui->font_size->value() > s.glyphHeight || ui->font_size->value() > s.glyphWidth)
        qDebug() << tr("警告:字符像素设置过大，超过宽或高，可能出现越界问题。");
    const int w = s.glyphWidth;
    const int h = s.glyphHeight;
    // Twice the cell size, but only the top-left W x H part is scanned.
    QImage image(2 * w, 2 * h, QImage::Format_Mono);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setPen(QColor(Qt::white));
        painter.setFont(s.glyphFont);
        painter.drawText(QRectF(0, 0, w, h), font_glyph_text(bytes), QTextOption());
    }
    // The image is MSB-first; the mask picks the glyph's own pixels.
    const int whole = w / 8;
    const int rest = w % 8;
    // For W = 6, rest is 6 and the mask is 0xFC, the six leftmost bits of the last byte.
    const uchar mask = uchar((0xFF << (8 - rest)) & 0xFF);
    // out gets the first row from the top holding any ink, so 0 means ink on the top row.
    for (int y = 0; y < h; ++y) {
        const uchar *line = image.constScanLine(y);
        bool ink = false;
        for (int i = 0; i < whole && !ink; ++i)
            ink = line[i] != 0;
        if (!ink && rest != 0)
            ink = (line[whole] & mask) != 0;
        if (ink) {
            *out = y;
            return;
        }
    }
    *out = h;
}
