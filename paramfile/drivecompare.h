#pragma once
// A parameter file compared with the drive: the objects of the chosen one-key
// groups that the file holds are read from the drive into a table of the
// comparison's own, one transfer per eligible turn, and set beside the file's
// values.  The pages are never touched, so what they show stays as it was.

#include "paramfile/driveobjects.h"
#include "paramfile/paramxml.h"
#include "pages/pagejobstate.h"

#include <QCoreApplication>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

struct CompareRow {
    DriveObjects::DriveObject object;
    uint32_t fileValue = 0;
    enum class Drive : uint8_t { NotRead, Read };
    Drive drive = Drive::NotRead;
    uint32_t driveValue = 0;
    // Read, and the values differ within the object's width.
    bool differs() const;
    QString fileText() const;
    QString driveText() const;
};

class DriveComparison {
public:
    // The one-key page's job that starts a comparison.
    enum : int16_t { JobCode = 0x7004 };
    enum class State { Idle, Running, Done, Failed };

    explicit DriveComparison(PageJobState &jobs);

    // The rows of the next run: every object of the groups (bit g - 1 for
    // one-key group g) and the operating mode, in the one-key run's order,
    // that `fileValues` holds (a later entry for an object wins).
    void prepare(const QVector<ParamEntry> &fileValues, uint8_t groups);
    // One scheduler run; `jobCode` is the raw pending job code.
    void runCompareSequencer(uint8_t node, int16_t jobCode);
    // The port went away: the run ends as failed, without a box.
    void dropRun();

    State state() const { return m_state; }
    bool isRunning() const { return m_state == State::Running; }
    const QVector<CompareRow> &rows() const { return m_rows; }
    // The node the last run read from.
    int node() const { return m_node; }
    int rowsRead() const { return m_next; }
    int differences() const;
    // The run ended (Done or Failed); called from the scheduler run that ended it.
    std::function<void()> onFinished;

private:
    void finish(State state);

    PageJobState &m_jobs;
    QVector<CompareRow> m_rows;
    State m_state = State::Idle;
    int m_next = 0;         // the row whose request is placed, or is placed next
    bool m_sent = false;    // its request is placed and its answer awaited
    int m_node = 0;
};
