/*
 * Draws a Qwt curve straight from caller-owned x and y arrays, with no copy, so the arrays must
 * stay valid while they are bound. CarWareCurve::bind points CarWareSeries at new arrays and tells
 * the plot. drawSeries uses the rule that x is consecutive (x[i] = x[0] + i) to turn the visible x
 * range into sample indices. It then either hands those samples to the standard Qwt drawing or,
 * when there are many samples per pixel, builds one vertical stroke per pixel column from the
 * minimum and maximum that columnRange finds.
 */
#include "smartcar/carplot.h"

#include <qwt_scale_map.h>

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace {

// Lowest and highest of n >= 1 values; eight independent chains.
void columnRange(const double *y, qint64 n, double *lo, double *hi)
{
    // All eight lanes start at y[0], which is part of the range, so a lane that gets no further
    // values never widens the result; n must be at least 1.
    double mn[8];
    double mx[8];
    for (int k = 0; k < 8; ++k)
        mn[k] = mx[k] = y[0];
    qint64 i = 0;
    for (; i + 8 <= n; i += 8) {
        for (int k = 0; k < 8; ++k) {
            mn[k] = y[i + k] < mn[k] ? y[i + k] : mn[k];
            mx[k] = y[i + k] > mx[k] ? y[i + k] : mx[k];
        }
    }
    // Samples left after the last full group of eight go into lane 0; for n = 20 the main loop
    // covers 0..15 and this loop covers 16..19.
    for (; i < n; ++i) {
        mn[0] = y[i] < mn[0] ? y[i] : mn[0];
        mx[0] = y[i] > mx[0] ? y[i] : mx[0];
    }
    for (int k = 1; k < 8; ++k) {
        mn[0] = qMin(mn[0], mn[k]);
        mx[0] = qMax(mx[0], mx[k]);
    }
    *lo = mn[0];
    *hi = mx[0];
}

} // namespace

QRectF CarWareSeries::boundingRect() const
{
    // With no samples, a rectangle with negative width and height is returned, which is invalid,
    // so the series adds no bounds.
    if (m_n == 0)
        return QRectF(1.0, 1.0, -2.0, -2.0);
    double lo = m_y[0];
    double hi = m_y[0];
    for (size_t i = 1; i < m_n; ++i) {
        lo = qMin(lo, m_y[i]);
        hi = qMax(hi, m_y[i]);
    }
    // The x extent comes from the first and last x only, which relies on x rising; y is scanned in
    // full.
    return QRectF(m_x[0], lo, m_x[m_n - 1] - m_x[0], hi - lo);
}

CarWareCurve::CarWareCurve() : series(new CarWareSeries)
{
    setData(series); // owned by the curve
}

void CarWareCurve::bind(const double *x, const double *y, size_t n)
{
    series->bind(x, y, n);
    // Notifies the plot that the item changed, so it redraws with the new arrays.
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
    // Nothing is drawn when the visible index range lies wholly outside -1..n; the negated tests
    // also reject NaN.
    if (!(hi >= -1.0) || !(lo <= double(n)))
        return;
    // One extra sample on each side lets the line run on to the canvas edges; for example x[0] =
    // 100, view 150..250, from 0 and to 999 give lo 50, hi 150, first 49, last 151.
    const qint64 first = qMax<qint64>(from, qint64(std::floor(qMax(lo, -1.0))) - 1);
    const qint64 last = qMin<qint64>(to, qint64(std::ceil(qMin(hi, double(n)))) + 1);
    if (first > last)
        return;

    const qint64 count = last - first + 1;
    // There is one more column than the pixel width; at most four samples per column are left to
    // the standard Qwt drawing.
    const qint64 columns = qMax<qint64>(1, qint64(std::abs(xMap.p2() - xMap.p1())) + 1);
    if (count <= 4 * columns) {
        QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, int(first), int(last));
        return;
    }

    // Each column is a vertical run from its lowest to its highest sample,
    // entered from the end nearer to where the previous column left off.
    QPolygonF line;
    line.reserve(int(columns * 2));
    double prev = yMap.transform(y[first]);
    for (qint64 c = 0; c < columns; ++c) {
        // Integer division splits the samples evenly; for example count 2000 over 300 columns
        // gives runs of 6 or 7 samples that together cover first..last.
        const qint64 a = first + count * c / columns;
        const qint64 b = first + count * (c + 1) / columns; // exclusive
        if (a >= b)
            continue;
        double mn = 0;
        double mx = 0;
        columnRange(y + a, b - a, &mn, &mx);
        // The x of a column's first sample is snapped to a pixel centre, so the unsmoothed
        // one-pixel pen fills exactly one column.
        const double px = std::floor(xMap.transform(x[a])) + 0.5;
        const double p1 = yMap.transform(mn);
        const double p2 = yMap.transform(mx);
        // The run is entered at the end nearer prev to keep the joins short; prev 30, p1 80 and p2
        // 20 give lowFirst false, points 20 then 80, and prev 80.
        const bool lowFirst = std::abs(prev - p1) <= std::abs(prev - p2);
        line << QPointF(px, lowFirst ? p1 : p2) << QPointF(px, lowFirst ? p2 : p1);
        prev = lowFirst ? p2 : p1;
    }
    // One vertical run per pixel column: nothing to smooth.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen thin = pen();
    // A cosmetic pen keeps its width in pixels whatever transform the painter has.
    thin.setCosmetic(true);
    painter->setPen(thin);
    painter->drawPolyline(line);
    painter->restore();
}
