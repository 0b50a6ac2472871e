// Oscilloscope curve reading the sample store in place. Only the samples
// inside the visible x range are mapped; when there are many more of them
// than pixel columns, each column is drawn as the run between its lowest and
// highest sample.
#ifndef CARPLOT_H
#define CARPLOT_H

#include <qwt_plot_curve.h>
#include <qwt_series_data.h>

class CarWareSeries : public QwtSeriesData<QPointF>
{
public:
    void bind(const double *x, const double *y, size_t n)
    {
        m_x = x;
        m_y = y;
        m_n = (x && y) ? n : 0;
    }
    size_t size() const override { return m_n; }
    QPointF sample(size_t i) const override { return QPointF(m_x[i], m_y[i]); }
    QRectF boundingRect() const override;
    const double *xData() const { return m_x; }
    const double *yData() const { return m_y; }

private:
    const double *m_x = nullptr;
    const double *m_y = nullptr;
    size_t m_n = 0;
};

class CarWareCurve : public QwtPlotCurve
{
public:
    CarWareCurve();
    // Shows the first n samples of x and y (x consecutive); no copy.
    void bind(const double *x, const double *y, size_t n);

protected:
    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int from, int to) const override;

private:
    CarWareSeries *series;
};

#endif
