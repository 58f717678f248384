// What the scope keeps: the trigger and the pre-trigger share, the ring of
// roll mode, the export's text, and how a channel reads an answer.

#include "pages/scopecapture.h"

#include <QtTest>

// Registering Edge as a metatype lets it be a QTest data column.
Q_DECLARE_METATYPE(ScopeTrigger::Edge)

class ScopeCaptureTest : public QObject {
    Q_OBJECT

    static ScopeChannel channel(const char *text)
    {
        ScopeChannel c;
        QString error;
        // The channel texts here are fixed, so a parse failure aborts the whole run with the
        // parser's message.
        if (!ScopeChannel::parse(QLatin1String(text), c, error))
            qFatal("%s", qPrintable(error));
        return c;
    }

private slots:
    // One channel sampled every 10 ms (sample i at i * 10 ms); single mode
    // with a 100 ms capture.  What is kept is given as the times of the
    // rounds, counted from the trigger.
    void triggerAndPretrigger_data()
    {
        QTest::addColumn<ScopeTrigger::Edge>("edge");
        QTest::addColumn<double>("level");
        QTest::addColumn<uint32_t>("mask");
        QTest::addColumn<int>("pretrigger");
        QTest::addColumn<QVector<uint32_t>>("values");
        QTest::addColumn<int>("motionAtMs");  // arm on motion: the motion starts then (-1: a level trigger)
        QTest::addColumn<bool>("triggered");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QVector<double>>("times");

        // Sample i is 50·i at i·10 ms, so the ramp reaches 100 at 20 ms and 150 at 30 ms.
        const QVector<uint32_t> ramp{0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650};
        // The ramp crosses 100 at 20 ms, which becomes time 0. 20 % of 100 ms keeps 20 ms before
        // and 80 ms after: rows -20 to 80.
        QTest::newRow("rising through 100, 20 % before")
            << ScopeTrigger::Edge::Rising << 100.0 << 0u << 20 << ramp << -1 << true << true
            << QVector<double>{-20, -10, 0, 10, 20, 30, 40, 50, 60, 70, 80};
        // Sample 3 equals 150 exactly and fires. With 0 % kept before, rows 0 to 100 end on the
        // last ramp sample (index 13).
        QTest::newRow("rising: reaching the level counts, 0 % before")
            << ScopeTrigger::Edge::Rising << 150.0 << 0u << 0 << ramp << -1 << true << true
            << QVector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
        // 210 is first passed by 250 at 50 ms. Only five earlier samples exist (-50 to -10), and
        // the 10 % after gives 0 and 10.
        QTest::newRow("rising: 90 % before, only what came before is there")
            << ScopeTrigger::Edge::Rising << 210.0 << 0u << 90 << ramp << -1 << true << true
            << QVector<double>{-50, -40, -30, -20, -10, 0, 10};
        // Read as signed, the values are 5, 0, -2, -5, -10. The fall from -2 to -5 at 30 ms
        // crosses -3.
        QTest::newRow("falling through -3, signed values")
            << ScopeTrigger::Edge::Falling << -3.0 << 0u << 10
            << QVector<uint32_t>{5, 0, 0xFFFFFFFEu, 0xFFFFFFFBu, 0xFFFFFFF6u, 0, 0, 0, 0, 0, 0, 0, 0, 0} << -1 << true
            << true << QVector<double>{-10, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
        // Without a trigger, 50 % of 100 ms keeps the last 50 ms of the ten samples: 40 to 90,
        // measured from the first sample.
        QTest::newRow("rising: a ramp going down never fires")
            << ScopeTrigger::Edge::Rising << 100.0 << 0u << 50
            << QVector<uint32_t>{300, 280, 260, 240, 220, 200, 180, 160, 140, 120} << -1 << false << false
            << QVector<double>{40, 50, 60, 70, 80, 90};  // armed: the last 50 ms, counted from the first sample
        QTest::newRow("a first sample already past the level does not fire")
            << ScopeTrigger::Edge::Rising << 100.0 << 0u << 10 << QVector<uint32_t>{500, 500, 500} << -1 << false
            << false << QVector<double>{10, 20};
        // 0x0237 to 0x0233 flips bit 0x4, which is outside the mask. 0x0237 to 0x0637 at 30 ms
        // sets 0x0400 and fires.
        QTest::newRow("bit change: the masked bit, not another one")
            << ScopeTrigger::Edge::BitChange << 0.0 << 0x0400u << 10
            << QVector<uint32_t>{0x0237, 0x0233, 0x0237, 0x0637, 0x0637, 0x0637, 0x0637, 0x0637, 0x0637, 0x0637,
                                 0x0637, 0x0637, 0x0637, 0x0637}
            << -1 << true << true << QVector<double>{-10, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
        // 0x4000 goes off at 20 ms. Only two samples follow from there, so the 100 ms capture
        // stays incomplete.
        QTest::newRow("bit change of a bit going off")
            << ScopeTrigger::Edge::BitChange << 0.0 << 0x4000u << 0
            << QVector<uint32_t>{0x4637, 0x4637, 0x0637, 0x0637} << -1 << true << false
            << QVector<double>{0, 10};
        // The motion at 0 ms fires before the first sample, so the 30 % before is empty, and 70 ms
        // after gives 0 to 70.
        QTest::newRow("arm on motion: the motion starts before the first sample")
            << ScopeTrigger::Edge::Rising << 100.0 << 0u << 30 << ramp << 0 << true << true
            << QVector<double>{0, 10, 20, 30, 40, 50, 60, 70};
        // The ramp passes 100 at 20 ms, yet the trigger is the motion at 55 ms. Samples at 30 to
        // 130 ms become -25 to 75.
        QTest::newRow("arm on motion: the level trigger is not looked at")
            << ScopeTrigger::Edge::Rising << 100.0 << 0u << 30 << ramp << 55 << true << true
            << QVector<double>{-25, -15, -5, 5, 15, 25, 35, 45, 55, 65, 75};
    }
    void triggerAndPretrigger()
    {
        QFETCH(ScopeTrigger::Edge, edge);
        QFETCH(double, level);
        QFETCH(uint32_t, mask);
        QFETCH(int, pretrigger);
        QFETCH(QVector<uint32_t>, values);
        QFETCH(int, motionAtMs);
        QFETCH(bool, triggered);
        QFETCH(bool, complete);
        QFETCH(QVector<double>, times);

        ScopeCapture capture;
        ScopeCapture::Settings s;
        s.mode = ScopeCapture::Mode::Single;
        s.lengthMs = 100;
        s.pretriggerPercent = pretrigger;
        s.trigger.edge = edge;
        s.trigger.level = level;
        s.trigger.mask = mask;
        s.armOnMotion = motionAtMs >= 0;
        capture.start({channel("6064")}, s);
        // The loop stops feeding as soon as a single capture completes, so extra samples cannot
        // shift what is kept.
        for (int i = 0; i < values.size() && capture.capturing(); ++i) {
            // motionStarted is called before the sample at or after the motion time, and only
            // until the capture triggers. Times go in as microseconds (ms × 1000), while time()
            // returns milliseconds.
            if (motionAtMs >= 0 && motionAtMs <= i * 10 && !capture.triggered())
                capture.motionStarted(int64_t(motionAtMs) * 1000);
            capture.addSample(0, int64_t(i) * 10000, true, values[i]);
        }
        QCOMPARE(capture.triggered(), triggered);
        QCOMPARE(capture.state() == ScopeCapture::State::Complete, complete);
        QVector<double> kept;
        for (int r = 0; r < capture.rows(); ++r)
            kept << capture.time(r, 0);
        QCOMPARE(kept, times);
    }

    // Roll mode keeps the newest million samples; older rounds go first.
    void rollModeIsABoundedRing()
    {
        ScopeCapture capture;
        capture.start({channel("6064"), channel("606C"), channel("6041:0:16u"), channel("2003:0:16u")}, {});
        // With four channels, one round is four samples, so the ring holds kMaxSamples / 4 rounds.
        // Three extra rounds push out rounds 0 to 2.
        const int rounds = ScopeCapture::kMaxSamples / 4;
        for (int r = 0; r < rounds + 3; ++r) {
            for (int c = 0; c < 4; ++c)
                capture.addSample(c, int64_t(r) * 1000 + c * 250, true, uint32_t(r));
        }
        QCOMPARE(capture.rows(), rounds);
        // samplesTaken counts every sample given, including those dropped from the ring.
        QCOMPARE(capture.samplesTaken(), uint64_t(rounds + 3) * 4);
        QVERIFY(capture.capturing());
        QCOMPARE(capture.value(0, 2), 3.0);           // rounds 0..2 went
        // Round 3, channel 3 arrives at 3·1000 + 750 µs, which is 3.75 ms after the first sample
        // at 0.
        QCOMPARE(capture.time(0, 3), 3.75);           // from the first sample's time
        QCOMPARE(capture.value(rounds - 1, 0), double(rounds + 2));
    }

    // The export: the header names each column's object; one line per
    // complete round with its first answer's time; an unanswered channel
    // leaves its cell empty (and keeps its last value on the plot).
    void csvText()
    {
        ScopeCapture capture;
        capture.start({channel("6064"), channel("6041:0:16u"), channel("2012:0:16s")}, {});
        // Round 1 starts at 1,000,000 µs, which becomes 0.000. uint32(-5) on a 32-bit signed
        // channel reads -5; 0x0637 reads 1591 unsigned; 0xFFFF as 16-bit signed reads -1.
        capture.addSample(0, 1000000, true, uint32_t(-5));
        capture.addSample(1, 1002500, true, 0x0637);
        capture.addSample(2, 1004900, true, 0xFFFF);
        // Round 2 starts 7,333 µs after round 1, giving 7.333.
        capture.addSample(0, 1007333, true, 10);
        capture.addSample(1, 1009000, false, 0);
        capture.addSample(2, 1011000, true, 7);
        capture.addSample(0, 1013000, true, 11);  // a round cut short by the stop
        capture.stop();
        QCOMPARE(capture.csv(), QStringLiteral("time_ms,0x6064:00 position actual,0x6041:00 statusword,0x2012:00 s16\n"
                                               "0.000,-5,1591,-1\n"
                                               "7.333,10,,7\n"));
        QCOMPARE(capture.value(1, 1), double(0x0637));  // held for the plot
        QVERIFY(!capture.valid(1, 1));
    }

    // The channel reads the answer with its own width and signedness; a bare
    // index is subindex 0, 32-bit signed; a listed object keeps its English
    // name in the export only with its own type.
    void channelTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint32_t>("raw");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("column");
        // 0xFFFFFFF6 as 32-bit signed is -10. A bare listed index keeps its name.
        QTest::newRow("bare index: 32-bit signed") << "606C" << 0xFFFFFFF6u << -10.0 << "0x606C:00 velocity actual";
        // 0x8637 is 32768 + 1591 = 34359 when read as 32 bits. 0x6041 given a type other than its
        // own loses its name and shows s32.
        QTest::newRow("16-bit answer, 32-bit signed") << "0x6041" << 0x8637u << 34359.0 << "0x6041:00 s32";
        QTest::newRow("16 signed") << "6077:0:16s" << 0xFFFBu << -5.0 << "0x6077:00 torque actual";
        // 0x8000 with the sign left out reads as signed 16-bit, so -32768.
        QTest::newRow("16, sign left out: signed") << "6077:00:16" << 0x8000u << -32768.0 << "0x6077:00 torque actual";
        // Subindex A prints as 0A. An 8-bit width keeps only 0xFF of 0x1FF, giving 255.
        QTest::newRow("8 unsigned, subindex") << "2030:A:8u" << 0x1FFu << 255.0 << "0x2030:0A u8";
        // Unsigned, so the top bit adds 2^31: 2147483648 + 65536 = 2147549184.
        QTest::newRow("32 unsigned") << "60FD:0:32u" << 0x80010000u << 2147549184.0 << "0x60FD:00 digital inputs";
    }
    void channelTypes()
    {
        QFETCH(QString, text);
        QFETCH(uint32_t, raw);
        QFETCH(double, value);
        QFETCH(QString, column);
        ScopeChannel c;
        QString error;
        QVERIFY2(ScopeChannel::parse(text, c, error), qPrintable(error));
        QCOMPARE(c.valueOf(raw), value);
        QCOMPARE(c.columnName(), column);
    }

    void badChannelTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("not hexadecimal") << "60G4";
        // Five hex digits no longer fit a 16-bit index.
        QTest::newRow("index too large") << "16064";
        // The subindex is read as hex, so 100 is 256, which is too big for 8 bits.
        QTest::newRow("subindex too large") << "6064:100:32";
        QTest::newRow("width 24") << "6064:0:24s";
        QTest::newRow("sign only") << "6064:0:u";
        QTest::newRow("four parts") << "6064:0:32:s";
        QTest::newRow("an empty item in a list") << "6064,,606C";
    }
    void badChannelTexts()
    {
        QFETCH(QString, text);
        QVector<ScopeChannel> channels;
        QString error;
        // Every row must fail through parseList and also leave a message.
        QVERIFY(!ScopeChannel::parseList(text, channels, error));
        QVERIFY(!error.isEmpty());
    }
};

// Runs without an application object; none of these tests uses a widget.
QTEST_APPLESS_MAIN(ScopeCaptureTest)
#include "tst_scopecapture.moc"
