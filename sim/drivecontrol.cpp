/*
 * Simulates a drive's application layer on top of an object dictionary. SDO writes check existence
 * and access, store the value cut to the entry's width and optionally persist it. They then send
 * controlword writes to the state machine and other command objects to applyWrite, and re-evaluate
 * velocity mode after every write. Reads go through value(), which computes status, position,
 * speed, following error and torque from the state and the MotionModel instead of stored entries.
 * Motion moves on only when advanceTo is called with a millisecond clock, one model step per
 * elapsed millisecond, and homing reacts to the step events. setValue is the simulator's own entry
 * point: it can set read-only entries, while powerCycle reloads the stored copy.
 */
#include "sim/drivecontrol.h"

#include "sim/virtualdrive.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
// Stands in for "no ramp" when an acceleration of 0 is configured.
constexpr double kInstant = 1e9;

// The servo side of the axis, for what a scope shows: the position demand
// leads the counted position by the loop's lag (the following error grows
// with speed and with acceleration), and the torque is what moving the rotor
// and load takes, in thousandths of the rated torque.
constexpr double kLagMs = 2.0;
// Multiplies acceleration in pulses/ms² to give its share of the following error, in pulses.
constexpr double kInertiaMs2 = 4.0;
// Added with the sign of the velocity whenever the velocity is not zero.
constexpr double kFrictionPerMille = 120.0;
// Per mille of torque for each revolution per second.
constexpr double kViscousPerMillePerRps = 8.0;
// Per mille of torque for each rev/s² of acceleration.
constexpr double kInertiaPerMillePerRpsPerS = 1.5;

// Indexed by 0x2006 in pulsesPerRev.
constexpr uint16_t kPulsesPerRev[16] = {200,  400,  800,  1600, 3200, 6400,  12800, 25600,
                                        1000, 2000, 4000, 5000, 8000, 10000, 20000, 40000};
} // namespace

DriveControl::DriveControl(uint8_t node) : m_od(node), m_node(node) {}

// Index 3 gives 1600. Any index of 16 or more falls back to 10000.
double DriveControl::pulsesPerRev() const
{
    const uint32_t index = m_od.get(0x2006, 0);
    return index < 16 ? kPulsesPerRev[index] : 10000;
}

// 60000 ms per minute: 3000 rpm at 10000 pulses/rev is 500 pulses/ms.
double DriveControl::rpmToPulsesPerMs(double rpm) const
{
    return rpm * pulsesPerRev() / 60000.0;
}

// Acceleration objects are read as rev/s². One s² is 1e6 ms², so 100 rev/s² at 10000 pulses/rev
// gives 1 pulse/ms². A configured 0 means no ramp (kInstant).
Ramp DriveControl::profileRamp(uint16_t speedIndex, uint8_t speedSub, uint16_t accelIndex,
                               uint16_t decelIndex) const
{
    const double perMs2 = pulsesPerRev() / 1e6;   // rps/s -> pulses/ms per ms
    Ramp r;
    r.maxSpeed = rpmToPulsesPerMs(m_od.get(speedIndex, speedSub));
    const uint32_t acc = m_od.get(accelIndex, 0);
    const uint32_t dec = m_od.get(decelIndex, 0);
    r.accel = acc ? acc * perMs2 : kInstant;
    r.decel = dec ? dec * perMs2 : kInstant;
    r.startSpeed = rpmToPulsesPerMs(m_od.get(0x200E, 0));
    return r;
}

bool DriveControl::has(uint16_t index, uint8_t subIndex) const
{
    return m_od.find(index, subIndex) != nullptr;
}

// The value comes from value(), so objects computed from the drive's state are read correctly. A
// missing entry gives AbortNoSubindex if its index exists, otherwise AbortNoObject.
uint32_t DriveControl::read(uint16_t index, uint8_t subIndex, uint32_t &value, unsigned &bits)
{
    const ObjectEntry *e = m_od.find(index, subIndex);
    if (!e)
        return m_od.hasIndex(index) ? AbortNoSubindex : AbortNoObject;
    if (e->access == Access::WriteOnly)
        return AbortWriteOnly;
    value = this->value(index, subIndex);
    bits = e->bits;
    return 0;
}

uint32_t DriveControl::write(uint16_t index, uint8_t subIndex, uint32_t value)
{
    ObjectEntry *e = m_od.find(index, subIndex);
    if (!e)
        return m_od.hasIndex(index) ? AbortNoSubindex : AbortNoObject;
    if (e->access == Access::ReadOnly)
        return AbortReadOnly;
    // The error history can only be emptied, never filled from the bus.
    if (index == 0x1003 && value != 0)
        return AbortInvalidValue;
    // The old value is kept before the overwrite so that onControlword can find rising bit edges.
    const uint32_t previous = e->value;
    e->value = truncateToWidth(value, e->bits);
    // 0x200C = 0: every parameter write goes to the EEPROM copy as well.
    if (e->persistent && m_od.get(0x200C, 0) == 0)
        m_od.storeOne(index, subIndex);
    if (index == 0x6040)
        onControlword(uint16_t(previous));
    else
        applyWrite(index, subIndex, e->value);
    // Runs after every write, because 0x60FF, 0x6060 or the halt bit in 0x6040 can each start or
    // end velocity mode.
    updateVelocityMode();
    return 0;
}

void DriveControl::applyWrite(uint16_t index, uint8_t subIndex, uint32_t value)
{
    (void)subIndex;
    switch (index) {
    // The mode display 0x6061 mirrors the requested mode.
    case 0x6060:
        m_od.set(0x6061, 0, value);
        onModeChanged();
        break;
    case 0x200F:
        if (value == 1)
            enable();
        else if (value == 0)
            release();
        break;
    case 0x2010:
        if (value == 1)
            m_od.restoreFactory();
        else if (value == 2)
            m_od.storeParameters();
        break;
    case 0x2011:
        if (value == 1)
            clearFault();
        break;
    // Only a zero reaches this case, since write refuses anything else for 0x1003. Entries 1 to
    // kErrorHistoryLength are cleared.
    case 0x1003:
        for (uint8_t k = 1; k <= kErrorHistoryLength; ++k)
            m_od.set(0x1003, k, 0);
        break;
    default:
        break;
    }
}

// The fault reset comes first, so one write can clear and enable. After previous 0x000F, cw 0x008F
// clears the fault to SwitchOnDisabled, then the 0x0F bits lead to OperationEnabled. A fault still
// present blocks every step that follows.
void DriveControl::onControlword(uint16_t previous)
{
    const uint16_t cw = uint16_t(m_od.get(0x6040, 0));
    if ((cw & 0x0080) && !(previous & 0x0080))
        clearFault();
    if (m_state == State::Fault)
        return;

    // With bit 1 clear, the motor stops at once rather than ramping down.
    if (!(cw & 0x0002)) {
        leaveOperation();
        m_state = State::SwitchOnDisabled;
        return;
    }
    if (!(cw & 0x0004)) {           // quick stop: ramp down, then the drive is disabled
        stopMotion();
        m_state = State::SwitchOnDisabled;
        return;
    }
    // 0x07 gives SwitchedOn and 0x06 gives ReadyToSwitchOn. Either one stops the motor at once.
    if ((cw & 0x000F) != 0x000F) {
        leaveOperation();
        m_state = (cw & 0x0001) ? State::SwitchedOn : State::ReadyToSwitchOn;
        return;
    }

    // Enable operation straight from any state but Fault: the tool may skip the
    // 0x06/0x07 steps and still expects its moves to run.
    m_state = State::OperationEnabled;
    // Halt ramps down only a position motion here. A velocity motion is ramped down by
    // updateVelocityMode after the write, because halted() is then true.
    if (cw & 0x0100) {
        if (m_motion.kind() == MotionModel::Kind::Position)
            stopMotion();
        return;
    }
    // Only a rising edge starts anything. 0x0F then 0x1F starts a move, a repeated 0x1F does
    // nothing, and 0x0F followed by 0x1F starts the next one.
    const bool newSetpoint = (cw & 0x0010) && !(previous & 0x0010);
    if (!newSetpoint)
        return;
    if (mode() == 1)
        startMove((cw & 0x0040) != 0);
    else if (mode() == 6)
        startHoming();
}

// A running position move or homing ramps down. A velocity motion is left to updateVelocityMode.
void DriveControl::onModeChanged()
{
    if (m_homing || m_motion.kind() == MotionModel::Kind::Position)
        stopMotion();
}

void DriveControl::enable()
{
    if (m_state != State::Fault)
        m_state = State::OperationEnabled;
}

void DriveControl::release()
{
    leaveOperation();
    if (m_state != State::Fault)
        m_state = State::SwitchOnDisabled;
}

// Clears the fault code. A Fault state drops to SwitchOnDisabled, and any other state is kept.
void DriveControl::clearFault()
{
    m_od.set(0x603F, 0, 0);
    if (m_state == State::Fault)
        m_state = State::SwitchOnDisabled;
}

void DriveControl::leaveOperation()
{
    // The motor is no longer driven: it stands still at once.
    m_motion.halt();
    m_homing = false;
}

// Only the decel field of the ramp is used, so both ramp indices are the same. Homing ramps down
// with 0x609A, everything else with 0x6084.
void DriveControl::stopMotion()
{
    const uint16_t decelIndex = m_homing ? 0x609A : 0x6084;
    m_homing = false;
    m_motion.stop(profileRamp(0x6081, 0, decelIndex, decelIndex).decel);
}

void DriveControl::updateVelocityMode()
{
    const bool wanted = m_state == State::OperationEnabled && mode() == 3 && !halted();
    if (wanted) {
        // 0x60FF is read as signed, so a negative rpm runs backwards.
        const double v = rpmToPulsesPerMs(int32_t(m_od.get(0x60FF, 0)));
        m_motion.runAt(v, profileRamp(0x6081, 0, 0x6083, 0x6084));
    } else if (m_motion.kind() == MotionModel::Kind::Velocity) {
        m_motion.stop(profileRamp(0x6081, 0, 0x6083, 0x6084).decel);
    }
}

void DriveControl::startMove(bool relative)
{
    // For a relative move the base is the rounded actual position: at 1000.4 with 0x607A = -200,
    // the target is 800.
    const double base = relative ? std::round(m_motion.position()) : 0.0;
    const double target = base + int32_t(m_od.get(0x607A, 0));
    m_homing = false;
    m_motion.moveTo(target, profileRamp(0x6081, 0, 0x6083, 0x6084));
}

void DriveControl::startHoming()
{
    // One approach at the fast homing speed to the switch; the method only
    // matters to a real machine's wiring.
    m_homing = true;
    // Clearing m_homed drops statusword bit 15 until the switch is reached again.
    m_homed = false;
    m_motion.moveTo(m_homeSwitch, profileRamp(0x6099, 1, 0x609A, 0x609A));
}

void DriveControl::onMotionEvent(MotionModel::Event event)
{
    // On arrival the position becomes 0x607C, and so does m_homeSwitch. With 0x607C = 500, both
    // end at 500, and the next homing aims at the same spot in the new coordinates.
    if (event == MotionModel::Event::Arrived && m_homing) {
        m_homing = false;
        m_homed = true;
        // The switch position becomes the home offset: 0x6064 reads 0x607C there.
        m_homeSwitch = int32_t(m_od.get(0x607C, 0));
        m_motion.setPosition(m_homeSwitch);
    } else if (event == MotionModel::Event::Stopped) {
        m_homing = false;
    }
}

void DriveControl::advanceTo(uint32_t nowMs)
{
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_lastMs = nowMs;
        return;
    }
    // The signed difference survives wrap-around of the clock: from 0xFFFFFFF0 to 0x10 the elapsed
    // time is 32 ms. Times that go backwards are ignored.
    const int32_t elapsed = int32_t(nowMs - m_lastMs);
    if (elapsed <= 0)
        return;
    m_lastMs = nowMs;
    // The loop stops early once the model is idle. m_lastMs has already moved on, so idle time is
    // never replayed later.
    for (int32_t i = 0; i < elapsed && m_motion.kind() != MotionModel::Kind::Idle; ++i)
        onMotionEvent(m_motion.step());
}

uint16_t DriveControl::statusword() const
{
    // OperationEnabled and settled give 0x0210 | 0x0027 | 0x0400 = 0x0637.
    uint16_t sw = 0x0200 | 0x0010;   // remote, voltage present
    switch (m_state) {
    case State::SwitchOnDisabled:
        sw |= 0x0040;
        break;
    case State::ReadyToSwitchOn:
        sw |= 0x0021;
        break;
    case State::SwitchedOn:
        sw |= 0x0023;
        break;
    case State::OperationEnabled:
        sw |= 0x0027;
        break;
    case State::Fault:
        sw |= 0x0008;
        break;
    }
    if (m_motion.settled())
        sw |= 0x0400;
    if (m_motion.running())
        sw |= 0x4000;
    if (m_homed)
        sw |= 0x8000;
    return sw;
}

int32_t DriveControl::position() const
{
    // The rounded position is wrapped into 32 bits through uint32_t, as the counter's register
    // holds it.
    return int32_t(uint32_t(int64_t(std::llround(m_motion.position()))));
}

int32_t DriveControl::followingError() const
{
    // 10 pulses/ms without acceleration gives 20 pulses.
    return int32_t(std::lround(m_motion.velocity() * kLagMs + m_motion.acceleration() * kInertiaMs2));
}

int16_t DriveControl::torquePerMille() const
{
    const double v = m_motion.velocity();
    if (m_motion.kind() == MotionModel::Kind::Idle && v == 0)
        return 0;
    // At 10000 pulses/rev, 10 pulses/ms is 1 rev/s. Without acceleration this gives 8 + 120 = 128
    // per mille. The result is clamped to ±3000.
    const double rps = v * 1000.0 / pulsesPerRev();
    const double rpsPerS = m_motion.acceleration() * 1e6 / pulsesPerRev();
    double torque = kViscousPerMillePerRps * rps + kInertiaPerMillePerRpsPerS * rpsPerS;
    if (v != 0)
        torque += std::copysign(kFrictionPerMille, v);
    return int16_t(std::lround(std::max(-3000.0, std::min(3000.0, torque))));
}

int32_t DriveControl::velocityRpm() const
{
    // The inverse of rpmToPulsesPerMs: 500 pulses/ms at 10000 pulses/rev is 3000 rpm.
    return int32_t(std::lround(m_motion.velocity() * 60000.0 / pulsesPerRev()));
}

uint32_t DriveControl::value(uint16_t index, uint8_t subIndex) const
{
    switch (objectKey(index, subIndex)) {
    case objectKey(0x2000, 0):
        return m_node;
    case objectKey(0x1001, 0):
        return errorRegister(uint16_t(m_od.get(0x603F, 0)));
    case objectKey(0x200F, 0):
        return m_state == State::OperationEnabled ? 1 : 0;
    case objectKey(0x6041, 0):
        return statusword();
    case objectKey(0x6064, 0):
        return uint32_t(position());
    case objectKey(0x606C, 0):
        return uint32_t(velocityRpm());
    case objectKey(0x6062, 0):
        return uint32_t(position() + followingError());
    case objectKey(0x60F4, 0):
        return uint32_t(followingError());
    case objectKey(0x6077, 0):
        // A negative torque is returned as its 16-bit pattern: -128 reads 0xFF80.
        return uint16_t(torquePerMille());
    case objectKey(0x60FD, 0):
        // The terminals sit in the upper half, the manufacturer's bits of CiA 402.
        return m_od.get(0x2003, 0) << 16;
    default:
        return m_od.get(index, subIndex);
    }
}

// Node, I/O and fault code go through their setters, and 0x6064 moves the model. Objects computed
// on read are ignored. Other read-only entries are set directly. Writable ones go through write,
// so their side effects run, and any abort code is dropped.
void DriveControl::setValue(uint16_t index, uint8_t subIndex, uint32_t value)
{
    switch (objectKey(index, subIndex)) {
    case objectKey(0x2000, 0):
        setNode(uint8_t(value));
        return;
    case objectKey(0x2003, 0):
        setInputs(uint16_t(value));
        return;
    case objectKey(0x2004, 0):
        setOutputs(uint16_t(value));
        return;
    case objectKey(0x603F, 0):
        setFaultCode(uint16_t(value));
        return;
    case objectKey(0x6064, 0):
        m_motion.setPosition(int32_t(value));
        return;
    case objectKey(0x6041, 0):
    case objectKey(0x6061, 0):
    case objectKey(0x6062, 0):
    case objectKey(0x606C, 0):
    case objectKey(0x6077, 0):
    case objectKey(0x60F4, 0):
    case objectKey(0x60FD, 0):
        return;   // derived from the drive's state
    default:
        break;
    }
    const ObjectEntry *e = m_od.find(index, subIndex);
    if (!e)
        return;
    if (e->access == Access::ReadOnly)
        m_od.set(index, subIndex, value);
    else
        write(index, subIndex, value);
}

void DriveControl::setNode(uint8_t node)
{
    m_node = node;
    // powerCycle reads the node number back from 0x2008.
    m_od.setEverywhere(0x2008, 0, node);
}

void DriveControl::setInputs(uint16_t bits)
{
    m_od.set(0x2003, 0, bits);
}

void DriveControl::setOutputs(uint16_t bits)
{
    m_od.set(0x2004, 0, bits);
}

void DriveControl::setFaultCode(uint16_t code)
{
    // Repeating the current code adds no second history entry. A code of 0 clears the fault state.
    if (code != 0 && code != m_od.get(0x603F, 0))
        recordError(code);
    m_od.set(0x603F, 0, code);
    if (code != 0) {
        leaveOperation();
        m_state = State::Fault;
    } else if (m_state == State::Fault) {
        m_state = State::SwitchOnDisabled;
    }
}

void DriveControl::recordError(uint16_t code)
{
    // Newest first; the oldest entry falls off the end.
    for (uint8_t k = kErrorHistoryLength; k > 1; --k)
        m_od.set(0x1003, k, m_od.get(0x1003, uint8_t(k - 1)));
    m_od.set(0x1003, 1, code);
    const uint32_t count = m_od.get(0x1003, 0);
    // The count grows by one per error and stays at kErrorHistoryLength once the history is full.
    m_od.set(0x1003, 0, count < kErrorHistoryLength ? count + 1 : kErrorHistoryLength);
}

// 0x8110 gives 0x11, 0x2310 gives 0x03, and a class with no bit of its own, such as 0x5000, gives
// only 0x01.
uint8_t DriveControl::errorRegister(uint16_t code)
{
    if (code == 0)
        return 0;
    uint8_t reg = 0x01;   // generic: set with every error
    switch (code >> 12) {
    case 0x2: reg |= 0x02; break;   // current
    case 0x3: reg |= 0x04; break;   // voltage
    case 0x4: reg |= 0x08; break;   // temperature
    case 0x8:
        if ((code & 0xFF00) == 0x8100)
            reg |= 0x10;            // communication
        else
            reg |= 0x20;            // monitoring of the drive: device profile
        break;
    case 0xF: reg |= 0x80; break;   // manufacturer specific
    default: break;
    }
    return reg;
}

void DriveControl::powerCycle()
{
    // Inputs, outputs and the whole error history, count included, are saved before loadStored and
    // resetLive replace the dictionary, and written back afterwards.
    const uint32_t inputs = m_od.get(0x2003, 0);
    const uint32_t outputs = m_od.get(0x2004, 0);
    // The error history outlives a restart: it tells why the drive was restarted.
    uint32_t history[kErrorHistoryLength + 1];
    for (uint8_t k = 0; k <= kErrorHistoryLength; ++k)
        history[k] = m_od.get(0x1003, k);
    m_od.loadStored();
    m_od.resetLive();
    m_od.set(0x2003, 0, inputs);
    m_od.set(0x2004, 0, outputs);
    for (uint8_t k = 0; k <= kErrorHistoryLength; ++k)
        m_od.set(0x1003, k, history[k]);
    const uint32_t node = m_od.get(0x2008, 0);
    // A stored node number outside 1 to 127 leaves the current node unchanged.
    if (node >= 1 && node <= 127)
        m_node = uint8_t(node);
    m_motion.reset(0);
    m_state = State::OperationEnabled;
    m_homing = false;
    m_homed = false;
    m_homeSwitch = 0;
}

} // namespace sim
