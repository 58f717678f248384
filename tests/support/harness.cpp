/*
 * Builds a deterministic bench around MainWindow. Frames the window emits for the serial worker
 * are logged and fed straight to every virtual drive, and drive answers reach
 * SdoClient::feedReceived unless the drive is disconnected or the engine is held. run() steps the
 * window, the drives and the engine in lockstep, while runSleeping() wakes each side only on its
 * own schedule, kept in the wake members.
 */
#include "tests/support/harness.h"

#include "base/tickcounter.h"
#include "protocol/framecodec.h"
#include "protocol/linkpace.h"
#include "protocol/sdoclient.h"

#include <QTimer>
#include <QVariant>

Harness::Harness(uint8_t node, bool openPort, uint32_t startTick)
    : m_drive(node)
{
    // Installed before the window is built, so boxes raised during its construction are recorded
    // too.
    MessageBoxes::setRecorder([this](MessageBoxes::Kind kind, const QString &title, const QString &text) {
        m_boxes.append({kind, title, text});
    });
    m_window = std::make_unique<MainWindow>();
    m_window->tickTimer()->stop();
    // The tool starts its clock with its window: stamps start where the clock does.
    TickCounter::useManualClock(startTick);
    setLastTxTick(startTick);
    m_window->restartTickLoop();
    m_window->setNodeAddress(node);

    // What the window hands to the worker goes to the drive instead.
    QObject::connect(m_window.get(), &MainWindow::sendData2Uart, m_window.get(),
                     [this](const QByteArray &bytes) {
                         m_sent.append({TickCounter::now(), bytes});
                         // Every drive receives every frame, as on a shared line.
                         m_drive.receive(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                         std::size_t(bytes.size()), TickCounter::now());
                         for (sim::VirtualDrive &other : m_otherDrives)
                             other.receive(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                           std::size_t(bytes.size()), TickCounter::now());
                     },
                     Qt::DirectConnection);
    wireToTool(m_drive);
    if (openPort)
        m_window->openSucess(true);
}

void Harness::wireToTool(sim::VirtualDrive &drive)
{
    drive.onTransmit = [this](const uint8_t *data, std::size_t count) {
        // Dropped before logging, so receivedBursts() leaves these out as well.
        if (!m_connected)
            return;
        const QByteArray bytes(reinterpret_cast<const char *>(data), int(count));
        m_received.append(bytes);
        // Held bytes pile up and run() feeds them in one piece once the hold ends; otherwise
        // m_bytesArrived lets runSleeping() step the engine on this tick.
        if (m_engineHeldFor > 0) {
            m_heldBytes += bytes;
            return;
        }
        SdoClient::feedReceived(bytes.constData(), bytes.size());
        m_bytesArrived = true;
    };
}

sim::VirtualDrive &Harness::addDrive(uint8_t node)
{
    // A deque keeps references to earlier drives valid as more are added.
    m_otherDrives.emplace_back(node);
    wireToTool(m_otherDrives.back());
    return m_otherDrives.back();
}

Harness::~Harness()
{
    // The window goes first, while the recorder and the manual clock are still in place for its
    // teardown.
    m_window.reset();
    MessageBoxes::setRecorder({});
    TickCounter::useWallClock();
}

void Harness::run(uint32_t ticks)
{
    for (uint32_t i = 0; i < ticks; ++i) {
        m_window->handleTimeout();
        m_drive.advance(TickCounter::now());
        for (sim::VirtualDrive &other : m_otherDrives)
            other.advance(TickCounter::now());
        ++m_ticksRun;
        // Held ticks still count in m_ticksRun, so the every-nth schedule carries on across a
        // hold.
        if (m_engineHeldFor > 0) {
            --m_engineHeldFor;
            continue;
        }
        if (!m_heldBytes.isEmpty()) {
            SdoClient::feedReceived(m_heldBytes.constData(), m_heldBytes.size());
            m_heldBytes.clear();
        }
        // m_ticksRun spans all calls, so with m_engineEvery 3 the engine polls on cumulative ticks
        // 3, 6, 9, whatever the call sizes.
        if (m_ticksRun % m_engineEvery == 0)
            SdoClient::poll();
    }
}

void Harness::requestJobWhileSleeping(uint8_t page, uint16_t code)
{
    m_window->requestPageJob(page, code);
    m_guiWake = 0;  // the request wakes the loop at once
}

Harness::SleepCounts Harness::runSleeping(uint32_t ticks)
{
    SleepCounts counts;
    for (uint32_t i = 0; i < ticks; ++i) {
        const uint32_t now = TickCounter::now() + 1;  // the tick about to begin
        // The signed difference handles clock wrap; -1 means asleep until an event.
        if (m_guiWake >= 0 && int32_t(now - uint32_t(m_guiWake)) >= 0) {
            m_window->handleTimeout();
            ++counts.tickHandlerRuns;
            m_guiWake = int64_t(TickCounter::now()) + m_window->planNextTick();
        } else {
            TickCounter::advance();
        }
        // Cleared before the drives advance, so only answers sent during this tick wake the
        // engine.
        m_bytesArrived = false;
        m_drive.advance(TickCounter::now());
        for (sim::VirtualDrive &other : m_otherDrives)
            other.advance(TickCounter::now());
        const bool requestPlaced = SdoClient::requestPending();
        const bool engineDue = m_engineWake >= 0 && int32_t(TickCounter::now() - uint32_t(m_engineWake)) >= 0;
        if (requestPlaced || engineDue || m_bytesArrived) {
            const uint32_t endedBefore = SdoClient::transfersEnded();
            SdoClient::poll();
            ++counts.engineSteps;
            const int32_t next = SdoClient::ticksUntilNextStep();
            // A negative answer means no timed step, and the engine then waits for a request or
            // for bytes; next 5 at tick 100 gives a wake at 105.
            m_engineWake = next < 0 ? -1 : int64_t(TickCounter::now()) + next;
            // On the answer pace the end of a transfer wakes the tick loop; the
            // tool's loop takes it within the millisecond, here on the next tick,
            // where run() would also have seen it first.
            if (LinkPace::onAnswer() && SdoClient::transfersEnded() != endedBefore) {
                const int64_t next = int64_t(TickCounter::now()) + 1;
                // Only moves the wake earlier: with m_guiWake 120 and now 100, next is 101 and
                // replaces it, while an earlier wake is kept.
                if (m_guiWake < 0 || int32_t(uint32_t(m_guiWake) - uint32_t(next)) > 0)
                    m_guiWake = next;
            }
        }
    }
    return counts;
}

bool Harness::runUntil(const std::function<bool()> &cond, uint32_t maxTicks)
{
    for (uint32_t i = 0; i < maxTicks; ++i) {
        // cond is checked only after a tick, so one tick runs even when it already holds (unless
        // maxTicks is 0).
        run(1);
        if (cond())
            return true;
    }
    return false;
}

QString Harness::shownText(const QString &objectName, const char *property)
{
    QObject *o = m_window->findChild<QObject *>(objectName);
    return o ? o->property(property).toString() : QStringLiteral("<no %1>").arg(objectName);
}

QVector<Harness::SentFrame> Harness::framesFor(uint16_t index) const
{
    QVector<SentFrame> frames;
    for (const SentFrame &f : m_sent) {
        // Only 14-byte frames are read as SDO; other sizes are skipped before their bytes are
        // indexed.
        if (f.bytes.size() == 14 && f.index() == index)
            frames.append(f);
    }
    return frames;
}

QVector<Harness::SentFrame> Harness::pageFrames() const
{
    QVector<SentFrame> frames;
    for (const SentFrame &f : m_sent) {
        if (f.bytes.size() != 14)
            continue;
        bool statusRead = false;
        // Only command 0x40 frames to a status-monitor object are removed; other commands to those
        // objects stay.
        if (f.command() == 0x40) {
            for (uint16_t object : StatusMonitor::kObjects)
                statusRead = statusRead || object == f.index();
        }
        if (!statusRead)
            frames.append(f);
    }
    return frames;
}
