#pragma once
// What the scope has captured: samples in rounds (one sample of each channel
// in channel order), each with the time its answer was read, in a bounded
// buffer - a ring in roll mode; in single mode the pre-trigger share kept
// while armed, then the rest of the capture after the trigger.  The plot
// reads its points from here without copying them.

#include "pages/scopechannel.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <vector>

struct ScopeTrigger {
    enum class Edge : uint8_t { Rising = 0, Falling = 1, BitChange = 2 };
    int channel = 0;
    Edge edge = Edge::Rising;
    double level = 0;   // rising and falling: the value crossed
    uint32_t mask = 0;  // bit change: the bits watched

    // Whether going from `previous` to `current` fires: rising when it was
    // below the level and is now at or above it, falling the other way round,
    // bit change when a watched bit differs.
    bool fires(double previous, double current) const;
};

class ScopeCapture {
public:
    enum class Mode : uint8_t { Roll = 0, Single = 1 };
    enum class State : uint8_t { Idle, Rolling, Armed, Triggered, Complete };
    static constexpr int kMaxSamples = 1000000;

    struct Settings {
        Mode mode = Mode::Roll;
        int lengthMs = 2000;        // single: the capture; roll: the span shown
        int pretriggerPercent = 10; // single: share of the length before the trigger, 0..90
        ScopeTrigger trigger;
        bool armOnMotion = false;   // single: a motion start is the trigger
    };

    // A new capture: everything before is dropped.
    void start(const QVector<ScopeChannel> &channels, const Settings &settings);
    // The sampler's results in channel order: channel 0 opens a round.  An
    // invalid sample (no answer) keeps the channel's last value in the plot
    // and leaves its cell empty in the export.  Ignored unless capturing.
    void addSample(int channel, int64_t micros, bool valid, uint32_t raw);
    // Arm on motion: a motion started now (ignored unless armed for it).
    void motionStarted(int64_t micros);
    // Ends capturing; what was captured stays.
    void stop();

    State state() const { return m_state; }
    bool capturing() const { return m_state == State::Rolling || m_state == State::Armed || m_state == State::Triggered; }
    const Settings &settings() const { return m_settings; }
    const QVector<ScopeChannel> &channels() const { return m_channels; }
    int channelCount() const { return m_channels.size(); }

    // Rounds held, the last one possibly incomplete; row 0 is the oldest.
    int rows() const { return m_rows; }
    // Rounds with every channel sampled.
    int completeRows() const;
    // Milliseconds from the capture's origin (the trigger in single mode, the
    // first sample in roll mode) to the sample's answer.
    double time(int row, int channel) const { return msOf(m_micros[slot(row, channel)]); }
    double value(int row, int channel) const { return m_value[slot(row, channel)]; }
    bool valid(int row, int channel) const { return m_valid[slot(row, channel)] != 0; }
    // The row holds a sample of the channel (only the last row may not yet).
    bool sampled(int row, int channel) const { return row < m_rows - 1 || m_nextChannel == 0 || channel < m_nextChannel; }
    // The first row where the channel has a value to plot (-1: none yet);
    // from there on every row has one (an answer, or the last one held).
    int firstPlottedRow(int channel) const { return channel < m_firstPlotted.size() ? m_firstPlotted[channel] : -1; }
    // Samples taken since start() (also those the ring has dropped since).
    uint64_t samplesTaken() const { return m_samplesTaken; }
    // Single mode: the trigger has come (times then count from it).
    bool triggered() const { return m_hadTrigger; }

    // The export: a header line naming each column ("time_ms", then each
    // channel's object), then one line per complete round: the time of its
    // first answer in milliseconds with three decimals, then each channel's
    // value (empty where it was not answered).
    QString csv() const;

private:
    int slot(int row, int channel) const { return ((m_head + row) % m_capacity) * m_channels.size() + channel; }
    void dropFront();
    void fire(int64_t micros);
    void dropBefore(int64_t micros);
    double msOf(int64_t micros) const { return double(micros - m_originMicros) / 1000.0; }

    QVector<ScopeChannel> m_channels;
    Settings m_settings;
    State m_state = State::Idle;
    std::vector<int64_t> m_micros;
    std::vector<double> m_value;
    std::vector<uint8_t> m_valid;
    QVector<int> m_firstPlotted;
    QVector<double> m_held;       // each channel's last answered value
    QVector<bool> m_hasHeld;
    int m_capacity = 0;           // rounds
    int m_head = 0;
    int m_rows = 0;
    int m_nextChannel = 0;        // the channel the next sample belongs to
    uint64_t m_samplesTaken = 0;
    int64_t m_originMicros = 0;
    bool m_originSet = false;
    int64_t m_triggerMicros = 0;
    int64_t m_preMicros = 0;      // single: the spans before and after the trigger
    int64_t m_postMicros = 0;
    bool m_hadTrigger = false;
    bool m_hasPrevious = false;   // the trigger channel's last value
    double m_previous = 0;
};
