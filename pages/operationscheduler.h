#pragma once
// One scheduler run every sixth tick while the port is open: the status
// monitor's turn (or the scope's, while it runs), then every page's sequencer in the order of the page
// numbers (the one-key sequencer, page 7, among them), then the job code is
// consumed.

#include "pages/pagejobstate.h"

#include <array>
#include <functional>

class StatusMonitor;

class OperationScheduler {
public:
    using Sequencer = std::function<void(uint8_t node, int16_t jobCode)>;
    using NodeSource = std::function<int()>;

    static constexpr uint8_t kOneKeyPage = 7;
    static constexpr uint8_t kMaxPage = 15;  // job codes carry the page in one hexadecimal digit

    OperationScheduler(PageJobState &jobs, StatusMonitor &monitor, NodeSource nodeAddress);

    // Page 1..15; an empty slot is skipped.  A page's sequencer gets its job's
    // code when it owns the job and -1 otherwise, except the one-key
    // sequencer, which gets the raw job code whatever the owner.
    void setPageSequencer(uint8_t page, Sequencer sequencer);
    void setOneKeySequencer(Sequencer sequencer) { setPageSequencer(kOneKeyPage, std::move(sequencer)); }

    // Takes the status monitor's slot while it returns true (the scope while
    // it runs); `enabled` is false while a page job runs.
    using MonitorStandIn = std::function<bool(uint8_t node, bool enabled)>;
    void setMonitorStandIn(MonitorStandIn standIn) { m_standIn = std::move(standIn); }

    void run(bool autoRefresh);

    uint8_t currentNode() const { return m_currentNode; }
    void setCurrentNode(uint8_t node) { m_currentNode = node; }

private:
    PageJobState &m_jobs;
    StatusMonitor &m_monitor;
    NodeSource m_nodeAddress;
    std::array<Sequencer, kMaxPage> m_pages;
    MonitorStandIn m_standIn;
    uint8_t m_currentNode = 1;
};
