#pragma once
// Page 9, "示波器" / "Scope": up to four channels sampled in turn, plotted
// over time, in roll mode (the last N milliseconds, continuously) or single
// mode (one capture of a set length around a trigger), exported as CSV or
// PNG.  While it runs the scope takes the status monitor's place in the
// scheduler and pauses for page jobs.

#include "pages/page.h"
#include "pages/scopecapture.h"
#include "pages/scopesampler.h"

#include <QElapsedTimer>
#include <QObject>
#include <memory>

class QComboBox;
class QTimer;
class QWidget;
class ScopePlot;
namespace Ui { class ScopePageForm; }

class ScopePage : public QObject, public Page {
    Q_OBJECT
public:
    static constexpr int kChannels = 4;
    // Combo items: 0 "无", 1..kScopeObjectCount the listed objects, then "其他…",
    // then the typed channel when there is one.
    static constexpr int kOtherItem = kScopeObjectCount + 1;

    // Builds the page's form into `tab`.  The scope has no page jobs: it
    // samples in the status monitor's slot of the scheduler.
    ScopePage(QWidget *tab, PageJobState &jobs);
    ~ScopePage() override;

    uint8_t pageNumber() const override { return 9; }
    void setPortOpen(bool open) override;
    void retranslate() override;
    void runSequencer(uint8_t, int16_t) override {}
    QWidget *widget() const { return m_widget; }

    // The scheduler's first slot: while the scope runs it samples there in
    // place of the status monitor (`enabled` false while a page job runs).
    // False when the scope does not run and the monitor keeps the slot.
    bool runInMonitorSlot(uint8_t node, bool enabled);
    bool running() const { return m_sampler.running(); }

    // Run and Stop as the buttons do.  Run is refused (with a box) when no
    // channel is chosen or the trigger's settings cannot be used.
    bool start();
    void stop();
    // Starts sampling `channels` with `settings` without the page's widgets
    // (the trace without a window); false when the port is closed or it runs.
    bool startWith(const QVector<ScopeChannel> &channels, const ScopeCapture::Settings &settings);
    // The sampler, for the trace without a window (how many reads went unanswered).
    const ScopeSampler &sampler() const { return m_sampler; }

    // A channel typed as "INDEX:SUB:WIDTH[s|u]" for combo k (0..3), as the
    // "其他…" item asks for it: kept as the item after "其他…" and chosen.
    bool setOtherChannel(int k, const QString &typedText);

    // The exports, through the tool's atomic save; false (and a box) on failure.
    bool exportCsv(const QString &fileName);
    bool exportPng(const QString &fileName);

    const ScopeCapture &capture() const { return m_capture; }
    ScopePlot *plot() const { return m_plot; }
    // Samples per second over the last second of sampling.
    double sampleRate() const { return m_rate; }

public slots:
    // A motion button of the mode-control page or the step program's start:
    // the trigger of a single capture armed on motion.
    void motionStarted();
    // The link's pace changed: the rate label says which one is in force.
    void updateRateLabel();

signals:
    // The scope started or stopped sampling (the tick loop plans its runs by it).
    void runningChanged(bool running);

private:
    void fillItems();
    void onChannelActivated(int k, int item);
    void onSample(int channel, int64_t micros, bool valid, uint32_t raw);
    void onRedraw();
    void onRateTick();
    void updateEnables();
    bool readSettings(ScopeCapture::Settings &settings, const QVector<int> &sources);

    std::unique_ptr<Ui::ScopePageForm> m_form;
    QWidget *m_widget = nullptr;
    QComboBox *m_channelCombos[kChannels] = {};
    ScopeCapture m_capture;
    ScopeSampler m_sampler;
    ScopePlot *m_plot = nullptr;
    QTimer *m_redrawTimer = nullptr;
    QTimer *m_rateTimer = nullptr;
    bool m_portOpen = false;
    bool m_dirty = false;          // samples since the last redraw
    uint64_t m_rateSamples = 0;    // samplesTaken at the rate's last reading
    QElapsedTimer m_rateClock;
    double m_rate = 0;
};
