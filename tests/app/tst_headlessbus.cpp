// --scan and --nmt: the tool as a process, without a display, against
// drive-sim with several drives on one pseudo-terminal.

#include "tests/support/drivesimprocess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// exitCode keeps -1 when the tool failed to start or to finish in time, so a comparison with 0, 1
// or 2 fails. Both lists are split on '\n' with empty pieces dropped.
struct Run {
    int exitCode = -1;
    QStringList out;   // stdout lines
    QStringList err;   // stderr lines, without Qt's own notes
};

// Starts the built tool at AXISCOPE_PATH and collects its output only after it exits. It waits up
// to 5 s for the start and 20 s for the end; on either timeout it returns the default Run, with no
// output and exit code -1.
Run runTool(const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables are removed so that the environment gives the child no display, and --scan
    // and --nmt have to work without one.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    // The temporary directory lives until runTool returns, which is after the child has exited or
    // been killed.
    QTemporaryDir dir;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(AXISCOPE_PATH), arguments);
    Run r;
    if (!p.waitForStarted(5000) || !p.waitForFinished(20000)) {
        // The kill is followed by a bounded wait so that the child has really ended before the
        // QProcess and the directory go away.
        p.kill();
        p.waitForFinished(3000);
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Lines are dropped by prefix alone. Every other stderr line is kept in order, so the
        // tests can compare err whole or by its first and last entries.
        if (!line.startsWith(QLatin1String("QStandardPaths")))
            r.err << line;
    }
    return r;
}

} // namespace

// Each scan and nmt row starts its own DriveSimProcess, so node states never carry over between
// rows. badArguments needs no simulator, because the only output it accepts is the argument error.
class HeadlessBusTest : public QObject {
    Q_OBJECT

private slots:
    // Two drives and a third number that stays silent: one line per node
    // that answered, exit 0; a bus where nobody answers: no line, exit 1.
    void scan_data()
    {
        // simOptions go to drive-sim's command line. simCommands are typed into it one by one
        // after it starts.
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QStringList>("simCommands");
        QTest::addColumn<QStringList>("before");  // a run of the tool first
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("summary");
        // Node 9 is selected and made silent with its heartbeat off; node 5 is then selected and
        // its text changed. Only nodes 1 and 5 give a line, and each line ends in its own node's
        // text.
        QTest::newRow("nodes 1 and 5, node 9 silent")
            << QStringList{"--node", "1,5,9", "--heartbeat-time", "300"}
            << QStringList{"node 9", "silent on", "heartbeat-time 0", "node 5", "text 1008 Orca57 CANopen stepper"}
            << QStringList{} << 0
            << QStringList{"   1  pre-operational  0x000005A7  0x00420057  0x00020005  0x24110001  Lynx42 CANopen stepper drive",
                           "   5  pre-operational  0x000005A7  0x00420057  0x00020005  0x24110005  Orca57 CANopen stepper"}
            << "2 nodes found in";
        // The first tool run stops node 5. The scan still lists it, as stopped, but every read
        // column shows ? padded to the width of the hex columns.
        QTest::newRow("node 5 stopped: heard, not read")
            << QStringList{"--node", "1,5", "--heartbeat-time", "100"} << QStringList{}
            << QStringList{"--nmt", "stop", "--node", "5"} << 0
            << QStringList{"   1  pre-operational  0x000005A7  0x00420057  0x00020005  0x24110001  Lynx42 CANopen stepper drive",
                           "   5  stopped          ?           ?           ?           ?           ?"}
            << "2 nodes found in";
        // Exit code 1 means "nothing found". This keeps it apart from success (0) and from
        // argument errors (2, see badArguments).
        QTest::newRow("nobody answers") << QStringList{"--silent"} << QStringList{} << QStringList{} << 1
                                        << QStringList{} << "0 nodes found in";
    }
    void scan()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QStringList, simCommands);
        QFETCH(QStringList, before);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        QFETCH(QString, summary);
        DriveSimProcess sim(simOptions);
        QVERIFY(sim.isRunning());
        for (const QString &c : simCommands)
            sim.command(c);
        // The value read back is ignored; only the round trip matters.
        sim.get(0x1000);  // the commands above have been taken
        if (!before.isEmpty())
            QCOMPARE(runTool(QStringList{"--port", sim.slavePath()} + before).exitCode, 0);
        const Run r = runTool({"--port", sim.slavePath(), "--scan"});
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, lines);
        // The isEmpty check comes first so that first() is never called on an empty list. On
        // failure the whole of stderr is printed.
        QVERIFY2(!r.err.isEmpty() && r.err.first() == QStringLiteral("scan of %1 at 256000 baud: nodes 1 to 127").arg(sim.slavePath()),
                 qPrintable(r.err.join('\n')));
        // Only the prefix of the summary is compared, so whatever follows it is not checked.
        QVERIFY2(r.err.last().startsWith(summary), qPrintable(r.err.join('\n')));
    }

    // One NMT command, to one node or to all: drive-sim's drives are in the state it asks for.
    void nmt_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("stateOf1");
        QTest::addColumn<QString>("stateOf5");
        // Node 1 is not addressed and keeps the pre-operational state the simulator starts in.
        QTest::newRow("stop node 5") << QStringList{"--nmt", "stop", "--node", "5"} << "NMT stop sent to node 5"
                                     << "pre-operational" << "stopped";
        // With "all", one command reaches both drives, so both must end up operational.
        QTest::newRow("start all") << QStringList{"--nmt", "start", "--node", "all"} << "NMT start sent to all nodes"
                                   << "operational" << "operational";
    }
    // A fresh simulator with nodes 1 and 5 per row means each row starts from the simulator's
    // initial states.
    void nmt()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        QFETCH(QString, stateOf1);
        QFETCH(QString, stateOf5);
        DriveSimProcess sim({"--node", "1,5"});
        QVERIFY(sim.isRunning());
        const Run r = runTool(QStringList{"--port", sim.slavePath()} + arguments);
        QCOMPARE(r.exitCode, 0);
        // stderr holds exactly one line: the confirmation followed by the port and baud rate.
        // stdout is not checked.
        QCOMPARE(r.err, QStringList{line + QStringLiteral(" on %1 at 256000 baud").arg(sim.slavePath())});
        for (const auto &expected : {std::make_pair(1, stateOf1), std::make_pair(5, stateOf5)}) {
            sim.command(QStringLiteral("node %1").arg(expected.first));
            // section(" nmt ", 1) keeps everything after the first " nmt " in the status line,
            // which is the state text compared with the row.
            QCOMPARE(sim.status().section(QStringLiteral(" nmt "), 1), expected.second);
        }
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("--nmt without --node") << QStringList{"--port", "/tmp/x", "--nmt", "stop"}
                                              << "--nmt needs --node N or --node all";
        QTest::newRow("unknown command") << QStringList{"--port", "/tmp/x", "--nmt", "halt", "--node", "1"}
                                         << "invalid --nmt 'halt': expected start, stop, preop, reset or reset-comm";
        // "all" is accepted only together with --nmt; with --scan, --node must be a number from 1
        // to 127.
        QTest::newRow("--node all without --nmt") << QStringList{"--port", "/tmp/x", "--scan", "--node", "all"}
                                                  << "invalid --node 'all': expected 1 to 127";
        QTest::newRow("--scan and --nmt") << QStringList{"--port", "/tmp/x", "--scan", "--nmt", "stop", "--node", "1"}
                                          << "--scan and --nmt cannot be given together";
        QTest::newRow("--scan with --read-config")
            << QStringList{"--port", "/tmp/x", "--scan", "--read-config", "a.xml"}
            << "--scan cannot go with --read-config";
        QTest::newRow("--scan without a link") << QStringList{"--scan"} << "--scan needs --port or --can";
    }
    // Every bad combination must end with exit code 2, exactly one stderr line prefixed with the
    // tool's name, and nothing on stdout.
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run r = runTool(arguments);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err, QStringList{QStringLiteral("axiscope-corvex: ") + message});
        QVERIFY(r.out.isEmpty());
    }
};

// QTEST_GUILESS_MAIN builds only a QCoreApplication; the tool itself runs as a separate process.
QTEST_GUILESS_MAIN(HeadlessBusTest)
#include "tst_headlessbus.moc"
