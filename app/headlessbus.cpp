/*
 * Runs a bus scan or a single NMT command with the main window built but hidden. fromOptions turns
 * the parsed command line into HeadlessBusOptions. exec hooks the bus tab's sequencer signals,
 * opens the link and spins a private event loop. The worker's openError report reaches
 * onLinkOpened, which starts the scan or sends the command. After that, onScanFinished, onNmtSent,
 * an untitled box or the NMT time limit each end the run through finish, which keeps the first
 * status and quits the loop.
 */
#include "app/headlessbus.h"

#include "app/headlessrun.h"
#include "app/mainwindow.h"
#include "pages/buspage.h"
#include "serial/linkworker.h"
#include "widgets/messageboxes.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

// Both arrays are indexed by the number nmtCommandIndex returns (0..4). kNmtNames holds the
// spellings --nmt accepts and kNmtWords the wording onNmtSent prints, so the two must keep the
// same order.
const char *const kNmtNames[5] = {"start", "stop", "preop", "reset", "reset-comm"};
const char *const kNmtWords[5] = {"start", "stop", "pre-operational", "reset node", "reset communication"};
// The command is confirmed on the turn after it went out; this is ample.
constexpr int kNmtTimeLimitMs = 3000;

using HeadlessRun::writeLine;

// The heartbeat state in words, as the bus tab says it in English.
QString stateWord(int state)
{
    // A state of -1 prints as a bare dash, and each named heartbeat state prints as its word.
    switch (state) {
    case -1: return QStringLiteral("-");
    case BusMonitor::StateBootUp: return QStringLiteral("boot-up");
    case BusMonitor::StateStopped: return QStringLiteral("stopped");
    case BusMonitor::StateOperational: return QStringLiteral("operational");
    case BusMonitor::StatePreOperational: return QStringLiteral("pre-operational");
    // Any other value prints as at least two upper-case hex digits: 10 gives "unknown (0x0A)", 300
    // gives "unknown (0x12C)".
    default: return QStringLiteral("unknown (0x%1)").arg(QString::number(state, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    }
}

// A refused object shows as the tab shows it, one never answered as "?".
QString fieldWord(const BusMonitor::Field &field, bool text)
{
    // Only a Known field goes on to its value or bytes; the other two states return their
    // placeholder before either is touched.
    switch (field.state) {
    case BusMonitor::Field::State::Unknown: return QStringLiteral("?");
    case BusMonitor::Field::State::Refused: return QStringLiteral("—");
    case BusMonitor::Field::State::Known: break;
    }
    // Numbers print as eight zero-padded upper-case hex digits after a lower-case "0x": a value of
    // 0x1a2 gives "0x000001A2".
    if (!text)
        return QStringLiteral("0x") + QStringLiteral("%1").arg(field.value, 8, 16, QLatin1Char('0')).toUpper();
    QByteArray bytes = field.bytes;
    // Only trailing NUL bytes are chopped, so a name padded with zeros to its field width prints
    // without them; NULs inside the text stay.
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromLatin1(bytes);
}

} // namespace

HeadlessBus::HeadlessBus(const HeadlessBusOptions &options)
    : m_options(options)
{
}

HeadlessBus::~HeadlessBus() = default;

// Registers the options fromOptions later reads: --scan is a plain flag, and --nmt takes a value
// shown as CMD.
void HeadlessBus::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(QStringLiteral("scan"),
                                        QStringLiteral("List every node on the bus, without a window.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("nmt"),
        QStringLiteral("Send one NMT command (start, stop, preop, reset, reset-comm) to --node N or --node all, "
                       "without a window."),
        QStringLiteral("CMD")));
}

// Looks at raw argv, skipping argv[0]. An argument matches only as the whole option or the option
// followed by '=': "--nmt=stop" counts, "--scanner" does not.
bool HeadlessBus::requested(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"--scan", "--nmt"}) {
            const std::size_t n = std::strlen(option);
            if (std::strncmp(argv[i], option, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '='))
                return true;
        }
    }
    return false;
}

// Exact, case-sensitive comparison with kNmtNames: "preop" gives 2, while "Preop" or
// "pre-operational" give -1.
int HeadlessBus::nmtCommandIndex(const QString &name)
{
    for (int i = 0; i < 5; ++i) {
        if (name == QLatin1String(kNmtNames[i]))
            return i;
    }
    return -1;
}

// With neither option set it returns true, given false and options untouched. Otherwise each
// misuse sets error and returns false, checked in this order: both options, a commissioning option
// alongside, no link, then for --nmt an unknown command and a missing --node.
bool HeadlessBus::fromOptions(const QCommandLineParser &parser, const comcfg_t &link, bool linkGiven,
                              const QString &where, int node, bool &given, HeadlessBusOptions &options,
                              QString &error)
{
    const bool scan = parser.isSet(QStringLiteral("scan"));
    const bool nmt = parser.isSet(QStringLiteral("nmt"));
    given = scan || nmt;
    if (!given)
        return true;
    const QString what = scan ? QStringLiteral("--scan") : QStringLiteral("--nmt");
    if (scan && nmt) {
        error = QStringLiteral("--scan and --nmt cannot be given together");
        return false;
    }
    // Any one of these options next to --scan or --nmt refuses the run, naming both options in the
    // error.
    for (const char *other : {"read-config", "write-config", "groups", "store", "sdo-debug"}) {
        if (parser.isSet(QLatin1String(other))) {
            error = QStringLiteral("%1 cannot go with --%2").arg(what, QLatin1String(other));
            return false;
        }
    }
    if (!linkGiven) {
        error = QStringLiteral("%1 needs --port or --can").arg(what);
        return false;
    }
    options.link = link;
    options.where = where;
    if (scan) {
        options.action = HeadlessBusOptions::Action::Scan;
        return true;
    }
    options.action = HeadlessBusOptions::Action::Nmt;
    options.nmtCommand = nmtCommandIndex(parser.value(QStringLiteral("nmt")));
    if (options.nmtCommand < 0) {
        error = QStringLiteral("invalid --nmt '%1': expected start, stop, preop, reset or reset-comm")
                    .arg(parser.value(QStringLiteral("nmt")));
        return false;
    }
    // A reset must not go to whichever node answers by default.
    if (!parser.isSet(QStringLiteral("node"))) {
        error = QStringLiteral("--nmt needs --node N or --node all");
        return false;
    }
    // The node is stored as the caller passes it, 0 standing for all nodes.
    options.node = node;
    return true;
}

int HeadlessBus::exec()
{
    // A scoped object that lives until exec returns.
    const HeadlessRun::QuietDiagnostics quiet;
    // Boxes the window would show go to onBox for as long as exec runs; the recorder is cleared
    // again before it returns.
    MessageBoxes::setRecorder(
        [this](MessageBoxes::Kind, const QString &title, const QString &text) { onBox(title, text); });
    m_window = std::make_unique<MainWindow>();
    // Only the bus tab's frames on the bus: the status rotation stays off.
    m_window->on_actionManual_triggered();
    BusPage &bus = m_window->busPage();
    // Connected before the link is opened, so that a finishing signal cannot go unheard.
    connect(&bus.sequencer(), &BusSequencer::scanFinished, this, &HeadlessBus::onScanFinished);
    connect(&bus.sequencer(), &BusSequencer::nmtSent, this, &HeadlessBus::onNmtSent);

    QEventLoop loop;
    // finish quits the loop through this pointer. It is cleared once the loop returns, so that a
    // late finish only records the status.
    m_loop = &loop;
    // The worker of the link's kind is chosen first, so the openError connection below is made to
    // the worker that will report. The queued connection delivers that report from the event loop.
    m_window->useLinkKindOf(m_options.link);
    connect(m_window->worker(), &LinkWorker::openError, this, &HeadlessBus::onLinkOpened, Qt::QueuedConnection);
    m_window->openLinkAtStart(m_options.link);
    // A box recorded during openLinkAtStart can already have finished the run; the loop is then
    // skipped.
    if (!m_finished)
        loop.exec();
    m_loop = nullptr;
    if (!m_finished)
        writeLine(stderr, QStringLiteral("error: interrupted"));
    // Leaving the loop without finish having been called counts as Failed.
    const int status = m_finished ? m_status : Failed;
    // Disconnected before the window is reset, so no further openError reaches this object while
    // the window is torn down.
    if (m_window->worker())
        disconnect(m_window->worker(), nullptr, this, nullptr);
    m_window.reset();
    MessageBoxes::setRecorder({});
    return status;
}

void HeadlessBus::onLinkOpened(bool open)
{
    // Reports after the end are ignored. m_started keeps a second successful open from starting
    // the action again.
    if (m_finished)
        return;
    if (!open) {
        finish(Failed);  // the serial error's line is out already
        return;
    }
    if (m_started)
        return;
    m_started = true;
    m_clock.start();
    BusPage &bus = m_window->busPage();
    if (m_options.action == HeadlessBusOptions::Action::Scan) {
        writeLine(stderr, QStringLiteral("scan of %1: nodes 1 to 127").arg(m_options.where));
        bus.startScan();
        return;
    }
    // Node 0 addresses every node, as fromOptions stores "all".
    bus.sendNmt(m_options.nmtCommand, uint8_t(m_options.node));
    // If nmtSent has not arrived within the limit the run fails. After a success, m_finished is
    // already set and the timer does nothing.
    QTimer::singleShot(kNmtTimeLimitMs, this, [this]() {
        if (m_finished)
            return;
        writeLine(stderr, QStringLiteral("error: the NMT command could not be sent"));
        finish(Failed);
    });
}

// Every node seen during the run: those the sweep found with their
// identity, and those only heard (a stopped node's heartbeat) with "?" there.
void HeadlessBus::onScanFinished(int)
{
    const BusMonitor &monitor = m_window->busPage().monitor();
    writeLine(stderr, QStringLiteral("node  state            vendor      product     revision    serial      name"));
    int found = 0;
    // One stdout row per node the monitor holds. The header and the count go to stderr, so a
    // script reading stdout sees only node rows.
    for (const auto &kv : monitor.nodes()) {
        const uint8_t number = kv.first;
        const BusMonitor::Node *n = &kv.second;
        ++found;
        QStringList cells;
        // The node number is right-aligned to 4 characters and the state left-aligned to 15 (a
        // negative width pads on the right). Vendor to Serial follow at 10 each, the name comes
        // last unpadded, and cells are joined by two spaces.
        cells << QStringLiteral("%1").arg(number, 4) << QStringLiteral("%1").arg(stateWord(n->state), -15);
        for (int f = BusMonitor::Vendor; f <= BusMonitor::Serial; ++f)
            cells << QStringLiteral("%1").arg(fieldWord(n->identity[f], false), -10);
        cells << fieldWord(n->identity[BusMonitor::Name], true);
        writeLine(stdout, cells.join(QStringLiteral("  ")));
    }
    writeLine(stderr, QStringLiteral("%1 %2 found in %3 ms")
                          .arg(found)
                          .arg(found == 1 ? QStringLiteral("node") : QStringLiteral("nodes"))
                          .arg(m_clock.elapsed()));
    // An empty bus is a failure: zero rows give Failed.
    finish(found > 0 ? Success : Failed);
}

void HeadlessBus::onNmtSent(uint8_t command, uint8_t node)
{
    // The command word is taken from the options and the node from the signal; node 0 prints as
    // "all nodes".
    Q_UNUSED(command);
    writeLine(stderr, QStringLiteral("NMT %1 sent to %2 on %3")
                          .arg(QLatin1String(kNmtWords[m_options.nmtCommand]),
                               node ? QStringLiteral("node %1").arg(node) : QStringLiteral("all nodes"),
                               m_options.where));
    finish(Success);
}

void HeadlessBus::onBox(const QString &title, const QString &text)
{
    // Every box is echoed as an error line, but only an untitled one ends the run.
    writeLine(stderr, QStringLiteral("error: %1").arg(text));
    // A serial error (a box without a title) has closed the link.
    if (title.isEmpty())
        finish(Failed);
}

void HeadlessBus::finish(int status)
{
    // The first call wins: a later success or failure cannot overwrite the recorded status.
    if (m_finished)
        return;
    m_finished = true;
    m_status = status;
    if (m_loop)
        m_loop->quit();
}
