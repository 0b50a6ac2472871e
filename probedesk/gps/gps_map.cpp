// GPS tab: the web map page and the map image.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dialogs.h"
#include "gps/gpscore.h"
#include "textcodec.h"

#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

namespace {

// Seconds the provider's scripts get before the page falls back to its own map.
const int kProviderWaitMs = 5000;

} // namespace

// The page lives in the core library's resources, which a program must pull in.
static void initResources()
{
    Q_INIT_RESOURCE(probedesk);
}

void MainWindow::gps_loadMapPage()
{
    initResources();
    QFile page(QStringLiteral(":/baidu.html"));
    if (!page.open(QIODevice::ReadOnly))
        Dialogs::information(nullptr, QStringLiteral("Unable to open file"), page.errorString());

    QWebSettings *settings = ui->webView_gps->settings();
    settings->setAttribute(QWebSettings::PluginsEnabled, true);
    settings->setAttribute(QWebSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebSettings::DeveloperExtrasEnabled, true);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebSettings::JavaEnabled, true);

    QString html = fromGb(page.readAll());
    const QString scripts = gpsProviderFailed ? QString() : gpsProviderScripts();
    html.replace(QStringLiteral("<!--MAP_PROVIDER_SCRIPTS-->"), scripts);
    gpsPageLoaded = false;
    ui->webView_gps->setHtml(html, QUrl());

    if (!scripts.isEmpty()) {
        // Without an answer from the provider the page is loaded again with
        // its own offline map.
        QTimer::singleShot(kProviderWaitMs, this, [this]() {
            if (gpsPageLoaded)
                return;
            gpsProviderFailed = true;
            ui->webView_gps->stop();
            gps_loadMapPage();
        });
    }
}

void MainWindow::webView_gps_loadFinished(bool)
{
    gpsPageLoaded = true;
}

QImage MainWindow::gps_renderMapImage()
{
    QWebPage *page = ui->webView_gps->page();
    QWebFrame *frame = page->mainFrame();
    const QSize size = frame->contentsSize();
    QImage full(size, QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::transparent);
    if (!full.isNull()) {
        QPainter painter(&full);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        page->setViewportSize(frame->contentsSize());
        frame->render(&painter);
        painter.end();
    }
    return gpsCropMap(full, gpsImageWidth, gpsImageHeight,
                      QImage(QStringLiteral(":/lumo_logo.png")));
}
