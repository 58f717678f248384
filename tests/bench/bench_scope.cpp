// Measures the scope against drive-sim on a pseudo-terminal at 256000 baud in
// real time: samples per second on the 50-tick pace and on the answer pace,
// and the CPU the tool uses while the scope runs and draws.  With --shot FILE
// it then captures a relative move (single mode, armed on motion, position
// and velocity) and saves the window with the scope tab shown.  It measures
// and reports; it never passes or fails on a time.
//
//   build/bin/bench_scope [seconds per pace, default 5] [--delay MS] [--shot FILE.png]
//   (headless: QT_QPA_PLATFORM=offscreen, or under xvfb-run for a picture as a screen shows it)

#include "benchsupport.h"
#include "app/mainwindow.h"
#include "pages/modecontrolpage.h"
#include "pages/scopepage.h"
#include "pages/scopeplot.h"
#include "protocol/linkpace.h"
#include "widgets/messageboxes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename T> T *child(QWidget &w, const char *name) { return w.findChild<T *>(QLatin1String(name)); }

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int seconds = 5;
    QString delay;
    QString shot;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--delay") && i + 1 < argc)
            delay = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--shot") && i + 1 < argc)
            shot = QString::fromLocal8Bit(argv[++i]);
        else
            seconds = std::max(1, a.toInt());
    }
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
    window.resize(1400, 860);
    window.show();
    window.openPortAtStart(pty, 256000);
    if (!waitUntil([&]() { return window.isPortOpen(); }, 3000)) {
        std::fprintf(stderr, "bench: the port did not open\n");
        return 1;
    }
    wait(500);
    ScopePage &scope = window.scopePage();
    auto *tabs = child<QTabWidget>(window, "tabWidget");
    tabs->setCurrentWidget(scope.widget()->parentWidget());

    std::printf("bench_scope: position and velocity against drive-sim on %s at 256000 baud, drive answer delay %s ms\n",
                qPrintable(pty), delay.isEmpty() ? "2 (its default)" : qPrintable(delay));
    std::printf("  %-7s %10s %10s %12s %14s\n", "pace", "samples", "seconds", "samples/s", "CPU % of core");
    for (LinkPace::Pace pace : {LinkPace::Pace::Ticks50, LinkPace::Pace::OnAnswer}) {
        child<QAction>(window, pace == LinkPace::Pace::OnAnswer ? "actionPaceAnswer" : "actionPace50")->trigger();
        child<QComboBox>(window, "t9_g2_comboBox_mode")->setCurrentIndex(0);
        child<QSpinBox>(window, "t9_g2_spinBox_length_ms")->setValue(5000);
        if (!scope.start()) {
            std::fprintf(stderr, "bench: the scope did not start\n");
            return 1;
        }
        wait(500);  // settled: the first requests and redraws
        const uint64_t before = scope.capture().samplesTaken();
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        wait(seconds * 1000);
        const double elapsed = wall.elapsed() / 1000.0;
        const double cpu = 100.0 * (cpuSeconds() - cpuBefore) / elapsed;
        const uint64_t taken = scope.capture().samplesTaken() - before;
        scope.stop();
        std::printf("  %-7s %10llu %10.1f %12.0f %14.1f\n", LinkPace::name(pace), (unsigned long long)taken, elapsed,
                    taken / elapsed, cpu);
        wait(300);
    }
    std::printf("  the line itself: 14 bytes of 10 bits each way per transfer, %.2f ms, %.0f transfers/s at most\n",
                2 * 14 * 10 / 256.0, 256000.0 / (2 * 14 * 10));

    if (!shot.isEmpty()) {
        // A relative move of five turns with a quarter-second ramp, captured
        // from a trigger on the move button with a tenth before it.
        ModeControlPage &motion = window.modeControlPage();
        motion.setParamGroup1Value(0x6081, 300);
        motion.setParamGroup1Value(0x6083, 20);
        motion.setParamGroup1Value(0x6084, 20);
        motion.setParamGroup1Value(0x607A, 50000);
        child<QComboBox>(window, "t9_g1_comboBox_ch3")->setCurrentIndex(3);  // the statusword, as steps
        child<QComboBox>(window, "t9_g1_comboBox_ch4")->setCurrentIndex(6);  // the following error
        child<QComboBox>(window, "t9_g2_comboBox_mode")->setCurrentIndex(1);
        child<QCheckBox>(window, "t9_g2_checkBox_arm_on_motion")->setChecked(true);
        child<QSpinBox>(window, "t9_g2_spinBox_pretrigger")->setValue(10);
        child<QSpinBox>(window, "t9_g2_spinBox_length_ms")->setValue(1800);
        if (!scope.start()) {
            std::fprintf(stderr, "bench: the scope did not start\n");
            return 1;
        }
        wait(600);
        child<QPushButton>(window, "g_button_group1_1_relative_post")->click();
        if (!waitUntil([&]() { return !scope.running(); }, 10000)) {
            std::fprintf(stderr, "bench: the capture did not end\n");
            return 1;
        }
        wait(300);
        if (!window.grab().save(shot, "PNG")) {
            std::fprintf(stderr, "bench: cannot write %s\n", qPrintable(shot));
            return 1;
        }
        std::printf("  screenshot of a captured relative move: %s (%d rounds)\n", qPrintable(shot),
                    scope.capture().completeRows());
    }
    sim.terminate();
    sim.waitForFinished(2000);
    return 0;
}
