/*
 * Drives motion and parameter transfers for one drive node from page 2 of the form. Each button
 * requests a page job code. runModeControlSequencer stores it in m_motionOp and, on each eligible
 * turn, calls one run routine that places at most one SDO request and advances m_motionStep. Most
 * motion sequences write parameters, the mode of operation (0x6060) and controlword (0x6040) steps
 * without waiting for answers. Back-and-forth and two-segment motions poll the statusword (0x6041)
 * for target reached between segments, and the parameter jobs check each answer and fill the
 * widgets. Parameter values come from the spin boxes through lookup helpers keyed by object index,
 * group 2 key or homing item.
 */
#include "pages/modecontrolpage.h"

#include "widgets/messageboxes.h"
#include "protocol/sdoclient.h"
#include "ui_modecontrolpage.h"

#include <QDebug>
#include <QPushButton>
#include <QSpinBox>

namespace {

enum Job : uint16_t {
    RelativeMove = 0x2001,
    AbsoluteMove = 0x2002,
    Stop = 0x2003,
    BackAndForth = 0x2010,
    BackAndForthStop = 0x2011,
    TwoSegmentOnce = 0x2030,
    TwoSegmentCycle = 0x2031,
    TwoSegmentStop = 0x2032,
    Enable = 0x2040,
    Release = 0x2041,
    ClearAlarm = 0x2042,
    FactoryReset = 0x2043,
    StoreParameters = 0x2044,
    VelocityMode = 0x2050,
    HomingStart = 0x2060,
    HomingStop = 0x2061,
    HomingRead = 0x2062,
    HomingDownload = 0x2063,
    Group1Read = 0x2070,
    Group1Download = 0x2071,
};

// runParameterJob adds this to an object's position while waiting for that object's answer: step 3
// places the request, step 103 reads it.
constexpr uint8_t kAnswerStep = 100;
constexpr uint16_t kPollEvery = 499;      // the wait reads the statusword once the counter passes this
constexpr uint16_t kPollNow = 1000;       // set by the final controlword write: read at once
// The counter grows by 5 per run only while at or below this, so it stops at 65284 and never wraps
// a uint16_t.
constexpr uint16_t kCounterCeiling = 65279;
// Bit 10 of the statusword, target reached in the CiA 402 drive profile.
constexpr uint16_t kTargetReached = 0x0400;

// Combo item i stands for homing method kHomingMethods[i]; item 6 is the extra item for a method
// not in this table.
const int kHomingMethods[6] = {17, 18, 24, 29, 41, 42};
constexpr int kNotConfiguredItem = 6;

struct ParamObject {
    uint16_t index;
    uint8_t subIndex;
    uint8_t width;  // bits written by the download job
};
// Order of the group 1 read and download jobs. 0x200E is the one 16-bit entry, matching the 16-bit
// decode in runParameterJob.
const ParamObject kGroup1Objects[] = {{0x200E, 0, 16}, {0x6083, 0, 32}, {0x6081, 0, 32},
                                      {0x60FF, 0, 32}, {0x6084, 0, 32}, {0x607A, 0, 32}};
// Homing objects in the order of homing items 1 to 5 (method, the two speeds, acceleration,
// offset); runParameterJob maps position k to item k + 1.
const ParamObject kHomingObjects[] = {{0x6098, 0, 8}, {0x6099, 1, 32}, {0x6099, 2, 32}, {0x609A, 0, 32}, {0x607C, 0, 32}};

void write8(uint8_t node, uint16_t index, uint8_t sub, int32_t v) { SdoClient::requestWrite8(node, index, sub, uint8_t(v)); }
// Always subindex 0.
void write16(uint8_t node, uint16_t index, int32_t v) { SdoClient::requestWrite16(node, index, 0, uint16_t(v)); }
void write32(uint8_t node, uint16_t index, uint8_t sub, int32_t v) { SdoClient::requestWrite32(node, index, sub, uint32_t(v)); }
void controlword(uint8_t node, uint16_t v) { SdoClient::requestWrite16(node, 0x6040, 0, v); }
void mode(uint8_t node, uint8_t v) { SdoClient::requestWrite8(node, 0x6060, 0, v); }

} // namespace

ModeControlPage::ModeControlPage(QWidget *tab, PageJobState &jobs)
    : m_form(std::make_unique<Ui::ModeControlPageForm>())
    , ui(m_form.get())
    , m_widget(formWidgetIn(tab))
    , m_jobs(jobs)
{
    m_form->setupUi(m_widget);
    connectButtons();
    setModeControlPageDisabled(true);
    // Selects homing method 17 (combo item 0) until a read brings the drive's value.
    setHomingParamValue(1, 17);
}

ModeControlPage::~ModeControlPage() = default;

void ModeControlPage::retranslate()
{
    m_form->retranslateUi(m_widget);
}

namespace {
// The codes whose button emits motionStarted; stops, enable and parameter jobs do not.
bool startsMotion(uint16_t code)
{
    switch (code) {
    case VelocityMode:
    case RelativeMove:
    case AbsoluteMove:
    case BackAndForth:
    case TwoSegmentOnce:
    case TwoSegmentCycle:
    case HomingStart:
        return true;
    default:
        return false;
    }
}
} // namespace

void ModeControlPage::connectButtons()
{
    struct Binding {
        QPushButton *button;
        uint16_t code;
        bool mark;
    };
    // Both stop buttons share Stop. The third field marks the request for the parameter read and
    // download buttons only.
    const Binding bindings[] = {
        {ui->t2_g6_btn_1_enable, Enable, false},
        {ui->t2_g6_btn_2_disable, Release, false},
        {ui->t2_g6_btn_3_clr_alarm, ClearAlarm, false},
        {ui->t2_g6_btn__21_reset_factory_set, FactoryReset, false},
        {ui->t2_g6_btn__22_save_power_down_param, StoreParameters, false},
        {ui->t2_g7_btn_1_trigger, VelocityMode, false},
        {ui->t2_g7_btn_2_stop, Stop, false},
        {ui->g_button_group1_1_relative_post, RelativeMove, false},
        {ui->g_button_group1_2_abs_post, AbsoluteMove, false},
        {ui->g_button_group1_4_stop, Stop, false},
        {ui->g_button_group2_1_Recip_motion_start, BackAndForth, false},
        {ui->g_button_group2_2_Recip_motion_stop, BackAndForthStop, false},
        {ui->t2_g4_btn_1_start_one, TwoSegmentOnce, false},
        {ui->t2_g4_btn_2_start_con, TwoSegmentCycle, false},
        {ui->t2_g4_btn_3_stop, TwoSegmentStop, false},
        {ui->t2_g8_btn_1_start, HomingStart, false},
        {ui->t2_g8_btn_2_stop, HomingStop, false},
        {ui->t2_g8_btn_3_read_param, HomingRead, true},
        {ui->t2_g8_btn_4_download_param, HomingDownload, true},
        {ui->t2_g0_btn_1_read_param, Group1Read, true},
        {ui->t2_g0_btn_2_download_param, Group1Download, true},
    };
    for (const Binding &b : bindings) {
        QPushButton *button = b.button;
        const uint16_t code = b.code;
        const bool mark = b.mark;
        // Captures button, code and flag by value, since bindings is a local array gone once
        // connectButtons returns.
        connect(button, &QPushButton::clicked, this, [this, button, code, mark]() {
            qDebug().noquote() << button->objectName();
            m_jobs.requestPageJob(2, code);
            if (mark)
                m_jobs.markPageJobRequested();
            if (startsMotion(code))
                emit motionStarted();
        });
    }
}

void ModeControlPage::setModeControlPageDisabled(bool disabled)
{
    // Editors and the buttons not covered by setMotionButtonsDisabled, which is applied with the
    // same flag.
    QWidget *widgets[] = {
        ui->t2_g10_spinBox_1_start_rpm, ui->t2_g10_spinBox_2_add_time, ui->t2_g10_spinBox_3a_mode1_run_rpm,
        ui->t2_g10_spinBox_3b_mode3_run_rpm, ui->t2_g10_spinBox_4_dec_time, ui->t2_g10_spinBox_5_pluse,
        ui->t2_g11_spinBox_1_start_rpm, ui->t2_g11_spinBox_2_add_time, ui->t2_g11_spinBox_3a_mode1_run_rpm,
        ui->t2_g11_spinBox_4_dec_time, ui->t2_g11_spinBox_5_pluse,
        ui->t2_g8_comboBox_1_to_zero_mode, ui->t2_g8_spinBox_1_to_zero_rpm, ui->t2_g8_spinBox_2_query_rpm,
        ui->t2_g8_spinBox_3_add_dec_time, ui->t2_g8_spinBox_4_compensate_pluse,
        ui->t2_g7_btn_1_trigger, ui->t2_g7_btn_2_stop,
        ui->g_button_group1_1_relative_post, ui->g_button_group1_2_abs_post, ui->g_button_group1_4_stop,
        ui->t2_g8_btn_1_start, ui->t2_g8_btn_2_stop,
    };
    for (QWidget *w : widgets)
        w->setDisabled(disabled);
    setMotionButtonsDisabled(disabled);
}

void ModeControlPage::setMotionButtonsDisabled(bool disabled)
{
    QWidget *buttons[] = {
        ui->g_button_group2_1_Recip_motion_start, ui->g_button_group2_2_Recip_motion_stop,
        ui->t2_g4_btn_1_start_one, ui->t2_g4_btn_2_start_con, ui->t2_g4_btn_3_stop,
        ui->t2_g6_btn_1_enable, ui->t2_g6_btn_2_disable, ui->t2_g6_btn_3_clr_alarm,
        ui->t2_g6_btn__21_reset_factory_set, ui->t2_g6_btn__22_save_power_down_param,
        ui->t2_g0_btn_1_read_param, ui->t2_g0_btn_2_download_param,
        ui->t2_g8_btn_3_read_param, ui->t2_g8_btn_4_download_param,
    };
    for (QWidget *w : buttons)
        w->setDisabled(disabled);
}

// ---- values by object ---------------------------------------------------------

QSpinBox *ModeControlPage::group1Spin(uint16_t index) const
{
    // Returns nullptr for indices without an editor; the value accessors then read 0 and ignore
    // writes.
    switch (index) {
    case 0x200E: return ui->t2_g10_spinBox_1_start_rpm;
    case 0x6083: return ui->t2_g10_spinBox_2_add_time;
    case 0x6081: return ui->t2_g10_spinBox_3a_mode1_run_rpm;
    case 0x60FF: return ui->t2_g10_spinBox_3b_mode3_run_rpm;
    case 0x6084: return ui->t2_g10_spinBox_4_dec_time;
    case 0x607A: return ui->t2_g10_spinBox_5_pluse;
    default: return nullptr;
    }
}

QSpinBox *ModeControlPage::group2Spin(uint16_t key) const
{
    // Group 2 keys are not object indices; runTwoSegment maps each onto the group 1 object it
    // replaces in the second segment.
    switch (key) {
    case 0x5201: return ui->t2_g11_spinBox_1_start_rpm;
    case 0x5202: return ui->t2_g11_spinBox_2_add_time;
    case 0x5203: return ui->t2_g11_spinBox_3a_mode1_run_rpm;
    case 0x5204: return ui->t2_g11_spinBox_4_dec_time;
    case 0x5205: return ui->t2_g11_spinBox_5_pluse;
    default: return nullptr;
    }
}

QSpinBox *ModeControlPage::homingSpin(int item) const
{
    switch (item) {
    case 2: return ui->t2_g8_spinBox_1_to_zero_rpm;
    case 3: return ui->t2_g8_spinBox_2_query_rpm;
    case 4: return ui->t2_g8_spinBox_3_add_dec_time;
    case 5: return ui->t2_g8_spinBox_4_compensate_pluse;
    default: return nullptr;
    }
}

int32_t ModeControlPage::paramGroup1Value(uint16_t index) const
{
    const QSpinBox *spin = group1Spin(index);
    return spin ? spin->value() : 0;
}

void ModeControlPage::setParamGroup1Value(uint16_t index, uint32_t value)
{
    if (QSpinBox *spin = group1Spin(index))
        spin->setValue(int32_t(value));
}

int32_t ModeControlPage::paramGroup2Value(uint16_t key) const
{
    const QSpinBox *spin = group2Spin(key);
    return spin ? spin->value() : 0;
}

void ModeControlPage::setParamGroup2Value(uint16_t key, uint32_t value)
{
    if (QSpinBox *spin = group2Spin(key))
        spin->setValue(int32_t(value));
}

int32_t ModeControlPage::homingParamValue(int item) const
{
    if (item == 1) {
        const int i = ui->t2_g8_comboBox_1_to_zero_mode->currentIndex();
        // The not-configured item and no selection both read as 0.
        return (i >= 0 && i < kNotConfiguredItem) ? kHomingMethods[i] : 0;
    }
    const QSpinBox *spin = homingSpin(item);
    return spin ? spin->value() : 0;
}

void ModeControlPage::setHomingParamValue(int item, uint32_t value)
{
    if (item == 1) {
        // Example: value 24 selects item 2; a method not in the table, such as 35, selects item 6.
        int index = kNotConfiguredItem;
        for (int i = 0; i < kNotConfiguredItem; ++i) {
            if (uint32_t(kHomingMethods[i]) == value)
                index = i;
        }
        ui->t2_g8_comboBox_1_to_zero_mode->setCurrentIndex(index);
        return;
    }
    if (QSpinBox *spin = homingSpin(item))
        spin->setValue(int32_t(value));
}

// ---- sequencer ----------------------------------------------------------------

void ModeControlPage::runModeControlSequencer(uint8_t node, int16_t jobCode)
{
    // -1 clears the motion state but leaves pageJobBusy as it is.
    if (jobCode == -1) {
        m_motionOp = -1;
        m_motionStep = 0;
        m_motionLoop = false;
        m_motionStopRequest = false;
    } else if (jobCode == BackAndForthStop || jobCode == TwoSegmentStop) {
        // A stop only asks the running motion to finish its cycle.
        m_jobs.pageJobBusy = 1;
        m_motionStopRequest = true;
    } else if (jobCode != 0) {
        // Any other nonzero code replaces the running job from its first step; only
        // TwoSegmentCycle loops. Code 0 changes nothing here.
        m_jobs.pageJobBusy = 1;
        m_motionOp = jobCode;
        m_motionStep = 0;
        m_motionStopRequest = false;
        m_motionLoop = jobCode == TwoSegmentCycle;
    }
    // Counted on every run, eligible or not, whoever owns the scheduler.
    if (m_targetPollCounter <= kCounterCeiling)
        m_targetPollCounter = uint16_t(m_targetPollCounter + 5);

    if (!turnIsEligible())
        return;

    // -1 turns into 0xFFFF here and falls to the default branch.
    switch (uint16_t(m_motionOp)) {
    // 0 ends a job: busy is released and the page idles.
    case 0:
        m_jobs.pageJobBusy = 0;
        m_motionOp = -1;
        return;
    case Enable:
    case Release:
    case ClearAlarm:
    case FactoryReset:
    case StoreParameters:
    case HomingStop:
        runSingleWrite(node);
        return;
    case Stop: runStop(node); return;
    case VelocityMode: runVelocityMode(node); return;
    case RelativeMove: runRelativeMove(node); return;
    case AbsoluteMove: runAbsoluteMove(node); return;
    case BackAndForth: runBackAndForth(node); return;
    case TwoSegmentOnce:
    case TwoSegmentCycle: runTwoSegment(node); return;
    case HomingStart: runHomingStart(node); return;
    case HomingRead:
    case HomingDownload:
    case Group1Read:
    case Group1Download: runParameterJob(node); return;
    default:
        // Idle (or an unknown code) counts as finished, so a stop pressed while
        // nothing runs releases the busy flag on the next eligible turn.  While
        // another page owns the scheduler this page is handed -1 on every run
        // and never gets that far.
        done();
        return;
    }
}

void ModeControlPage::runSingleWrite(uint8_t node)
{
    // Except for HomingStop, each of these writes once and ends in the same turn.
    switch (uint16_t(m_motionOp)) {
    case Enable: write16(node, 0x200F, 1); break;
    case Release: write16(node, 0x200F, 0); break;
    case ClearAlarm: write16(node, 0x2011, 1); break;
    case FactoryReset: write16(node, 0x2010, 1); break;
    case StoreParameters: write16(node, 0x2010, 2); break;
    case HomingStop:
        // The halt goes out on one turn, the job ends on the next.
        if (m_motionStep == 0) {
            controlword(node, 0x010F);
            m_motionStep = 1;
            return;
        }
        break;
    }
    done();
}

void ModeControlPage::runStop(uint8_t node)
{
    // Halts with controlword 0x010F (bit 8, halt), switches the mode back to 1 (profile position)
    // on the next turn, and ends on the third.
    switch (m_motionStep++) {
    case 0: controlword(node, 0x010F); break;
    case 1: mode(node, 1); break;
    default: done(); break;
    }
}

void ModeControlPage::runVelocityMode(uint8_t node)
{
    // One request per eligible turn: controlword 0, the parameters, mode 3 (profile velocity),
    // then controlwords 6, 7 and 0x0F. These step the CiA 402 state machine through shutdown,
    // switch on and enable operation. No answer is checked between steps.
    switch (m_motionStep++) {
    case 0: controlword(node, 0x0000); break;
    case 1: write16(node, 0x200E, paramGroup1Value(0x200E)); break;
    case 2: write32(node, 0x60FF, 0, paramGroup1Value(0x60FF)); break;
    case 3: write32(node, 0x6083, 0, paramGroup1Value(0x6083)); break;
    case 4: write32(node, 0x6084, 0, paramGroup1Value(0x6084)); break;
    case 5: mode(node, 3); break;
    case 6: controlword(node, 0x0006); break;
    case 7: controlword(node, 0x0007); break;
    case 8: controlword(node, 0x000F); break;
    default: done(); break;
    }
}

void ModeControlPage::runRelativeMove(uint8_t node)
{
    // Step 0 places nothing and only spends a turn. Controlwords 0x004F then 0x005F keep bit 6
    // (relative) set and raise bit 4 (new set-point), so the target is taken as relative.
    switch (m_motionStep++) {
    case 0: break;
    case 1: write16(node, 0x200E, paramGroup1Value(0x200E)); break;
    case 2: write32(node, 0x6081, 0, paramGroup1Value(0x6081)); break;
    case 3: write32(node, 0x6083, 0, paramGroup1Value(0x6083)); break;
    case 4: write32(node, 0x607A, 0, paramGroup1Value(0x607A)); break;
    case 5: write32(node, 0x6084, 0, paramGroup1Value(0x6084)); break;
    case 6: mode(node, 1); break;
    case 7: controlword(node, 0x004F); break;
    case 8: controlword(node, 0x005F); break;
    default: done(); break;
    }
}

void ModeControlPage::runAbsoluteMove(uint8_t node)
{
    // The same writes as the relative move, in another order. 0x000F then 0x001F raise the new
    // set-point with bit 6 clear, so the target is absolute. Step 5 spends a turn without a
    // request.
    switch (m_motionStep++) {
    case 0: write16(node, 0x200E, paramGroup1Value(0x200E)); break;
    case 1: write32(node, 0x6083, 0, paramGroup1Value(0x6083)); break;
    case 2: write32(node, 0x6081, 0, paramGroup1Value(0x6081)); break;
    case 3: write32(node, 0x6084, 0, paramGroup1Value(0x6084)); break;
    case 4: write32(node, 0x607A, 0, paramGroup1Value(0x607A)); break;
    case 5: break;
    case 6: mode(node, 1); break;
    case 7: controlword(node, 0x000F); break;
    case 8: controlword(node, 0x001F); break;
    default: done(); break;
    }
}

bool ModeControlPage::waitForTarget(uint8_t node)
{
    // Returns true only for an answer from 0x6041:0 with target reached set. The counter grows by
    // 5 per run, so a wait rereads the statusword about every 100 runs; kPollNow (1000) sends the
    // first read at once.
    if (m_targetPollCounter > kPollEvery) {
        m_targetPollCounter = 0;
        SdoClient::requestRead(node, 0x6041, 0);
        return false;
    }
    if (SdoClient::resultStatus() == 0)
        return false;
    SdoClient::clearResultStatus();
    // An answer from another object is consumed and counts as not reached.
    return SdoClient::resultIndex() == 0x6041 && SdoClient::resultSubIndex() == 0
        && (SdoClient::resultValue16() & kTargetReached);
}

void ModeControlPage::runBackAndForth(uint8_t node)
{
    // p is read on every turn, so the move to +p (step 6) and back to -p (step 11) use the spin
    // box as it stands at each of those turns.
    const int32_t p = paramGroup1Value(0x607A);
    const uint8_t step = m_motionStep;
    // Steps 0 to 8 set up and start the move to +p, 9 waits for target reached, 10 to 13 start the
    // move to -p, and 14 waits. Any later step either ends on a stop request or restarts at 5,
    // skipping the parameter writes.
    switch (step) {
    case 0: write16(node, 0x2012, 1); break;
    case 1: write16(node, 0x200E, paramGroup1Value(0x200E)); break;
    case 2: write32(node, 0x6081, 0, paramGroup1Value(0x6081)); break;
    case 3: write32(node, 0x6083, 0, paramGroup1Value(0x6083)); break;
    case 4: write32(node, 0x6084, 0, paramGroup1Value(0x6084)); break;
    case 5: mode(node, 1); break;
    case 6: write32(node, 0x607A, 0, p); break;
    case 7: controlword(node, 0x004F); break;
    // Forces the wait's first statusword read to go out immediately.
    case 8: controlword(node, 0x005F); m_targetPollCounter = kPollNow; break;
    case 9:
    case 14:
        if (!waitForTarget(node))
            return;
        break;
    case 10: mode(node, 1); break;
    case 11: write32(node, 0x607A, 0, -p); break;
    case 12: controlword(node, 0x004F); break;
    case 13: controlword(node, 0x005F); m_targetPollCounter = kPollNow; break;
    default:
        if (m_motionStopRequest)
            done();
        else
            m_motionStep = 5;  // the next cycle starts on the next eligible turn
        return;
    }
    m_motionStep = uint8_t(step + 1);
}

void ModeControlPage::runTwoSegment(uint8_t node)
{
    // Steps 0 to 8 start segment 1, 9 waits, 10 to 18 start segment 2, 19 waits, and 20 ends or
    // loops. Example: step 13 gives 13 % 10 = 3, so it writes 0x6083 from group 2 key 0x5202.
    const uint8_t step = m_motionStep;
    if (step == 9 || step == 19) {
        if (waitForTarget(node))
            m_motionStep = uint8_t(step + 1);
        return;
    }
    if (step >= 20) {
        // A stop request takes effect only here, after both segments; a single run ends here
        // anyway.
        if (m_motionStopRequest || !m_motionLoop)
            done();
        else
            m_motionStep = 0;
        return;
    }
    // Segment 1 from parameter group 1, segment 2 from parameter group 2.
    const bool second = step >= 10;
    switch (step % 10) {
    case 0: write16(node, 0x2012, 1); break;
    case 1: write16(node, 0x200E, second ? paramGroup2Value(0x5201) : paramGroup1Value(0x200E)); break;
    case 2: write32(node, 0x6081, 0, second ? paramGroup2Value(0x5203) : paramGroup1Value(0x6081)); break;
    case 3: write32(node, 0x6083, 0, second ? paramGroup2Value(0x5202) : paramGroup1Value(0x6083)); break;
    case 4: write32(node, 0x6084, 0, second ? paramGroup2Value(0x5204) : paramGroup1Value(0x6084)); break;
    case 5: mode(node, 1); break;
    case 6: write32(node, 0x607A, 0, second ? paramGroup2Value(0x5205) : paramGroup1Value(0x607A)); break;
    case 7: controlword(node, 0x004F); break;
    case 8: controlword(node, 0x005F); m_targetPollCounter = kPollNow; break;
    }
    m_motionStep = uint8_t(step + 1);
}

void ModeControlPage::runHomingStart(uint8_t node)
{
    // Mode 6 (homing), the five homing parameters, then controlwords 6, 7, 0x0F and 0x1F; bit 4 in
    // the last starts homing in CiA 402.
    switch (m_motionStep++) {
    case 0: mode(node, 6); break;
    case 1: write8(node, 0x6098, 0, homingParamValue(1)); break;
    case 2: write32(node, 0x607C, 0, homingParamValue(5)); break;
    case 3: write32(node, 0x609A, 0, homingParamValue(4)); break;
    case 4: write32(node, 0x6099, 2, homingParamValue(3)); break;
    case 5: write32(node, 0x6099, 1, homingParamValue(2)); break;
    case 6: controlword(node, 0x0006); break;
    case 7: controlword(node, 0x0007); break;
    case 8: controlword(node, 0x000F); break;
    case 9: controlword(node, 0x001F); break;
    default: done(); break;
    }
}

void ModeControlPage::runParameterJob(uint8_t node)
{
    // Takes two turns per object. A step below kAnswerStep places the request for objects[k], and
    // the following eligible turn reads the result at step k + kAnswerStep. The 6 group 1 objects
    // take 12 turns.
    const auto job = uint16_t(m_motionOp);
    const bool homing = job == HomingRead || job == HomingDownload;
    const bool read = job == HomingRead || job == Group1Read;
    const ParamObject *objects = homing ? kHomingObjects : kGroup1Objects;
    const uint8_t count = homing ? 5 : 6;

    if (m_motionStep < kAnswerStep) {
        const uint8_t k = m_motionStep;
        if (k >= count) {
            done();
            return;
        }
        const ParamObject &o = objects[k];
        if (read) {
            SdoClient::requestRead(node, o.index, o.subIndex);
        } else {
            // Homing values are taken by item (k + 1), group 1 values by object index.
            const int32_t v = homing ? homingParamValue(k + 1) : paramGroup1Value(o.index);
            if (o.width == 8)
                write8(node, o.index, o.subIndex, v);
            else if (o.width == 16)
                write16(node, o.index, v);
            else
                write32(node, o.index, o.subIndex, v);
        }
        m_motionStep = uint8_t(k + kAnswerStep);
        return;
    }

    const uint8_t k = uint8_t(m_motionStep - kAnswerStep);
    // A zero status fails the whole job and posts the box; the marks are cleared through the
    // PageJobState pointer when the box is dismissed.
    if (SdoClient::resultStatus() == 0) {
        m_jobs.pageJobResult = PageJobState::Failed;
        done();
        const char *text = job == Group1Read       ? "参数组1-读错误"
                           : job == Group1Download ? "参数组1-写错误"
                           : job == HomingRead     ? "回原点模式-读错误"
                                                   : "回原点模式-写错误";
        PageJobState *jobs = &m_jobs;
        MessageBoxes::post(MessageBoxes::Kind::Information, QStringLiteral("错误提示"), QString::fromUtf8(text),
                           [jobs]() { jobs->clearPageJobMarks(); });
        return;
    }
    SdoClient::clearResultStatus();
    if (read) {
        const uint16_t index = SdoClient::resultIndex();
        const uint8_t sub = SdoClient::resultSubIndex();
        if (homing) {
            if (index == 0x6098 && sub == 0)
                setHomingParamValue(1, SdoClient::resultValue8());
            else if (index == 0x6099 && sub == 1)
                setHomingParamValue(2, SdoClient::resultValue32());
            else if (index == 0x6099 && sub == 2)
                setHomingParamValue(3, SdoClient::resultValue32());
            else if (index == 0x609A && sub == 0)
                setHomingParamValue(4, SdoClient::resultValue32());
            else if (index == 0x607C && sub == 0)
                setHomingParamValue(5, SdoClient::resultValue32());
        } else if (index == 0x200E) {
            // 0x200E is read as 16 bits and the other group 1 objects as 32 bits; answers from
            // other objects are ignored.
            setParamGroup1Value(index, SdoClient::resultValue16());
        } else if (group1Spin(index)) {
            setParamGroup1Value(index, SdoClient::resultValue32());
        }
    }
    m_motionStep = uint8_t(k + 1);
    if (m_motionStep >= count) {
        // Done codes: 4 and 104 for the group 1 read and download, 5 and 105 for the homing ones.
        const uint8_t code = job == Group1Read ? 4 : job == Group1Download ? 104 : job == HomingRead ? 5 : 105;
        m_jobs.completePageJob(code);
        done();
    }
}
