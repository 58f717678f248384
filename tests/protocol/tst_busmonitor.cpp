// The bus monitor: which received frames it takes (heartbeats, boot-ups,
// emergencies, SDO answers, each only with its own length), what it makes of
// them (state, measured period, lost), and frames handed over from the
// engine's thread.

#include "base/tickcounter.h"
#include "protocol/busmonitor.h"
#include "protocol/sdoclient.h"

#include <QtTest>

#include <thread>

namespace {

QByteArray frame(uint32_t identifier, const char *dataHex)
{
    const QByteArray data = QByteArray::fromHex(dataHex);
    QByteArray f(1, '\0');
    for (int shift = 24; shift >= 0; shift -= 8)
        f.append(char(identifier >> shift));
    f.append(char(data.size()));
    return f + data;
}

void feed(const QByteArray &bytes)
{
    SdoClient::feedReceived(bytes.constData(), bytes.size());
}

void runTicks(uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        TickCounter::advance();
}

// "node:state:period:boot-up:emergencies" for each node listed.
QString summary(const BusMonitor &monitor)
{
    QStringList nodes;
    for (const auto &kv : monitor.nodes()) {
        const BusMonitor::Node &n = kv.second;
        int emergencies = 0;
        for (const BusMonitor::Emergency &e : monitor.emergencies())
            emergencies += e.node == n.node;
        nodes << QStringLiteral("%1:%2:%3:%4:%5")
                     .arg(n.node)
                     .arg(n.state < 0 ? QStringLiteral("-") : QString::number(n.state, 16))
                     .arg(n.periodMs)
                     .arg(n.bootUpSeen ? QStringLiteral("boot") : QStringLiteral("-"))
                     .arg(emergencies);
    }
    return nodes.join(QLatin1Char(' '));
}

} // namespace

class BusMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TickCounter::useManualClock();
        SdoClient::reset();
    }

    // Frames one after the other, each "ticks:identifier:data" (ticks passed
    // before it); then the nodes listed and which of them are lost.
    void frames_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<int>("ticksAfter");
        QTest::addColumn<QString>("nodes");
        QTest::addColumn<QString>("lost");
        QTest::newRow("lost after three periods")
            << QStringList{"0:705:05", "100:705:7F"} << 301 << "5:7f:100:-:0" << "5";
        QTest::newRow("one heartbeat: no period, never lost") << QStringList{"0:705:05"} << 5000 << "5:5:-1:-:0" << "";
        QTest::newRow("boot-up: measured afresh")
            << QStringList{"0:701:05", "50:701:05", "10:701:00", "30:701:7F", "200:701:7F"} << 0
            << "1:7f:200:boot:0" << "";
        QTest::newRow("boot-up then silence: not lost") << QStringList{"0:701:7F", "100:701:7F", "10:701:00"}
                                                        << 1000 << "1:0:-1:boot:0" << "";
        QTest::newRow("unknown state byte") << QStringList{"0:77F:85"} << 0 << "127:85:-1:-:0" << "";
        QTest::newRow("emergency") << QStringList{"0:081:1023031806000000"} << 0 << "1:-:-1:-:1" << "";
        QTest::newRow("SDO answer") << QStringList{"0:585:4300100092010300"} << 0 << "5:-:-1:-:0" << "";
        // Lengths the protocol does not allow, other frames, node 0, extended identifiers.
        QTest::newRow("heartbeat of two bytes") << QStringList{"0:705:0500"} << 0 << "" << "";
        QTest::newRow("emergency of 7 bytes") << QStringList{"0:081:10230318060000"} << 0 << "" << "";
        QTest::newRow("SDO answer of 4 bytes") << QStringList{"0:581:4B416000"} << 0 << "" << "";
        QTest::newRow("sync and NMT") << QStringList{"0:080:", "0:000:0105"} << 0 << "" << "";
        QTest::newRow("node 0 heartbeat") << QStringList{"0:700:05"} << 0 << "" << "";
        QTest::newRow("extended identifier") << QStringList{"0:1000705:05", "0:10000085:1023031806000000"} << 0 << ""
                                             << "";
    }
    void frames()
    {
        QFETCH(QStringList, frames);
        QFETCH(int, ticksAfter);
        QFETCH(QString, nodes);
        QFETCH(QString, lost);
        BusMonitor monitor;
        monitor.attach();
        for (const QString &f : frames) {
            const QStringList parts = f.split(QLatin1Char(':'));
            runTicks(parts[0].toUInt());
            feed(frame(parts[1].toUInt(nullptr, 16), parts[2].toLatin1().constData()));
        }
        runTicks(uint32_t(ticksAfter));
        QCOMPARE(summary(monitor), nodes);
        QStringList lostNodes;
        for (const auto &kv : monitor.nodes()) {
            if (monitor.isLost(kv.first, TickCounter::now()))
                lostNodes << QString::number(kv.first);
        }
        QCOMPARE(lostNodes.join(QLatin1Char(' ')), lost);
    }

    // From the engine's thread the frames wait in the queue until the GUI
    // thread's event loop takes them; while it does not, the queue stays at
    // its capacity and counts what it had to drop.
    void framesFromTheEnginesThread()
    {
        BusMonitor monitor;
        monitor.attach();
        std::thread engine([]() {
            for (int i = 0; i < 600; ++i)
                feed(frame(0x701 + (i % 3), "05"));
        });
        engine.join();
        QVERIFY(monitor.nodes().empty());
        QCOMPARE(monitor.droppedFrames(), uint32_t(600 - BusMonitor::kQueueCapacity));
        QTRY_COMPARE(int(monitor.nodes().size()), 3);

        std::thread more([]() { feed(frame(0x0FF, "1023031806000000")); });
        more.join();
        QTRY_COMPARE(int(monitor.emergencies().size()), 1);
        QCOMPARE(monitor.emergencies().front().node, uint8_t(127));
    }
};

QTEST_GUILESS_MAIN(BusMonitorTest)
#include "tst_busmonitor.moc"
