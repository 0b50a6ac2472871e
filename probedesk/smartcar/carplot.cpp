#include "smartcar/carplot.h"

#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <QPainter>
#include <QPolygonF>

#include <cmath>

QRectF CarWareSeries::boundingRect() const
{
    if (m_n == 0)
        return QRectF(1.0, 1.0, -2.0, -2.0);
    double lo = m_y[0];
    double hi = m_y[0];
    for (size_t i = 1; i < m_n; ++i) {
        lo = qMin(lo, m_y[i]);
        hi = qMax(hi, m_y[i]);
    }
    return QRectF(m_x[0], lo, m_x[m_n - 1] - m_x[0], hi - lo);
}

CarWareCurve::CarWareCurve() : series(new CarWareSeries)
{
    setData(series); // owned by the curve
}

void CarWareCurve::bind(const double *x, const double *y, size_t n)
{
    series->bind(x, y, n);
    itemChanged();
}

void CarWareCurve::drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, int from, int to) const
{
    const qint64 n = qint64(series->size());
    if (n <= 0)
        return;
    if (to < 0 || to >= n)
        to = int(n - 1);
    const double *x = series->xData();
    const double *y = series->yData();

    // x is consecutive: index = x - x[0].
    const double lo = qMin(xMap.s1(), xMap.s2()) - x[0];
    const double hi = qMax(xMap.s1(), xMap.s2()) - x[0];
    if (!(hi >= -1.0) || !(lo <= double(n)))
        return;
    const qint64 first = qMax<qint64>(from, qint64(std::floor(qMax(lo, -1.0))) - 1);
    const qint64 last = qMin<qint64>(to, qint64(std::ceil(qMin(hi, double(n)))) + 1);
    if (first > last)
        return;

    const qint64 count = last - first + 1;
    const qint64 columns = qMax<qint64>(1, qint64(std::abs(xMap.p2() - xMap.p1())) + 1);
    if (count <= 4 * columns) {
        QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, int(first), int(last));
        return;
    }

    QPolygonF line;
    line.reserve(int(columns * 4));
    for (qint64 c = 0; c < columns; ++c) {
        const qint64 a = first + count * c / columns;
        const qint64 b = first + count * (c + 1) / columns; // exclusive
        if (a >= b)
            continue;
        double mn = y[a];
        double mx = y[a];
        for (qint64 i = a + 1; i < b; ++i) {
            mn = qMin(mn, y[i]);
            mx = qMax(mx, y[i]);
        }
        const double px = xMap.transform(x[a]);
        line << QPointF(px, yMap.transform(y[a])) << QPointF(px, yMap.transform(mn))
             << QPointF(px, yMap.transform(mx)) << QPointF(px, yMap.transform(y[b - 1]));
    }
    painter->save();
    painter->setPen(pen());
    QwtPainter::drawPolyline(painter, line);
    painter->restore();
}
