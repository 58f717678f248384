/*
 * Runs a timed scope capture with a window that is built but never shown. The output path is
 * probed first, then the window's link is opened, and the scope page samples in roll mode until a
 * single-shot timer saves the CSV. exec spins its own event loop while onLinkOpened starts
 * sampling on the worker's open report and watch polls every 20 ms for unanswered reads. finish
 * keeps only the first status, so whichever of the save timer, watch, an error box or a link
 * report ends the run first decides the exit code.
 */
#include "app/tracecommand.h"

#include "app/headlessrun.h"
#include "app/mainwindow.h"
#include "base/savefile.h"
#include "pages/scopepage.h"
#include "pages/scopesampler.h"
#include "protocol/linkpace.h"
#include "serial/linkworker.h"
#include "widgets/messageboxes.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kMaxSeconds = 24 * 3600;
constexpr int kWatchMs = 20;

// Names a channel for the start line as its key followed by s or u and the bit width, so a signed
// 32-bit channel ends in " s32".
QString typed(const ScopeChannel &c)
{
    return c.key() + QLatin1Char(' ') + QLatin1Char(c.isSigned ? 's' : 'u') + QString::number(c.width);
}

} // namespace

TraceCommand::TraceCommand(const TraceOptions &options)
    : m_options(options)
{
}

TraceCommand::~TraceCommand() = default;

void TraceCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        QStringLiteral("trace"),
        QStringLiteral("Sample these objects without a window, comma-separated: INDEX (32-bit signed) or "
                       "INDEX:SUB:WIDTH[s|u], hexadecimal (6064,606C,6041:0:16u)."),
        QStringLiteral("LIST")));
    parser.addOption(QCommandLineOption(QStringLiteral("seconds"), QStringLiteral("How long --trace samples."),
                                        QStringLiteral("S")));
    parser.addOption(QCommandLineOption(QStringLiteral("out"), QStringLiteral("The CSV file --trace writes."),
                                        QStringLiteral("FILE.csv")));
}

bool TraceCommand::isSet(const QCommandLineParser &parser)
{
    return parser.isSet(QStringLiteral("trace"));
}

// Without --trace, a stray --seconds or --out is an error and nothing else is filled in. With it,
// the checks run in a fixed order: channel list, then presence of --seconds, then its range, then
// --out. The first one that fails sets the message.
bool TraceCommand::fromParser(const QCommandLineParser &parser, TraceOptions &options, QString &error)
{
    if (!isSet(parser)) {
        if (parser.isSet(QStringLiteral("seconds")) || parser.isSet(QStringLiteral("out"))) {
            error = QStringLiteral("--seconds and --out go with --trace");
            return false;
        }
        return true;
    }
    QString channelError;
    if (!ScopeChannel::parseList(parser.value(QStringLiteral("trace")), options.channels, channelError)) {
        error = QStringLiteral("invalid --trace: ") + channelError;
        return false;
    }
    if (!parser.isSet(QStringLiteral("seconds"))) {
        error = QStringLiteral("--trace needs --seconds");
        return false;
    }
    bool ok = false;
    options.seconds = parser.value(QStringLiteral("seconds")).toDouble(&ok);
    // The negated comparison also rejects NaN. kMaxSeconds is 86400, so 86400 passes and 86400.5
    // fails.
    if (!ok || !(options.seconds > 0) || options.seconds > kMaxSeconds) {
        error = QStringLiteral("invalid --seconds '%1': expected more than 0, at most %2")
                    .arg(parser.value(QStringLiteral("seconds")))
                    .arg(kMaxSeconds);
        return false;
    }
    options.out = parser.value(QStringLiteral("out")).trimmed();
    if (options.out.isEmpty()) {
        error = QStringLiteral("--trace needs --out FILE.csv");
        return false;
    }
    return true;
}

// Scans raw argv because no parser exists yet. An argument matches when it equals one of the three
// options or continues with '=', so "--trace=6064" counts but "--traces" does not.
bool TraceCommand::requested(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"--trace", "--seconds", "--out"}) {
            const std::size_t n = std::strlen(option);
            if (std::strncmp(argv[i], option, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '='))
                return true;
        }
    }
    return false;
}

void TraceCommand::line(const QString &text) const
{
    HeadlessRun::writeLine(stderr, text);
}

int TraceCommand::exec()
{
    // A file that cannot be written is found before the port is opened.
    {
        // A QSaveFile opened and then cancelled leaves the target untouched yet still reports
        // missing directories or permissions. A directory gets its own message.
        QSaveFile probe(m_options.out);
        if (QFileInfo(m_options.out).isDir() || !probe.open(QIODevice::WriteOnly)) {
            line(QStringLiteral("error: %1: cannot be written%2")
                     .arg(m_options.out, QFileInfo(m_options.out).isDir() ? QStringLiteral(": a directory")
                                                                          : QStringLiteral(": ") + probe.errorString()));
            return BadInput;
        }
        probe.cancelWriting();
    }
    // The quiet diagnostics and the recorder are installed before the window exists. Any message
    // box raised while the window lives therefore becomes a stderr line and ends the run as
    // DriveFailed.
    const HeadlessRun::QuietDiagnostics quiet;
    MessageBoxes::setRecorder([this](MessageBoxes::Kind, const QString &, const QString &text) {
        // Only serial errors raise a box here: the link is gone.
        line(QStringLiteral("error: %1: %2").arg(m_options.where, text));
        finish(DriveFailed);
    });
    m_window = std::make_unique<MainWindow>();
    m_window->setNodeAddress(m_options.node);
    QStringList names;
    for (const ScopeChannel &c : m_options.channels)
        names << typed(c);
    line(QStringLiteral("trace of node %1 on %2 on the %3 pace: %4 for %5 s")
             .arg(m_options.node)
             .arg(m_options.where, LinkPace::onAnswer() ? QStringLiteral("answer") : QStringLiteral("50 ms"),
                  names.join(QStringLiteral(", ")))
             .arg(m_options.seconds));

    QEventLoop loop;
    m_loop = &loop;
    // The worker is made the right kind before the connection is made, since useLinkKindOf may
    // replace it. The queued connection delivers openError through this thread's event loop.
    m_window->useLinkKindOf(m_options.link);
    connect(m_window->worker(), &LinkWorker::openError, this, &TraceCommand::onLinkOpened, Qt::QueuedConnection);
    m_window->openLinkAtStart(m_options.link);
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, &TraceCommand::watch);
    watcher.start(kWatchMs);
    // A quit issued before exec would not stop a loop started afterwards, so a run already
    // finished during opening skips the loop.
    if (!m_finished)
        loop.exec();
    m_loop = nullptr;
    // Leaving the loop without finish means something else quit it, and that counts as
    // DriveFailed.
    if (!m_finished)
        line(QStringLiteral("error: interrupted"));
    const int status = m_finished ? m_status : DriveFailed;
    // The worker is disconnected before the window is destroyed, so no late openError reaches this
    // object. The recorder, which captures this, is cleared last.
    if (m_window->worker())
        disconnect(m_window->worker(), nullptr, this, nullptr);
    m_window.reset();
    MessageBoxes::setRecorder({});
    return status;
}

// A false report ends the run at any time before finish. A true report after sampling has begun is
// ignored through m_started.
void TraceCommand::onLinkOpened(bool open)
{
    if (m_finished)
        return;
    if (!open) {
        finish(DriveFailed);  // the serial error's line is out already, or the link closed under the run
        return;
    }
    if (m_started)
        return;
    ScopeCapture::Settings settings;
    settings.mode = ScopeCapture::Mode::Roll;
    // Roll mode spans the whole run. For example, 2.5 s gives 2500 ms here, and the timer below
    // gets int(2500.5), which is 2500.
    settings.lengthMs = int(m_options.seconds * 1000);
    if (!m_window->scopePage().startWith(m_options.channels, settings)) {
        line(QStringLiteral("error: the scope could not start"));
        finish(DriveFailed);
        return;
    }
    m_started = true;
    QTimer::singleShot(int(m_options.seconds * 1000 + 0.5), this, [this]() {
        if (m_finished)
            return;
        ScopePage &scope = m_window->scopePage();
        scope.stop();
        const ScopeCapture &capture = scope.capture();
        // The scope is stopped before its capture is read. The CSV then replaces the probed path
        // in one atomic save, and a failed save is reported as BadInput, like an unwritable path
        // at the start.
        if (!saveFileAtomically(m_options.out, capture.csv().toUtf8())) {
            line(QStringLiteral("error: %1: cannot be written").arg(m_options.out));
            finish(BadInput);
            return;
        }
        // The rate divides samples by the requested seconds, not the measured time, and prints no
        // decimals, so 1500 samples in 3 s shows 500.
        line(QStringLiteral("%1 rounds, %2 samples in %3 s (%4 samples/s), written to %5")
                 .arg(capture.completeRows())
                 .arg(capture.samplesTaken())
                 .arg(m_options.seconds)
                 .arg(double(capture.samplesTaken()) / m_options.seconds, 0, 'f', 0)
                 .arg(m_options.out));
        finish(Success);
    });
}

// A read that ended without an answer (three transmissions unanswered, or
// refused) ends the run: the drive is silent or does not have the object.
void TraceCommand::watch()
{
    // Any nonzero count of unanswered reads ends the run at once.
    if (!m_started || m_finished)
        return;
    const ScopeSampler &sampler = m_window->scopePage().sampler();
    if (sampler.unanswered() == 0)
        return;
    // A channel index below 0 leaves the object's name empty in the message.
    const int channel = sampler.lastUnansweredChannel();
    line(QStringLiteral("error: node %1 on %2 gave no value for %3 (no answer, or the object refused)")
             .arg(m_options.node)
             .arg(m_options.where, channel >= 0 ? m_options.channels[channel].key() : QString()));
    m_window->scopePage().stop();
    finish(DriveFailed);
}

void TraceCommand::finish(int status)
{
    // Later statuses from the timer, watch or recorder are dropped. m_loop is null outside exec,
    // so a finish then only records the status.
    if (m_finished)
        return;
    m_finished = true;
    m_status = status;
    if (m_loop)
        m_loop->quit();
}
