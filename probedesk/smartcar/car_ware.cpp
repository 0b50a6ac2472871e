// Smart-car tab: virtual oscilloscope and its CSV files.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dialogs.h"
#include "qextserialport.h"
#include "smartcar/carplot.h"
#include "uihelpers.h"
#include "wholefile.h"

#include <QDebug>
#include <QLinearGradient>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
// Qwt's header uses a deprecated QFlags constructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <qwt_plot_layout.h>
#pragma GCC diagnostic pop
#include <qwt_plot_magnifier.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_div.h>

#include <cmath>

namespace {

// File name both dialogs offer.
const char kCarCsvFileName[] = "青岚虚拟示波器文件.csv";

// Copies the eight name edits into out and returns it, for callers that loop over them.
QLineEdit *const *waveNames(Ui::MainWindow *ui, QLineEdit *out[8])
{
    QLineEdit *const names[8] = {ui->car_wave1, ui->car_wave2, ui->car_wave3, ui->car_wave4,
                                 ui->car_wave5, ui->car_wave6, ui->car_wave7, ui->car_wave8};
    for (int j = 0; j < 8; ++j)
        out[j] = names[j];
    return out;
}

} // namespace

void MainWindow::car_scope_setup()
{
    QwtPlot *plot = ui->car_scope;
    // Only the right axis is shown; every y change sets the left axis to the same scale.
    plot->enableAxis(QwtPlot::xBottom, false);
    plot->enableAxis(QwtPlot::yLeft, false);
    plot->enableAxis(QwtPlot::yRight, true);
    // The first x window spans 300 units.
    plot->setAxisScale(QwtPlot::xBottom, 0, 300);
    plot->setAxisScale(QwtPlot::yRight, 0, 1000);
    plot->setAxisScale(QwtPlot::yLeft, 0, 1000);
    // car_read suspends this for each poll and restores it.
    plot->setAutoReplot(true);
    car_scope_background();
    plot->plotLayout()->setAlignCanvasToScales(true);

    auto *grid = new QwtPlotGrid;
    // Dotted lines: minor x lines, major and minor y lines.
    grid->setPen(QPen(QColor(160, 160, 164), 0, Qt::DotLine));
    grid->enableX(false);
    grid->enableXMin(true);
    grid->enableY(true);
    grid->enableYMin(true);
    grid->attach(plot);

    const QColor colours[8] = {QColor(255, 0, 0),     QColor(0, 85, 255),  QColor(100, 100, 0),
                               QColor(0, 170, 0),     QColor(255, 0, 127), QColor(255, 178, 248),
                               QColor(170, 255, 0),   QColor(255, 170, 0)};
    // One curve per channel, all visible; they get their data later from car_ware_curves.
    for (int j = 0; j < 8; ++j) {
        carWarePens[j] = QPen(colours[j]);
        carWareVisible[j] = true;
        auto *curve = new CarWareCurve;
        curve->setTitle(QString());
        curve->setStyle(QwtPlotCurve::Lines);
        curve->setPen(carWarePens[j]);
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        curve->setPaintAttribute(QwtPlotCurve::ClipPolygons, false);
        curve->attach(plot);
        carWareCurves[j] = curve;
    }

    // Parented to the canvas, so the wheel zooms and dragging pans.
    new QwtPlotMagnifier(plot->canvas());
    new QwtPlotPanner(plot->canvas());
}

void MainWindow::car_scope_background()
{
    QWidget *canvas = ui->car_scope->canvas();
    // Both stops are white, stretched over the whole canvas.
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setCoordinateMode(QGradient::StretchToDeviceMode);
    gradient.setColorAt(0.0, QColor(255, 255, 255));
    gradient.setColorAt(1.0, QColor(255, 255, 255));
    QPalette pal = canvas->palette();
    pal.setBrush(QPalette::Window, QBrush(gradient));
    canvas->setPalette(pal);
}

// Keeps the span: with span 300, x = 200 gives 0..300 and x = 450 gives 150..450.
void MainWindow::car_axis_follow(double x)
{
    QwtPlot *plot = ui->car_scope;
    const QwtScaleDiv &div = plot->axisScaleDiv(QwtPlot::xBottom);
    const double span = div.upperBound() - div.lowerBound();
    if (span > x)
        plot->setAxisScale(QwtPlot::xBottom, 0, span);
    else
        plot->setAxisScale(QwtPlot::xBottom, x - span, x);
}

void MainWindow::car_ware_curves(int count)
{
    const CarWareStore &s = carWareStore;
    for (int j = 0; j < count && j < 8; ++j) {
        if (!carWareCurves[j])
            continue;
        // A hidden channel, or a store that is not valid, gets an empty curve.
        if (carWareVisible[j] && s.isValid())
            carWareCurves[j]->bind(s.data[8], s.data[j], size_t(s.count));
        else
            carWareCurves[j]->bind(nullptr, nullptr, 0);
    }
}

void MainWindow::car_ware_add(const uchar *payload)
{
    double v[8] = {};
    const int size = carSampleSize(carFrameType);
    // Channels the frame does not carry read 0.
    for (int j = 0; j < carFrameChannels && j < carWareChannels && j < 8; ++j)
        v[j] = carDecodeSample(payload + j * size, carFrameType);
    // The store returns the x of this sample; curves and axis are updated before advance().
    const double x = carWareStore.store(v, carWareChannels);
    car_ware_curves(carWareChannels);
    if (ui->car_ware_autox->isChecked())
        car_axis_follow(x);
    carWareStore.advance();
}

void MainWindow::car_ware_append(const double *values)
{
    if (carWareStore.isValid())
        carWareStore.append(values, carWareChannels);
}

void MainWindow::car_ware_follow()
{
    if (!carWareStore.isValid())
        return;
    car_ware_curves(carWareChannels);
    if (ui->car_ware_autox->isChecked()) {
        const quint64 n = carWareStore.count;
        // One past the last sample's x; an empty store gives 0.
        car_axis_follow(n == 0 ? 0.0 : carWareStore.data[8][n - 1] + 1);
    }
}

void MainWindow::car_ware_show_values()
{
    const CarWareStore &s = carWareStore;
    if (!s.isValid() || s.count == 0)
        return;
    const double x = s.data[8][s.count - 1];
    // Skips rewriting the edits when no new sample came since the last call.
    if (x == carWareLastX)
        return;
    carWareLastX = x;
    for (int j = 0; j < carWareChannels && j < 8; ++j) {
        if (carWareValueEdits[j])
            carWareValueEdits[j]->setText(carSampleText(s.data[j][s.count - 1], carWareType));
    }
}

void MainWindow::on_car_ware_clear_clicked()
{
    if (!carWareStore.isValid())
        return;
    carWareStore.reset();
    carWareLastX = -1; // the next sample's values are shown whatever its x
    car_ware_curves(8);
}

void MainWindow::car_ware_channel_toggled(int channel, int state)
{
    // channel is 0..7, given by the eight handlers below.
    carWareVisible[channel] = state == Qt::Checked;
    car_ware_curves(carWareChannels);
}

void MainWindow::on_car_wave1_chk_stateChanged(int state) { car_ware_channel_toggled(0, state); }
void MainWindow::on_car_wave2_chk_stateChanged(int state) { car_ware_channel_toggled(1, state); }
void MainWindow::on_car_wave3_chk_stateChanged(int state) { car_ware_channel_toggled(2, state); }
void MainWindow::on_car_wave4_chk_stateChanged(int state) { car_ware_channel_toggled(3, state); }
void MainWindow::on_car_wave5_chk_stateChanged(int state) { car_ware_channel_toggled(4, state); }
void MainWindow::on_car_wave6_chk_stateChanged(int state) { car_ware_channel_toggled(5, state); }
void MainWindow::on_car_wave7_chk_stateChanged(int state) { car_ware_channel_toggled(6, state); }
void MainWindow::on_car_wave8_chk_stateChanged(int state) { car_ware_channel_toggled(7, state); }

void MainWindow::on_car_ware_type_currentIndexChanged(int index)
{
    double lo = 0;
    double hi = 1000;
    // Starts from 0..1000; carTypeRange gets the type index and may replace both bounds.
    carTypeRange(index, &lo, &hi);
    ui->car_scope->setAxisScale(QwtPlot::yLeft, lo, hi);
    ui->car_scope->setAxisScale(QwtPlot::yRight, lo, hi);
}

namespace {

void zoomY(QwtPlot *plot, double factor)
{
    const QwtScaleDiv &div = plot->axisScaleDiv(QwtPlot::yRight);
    const double lo = div.lowerBound();
    // The lower bound stays: factor 0.5 turns 0..1000 into 0..500, and 2 turns it into 0..2000.
    const double hi = lo + (div.upperBound() - lo) * factor;
    plot->setAxisScale(QwtPlot::yLeft, lo, hi);
    plot->setAxisScale(QwtPlot::yRight, lo, hi);
}

void zoomX(QwtPlot *plot, bool in)
{
    const QwtScaleDiv &div = plot->axisScaleDiv(QwtPlot::xBottom);
    const double lo = div.lowerBound();
    const double span = div.upperBound() - lo;
    // The left edge stays; zooming out doubles the span, and zooming in takes carXZoomInSpan's
    // span.
    plot->setAxisScale(QwtPlot::xBottom, lo, lo + (in ? carXZoomInSpan(span) : span * 2));
}

} // namespace

void MainWindow::on_car_y_zoomin_clicked() { zoomY(ui->car_scope, 0.5); }
void MainWindow::on_car_y_zoomout_clicked() { zoomY(ui->car_scope, 2); }
void MainWindow::on_car_x_zoomin_clicked() { zoomX(ui->car_scope, true); }
void MainWindow::on_car_x_zoomout_clicked() { zoomX(ui->car_scope, false); }

void MainWindow::on_car_y_tozero_clicked()
{
    QwtPlot *plot = ui->car_scope;
    const QwtScaleDiv &div = plot->axisScaleDiv(QwtPlot::yRight);
    // Keeps the span but starts at 0: 200..700 becomes 0..500.
    const double span = div.upperBound() - div.lowerBound();
    plot->setAxisScale(QwtPlot::yLeft, 0, span);
    plot->setAxisScale(QwtPlot::yRight, 0, span);
}

void MainWindow::on_car_ware_out_clicked()
{
    if (!carWareStore.isValid())
        return;
    const QString path = Dialogs::getSaveFileName(nullptr, tr("保存文件"),
                                                  QString::fromUtf8(kCarCsvFileName),
                                                  tr("逗号分隔(*.csv)"));
    // An empty path is a cancelled dialog.
    if (path.isEmpty())
        return;
    QLineEdit *names[8];
    waveNames(ui, names);
    QStringList nameTexts;
    for (QLineEdit *e : names)
        nameTexts << e->text();
    // Written whole or not at all: a full disk or a failing device leaves
    // the older file as it was and no cut file.
    const WholeWrite r = writeWholeFile(path, [&](QIODevice *out) {
        return carCsvWrite(out, nameTexts, carWareStore.data, carWareStore.count,
                           carWareChannels, carWareType);
    });
    // Any result but Written is logged; only Failed also shows a box.
    if (r == WholeWrite::Written)
        return;
    qDebug().noquote() << tr("FileWrite 打开文件失败");
    if (r == WholeWrite::Failed)
        show_error_box(tr("FileWrite 打开文件失败"));
}

void MainWindow::on_car_ware_in_clicked()
{
    if (!carWareStore.isValid())
        return;
    const QString path = Dialogs::getOpenFileName(nullptr, tr("选择文件"),
                                                  QString::fromUtf8(kCarCsvFileName),
                                                  tr("逗号分隔(*.csv)"));
    if (path.isEmpty())
        return;
    const CarCsvImport r = carCsvReadFile(path);
    if (r.status == CarCsvImport::Unreadable)
        qDebug().noquote() << tr("FileRead 打开文件失败");
    // These end the import before anything is changed, with the reader's own title and text.
    if (r.status == CarCsvImport::Empty || r.status == CarCsvImport::Unreadable
        || r.status == CarCsvImport::ConfigError) {
        show_error_box(r.text, r.title);
        return;
    }

    QLineEdit *names[8];
    waveNames(ui, names);
    // Channel count and names are set and the scope cleared before the data check, so a file whose
    // data is bad still leaves its channels and names over an empty scope.
    carWareChannels = r.channels;
    ui->car_ware_num->setValue(r.channels);
    on_car_ware_clear_clicked();
    for (int j = 0; j < 8; ++j)
        names[j]->setText(tr("波形") + QString::number(j + 1));
    for (int k = 0; k < r.names.size() && k < 8; ++k)
        names[k]->setText(r.names[k]);
    if (r.status == CarCsvImport::DataError) {
        show_error_box(r.text, r.title);
        return;
    }

    carWareType = r.type;
    // If the index changes, its handler sets the y scale for the file's type.
    ui->car_ware_type->setCurrentIndex(r.type);
    ui->car_ware_num->setValue(r.channels);
    // Only the last samples stay in the window; the ones before them still
    // count for x.
    double v[8] = {};
    // With 5000 samples of which 3000 are kept, 2000 zero samples go in first, then the 3000 read
    // values.
    for (quint64 c = r.kept; c < r.samples; ++c)
        car_ware_append(v);
    for (quint64 c = 0; c < r.kept; ++c) {
        // Entries past r.channels stay 0.
        for (int j = 0; j < r.channels; ++j)
            v[j] = r.value(j, c);
        car_ware_append(v);
    }
    // Rebinds the curves and moves the axis to the last sample.
    car_ware_follow();
}
