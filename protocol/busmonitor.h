#pragma once
// What the bus says about its nodes, gathered in the GUI thread.
//
// Every received frame still goes to the data window and SDO answers to the
// engine; besides, the engine's thread offers each complete frame here
// (SdoClient::setFrameObserver).  Heartbeats and boot-ups (COB-ID 0x700 +
// node, one byte), emergencies (0x80 + node, eight bytes) and SDO answers
// (0x580 + node, eight bytes) are queued, a bounded queue under a lock, and
// taken in the GUI thread: at once when the engine runs in that thread (the
// tests), else through one queued call per batch.  A frame of any other
// length is none of these and is left to the data window.  Only 11-bit
// identifiers count.
//
// A node is listed as soon as any of its frames is seen.  The emergency
// history keeps the last kMaxEmergencies.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

class BusMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEmergencies = 1000;
    static constexpr int kQueueCapacity = 512;
    // Heartbeat states (CiA 301); any other byte is shown as unknown.
    enum : int { StateBootUp = 0x00, StateStopped = 0x04, StateOperational = 0x05, StatePreOperational = 0x7F };

    struct Emergency {
        uint32_t tick = 0;
        QDateTime time;
        uint8_t node = 0;
        uint8_t data[8] = {};
        uint16_t code() const { return uint16_t(data[0] | (data[1] << 8)); }
        uint8_t errorRegister() const { return data[2]; }
    };
    // An object of the node's identity as the scan read it.
    struct Field {
        enum class State : uint8_t { Unknown, Known, Refused };
        State state = State::Unknown;
        uint32_t value = 0;   // 0x1018:1 to 4
        QByteArray bytes;     // the strings
    };
    enum IdentityField { Vendor, Product, Revision, Serial, Name, Hardware, Software, FieldCount };
    struct Node {
        uint8_t node = 0;
        int state = -1;                // byte of the last heartbeat or boot-up, -1 none yet
        uint32_t lastHeartbeatTick = 0;
        int periodMs = -1;             // between the last two heartbeats, -1 not measured yet
        bool bootUpSeen = false;
        bool emergencySeen = false;
        Emergency lastEmergency;
        Field identity[FieldCount];
    };

    explicit BusMonitor(QObject *parent = nullptr);
    ~BusMonitor() override;

    // From then on the engine's thread offers every received frame here.
    void attach();
    void detach();

    const std::map<uint8_t, Node> &nodes() const { return m_nodes; }
    const Node *node(uint8_t number) const;
    const std::deque<Emergency> &emergencies() const { return m_emergencies; }
    // No heartbeat for three measured periods.
    bool isLost(uint8_t number, uint32_t now) const;
    // Ticks from `now` until the first listed node would be marked lost, -1 when none can be.
    int64_t ticksUntilNextLoss(uint32_t now) const;
    void setIdentity(uint8_t number, IdentityField field, const Field &value);
    void clearEmergencies();
    // Frames dropped because the queue was full (nobody took them in time).
    uint32_t droppedFrames() const { return m_dropped.load(std::memory_order_relaxed); }

    // Engine's thread (or any): one received frame, as SdoClient's frame observer passes it.
    void offer(uint32_t identifier, int length, const uint8_t *data);

public slots:
    // GUI thread: takes every queued frame.
    void takeWaiting();

signals:
    void nodeChanged(uint8_t node);
    void emergencyAdded(const BusMonitor::Emergency &emergency);
    // An SDO answer of a node (eight data bytes), for whoever waits for one (the scan).
    void sdoAnswer(uint8_t node, const QByteArray &data);

private:
    struct Queued {
        uint32_t identifier;
        uint32_t tick;
        uint8_t length;
        uint8_t data[8];
    };
    static void observe(void *monitor, uint32_t identifier, int length, const uint8_t *data);
    void take(const Queued &frame);
    Node &record(uint8_t number);

    std::mutex m_lock;
    Queued m_queue[kQueueCapacity];
    int m_head = 0;   // under m_lock
    int m_count = 0;  // under m_lock
    std::atomic<bool> m_takePosted{false};
    std::atomic<uint32_t> m_dropped{0};
    bool m_attached = false;

    std::map<uint8_t, Node> m_nodes;
    std::deque<Emergency> m_emergencies;
};
