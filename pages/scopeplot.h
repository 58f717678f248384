#pragma once
// The scope's plot: one curve per channel, drawn from the capture buffer
// without copying it.  Each channel is scaled into the plot by its own range:
// the left axis reads in channel 1's units, the right axis in channel 2's,
// and the legend gives the range of every channel.  Bit channels are drawn
// as steps.  Mouse: drag to zoom (right button steps back out, to the
// automatic scale at the end), middle button to pan; the cursor reads the
// time and every channel's value under it.

#include <qwt_plot.h>

#include <QVector>

class QwtPlotCurve;
class QwtPlotPanner;
class QwtPlotPicker;
class QwtPlotZoomer;
class ScopeCapture;

class ScopePlot : public QwtPlot {
    Q_OBJECT
public:
    explicit ScopePlot(const ScopeCapture &capture, QWidget *parent = nullptr);
    ~ScopePlot() override;

    // The capture's channels changed (a new capture): curves and legend anew.
    void rebuild();
    // New samples: the automatic scale follows them (unless zoomed in) and
    // the plot is drawn again.  The page calls this at most every 50 ms.
    void refresh();
    // Texts that depend on the language.
    void retranslate();

    // What the cursor shows at time `ms`: the time and each channel's value.
    QString readoutAt(double ms) const;
    // The channel's name as its list shows it ("0x6064 position actual").
    static QString channelTitle(int channel, const ScopeCapture &capture);

    // Per channel: the value range drawn over the plot's height.
    struct Range {
        double low = 0;
        double high = 1;
    };
    const QVector<Range> &ranges() const { return m_ranges; }
    bool zoomedIn() const;

private:
    void autoScale();
    void updateTitles();
    void syncRightAxis();

    const ScopeCapture &m_capture;
    QVector<QwtPlotCurve *> m_curves;
    QVector<Range> m_ranges;
    QwtPlotZoomer *m_zoomer = nullptr;
    QwtPlotPanner *m_panner = nullptr;
    QwtPlotPicker *m_picker = nullptr;
};
