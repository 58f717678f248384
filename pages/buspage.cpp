/*
 * Runs the bus tab. Its buttons become page jobs asked of PageJobState, which the scheduler later
 * hands to runSequencer and on to BusSequencer. The node table and the emergency list are drawn
 * from BusMonitor. Monitor signals only mark the page dirty; markDirty, the single-shot timer and
 * runSequencer's own check then call refresh at most once every kRefreshTicks, plus once more when
 * a node's heartbeat is due to be marked lost. Rows are kept in m_items by node number, so each
 * redraw updates cells in place, while scan results and error histories arrive as sequencer
 * signals.
 */
#include "pages/buspage.h"

#include "base/tickcounter.h"
#include "protocol/emergencytext.h"
#include "ui_buspage.h"
#include "widgets/messageboxes.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Example: hex(0xa, 4) gives "0x000A"; only the digits are upper-cased, and the "0x" prefix stays
// lower case.
QString hex(uint32_t value, int digits)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// The NMT buttons whose command takes the node out of operation first ask.
bool asksFirst(int commandIndex)
{
    // The indices follow the button order in connectButtons: 1 stop, 3 reset node, 4 reset
    // communication. Start and pre-operational are sent without a question.
    return commandIndex == 1 || commandIndex == 3 || commandIndex == 4;
}
} // namespace

BusPage::BusPage(QWidget *tab, PageJobState &jobs)
    : m_form(std::make_unique<Ui::BusPageForm>())
    , m_jobs(jobs)
    , m_sequencer(jobs, m_monitor)
{
    m_widget = formWidgetIn(tab);
    m_form->setupUi(m_widget);
    // A few rows: every column as wide as its widest cell, the emergency taking the rest.
    QHeaderView *header = m_form->t8_treeWidget_nodes->header();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColEmergency, QHeaderView::Stretch);
    // Up to a thousand rows: fixed widths, so that a new row costs no measuring.
    QTreeWidget *emcy = m_form->t8_g4_treeWidget_emcy;
    const QFontMetrics metrics(emcy->font());
    // Each column gets the width of its sample text plus 20 pixels; the widths are set once here
    // and do not follow the texts added later.
    const char *const widest[4] = {"00:00:00.000", "Node", "0x0000", "life guard error or heartbeat error"};
    for (int c = 0; c < 4; ++c)
        emcy->setColumnWidth(c, metrics.horizontalAdvance(QLatin1String(widest[c])) + 20);
    QTreeWidget *errors = m_form->t8_g3_treeWidget_errors;
    const char *const widestError[3] = {"No.", "0x0000", "life guard error or heartbeat error"};
    for (int c = 0; c < 3; ++c)
        errors->setColumnWidth(c, metrics.horizontalAdvance(QLatin1String(widestError[c])) + 20);

    m_refreshTimer.setSingleShot(true);
    // The timer has one pending shot at a time, started either by markDirty for the throttle or by
    // refresh for the next loss deadline.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this]() { refresh(); });
    connect(&m_monitor, &BusMonitor::nodeChanged, this, [this](uint8_t) { markDirty(); });
    connect(&m_monitor, &BusMonitor::emergencyAdded, this, [this](const BusMonitor::Emergency &) {
        // This counter, not the deque's size, tells showEmergencies how many rows are new since
        // the last redraw.
        ++m_emergenciesAdded;
        markDirty();
    });
    connect(&m_sequencer, &BusSequencer::scanFinished, this, [this](int found) {
        m_form->t8_g1_label_scan->setText(tr("找到 %1 个节点").arg(found));
        refreshNow();
    });
    connect(&m_sequencer, &BusSequencer::errorHistoryRead, this, &BusPage::showErrorHistory);
    connectButtons();
    m_monitor.attach();
    // Called once the form exists, so every port-dependent button starts disabled.
    setPortOpen(false);
}

BusPage::~BusPage()
{
    // Pairs with the attach in the constructor.
    m_monitor.detach();
}

void BusPage::connectButtons()
{
    connect(m_form->t8_g1_btn_1_scan, &QPushButton::clicked, this, [this]() { startScan(); });
    // A null item (no current row) emits nothing. The node number comes from the UserRole data set
    // in showNode, not from the cell text.
    auto useNode = [this](QTreeWidgetItem *item) {
        if (item)
            emit useNodeRequested(item->data(ColNode, Qt::UserRole).toInt());
    };
    connect(m_form->t8_g1_btn_2_use_node, &QPushButton::clicked, this,
            [this, useNode]() { useNode(m_form->t8_treeWidget_nodes->currentItem()); });
    connect(m_form->t8_treeWidget_nodes, &QTreeWidget::itemDoubleClicked, this,
            [useNode](QTreeWidgetItem *item, int) { useNode(item); });
    // The array position is the command index that sendNmt and BusSequencer::kNmtCommand use: 0
    // start, 1 stop, 2 pre-operational, 3 reset node, 4 reset communication.
    QPushButton *nmt[BusSequencer::kNmtCommands] = {m_form->t8_g2_btn_1_nmt_start, m_form->t8_g2_btn_2_nmt_stop,
                                                    m_form->t8_g2_btn_3_nmt_preop, m_form->t8_g2_btn_4_nmt_reset,
                                                    m_form->t8_g2_btn_5_nmt_reset_comm};
    for (int i = 0; i < BusSequencer::kNmtCommands; ++i)
        connect(nmt[i], &QPushButton::clicked, this, [this, i]() { onNmtClicked(i); });
    connect(m_form->t8_g3_btn_1_read_errors, &QPushButton::clicked, this, [this]() {
        // The node is OR-ed into the job code's low bits, and BusSequencer::start takes it back
        // with code & 0x7F.
        if (!refusedWhileBusy())
            m_jobs.requestPageJob(pageNumber(), uint16_t(BusSequencer::ReadErrors | selectedNode()));
    });
    connect(m_form->t8_g3_btn_2_clear_errors, &QPushButton::clicked, this, [this]() {
        if (!refusedWhileBusy())
            m_jobs.requestPageJob(pageNumber(), uint16_t(BusSequencer::ClearErrors | selectedNode()));
    });
}

void BusPage::setPortOpen(bool open)
{
    m_portOpen = open;
    QWidget *needPort[] = {m_form->t8_g1_btn_1_scan,         m_form->t8_g2_btn_1_nmt_start,
                           m_form->t8_g2_btn_2_nmt_stop,     m_form->t8_g2_btn_3_nmt_preop,
                           m_form->t8_g2_btn_4_nmt_reset,    m_form->t8_g2_btn_5_nmt_reset_comm,
                           m_form->t8_g3_btn_1_read_errors,  m_form->t8_g3_btn_2_clear_errors};
    for (QWidget *w : needPort)
        w->setEnabled(open);
    // The scan label is cleared only when a scan was running, so a finished scan's count stays.
    // drop abandons the sequencer's current step and any queued command.
    if (!open) {
        if (m_sequencer.scanning())
            m_form->t8_g1_label_scan->clear();
        m_sequencer.drop();
    }
}

void BusPage::retranslate()
{
    m_form->retranslateUi(m_widget);
    refreshNow();
}

bool BusPage::refusedWhileBusy()
{
    // All three must be clear: no page job running, none asked for (pageJobCode nonzero), and the
    // sequencer idle.
    if (!m_jobs.pageJobBusy && !m_jobs.pageJobCode && !m_sequencer.busy())
        return false;
    MessageBoxes::post(MessageBoxes::Kind::Information, tr("提示"),
                       tr("页面任务或一键配置正在进行，请在其结束后再试。"));
    return true;
}

bool BusPage::startScan()
{
    if (refusedWhileBusy())
        return false;
    // Replaced by the found-count text when scanFinished arrives, or cleared if the port closes
    // mid-scan.
    m_form->t8_g1_label_scan->setText(tr("扫描中…"));
    m_jobs.requestPageJob(pageNumber(), BusSequencer::Scan);
    return true;
}

void BusPage::onNmtClicked(int commandIndex)
{
    const bool all = m_form->t8_g2_checkBox_all_nodes->isChecked();
    // With "all nodes" ticked the node is 0, and the question uses the all-nodes wording.
    const uint8_t node = all ? 0 : selectedNode();
    if (asksFirst(commandIndex)) {
        QString question;
        if (commandIndex == 1)
            question = all ? tr("停止所有节点？") : tr("停止节点 %1？").arg(node);
        else if (commandIndex == 3)
            question = all ? tr("复位所有节点？") : tr("复位节点 %1？").arg(node);
        else
            question = all ? tr("复位所有节点的通信？") : tr("复位节点 %1 的通信？").arg(node);
        // A "no" answer drops the command unsent.
        if (!MessageBoxes::question(tr("确认"), question))
            return;
    }
    sendNmt(commandIndex, node);
}

void BusPage::sendNmt(int commandIndex, uint8_t node)
{
    // queueNmt goes to BusSequencer::start. If the sequencer is idle, for example while another
    // page's job runs, the command becomes its step at once. Otherwise it waits in a single slot,
    // where a later command replaces an earlier one.
    const uint16_t job = BusSequencer::nmtJob(commandIndex, node);
    // A new page job would end the one that runs: then the command only
    // waits for the next free turn, which the running job leaves it.
    if (m_jobs.pageJobBusy || m_jobs.pageJobCode)
        m_sequencer.queueNmt(job);
    else
        m_jobs.requestPageJob(pageNumber(), job);
}

uint8_t BusPage::selectedNode() const
{
    const QTreeWidgetItem *item = m_form->t8_treeWidget_nodes->currentItem();
    // A current row that has been deselected doesn't count. m_schedulerNode is 1 until the first
    // runSequencer call stores the scheduler's node.
    return item && item->isSelected() ? uint8_t(item->data(ColNode, Qt::UserRole).toInt()) : m_schedulerNode;
}

void BusPage::runSequencer(uint8_t node, int16_t jobCode)
{
    m_schedulerNode = node;
    m_sequencer.runSequencer(jobCode);
    const uint32_t now = TickCounter::now();
    // The signed difference keeps the loss deadline right across counter wrap. Example: m_lossTick
    // 0xFFFFFFF0 and now 0x00000010 differ by 0x20, which is positive, so the redraw is due.
    if ((m_dirty && TickCounter::elapsed(m_lastRefresh, kRefreshTicks)) || (m_lossDue && int32_t(now - m_lossTick) >= 0))
        refresh();
}

void BusPage::markDirty()
{
    m_dirty = true;
    // The first change redraws at once. Example afterwards: with the last redraw at tick 1000 and
    // a change at 1030, left = 100 − 30 = 70, so the timer (taking ticks as milliseconds) fires at
    // 1100. A timer already due sooner is kept.
    if (!m_refreshedOnce || TickCounter::elapsed(m_lastRefresh, kRefreshTicks)) {
        refresh();
        return;
    }
    const int left = int(kRefreshTicks - (TickCounter::now() - m_lastRefresh));
    if (!m_refreshTimer.isActive() || m_refreshTimer.remainingTime() > left)
        m_refreshTimer.start(left);
}

void BusPage::refreshNow()
{
    refresh();
}

void BusPage::refresh()
{
    const uint32_t now = TickCounter::now();
    m_dirty = false;
    m_refreshedOnce = true;
    m_lastRefresh = now;
    // Stopping cancels a pending throttle shot; the loss wake below may restart the timer.
    m_refreshTimer.stop();
    // Rows are only added here, so a node stays in the table once it has been drawn.
    for (const auto &kv : m_monitor.nodes())
        showNode(kv.second, now);
    showEmergencies();
    // Woken again when the first node would be marked lost.
    const int64_t loss = m_monitor.ticksUntilNextLoss(now);
    m_lossDue = loss >= 0;
    m_lossTick = now + uint32_t(loss);
    if (m_lossDue)
        m_refreshTimer.start(int(loss));
}

QString BusPage::stateText(int state)
{
    switch (state) {
    // -1 gives an empty cell. Any state not listed shows its number in two hex digits, e.g. 5 as
    // "未知 (0x05)".
    case -1: return QString();
    case BusMonitor::StateBootUp: return tr("启动");
    case BusMonitor::StateStopped: return tr("停止");
    case BusMonitor::StateOperational: return tr("运行");
    case BusMonitor::StatePreOperational: return tr("预运行");
    default: return tr("未知 (0x%1)").arg(QStringLiteral("%1").arg(state, 2, 16, QLatin1Char('0')).toUpper());
    }
}

QString BusPage::fieldText(const BusMonitor::Field &field, bool text) const
{
    // Unknown (the read got no result) shows empty and Refused (the node aborted it) shows a dash,
    // so the two stay distinguishable.
    switch (field.state) {
    case BusMonitor::Field::State::Unknown: return QString();
    case BusMonitor::Field::State::Refused: return QStringLiteral("—");
    case BusMonitor::Field::State::Known: break;
    }
    if (!text)
        return hex(field.value, 8);
    // Trailing NUL bytes are stripped before the bytes are decoded as Latin-1.
    QByteArray bytes = field.bytes;
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromLatin1(bytes);
}

QTreeWidgetItem *BusPage::nodeItem(uint8_t node) const
{
    const auto it = m_items.find(node);
    return it == m_items.end() ? nullptr : it->second;
}

void BusPage::showNode(const BusMonitor::Node &node, uint32_t now)
{
    QTreeWidgetItem *item = nodeItem(node.node);
    if (!item) {
        item = new QTreeWidgetItem;
        item->setData(ColNode, Qt::UserRole, int(node.node));
        item->setText(ColNode, QString::number(node.node));
        // In the order of the node numbers.
        const auto next = m_items.upper_bound(node.node);
        QTreeWidget *tree = m_form->t8_treeWidget_nodes;
        tree->insertTopLevelItem(next == m_items.end() ? tree->topLevelItemCount()
                                                       : tree->indexOfTopLevelItem(next->second),
                                 item);
        m_items[node.node] = item;
    }
    // Only changed texts are written, so a redraw leaves unchanged cells untouched.
    auto set = [item](int column, const QString &text) {
        if (item->text(column) != text)
            item->setText(column, text);
    };
    set(ColState, stateText(node.state));
    QString heartbeat;
    if (node.periodMs > 0)
        heartbeat = m_monitor.isLost(node.node, now) ? tr("%1 ms，丢失").arg(node.periodMs)
                                                     : tr("%1 ms").arg(node.periodMs);
    set(ColHeartbeat, heartbeat);
    for (int f = 0; f < BusMonitor::FieldCount; ++f)
        set(ColVendor + f, fieldText(node.identity[f], f >= BusMonitor::Name));
    // The code in words; its register and manufacturer bytes in the tooltip and the history below.
    set(ColEmergency, node.emergencySeen ? EmergencyText::codeLine(node.lastEmergency.code()) : QString());
    item->setToolTip(ColEmergency, node.emergencySeen ? EmergencyText::frameText(node.lastEmergency.data) : QString());
}

void BusPage::showEmergencies()
{
    QTreeWidget *tree = m_form->t8_g4_treeWidget_emcy;
    const std::deque<BusMonitor::Emergency> &history = m_monitor.emergencies();
    // Example: with 12 added and 9 shown, fresh is 3 and the last three deque entries become rows.
    // The cap keeps the iterator inside the deque when more entries arrived between redraws than
    // it holds.
    const uint64_t fresh = std::min<uint64_t>(m_emergenciesAdded - m_emergenciesShown, history.size());
    m_emergenciesShown = m_emergenciesAdded;
    if (fresh == 0)
        return;
    QList<QTreeWidgetItem *> items;
    // Walks the fresh entries from oldest to newest. Prepending each one puts the newest first,
    // and inserting at row 0 keeps the block above the older rows.
    for (auto it = history.end() - std::ptrdiff_t(fresh); it != history.end(); ++it) {
        const BusMonitor::Emergency &e = *it;
        auto *item = new QTreeWidgetItem;
        item->setText(0, e.time.toString(QStringLiteral("hh:mm:ss.zzz")));
        item->setText(1, QString::number(e.node));
        item->setText(2, hex(e.code(), 4));
        item->setText(3, EmergencyText::codeText(e.code()));
        item->setText(4, hex(e.errorRegister(), 2) + QStringLiteral(" (") + EmergencyText::registerText(e.errorRegister())
                             + QLatin1Char(')'));
        items.prepend(item);  // newest first
    }
    tree->insertTopLevelItems(0, items);
    // Rows beyond kMaxEmergencies are deleted from the bottom, which holds the oldest.
    while (tree->topLevelItemCount() > BusMonitor::kMaxEmergencies)
        delete tree->takeTopLevelItem(tree->topLevelItemCount() - 1);
}

void BusPage::showErrorHistory(uint8_t node, const QVector<uint32_t> &entries)
{
    QTreeWidget *tree = m_form->t8_g3_treeWidget_errors;
    // Each read replaces the whole list and retitles the group with the node it came from.
    tree->clear();
    m_form->t8_g3_groupBox->setTitle(tr("错误历史 (1003)") + QStringLiteral(" - ") + tr("节点 %1").arg(node));
    if (entries.isEmpty()) {
        auto *item = new QTreeWidgetItem(tree);
        item->setText(2, tr("无错误记录"));
        return;
    }
    for (int i = 0; i < entries.size(); ++i) {
        // Example: entry 0x00AB2310 shows code 0x2310 with its text, and its upper half 0x00AB in
        // the last column.
        const uint16_t code = uint16_t(entries[i]);
        auto *item = new QTreeWidgetItem(tree);
        item->setText(0, QString::number(i + 1));
        item->setText(1, hex(code, 4));
        item->setText(2, EmergencyText::codeText(code));
        item->setText(3, hex(entries[i] >> 16, 4));
    }
}
