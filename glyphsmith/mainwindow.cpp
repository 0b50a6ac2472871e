#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "fontcfg.h"
#include "serversettings.h"
#include "urlopener.h"
#include "wholefile.h"

#include <QDebug>
#include <QFile>
#include <QWebPage>

namespace {

// The help page's view shows only a page that loaded: a failed load leaves
// it empty instead of showing the engine's own error page.
class HelpPage : public QWebPage
{
public:
    using QWebPage::QWebPage;
    bool supportsExtension(Extension extension) const override
    {
        return extension != ErrorPageExtension && QWebPage::supportsExtension(extension);
    }
};

// "X:\..." or "X:/...": a path on a Windows drive, which does not exist here.
// Opening it fails as on a machine without that drive, instead of making a
// file of that literal name in the working directory.
bool isDriveLetterPath(const QString &path)
{
    return path.size() >= 3 && path.at(0).unicode() < 0x80 && path.at(0).isLetter()
           && path.at(1) == QLatin1Char(':')
           && (path.at(2) == QLatin1Char('\\') || path.at(2) == QLatin1Char('/'));
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    ui->webView->setPage(new HelpPage(ui->webView));
    ui->webView->setUrl(QUrl(makerFirmwareBase()
                             + QStringLiteral("/forum.php?mod=collection&action=view&ctid=50")));
    updata_init();
    font_init();
    font_cfg_read();
    ui->webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
}

MainWindow::~MainWindow()
{
    font_cfg_write();
    delete ui;
}

void MainWindow::on_webView_linkClicked(const QUrl &url)
{
    // Only web addresses go to the browser; other schemes (file:, custom
    // handlers) from a remote page are not opened.
    if (UrlOpener::isWebUrl(url))
        UrlOpener::open(url);
}

QByteArray MainWindow::FileRead(const QString &path)
{
    QByteArray data;
    bool read = false;
    if (path.startsWith(QLatin1String(":/"))) {
        QFile file(path);
        read = file.open(QIODevice::ReadOnly);
        if (read)
            data = file.readAll();
    } else if (!isDriveLetterPath(path)) {
        // A FIFO or a device chosen as a text or table would never end.
        read = readRegularFile(path, FileReadMax, &data) == RegularRead::Read;
    }
    if (!read)
        qDebug() << tr("FileRead 打开文件失败");
    return data;
}

bool MainWindow::FileWrite(const QString &path, const QByteArray &data)
{
    if (isDriveLetterPath(path) || !writeWholeFile(path, data)) {
        qDebug() << tr("FileWrite 打开文件失败");
        return false;
    }
    return true;
}

QString MainWindow::write_failure_text(const QStringList &files)
{
    return tr("写入失败：%1").arg(files.join(tr("、")));
}

void MainWindow::font_cfg_write()
{
    FontCfgRecord record;
    for (int i = 0; i < 3; ++i) {
        const int pos = ui->tabWidget_main->indexOf(mainTabPages[i]);
        if (pos >= 0 && pos < 3)
            record.pageAt[pos] = quint8(i);
    }
    record.current = quint8(ui->tabWidget_main->currentIndex());
    FileWrite(QStringLiteral("font_cfg.bin"), fontCfgEncode(record));
}

void MainWindow::font_cfg_read()
{
    // Only a regular file is read: a FIFO or a device under the name counts
    // as no file, and anything larger than the record is not one.
    QByteArray data;
    const RegularRead r = readRegularFile(QStringLiteral("font_cfg.bin"), FontCfgSize, &data);
    if (r != RegularRead::Read && r != RegularRead::TooLarge)
        qDebug() << tr("FileRead 打开文件失败");
    QTabWidget *tabs = ui->tabWidget_main;
    for (int i = 0; i < 3; ++i)
        mainTabPages[i] = tabs->widget(i);
    FontCfgRecord record;
    if (!fontCfgDecode(data, &record))
        return;
    QString titles[3];
    for (int n = 2; n >= 0; --n) {
        titles[n] = tabs->tabText(n);
        tabs->removeTab(n);
    }
    for (int k = 0; k < 3; ++k) {
        const int page = record.pageAt[k];
        tabs->addTab(mainTabPages[page], titles[page]);
    }
    tabs->setCurrentIndex(record.current);
}
