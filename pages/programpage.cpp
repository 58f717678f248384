/*
 * Builds and drives the program-control page: a table of 16 motion steps made of per-cell combo
 * and spin widgets, the input and output assignment combos, and start and stop buttons that
 * request run or stop jobs through the shared PageJobState. The constructor sets up the form,
 * wires the buttons and builds the table. After that, each row's work-mode and jump-kind boxes
 * re-run refreshProgramRow, which refills the sub-modes and re-applies the rules that enable
 * fields. Parameter-file keys reach the widgets through setProgramValue and programValue, which
 * route by index to the step count, an assignment combo or a step's field. readStepRecord packs a
 * row for the sequencer, and setProgramPageDisabled keeps m_running in step with which controls
 * can be edited.
 */
#include "pages/programpage.h"

#include "ui_programpage.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeWidget>

namespace {

// Job codes passed to requestPageJob together with page number 5: one asks for a run, the other
// for a stop.
constexpr uint16_t kRunJob = 0x5001;
constexpr uint16_t kStopJob = 0x5002;
// File keys recognised by setProgramValue and programValue; step s uses kFirstStepKey + (s - 1),
// so the 16 steps span 0x5504 to 0x5513.
constexpr uint16_t kStepCountKey = 0x5501;
constexpr uint16_t kInputKey = 0x5502;
constexpr uint16_t kOutputKey = 0x5503;
constexpr uint16_t kFirstStepKey = 0x5504;
constexpr uint8_t kPageNumber = 5;

// A combo value the list cannot show (from a parameter file) is kept here and
// handed back unchanged until the user picks an item.
const char *const kUnlisted = "unlistedValue";

// Item i of the work-mode combo means mode kModeValues[i], and the list skips values: item 2 is
// mode 3 and item 3 is mode 6. workModeValue and setStepField translate between the two.
const int kModeValues[4] = {0, 1, 3, 6};
const char *const kModeTexts[4] = {QT_TRANSLATE_NOOP("ProgramPage", "0-无"), QT_TRANSLATE_NOOP("ProgramPage", "1-位置模式"),
                                   QT_TRANSLATE_NOOP("ProgramPage", "3-速度模式"),
                                   QT_TRANSLATE_NOOP("ProgramPage", "6-回原点模式")};
// fillSubModes picks one of these lists from the work mode: two entries for mode 1, four for mode
// 6 and the single placeholder otherwise. The stored sub-mode is the item index, not the number
// printed in the text.
const char *const kPositionSubModes[2] = {QT_TRANSLATE_NOOP("ProgramPage", "0-相对位置"),
                                          QT_TRANSLATE_NOOP("ProgramPage", "1-绝对位置")};
const char *const kHomingSubModes[4] = {
    QT_TRANSLATE_NOOP("ProgramPage", "17-回零模式"), QT_TRANSLATE_NOOP("ProgramPage", "18-回零模式"),
    QT_TRANSLATE_NOOP("ProgramPage", "24-回零模式"), QT_TRANSLATE_NOOP("ProgramPage", "29-回零模式")};
const char *const kNoSubMode[1] = {QT_TRANSLATE_NOOP("ProgramPage", "无")};
// Item order is the stored jump kind: 0 next step, 1 jump to a step, 2 and 3 wait-and-jump, 4
// conditional jump, 5 end. applyRowRules enables the switch signal and the targets by these
// indices.
const char *const kJumpKinds[6] = {
    QT_TRANSLATE_NOOP("ProgramPage", "转下一步"),       QT_TRANSLATE_NOOP("ProgramPage", "跳转-指定步骤"),
    QT_TRANSLATE_NOOP("ProgramPage", "等待跳转-过程"), QT_TRANSLATE_NOOP("ProgramPage", "等待跳转-结束"),
    QT_TRANSLATE_NOOP("ProgramPage", "判断跳转"),       QT_TRANSLATE_NOOP("ProgramPage", "结束")};
const char *const kNone = QT_TRANSLATE_NOOP("ProgramPage", "0-无");
// %1 is the 1-based step number, filled in by fillTargets and retranslateRow.
const char *const kStepTarget = QT_TRANSLATE_NOOP("ProgramPage", "步骤%1");

// Header texts are decoded as UTF-8 and are not passed through translated(). The 14th column is an
// empty filler one pixel wide.
const char *const kHeader[14] = {"步骤",          "工作模式",       "工作子模式",    "辅助输出",
                                 "启动速度\r\nRPM", "加速时间\r\nrps/s", "运行速度\r\nRPM", "脉冲数\r\nPLUSE",
                                 "减速时间\r\nrps/s", "跳转方式",       "转换信号",      "Y:跳转",
                                 "N:跳转",        ""};
const int kColumnWidths[14] = {40, 100, 90, 95, 60, 60, 60, 90, 60, 105, 90, 70, 70, 1};

// Looks the text up in the ProgramPage translation context, which matches the QT_TRANSLATE_NOOP
// marks above.
QString translated(const char *text) { return ProgramPage::tr(text); }

// Replaces every item, so any selection is lost; callers set the index afterwards.
void fillItems(QComboBox *combo, const char *const *texts, int count)
{
    combo->clear();
    for (int i = 0; i < count; ++i)
        combo->addItem(translated(texts[i]));
}

// Changes only item texts in place, so the current index and any kept unlisted value survive a
// language change. The count bound skips texts for items the combo lacks.
void retextItems(QComboBox *combo, const char *const *texts, int count)
{
    for (int i = 0; i < count && i < combo->count(); ++i)
        combo->setItemText(i, translated(texts[i]));
}

// "0-无", then n as four binary digits: the pattern lists of the signal and output columns.
void fillPatterns(QComboBox *combo, const char *kind)
{
    combo->addItem(translated(kNone));
    // Item n reads n-kind:bbbb, and its index equals n, which is what comboValue stores; for
    // example, n = 5 with kind DO gives 5-DO:0101.
    for (int n = 1; n <= 15; ++n)
        combo->addItem(QStringLiteral("%1-%2:%3").arg(n).arg(QLatin1String(kind)).arg(n, 4, 2, QLatin1Char('0')));
}

void fillTargets(QComboBox *combo)
{
    // Item i names step i + 1; targetValue and setTargetValue undo this offset.
    for (int n = 1; n <= ProgramPage::kSteps; ++n)
        combo->addItem(translated(kStepTarget).arg(n));
}

uint32_t comboValue(const QComboBox *combo)
{
    // A plain combo's value is its item index. With nothing selected (-1) it returns the value
    // setComboValue kept in the kUnlisted property, or 0 if none was kept.
    const int index = combo->currentIndex();
    return index >= 0 ? uint32_t(index) : combo->property(kUnlisted).toUInt();
}

void setComboValue(QComboBox *combo, uint32_t value)
{
    // A value that names an item selects it. A larger value clears the selection and is kept so it
    // reads back unchanged: 20 on a 16-item pattern list leaves index -1, and comboValue returns
    // 20. The property is left in place afterwards but is read only while the index is -1.
    if (value < uint32_t(combo->count())) {
        combo->setCurrentIndex(int(value));
        return;
    }
    combo->setCurrentIndex(-1);
    combo->setProperty(kUnlisted, value);
}

// Step targets are step numbers: item i is step i + 1.
uint32_t targetValue(const QComboBox *combo)
{
    // Same scheme shifted by one, with index 0 meaning step 1. Value 0, or anything past the item
    // count, is kept as unlisted.
    const int index = combo->currentIndex();
    return index >= 0 ? uint32_t(index + 1) : combo->property(kUnlisted).toUInt();
}

void setTargetValue(QComboBox *combo, uint32_t value)
{
    if (value >= 1 && value <= uint32_t(combo->count())) {
        combo->setCurrentIndex(int(value - 1));
        return;
    }
    combo->setCurrentIndex(-1);
    combo->setProperty(kUnlisted, value);
}

// A value outside the spin box's range is refused rather than cut to its limit:
// a clamped distance or speed would run a different program than the file holds.
void setSpinValue(QSpinBox *spin, uint32_t value)
{
    // The value is read as signed, so a file's 0xFFFFF830 becomes -2000 and fits the pulses box.
    // Boxes with minimum 0 refuse such a value, and a refused value leaves the old one showing.
    const auto v = int32_t(value);
    if (v >= spin->minimum() && v <= spin->maximum())
        spin->setValue(v);
    else
        qDebug() << "program value out of range:" << spin->objectName() << v;
}

} // namespace

// The form goes into the widget that formWidgetIn returns for the tab. The sequencer gets the same
// job state and this page as its host.
ProgramPage::ProgramPage(QWidget *tab, PageJobState &jobs)
    : m_jobs(jobs)
    , m_formWidget(formWidgetIn(tab))
    , m_form(std::make_unique<Ui::ProgramPageForm>())
    , m_sequencer(jobs, *this)
{
    // The widgets used below exist only after setupUi, so the connections and buildProgramTable
    // must follow it.
    m_form->setupUi(m_formWidget);

    connect(m_form->t5_g5_PushButton_1_start, &QPushButton::clicked, this, &ProgramPage::onStartClicked);
    connect(m_form->t5_g5_PushButton_2_stop, &QPushButton::clicked, this, &ProgramPage::onStopClicked);
    // activated fires only on a user's choice, not on setCurrentIndex, so a step count loaded from
    // a file shows its rows through setProgramValue instead.
    connect(m_form->T5_g2_comboBox_setps_num, QOverload<int>::of(&QComboBox::activated), this,
            &ProgramPage::onStepCountActivated);
    // Starts as if the link were closed: editing and start/stop stay locked until
    // setPortOpen(true).
    setProgramPageDisabled(true, false);
    buildProgramTable();
}

void ProgramPage::setPortOpen(bool open)
{
    // Opening or closing the link always leaves the page not running. A closed link keeps whatever
    // status text was showing.
    setProgramPageDisabled(!open, false);
    if (open)
        showProgramStatus(QStringLiteral("空闲"));
}

ProgramPage::~ProgramPage() = default;

QTreeWidget *ProgramPage::table() const
{
    return m_form->t5_treeWidget;
}

// ---- buttons --------------------------------------------------------------------

void ProgramPage::onStartClicked()
{
    qDebug() << "on_t5_g5_PushButton_1_start_clicked:";
    // The run job is requested before the controls lock. The page stays marked running until a
    // stop, a dropped run or a change of link state resets it.
    m_jobs.requestPageJob(kPageNumber, kRunJob);
    setProgramPageDisabled(false, true);
    showProgramStatus(QStringLiteral("启动中"));
    emit programStarted();
}

void ProgramPage::onStopClicked()
{
    qDebug() << "on_t5_g5_PushButton_2_stop_clicked:";
    stopProgram();
}

void ProgramPage::onStepCountActivated(int index)
{
    qDebug() << "on_T5_g2_comboBox_setps_num_activated:";
    // activated gives the item index, so index 3 shows the first four steps.
    showProgramSteps(index + 1);
}

void ProgramPage::stopProgram()
{
    // As an override of the host interface, this also serves callers other than the stop button,
    // giving them the same stop request, unlocking and idle text.
    m_jobs.requestPageJob(kPageNumber, kStopJob);
    setProgramPageDisabled(false, false);
    showProgramStatus(QStringLiteral("空闲"));
}

void ProgramPage::programDropped()
{
    // What the page shows must be what happens: the run is gone, so is the running state.
    if (!m_running)
        return;
    // Reached only while the page is marked running. It unlocks editing and shows idle but, unlike
    // stopProgram, requests no stop job.
    qDebug() << "program run dropped: another page took the job";
    setProgramPageDisabled(false, false);
    showProgramStatus(QStringLiteral("空闲"));
}

void ProgramPage::showProgramStatus(const QString &text)
{
    m_form->t5_g5_label_status->setText(text);
    // Records that the label holds a run text, so retranslate puts it back after retranslateUi
    // rewrites the form's texts.
    m_statusSet = true;
}

void ProgramPage::setProgramPageDisabled(bool linkClosed, bool running)
{
    // m_running is set here and nowhere else in this file, so isRunning and programDropped reflect
    // the last call.
    m_running = running;
    // These controls are disabled in every state, whatever the link or run.
    QWidget *always[] = {m_form->t5_g1_PushButton_1_read_param, m_form->t5_g1_PushButton_2_download_param,
                         m_form->t5_g3_comboBox_5_CTRG_CFG,     m_form->t5_g4_comboBox_1_DO_CFG,
                         m_form->t5_g4_comboBox_2_DO_CFG,       m_form->t5_g4_comboBox_3_DO_CFG,
                         m_form->t5_g4_comboBox_4_DO_CFG};
    for (QWidget *w : always)
        w->setDisabled(true);
    // Editing is locked both while running and while the link is closed. Start and stop depend
    // only on the link, so stop stays usable during a run.
    const bool locked = running || linkClosed;
    QWidget *editing[] = {m_form->T5_g2_comboBox_setps_num, m_form->t5_g3_comboBox_1_DI_CFG,
                          m_form->t5_g3_comboBox_2_DI_CFG,  m_form->t5_g3_comboBox_3_DI_CFG,
                          m_form->t5_g3_comboBox_4_DI_CFG,  m_form->t5_treeWidget};
    for (QWidget *w : editing)
        w->setDisabled(locked);
    m_form->t5_g5_PushButton_1_start->setDisabled(linkClosed);
    m_form->t5_g5_PushButton_2_stop->setDisabled(linkClosed);
}

void ProgramPage::runProgramSequencer(uint8_t node, int16_t jobCode)
{
    m_sequencer.runProgramSequencer(node, jobCode);
}

void ProgramPage::retranslate()
{
    // The label text is saved first because retranslateUi rewrites the form's texts. It is
    // restored only if a run status was ever set.
    const QString status = m_form->t5_g5_label_status->text();
    m_form->retranslateUi(m_formWidget);
    if (m_statusSet)
        m_form->t5_g5_label_status->setText(status);
    for (Row &r : m_rows) {
        if (r.item)
            retranslateRow(r);
    }
}

// ---- the table --------------------------------------------------------------------

void ProgramPage::buildProgramTable()
{
    // Default selections: all 16 steps shown, the DI and CTRG combos on items 1 to 5, and the DO
    // combos on items 1 to 4.
    m_form->T5_g2_comboBox_setps_num->setCurrentIndex(kSteps - 1);
    m_form->t5_g3_comboBox_1_DI_CFG->setCurrentIndex(1);
    m_form->t5_g3_comboBox_2_DI_CFG->setCurrentIndex(2);
    m_form->t5_g3_comboBox_3_DI_CFG->setCurrentIndex(3);
    m_form->t5_g3_comboBox_4_DI_CFG->setCurrentIndex(4);
    m_form->t5_g3_comboBox_5_CTRG_CFG->setCurrentIndex(5);
    m_form->t5_g4_comboBox_1_DO_CFG->setCurrentIndex(1);
    m_form->t5_g4_comboBox_2_DO_CFG->setCurrentIndex(2);
    m_form->t5_g4_comboBox_3_DO_CFG->setCurrentIndex(3);
    m_form->t5_g4_comboBox_4_DO_CFG->setCurrentIndex(4);

    QTreeWidget *tree = m_form->t5_treeWidget;
    // Clearing the tree deletes its items, so each Row's pointers are reset before the rows are
    // built again.
    tree->clear();
    for (Row &r : m_rows)
        r = Row();
    tree->setColumnCount(14);
    QStringList header;
    for (const char *text : kHeader)
        header << QString::fromUtf8(text);
    tree->setHeaderLabels(header);
    for (int c = 0; c < 14; ++c)
        tree->setColumnWidth(c, kColumnWidths[c]);
    // Rows are created in order from 1 to 16, so each new item is appended below the previous one.
    for (int row = 1; row <= kSteps; ++row)
        refreshProgramRow(row, true, false);
}

void ProgramPage::refreshProgramRow(int row, bool create, bool modeChanged)
{
    // Out-of-range rows and rows without an item are ignored. create builds the row's widgets
    // first, and modeChanged refills the sub-mode list and resets it to item 0. The enabling rules
    // run in every case.
    if (row < 1 || row > kSteps)
        return;
    if (create)
        createRow(row);
    Row &r = m_rows[row - 1];
    if (!r.item)
        return;
    if (modeChanged)
        fillSubModes(r);
    applyRowRules(r);
}

void ProgramPage::createRow(int row)
{
    QTreeWidget *tree = m_form->t5_treeWidget;
    Row &r = m_rows[row - 1];
    // The item shows its step number in column 0; the other columns hold widgets, not text.
    r.item = new QTreeWidgetItem(tree, QStringList(QString::number(row)));
    // Object names carry the zero-padded row: row 7 gives t5_treewidget_node_07_, which the debug
    // lines of setSpinValue and the activation handlers print.
    const QString prefix = QStringLiteral("t5_treewidget_node_%1_").arg(row, 2, 10, QLatin1Char('0'));

    // The work-mode and jump-kind boxes carry the names their diagnostic lines use.
    auto combo = [&](int column, const char *name) {
        auto *c = new QComboBox;
        c->setObjectName(prefix + QLatin1String(name));
        tree->setItemWidget(r.item, column, c);
        return c;
    };
    auto spin = [&](int column, const char *name, int minimum, int maximum, int value) {
        auto *s = new QSpinBox;
        s->setObjectName(prefix + QLatin1String(name));
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
        s->setRange(minimum, maximum);
        s->setValue(value);
        tree->setItemWidget(r.item, column, s);
        return s;
    };

    // The default program goes back and forth with growing distance and speed.
    const int d = (row - 1) / 2 + 1;
    r.workMode = combo(1, "2_combobox_sel");
    fillItems(r.workMode, kModeTexts, 4);
    // Item 1 is mode 1. It is set before fillSubModes, so the first sub-mode list is the two-entry
    // one.
    r.workMode->setCurrentIndex(1);
    r.subMode = combo(2, "sub_mode");
    fillSubModes(r);
    r.auxOutput = combo(3, "aux_output");
    fillPatterns(r.auxOutput, "DO");
    r.startSpeed = spin(4, "start_speed", 0, 65535, 50);
    r.acceleration = spin(5, "acceleration", 0, 65535, 100);
    // d runs 1, 1, 2, 2, 3 and so on. Row 3 therefore runs at 100 RPM for +4000 pulses and row 4
    // at 100 RPM for -4000: odd rows go forward, even rows go back.
    r.runSpeed = spin(6, "run_speed", 0, 65535, 50 * d);
    r.pulses = spin(7, "pulses", -30000000, 30000000, (row % 2 ? 2000 : -2000) * d);
    r.deceleration = spin(8, "deceleration", 0, 65535, 100);
    r.jumpKind = combo(9, "9_combobox_sel");
    fillItems(r.jumpKind, kJumpKinds, 6);
    // Each step moves on to the next except the last. That one jumps (kind 1) to its Y target,
    // which is set below to item 0, step 1, so the default program loops.
    r.jumpKind->setCurrentIndex(row == kSteps ? 1 : 0);
    r.switchSignal = combo(10, "switch_signal");
    fillPatterns(r.switchSignal, "DI");
    r.yTarget = combo(11, "y_target");
    fillTargets(r.yTarget);
    r.yTarget->setCurrentIndex(row == kSteps ? 0 : 1);
    r.nTarget = combo(12, "n_target");
    fillTargets(r.nTarget);
    // N target defaults to step 2 in every row; applyRowRules enables it only for kind 4.
    r.nTarget->setCurrentIndex(1);

    // Each handler captures its own row number. A mode change refills the sub-modes, while a
    // jump-kind change only re-applies the rules.
    connect(r.workMode, QOverload<int>::of(&QComboBox::activated), this, [this, row, prefix]() {
        qDebug() << qPrintable(QStringLiteral("on_") + prefix + QStringLiteral("2_combobox_sel_activated:"));
        refreshProgramRow(row, false, true);
    });
    connect(r.jumpKind, QOverload<int>::of(&QComboBox::activated), this, [this, row, prefix]() {
        qDebug() << qPrintable(QStringLiteral("on_") + prefix + QStringLiteral("9_combobox_sel_activated:"));
        refreshProgramRow(row, false, false);
    });
}

int ProgramPage::workModeValue(const QComboBox *combo)
{
    const int index = combo->currentIndex();
    // Indices outside the four items, including -1, read as mode 0.
    return index >= 0 && index < 4 ? kModeValues[index] : 0;
}

void ProgramPage::fillSubModes(Row &r)
{
    // Every refill resets the sub-mode to item 0, so a kept unlisted sub-mode no longer reads
    // back.
    const int mode = workModeValue(r.workMode);
    if (mode == 1)
        fillItems(r.subMode, kPositionSubModes, 2);
    else if (mode == 6)
        fillItems(r.subMode, kHomingSubModes, 4);
    else
        fillItems(r.subMode, kNoSubMode, 1);
    r.subMode->setCurrentIndex(0);
}

void ProgramPage::retranslateRow(Row &r)
{
    // The sub-mode list is re-texted for the current mode, matching what fillSubModes filled. Only
    // item 0 of the pattern lists needs translating, because their other texts are built from
    // numbers.
    retextItems(r.workMode, kModeTexts, 4);
    const int mode = workModeValue(r.workMode);
    if (mode == 1)
        retextItems(r.subMode, kPositionSubModes, 2);
    else if (mode == 6)
        retextItems(r.subMode, kHomingSubModes, 4);
    else
        retextItems(r.subMode, kNoSubMode, 1);
    r.auxOutput->setItemText(0, translated(kNone));
    r.switchSignal->setItemText(0, translated(kNone));
    retextItems(r.jumpKind, kJumpKinds, 6);
    for (int n = 1; n <= kSteps; ++n) {
        r.yTarget->setItemText(n - 1, translated(kStepTarget).arg(n));
        r.nTarget->setItemText(n - 1, translated(kStepTarget).arg(n));
    }
}

void ProgramPage::applyRowRules(Row &r)
{
    // Mode 0 disables every speed and distance field, and mode 3 keeps the speeds but not the
    // pulses. Deceleration is open only for modes 1 and 3, and the auxiliary output can never be
    // edited in the table.
    const int m = workModeValue(r.workMode);
    r.startSpeed->setEnabled(m != 0);
    r.acceleration->setEnabled(m != 0);
    r.runSpeed->setEnabled(m != 0);
    r.pulses->setEnabled(m != 0 && m != 3);
    r.deceleration->setEnabled(m == 1 || m == 3);
    r.auxOutput->setEnabled(false);

    // Kinds a mode cannot use stay in the list, greyed out.
    if (auto *model = qobject_cast<QStandardItemModel *>(r.jumpKind->model())) {
        for (int k = 0; k < 6 && k < model->rowCount(); ++k) {
            // Mode 0 offers every kind but 2, mode 3 offers only kinds 2 and 5, and modes 1 and 6
            // offer all six.
            const bool offered = m == 0 ? k != 2 : m == 3 ? (k == 2 || k == 5) : true;
            model->item(k)->setEnabled(offered);
        }
    }
    // A current kind the mode does not offer is moved, to 0 in mode 0 and to 2 in mode 3.
    // Switching a kind-0 row to mode 3, for example, turns it into kind 2.
    const int j = r.jumpKind->currentIndex();
    if (m == 0 && j == 2)
        r.jumpKind->setCurrentIndex(0);
    else if (m == 3 && (j == 0 || j == 1 || j == 3 || j == 4))
        r.jumpKind->setCurrentIndex(2);

    // Fields follow the resulting kind: a switch signal for kinds 2 to 4, a Y target for kinds 1
    // to 4, and an N target only for kind 4. An unlisted kind above 5 leaves all three disabled.
    const uint32_t kind = comboValue(r.jumpKind);
    r.switchSignal->setEnabled(kind == 2 || kind == 3 || kind == 4);
    r.yTarget->setEnabled(kind >= 1 && kind <= 4);
    r.nTarget->setEnabled(kind == 4);
}

void ProgramPage::showProgramSteps(int n)
{
    // Rows above n are hidden, not removed, so file keys still read and write their values. n = 0
    // hides every row.
    for (int row = 1; row <= kSteps; ++row) {
        if (m_rows[row - 1].item)
            m_rows[row - 1].item->setHidden(row > n);
    }
}

int ProgramPage::stepCount() const
{
    // Derived from the combo index, so an unselected box (-1) reads as 0 steps.
    return m_form->T5_g2_comboBox_setps_num->currentIndex() + 1;
}

uint8_t ProgramPage::inputPattern(uint16_t inputs) const
{
    // Each of DI1 to DI4 contributes its stored item value to the free function ::inputPattern.
    const int assignment[4] = {int(comboValue(m_form->t5_g3_comboBox_1_DI_CFG)),
                               int(comboValue(m_form->t5_g3_comboBox_2_DI_CFG)),
                               int(comboValue(m_form->t5_g3_comboBox_3_DI_CFG)),
                               int(comboValue(m_form->t5_g3_comboBox_4_DI_CFG))};
    return ::inputPattern(inputs, assignment);
}

bool ProgramPage::readStepRecord(int step, StepRecord &record) const
{
    // Fails only for a step outside 1 to 16 or a row not yet built; hidden rows still read.
    if (step < 1 || step > kSteps || !m_rows[step - 1].item)
        return false;
    const Row &r = m_rows[step - 1];
    // The work mode is stored as its mode value and the targets as step numbers, while the other
    // combos give item indices. These are narrowed to the record's 8- or 16-bit fields.
    record.workMode = uint8_t(workModeValue(r.workMode));
    record.subMode = uint8_t(comboValue(r.subMode));
    record.auxOutput = uint16_t(comboValue(r.auxOutput));
    record.startSpeed = uint16_t(r.startSpeed->value());
    record.acceleration = r.acceleration->value();
    record.runSpeed = r.runSpeed->value();
    record.pulses = r.pulses->value();
    record.deceleration = r.deceleration->value();
    record.jumpKind = uint16_t(comboValue(r.jumpKind));
    record.switchSignal = uint16_t(comboValue(r.switchSignal));
    record.yTarget = uint16_t(targetValue(r.yTarget));
    record.nTarget = uint16_t(targetValue(r.nTarget));
    return true;
}

// ---- values by file key -------------------------------------------------------------

QComboBox *ProgramPage::programCombo(uint16_t index, uint8_t subIndex) const
{
    if (index == kInputKey) {
        QComboBox *inputs[5] = {m_form->t5_g3_comboBox_1_DI_CFG, m_form->t5_g3_comboBox_2_DI_CFG,
                                m_form->t5_g3_comboBox_3_DI_CFG, m_form->t5_g3_comboBox_4_DI_CFG,
                                m_form->t5_g3_comboBox_5_CTRG_CFG};
        // Subindices 1 to 5 of the input key name DI1 to DI4 and CTRG. Any other subindex gives no
        // combo and falls through to the step-key check, which these keys never match.
        return subIndex >= 1 && subIndex <= 5 ? inputs[subIndex - 1] : nullptr;
    }
    if (index == kOutputKey) {
        QComboBox *outputs[4] = {m_form->t5_g4_comboBox_1_DO_CFG, m_form->t5_g4_comboBox_2_DO_CFG,
                                 m_form->t5_g4_comboBox_3_DO_CFG, m_form->t5_g4_comboBox_4_DO_CFG};
        // Subindices 1 to 4 of the output key name DO1 to DO4.
        return subIndex >= 1 && subIndex <= 4 ? outputs[subIndex - 1] : nullptr;
    }
    return nullptr;
}

void ProgramPage::setProgramValue(uint16_t index, uint8_t subIndex, uint32_t value)
{
    if (index == kStepCountKey) {
        // Only the low byte counts, so 0x0108 gives 8 steps. Counts above 16 are refused. A count
        // of 0 hides every row but leaves the combo on its current item.
        const uint32_t n = value & 0xFF;
        if (n > uint32_t(kSteps)) {
            qDebug() << "program step count out of range:" << n;
            return;
        }
        if (n != 0)
            m_form->T5_g2_comboBox_setps_num->setCurrentIndex(int(n - 1));
        showProgramSteps(int(n));
        return;
    }
    if (QComboBox *combo = programCombo(index, subIndex)) {
        // Assignment values are cut to their low byte before they are selected or kept as
        // unlisted.
        setComboValue(combo, value & 0xFF);
        return;
    }
    // Step keys map to steps 1 to 16; for example, 0x550A - 0x5504 + 1 gives step 7.
    if (index >= kFirstStepKey && index < kFirstStepKey + kSteps)
        setStepField(index - kFirstStepKey + 1, subIndex, value);
}

uint32_t ProgramPage::programValue(uint16_t index, uint8_t subIndex) const
{
    // Reads mirror writes, except that an unknown key or subindex returns 0.
    if (index == kStepCountKey)
        return uint32_t(stepCount());
    if (const QComboBox *combo = programCombo(index, subIndex))
        return comboValue(combo);
    if (index >= kFirstStepKey && index < kFirstStepKey + kSteps)
        return stepField(index - kFirstStepKey + 1, subIndex);
    return 0;
}

void ProgramPage::setStepField(int step, uint8_t field, uint32_t value)
{
    Row &r = m_rows[step - 1];
    // Callers here pass a step from 1 to 16. Fields outside 1 to 12 and unbuilt rows are ignored.
    if (!r.item || field < 1 || field > 12)
        return;
    switch (field) {
    case 1: {
        // The last matching mode value wins. A value that is not 0, 1, 3 or 6 selects item 0,
        // which is mode 0.
        int item = 0;
        for (int i = 0; i < 4; ++i) {
            if (uint32_t(kModeValues[i]) == value)
                item = i;
        }
        r.workMode->setCurrentIndex(item);
        // This refills the sub-modes and resets them to item 0, so a file must give field 1 before
        // field 2 for its sub-mode to survive. The early return skips the second refresh below.
        refreshProgramRow(step, false, true);
        return;
    }
    // Numeric fields go through setSpinValue, which refuses out-of-range values rather than
    // clamping them.
    case 4: setSpinValue(r.startSpeed, value); break;
    case 5: setSpinValue(r.acceleration, value); break;
    case 6: setSpinValue(r.runSpeed, value); break;
    case 7: setSpinValue(r.pulses, value); break;
    case 8: setSpinValue(r.deceleration, value); break;
    default: {
        // An unlisted value is kept only while the step's field can hold it.
        const uint32_t limit = field == 2 ? 0xFF : 0xFFFF;
        if (value > limit) {
            qDebug() << "program value out of range: step" << step << "field" << field << value;
            return;
        }
        // Fields 11 and 12 take step numbers; fields 2, 3, 9 and 10 take item indices.
        if (field == 11 || field == 12)
            setTargetValue(field == 11 ? r.yTarget : r.nTarget, value);
        else
            setComboValue(field == 2 ? r.subMode : field == 3 ? r.auxOutput : field == 9 ? r.jumpKind : r.switchSignal, value);
        break;
    }
    }
    // Re-applying the rules may also correct a jump kind the mode does not offer, so the value
    // read back can differ from the one set.
    refreshProgramRow(step, false, false);
}

uint32_t ProgramPage::stepField(int step, uint8_t field) const
{
    StepRecord s;
    // Reading through readStepRecord makes file values match what the sequencer gets. An unbuilt
    // row or an unknown field gives 0.
    if (!readStepRecord(step, s))
        return 0;
    switch (field) {
    case 1: return s.workMode;
    case 2: return s.subMode;
    case 3: return s.auxOutput;
    case 4: return s.startSpeed;
    case 5: return uint32_t(s.acceleration);
    case 6: return uint32_t(s.runSpeed);
    // The signed pulse count is returned as its 32-bit pattern: -2000 comes back as 0xFFFFF830,
    // which setStepField turns back into -2000.
    case 7: return uint32_t(s.pulses);
    case 8: return uint32_t(s.deceleration);
    case 9: return s.jumpKind;
    case 10: return s.switchSignal;
    case 11: return s.yTarget;
    case 12: return s.nTarget;
    default: return 0;
    }
}
