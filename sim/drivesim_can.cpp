/*
 * Runs the virtual drives on a CAN bus through Qt's CAN bus plugins instead of a pseudo-terminal,
 * inside a Qt event loop. runOnCanBus checks the target and bit rate, builds the drives and opens
 * the device. It then wires four paths: each drive's transmitted bytes become frames on the bus,
 * received standard data frames become serial bytes fed to every drive, stdin lines become
 * simulator commands, and a 1 ms timer advances every drive's clock. The first transition to the
 * connected state power-cycles the drives and prints the target. A disconnect, a bus error, a quit
 * command, the stop flag or the connect time limit ends the loop through one stop routine.
 */
#include "sim/drivesim_can.h"

#include "canbus/canframes.h"
#include "canbus/cantarget.h"
#include "sim/drivesimcommands.h"
#include "sim/virtualdrive.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unistd.h>

namespace sim {

namespace {
// Time allowed from the start of the run until the device first reports the connected state; after
// it the run ends with status 1.
constexpr int kConnectTimeLimitMs = 5000;

// Every message carries the same prefix and goes to stderr, leaving stdout for the target line and
// command output.
void say(const QString &text)
{
    std::fprintf(stderr, "drive-sim: %s\n", qPrintable(text));
}
} // namespace

// Returns 2 for a malformed target or bit rate or an unusable plugin or interface, and 1 when the
// log file or device cannot be opened or the bus fails later. Otherwise it returns the code passed
// to stop, 0 for quit or a stop request. stopRequested is only read, once per timer tick.
int runOnCanBus(const SimOptions &options, const volatile std::sig_atomic_t &stopRequested, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString target = QString::fromStdString(options.canTarget);
    QString plugin;
    QString interfaceName;
    if (!CanTarget::split(target, plugin, interfaceName)) {
        say(QStringLiteral("invalid --can '%1': expected PLUGIN:INTERFACE").arg(target));
        return 2;
    }
    uint32_t bitRate = CanTarget::kDefaultBitRate;
    // An empty --bitrate keeps the default; only a given value that does not parse is an error.
    if (!options.canBitRate.empty() && !CanTarget::parseBitRate(QString::fromStdString(options.canBitRate), bitRate)) {
        say(QStringLiteral("invalid --bitrate '%1': expected 125, 250, 500 or 1000 (kbit/s)")
                .arg(QString::fromStdString(options.canBitRate)));
        return 2;
    }
    const QString problem = CanTarget::problem(plugin, interfaceName);
    if (!problem.isEmpty()) {
        say(problem);
        return 2;
    }
    std::FILE *log = nullptr;
    if (!options.logPath.empty() && !(log = std::fopen(options.logPath.c_str(), "w"))) {
        say(QStringLiteral("cannot write %1").arg(QString::fromStdString(options.logPath)));
        return 1;
    }

    std::deque<VirtualDrive> drives;
    buildDrives(options, drives);
    if (log) {
        // Only the first drive logs requests (Q): every drive gets the same request bytes, so
        // logging them from each would repeat every line.
        for (VirtualDrive &drive : drives)
            traceTo(drive, log, &drive == &drives.front());
    }

    QString error;
    // createDevice may return null with the reason in error, or a device that already carries an
    // error; both cases end the run with the matching message.
    std::unique_ptr<QCanBusDevice> device(QCanBus::instance()->createDevice(plugin, interfaceName, &error));
    if (!device || device->error() != QCanBusDevice::NoError) {
        say(QStringLiteral("cannot open %1: %2").arg(target, device ? device->errorString() : error));
        if (log)
            std::fclose(log);
        return 1;
    }
    // Set before connectDevice so the plugin applies it when connecting.
    device->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant(uint(bitRate)));

    QElapsedTimer clock;
    clock.start();
    // Milliseconds since the clock started, truncated to 32 bits, the time base passed to every
    // drive.
    const auto now = [&clock] { return uint32_t(clock.elapsed()); };
    bool stopped = false;
    int status = 0;
    // Only the first call counts: a bus error followed by the unconnected state, for example,
    // keeps the first message and code. QCoreApplication::exit has no effect before exec runs,
    // which is why the result below checks stopped.
    const auto stop = [&](int code, const QString &why) {
        if (stopped)
            return;
        if (!why.isEmpty())
            say(why);
        stopped = true;
        status = code;
        QCoreApplication::exit(code);
    };

    // Each drive's output as frames: a split answer goes on the bus once whole.
    std::vector<QByteArray> unsent(drives.size());
    for (std::size_t i = 0; i < drives.size(); ++i) {
        // Bytes accumulate per drive, so pieces of one drive's answer are never joined with
        // another drive's. Frames produced while the device is not connected are dropped, not
        // queued.
        drives[i].onTransmit = [&, i](const uint8_t *data, std::size_t count) {
            unsent[i].append(reinterpret_cast<const char *>(data), int(count));
            const QVector<QCanBusFrame> frames = CanFrames::takeFrames(unsent[i]);
            for (const QCanBusFrame &frame : frames) {
                if (device->state() == QCanBusDevice::ConnectedState)
                    device->writeFrame(frame);
            }
        };
    }
    // Each received frame is converted back to the serial byte form and given to every drive at
    // the same timestamp, as on the pseudo-terminal; a frame that converts to nothing is skipped.
    QObject::connect(device.get(), &QCanBusDevice::framesReceived, [&]() {
        const QVector<QCanBusFrame> frames = device->readAllFrames();
        for (const QCanBusFrame &frame : frames) {
            // The drive reads only the low 16 bits of an identifier: an extended frame is never for it.
            if (frame.frameType() != QCanBusFrame::DataFrame || frame.hasExtendedFrameFormat())
                continue;
            const QByteArray bytes = CanFrames::toSerialBytes(frame);
            if (bytes.isEmpty())
                continue;
            for (VirtualDrive &drive : drives)
                drive.receive(reinterpret_cast<const uint8_t *>(bytes.constData()), std::size_t(bytes.size()), now());
        }
    });
    bool announced = false;
    QObject::connect(device.get(), &QCanBusDevice::stateChanged, [&](QCanBusDevice::CanBusDeviceState state) {
        // announced limits this to the first connection.
        if (state == QCanBusDevice::ConnectedState && !announced) {
            announced = true;
            CanFrames::sendWithoutDelay(*device);
            // On the bus: each drive's boot-up, for whoever is already listening.
            for (VirtualDrive &drive : drives) {
                // powerCycle followed by advance makes each drive emit its boot-up frame at once,
                // while the device is connected.
                drive.powerCycle();
                drive.advance(now());
            }
            // The target on stdout is the sign that the bus is up.
            std::printf("%s\n", options.canTarget.c_str());
            std::fflush(stdout);
        } else if (state == QCanBusDevice::UnconnectedState) {
            stop(1, QStringLiteral("the CAN bus went away %1").arg(device->errorString()).trimmed());
        }
    });
    QObject::connect(device.get(), &QCanBusDevice::errorOccurred, [&](QCanBusDevice::CanBusError code) {
        // A configuration error is only reported and the run continues; any other error ends it
        // with status 1.
        if (code == QCanBusDevice::ConfigurationError)
            say(QStringLiteral("CAN configuration: %1").arg(device->errorString()));
        else if (code != QCanBusDevice::NoError)
            stop(1, QStringLiteral("CAN error: %1").arg(device->errorString()));
    });
    // If an error handler already stopped the run during connectDevice, its reason stands.
    if (!device->connectDevice() && !stopped)
        stop(1, QStringLiteral("cannot open %1: %2").arg(target, device->errorString()));

    // Commands on stdin, one per line; the end of stdin does not stop drive-sim.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pendingInput;
    std::size_t selected = 0;
    QObject::connect(&input, &QSocketNotifier::activated, [&]() {
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input disables the notifier, which would otherwise fire again on every pass of
        // the event loop; an interrupted read just waits for the next notification.
        if (n <= 0) {
            if (!(n < 0 && errno == EINTR))
                input.setEnabled(false);
            return;
        }
        pendingInput.append(buffer, std::size_t(n));
        bool quit = false;
        std::size_t eol;
        // Only complete lines run; a partial line stays in pendingInput for the next read, and
        // after quit the remaining lines are left unrun.
        while (!quit && (eol = pendingInput.find('\n')) != std::string::npos) {
            const std::string out = runBusCommand(drives, selected, pendingInput.substr(0, eol), quit);
            pendingInput.erase(0, eol + 1);
            std::fputs(out.c_str(), stdout);
            std::fflush(stdout);
        }
        if (quit)
            stop(0, QString());
    });

    // The drive's clock: answers and heartbeats go out when they are due.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&]() {
        // The flag is polled here, so a stop request takes effect within about one tick.
        if (stopRequested) {
            stop(0, QString());
            return;
        }
        for (VirtualDrive &drive : drives)
            drive.advance(now());
    });
    // Precise 1 ms ticks bound how late a due answer or heartbeat can go out.
    tick.start(1);
    QTimer::singleShot(kConnectTimeLimitMs, &app, [&]() {
        if (!announced)
            stop(1, QStringLiteral("%1 did not connect").arg(target));
    });

    // If stop ran before the loop started, exec is skipped, since its exit call could not end a
    // loop not yet running.
    const int result = stopped ? status : app.exec();
    // Callbacks are cleared and signal connections removed before the device is closed and
    // destroyed, so no drive or handler touches it, or the locals they capture, during teardown.
    for (VirtualDrive &drive : drives)
        drive.onTransmit = nullptr;
    device->disconnect();
    if (device->state() == QCanBusDevice::ConnectedState)
        device->disconnectDevice();
    device.reset();
    if (log)
        std::fclose(log);
    return result;
}

} // namespace sim
