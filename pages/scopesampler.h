#pragma once
// The scope's sequencer: reads its channels in turn, one transfer per
// eligible turn, in the status monitor's place while the scope runs.  A turn
// takes the previous answer and places the next request, so on the answer
// pace the samples follow one another as fast as the drive answers.  It
// never reports errors: an unanswered channel gives an invalid sample.

#include "pages/scopechannel.h"

#include <QVector>
#include <cstdint>
#include <functional>

class ScopeSampler {
public:
    // A sample in channel order: channel, when its answer was read
    // (TickCounter::nowMicros), whether it was answered, the answer's value.
    using SampleSink = std::function<void(int channel, int64_t micros, bool valid, uint32_t raw)>;

    void setSampleSink(SampleSink sink) { m_sink = std::move(sink); }
    void start(const QVector<ScopeChannel> &channels);
    void stop();
    bool running() const { return m_running; }

    // One scheduler run.  `enabled` is false while a page job runs: a sample
    // in flight is still taken in (before a page's request could replace it),
    // but no new request is placed.
    void runScopeSampler(uint8_t node, bool enabled);

    // Samples that ended without an answer since start(), and the channel of the last one.
    int unanswered() const { return m_unanswered; }
    int lastUnansweredChannel() const { return m_lastUnanswered; }

private:
    void takeAnswer();

    SampleSink m_sink;
    QVector<ScopeChannel> m_channels;
    bool m_running = false;
    bool m_waiting = false;  // a request of the scope's is on its way
    int m_channel = 0;       // the channel of that request, or of the next one
    int m_unanswered = 0;
    int m_lastUnanswered = -1;
};
