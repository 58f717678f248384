#pragma once
// Page 8, "总线" ("Bus"): every node the bus shows, with its NMT state from
// its heartbeat, the heartbeat's measured period (and "lost" after three
// periods without one), its identity and its last emergency in words; the
// scan, the five NMT commands, the error history of a node and the history of
// emergencies.  Nodes seen passively are listed at once; the table is
// redrawn at most every 100 ms, however busy the bus.

#include "pages/bussequencer.h"
#include "pages/page.h"
#include "pages/pagejobstate.h"
#include "protocol/busmonitor.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>

class QTreeWidgetItem;
class QWidget;
namespace Ui { class BusPageForm; }

class BusPage : public QObject, public Page {
    Q_OBJECT
public:
    enum Column { ColNode, ColState, ColHeartbeat, ColVendor, ColProduct, ColRevision, ColSerial, ColName,
                  ColHardware, ColSoftware, ColEmergency, ColumnCount };
    static constexpr uint32_t kRefreshTicks = 100;

    BusPage(QWidget *tab, PageJobState &jobs);
    ~BusPage() override;

    uint8_t pageNumber() const override { return BusSequencer::kPage; }
    void setPortOpen(bool open) override;
    void retranslate() override;
    void runSequencer(uint8_t node, int16_t jobCode) override;

    BusMonitor &monitor() { return m_monitor; }
    // A job of this page was asked for and has not ended yet.
    bool working() const { return (m_jobs.pageJobOwner == pageNumber() && m_jobs.pageJobCode != 0) || m_sequencer.busy(); }
    BusSequencer &sequencer() { return m_sequencer; }
    // The buttons' actions, as a click does them (headless runs and tests).
    // False when the scan is refused: a page job or a one-key run is in progress.
    bool startScan();
    // Command 0..4 in the order of the buttons, to `node` (0: all nodes); no
    // question asked.  While a job runs the command takes its next free turn.
    void sendNmt(int commandIndex, uint8_t node);
    // The node the NMT commands and the error history are for: the row
    // selected, else the node the scheduler talks to.
    uint8_t selectedNode() const;
    // The table as it stands now, without waiting for the next redraw.
    void refreshNow();
    QTreeWidgetItem *nodeItem(uint8_t node) const;

    // The texts of the table's cells.
    static QString stateText(int state);

signals:
    // "Use this node" or a double-click: the window's node number becomes this one.
    void useNodeRequested(int node);

private:
    void connectButtons();
    // A page job, a one-key run or a job of this page is in progress: a box says so.
    bool refusedWhileBusy();
    void onNmtClicked(int commandIndex);
    void markDirty();
    void refresh();
    void showNode(const BusMonitor::Node &node, uint32_t now);
    void showEmergencies();
    void showErrorHistory(uint8_t node, const QVector<uint32_t> &entries);
    QString fieldText(const BusMonitor::Field &field, bool text) const;

    std::unique_ptr<Ui::BusPageForm> m_form;
    QWidget *m_widget = nullptr;  // the form, owned by the tab
    PageJobState &m_jobs;
    BusMonitor m_monitor;
    BusSequencer m_sequencer;
    std::map<uint8_t, QTreeWidgetItem *> m_items;
    uint8_t m_schedulerNode = 1;
    bool m_portOpen = false;

    bool m_dirty = false;
    bool m_refreshedOnce = false;
    uint32_t m_lastRefresh = 0;
    bool m_lossDue = false;          // a node can be marked lost at m_lossTick
    uint32_t m_lossTick = 0;
    QTimer m_refreshTimer;           // the redraw when the tick loop sleeps
    uint64_t m_emergenciesAdded = 0; // since start-up
    uint64_t m_emergenciesShown = 0;
};
