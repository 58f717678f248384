/*
 * Runs the bus page's jobs one step per scheduler turn. A scan sweeps a read of 0x1000:0 over
 * nodes 1 to 127, gathers who answered, then reads each found node's identity objects. Other jobs
 * read or clear a node's error history at 0x1003, or send one NMT command. start decodes the job
 * code into m_step. runSequencer then sends one request on an eligible turn and reads its result
 * on the next, with m_sent telling the two apart. pageJobBusy is set while a job runs and released
 * by finish or drop; an NMT command asked for mid-job waits in m_queuedNmt until finish.
 */
#include "pages/bussequencer.h"

#include "base/tickcounter.h"
#include "protocol/framecodec.h"
#include "protocol/sdoclient.h"
#include "widgets/messageboxes.h"

// Indexed by the command index carried in bits 8..10 of an NMT job code.
const uint8_t BusSequencer::kNmtCommand[kNmtCommands] = {SdoClient::NmtStart, SdoClient::NmtStop,
                                                         SdoClient::NmtPreOperational, SdoClient::NmtResetNode,
                                                         SdoClient::NmtResetCommunication};

namespace {
// The identity objects in the order of the tab's columns.
struct IdentityObject {
    uint16_t index;
    uint8_t subIndex;
};
// Entry f is read for every found node and stored as IdentityField(f), so this order must match
// the monitor's fields.
const IdentityObject kIdentity[BusMonitor::FieldCount] = {
    {0x1018, 1}, {0x1018, 2}, {0x1018, 3}, {0x1018, 4}, {0x1008, 0}, {0x1009, 0}, {0x100A, 0}};

// Example: bytes 10 32 54 give 0x543210. Bytes past the fourth are ignored, and an empty array
// gives 0.
uint32_t little(const QByteArray &bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes.size() && i < 4; ++i)
        v |= uint32_t(uint8_t(bytes[i])) << (8 * i);
    return v;
}
} // namespace

BusSequencer::BusSequencer(PageJobState &jobs, BusMonitor &monitor)
    : m_jobs(jobs)
    , m_monitor(monitor)
{
    connect(&m_monitor, &BusMonitor::sdoAnswer, this, &BusSequencer::onSdoAnswer);
}

void BusSequencer::onSdoAnswer(uint8_t node, const QByteArray &data)
{
    // Any answer naming 0x1000:0 (an abort too) shows a node is there.
    if (m_collecting && uint8_t(data[1]) == 0x00 && uint8_t(data[2]) == 0x10 && uint8_t(data[3]) == 0)
        m_answered.insert(node);
}

void BusSequencer::start(uint16_t code)
{
    // A command while the scan or a history read runs waits for its end.
    if (m_step != Step::Idle && (code & 0xF800) == Nmt) {
        // A single slot: a later command replaces one still waiting.
        m_queuedNmt = code;
        return;
    }
    m_sent = false;
    if (code == Scan) {
        m_step = Step::Sweep;
        m_found.clear();
        m_answered.clear();
        m_jobs.pageJobBusy = 1;
    } else if ((code & 0xFF80) == ReadErrors || (code & 0xFF80) == ClearErrors) {
        // Error jobs carry the node in bits 0..6 and their kind in the bits kept by 0xFF80.
        m_node = uint8_t(code & 0x7F);
        m_step = (code & 0xFF80) == ReadErrors ? Step::ErrorCount : Step::ClearErrors;
        m_errors.clear();
        m_jobs.pageJobBusy = 1;
    } else if ((code & 0xF800) == Nmt && ((code >> 8) & 0x07) < kNmtCommands) {
        m_node = uint8_t(code & 0x7F);
        m_nmtCommand = kNmtCommand[(code >> 8) & 0x07];
        m_step = Step::Nmt;
        // Its turn, and the one after in which it is seen sent, keep the
        // tick loop awake - unless another page's job (running or asked for)
        // does, and owns the flag.
        m_nmtHoldsBusy = !m_jobs.pageJobBusy && !(m_jobs.pageJobCode && m_jobs.pageJobOwner != kPage);
        m_jobs.pageJobBusy = 1;
    }
}

void BusSequencer::queueNmt(uint16_t job)
{
    start(job);
}

void BusSequencer::runSequencer(int16_t jobCode)
{
    const uint16_t code = uint16_t(jobCode);
    // Only codes whose top nibble is 8 are this page's jobs; -1 means no job this turn.
    if (jobCode != -1 && (code & 0xF000) == 0x8000)
        start(code);
    if (m_step == Step::Idle || !turnIsEligible())
        return;
    switch (m_step) {
    case Step::Sweep:
        m_collecting = true;
        SdoClient::requestSweep(1, 127, 0x1000, 0);
        m_step = Step::Gather;
        break;
    case Step::Gather:
        // The last frame of the sweep is out; its answers come within 200 ms.
        if (!TickCounter::elapsed(lastTxTick(), kGatherTicks))
            break;
        m_collecting = false;
        // The found list follows m_answered's iteration order, and the identity reads walk it in
        // that order.
        for (uint8_t node : m_answered)
            m_found.append(node);
        m_foundIndex = 0;
        m_field = 0;
        m_step = Step::Identity;
        identityStep();
        break;
    case Step::Identity:
        identityStep();
        break;
    case Step::ErrorCount:
    case Step::ErrorEntry:
    case Step::ClearErrors:
        errorStep();
        break;
    case Step::Nmt:
        if (!m_sent) {
            m_sent = true;
            // The first turn sends the command and the next turn reads its result. pageJobBusy is
            // released only if this command set it, and nmtSent is emitted only on a confirmed
            // result.
            SdoClient::requestNmt(m_nmtCommand, m_node);
            break;
        }
        m_step = Step::Idle;
        if (m_nmtHoldsBusy)
            m_jobs.pageJobBusy = 0;
        if (SdoClient::resultStatus() == uint8_t(SdoStatus::Confirmed))
            emit nmtSent(m_nmtCommand, m_node);
        break;
    case Step::Idle:
        break;
    }
}

// Each identity object of each found node, one per turn; an abort shows as
// refused, silence leaves the field unknown.
void BusSequencer::identityStep()
{
    if (m_sent) {
        m_sent = false;
        BusMonitor::Field field;
        // A status that is neither Confirmed nor Aborted leaves the default field, which the page
        // shows as unknown.
        const uint8_t status = SdoClient::resultStatus();
        if (status == uint8_t(SdoStatus::Confirmed)) {
            field.state = BusMonitor::Field::State::Known;
            field.bytes = SdoClient::resultBytes();
            field.value = little(field.bytes);
        } else if (status == uint8_t(SdoStatus::Aborted)) {
            field.state = BusMonitor::Field::State::Refused;
        }
        m_monitor.setIdentity(m_found[m_foundIndex], BusMonitor::IdentityField(m_field), field);
        if (++m_field == BusMonitor::FieldCount) {
            m_field = 0;
            ++m_foundIndex;
        }
    }
    // With no nodes found this finishes on the first call and reports 0. N nodes take N ×
    // FieldCount reads, each stored on the turn after its request.
    if (m_foundIndex >= m_found.size()) {
        finish();
        emit scanFinished(m_found.size());
        return;
    }
    m_sent = true;
    const IdentityObject &o = kIdentity[m_field];
    SdoClient::requestReadBytes(m_found[m_foundIndex], o.index, o.subIndex);
}

void BusSequencer::errorStep()
{
    if (!m_sent) {
        m_sent = true;
        if (m_step == Step::ClearErrors)
            SdoClient::requestWrite8(m_node, 0x1003, 0, 0);
        else
            SdoClient::requestReadBytes(m_node, 0x1003, uint8_t(m_step == Step::ErrorCount ? 0 : m_errors.size() + 1));
        return;
    }
    m_sent = false;
    // Any unconfirmed answer ends the job with a box naming the action. Nothing is emitted, so the
    // page's list keeps its old contents.
    if (SdoClient::resultStatus() != uint8_t(SdoStatus::Confirmed)) {
        fail(m_step == Step::ClearErrors ? tr("错误历史，清除错误") : tr("错误历史，读错误"));
        return;
    }
    SdoClient::clearResultStatus();
    switch (m_step) {
    case Step::ClearErrors:
        m_step = Step::ErrorCount;  // read again: the list shows what the node now holds
        errorStep();
        return;
    case Step::ErrorCount:
        // Only the low byte counts. Example: a count of 3 reads subindexes 1 to 3 and then emits
        // three entries; a count of 0 ends right here with an empty list, which the page shows as
        // "无错误记录".
        m_errorCount = int(little(SdoClient::resultBytes()) & 0xFF);
        break;
    default:
        m_errors.append(little(SdoClient::resultBytes()));
        break;
    }
    if (m_errors.size() >= m_errorCount) {
        finish();
        emit errorHistoryRead(m_node, m_errors);
        return;
    }
    m_step = Step::ErrorEntry;
    // The next request goes out on this same turn, right after its predecessor's answer was taken.
    errorStep();
}

void BusSequencer::finish()
{
    m_step = Step::Idle;
    m_sent = false;
    m_collecting = false;
    m_jobs.pageJobBusy = 0;
    if (m_queuedNmt) {
        // start sees m_step already Idle, so it starts the command instead of queueing it again;
        // the slot is emptied afterwards.
        start(m_queuedNmt);
        m_queuedNmt = 0;
    }
}

void BusSequencer::fail(const QString &text)
{
    finish();
    MessageBoxes::post(MessageBoxes::Kind::Information, tr("错误提示"), text);
}

void BusSequencer::drop()
{
    // An NMT step that found pageJobBusy owned by another job leaves it set; every other active
    // step set the flag itself and releases it here. Any queued command is discarded.
    if (m_step != Step::Idle && (m_step != Step::Nmt || m_nmtHoldsBusy))
        m_jobs.pageJobBusy = 0;
    m_step = Step::Idle;
    m_sent = false;
    m_collecting = false;
    m_queuedNmt = 0;
}
