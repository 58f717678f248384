// Measures one-key read and one-key configure of every group against
// drive-sim on a pseudo-terminal in real time, on the 50-tick pace and on the
// answer pace, and prints for each run the wall time, the frames sent, the
// time the 50-tick pacing gives them and the time the frames themselves take
// on a 256000-baud line.  It measures and reports; it never passes or fails
// on a time.
//
//   build/bin/bench_onekey [runs] [drive-sim answer delay in ms, default its own 2]
//   (headless: QT_QPA_PLATFORM=offscreen)

#include "benchsupport.h"
#include "app/mainwindow.h"
#include "widgets/messageboxes.h"
#include "paramfile/onekeypage.h"
#include "protocol/linkpace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

// On the 50-tick pace every transfer waits 50 ticks after the frame before
// it; the scheduler runs on a 6-tick grid, so the answer is looked at 54
// ticks after the frame went out and the next request is placed on the run
// after that: 60 ticks.
constexpr int kGridTicks = 60;
// A transfer on the line: 14 bytes out and 14 back, 10 bits a byte, 256000 baud.
constexpr double kLineMsPerTransfer = 2 * 14 * 10 / 256.0;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString delay = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    MessageBoxes::setRecorder([](MessageBoxes::Kind, const QString &title, const QString &text) {
        std::fprintf(stderr, "bench: box %s: %s\n", qPrintable(title), qPrintable(text));
    });

    QStringList simArguments{QStringLiteral("--node"), QStringLiteral("1")};
    if (!delay.isEmpty())
        simArguments << QStringLiteral("--delay") << delay;
    QProcess sim;
    const QString pty = startDriveSim(sim, simArguments);
    if (pty.isEmpty())
        return 1;

    MainWindow window;
    window.show();
    window.openPortAtStart(pty, 256000);
    std::atomic<int> frames{0};
    // Emitted in the serial worker's thread for every frame that goes out.
    QObject::connect(&window, &MainWindow::sendData2Uart, &window, [&frames](QByteArray) { ++frames; },
                     Qt::DirectConnection);
    waitUntil([&]() { return window.isPortOpen(); }, 2000);
    waitUntil([]() { return false; }, 500);

    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("t7_g2_n8_progressBar"));
    const OneKeySequencer &sequencer = window.oneKeyPage().sequencer();
    std::printf("bench_onekey: every group against drive-sim on %s, drive answer delay %s ms\n", qPrintable(pty),
                delay.isEmpty() ? "2 (its default)" : qPrintable(delay));
    std::printf("  %-6s %-10s %8s %7s %14s %12s %9s\n", "pace", "run", "wall ms", "frames", "50-pace 60/fr", "line ms",
                "ms/frame");
    for (LinkPace::Pace pace : {LinkPace::Pace::Ticks50, LinkPace::Pace::OnAnswer}) {
        LinkPace::set(pace);
        double sum[2] = {0, 0};
        int count[2] = {0, 0};
        for (int i = 0; i < runs; ++i) {
            for (int kind = 0; kind < 2; ++kind) {
                const char *button = kind == 0 ? "t7_g3_pushButton_1_read" : "t7_g3_pushButton_1_OKC";
                // The status monitor may hold a request when the run starts; let it settle.
                waitUntil([]() { return false; }, 300);
                frames = 0;
                QElapsedTimer wall;
                wall.start();
                window.findChild<QPushButton *>(QLatin1String(button))->click();
                const bool done = waitUntil(
                    [&]() { return bar->value() == 100 && sequencer.oneKeyJob() == OneKeySequencer::Idle; }, 30000);
                const qint64 ms = wall.elapsed();
                const int n = frames;
                if (!done) {
                    std::fprintf(stderr, "bench: run did not finish\n");
                    return 1;
                }
                sum[kind] += double(ms);
                ++count[kind];
                std::printf("  %-6s %-10s %8lld %7d %14d %12.1f %9.2f\n", LinkPace::name(pace),
                            kind == 0 ? "read" : "configure", (long long)ms, n, n * kGridTicks,
                            n * kLineMsPerTransfer, double(ms) / n);
            }
        }
        std::printf("  %-6s mean wall: read %.0f ms, configure %.0f ms\n", LinkPace::name(pace), sum[0] / count[0],
                    sum[1] / count[1]);
    }
    sim.terminate();
    sim.waitForFinished(2000);
    return 0;
}
