#pragma once
// What the benchmarks share: drive-sim on a pseudo-terminal of its own, and a
// wait in a real event loop that looks every millisecond, so that the moment
// a run ends is timed to the millisecond and the tick loop runs at full rate.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <functional>

// Starts drive-sim with `arguments`; its pseudo-terminal's path, or empty
// (and a line on stderr) when it did not start.
inline QString startDriveSim(QProcess &sim, const QStringList &arguments)
{
    sim.start(QStringLiteral(DRIVE_SIM_PATH), arguments);
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench: drive-sim did not start\n");
        return QString();
    }
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    bool met = condition();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        met = condition();
        if (met || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    if (!met) {
        poll.start(1);
        loop.exec();
    }
    return met;
}
