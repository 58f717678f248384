/*
 * Keeps a scope capture in flat per-sample arrays, indexed by round and channel over a ring of
 * rounds. start resets everything and sizes the ring. addSample fills rounds in channel order and
 * moves the state from Armed to Triggered to Complete. dropFront, dropBefore and fire trim the
 * oldest rounds so that, while armed, only the pre-trigger span is held.
 */
#include "pages/scopecapture.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

bool ScopeTrigger::fires(double previous, double current) const
{
    switch (edge) {
    case Edge::Rising:
        // Rising needs a strict start below the level: with level 5, going from 0 to 5 fires, but
        // going from 5 to 6 does not.
        return previous < level && current >= level;
    case Edge::Falling:
        return previous > level && current <= level;
    case Edge::BitChange:
        // Values are truncated to integers and compared in their low 32 bits. Going from 5 to 7
        // changes bit 0x2, so mask 0x2 fires and mask 0x1 does not.
        return ((uint32_t(int64_t(previous)) ^ uint32_t(int64_t(current))) & mask) != 0;
    }
    return false;
}

void ScopeCapture::start(const QVector<ScopeChannel> &channels, const Settings &settings)
{
    m_channels = channels;
    m_settings = settings;
    // Pre-trigger is clamped to the range 0 to 90, and the length to at least 1 ms.
    m_settings.pretriggerPercent = std::max(0, std::min(90, settings.pretriggerPercent));
    m_settings.lengthMs = std::max(1, settings.lengthMs);
    const int n = std::max(1, int(channels.size()));
    // The fixed sample bound is shared among the channels, so 4 channels give 250000 rounds.
    m_capacity = kMaxSamples / n;
    // The buffer grows as samples come, up to its bound.
    m_micros.clear();
    m_value.clear();
    m_valid.clear();
    m_firstPlotted = QVector<int>(channels.size(), -1);
    m_held = QVector<double>(channels.size(), 0.0);
    m_hasHeld = QVector<bool>(channels.size(), false);
    m_head = 0;
    m_rows = 0;
    m_nextChannel = 0;
    m_samplesTaken = 0;
    m_originSet = false;
    m_originMicros = 0;
    m_hadTrigger = false;
    m_hasPrevious = false;
    const int64_t length = int64_t(m_settings.lengthMs) * 1000;
    // For example, 2000 ms at 10% keeps 200000 us before the trigger and 1800000 us after it.
    m_preMicros = length * m_settings.pretriggerPercent / 100;
    m_postMicros = length - m_preMicros;
    if (channels.isEmpty())
        m_state = State::Idle;
    else
        m_state = m_settings.mode == Mode::Roll ? State::Rolling : State::Armed;
}

void ScopeCapture::stop()
{
    if (capturing())
        m_state = State::Complete;
}

int ScopeCapture::completeRows() const
{
    // While a round is still being filled (next channel not 0), its last row is incomplete and
    // left out.
    return m_nextChannel == 0 ? m_rows : m_rows - 1;
}

void ScopeCapture::dropFront()
{
    if (m_rows == 0)
        return;
    // Advancing the head drops row 0, and the first plotted rows shift down with it. A first row
    // already at 0 stays at 0.
    m_head = (m_head + 1) % m_capacity;
    --m_rows;
    for (int &first : m_firstPlotted) {
        if (first > 0)
            --first;
    }
}

// Drops the oldest rounds that began before `micros`, never the one being filled.
void ScopeCapture::dropBefore(int64_t micros)
{
    // Rounds are compared by the time of their first sample.
    while (m_rows > 1 && m_micros[size_t(slot(0, 0))] < micros)
        dropFront();
}

void ScopeCapture::fire(int64_t micros)
{
    m_hadTrigger = true;
    m_triggerMicros = micros;
    // From here on, times count from the trigger, and rounds older than the pre-trigger span are
    // dropped.
    m_originMicros = micros;
    m_originSet = true;
    m_state = State::Triggered;
    dropBefore(micros - m_preMicros);
}

void ScopeCapture::motionStarted(int64_t micros)
{
    if (m_state == State::Armed && m_settings.armOnMotion)
        fire(micros);
}

void ScopeCapture::addSample(int channel, int64_t micros, bool valid, uint32_t raw)
{
    if (!capturing() || channel < 0 || channel >= m_channels.size())
        return;
    if (channel != m_nextChannel) {
        // Out of turn (a round cut short): a first channel opens a new round, anything else waits for one.
        if (channel != 0)
            return;
        m_nextChannel = 0;
    }
    const int n = m_channels.size();
    if (channel == 0) {
        // A full ring ends a triggered capture at once and drops this sample. In the rolling and
        // armed states, the oldest round makes room instead.
        if (m_rows == m_capacity) {
            if (m_state == State::Triggered) {
                m_state = State::Complete;  // the bound ends a single capture early
                return;
            }
            dropFront();
        }
        // The vectors grow only far enough to cover the round about to be written: head 0, 3 rows
        // and 2 channels need 8 entries.
        const size_t needed = size_t((m_head + m_rows) % m_capacity + 1) * size_t(n);
        if (m_micros.size() < needed) {
            m_micros.resize(needed);
            m_value.resize(needed);
            m_valid.resize(needed);
        }
        ++m_rows;
    }
    const int row = m_rows - 1;
    const size_t at = size_t(slot(row, channel));
    // An invalid sample stores the channel's last held value, or 0 before any; m_valid tells the
    // two apart for the export.
    const double value = m_channels[channel].valueOf(raw);
    if (valid) {
        m_held[channel] = value;
        m_hasHeld[channel] = true;
    }
    m_micros[at] = micros;
    m_value[at] = m_hasHeld[channel] ? m_held[channel] : 0.0;
    m_valid[at] = valid ? 1 : 0;
    if (m_firstPlotted[channel] < 0 && m_hasHeld[channel])
        m_firstPlotted[channel] = row;
    m_nextChannel = (channel + 1) % n;
    ++m_samplesTaken;
    // The first sample becomes the time origin, and fire later moves it to the trigger.
    if (!m_originSet) {
        m_originMicros = micros;
        m_originSet = true;
    }

    switch (m_state) {
    case State::Armed:
        // A level or bit trigger checks only valid samples of the trigger channel. The first such
        // sample only seeds m_previous.
        if (!m_settings.armOnMotion && valid && channel == m_settings.trigger.channel) {
            if (m_hasPrevious && m_settings.trigger.fires(m_previous, value)) {
                fire(micros);
            } else {
                m_previous = value;
                m_hasPrevious = true;
            }
        }
        // While armed, only the pre-trigger span is kept.
        if (m_state == State::Armed)
            dropBefore(micros - m_preMicros);
        break;
    case State::Triggered:
        // Completion is judged on sample times, so the capture ends at the first sample at or past
        // the post-trigger span.
        if (micros - m_triggerMicros >= m_postMicros)
            m_state = State::Complete;
        break;
    default:
        break;
    }
}

QString ScopeCapture::csv() const
{
    QStringList header{QStringLiteral("time_ms")};
    for (const ScopeChannel &c : m_channels)
        header << c.columnName();
    QString out = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    // Only complete rounds are exported. The time column uses channel 0's time, and values are
    // rounded to integers.
    const int rows = completeRows();
    for (int r = 0; r < rows; ++r) {
        out += QString::number(time(r, 0), 'f', 3);
        for (int c = 0; c < m_channels.size(); ++c) {
            out += QLatin1Char(',');
            if (valid(r, c))
                out += QString::number(qint64(std::llround(value(r, c))));
        }
        out += QLatin1Char('\n');
    }
    return out;
}
