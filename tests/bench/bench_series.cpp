// Measures series commissioning without a window: the one-key configure of
// every group of five drives on one link (drive-sim --node 1,2,3,4,5 on a
// pseudo-terminal at 256000 baud), next to the same configure of one drive,
// in each link pace the tool offers (the 50-tick rule, and the answer pace
// where the tool has --pace).  Each run is the tool as a process; the
// configure's time runs from the first node's start line on stderr to the
// last node's "one-key configure done", the run's on to the process's end.
// It measures and reports; it never passes or fails on a time.
//
//   build/bin/bench_series [runs]      (default 3 of each)

#include "benchsupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

struct Timing {
    qint64 processMs = -1;    // start to exit
    qint64 runMs = -1;        // first stderr line to exit
    qint64 configureMs = -1;  // first node's start to the last node's "one-key configure done"
    int exitCode = -1;
};

Timing runTool(const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    Timing t;
    QElapsedTimer clock;
    clock.start();
    qint64 firstLine = -1;
    qint64 lastDone = -1;
    p.start(QStringLiteral(AXISCOPE_PATH), arguments);
    if (!p.waitForStarted(5000))
        return t;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1);
        const QByteArray err = p.readAllStandardError();
        if (firstLine < 0 && err.contains("one-key configure of node"))
            firstLine = clock.elapsed();
        if (err.contains("one-key configure done"))
            lastDone = clock.elapsed();
        if (clock.elapsed() > 120000) {
            p.kill();
            break;
        }
    }
    p.waitForFinished(1000);
    t.processMs = clock.elapsed();
    t.runMs = firstLine < 0 ? -1 : t.processMs - firstLine;
    t.configureMs = firstLine < 0 || lastDone < 0 ? -1 : lastDone - firstLine;
    t.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return t;
}

bool toolHasAnswerPace()
{
    QProcess p;
    p.start(QStringLiteral(AXISCOPE_PATH), {QStringLiteral("--help")});
    p.waitForFinished(10000);
    return p.readAllStandardOutput().contains("--pace");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QProcess sim;
    const QString pty = startDriveSim(sim, {QStringLiteral("--node"), QStringLiteral("1,2,3,4,5")});
    if (pty.isEmpty())
        return 1;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("series.xml"));
    const QStringList link{QStringLiteral("--port"), pty};
    // The file every drive is configured from: drive 1 as it is.
    if (runTool(link + QStringList{"--node", "1", "--read-config", file}).exitCode != 0) {
        std::fprintf(stderr, "bench: reading the configure file failed\n");
        return 1;
    }

    std::vector<QStringList> paces{{}};
    const bool answerPace = toolHasAnswerPace();
    if (answerPace)
        paces.push_back({QStringLiteral("--pace"), QStringLiteral("answer")});
    std::printf("bench_series: one-key configure of every group against drive-sim --node 1,2,3,4,5 on %s\n", qPrintable(pty));
    if (!answerPace)
        std::printf("  (this build has no --pace option: the answer pace is not measured)\n");
    std::printf("  %-12s %-7s %12s %10s %10s %6s\n", "pace", "nodes", "configure ms", "run ms", "process ms", "exit");
    for (const QStringList &pace : paces) {
        const char *paceName = pace.isEmpty() ? "50 ticks" : "answer";
        double single = 0;
        double five = 0;
        for (int i = 0; i < runs; ++i) {
            for (const char *nodes : {"1", "1-5"}) {
                const Timing t = runTool(link + pace + QStringList{"--node", QLatin1String(nodes), "--write-config", file});
                std::printf("  %-12s %-7s %12lld %10lld %10lld %6d\n", paceName, nodes, (long long)t.configureMs,
                            (long long)t.runMs, (long long)t.processMs, t.exitCode);
                (QByteArray(nodes) == "1" ? single : five) += double(t.configureMs);
            }
        }
        std::printf("  %s: mean configure, 1 drive %.0f ms, 5 drives %.0f ms, ratio %.2f\n", paceName, single / runs,
                    five / runs, single > 0 ? five / single : 0.0);
    }
    sim.terminate();
    sim.waitForFinished(2000);
    return 0;
}
