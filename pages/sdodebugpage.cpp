/*
 * Lets the user pick a node, object index, sub-index, width and value on page 6, then read or
 * write that object by hand. The edit slots check each field into the CANopen_debug record and
 * then rewrite every field from the record, so refused text is replaced by the last accepted
 * value. The read and write buttons only ask the page job state for a job. runSdoDebugSequencer
 * then walks readStep or writeStep one step per eligible turn: place the request, check the
 * result, finish, then release the job state.
 */
#include "pages/sdodebugpage.h"

#include "widgets/messageboxes.h"
#include "protocol/sdoclient.h"
#include "ui_sdodebugpage.h"

#include <QDebug>

namespace {

constexpr int16_t kRead = 0x6001;
constexpr int16_t kWrite = 0x6002;

// Upper-case hex padded to at least four digits: 0x6041 gives "6041" and 0x1A gives "001A". Longer
// values are not cut.
QString hex4(unsigned value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// The same with a two-digit minimum: 5 gives "05" and 0x1234 gives "1234".
QString hex2(unsigned value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// Reads an unsigned number no larger than `maximum`.  A value beyond it is
// refused rather than cut down, so a typing slip cannot address another
// drive or object.
bool parseBounded(const QString &text, int base, quint64 maximum, quint64 &value)
{
    // Text that does not parse in `base`, empty text included, sets ok to false and is refused.
    // "200" with a maximum of 127 parses but fails the bound.
    bool ok = false;
    value = text.trimmed().toULongLong(&ok, base);
    return ok && value <= maximum;
}

// Refused input is only logged; the caller's refresh then puts the stored value back into the
// field.
void inputError()
{
    qDebug() << "input error";
}

} // namespace

SdoDebugPage::SdoDebugPage(QWidget *tab, PageJobState &jobs)
    : m_form(std::make_unique<Ui::SdoDebugPageForm>())
    , m_widget(formWidgetIn(tab))
    , m_jobs(jobs)
{
    m_form->setupUi(m_widget);

    Ui::SdoDebugPageForm &f = *m_form;
    // The slots are connected by hand to the form's widgets. The line-edit slots fire on
    // editingFinished, so a value is taken when the field loses focus or Return is pressed.
    connect(f.t6_g2_lineEdit_1_device_addr, &QLineEdit::editingFinished, this,
            &SdoDebugPage::on_t6_g2_lineEdit_1_device_addr_editingFinished);
    connect(f.t6_g2_lineEdit_2_reg_index_addr, &QLineEdit::editingFinished, this,
            &SdoDebugPage::on_t6_g2_lineEdit_2_reg_index_addr_editingFinished);
    connect(f.t6_g2_lineEdit_3_reg_sub_index_addr, &QLineEdit::editingFinished, this,
            &SdoDebugPage::on_t6_g2_lineEdit_3_reg_sub_index_addr_editingFinished);
    connect(f.t6_g2_lineEdit_4_data_dec, &QLineEdit::editingFinished, this,
            &SdoDebugPage::on_t6_g2_lineEdit_4_data_dec_editingFinished);
    connect(f.t6_g2_comboBox_1_data_len, QOverload<int>::of(&QComboBox::activated), this,
            &SdoDebugPage::on_t6_g2_comboBox_1_data_len_activated);
    connect(f.t6_g2_checkBox_1_HEX, &QCheckBox::clicked, this, &SdoDebugPage::on_t6_g2_checkBox_1_HEX_clicked);
    connect(f.t6_g2_pushButton_1_read_2, &QPushButton::clicked, this,
            &SdoDebugPage::on_t6_g2_pushButton_1_read_2_clicked);
    connect(f.t6_g2_pushButton_2_write_2, &QPushButton::clicked, this,
            &SdoDebugPage::on_t6_g2_pushButton_2_write_2_clicked);

    // The record starts from its defaults (node 1, object 0x6041 sub 0, 16-bit width, value 0).
    // The fields show it, and every input stays disabled until setPortOpen(true).
    CANopen_debug = CANopen_debug_t();
    refreshSdoDebugView();
    setSdoDebugPageDisabled(true);
}

SdoDebugPage::~SdoDebugPage() = default;

void SdoDebugPage::retranslate()
{
    m_form->retranslateUi(m_widget);
    // After the form's texts are retranslated, the fields are filled from the record again.
    refreshSdoDebugView();
}

void SdoDebugPage::refreshSdoDebugView()
{
    Ui::SdoDebugPageForm &f = *m_form;
    f.t6_g2_lineEdit_1_device_addr->setText(QString::number(CANopen_debug.device_addr));
    f.t6_g2_lineEdit_2_reg_index_addr->setText(hex2(CANopen_debug.reg_index_addr));
    f.t6_g2_lineEdit_3_reg_sub_index_addr->setText(hex2(CANopen_debug.reg_sub_index_addr));
    // reg_data_len is used directly as the combo box index, 0 to 2.
    f.t6_g2_comboBox_1_data_len->setCurrentIndex(CANopen_debug.reg_data_len);
    // The value's display follows the HEX box, and the data edit slot parses in the same base, so
    // the text shown can be read back unchanged.
    f.t6_g2_lineEdit_4_data_dec->setText(f.t6_g2_checkBox_1_HEX->isChecked() ? hex2(CANopen_debug.reg_data_val)
                                                                             : QString::number(CANopen_debug.reg_data_val));
}

void SdoDebugPage::setSdoDebugPageDisabled(bool disabled)
{
    Ui::SdoDebugPageForm &f = *m_form;
    QWidget *widgets[] = {f.t6_g2_lineEdit_1_device_addr, f.t6_g2_lineEdit_2_reg_index_addr,
                          f.t6_g2_lineEdit_3_reg_sub_index_addr, f.t6_g2_lineEdit_4_data_dec,
                          f.t6_g2_comboBox_1_data_len, f.t6_g2_checkBox_1_HEX,
                          f.t6_g2_pushButton_1_read_2, f.t6_g2_pushButton_2_write_2};
    for (QWidget *w : widgets)
        w->setDisabled(disabled);
}

// ---- edits ---------------------------------------------------------------------

void SdoDebugPage::on_t6_g2_lineEdit_1_device_addr_editingFinished()
{
    // The node is parsed in decimal. "0" parses but fails node >= 1, and "128" fails the bound;
    // both keep the previous node.
    quint64 node = 0;
    // Node 0 is the broadcast address and 128 and above do not exist on the bus.
    if (parseBounded(m_form->t6_g2_lineEdit_1_device_addr->text(), 10, 127, node) && node >= 1) {
        CANopen_debug.device_addr = uint8_t(node);
        qDebug().noquote() << "CANopen_debug.device_addr:" << CANopen_debug.device_addr;
    } else {
        inputError();
    }
    refreshSdoDebugView();
}

void SdoDebugPage::on_t6_g2_lineEdit_2_reg_index_addr_editingFinished()
{
    quint64 index = 0;
    // The index and sub-index are always parsed as hex, whatever the HEX box says, so "6041" is
    // 0x6041.
    if (parseBounded(m_form->t6_g2_lineEdit_2_reg_index_addr->text(), 16, 0xFFFF, index)) {
        CANopen_debug.reg_index_addr = uint16_t(index);
        qDebug().noquote() << "CANopen_debug.reg_index_addr:" << hex4(CANopen_debug.reg_index_addr);
    } else {
        inputError();
    }
    refreshSdoDebugView();
}

void SdoDebugPage::on_t6_g2_lineEdit_3_reg_sub_index_addr_editingFinished()
{
    quint64 subIndex = 0;
    if (parseBounded(m_form->t6_g2_lineEdit_3_reg_sub_index_addr->text(), 16, 0xFF, subIndex)) {
        CANopen_debug.reg_sub_index_addr = uint8_t(subIndex);
        qDebug().noquote() << "CANopen_debug.reg_sub_index_addr:" << hex4(CANopen_debug.reg_sub_index_addr);
    } else {
        inputError();
    }
    refreshSdoDebugView();
}

void SdoDebugPage::on_t6_g2_lineEdit_4_data_dec_editingFinished()
{
    quint64 value = 0;
    // The base follows the HEX box. With it unchecked, "FF" is refused; with it checked, "FF" is
    // 255. The bound keeps the value within 32 bits.
    const int base = m_form->t6_g2_checkBox_1_HEX->isChecked() ? 16 : 10;
    if (parseBounded(m_form->t6_g2_lineEdit_4_data_dec->text(), base, 0xFFFFFFFFu, value)) {
        CANopen_debug.reg_data_val = uint32_t(value);
        qDebug().noquote() << "CANopen_debug.reg_data_val: hex:" << hex4(CANopen_debug.reg_data_val);
        qDebug().noquote() << "CANopen_debug.reg_data_val: dec:" << CANopen_debug.reg_data_val;
    } else {
        inputError();
    }
    refreshSdoDebugView();
}

void SdoDebugPage::on_t6_g2_comboBox_1_data_len_activated(int)
{
    // Only the width index is stored here. The value is not cut to the width until the write.
    CANopen_debug.reg_data_len = uint16_t(m_form->t6_g2_comboBox_1_data_len->currentIndex());
    qDebug() << "on_t6_g2_comboBox_1_data_len_activated";
    qDebug().noquote() << "CANopen_debug.reg_data_len:" << CANopen_debug.reg_data_len;
}

void SdoDebugPage::on_t6_g2_checkBox_1_HEX_clicked()
{
    // The stored value does not change; only its display switches between hex and decimal.
    refreshSdoDebugView();
}

void SdoDebugPage::on_t6_g2_pushButton_1_read_2_clicked()
{
    qDebug() << "on_t6_g2_pushButton_1_read_2_clicked";
    // This only asks the job state for a page-6 job with the read code; the transfer itself
    // happens in readStep when the sequencer runs.
    m_jobs.requestPageJob(6, uint16_t(kRead));
}

void SdoDebugPage::on_t6_g2_pushButton_2_write_2_clicked()
{
    qDebug() << "on_t6_g2_pushButton_2_write_2_clicked";
    m_jobs.requestPageJob(6, uint16_t(kWrite));
}

// ---- sequencer -----------------------------------------------------------------

void SdoDebugPage::runSdoDebugSequencer(int16_t jobCode)
{
    // A nonzero code starts a job from step 0. A code of -1 does so without marking the job state
    // busy, which leaves the page idle, since -1 matches no branch below. A zero code continues
    // the current job.
    if (jobCode != 0) {
        if (jobCode != -1)
            m_jobs.pageJobBusy = 1;
        m_job = jobCode;
        m_step = 0;
    }
    // Nothing moves on a turn that is not eligible, so each step below takes a turn of its own.
    if (!turnIsEligible())
        return;
    if (m_job == kRead) {
        readStep();
    } else if (m_job == kWrite) {
        writeStep();
    } else if (m_job == 0) {
        m_jobs.pageJobBusy = 0;
        m_job = -1;
    }
}

void SdoDebugPage::readStep()
{
    // A read takes four eligible turns: place the request, check the result, set m_job to 0, then
    // release the job state in runSdoDebugSequencer.
    if (m_step == 0) {
        m_step = 1;
        SdoClient::requestRead(CANopen_debug.device_addr, CANopen_debug.reg_index_addr,
                               CANopen_debug.reg_sub_index_addr);
        qDebug() << "CANopen_SDO_READ";
        return;
    }
    if (m_step == 1) {
        m_step = 2;
        qDebug() << "CANopen_SDO_RX IN";
        // A zero status counts as no answer: the notice is posted and the record stays as it was.
        // The job still goes on to finish.
        if (SdoClient::resultStatus() == 0) {
            MessageBoxes::post(MessageBoxes::Kind::Information, QStringLiteral("提示"), QStringLiteral("读失败"));
            return;
        }
        SdoClient::clearResultStatus();
        takeReadAnswer();
        // The refresh shows the width the drive answered with in the combo box, and the value in
        // the HEX box's base.
        refreshSdoDebugView();
        return;
    }
    m_job = 0;
}

void SdoDebugPage::takeReadAnswer()
{
    const uint16_t index = SdoClient::resultIndex();
    const uint8_t subIndex = SdoClient::resultSubIndex();
    const uint8_t width = SdoClient::resultBitWidth();
    qDebug().noquote() << "CANopen_reg_index:" << hex4(index);
    qDebug().noquote() << "CANopen_reg_sub_index:" << hex4(subIndex);
    qDebug().noquote() << "CANopen_reg_rsp_type:" << width;
    // An answer for another object leaves the record untouched.
    if (index != CANopen_debug.reg_index_addr || subIndex != CANopen_debug.reg_sub_index_addr)
        return;
    // The drive's own width wins over the one selected on the page.
    switch (width) {
    case 8:
        CANopen_debug.reg_data_len = 0;
        CANopen_debug.reg_data_val = SdoClient::resultValue8();
        break;
    case 16:
        CANopen_debug.reg_data_len = 1;
        CANopen_debug.reg_data_val = SdoClient::resultValue16();
        break;
    case 32:
        CANopen_debug.reg_data_len = 2;
        CANopen_debug.reg_data_val = SdoClient::resultValue32();
        break;
    // Any other width leaves both the width and the value unchanged.
    default:
        break;
    }
}

void SdoDebugPage::writeStep()
{
    const CANopen_debug_t &r = CANopen_debug;
    if (m_step == 0) {
        m_step = 1;
        // The selected width both picks the transfer and cuts the value: with index 1, a value of
        // 0x12345 is sent as 0x2345. An index outside 0 to 2 sends nothing, but the job still
        // steps on.
        switch (r.reg_data_len) {
        case 0:
            SdoClient::requestWrite8(r.device_addr, r.reg_index_addr, r.reg_sub_index_addr, uint8_t(r.reg_data_val));
            break;
        case 1:
            SdoClient::requestWrite16(r.device_addr, r.reg_index_addr, r.reg_sub_index_addr, uint16_t(r.reg_data_val));
            break;
        case 2:
            SdoClient::requestWrite32(r.device_addr, r.reg_index_addr, r.reg_sub_index_addr, r.reg_data_val);
            break;
        default:
            break;
        }
        return;
    }
    if (m_step == 1) {
        m_step = 2;
        // A zero status is taken as a failed write and posts a notice; any other status is
        // cleared.
        if (SdoClient::resultStatus() != 0)
            SdoClient::clearResultStatus();
        else
            MessageBoxes::post(MessageBoxes::Kind::Information, QStringLiteral("提示"), QStringLiteral("写失败"));
        return;
    }
    m_job = 0;
}
