#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "glyphrender.h"

#include <QByteArray>
#include <QFont>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

class Download;
class QCheckBox;
class QLineEdit;
namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Ui::MainWindow *form() const { return ui; }

    // Whole-file read and write; a file that cannot be read or written whole
    // gives an empty array or false and a debug line. Only regular files
    // (and resources) are read; a write replaces the file only when every
    // byte got written.
    static QByteArray FileRead(const QString &path);
    static bool FileWrite(const QString &path, const QByteArray &data);
    // Larger than any text or table a user reads, and well within what one
    // byte array holds.
    static constexpr qint64 FileReadMax = qint64(1) << 30;
    // "写入失败：" and the files that could not be written.
    static QString write_failure_text(const QStringList &files);

    // ---- window shell -------------------------------------------------------
private:
    Ui::MainWindow *ui;
    QWidget *mainTabPages[3] = {nullptr, nullptr, nullptr};

    void font_cfg_read();
    void font_cfg_write();

private slots:
    void on_webView_linkClicked(const QUrl &url);

    // ---- self-update --------------------------------------------------------
private:
    Download *updataCfgDownload = nullptr;
    Download *updataFileDownload = nullptr;
    QStringList updataFields;
    QStringList updataLines;
    int updataLineIndex = 0;
    QString updataBase;

    void updata_init();

private slots:
    void updata_downresult(bool ok);
    void updatacfg_downresult(bool ok);

    // ---- font page ----------------------------------------------------------
public:
    GlyphSettings font_glyph_settings() const;
    QString font_array_decl(const GlyphSettings &settings, const QString &name,
                            int count) const;
    // False when the file could not be written.
    bool font_csv_write(const QString &path);
    void font_preview(int n);
    void font_measure(const uchar *glyph, int *out);

private:
    QRect fontStatusRect; // the status label as the form places it

    void font_init();
    void font_refresh();
    void font_changed();
    void font_load_text(const QString &path);
    // "已完成", or the files that a generation could not write.
    void font_show_status(const QStringList &unwritten);
    // Writes `bytes` to the box's path when the box is ticked; a failed
    // write adds the path to `unwritten`.
    void font_write_output(QCheckBox *box, QLineEdit *path, const QByteArray &bytes,
                           QStringList *unwritten);

private slots:
    void on_font_do_Button_clicked();
    void on_font_numword_Button_clicked();
    void on_font_ascii_Button_clicked();
    void on_font_gb2312_Button_clicked();
    void on_font_open_Button_clicked();
    void on_font_6x12_Button_clicked();
    void on_font_12x12_Button_clicked();
    void on_font_8x16_Button_clicked();
    void on_font_16x16_Button_clicked();
    void on_font_pre_horizontalSlider_valueChanged(int value);
    void on_font_text_textChanged();
    void on_font_w_valueChanged(int value);
    void on_font_h_valueChanged(int value);
    void on_font_size_valueChanged(int value);
    void on_font_bold_checkBox_clicked(bool isclicked);
    void on_font_italic_checkBox_clicked(bool isclicked);
    void on_font_overline_checkBox_clicked(bool isclicked);
    void on_font_underline_checkBox_clicked(bool isclicked);
    void on_font_StrikeOut_checkBox_clicked(bool isclicked);
    void on_font_fontComboBox_currentFontChanged(QFont f);
    void on_font_do_multest_Button_clicked();
    void on_font_input_Button_clicked();
    void on_font_output_Button_clicked();
    void on_font_hfile_open_pushButton_clicked();
    void on_font_cfile_open_pushButton_clicked();
    void on_font_bfile_open_pushButton_clicked();
    void on_font_auto_output_checkBox_clicked(bool isclicked);

    // ---- menu page ----
public:
    // Writes the menu table CSV of the current name and table; false when
    // the file could not be written.
    bool menu_csv_write(const QString &path);

private slots:
    void on_menu_do_Button_clicked();
    void on_menu_clean_Button_clicked();
    void on_menu_input_Button_clicked();
    void on_menu_output_Button_clicked();
    void on_menu_auto_output_checkBox_clicked(bool isclicked);
    void on_menu_hfile_open_pushButton_clicked();
    void on_menu_cfile_save_pushButton_clicked();
    // ---- end of menu page ----
};

#endif
