/*
 * Turns the frames the engine's thread offers into per-node records and signals in this object's
 * thread. offer filters each frame, copies it into a fixed ring under m_lock and sets up one
 * takeWaiting call per batch through m_takePosted. takeWaiting empties the ring into a local batch
 * and passes each frame to take, which updates m_nodes and the emergency history and emits the
 * signals.
 */
#include "protocol/busmonitor.h"

#include "base/tickcounter.h"
#include "protocol/sdoclient.h"

#include <QThread>

#include <algorithm>
#include <cstring>

namespace {
// Which frames the monitor takes: an 11-bit identifier of one of these
// ranges with exactly the length the protocol gives it.
bool wanted(uint32_t identifier, int length)
{
    if (identifier > 0x7FF)
        return false;
    // Splits the 11 bits: 0x705 gives function 0x700 and node 5.
    const uint32_t function = identifier & 0x780;
    const uint32_t node = identifier & 0x7F;
    if (node == 0)
        return false;
    return (function == 0x700 && length == 1) || (function == 0x080 && length == 8)
        || (function == 0x580 && length == 8);
}
} // namespace

BusMonitor::BusMonitor(QObject *parent)
    : QObject(parent)
{
    // Registered so that Emergency values can travel through queued signal connections.
    qRegisterMetaType<BusMonitor::Emergency>("BusMonitor::Emergency");
}

BusMonitor::~BusMonitor()
{
    // Unhooks the observer so the engine's thread stops calling into this object once it is gone.
    detach();
}

void BusMonitor::attach()
{
    SdoClient::setFrameObserver(&BusMonitor::observe, this);
    m_attached = true;
}

void BusMonitor::detach()
{
    if (m_attached)
        SdoClient::removeFrameObserver(this);
    m_attached = false;
}

void BusMonitor::observe(void *monitor, uint32_t identifier, int length, const uint8_t *data)
{
    // Static trampoline: the context passed at attach is this monitor.
    static_cast<BusMonitor *>(monitor)->offer(identifier, length, data);
}

void BusMonitor::offer(uint32_t identifier, int length, const uint8_t *data)
{
    if (!wanted(identifier, length))
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A full ring drops the new frame, not an old one, and counts it.
        if (m_count == kQueueCapacity) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // The slot after the last queued one: with head 510 and 3 queued, the frame goes into slot
        // 1.
        Queued &q = m_queue[(m_head + m_count) % kQueueCapacity];
        q.identifier = identifier;
        q.tick = TickCounter::now();
        q.length = uint8_t(length);
        std::memcpy(q.data, data, std::size_t(length));
        ++m_count;
    }
    // One call per batch: whatever is queued until it runs is taken with it.
    if (m_takePosted.exchange(true, std::memory_order_acq_rel))
        return;
    // A direct call when already in the monitor's thread, else a queued invocation into it.
    if (QThread::currentThread() == thread())
        takeWaiting();
    else
        QMetaObject::invokeMethod(this, &BusMonitor::takeWaiting, Qt::QueuedConnection);
}

void BusMonitor::takeWaiting()
{
    // Cleared first: a frame queued from here on posts the next call.
    m_takePosted.store(false, std::memory_order_release);
    // Copied out under the lock so the signals below run without holding it, and offer is never
    // blocked by slots.
    Queued batch[kQueueCapacity];
    int n = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (; n < m_count; ++n)
            batch[n] = m_queue[(m_head + n) % kQueueCapacity];
        m_head = (m_head + m_count) % kQueueCapacity;
        m_count = 0;
    }
    for (int i = 0; i < n; ++i)
        take(batch[i]);
}

BusMonitor::Node &BusMonitor::record(uint8_t number)
{
    // operator[] creates the node on its first frame, which is what lists it.
    Node &n = m_nodes[number];
    n.node = number;
    return n;
}

void BusMonitor::take(const Queued &frame)
{
    const uint8_t number = uint8_t(frame.identifier & 0x7F);
    Node &n = record(number);
    switch (frame.identifier & 0x780) {
    case 0x700: {
        const int state = frame.data[0];
        // A boot-up starts the node afresh: the period is measured between two heartbeats after it.
        if (state == StateBootUp) {
            n.bootUpSeen = true;
            n.periodMs = -1;
        } else if (n.state >= 0 && n.state != StateBootUp) {
            // The unsigned tick difference stays right across wraparound; heartbeats at ticks 1000
            // and 1100 give 100.
            n.periodMs = int(frame.tick - n.lastHeartbeatTick);
        }
        n.state = state;
        n.lastHeartbeatTick = frame.tick;
        break;
    }
    case 0x080: {
        Emergency e;
        e.tick = frame.tick;
        // The frame's wall time: now, less the ticks passed since it was queued, taken as
        // milliseconds.
        e.time = QDateTime::currentDateTime().addMSecs(-qint64(uint32_t(TickCounter::now() - frame.tick)));
        e.node = number;
        std::memcpy(e.data, frame.data, 8);
        n.emergencySeen = true;
        n.lastEmergency = e;
        m_emergencies.push_back(e);
        while (int(m_emergencies.size()) > kMaxEmergencies)
            m_emergencies.pop_front();
        emit nodeChanged(number);
        emit emergencyAdded(e);
        return;
    }
    case 0x580:
        emit nodeChanged(number);
        emit sdoAnswer(number, QByteArray(reinterpret_cast<const char *>(frame.data), 8));
        return;
    default:
        return;
    }
    // Reached only by the heartbeat case; the other cases return.
    emit nodeChanged(number);
}

const BusMonitor::Node *BusMonitor::node(uint8_t number) const
{
    const auto it = m_nodes.find(number);
    return it == m_nodes.end() ? nullptr : &it->second;
}

bool BusMonitor::isLost(uint8_t number, uint32_t now) const
{
    const Node *n = node(number);
    // With period 100 and the last heartbeat at 1000, the node counts as lost from tick 1301 on.
    return n && n->periodMs > 0 && uint32_t(now - n->lastHeartbeatTick) > 3u * uint32_t(n->periodMs);
}

int64_t BusMonitor::ticksUntilNextLoss(uint32_t now) const
{
    int64_t next = -1;
    for (const auto &kv : m_nodes) {
        const Node &n = kv.second;
        if (n.periodMs <= 0 || isLost(n.node, now))
            continue;
        // Plus one because isLost needs strictly more than three periods: period 100 with 250
        // passed gives 51.
        const int64_t left = int64_t(3u * uint32_t(n.periodMs)) - int64_t(uint32_t(now - n.lastHeartbeatTick)) + 1;
        if (next < 0 || left < next)
            next = left;
    }
    return next;
}

void BusMonitor::setIdentity(uint8_t number, IdentityField field, const Field &value)
{
    // An out-of-range field is ignored; a valid one lists the node if it was not listed yet.
    if (field < 0 || field >= FieldCount)
        return;
    record(number).identity[field] = value;
    emit nodeChanged(number);
}

void BusMonitor::clearEmergencies()
{
    // Clears only the history; each node's lastEmergency and emergencySeen stay.
    m_emergencies.clear();
}
