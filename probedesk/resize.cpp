// Main window resize handling: a few widgets follow the window's size, the
// rest keep the rectangles of the form.
#include "edition.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QLayout>
#include <QRect>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// The topmost direct child covering the page's top-left corner; found even
// before the page was first shown.
QWidget *childAtOrigin(QWidget *page)
{
    const QObjectList &kids = page->children();
    for (int i = kids.size() - 1; i >= 0; --i) {
        QWidget *w = qobject_cast<QWidget *>(kids.at(i));
        if (w && !w->isWindow() && w->geometry().contains(0, 0))
            return w;
    }
    return nullptr;
}

} // namespace

// The smart-car widgets are looked up by name so the shell builds with a form
// that does not carry that page.
void MainWindow::recordInitialSizes()
{
    initWindowSize = size();
    initTabMainSize = ui->tabWidget_main->size();
    initInfoTabSize = ui->info_tabWidget->size();
    if (auto *carTab = findChild<QTabWidget *>(QStringLiteral("car_tabWidget")))
        initCarTabSize = carTab->size();
    ui->info_treeWidget->setBaseSize(ui->info_treeWidget->size());
}

void MainWindow::resizeEvent(QResizeEvent *re)
{
    Q_UNUSED(re);
    if (!initWindowSize.isValid())
        return; // construction not finished
    const QSize delta(width() - initWindowSize.width(), height() - initWindowSize.height());

    ui->tabWidget_main->resize(initTabMainSize + delta);
    ui->info_tabWidget->resize(initInfoTabSize + delta);
    auto *carTab = findChild<QTabWidget *>(QStringLiteral("car_tabWidget"));
    if (carTab && initCarTabSize.isValid())
        carTab->resize(initCarTabSize + delta);

    const QSize treeBase = ui->info_treeWidget->baseSize();
    ui->info_treeWidget->resize(treeBase.width(), treeBase.height() + delta.height());

    auto *wareTab = findChild<QWidget *>(QStringLiteral("car_ware_tab"));
    auto *wareLayout = findChild<QLayout *>(QStringLiteral("car_war_verticalLayout"));
    auto *wareBox = findChild<QWidget *>(QStringLiteral("car_layoutWidget"));
    auto *ccdBox = findChild<QWidget *>(QStringLiteral("car_ccd_layoutWidget"));
    auto *camBox = findChild<QWidget *>(QStringLiteral("car_cam_layoutWidget"));
    if (!carTab || !wareTab || !wareLayout || !wareBox || !ccdBox || !camBox)
        return;

    const int w = carTab->width();
    const int h = carTab->height();
    wareTab->resize(w - 6, wareTab->height());

    QRect r = wareLayout->geometry();
    r.setRight(w - 12);
    r.setBottom(r.top() + h - 19);
    wareBox->setGeometry(r);

    for (int i = 0; i < ui->info_tabWidget->count(); ++i) {
        QWidget *page = ui->info_tabWidget->widget(i);
        page->setGeometry(r);
        if (QWidget *view = childAtOrigin(page))
            view->setGeometry(r);
    }

    ccdBox->setGeometry(QRect(QPoint(Edition::ccdLayoutLeft, 0), QPoint(w - 10, h - 31)));
    camBox->setGeometry(QRect(QPoint(Edition::camLayoutLeft, 0), QPoint(w - 10, h - 31)));
}
