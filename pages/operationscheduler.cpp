/*
 * Runs one scheduler pass. It reads the node from m_nodeAddress and gives the status monitor, or
 * m_standIn, its turn. It then calls each registered page sequencer with its job code and consumes
 * the job code. Finally it clears the job marks once a requested whole-page job has finished.
 */
#include "pages/operationscheduler.h"

#include "pages/statusmonitor.h"

OperationScheduler::OperationScheduler(PageJobState &jobs, StatusMonitor &monitor, NodeSource nodeAddress)
    : m_jobs(jobs)
    , m_monitor(monitor)
    , m_nodeAddress(std::move(nodeAddress))
{
}

void OperationScheduler::setPageSequencer(uint8_t page, Sequencer sequencer)
{
    // Page 0 and pages above 15 are ignored, so a sequencer is stored only in slots 0..14.
    if (page >= 1 && page <= m_pages.size())
        m_pages[page - 1] = std::move(sequencer);
}

void OperationScheduler::run(bool autoRefresh)
{
    const uint16_t codeAtStart = m_jobs.pageJobCode;
    m_currentNode = uint8_t(m_nodeAddress());
    // While a page job is busy, m_standIn is called with enabled false and the monitor runs
    // without auto refresh. When m_standIn returns true, the monitor gets no turn at all.
    if (!(m_standIn && m_standIn(m_currentNode, !m_jobs.pageJobBusy)))
        m_monitor.runStatusMonitor(m_currentNode, m_jobs.pageJobBusy ? false : autoRefresh);
    for (uint8_t page = 1; page <= m_pages.size(); ++page) {
        if (m_pages[page - 1])
            m_pages[page - 1](m_currentNode,
                              page == kOneKeyPage ? int16_t(m_jobs.pageJobCode) : m_jobs.codeFor(page));
    }
    // A sequencer that asked for a new job during this run keeps it for the next one.
    if (m_jobs.pageJobCode == codeAtStart)
        m_jobs.pageJobCode = 0;
    // Both marks must be set: a failed job has already cleared them, and a job still running has
    // only the request mark.
    if (m_jobs.pageJobRequestMark == PageJobState::Marked && m_jobs.pageJobDoneMark == PageJobState::Marked)
        m_jobs.clearPageJobMarks();
}
