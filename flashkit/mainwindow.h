/*
 * Declares flashkit's main window: slots for the three buttons and for the download results, the
 * state of the last scan and its firmware queue, and self-update state that the update helpers
 * read and change by reference.
 */
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class Download;
namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    /* The form is owned by the window and deleted in its destructor, so the pointer must not
       outlive it. */
    Ui::MainWindow *form() const { return ui; }

public slots:
    void downresulted(bool ok);

private slots:
    void on_check_pushButton_clicked();
    void on_down_pushButton_clicked();
    void on_opensn_pushButton_clicked();
    void updata_downresult(bool ok);
    void updatacfg_downresult(bool ok);

private:
    void updata_init();
    void log(const QString &text);
    void newFirmwareDownload();

    QString diskRoot;
    QString firmwareDir;
    QString snPart1;
    QString snPart2;
    QString dapPath;
    QString usb2ttlPath;
    QString oscPath;
    /* A URL then its local path, taken two at a time from the front. */
    QList<QString> downloadQueue;
    Download *firmwareDownload = nullptr;
    /* True while firmwareDownload has a request out; a rescan replaces the object instead of
       waiting. */
    bool firmwareInFlight = false;

    Download *updataCfgDownload = nullptr;
    Download *updataFileDownload = nullptr;
    QStringList updataFields;
    QStringList updataLines;
    int updataLineIndex = 0;

    Ui::MainWindow *ui;
};

#endif
