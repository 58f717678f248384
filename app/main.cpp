// Start-up: parse the command line, then either build the window and run the
// event loop, or commission a drive without a window.

#include "app/headlessbus.h"
#include "app/headlesscommissioning.h"
#include "app/linkoptions.h"
#include "app/mainwindow.h"
#include "app/nodisplay.h"
#include "app/paceoption.h"
#include "app/tracecommand.h"
#include "serial/comcfg.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {


#ifdef Q_OS_UNIX
// SIGTERM/SIGINT end the event loop like "Exit": the handler only writes a
// byte, the loop notices it and quits, and the window's teardown closes the port.
int g_signalPipe[2] = {-1, -1};

// Runs inside the signal handler and only writes one byte to one end of the socket pair. The
// notifier on the other end turns that byte into an exit from the event loop, where the usual
// teardown can run.
void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[0], &byte, 1);
}

// The signal handlers are installed only after the socket pair and its notifier exist. If
// socketpair fails, the function returns first and SIGTERM and SIGINT keep their default action.
// exitCode is the status the loop ends with.
void installTerminationHandlers(QObject *parent, int exitCode)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [notifier, exitCode]() {
        // Disabled first, so further signals only leave bytes in the pair and exit is asked for
        // once.
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[1], &byte, 1);
        // exit makes the running event loop return exitCode.
        QCoreApplication::exit(exitCode);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART restarts system calls the signal interrupts instead of letting them fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
#endif

// Holds everything the command line decides. At most one of headless, bus and trace ends up true,
// and with none of them the window runs.
struct Options {
    QString port;
    uint32_t baud = 256000;
    int node = 1;
    bool sdoDebug = false;
    bool headless = false;
    HeadlessOptions commissioning;
    bool bus = false;  // --scan or --nmt
    HeadlessBusOptions busOptions;
    bool trace = false;
    TraceOptions traceOptions;
    bool linkGiven = false;  // --port or --can: the link opened at start-up
    comcfg_t link;
};

// Shown by --help. The exit status 2 it lists comes from fail and the early exits in this file;
// the other statuses come from the runs that main hands over to.
const char kDescription[] =
    "Commissioning tool for CANopen stepper drives (CiA 402).\n"
    "\n"
    "Without a window (no display needed):\n"
    "  axiscope-corvex --port P [--baud B] --node N --read-config FILE.xml [--groups LIST]\n"
    "  axiscope-corvex --port P [--baud B] --node N --write-config FILE.xml [--groups LIST] [--store]\n"
    "  axiscope-corvex --port P [--baud B] --node N --verify-config FILE.xml [--groups LIST]\n"
    "  axiscope-corvex --port P [--baud B] --scan\n"
    "  axiscope-corvex --port P [--baud B] --nmt start|stop|preop|reset|reset-comm --node N|all\n"
    "  axiscope-corvex --port P [--baud B] [--node N] --trace LIST --seconds S --out FILE.csv\n"
    "  (--can PLUGIN:INTERFACE [--bitrate N] in place of --port and --baud: over a CAN interface)\n"
    "FILE may be a DCF (.dcf, or an .eds to configure or compare with) in place of the XML file.\n"
    "--node takes a list (1,5,7-9): the nodes are done one after the other on the same link,\n"
    "each with its summary line at the end; a read then needs {node} in FILE, which\n"
    "becomes each node's number.\n"
    "--scan prints one line per node that answers or is heard (node, state, vendor,\n"
    "product, revision, serial number, name) and exits 0, or 1 when there was none.\n"
    "--nmt sends one NMT command to the node or to all nodes and exits 0 once it is out.\n"
    "--read-config runs the one-key read of the chosen groups and the operating mode\n"
    "and writes every page's values to FILE.xml. --write-config imports FILE.xml (as the\n"
    "import button does) and runs the one-key configure; with --store the drive is then\n"
    "told to store its parameters (0x2010 = 2) and its answer awaited. --verify-config\n"
    "reads the chosen groups and the operating mode from the drive and compares them with\n"
    "FILE, the pages untouched; each difference goes to stdout as a line of its own.\n"
    "LIST: comma-separated, any of basic, mode-group1, homing, io, pdo (default: all).\n"
    "Progress goes to stderr, one line as each group starts and ends, with the\n"
    "progress bar's percentage.\n"
    "--trace samples the objects of LIST in turn for S seconds, as the scope tab does,\n"
    "and writes them to FILE.csv as its export does; an object is INDEX (32-bit signed)\n"
    "or INDEX:SUB:WIDTH[s|u] in hexadecimal, e.g. 6064,606C,6041:0:16u.  --pace answer\n"
    "samples as fast as the drive answers.\n"
    "Exit status: 0 success; 1 the port cannot be opened or the drive failed (the line\n"
    "names the group and direction); 2 bad arguments, or a file that cannot be read, is\n"
    "not well-formed XML or has damaged entries or pages (nothing is sent then), or a\n"
    "file that cannot be written; 3 the drive's values differ from the file's. Over a\n"
    "series 0 only when every node succeeded.";

// The value fills the format's one %s, and a format without %s ignores it. std::exit never
// returns, so callers need no return after it, and the destructors of automatic objects such as
// the parser do not run.
void fail(const char *format, const QString &value = QString())
{
    std::fprintf(stderr, "axiscope-corvex: ");
    std::fprintf(stderr, format, value.toUtf8().constData());
    std::fprintf(stderr, "\n");
    std::exit(2);
}

// Decides whether this is a commissioning run and, if it is, checks its rules and fills
// options.commissioning. Without one of the three options, --groups, --store and a list of nodes
// are refused. With one, it needs exactly one direction, --store only with a write, no
// --sdo-debug, a link and an explicitly given --node.
void parseCommissioning(const QCommandLineParser &parser, Options &options, const QCommandLineOption &readOption,
                        const QCommandLineOption &writeOption, const QCommandLineOption &verifyOption,
                        const QCommandLineOption &groupsOption, const QCommandLineOption &storeOption,
                        const QCommandLineOption &nodeOption, const QVector<int> &nodes)
{
    const bool read = parser.isSet(readOption);
    const bool write = parser.isSet(writeOption);
    const bool verify = parser.isSet(verifyOption);
    options.headless = read || write || verify;
    if (!options.headless) {
        if (parser.isSet(groupsOption) || parser.isSet(storeOption))
            fail("--groups and --store need --read-config, --write-config or --verify-config");
        if (nodes.size() > 1)
            fail("a list of nodes needs --read-config, --write-config or --verify-config");
        return;
    }
    // Adding the three flags as numbers counts the directions given.
    if (int(read) + int(write) + int(verify) > 1)
        fail("--read-config, --write-config and --verify-config cannot be given together");
    // The given option's name, used in every message below.
    const QLatin1String option(read ? "--read-config" : write ? "--write-config" : "--verify-config");
    if (!write && parser.isSet(storeOption))
        fail("--store goes with --write-config only");
    if (options.sdoDebug)
        fail("--sdo-debug needs the window; it cannot go with %s", option);
    if (!options.linkGiven)
        fail("%s needs --port or --can", option);
    // A configure run must not go to whichever drive answers by default.
    if (!parser.isSet(nodeOption))
        fail("%s needs --node", option);
    HeadlessOptions &c = options.commissioning;
    c.direction = read ? HeadlessOptions::Direction::Read
                       : write ? HeadlessOptions::Direction::Write : HeadlessOptions::Direction::Verify;
    c.file = parser.value(read ? readOption : write ? writeOption : verifyOption);
    // A name of only spaces, or '--read-config=', is refused.
    if (c.file.trimmed().isEmpty())
        fail("%s needs a file name", option);
    // One file per node: the name must say where each goes.
    if (read && nodes.size() > 1 && !c.file.contains(QLatin1String("{node}")))
        fail("--read-config of more than one node needs {node} in the file name (drive-{node}.xml)");
    c.link = options.link;
    // For a CAN link, the link's label text fills the port field.
    c.port = options.link.linkKind == LinkCan ? linkLabelText(options.link) : options.port;
    c.baud = options.baud;
    c.nodes = nodes;
    c.store = parser.isSet(storeOption);
    // Without --groups, c.groups keeps the value HeadlessOptions starts with.
    if (parser.isSet(groupsOption)) {
        QString error;
        if (!HeadlessCommissioning::parseGroups(parser.value(groupsOption), c.groups, error))
            fail("invalid --groups: %s (expected basic, mode-group1, homing, io, pdo)", error);
    }
}

// TraceCommand::fromParser runs first, so an error it reports ends the program whether or not a
// trace is set. A trace refuses the other runs and --sdo-debug, needs a link, and takes
// options.node, the first node given.
void parseTrace(const QCommandLineParser &parser, Options &options)
{
    QString error;
    if (!TraceCommand::fromParser(parser, options.traceOptions, error))
        fail("%s", error);
    options.trace = TraceCommand::isSet(parser);
    if (!options.trace)
        return;
    if (options.headless || options.bus)
        fail("--trace cannot go with --read-config, --write-config, --scan or --nmt");
    if (options.sdoDebug)
        fail("--sdo-debug needs the window; it cannot go with --trace");
    if (!options.linkGiven)
        fail("--trace needs --port or --can");
    TraceOptions &t = options.traceOptions;
    t.link = options.link;
    t.node = options.node;
    // Uses the same wording as the 'where' built in parseCommandLine.
    t.where = options.link.linkKind == LinkCan ? linkLabelText(options.link)
                                               : QStringLiteral("%1 at %2 baud").arg(options.port).arg(options.baud);
}

// Exits with status 2 and a message on stderr for a value it cannot use.
Options parseCommandLine(const QCoreApplication &app)
{
    // The checks run in a fixed order, and the first failure exits with status 2: parse errors,
    // help and version, stray arguments, baud, node, port, pace and link, then the bus,
    // commissioning and trace options. The commissioning check needs options.sdoDebug and
    // options.link already set.
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Open serial port NAME (COM3, ttyUSB0, /dev/pts/7) at start-up."),
                                        QStringLiteral("NAME"));
    const QCommandLineOption baudOption(QStringLiteral("baud"), QStringLiteral("Baud rate (default 256000)."),
                                        QStringLiteral("N"), QStringLiteral("256000"));
    const QCommandLineOption nodeOption(
        QStringLiteral("node"),
        QStringLiteral("Drive node number, 1 to 127 (default 1); without a window a list such as 1,5,7-9."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption sdoDebugOption(QStringLiteral("sdo-debug"),
                                            QStringLiteral("Show the SDO debug tab (raw object read and write)."));
    const QCommandLineOption readOption(QStringLiteral("read-config"),
                                        QStringLiteral("Read the drive into FILE.xml, without a window."),
                                        QStringLiteral("FILE.xml"));
    const QCommandLineOption writeOption(QStringLiteral("write-config"),
                                         QStringLiteral("Configure the drive from FILE.xml, without a window."),
                                         QStringLiteral("FILE.xml"));
    const QCommandLineOption verifyOption(QStringLiteral("verify-config"),
                                          QStringLiteral("Compare the drive with FILE.xml, without a window."),
                                          QStringLiteral("FILE.xml"));
    const QCommandLineOption groupsOption(
        QStringLiteral("groups"), QStringLiteral("Groups of a --read-config or --write-config run: any of basic, "
                                                 "mode-group1, homing, io, pdo, comma-separated (default: all)."),
        QStringLiteral("LIST"));
    const QCommandLineOption storeOption(QStringLiteral("store"),
                                         QStringLiteral("After --write-config, store the drive's parameters."));
    parser.addOption(portOption);
    parser.addOption(baudOption);
    parser.addOption(nodeOption);
    parser.addOption(sdoDebugOption);
    parser.addOption(readOption);
    parser.addOption(writeOption);
    parser.addOption(verifyOption);
    parser.addOption(groupsOption);
    parser.addOption(storeOption);
    LinkOptions::addCanOptions(parser);
    HeadlessBus::addOptions(parser);
    PaceOption::add(parser);
    TraceCommand::addOptions(parser);
    // parse is used rather than process, which would exit with status 1 on an error; here every
    // bad argument exits with 2.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "axiscope-corvex: %s\n", qPrintable(parser.errorText()));
        std::exit(2);
    }
    // showHelp and showVersion print and then exit.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "axiscope-corvex: unexpected argument '%s'\n",
                     qPrintable(parser.positionalArguments().first()));
        std::exit(2);
    }

    Options options;
    bool ok = false;
    const QString baudText = parser.value(baudOption);
    const uint baud = baudText.toUInt(&ok);
    // toUInt fails on text that is no whole number, so '-1' and '9600x' end here, as do 0 and
    // values above kMaxBaudRate.
    if (!ok || baud == 0 || baud > kMaxBaudRate) {
        std::fprintf(stderr, "axiscope-corvex: invalid --baud '%s': expected a whole number from 1 to %u\n",
                     qPrintable(baudText), kMaxBaudRate);
        std::exit(2);
    }
    options.baud = baud;
    const QString nodeText = parser.value(nodeOption);
    // An NMT command may go to every node at once.
    const bool allNodes = nodeText == QLatin1String("all") && parser.isSet(QStringLiteral("nmt"));
    // Starts as {0} because parseNodeList is not called for 'all'. The node is then 0, a value
    // parseNodeList never yields, and it goes on to the bus options.
    QVector<int> nodes{0};
    QString nodeError;
    if (!allNodes && !HeadlessCommissioning::parseNodeList(nodeText, nodes, nodeError)) {
        // What is wrong with a list is said; a single number is simply not one.
        const bool list = nodeText.contains(QLatin1Char(',')) || nodeText.contains(QLatin1Char('-'));
        std::fprintf(stderr, "axiscope-corvex: invalid --node '%s': expected 1 to 127%s%s\n", qPrintable(nodeText),
                     parser.isSet(QStringLiteral("nmt")) ? " or all" : "",
                     list ? qPrintable(QStringLiteral(" (%1)").arg(nodeError)) : "");
        std::exit(2);
    }
    // The first node given is the one the window, the bus options and the trace use.
    const int node = nodes.first();
    options.node = node;
    options.sdoDebug = parser.isSet(sdoDebugOption);
    if (parser.isSet(portOption)) {
        // Trimmed, so a name of only spaces is refused as empty.
        options.port = parser.value(portOption).trimmed();
        if (options.port.isEmpty()) {
            std::fprintf(stderr, "axiscope-corvex: --port needs a port name\n");
            std::exit(2);
        }
    }
    QString linkError;
    if (!PaceOption::apply(parser, linkError)) {
        std::fprintf(stderr, "axiscope-corvex: %s\n", qPrintable(linkError));
        std::exit(2);
    }
    // Builds options.link and sets linkGiven from the port and baud found so far and from the
    // parser's options.
    if (!LinkOptions::linkFromOptions(parser, options.port, options.baud, options.link, options.linkGiven, linkError)) {
        std::fprintf(stderr, "axiscope-corvex: %s\n", qPrintable(linkError));
        std::exit(2);
    }
    // Describes the link in messages: the CAN label, or for example 'ttyUSB0 at 256000 baud'.
    const QString where = options.link.linkKind == LinkCan ? linkLabelText(options.link)
                                                           : QStringLiteral("%1 at %2 baud").arg(options.port).arg(options.baud);
    if (!HeadlessBus::fromOptions(parser, options.link, options.linkGiven, where, node, options.bus,
                                  options.busOptions, linkError)) {
        std::fprintf(stderr, "axiscope-corvex: %s\n", qPrintable(linkError));
        std::exit(2);
    }
    // A list of nodes goes only with commissioning, so a bus command takes one node or all.
    if (options.bus && nodes.size() > 1)
        fail("a list of nodes needs --read-config, --write-config or --verify-config");
    // For a bus run the commissioning options are not looked at, so options.headless stays false
    // and parseTrace's check still sees the bus run.
    if (!options.bus)
        parseCommissioning(parser, options, readOption, writeOption, verifyOption, groupsOption, storeOption, nodeOption,
                           nodes);
    parseTrace(parser, options);
    return options;
}

} // namespace

// Runs the bus command, commissioning or the trace, whichever was asked for, and returns its
// status; with none of them it shows the window.
int main(int argc, char *argv[])
{
    // Commissioning and the trace without a window, help and version need no display: unless
    // told otherwise the platform is the offscreen one (chosen before the application exists).
    if (needsNoDisplay(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("axiscope-corvex"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AXISCOPE_VERSION));
    // May exit here, with status 0 for help or version or 2 for a bad argument.
    const Options options = parseCommandLine(app);

#ifdef Q_OS_UNIX
    // A run without a window that is ended by a signal has not succeeded.
    installTerminationHandlers(&app, options.headless || options.bus || options.trace ? HeadlessCommissioning::DriveFailed
                                                                                         : 0);
#endif
    if (options.bus)
        return HeadlessBus(options.busOptions).exec();
    if (options.headless)
        return HeadlessCommissioning(options.commissioning).exec();
    if (options.trace)
        return TraceCommand(options.traceOptions).exec();

    // The node is set after construction because the constructor sets node 1 itself.
    MainWindow window;
    window.setNodeAddress(options.node);
    if (options.sdoDebug)
        window.showSdoDebugTab();
    window.show();
    // Comes after setNodeAddress, so the window already holds the chosen node when the link opens.
    if (options.linkGiven)
        window.openLinkAtStart(options.link);
    const int result = app.exec();
    return result;
}
