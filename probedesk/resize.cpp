// Main window resize handling: a few widgets follow the window's size, the
// rest keep the rectangles of the form.
#include "edition.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QRect>
#include <QResizeEvent>

namespace {

// The topmost direct child covering the page's top-left corner; found even
// before the page was first shown, and after it was squeezed to no size.
QWidget *childAtOrigin(QWidget *page)
{
    const QObjectList &kids = page->children();
    for (int i = kids.size() - 1; i >= 0; --i) {
        QWidget *w = qobject_cast<QWidget *>(kids.at(i));
        if (w && !w->isWindow()
            && QRect(w->pos(), w->size().expandedTo(QSize(1, 1))).contains(0, 0))
            return w;
    }
    return nullptr;
}

} // namespace

void MainWindow::recordInitialSizes()
{
    initWindowSize = size();
    initTabMainSize = ui->tabWidget_main->size();
    initInfoTabSize = ui->info_tabWidget->size();
    initCarTabSize = ui->car_tabWidget->size();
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
    ui->car_tabWidget->resize(initCarTabSize + delta);

    const QSize treeBase = ui->info_treeWidget->baseSize();
    ui->info_treeWidget->resize(treeBase.width(), treeBase.height() + delta.height());

    const int w = ui->car_tabWidget->width();
    const int h = ui->car_tabWidget->height();
    ui->car_ware_tab->resize(w - 6, ui->car_ware_tab->height());

    QRect r = ui->car_war_verticalLayout->geometry();
    r.setRight(w - 12);
    r.setBottom(r.top() + h - 19);
    ui->car_layoutWidget->setGeometry(r);

    for (int i = 0; i < ui->info_tabWidget->count(); ++i) {
        QWidget *page = ui->info_tabWidget->widget(i);
        page->setGeometry(r);
        if (QWidget *view = childAtOrigin(page))
            view->setGeometry(r);
    }

    ui->car_ccd_layoutWidget->setGeometry(
        QRect(QPoint(Edition::ccdLayoutLeft, 0), QPoint(w - 10, h - 31)));
    ui->car_cam_layoutWidget->setGeometry(
        QRect(QPoint(Edition::camLayoutLeft, 0), QPoint(w - 10, h - 31)));
}
