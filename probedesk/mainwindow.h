#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QByteArray>
#include <QFile>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>

class QTimer;
class QResizeEvent;
class QTreeWidgetItem;
class Download;
class QextSerialPort;
class QextSerialEnumerator;
struct QextPortInfo;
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

    // ---- window shell -------------------------------------------------------
private:
    QSize initWindowSize;
    QSize initTabMainSize;
    QSize initInfoTabSize;
    QSize initCarTabSize;
    Ui::MainWindow *ui;
    QTimer *comScanTimer = nullptr;

    // ---- serial terminal ----------------------------------------------------

    // ---- tutorial tab -------------------------------------------------------

    // ---- self-update --------------------------------------------------------
};

#endif
