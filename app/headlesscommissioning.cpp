/*
 * Runs the one-key read, the one-key configure (with an optional store after it), or the
 * comparison with a file, for each listed node in turn on one link, with the main window built but
 * hidden. exec sets a hook so that afterSchedulerRun follows every scheduler run, opens the link
 * and spins a private event loop. afterSchedulerRun dispatches on m_stage to watchRun, watchStore
 * or watchComparison, which poll the page and sequencer state and call nodeDone when a node's run
 * ends. nodeDone then either parks in Stage::Between until the tool is idle for the next node, or
 * records the nodes not run and calls finish. Boxes go to onBox, which turns them into error lines
 * and ends the node on a serial error.
 */
#include "app/headlesscommissioning.h"

#include "app/headlessrun.h"
#include "app/mainwindow.h"
#include "widgets/messageboxes.h"
#include "paramfile/onekeypage.h"
#include "paramfile/paramfile.h"
#include "protocol/sdoclient.h"
#include "serial/linkworker.h"

#include <QEventLoop>
#include <QProgressBar>
#include <QStringList>
#include <cstdio>

namespace {

// Group g (1..5) as the command line names it; the one-key phases 0, 2..5 run them.
const char *const kGroupNames[6] = {"", "basic", "mode-group1", "homing", "io", "pdo"};
// The one-key phase that handles the operating mode rather than a parameter group.
constexpr uint8_t kModePhase = 1;
// The pageJobOwner value of the mode-control page, whose page job carries the store command.
constexpr uint8_t kModeControlPage = 2;

// Phase 0 gives group 1, and every other phase gives itself: phase 3 gives group 3. Callers test
// for kModePhase before using this.
int groupOfPhase(uint8_t phase) { return phase == 0 ? 1 : phase; }

// The failure boxes and serial errors keep their Chinese text; stderr adds this.
struct EnglishText {
    const char *chinese;
    const char *english;
};
// Matched against the whole box text. A text not listed gets no English, and its error line shows
// the text alone.
const EnglishText kEnglish[] = {
    {"基础参数，读错误", "basic parameters, read error"},
    {"基础参数，写错误", "basic parameters, write error"},
    {"运行模式，读错误", "operating mode, read error"},
    {"运行模式，写错误", "operating mode, write error"},
    {"参数组1-读错误", "parameter group 1, read error"},
    {"参数组1-写错误", "parameter group 1, write error"},
    {"回原点模式-读错误", "homing parameters, read error"},
    {"回原点模式-写错误", "homing parameters, write error"},
    {"输入输出-读错误", "inputs/outputs, read error"},
    {"输入输出-写错误", "inputs/outputs, write error"},
    {"PDO-读错误", "PDO, read error"},
    {"PDO-写错误", "PDO, write error"},
    {"XML 文件错误", "not a well-formed XML file"},
    {"打开xml错误", "cannot open the XML file"},
    {"保存xml错误", "cannot save the XML file"},
    {"打开一个不存在的设备!", "no such device"},
    {"无权限打开设备!", "no permission to open the device"},
    {"设备已打开!", "the device is already open"},
    {"写数据错误!", "write error"},
    {"读数据错误!", "read error"},
    {"串口已拔出!", "the serial port was unplugged"},
    {"发生未知错误!", "unknown error"},
    {"与驱动器比较，读错误", "comparison with the drive, read error"},
};

// A linear search that returns an empty string when nothing matches; onBox then leaves out the
// parenthesised English.
QString englishFor(const QString &text)
{
    for (const EnglishText &e : kEnglish) {
        if (text == QString::fromUtf8(e.chinese))
            return QLatin1String(e.english);
    }
    return QString();
}

// The differences a comparison finds: what a script reads.
void writeOut(const QString &text) { HeadlessRun::writeLine(stdout, text); }

} // namespace

HeadlessCommissioning::HeadlessCommissioning(const HeadlessOptions &options)
    : m_options(options)
{
    // Makes sure nodes.first() and nodes[m_nodeIndex] exist: an empty list runs node 1.
    if (m_options.nodes.isEmpty())
        m_options.nodes = {1};
}

HeadlessCommissioning::~HeadlessCommissioning() = default;

// Progress and error lines go to stderr; only writeOut writes to stdout.
void HeadlessCommissioning::writeLine(const QString &text)
{
    HeadlessRun::writeLine(stderr, text);
}


int HeadlessCommissioning::exec()
{
    const HeadlessRun::QuietDiagnostics quiet;
    MessageBoxes::setRecorder(
        [this](MessageBoxes::Kind, const QString &title, const QString &text) { onBox(title, text); });
    m_window = std::make_unique<MainWindow>();
    m_window->setNodeAddress(m_options.nodes.first());
    // A DCF's NodeID, and $NODEID in a file without one, are the node being commissioned.
    m_window->paramFile().setNodeSource([this]() { return m_options.nodes.value(m_nodeIndex, 1); });
    m_comparison = &m_window->oneKeyPage().comparison();

    // Stays BadInput when prepareFile fails; no link is opened then.
    int status = BadInput;
    if (prepareFile()) {
        // Bit g-1 of groups selects group g: 0x05 turns on basic and homing only.
        for (int g = 1; g <= 5; ++g)
            m_window->oneKeyPage().setOneKeyGroupValue(g, m_options.groups & (1u << (g - 1)));
        // The one-key page's runs, the one-key run and the comparison, watched after every scheduler run.
        m_window->scheduler().setOneKeySequencer([this](uint8_t node, int16_t code) {
            m_window->oneKeyPage().runSequencer(node, code);
            afterSchedulerRun();
        });
        QEventLoop loop;
        m_loop = &loop;
        openLink(m_options.link);
        if (!m_finished)
            loop.exec();
        m_loop = nullptr;
        if (!m_finished) {
            writeLine(QStringLiteral("error: interrupted"));
            status = DriveFailed;
        } else {
            // Every node done: 0; else a drive that failed, then a file, then a difference.
            status = Success;
            // Later entries override earlier ones, giving DriveFailed, then BadInput, then Differs
            // precedence: statuses {0, 3, 2} give 2.
            for (int s : {Differs, BadInput, DriveFailed}) {
                if (m_statuses.contains(s))
                    status = s;
            }
        }
    }
    // Closes the port and joins the serial worker; no box opens from here on.
    if (m_window->worker())
        disconnect(m_window->worker(), nullptr, this, nullptr);
    // Cleared before the window is reset, because it points into the window's one-key page.
    m_comparison = nullptr;
    m_window.reset();
    MessageBoxes::setRecorder({});
    return status;
}

void HeadlessCommissioning::openLink(const comcfg_t &link)
{
    // In Stage::Opening, onBox names the port in its error line.
    m_stage = Stage::Opening;
    // The worker of the link's kind first, so that its report cannot come before we listen.
    m_window->useLinkKindOf(link);
    connect(m_window->worker(), &LinkWorker::openError, this, &HeadlessCommissioning::onLinkOpened,
            Qt::QueuedConnection);
    m_window->openLinkAtStart(link);
}

void HeadlessCommissioning::onLinkOpened(bool open)
{
    if (m_finished)
        return;
    // Only a successful open while in Stage::Opening starts the first node; a successful report in
    // any later stage is ignored.
    if (m_stage == Stage::Opening && open) {
        startNode();
        return;
    }
    // Failing to open, or closing under a run: the serial error's line is out already.
    if (!open) {
        // m_linkLost makes nodeDone end the series and mark every node not reached as not run.
        m_linkLost = true;
        nodeDone(DriveFailed, m_failure.isEmpty() ? QStringLiteral("the link closed") : m_failure);
    }
}

QString HeadlessCommissioning::direction() const
{
    switch (m_options.direction) {
    case HeadlessOptions::Direction::Read: return QStringLiteral("read");
    case HeadlessOptions::Direction::Write: return QStringLiteral("configure");
    case HeadlessOptions::Direction::Verify: break;
    }
    return QStringLiteral("comparison");
}

void HeadlessCommissioning::startNode()
{
    const int node = m_options.nodes[m_nodeIndex];
    m_window->setNodeAddress(node);
    m_stage = Stage::Running;
    // Every per-node flag is reset here, because the watchers rely on them starting false for each
    // node.
    m_failure.clear();
    m_failureReported = false;
    m_runTaken = false;
    m_lastPhase = 0;
    m_lastWaiting = false;
    m_storeTaken = false;
    m_comparisonTaken = false;
    QStringList groups;
    for (int g = 1; g <= 5; ++g) {
        if (m_options.groups & (1u << (g - 1)))
            groups << QLatin1String(kGroupNames[g]);
    }
    groups << QStringLiteral("the operating mode");
    // A CAN link is named by its interface alone; a serial one adds the baud, as in "/tmp/drive at
    // 256000 baud".
    const QString where = m_options.link.linkKind == LinkCan
                              ? m_options.port
                              : QStringLiteral("%1 at %2 baud").arg(m_options.port).arg(m_options.baud);
    if (m_options.direction == HeadlessOptions::Direction::Verify) {
        writeLine(QStringLiteral("comparison of node %1 on %2 with %3: %4")
                      .arg(QString::number(node), where, m_options.file, groups.join(QStringLiteral(", "))));
        // Builds the comparison rows from the file's values for the selected groups; their count
        // is printed before the reading starts.
        m_comparison->prepare(m_fileValues, m_options.groups);
        writeLine(QStringLiteral("compare: reading %1 objects").arg(m_comparison->rows().size()));
        m_window->oneKeyPage().startComparison();
        return;
    }
    writeLine(QStringLiteral("one-key %1 of node %2 on %3: %4")
                  .arg(direction(), QString::number(node), where, groups.join(QStringLiteral(", "))));
    // Warns only for a configure that includes the basic group, when the file's node setting is
    // non-zero and not the present node: for node 3, a setting of 5 warns, while 0 or 3 do not.
    if (!reading() && (m_options.groups & 1) && m_fileNodeSetting != 0 && m_fileNodeSetting != uint32_t(node))
        writeLine(QStringLiteral("warning: node %1: the file sets the node number setting 0x2008 to %2; "
                                 "once stored, the drive takes that node number at its next power-up")
                      .arg(node)
                      .arg(m_fileNodeSetting));
    // The same page slots that its read and one-key buttons call.
    if (reading())
        m_window->oneKeyPage().on_t7_g3_pushButton_1_read_clicked();
    else
        m_window->oneKeyPage().on_t7_g3_pushButton_1_OKC_clicked();
}

void HeadlessCommissioning::afterSchedulerRun()
{
    // File, Opening and Done need nothing after a scheduler run.
    switch (m_stage) {
    case Stage::Running:
        if (m_options.direction == HeadlessOptions::Direction::Verify)
            watchComparison();
        else
            watchRun();
        break;
    case Stage::Storing:
        watchStore();
        break;
    case Stage::Between: {
        // The next node once the last run has let go of everything.
        const PageJobState &jobs = m_window->pageJobs();
        // The next node waits for all of these: one-key idle, no page job busy or pending (code
        // 0), no comparison running and no SDO request pending. Otherwise the check repeats after
        // the next scheduler run.
        if (m_window->oneKeyPage().sequencer().oneKeyJob() == OneKeySequencer::Idle && !jobs.pageJobBusy
            && jobs.pageJobCode == 0 && !m_comparison->isRunning() && !SdoClient::requestPending())
            startNode();
        break;
    }
    default:
        break;
    }
}

void HeadlessCommissioning::watchRun()
{
    const OneKeySequencer &sequencer = m_window->oneKeyPage().sequencer();
    const int16_t job = sequencer.oneKeyJob();
    const uint8_t phase = sequencer.oneKeyPhase();
    const bool waiting = sequencer.waitingForPage();
    const bool running = job == OneKeySequencer::Read || job == OneKeySequencer::Configure;
    // Before the sequencer has taken the job in, it still reads as idle. That must not count as an
    // end, so nothing happens until the job has been seen running once.
    if (!running && !m_runTaken)
        return;  // taken in on the next scheduler run
    const bool wasRunning = m_runTaken;
    m_runTaken = true;
    const QString direction = this->direction();
    // On a phase change the previous phase is reported. The mode phase reports as done, and a
    // group as done if it was seen waiting for its page, otherwise as skipped.
    if (running && wasRunning && phase != m_lastPhase) {
        if (m_lastPhase == kModePhase)
            progressLine(QStringLiteral("mode: %1 done").arg(direction));
        else
            progressLine(QStringLiteral("%1: %2").arg(QLatin1String(kGroupNames[groupOfPhase(m_lastPhase)]),
                                                      m_lastWaiting ? direction + QStringLiteral(" done")
                                                                    : QStringLiteral("skipped")));
        if (phase == kModePhase)
            progressLine(QStringLiteral("mode: %1 started").arg(direction));
    }
    // Prints one "started" line per wait: when waiting begins, but not on later scheduler runs
    // within the same phase and wait.
    if (running && waiting && !(wasRunning && phase == m_lastPhase && m_lastWaiting))
        progressLine(QStringLiteral("%1: %2 started").arg(QLatin1String(kGroupNames[groupOfPhase(phase)]), direction));
    const bool ended = !running;
    // An end is a success only when the job reads Finished and the progress bar reads 100;
    // Finished at 80 is a failure.
    const bool succeeded = ended && job == OneKeySequencer::Finished && progress() == 100;
    m_lastPhase = phase;
    m_lastWaiting = waiting;
    if (!ended)
        return;
    if (!succeeded) {
        // When a box has already printed its line, no second error line is written.
        if (!m_failureReported)
            writeLine(QStringLiteral("error: the one-key %1 stopped").arg(direction));
        nodeDone(DriveFailed, m_failure.isEmpty() ? QStringLiteral("the one-key %1 stopped").arg(direction) : m_failure);
        return;
    }
    progressLine(QStringLiteral("one-key %1 done").arg(direction));
    if (reading()) {
        // In Stage::File, a box raised during the export names the file.
        m_stage = Stage::File;
        const QString file = fileForNode(m_options.file, m_options.nodes[m_nodeIndex]);
        if (!m_window->paramFile().exportToFile(file).succeeded()) {
            nodeDone(BadInput, m_failure);  // the box said why
            return;
        }
        progressLine(QStringLiteral("written to %1").arg(file));
        nodeDone(Success, QStringLiteral("read, written to %1").arg(file));
    } else if (m_options.store) {
        // The store itself is started by watchStore on a later scheduler run.
        m_stage = Stage::Storing;
        m_storeTaken = false;
    } else {
        nodeDone(Success, QStringLiteral("configured"));
    }
}

// The store command goes through the mode-control page's job, as the
// "储存掉电参数" button sends it; its answer is looked at when that job ends.
void HeadlessCommissioning::watchStore()
{
    const PageJobState &jobs = m_window->pageJobs();
    // Until the mode-control page owns the job and shows it busy, the store is not yet taken.
    // While another page owns the job slot, the button is pressed only if the one-key sequencer is
    // idle.
    if (!m_storeTaken) {
        if (jobs.pageJobOwner != kModeControlPage) {
            if (m_window->oneKeyPage().sequencer().oneKeyJob() == OneKeySequencer::Idle) {
                progressLine(QStringLiteral("store: started (0x2010 = 2)"));
                m_window->oneKeyPage().on_t7_g2_btn_22_save_power_down_param_clicked();
            }
        } else if (jobs.pageJobBusy) {
            m_storeTaken = true;
        }
        return;
    }
    if (jobs.pageJobBusy)
        return;
    // Once the mode-control job is no longer busy, the last SDO result decides the store.
    if (SdoClient::resultStatus() == uint8_t(SdoStatus::Confirmed)) {
        progressLine(QStringLiteral("store: done"));
        nodeDone(Success, QStringLiteral("configured and stored"));
    } else {
        writeLine(QStringLiteral("error: store: the drive did not confirm 0x2010 = 2"));
        nodeDone(DriveFailed, QStringLiteral("store: the drive did not confirm 0x2010 = 2"));
    }
}

void HeadlessCommissioning::watchComparison()
{
    const DriveComparison &c = *m_comparison;
    // As in watchRun, a comparison not yet seen running is not treated as an end.
    if (!m_comparisonTaken) {
        if (!c.isRunning())
            return;  // taken in on the next scheduler run
        m_comparisonTaken = true;
    }
    if (c.isRunning())
        return;
    // Any end other than Done is a failure, summarised by the box's line when there was one.
    if (c.state() != DriveComparison::State::Done) {
        nodeDone(DriveFailed, m_failure.isEmpty() ? QStringLiteral("the comparison stopped") : m_failure);
        return;
    }
    const int node = m_options.nodes[m_nodeIndex];
    // Each differing row becomes one stdout line: node number, object address and name, then the
    // file's and the drive's text.
    for (const CompareRow &row : c.rows()) {
        if (row.differs())
            writeOut(QStringLiteral("node %1: %2 %3: file %4, drive %5")
                         .arg(QString::number(node), row.object.address(), row.object.dcfName, row.fileText(),
                              row.driveText()));
    }
    const int differences = c.differences();
    const QString outcome = differences == 0
                                ? QStringLiteral("the drive matches the file (%1 values)").arg(c.rows().size())
                                : QStringLiteral("%1 of %2 values differ").arg(differences).arg(c.rows().size());
    writeLine(QStringLiteral("compare: done, ") + outcome);
    // Differs is recorded as its own status and is not summarised as a failure.
    nodeDone(differences == 0 ? Success : Differs, outcome);
}

void HeadlessCommissioning::onBox(const QString &title, const QString &text)
{
    QString context;
    // Names what was going on when the box came, for the start of the error line.
    switch (m_stage) {
    case Stage::File: context = m_options.file; break;
    case Stage::Opening: context = m_options.port; break;
    case Stage::Running: {
        if (m_options.direction == HeadlessOptions::Direction::Verify) {
            context = QStringLiteral("compare: read failed");
            break;
        }
        const uint8_t phase = m_window->oneKeyPage().sequencer().oneKeyPhase();
        context = (phase == kModePhase ? QStringLiteral("mode") : QLatin1String(kGroupNames[groupOfPhase(phase)]))
            + (reading() ? QStringLiteral(": read failed") : QStringLiteral(": configure failed"));
        break;
    }
    case Stage::Storing: context = QStringLiteral("store"); break;
    case Stage::Between: context = m_options.port; break;
    // After finish, boxes are dropped with no line and no change of status.
    case Stage::Done: return;
    }
    const QString english = englishFor(text);
    // Gives lines such as "store: <box text> (<English>)", without the parenthesis when the text
    // has no English.
    m_failure = QStringLiteral("%1: %2%3").arg(context, text, english.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(english));
    writeLine(QStringLiteral("error: ") + m_failure);
    m_failureReported = true;
    // A serial error (a box without title) has closed the port and dropped the run.
    if (title.isEmpty() && (m_stage == Stage::Running || m_stage == Stage::Storing || m_stage == Stage::Between)) {
        m_linkLost = true;
        nodeDone(DriveFailed, m_failure);
    }
}

void HeadlessCommissioning::nodeDone(int status, const QString &summary)
{
    if (m_finished)
        return;
    // Between two nodes only the loss of the link ends anything: the nodes not run yet.
    if (m_stage != Stage::Between) {
        // Outside Between, the present node gets its status and summary, and the index moves on;
        // Success and Differs carry no "failed: ".
        m_statuses << status;
        m_summaries << QStringLiteral("node %1: %2%3")
                           .arg(QString::number(m_options.nodes[m_nodeIndex]),
                                status == Success || status == Differs ? QString() : QStringLiteral("failed: "), summary);
        ++m_nodeIndex;
    } else if (!m_linkLost) {
        return;
    }
    // With more nodes left and the link still up, the run waits in Between for afterSchedulerRun
    // to start the next node.
    if (m_nodeIndex < m_options.nodes.size() && !m_linkLost) {
        m_stage = Stage::Between;
        return;
    }
    // After a link loss, every node not reached is recorded DriveFailed. With nodes 1, 2 and 3 and
    // the link lost during node 1, nodes 2 and 3 get "not run".
    for (; m_nodeIndex < m_options.nodes.size(); ++m_nodeIndex) {
        m_statuses << DriveFailed;
        m_summaries << QStringLiteral("node %1: not run: the link failed").arg(m_options.nodes[m_nodeIndex]);
    }
    finish();
}

void HeadlessCommissioning::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_stage = Stage::Done;
    // Summary lines are printed only for a series of more than one node.
    if (m_options.nodes.size() > 1) {
        for (const QString &line : m_summaries)
            writeLine(QStringLiteral("summary: ") + line);
    }
    if (m_loop)
        m_loop->quit();
}

int HeadlessCommissioning::progress() const
{
    // Read from the one-key page's progress bar, found by object name. A missing bar reads 0,
    // which watchRun then treats as an unfinished run.
    const auto *bar = m_window->oneKeyPage().widget()->findChild<QProgressBar *>(QStringLiteral("t7_g2_n8_progressBar"));
    return bar ? bar->value() : 0;
}

void HeadlessCommissioning::progressLine(const QString &what) const
{
    // The percentage is right-aligned in three characters, as in " 40 %  io: read started" or "100
    // %  store: done".
    writeLine(QStringLiteral("%1 %  %2").arg(progress(), 3).arg(what));
}
