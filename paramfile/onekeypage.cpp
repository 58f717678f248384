/*
 * Runs the one-key tab. Its buttons become page-7 job requests through the shared PageJobState.
 * The embedded OneKeySequencer uses this page as its host and calls back for the mode, the group
 * check boxes, the progress bar, and the stop and finish handling. Starting a read or configure
 * run enables the progress bar at 0 and locks the first five page tabs. Stopping, finishing or
 * closing the port unlocks them again. While the port is closed, the group boxes, mode combo box
 * and run buttons are disabled, but the save and parameter-file buttons stay usable.
 */
#include "paramfile/onekeypage.h"

#include "ui_onekeypage.h"

#include <QDebug>
#include <QStandardItemModel>
#include <QTabWidget>

namespace {

// Combo-box item i stands for the mode listed at position i. Item 0 is the placeholder, so mode 0
// and any mode not listed both show as item 0.
constexpr uint8_t kModes[4] = {0, 1, 3, 6};  // item i stands for mode kModes[i]
constexpr int kLockedTabs = 5;
constexpr uint16_t kRead = 0x7001;
constexpr uint16_t kConfigure = 0x7002;
constexpr uint16_t kStop = 0x7003;
constexpr uint8_t kModeControlPage = 2;
constexpr uint16_t kStoreParameters = 0x2044;

} // namespace

OneKeyPage::OneKeyPage(QWidget *tab, QTabWidget *pageTabs, PageJobState &jobs)
    : m_form(std::make_unique<Ui::OneKeyPageForm>())
    , m_pageTabs(pageTabs)
    , m_jobs(jobs)
    , m_sequencer(jobs, *this)
{
    m_widget = formWidgetIn(tab);
    // setupUi must run before the connects below, because the form's widget pointers are only set
    // by it.
    m_form->setupUi(m_widget);

    Ui::OneKeyPageForm &f = *m_form;
    connect(f.t7_g3_pushButton_1_read, &QPushButton::clicked, this, &OneKeyPage::on_t7_g3_pushButton_1_read_clicked);
    connect(f.t7_g3_pushButton_1_OKC, &QPushButton::clicked, this, &OneKeyPage::on_t7_g3_pushButton_1_OKC_clicked);
    connect(f.t7_g3_pushButton_2_stop, &QPushButton::clicked, this, &OneKeyPage::on_t7_g3_pushButton_2_stop_clicked);
    connect(f.t7_g2_btn_22_save_power_down_param, &QPushButton::clicked, this,
            &OneKeyPage::on_t7_g2_btn_22_save_power_down_param_clicked);
    connect(f.t7_g1_pushButton_3_export_param, &QPushButton::clicked, this,
            &OneKeyPage::on_t7_g1_pushButton_3_export_param_clicked);
    connect(f.t7_g1_pushButton_2_import_param, &QPushButton::clicked, this,
            &OneKeyPage::on_t7_g1_pushButton_2_import_param_clicked);
    // The page starts disabled, as if the port were closed, and setPortOpen(true) enables it.
    // initOneKeyPage then checks all five groups and selects mode 1.
    setOneKeyPageDisabled(true);
    initOneKeyPage();
}

OneKeyPage::~OneKeyPage() = default;

void OneKeyPage::setPortOpen(bool open)
{
    // Opening only enables the controls and puts the progress back to 0. Closing also drops any
    // run in the sequencer and unlocks the tabs.
    setOneKeyPageDisabled(!open);
    if (!open) {
        endRunOnPortClosed();
        setPageTabsLocked(false);
    }
}

void OneKeyPage::initOneKeyPage()
{
    // Every group starts checked, so a run includes all five groups until the user unticks some.
    for (int group = 1; group <= kGroups; ++group)
        groupBox(group)->setChecked(true);
    // "0-未定义" only shows a mode the drive reports that has no item; the user cannot pick it.
    if (auto *model = qobject_cast<QStandardItemModel *>(m_form->t7_g2_n3_comboBox->model()))
        model->item(0)->setEnabled(false);
    // Item 1 is mode 1. Item 0 is disabled above, so the user can only reach it through
    // setOneKeyModeValue.
    m_form->t7_g2_n3_comboBox->setCurrentIndex(1);
}

void OneKeyPage::retranslate()
{
    // The form re-sets the items' texts only; the selection stays.
    m_form->retranslateUi(m_widget);
}

QCheckBox *OneKeyPage::groupBox(int group) const
{
    // Groups 1..5 map to these boxes in this order. Any other number gives nullptr, which
    // oneKeyGroupValue reads as 0 and setOneKeyGroupValue ignores.
    switch (group) {
    case 1: return m_form->t7_g2_n1_checkBox;
    case 2: return m_form->t7_g2_n4_checkBox;
    case 3: return m_form->t7_g2_n5_checkBox;
    case 4: return m_form->t7_g2_n6_checkBox;
    case 5: return m_form->t7_g2_n7_checkBox;
    default: return nullptr;
    }
}

void OneKeyPage::setOneKeyPageDisabled(bool disabled)
{
    Ui::OneKeyPageForm &f = *m_form;
    for (QWidget *w : {static_cast<QWidget *>(f.t7_g2_n1_checkBox), static_cast<QWidget *>(f.t7_g2_n3a_label),
                       static_cast<QWidget *>(f.t7_g2_n3_comboBox), static_cast<QWidget *>(f.t7_g2_n4_checkBox),
                       static_cast<QWidget *>(f.t7_g2_n5_checkBox), static_cast<QWidget *>(f.t7_g2_n6_checkBox),
                       static_cast<QWidget *>(f.t7_g2_n7_checkBox), static_cast<QWidget *>(f.t7_g3_pushButton_1_read),
                       static_cast<QWidget *>(f.t7_g3_pushButton_1_OKC),
                       static_cast<QWidget *>(f.t7_g3_pushButton_2_stop)})
        w->setDisabled(disabled);
    // The progress bar is not in the list above. It follows the same state through
    // setOneKeyProgress, and its value returns to 0 in both directions.
    setOneKeyProgress(disabled, 0);
}

void OneKeyPage::setOneKeyProgress(bool disabled, int value)
{
    QProgressBar *bar = m_form->t7_g2_n8_progressBar;
    bar->setDisabled(disabled);
    // A disabled bar shows 0 whatever value is passed.
    bar->setValue(disabled ? 0 : value);
}

void OneKeyPage::setPageTabsLocked(bool locked)
{
    // At most the first kLockedTabs tabs are touched; if there are fewer tabs, only those present
    // are changed.
    for (int i = 0; i < kLockedTabs && i < m_pageTabs->count(); ++i)
        m_pageTabs->setTabEnabled(i, !locked);
}

uint8_t OneKeyPage::oneKeyModeValue() const
{
    const int item = m_form->t7_g2_n3_comboBox->currentIndex();
    // For example, item 2 gives mode 3, and item -1 (no selection) gives 0.
    return (item >= 0 && item < 4) ? kModes[item] : 0;
}

void OneKeyPage::setOneKeyModeValue(uint8_t mode)
{
    // Only items 1..3 are searched. For example, mode 6 selects item 3, while mode 0 or mode 2
    // matches none and falls back to item 0.
    int item = 0;
    for (int i = 1; i < 4; ++i) {
        if (kModes[i] == mode)
            item = i;
    }
    m_form->t7_g2_n3_comboBox->setCurrentIndex(item);
}

uint8_t OneKeyPage::oneKeyGroupValue(int group) const
{
    const QCheckBox *box = groupBox(group);
    return box && box->isChecked() ? 1 : 0;
}

void OneKeyPage::setOneKeyGroupValue(int group, bool on)
{
    if (QCheckBox *box = groupBox(group))
        box->setChecked(on);
}

void OneKeyPage::endRunOnPortClosed()
{
    // The sequencer goes straight to idle and clears the busy flag, then the bar is disabled at 0.
    m_sequencer.dropRun();
    setOneKeyProgress(true, 0);
    setPageTabsLocked(false);
}

// ---- buttons --------------------------------------------------------------------

void OneKeyPage::startRun(uint16_t code)
{
    // The read or configure code goes to page 7's job. The bar starts at 0, and the tabs stay
    // locked until stop, finish or port close.
    m_jobs.requestPageJob(7, code);
    setOneKeyProgress(false, 0);
    setPageTabsLocked(true);
    m_jobs.clearPageJobMarks();
}

void OneKeyPage::on_t7_g3_pushButton_1_read_clicked()
{
    qDebug() << "t7_g3_pushButton_1_read";
    startRun(kRead);
}

void OneKeyPage::on_t7_g3_pushButton_1_OKC_clicked()
{
    qDebug() << "t7_g3_pushButton_1_OKC";
    startRun(kConfigure);
}

void OneKeyPage::on_t7_g3_pushButton_2_stop_clicked()
{
    qDebug() << "on_t7_g3_pushButton_2_stop_clicked";
    // This is also reached through oneKeyStopped when the sequencer ends a run on a failure, and
    // the bar is disabled at 0 in that case too.
    m_jobs.requestPageJob(7, kStop);
    setOneKeyProgress(true, 0);
    setPageTabsLocked(false);
}

void OneKeyPage::on_t7_g3_pushButton_1_read_1_OKC_end()
{
    qDebug() << "on_t7_g3_pushButton_1_read_1_OKC_end"
             << "\r\n";
    // This is reached through oneKeyFinished after the sequencer has set the bar to 100. Unlike
    // the stop button, it leaves the bar enabled at 100.
    m_jobs.requestPageJob(7, kStop);
    setPageTabsLocked(false);
}

void OneKeyPage::on_t7_g2_btn_22_save_power_down_param_clicked()
{
    qDebug() << "t7_g2_btn_22_save_power_down_param";
    // This asks page 2's job, not page 7's, and it locks no tabs.
    m_jobs.requestPageJob(kModeControlPage, kStoreParameters);
}

void OneKeyPage::on_t7_g1_pushButton_3_export_param_clicked()
{
    qDebug() << "t7_g1_pushButton_3_export_param";
    // Export and import are only signalled here; whoever connects these signals does the file
    // work.
    emit exportParamRequested();
}

void OneKeyPage::on_t7_g1_pushButton_2_import_param_clicked()
{
    qDebug() << "t7_g1_pushButton_2_import_param";
    emit importParamRequested();
}
