/*
 * Plots a ScopeCapture with Qwt, reading the capture directly rather than copying it. Each channel
 * has a series that maps rows to points and a curve that draws only the rows inside the visible
 * time span. Every channel is scaled to a unit height through its Range, so all curves share the
 * left axis. The two y axes relabel that unit scale in channel 0's and channel 1's units, and the
 * legend gives the span of the others. refresh rescales from the data unless the user zoomed or
 * panned, and rebuild must run whenever the capture's channel list changes.
 */
#include "pages/scopeplot.h"

#include "pages/scopecapture.h"

#include <qwt_legend.h>
#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_series_data.h>

#include <QCoreApplication>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

// Curve colours, reused modulo four by channel number.
const QColor kColors[4] = {QColor(0x1f, 0x5f, 0xc0), QColor(0xd0, 0x30, 0x20), QColor(0x20, 0x90, 0x30),
                           QColor(0xe0, 0x90, 0x10)};
// The plot's height in units: 0 is a channel's low end, 1 its high end.
constexpr double kMargin = 0.04;

// The last row at or before `ms` that holds a sample of the channel (-1: none).
int rowAtOrBefore(const ScopeCapture &capture, int channel, double ms)
{
    // Binary search from the channel's first plotted row, which needs times that rise with the
    // row. Only the last row is checked for a missing sample of this channel and dropped if it has
    // none.
    const int first = capture.firstPlottedRow(channel);
    if (first < 0)
        return -1;
    int lo = first;
    int hi = capture.rows() - 1;
    if (!capture.sampled(hi, channel))
        --hi;
    if (hi < lo || capture.time(lo, channel) > ms)
        return -1;
    while (lo < hi) {
        // mid rounds up so that lo = mid always moves. With lo 3 and hi 4, mid is 4, whereas
        // rounding down would give 3 and loop forever whenever time(3) <= ms.
        const int mid = lo + (hi - lo + 1) / 2;
        if (capture.time(mid, channel) <= ms)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// One channel's points, read from the capture as the curve asks for them.
class ScopeSeries : public QwtSeriesData<QPointF> {
public:
    ScopeSeries(const ScopeCapture &capture, int channel, const QVector<ScopePlot::Range> &ranges)
        : m_capture(capture), m_channel(channel), m_ranges(ranges)
    {
    }
    int firstRow() const { return m_capture.firstPlottedRow(m_channel); }
    size_t size() const override
    {
        const int first = firstRow();
        if (first < 0)
            return 0;
        // For example, with 100 rows, first plotted row 10 and no sample of this channel in the
        // last row, the size is 89.
        int rows = m_capture.rows() - first;
        if (rows > 0 && !m_capture.sampled(m_capture.rows() - 1, m_channel))
            --rows;
        return size_t(std::max(0, rows));
    }
    QPointF sample(size_t i) const override
    {
        const int row = firstRow() + int(i);
        const ScopePlot::Range &r = m_ranges[m_channel];
        // The value is scaled into the channel's range, with low at 0 and high at 1, so 150 in
        // 100..200 gives 0.5. The ranges are held by reference, so new ranges from autoScale apply
        // without new series.
        return QPointF(m_capture.time(row, m_channel), (m_capture.value(row, m_channel) - r.low) / (r.high - r.low));
    }
    QRectF boundingRect() const override
    {
        const size_t n = size();
        // A negative size marks an empty series. The height is the unit span the values were
        // scaled to.
        if (n == 0)
            return QRectF(0, 0, -1, -1);
        const double t0 = sample(0).x();
        return QRectF(t0, 0, sample(n - 1).x() - t0, 1);
    }

private:
    const ScopeCapture &m_capture;
    int m_channel;
    const QVector<ScopePlot::Range> &m_ranges;
};

// Draws only the points inside the visible time span: a roll capture holds
// far more than the window shows.
class ScopeCurve : public QwtPlotCurve {
public:
    ScopeCurve(const ScopeCapture &capture, int channel) : m_capture(capture), m_channel(channel) {}
    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                    int from, int to) const override
    {
        const int first = m_capture.firstPlottedRow(m_channel);
        if (first < 0 || dataSize() == 0)
            return;
        // A negative `to` means through the last point.
        if (to < 0)
            to = int(dataSize()) - 1;
        // s1 and s2 can be reversed on an inverted scale, hence the min and max.
        const double left = std::min(xMap.s1(), xMap.s2());
        const double right = std::max(xMap.s1(), xMap.s2());
        // One point either side, so the line runs to the edges.
        const int a = std::max(0, rowAtOrBefore(m_capture, m_channel, left) - first);
        int b = rowAtOrBefore(m_capture, m_channel, right);
        // Example: with first row 10, rows 50 and 80 at the edges draw points 40 to 71. A right
        // edge before any sample gives -1, so nothing is drawn; a left edge before any sample
        // clamps to point 0.
        b = b < 0 ? -1 : std::min(int(dataSize()) - 1, b - first + 1);
        from = std::max(from, a);
        to = std::min(to, b);
        if (from <= to)
            QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, from, to);
    }

private:
    const ScopeCapture &m_capture;
    int m_channel;
};

QString formatValue(double v, bool bits)
{
    // Bits print as upper-case hex of their low 32 bits. Going through int64 turns -1 into
    // 0xFFFFFFFF. Other values keep up to ten significant digits.
    if (bits)
        return QStringLiteral("0x") + QString::number(qulonglong(int64_t(v)) & 0xFFFFFFFFu, 16).toUpper();
    return QString::number(v, 'g', 10);
}

// An axis in one channel's units over the plot's unit height.
class UnitScaleDraw : public QwtScaleDraw {
public:
    void setRange(const ScopePlot::Range &range, bool bits)
    {
        m_range = range;
        m_bits = bits;
        invalidateCache();
    }
    QwtText label(double unit) const override
    {
        // Undoes the series' scaling: unit 0.5 on range 100..200 labels 150, and ticks in the
        // margin below 0 label values below low.
        return formatValue(m_range.low + unit * (m_range.high - m_range.low), m_bits);
    }

private:
    ScopePlot::Range m_range;
    bool m_bits = false;
};

// The cursor's read-out: time and every channel's value under it.
class ScopePicker : public QwtPlotPicker {
public:
    explicit ScopePicker(ScopePlot *plot)
        : QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::VLineRubberBand, QwtPicker::AlwaysOn,
                        plot->canvas())
        , m_plot(plot)
    {
        // A tracker machine follows the mouse without a click, so the readout shows whenever the
        // cursor is over the canvas.
        setStateMachine(new QwtPickerTrackerMachine);
        setRubberBandPen(QPen(Qt::gray, 0, Qt::DashLine));
        setTrackerPen(QPen(Qt::black));
    }
    QwtText trackerTextF(const QPointF &pos) const override
    {
        QwtText text(m_plot->readoutAt(pos.x()));
        text.setBackgroundBrush(QColor(255, 255, 255, 220));
        return text;
    }

private:
    ScopePlot *m_plot;
};

// A "nice" range over five divisions that holds [low, high].
ScopePlot::Range niceRange(double low, double high)
{
    // A flat or reversed span is widened by a tenth of |low|, and by at least 1, so 5..5 becomes
    // 4..6.
    if (!(high > low)) {
        const double pad = std::max(1.0, std::fabs(low) * 0.1);
        low -= pad;
        high += pad;
    }
    double step = (high - low) / 5;
    // magnitude is the power of ten at or below the raw step. Example: low 1, high 11 gives raw
    // step 2, magnitude 1 and step 2. low floors to 0, and 0 + 10 < 11, so the top becomes 12.
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m * magnitude >= step) {
            step = m * magnitude;
            break;
        }
    }
    ScopePlot::Range r;
    r.low = std::floor(low / step) * step;
    r.high = r.low + 5 * step;
    if (r.high < high) {
        r.high += step;  // the floor pushed the top out: six divisions
    }
    return r;
}

// Bits: from 0 to the power of two above the highest bit that was set.
ScopePlot::Range bitsRange(double high)
{
    ScopePlot::Range r;
    r.low = 0;
    r.high = 1;
    // Doubles until the top exceeds high: a highest value of 5 gives 0..8, and 8 gives 0..16. The
    // cap at 2^32 stops a full 32-bit value there.
    while (r.high <= high && r.high < 4294967296.0)
        r.high *= 2;
    return r;
}

} // namespace

ScopePlot::ScopePlot(const ScopeCapture &capture, QWidget *parent)
    : QwtPlot(parent)
    , m_capture(capture)
{
    setObjectName(QStringLiteral("t9_plot"));
    setCanvasBackground(Qt::white);
    auto *grid = new QwtPlotGrid;
    grid->setMajorPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0));
    grid->attach(this);
    insertLegend(new QwtLegend, QwtPlot::BottomLegend);
    setAxisScaleDraw(QwtPlot::yLeft, new UnitScaleDraw);
    setAxisScaleDraw(QwtPlot::yRight, new UnitScaleDraw);
    enableAxis(QwtPlot::yRight, false);

    // The zoomer works on the bottom and left axes, and its base is reset at the end of each
    // autoScale, so zoom index 0 follows the latest automatic view.
    m_zoomer = new QwtPlotZoomer(QwtPlot::xBottom, QwtPlot::yLeft, canvas());
    m_zoomer->setTrackerMode(QwtPicker::AlwaysOff);
    m_zoomer->setRubberBandPen(QPen(Qt::darkGray, 0, Qt::DotLine));
    m_panner = new QwtPlotPanner(canvas());
    m_panner->setMouseButton(Qt::MiddleButton);
    m_picker = new ScopePicker(this);
    // The right axis copies the left after every zoom, and stepping back to the base rescales at
    // once.
    connect(m_zoomer, &QwtPlotZoomer::zoomed, this, [this](const QRectF &) {
        syncRightAxis();
        if (!zoomedIn())
            refresh();
    });
    connect(m_panner, &QwtPlotPanner::panned, this, [this](int, int) {
        // A pan leaves the automatic scale as a zoom does; stepping back out ends it.
        const QwtScaleDiv &x = axisScaleDiv(QwtPlot::xBottom);
        const QwtScaleDiv &y = axisScaleDiv(QwtPlot::yLeft);
        m_zoomer->zoom(QRectF(x.lowerBound(), y.lowerBound(), x.range(), y.range()).normalized());
        syncRightAxis();
    });
    // With no curves yet, retranslate only sets the time axis title.
    retranslate();
    rebuild();
}

ScopePlot::~ScopePlot() = default;

bool ScopePlot::zoomedIn() const { return m_zoomer->zoomRectIndex() > 0; }

QString ScopePlot::channelTitle(int channel, const ScopeCapture &capture)
{
    const ScopeChannel &c = capture.channels()[channel];
    const ScopeObject *o = findScopeObject(c.index, c.subIndex);
    const QString key = QStringLiteral("0x") + QString::number(c.index, 16).rightJustified(4, QLatin1Char('0')).toUpper();
    // Only an exact match with a listed channel uses the translated listed name. Other channels
    // show the key and the type.
    if (o && o->channel == c)
        return key + QLatin1Char(' ') + QCoreApplication::translate("ScopePage", o->name);
    return c.key() + QLatin1Char(' ') + QLatin1Char(c.isSigned ? 's' : 'u') + QString::number(c.width);
}

void ScopePlot::retranslate()
{
    setAxisTitle(QwtPlot::xBottom, QCoreApplication::translate("ScopePage", "时间 (ms)"));
    if (!m_curves.isEmpty())
        updateTitles();
}

void ScopePlot::rebuild()
{
    // Curves are deleted and made anew because each series is bound to a channel number. The
    // series keep references to the m_ranges member, which is reassigned here but not replaced.
    for (QwtPlotCurve *c : m_curves)
        delete c;
    m_curves.clear();
    const int n = m_capture.channelCount();
    m_ranges = QVector<Range>(n);
    for (int i = 0; i < n; ++i) {
        auto *curve = new ScopeCurve(m_capture, i);
        curve->setPen(QPen(kColors[i % 4], 1.5));
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        curve->setPaintAttribute(QwtPlotCurve::FilterPoints, true);
        if (m_capture.channels()[i].isBits()) {
            // A bit holds its value until the sample that saw it change (a
            // series item stands vertical, which draws the riser first).
            curve->setStyle(QwtPlotCurve::Steps);
            curve->setCurveAttribute(QwtPlotCurve::Inverted, true);
        }
        curve->setData(new ScopeSeries(m_capture, i, m_ranges));
        curve->attach(this);
        m_curves << curve;
    }
    // The right axis is shown only when there is a second channel for it to label.
    enableAxis(QwtPlot::yRight, n >= 2);
    // zoom(0) drops any zoom left from the previous run so that refresh autoscales.
    m_zoomer->zoom(0);
    refresh();
}

void ScopePlot::syncRightAxis()
{
    const QwtScaleDiv &left = axisScaleDiv(QwtPlot::yLeft);
    // Both axes share the unit scale, so copying the left's division keeps their ticks aligned at
    // every zoom and pan.
    setAxisScaleDiv(QwtPlot::yRight, left);
    replot();
}

void ScopePlot::updateTitles()
{
    for (int i = 0; i < m_curves.size(); ++i) {
        const Range &r = m_ranges[i];
        const bool bits = m_capture.channels()[i].isBits();
        QString title = channelTitle(i, m_capture);
        if (i >= 2)  // no axis of its own: the legend says what the height spans
            title += QStringLiteral("  [%1 … %2]").arg(formatValue(r.low, bits), formatValue(r.high, bits));
        m_curves[i]->setTitle(title);
    }
    for (int axis : {int(QwtPlot::yLeft), int(QwtPlot::yRight)}) {
        // The left axis labels channel 0 and the right one channel 1. An axis without a channel
        // keeps its previous labels but loses its title.
        const int channel = axis == QwtPlot::yLeft ? 0 : 1;
        auto *draw = static_cast<UnitScaleDraw *>(axisScaleDraw(axis));
        if (channel < m_ranges.size())
            draw->setRange(m_ranges[channel], m_capture.channels()[channel].isBits());
        setAxisTitle(axis, channel < m_curves.size() ? channelTitle(channel, m_capture) : QString());
    }
}

void ScopePlot::autoScale()
{
    const ScopeCapture::Settings &s = m_capture.settings();
    double left = 0;
    // Without a trigger the window is 0..lengthMs until the latest sample passes it, then the last
    // lengthMs up to that sample: length 1000 with the last sample at 2500 ms gives 1500..2500. A
    // triggered single capture shows pretriggerPercent of the length before 0, so 20 percent of
    // 1000 gives -200..800.
    double right = s.lengthMs;
    double last = 0;
    for (int c = 0; c < m_capture.channelCount(); ++c) {
        // A time of 1e300 finds each channel's last sampled row.
        const int row = rowAtOrBefore(m_capture, c, 1e300);
        if (row >= 0)
            last = std::max(last, m_capture.time(row, c));
    }
    if (s.mode == ScopeCapture::Mode::Single && m_capture.triggered()) {
        left = -s.lengthMs * s.pretriggerPercent / 100.0;
        right = left + s.lengthMs;
    } else if (last > s.lengthMs) {
        left = last - s.lengthMs;
        right = last;
    }
    setAxisScale(QwtPlot::xBottom, left, right);

    bool changed = false;
    for (int c = 0; c < m_capture.channelCount(); ++c) {
        // Ranges come from the rows in view. The scan starts at the row at or before the left
        // edge, or at the first plotted row when there is none, and stops at the first row without
        // a sample of this channel.
        int row = std::max(m_capture.firstPlottedRow(c), rowAtOrBefore(m_capture, c, left));
        if (row < 0)
            continue;
        double low = m_capture.value(row, c);
        double high = low;
        for (; row < m_capture.rows() && m_capture.sampled(row, c); ++row) {
            low = std::min(low, m_capture.value(row, c));
            high = std::max(high, m_capture.value(row, c));
        }
        const Range r = m_capture.channels()[c].isBits() ? bitsRange(high) : niceRange(low, high);
        // Titles and axis labels are rebuilt only when a range actually moved.
        if (r.low != m_ranges[c].low || r.high != m_ranges[c].high) {
            m_ranges[c] = r;
            changed = true;
        }
    }
    QList<double> ticks;
    for (int k = 0; k <= 5; ++k)
        ticks << k / 5.0;
    // Both y axes span the unit height plus the margin, with six major ticks at 0, 0.2 … 1, each
    // labelled in channel units.
    QwtScaleDiv unit(-kMargin, 1 + kMargin);
    unit.setTicks(QwtScaleDiv::MajorTick, ticks);
    setAxisScaleDiv(QwtPlot::yLeft, unit);
    setAxisScaleDiv(QwtPlot::yRight, unit);
    if (changed || m_curves.isEmpty())
        updateTitles();
    // The automatic view becomes the zoomer's base, so zooming all the way out returns to it.
    m_zoomer->setZoomBase(false);
}

void ScopePlot::refresh()
{
    // While the view is zoomed or panned, new data is replotted but the view stays as the user set
    // it.
    if (!zoomedIn())
        autoScale();
    replot();
}

QString ScopePlot::readoutAt(double ms) const
{
    QStringList parts{QStringLiteral("%1 ms").arg(ms, 0, 'f', 1)};
    for (int c = 0; c < m_capture.channelCount(); ++c) {
        // Each channel shows its last sample at or before the cursor, or "-" before its first one.
        // The keys here are unpadded hex.
        const int row = rowAtOrBefore(m_capture, c, ms);
        const QString key = QStringLiteral("0x") + QString::number(m_capture.channels()[c].index, 16).toUpper();
        parts << key + QStringLiteral(": ")
                     + (row < 0 ? QStringLiteral("-")
                                : formatValue(m_capture.value(row, c), m_capture.channels()[c].isBits()));
    }
    return parts.join(QStringLiteral("   "));
}
