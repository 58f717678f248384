/*
 * Fills the drive, terminal and CiA 402 status tabs from the values the status monitor passes on.
 * Six objects go into edit fields, while the statusword, fault code and terminal bits light lamp
 * labels. Each show method keeps the last value or lamp state it drew and touches the widget only
 * when that changes, so a steady drive causes no redraws. The drive state text is set through
 * retranslate(), so it follows both state changes and language changes.
 */
#include "pages/statuspanel.h"

#include "pages/page.h"
#include "protocol/emergencytext.h"
#include "ui_statuscia402tab.h"
#include "ui_statusdrivetab.h"
#include "ui_statusterminaltab.h"

#include <QCoreApplication>
#include <QPixmap>

namespace {
// The slot order here must match the m_edits order set in the constructor: slot i's field shows
// kEditObjects[i].
const uint16_t kEditObjects[6] = {0x603F, 0x6041, 0x6061, 0x6064, 0x60FD, 0x606C};

int editSlot(uint16_t index)
{
    for (int i = 0; i < 6; ++i) {
        if (kEditObjects[i] == index)
            return i;
    }
    // Objects without a field, such as 0x2003 or 0x2004, give -1 and are ignored by
    // showStatusValue.
    return -1;
}

const QPixmap &lampPixmap(bool on)
{
    // Loaded once from the resources on first use and shared by every lamp.
    static const QPixmap off(QStringLiteral(":/ico1/A1.bmp"));
    static const QPixmap lit(QStringLiteral(":/ico1/A2.bmp"));
    return on ? lit : off;
}
} // namespace

StatusPanel::StatusPanel(QWidget *driveTab, QWidget *terminalTab, QWidget *cia402Tab)
    : m_drive(std::make_unique<Ui::DriveStatusTabForm>())
    , m_terminals(std::make_unique<Ui::TerminalStatusTabForm>())
    , m_cia402(std::make_unique<Ui::Cia402StatusTabForm>())
    , m_driveWidget(formWidgetIn(driveTab))
    , m_terminalWidget(formWidgetIn(terminalTab))
    , m_cia402Widget(formWidgetIn(cia402Tab))
{
    m_drive->setupUi(m_driveWidget);
    m_terminals->setupUi(m_terminalWidget);
    m_cia402->setupUi(m_cia402Widget);
    m_edits[0] = m_cia402->common_tw2_tab22_lineEdit_603F;
    m_edits[1] = m_cia402->common_tw2_tab22_lineEdit_6041;
    m_edits[2] = m_cia402->common_tw2_tab22_lineEdit_6061;
    m_edits[3] = m_cia402->common_tw2_tab22_lineEdit_6064;
    m_edits[4] = m_cia402->common_tw2_tab22_lineEdit_60FD;
    m_edits[5] = m_cia402->common_tw2_tab22_lineEdit_606C;
    m_inPlace.label = m_drive->common_tw2_tab21_label_1;
    m_homed.label = m_drive->common_tw2_tab21_label_2;
    m_running.label = m_drive->common_tw2_tab21_label_3;
    m_alarm.label = m_drive->common_tw2_tab21_label_4;
    m_inputs[0].label = m_terminals->common_tw2_tab23_label_X0;
    m_inputs[1].label = m_terminals->common_tw2_tab23_label_X1;
    m_inputs[2].label = m_terminals->common_tw2_tab23_label_X2;
    m_outputs[0].label = m_terminals->common_tw2_tab23_label_Y0;
    m_outputs[1].label = m_terminals->common_tw2_tab23_label_Y1;
    hideUnusedTerminals();
}

QString StatusPanel::formatStatusValue(uint16_t index, uint32_t value)
{
    switch (index) {
    case 0x603F:
    case 0x6041:
    case 0x60FD:
        // Upper-case hex without leading zeros, of which only the last four characters stay.
        return QString::number(value, 16).toUpper().right(4);
    case 0x6061:
        return QString::number(value);
    case 0x6064:
    case 0x606C:
        // Position and velocity are shown signed, so 0xFFFFFFFF reads -1; 0x6061 stays unsigned.
        return QString::number(int32_t(value));
    default:
        // Any other index gives an empty text.
        return QString();
    }
}

void StatusPanel::showStatusValue(uint16_t index, uint32_t value)
{
    const int slot = editSlot(index);
    if (slot < 0)
        return;
    // The first value is always drawn, even if it equals the stored one; after that, an unchanged
    // value is skipped.
    if (m_editShown[slot] && m_editValues[slot] == value)
        return;
    m_editShown[slot] = true;
    m_editValues[slot] = value;
    m_edits[slot]->setText(formatStatusValue(index, value));
    if (index == 0x603F) {
        // The fault code in words, beside it and as its tooltip; nothing while there is none.
        const QString words = value ? EmergencyText::codeLine(uint16_t(value)) : QString();
        m_cia402->common_tw2_tab22_label_603F_text->setText(words);
        m_edits[slot]->setToolTip(words);
        m_cia402->common_tw2_tab22_label_603F_text->setToolTip(words);
    }
}

void StatusPanel::setLamp(Lamp &lamp, bool on)
{
    // Redraws only when the lamp's state differs from the one last drawn.
    if (lamp.shown == int8_t(on))
        return;
    lamp.shown = int8_t(on);
    lamp.label->setPixmap(lampPixmap(on));
}

void StatusPanel::showDriveStatusBits(uint16_t statusword)
{
    // Statusword bit 10 lights the in-place lamp, bit 15 the homed lamp, and bit 14 the running
    // lamp.
    setLamp(m_inPlace, statusword & 0x0400);
    setLamp(m_homed, statusword & 0x8000);
    setLamp(m_running, statusword & 0x4000);
    const DriveState::State state = DriveState::fromStatusword(statusword);
    // A state change relabels through retranslate(), which also retranslates all three forms.
    if (m_stateShown && state == m_state)
        return;
    m_stateShown = true;
    m_state = state;
    retranslate();
}

StatusPanel::~StatusPanel() = default;

void StatusPanel::retranslate()
{
    m_drive->retranslateUi(m_driveWidget);
    m_terminals->retranslateUi(m_terminalWidget);
    m_cia402->retranslateUi(m_cia402Widget);
    // Until a statusword has been shown, the state label keeps the form's own text.
    if (m_stateShown)
        m_cia402->common_tw2_tab22_label_state->setText(
            QCoreApplication::translate("StatusPanel", DriveState::sourceText(m_state)));
}

void StatusPanel::showAlarmIndicator(uint16_t errorCode)
{
    setLamp(m_alarm, errorCode != 0);
}

void StatusPanel::showInputTerminals(uint16_t bits)
{
    // Bits 0 to 2 light X0 to X2; higher bits have no lamp.
    for (int i = 0; i < 3; ++i)
        setLamp(m_inputs[i], bits & (1u << i));
}

void StatusPanel::showOutputTerminals(uint16_t bits)
{
    // Bits 0 and 1 light Y0 and Y1; higher bits have no lamp.
    for (int i = 0; i < 2; ++i)
        setLamp(m_outputs[i], bits & (1u << i));
}

void StatusPanel::hideUnusedTerminals()
{
    QWidget *unused[] = {
        m_terminals->common_tw2_tab23_label_X3, m_terminals->common_tw2_tab23_label_X3_title,
        m_terminals->common_tw2_tab23_label_X4, m_terminals->common_tw2_tab23_label_X4_title,
        m_terminals->common_tw2_tab23_label_X5, m_terminals->common_tw2_tab23_label_X5_title,
        m_terminals->common_tw2_tab23_label_X6, m_terminals->common_tw2_tab23_label_X6_title,
        m_terminals->common_tw2_tab23_label_Y2, m_terminals->common_tw2_tab23_label_Y2_title,
        m_terminals->common_tw2_tab23_label_Y3, m_terminals->common_tw2_tab23_label_Y3_title,
    };
    // X3 to X6 and Y2 to Y3 are hidden with their titles and never updated.
    for (QWidget *w : unused)
        w->hide();
}
