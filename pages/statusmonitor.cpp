/*
 * Drives the status polling as a phase counter. Phases 0 to 7 place the read of kObjects[phase],
 * 100 to 107 take that object's answer, and 8 to 14 are pause steps, each stamping the time.
 * showAnswer routes each answer, by the index it carries, to the display's matching method at that
 * object's width.
 */
#include "pages/statusmonitor.h"

#include "base/tickcounter.h"
#include "pages/pagejobstate.h"
#include "protocol/framecodec.h"
#include "protocol/linkpace.h"
#include "protocol/sdoclient.h"

const uint16_t StatusMonitor::kObjects[kObjectCount] = {0x603F, 0x6061, 0x6064, 0x60FD,
                                                        0x606C, 0x6041, 0x2003, 0x2004};

namespace {
constexpr uint8_t kAnswerPhase = 100;
constexpr uint8_t kFirstPause = 8;
constexpr uint8_t kLastPause = 14;
constexpr uint32_t kPauseTicks = 50;
} // namespace

StatusMonitor::StatusMonitor(StatusDisplay &display)
    : m_display(display)
{
}

void StatusMonitor::runStatusMonitor(uint8_t node, bool enabled)
{
    if (!turnIsEligible() || !enabled)
        return;
    // On the answer pace the link is free as soon as a transfer ends, but a
    // pause still lasts its 50 ticks: it is the monitor's own and holds back
    // only the monitor.
    if (m_pauseHolds && LinkPace::onAnswer() && !TickCounter::elapsed(m_pauseStamp, kPauseTicks))
        return;
    m_pauseHolds = false;
    if (m_phase < kObjectCount) {
        SdoClient::requestRead(node, kObjects[m_phase], 0);
        // For example, phase 2 requests 0x6064 and becomes 102. Its answer turn then sets 102 - 99
        // = 3, the next request. After the answer to phase 7 the counter lands on 8, the first
        // pause.
        m_phase = uint8_t(m_phase + kAnswerPhase);
    } else if (m_phase >= kAnswerPhase && m_phase < kAnswerPhase + kObjectCount) {
        // Without an answer nothing is shown, and the rotation moves on anyway.
        if (SdoClient::resultStatus() != 0) {
            SdoClient::clearResultStatus();
            showAnswer();
        }
        m_phase = uint8_t(m_phase - (kAnswerPhase - 1));
    } else if (m_phase >= kFirstPause && m_phase <= kLastPause) {
        // On the 50-tick pace the pauses hold back the pages too: they wait on the same stamp.
        setLastTxTick(TickCounter::now());
        m_pauseStamp = TickCounter::now();
        m_pauseHolds = true;
        // Seven pause steps, 8 to 14, then the cycle starts again at 0.
        m_phase = m_phase == kLastPause ? 0 : uint8_t(m_phase + 1);
    } else {
        // Any other value restarts the rotation at 0.
        m_phase = 0;
    }
}

void StatusMonitor::showAnswer()
{
    const uint16_t index = SdoClient::resultIndex();
    // The index comes from the answer itself, not from the phase.
    switch (index) {
    case 0x603F: {
        const uint16_t v = SdoClient::resultValue16();
        m_display.showStatusValue(index, v);
        m_display.showAlarmIndicator(v);
        break;
    }
    case 0x6041: {
        const uint16_t v = SdoClient::resultValue16();
        m_display.showStatusValue(index, v);
        m_display.showDriveStatusBits(v);
        break;
    }
    case 0x6061:
        m_display.showStatusValue(index, SdoClient::resultValue8());
        break;
    case 0x6064:
    case 0x606C:
    case 0x60FD:
        m_display.showStatusValue(index, SdoClient::resultValue32());
        break;
    case 0x2003:
        m_display.showInputTerminals(SdoClient::resultValue16());
        break;
    case 0x2004:
        m_display.showOutputTerminals(SdoClient::resultValue16());
        break;
    default:
        break;
    }
}

int32_t StatusMonitor::ticksToPauseEnd() const
{
    if (!m_pauseHolds || !LinkPace::onAnswer())
        return 0;
    const uint32_t passed = TickCounter::now() - m_pauseStamp;
    // 30 ticks after the stamp this returns 20; from 50 ticks on it returns 0.
    return passed >= kPauseTicks ? 0 : int32_t(kPauseTicks - passed);
}
