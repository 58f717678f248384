// Measures the bus tab's scan of a quiet bus with two drives (drive-sim
// --node 1,5 on a pseudo-terminal at 256000 baud) in real time and prints,
// for each scan, the wall time from the click to the last identity object,
// the frames the tool sent, and the parts the pacing gives: the sweep (one
// frame a tick), the 200 ms of gathering and one turn per identity object.
// It measures and reports; it never passes or fails on a time.
//
//   build/bin/bench_scan [runs]      (default 5; headless: QT_QPA_PLATFORM=offscreen)

#include "benchsupport.h"
#include "app/mainwindow.h"
#include "pages/buspage.h"
#include "widgets/messageboxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    MessageBoxes::setRecorder([](MessageBoxes::Kind, const QString &title, const QString &text) {
        std::fprintf(stderr, "bench: box %s: %s\n", qPrintable(title), qPrintable(text));
    });

    QProcess sim;
    const QString pty = startDriveSim(sim, {QStringLiteral("--node"), QStringLiteral("1,5")});
    if (pty.isEmpty())
        return 1;

    MainWindow window;
    window.show();
    // A quiet bus: only the scan's frames.
    window.on_actionManual_triggered();
    window.openPortAtStart(pty, 256000);
    std::atomic<int> frames{0};
    // Emitted in the serial worker's thread for every frame that goes out.
    QObject::connect(&window, &MainWindow::sendData2Uart, &window, [&frames](QByteArray) { ++frames; },
                     Qt::DirectConnection);
    waitUntil([&]() { return window.isPortOpen(); }, 2000);
    waitUntil([]() { return false; }, 300);

    BusPage &bus = window.busPage();
    auto *scan = window.findChild<QPushButton *>(QStringLiteral("t8_g1_btn_1_scan"));
    std::printf("bench_scan: quiet bus, drive-sim nodes 1 and 5 on %s at 256000 baud\n", qPrintable(pty));
    std::printf("  %-4s %8s %7s %6s %9s %11s\n", "run", "wall ms", "frames", "found", "sweep ms", "identity ms");
    qint64 worst = 0;
    qint64 total = 0;
    for (int i = 0; i < runs; ++i) {
        waitUntil([]() { return false; }, 200);
        frames = 0;
        QElapsedTimer wall;
        wall.start();
        scan->click();
        qint64 sweepEnd = -1;
        const bool done = waitUntil(
            [&]() {
                if (sweepEnd < 0 && frames >= 127)
                    sweepEnd = wall.elapsed();
                return !bus.working();
            },
            10000);
        const qint64 ms = wall.elapsed();
        if (!done) {
            std::fprintf(stderr, "bench: scan did not finish\n");
            return 1;
        }
        worst = std::max(worst, ms);
        total += ms;
        std::printf("  %-4d %8lld %7d %6d %9lld %11lld\n", i + 1, (long long)ms, int(frames),
                    int(bus.sequencer().found().size()), (long long)sweepEnd,
                    (long long)(ms - sweepEnd - BusSequencer::kGatherTicks));
    }
    std::printf("  mean %lld ms, worst %lld ms (goal: at most 1500 ms)\n", (long long)(total / runs), (long long)worst);
    sim.terminate();
    sim.waitForFinished(2000);
    return 0;
}
