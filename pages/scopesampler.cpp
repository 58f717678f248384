/*
 * Runs the scope's read rotation. start() arms it with a channel list. Each eligible
 * runScopeSampler() turn first takes the answer to the request placed on the previous turn, passes
 * it to the sink as a sample and moves to the next channel, then places the read for that channel.
 * stop() only clears the flags, so a later start() begins again at channel 0 with the counters
 * zeroed.
 */
#include "pages/scopesampler.h"

#include "base/tickcounter.h"
#include "pages/pagejobstate.h"
#include "protocol/sdoclient.h"

void ScopeSampler::start(const QVector<ScopeChannel> &channels)
{
    m_channels = channels;
    // An empty list leaves it stopped, so no turn ever indexes an empty m_channels.
    m_running = !channels.isEmpty();
    m_waiting = false;
    m_channel = 0;
    m_unanswered = 0;
    m_lastUnanswered = -1;
}

void ScopeSampler::stop()
{
    // A request still on its way is left to end by itself; nobody reads it.
    m_running = false;
    m_waiting = false;
}

void ScopeSampler::takeAnswer()
{
    m_waiting = false;
    const ScopeChannel &c = m_channels[m_channel];
    // An answer counts only if it is confirmed and for this channel's object; any other result
    // gives an invalid sample stamped with the present time.
    const bool answered = SdoClient::resultStatus() == uint8_t(SdoStatus::Confirmed)
                          && SdoClient::resultIndex() == c.index && SdoClient::resultSubIndex() == c.subIndex;
    uint32_t raw = 0;
    int64_t micros = TickCounter::nowMicros();
    if (answered) {
        SdoClient::clearResultStatus();
        switch (SdoClient::resultBitWidth()) {
        case 8: raw = SdoClient::resultValue8(); break;
        case 16: raw = SdoClient::resultValue16(); break;
        default: raw = SdoClient::resultValue32(); break;
        }
        micros = SdoClient::resultMicros();
    } else {
        ++m_unanswered;
        m_lastUnanswered = m_channel;
    }
    if (m_sink)
        m_sink(m_channel, micros, answered, raw);
    // With three channels, channel 2 wraps to 0.
    m_channel = (m_channel + 1) % m_channels.size();
}

void ScopeSampler::runScopeSampler(uint8_t node, bool enabled)
{
    if (!m_running || !turnIsEligible())
        return;
    if (m_waiting)
        takeAnswer();
    if (!enabled)
        return;
    const ScopeChannel &c = m_channels[m_channel];
    SdoClient::requestRead(node, c.index, c.subIndex);
    m_waiting = true;
}
