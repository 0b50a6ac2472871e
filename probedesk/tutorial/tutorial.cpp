// Tutorial tab: the index of the maker's pages and one web view per page.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "download.h"
#include "infoindex.h"
#include "serversettings.h"
#include "tutorialpage.h"
#include "urlopener.h"

#include <QLayout>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWebView>

void MainWindow::infofile_init()
{
    // The index file lives on the maker update server; the Download's downresult signal reports
    // whether fetching it succeeded.
    const QUrl address(makerUpdateBase() + QStringLiteral("/software/assistant/")
                       + QStringLiteral("info.txt"));
    infoDownload = new Download(address);
    connect(infoDownload, &Download::downresult, this, &MainWindow::infofile_downresult);
}

void MainWindow::infofile_downresult(bool res)
{
    if (!res)
        return;
    // takeData hands the downloaded bytes to the decoder; a failed download leaves the tree
    // unchanged.
    infofile_parse(decodeInfoIndex(infoDownload->takeData()));
}

// Pages opened while the index is read; later ones open on click.
static const int maxPagesAtStart = 8;

void MainWindow::infofile_parse(const QString &text)
{
    const QList<InfoCategory> categories = parseInfoIndex(text);
    // Counts the pages opened automatically: only pages whose title contains 调试助手 and whose
    // address is a web address, up to maxPagesAtStart.
    int opened = 0;
    for (const InfoCategory &category : categories) {
        QTreeWidgetItem *top = info_add_top_item(category.title);
        for (const InfoPageLine &page : category.pages) {
            QTreeWidgetItem *child = info_add_child_item(top, page.title);
            // The address stays on the item for on_info_treeWidget_itemClicked; category items get
            // none, so clicking them opens nothing.
            child->setData(0, Qt::UserRole, page.address);
            const QUrl url(page.address);
            if (page.title.contains(QStringLiteral("调试助手")) && UrlOpener::isWebUrl(url)
                && opened < maxPagesAtStart) {
                ++opened;
                info_open_page(page.title, url);
            }
        }
        top->setExpanded(true);
    }
}

QTreeWidgetItem *MainWindow::info_add_top_item(const QString &text)
{
    auto *item = new QTreeWidgetItem(QStringList(text));
    ui->info_treeWidget->addTopLevelItem(item);
    return item;
}

QTreeWidgetItem *MainWindow::info_add_child_item(QTreeWidgetItem *parent, const QString &text)
{
    auto *item = new QTreeWidgetItem(QStringList(text));
    parent->addChild(item);
    return item;
}

// The rectangle every tutorial page and its view take: that of the smart-car
// pages' content.
static QRect tutorialPageRect(QWidget *window, QTabWidget *infoTabs)
{
    auto *carTab = window->findChild<QTabWidget *>(QStringLiteral("car_tabWidget"));
    auto *wareLayout = window->findChild<QLayout *>(QStringLiteral("car_war_verticalLayout"));
    // Without the smart-car widgets, the page fills the whole tutorial tab widget.
    if (!carTab || !wareLayout)
        return QRect(QPoint(0, 0), infoTabs->size());
    QRect r = wareLayout->geometry();
    r.setRight(carTab->width() - 12);
    r.setBottom(r.top() + carTab->height() - 19);
    return r;
}

void MainWindow::info_open_page(const QString &title, const QUrl &url)
{
    QTabWidget *tabs = ui->info_tabWidget;
    // Tabs are matched by title, so an open title is only brought to the front, and two pages with
    // the same title share one tab.
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == title) {
            tabs->setCurrentIndex(i);
            return;
        }
    }
    // Addresses that UrlOpener::isWebUrl refuses get no tab.
    if (!UrlOpener::isWebUrl(url))
        return;

    // The view is a child of a plain widget with no layout and is placed by tutorialPageRect;
    // closing the tab deletes both.
    auto *page = new QWidget;
    auto *view = new QWebView(page);
    view->setPage(new TutorialPage(view));
    view->setGeometry(tutorialPageRect(this, tabs));
    view->setUrl(url);
    const int index = tabs->addTab(page, QString());
    tabs->setTabText(index, title);
    tabs->setCurrentIndex(index);
    // TutorialPage delegates every link, so clicks arrive here instead of navigating the view.
    connect(view, &QWebView::linkClicked, this, &MainWindow::infofile_linkClicked);
}

void MainWindow::on_info_treeWidget_itemClicked(QTreeWidgetItem *item, int column)
{
    const QString address = item->data(0, Qt::UserRole).toString();
    if (address.isEmpty())
        return;
    info_open_page(item->text(column), QUrl(address));
}

void MainWindow::on_info_tabWidget_tabCloseRequested(int index)
{
    QTabWidget *tabs = ui->info_tabWidget;
    QWidget *page = tabs->widget(index);
    if (!page)
        return;
    // Direct children, the view among them, are deleted before the tab is removed and the page
    // itself is deleted.
    const QList<QWidget *> children = page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
    tabs->removeTab(index);
    delete page;
    // Selects the tab to the left of the closed one, or the first tab.
    tabs->setCurrentIndex(index > 0 ? index - 1 : 0);
}

void MainWindow::infofile_linkClicked(const QUrl &url)
{
    // Only web addresses are passed on to UrlOpener::open.
    if (UrlOpener::isWebUrl(url))
        UrlOpener::open(url);
}
