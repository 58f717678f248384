#pragma once
// The bus tab's transfers, one per eligible turn like every page's: the scan
// (a sweep of 0x1000:0 over nodes 1 to 127, answers gathered for 200 ms
// after its last frame, then each found node's identity), the NMT commands
// and the error history (0x1003) of one node.  What it learns goes to the bus
// monitor and out through signals; failures are reported in a box.

#include "pages/pagejobstate.h"
#include "protocol/busmonitor.h"

#include <QObject>
#include <QVector>
#include <cstdint>
#include <set>

class BusSequencer : public QObject {
    Q_OBJECT
public:
    static constexpr uint8_t kPage = 8;
    // Job codes (the page in the top digit).  A node travels in the low 7 bits.
    enum : uint16_t {
        Scan = 0x8001,
        ReadErrors = 0x8100,   // | node
        ClearErrors = 0x8200,  // | node
        Nmt = 0x8800,          // | command index << 8 | node (0: all)
    };
    // The five NMT commands in the order of the tab's buttons.
    static constexpr int kNmtCommands = 5;
    static const uint8_t kNmtCommand[kNmtCommands];  // start, stop, pre-operational, reset node, reset communication
    static constexpr uint32_t kGatherTicks = 200;

    BusSequencer(PageJobState &jobs, BusMonitor &monitor);

    static uint16_t nmtJob(int commandIndex, uint8_t node) { return uint16_t(Nmt | (commandIndex << 8) | (node & 0x7F)); }

    void runSequencer(int16_t jobCode);
    // An NMT job without taking the page job: sent on the next free turn (after this page's own job).
    void queueNmt(uint16_t job);
    // The link closed: whatever ran is dropped.
    void drop();
    bool busy() const { return m_step != Step::Idle; }
    bool scanning() const { return m_step == Step::Sweep || m_step == Step::Gather || m_step == Step::Identity; }
    // The nodes the last scan's sweep found, in order.
    const QVector<uint8_t> &found() const { return m_found; }

signals:
    void scanFinished(int nodesFound);
    // 0x1003:1 to n of a node, newest first (empty: no entries).
    void errorHistoryRead(uint8_t node, const QVector<uint32_t> &entries);
    void nmtSent(uint8_t command, uint8_t node);

private:
    enum class Step { Idle, Sweep, Gather, Identity, ErrorCount, ErrorEntry, ClearErrors, Nmt };
    void start(uint16_t code);
    void identityStep();
    void errorStep();
    void finish();
    void fail(const QString &text);
    void onSdoAnswer(uint8_t node, const QByteArray &data);

    PageJobState &m_jobs;
    BusMonitor &m_monitor;
    Step m_step = Step::Idle;
    bool m_sent = false;       // the step's request is placed: its result is read on the next turn
    uint8_t m_node = 0;        // of the error history or NMT command
    uint8_t m_nmtCommand = 0;
    uint16_t m_queuedNmt = 0;  // an NMT job that came while another ran
    bool m_nmtHoldsBusy = false;  // the NMT command set pageJobBusy and clears it
    bool m_collecting = false; // the sweep's answers are gathered
    std::set<uint8_t> m_answered;
    QVector<uint8_t> m_found;
    int m_foundIndex = 0;
    int m_field = 0;
    int m_errorCount = 0;
    QVector<uint32_t> m_errors;
};
