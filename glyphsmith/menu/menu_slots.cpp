// Slots of the menu page.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dialogs.h"
#include "menu/menucsv.h"
#include "menu/menugen.h"
#include "textcodec.h"

#include <QTableWidget>

// Encodes the name field and the rows that menu_table_rows reads, so the CSV stops at the same
// first incomplete table row that generation stops at.
bool MainWindow::menu_csv_write(const QString &path)
{
    return FileWrite(path, menu_csv_bytes(ui->menu_arrname_lineEdit->text(),
                                   menu_table_rows(ui->menu_multext_tableWidget)));
}

// Both code boxes are cleared first, so a click with no complete rows, or a refused size check,
// leaves them empty and writes no file.
void MainWindow::on_menu_do_Button_clicked()
{
    const QString name = ui->menu_arrname_lineEdit->text();
    ui->menu_hfile_textEdit->clear();
    ui->menu_cfile_textEdit->clear();

    const GlyphSettings settings = font_glyph_settings();
    const MenuRows rows = menu_table_rows(ui->menu_multext_tableWidget);
    if (rows.isEmpty())
        return;
    // menu_glyph_bytes adds up the glyph bytes of every caption array; when font_check_output_size
    // refuses that total, nothing is generated.
    if (!font_check_output_size(menu_glyph_bytes(rows, settings)))
        return;

    // One renderer is built from the current font settings and shared by all caption arrays in the
    // header.
    GlyphRenderer renderer(settings);
    const QString header = menu_header_text(name, rows, settings, renderer);
    const QString reference = menu_reference_text(name, rows);
    ui->menu_hfile_textEdit->setPlainText(header);
    ui->menu_cfile_textEdit->setPlainText(reference);

    // The page has no status line: files that could not be written are
    // named in a box.
    QStringList unwritten;
    const QString hPath = ui->menu_hfile_lineEdit->text();
    // Only the header is written here, as GB bytes. The reference source is only shown, and is
    // saved later by on_menu_cfile_save_pushButton_clicked.
    if (ui->menu_hfile_checkBox->isChecked() && !FileWrite(hPath, toGb(header)))
        unwritten << hPath;
    const QString csvPath = ui->menu_auto_output_lineEdit->text();
    // The CSV is written only when its box is ticked and a path is set, so the saved table matches
    // the header just generated.
    if (ui->menu_auto_output_checkBox->isChecked() && !csvPath.isEmpty()
        && !menu_csv_write(csvPath))
        unwritten << csvPath;
    if (!unwritten.isEmpty())
        Dialogs::critical(nullptr, tr("错误"), write_failure_text(unwritten));
}

void MainWindow::on_menu_clean_Button_clicked()
{
    QTableWidget *table = ui->menu_multext_tableWidget;
    ui->menu_arrname_lineEdit->clear();
    // QTableWidget::clear drops the header items along with the cells but keeps the row and column
    // counts, which is why the three column titles are set again.
    table->clear();
    table->setHorizontalHeaderItem(0, new QTableWidgetItem(tr("函数名")));
    table->setHorizontalHeaderItem(1, new QTableWidgetItem(tr("菜单文字")));
    table->setHorizontalHeaderItem(2, new QTableWidgetItem(tr("注释")));
}

void MainWindow::on_menu_input_Button_clicked()
{
    const QString name = ui->menu_arrname_lineEdit->text();
    const QString path = Dialogs::getOpenFileName(nullptr, tr("选择文件"),
                                                  name + QLatin1String(".csv"),
                                                  QStringLiteral("*.csv"));
    if (path.isEmpty())
        return;
    // The chosen path becomes the auto-output path before parsing, so it stays there even when the
    // file is then rejected.
    ui->menu_auto_output_lineEdit->setText(path);

    QTableWidget *table = ui->menu_multext_tableWidget;
    // The table is not grown when loading, so the parser is capped at the table's current row
    // count and any later CSV lines are dropped.
    const MenuCsvData data = menu_csv_parse(FileRead(path), table->rowCount());
    if (data.status == MenuCsvStatus::Empty) {
        Dialogs::critical(nullptr, tr("错误"), tr("文件为空！"));
        return;
    }
    if (data.status == MenuCsvStatus::BadFormat) {
        Dialogs::critical(nullptr, tr("错误"), tr("格式有误！"));
        return;
    }

    // Clearing first keeps rows from an earlier, longer table from lasting below the loaded ones.
    // It also empties the name, which is then set from the file.
    on_menu_clean_Button_clicked();
    ui->menu_arrname_lineEdit->setText(data.name);
    for (int r = 0; r < data.rows.size(); ++r) {
        const MenuRow &row = data.rows.at(r);
        table->setItem(r, 0, new QTableWidgetItem(row.func));
        table->setItem(r, 1, new QTableWidgetItem(row.caption));
        // A comment cell is made only when the CSV line had a third field, so hasComment comes
        // back as it was saved.
        if (row.hasComment)
            table->setItem(r, 2, new QTableWidgetItem(row.comment));
    }
}

void MainWindow::on_menu_output_Button_clicked()
{
    const QString path = Dialogs::getSaveFileName(
        nullptr, tr("保存文件"), ui->menu_arrname_lineEdit->text() + QLatin1String(".csv"),
        QStringLiteral("*.csv"));
    if (path.isEmpty())
        return;
    if (!menu_csv_write(path))
        Dialogs::critical(nullptr, tr("错误"), write_failure_text({path}));
    // The path is kept as the auto-output path even when the write failed.
    ui->menu_auto_output_lineEdit->setText(path);
}

void MainWindow::on_menu_auto_output_checkBox_clicked(bool isclicked)
{
    // A prompt appears only when the box is being ticked with no path set. Cancelling unticks it,
    // so the box is never left ticked with an empty path.
    if (!isclicked || !ui->menu_auto_output_lineEdit->text().isEmpty())
        return;
    const QString path = Dialogs::getOpenFileName(
        nullptr, tr("选择文件"), ui->menu_arrname_lineEdit->text() + QLatin1String(".csv"),
        QStringLiteral("*.csv"));
    if (path.isEmpty())
        ui->menu_auto_output_checkBox->setChecked(false);
    else
        ui->menu_auto_output_lineEdit->setText(path);
}

void MainWindow::on_menu_hfile_open_pushButton_clicked()
{
    const QString path = Dialogs::getSaveFileName(
        nullptr, tr("保存文件"), ui->menu_arrname_lineEdit->text() + QLatin1String(".h"),
        QStringLiteral("*.h"));
    if (path.isEmpty())
        return;
    ui->menu_hfile_lineEdit->setText(path);
    // Picking a header path also ticks the header box, so the next generation writes it.
    ui->menu_hfile_checkBox->setChecked(true);
}

void MainWindow::on_menu_cfile_save_pushButton_clicked()
{
    const QString path = Dialogs::getSaveFileName(
        nullptr, tr("保存文件"), ui->menu_arrname_lineEdit->text() + QLatin1String(".c"),
        QStringLiteral("*.c"));
    if (path.isEmpty())
        return;
    // Saves the text box as it stands, so hand edits made after generation are kept, in GB
    // encoding.
    if (!FileWrite(path, toGb(ui->menu_cfile_textEdit->toPlainText())))
        Dialogs::critical(nullptr, tr("错误"), write_failure_text({path}));
}
