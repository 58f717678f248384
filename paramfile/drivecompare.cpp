/*
 * Compares a parameter file with a drive. prepare() builds the rows from the file's entries in the
 * one-key run's group order, and runCompareSequencer() is then called once per scheduler turn,
 * reading at most one row's object over SDO per eligible turn. m_next and m_sent carry a run from
 * one turn to the next: a request placed in one turn is checked in a later turn, its value stored,
 * and the next row's request placed in that same turn. finish() ends every run, clears the page's
 * busy flag and calls onFinished.
 */
#include "paramfile/drivecompare.h"

#include "protocol/sdoclient.h"
#include "widgets/messageboxes.h"

#include <QHash>

namespace {

// The one-key run's order: basic parameters, the operating mode, then groups 2 to 5.
const int kGroupOrder[6] = {1, DriveObjects::kModeGroup, 2, 3, 4, 5};

// Keeps the low `bits` bits, e.g. bits 8 turns 0x1FF into 0xFF; 32 is handled apart because
// shifting a 32-bit value by 32 is undefined.
uint32_t masked(uint32_t value, int bits) { return bits >= 32 ? value : value & ((uint32_t(1) << bits) - 1); }

} // namespace

bool CompareRow::differs() const
{
    // A row not read never counts as different, and only the object's width is compared: an 8-bit
    // object with 0xFFFFFFFF in the file and 0xFF from the drive is equal.
    return drive == Drive::Read && masked(fileValue, object.bits()) != masked(driveValue, object.bits());
}

QString CompareRow::fileText() const { return object.valueText(fileValue); }

QString CompareRow::driveText() const
{
    return drive == Drive::Read ? object.valueText(driveValue) : QStringLiteral("—");
}

DriveComparison::DriveComparison(PageJobState &jobs)
    : m_jobs(jobs)
{
}

void DriveComparison::prepare(const QVector<ParamEntry> &fileValues, uint8_t groups)
{
    // Keyed by index << 8 | subindex, e.g. 0x6099 sub 2 gives 0x609902; insert replaces, so a
    // later file entry for the same object wins.
    QHash<uint32_t, uint32_t> values;
    for (const ParamEntry &e : fileValues)
        values.insert((uint32_t(e.index) << 8) | e.subIndex, e.value);
    m_rows.clear();
    for (int group : kGroupOrder) {
        // Group g is bit g - 1 of `groups`: 0x05 selects groups 1 and 3. The operating mode group
        // is never skipped.
        if (group != DriveObjects::kModeGroup && !(groups & (1u << (group - 1))))
            continue;
        for (const DriveObjects::DriveObject &o : DriveObjects::ofGroup(group)) {
            const auto it = values.constFind((uint32_t(o.index) << 8) | o.subIndex);
            if (it == values.constEnd())
                continue;
            CompareRow row;
            row.object = o;
            row.fileValue = it.value();
            m_rows.append(row);
        }
    }
    // A new row set drops whatever run state the last rows had.
    m_state = State::Idle;
    m_next = 0;
    m_sent = false;
}

int DriveComparison::differences() const
{
    int n = 0;
    for (const CompareRow &r : m_rows)
        n += r.differs();
    return n;
}

void DriveComparison::runCompareSequencer(uint8_t node, int16_t jobCode)
{
    // Only the start code resets the rows and begins a run; any other code just continues a run
    // already going.
    if (jobCode == JobCode) {
        for (CompareRow &r : m_rows)
            r.drive = CompareRow::Drive::NotRead;
        m_state = State::Running;
        m_node = node;
        m_next = 0;
        m_sent = false;
        m_jobs.pageJobBusy = 1;
    }
    if (m_state != State::Running || !turnIsEligible())
        return;
    if (m_sent) {
        CompareRow &row = m_rows[m_next];
        // An abort ends like a missing answer (the engine tries again, then reports none);
        // an answer for another object says nothing of this one.
        const bool answered = SdoClient::resultStatus() == uint8_t(SdoStatus::Confirmed)
            && SdoClient::resultIndex() == row.object.index && SdoClient::resultSubIndex() == row.object.subIndex;
        // A failed read ends the whole run; rows from m_next on stay NotRead, and rowsRead() tells
        // how many were read.
        if (!answered) {
            finish(State::Failed);
            MessageBoxes::post(MessageBoxes::Kind::Information, QStringLiteral("错误提示"),
                               QStringLiteral("与驱动器比较，读错误"));
            return;
        }
        SdoClient::clearResultStatus();
        row.drive = CompareRow::Drive::Read;
        // The width the answer reports chooses which result to take; any width other than 8 or 16
        // takes the 32-bit value.
        switch (SdoClient::resultBitWidth()) {
        case 8: row.driveValue = SdoClient::resultValue8(); break;
        case 16: row.driveValue = SdoClient::resultValue16(); break;
        default: row.driveValue = SdoClient::resultValue32(); break;
        }
        m_sent = false;
        ++m_next;
    }
    // Also reached in the first eligible turn when prepare() found no rows, so an empty run ends
    // Done without any request.
    if (m_next >= m_rows.size()) {
        finish(State::Done);
        return;
    }
    // The next object's request in the same turn: one request per turn.
    const CompareRow &row = m_rows[m_next];
    SdoClient::requestRead(node, row.object.index, row.object.subIndex);
    m_sent = true;
}

void DriveComparison::finish(State state)
{
    m_state = state;
    m_sent = false;
    // Cleared on success and failure alike, undoing the flag set when the run started.
    m_jobs.pageJobBusy = 0;
    if (onFinished)
        onFinished();
}

void DriveComparison::dropRun()
{
    // A run already Done, Failed or Idle keeps its state and onFinished is not called again.
    if (m_state == State::Running)
        finish(State::Failed);
}
