// Whose turn it is: job hand-out (new code, 0, -1), consumption, the closed
// port wiping requests, and the marks.

#include "pages/modecontrolpage.h"
#include "tests/support/harness.h"

#include <QtTest>

// Each test builds its own Harness, advances it by ticks with run(), and reads what the scheduler
// handed to the sequencers that record() puts in place of the page and one-key ones.
class SchedulerTest : public QObject {
    Q_OBJECT

    struct Calls {
        // Slot 0 is never written; page p writes slot p, and the one-key sequencer writes slot 7,
        // so a page left out of record() keeps its own sequencer and leaves its slot empty.
        QVector<int16_t> codes[8];  // index = page (1..6), 7 = one-key
    };
    // p is captured by value, so each lambda appends to its own page's slot; calls is captured by
    // reference and must stay alive while the harness runs.
    static void record(Harness &h, Calls &calls, std::initializer_list<uint8_t> pages)
    {
        for (uint8_t p : pages)
            h.window().scheduler().setPageSequencer(p, [&calls, p](uint8_t, int16_t code) { calls.codes[p] << code; });
        // The one-key sequencer is replaced on every call, whichever pages are listed.
        h.window().scheduler().setOneKeySequencer([&calls](uint8_t, int16_t code) { calls.codes[7] << code; });
    }

private slots:
    // Each 6 ticks give every sequencer one turn: run(6) gives one call, run(18) three more, so
    // four in all. The owner sees -1 before the request, the new code once, then 0. Any other page
    // sees -1 throughout. The one-key sequencer sees 0 while there is no job, then the same code
    // as the owner.
    void ownerGetsNewCodeThenZero()
    {
        Harness h;
        h.window().on_actionManual_triggered();
        Calls calls;
        record(h, calls, {3, 4, 5, 6});
        h.run(6);
        h.window().requestPageJob(4, 0x4001);
        h.run(18);
        QCOMPARE(calls.codes[4], (QVector<int16_t>{-1, 0x4001, 0, 0}));
        QCOMPARE(calls.codes[3], (QVector<int16_t>{-1, -1, -1, -1}));
        QCOMPARE(calls.codes[7], (QVector<int16_t>{0, 0x4001, 0, 0}));
        // Consuming the code sets it to 0 but leaves the owner in place.
        QCOMPARE(h.window().pageJobs().pageJobOwner, uint8_t(4));  // the owner stays
    }

    // Both requests come before the next turn, so the second replaces the first and page 3 never
    // sees 0x3001.
    void onlyTheSecondOfTwoRequestsRuns()
    {
        Harness h;
        h.window().on_actionManual_triggered();
        Calls calls;
        record(h, calls, {3, 4});
        h.run(6);
        h.window().requestPageJob(3, 0x3001);
        h.window().requestPageJob(4, 0x4002);
        h.run(6);
        QCOMPARE(calls.codes[3].last(), int16_t(-1));
        QCOMPARE(calls.codes[4].last(), int16_t(0x4002));
        QVERIFY(!calls.codes[3].contains(0x3001));
    }

    // Page 2 is not recorded, so its real sequencer runs 0x2010 on the mode control page; 200
    // ticks give the motion time to start before owner 7 takes over.
    void ownerSevenIdlesEveryPage()
    {
        Harness h;
        h.window().on_actionManual_triggered();
        Calls calls;
        record(h, calls, {3, 4, 5, 6});
        h.window().requestPageJob(2, 0x2010);  // a back-and-forth motion runs on page 2
        h.run(200);
        QCOMPARE(h.window().modeControlPage().motionOp(), int16_t(0x2010));
        h.window().requestPageJob(7, 0x7001);
        h.run(6);
        for (uint8_t p = 3; p <= 6; ++p)
            QCOMPARE(calls.codes[p].last(), int16_t(-1));
        QCOMPARE(calls.codes[7].last(), int16_t(0x7001));
        // Handing the turn to owner 7 also resets the motion running on page 2, not just the
        // recorded pages.
        QCOMPARE(h.window().modeControlPage().motionOp(), int16_t(-1));
    }

    // Harness(1, false) starts with the port closed. Within one turn the request, its code and the
    // request mark are all cleared, and no sequencer is called.
    void closedPortWipesRequests()
    {
        Harness h(1, false);
        Calls calls;
        record(h, calls, {3});
        h.window().requestPageJob(3, 0x3001);
        h.window().markPageJobRequested();
        h.run(6);
        QCOMPARE(h.window().pageJobs().pageJobOwner, uint8_t(0));
        QCOMPARE(h.window().pageJobs().pageJobCode, uint16_t(0));
        QCOMPARE(h.window().pageJobs().pageJobRequestMark, uint8_t(0));
        QVERIFY(calls.codes[3].isEmpty());
        h.window().openSucess(true);
        h.run(12);
        // Once the port opens, 12 ticks give two turns, and both are -1: the wiped request does
        // not come back.
        QCOMPARE(calls.codes[3], (QVector<int16_t>{-1, -1}));
    }

    void aCodeRequestedDuringTheRunSurvivesIt()
    {
        Harness h;
        h.window().on_actionManual_triggered();
        Calls calls;
        record(h, calls, {3});
        bool asked = false;
        // Like the one-key run moving to its next stage.
        h.window().scheduler().setOneKeySequencer([&](uint8_t, int16_t code) {
            calls.codes[7] << code;
            if (code == 0x7001 && !asked) {
                asked = true;
                h.window().requestPageJob(3, 0x3001);
            }
        });
        h.window().requestPageJob(7, 0x7001);
        h.run(18);
        // The request made inside the 0x7001 turn is delivered on the next turn, not wiped when
        // 0x7001 is consumed. Then both slots get 0.
        QCOMPARE(calls.codes[7], (QVector<int16_t>{0x7001, 0x3001, 0}));
        QCOMPARE(calls.codes[3], (QVector<int16_t>{-1, 0x3001, 0}));
    }

    // The request mark becomes 90 within one turn. Setting the done mark to the same value makes
    // the next turn clear both marks.
    void marksClearWhenBothAreSet()
    {
        Harness h;
        h.window().on_actionManual_triggered();
        h.window().markPageJobRequested();
        h.run(6);
        QCOMPARE(h.window().pageJobs().pageJobRequestMark, uint8_t(90));
        h.window().pageJobs().pageJobDoneMark = 90;
        h.run(6);
        QCOMPARE(h.window().pageJobs().pageJobRequestMark, uint8_t(0));
        QCOMPARE(h.window().pageJobs().pageJobDoneMark, uint8_t(0));
    }

    // A serial worker that lags behind the GUI thread (a loaded 2-core
    // machine, a reopen) must change nothing the drive sees: the same frames in
    // the same order, each at least 50 ticks after the one before, and no
    // failure box, whether the engine steps every tick, every 8th or not at
    // all for 30 ticks after each job starts, or the whole worker stops for
    // 120 ticks just after the job's first frame went out (its answer arrives
    // meanwhile, and the turn waits for it).
    void aLaggingWorkerChangesNothing_data()
    {
        QTest::addColumn<uint8_t>("page");
        QTest::addColumn<uint16_t>("code");
        QTest::addColumn<int>("transfers");
        QTest::newRow("basic parameters, read all") << uint8_t(1) << uint16_t(0x1001) << 11;
        QTest::newRow("basic parameters, write all") << uint8_t(1) << uint16_t(0x1002) << 10;
        QTest::newRow("velocity mode (controlword 0 included)") << uint8_t(2) << uint16_t(0x2050) << 9;
    }
    // Each case runs the same job four times, each in a fresh Harness: reference (engine steps
    // every tick), lagging (every 8th tick), held (engine stopped 30 ticks after the request), and
    // heldUp (stopped 120 ticks right after the first frame).
    void aLaggingWorkerChangesNothing()
    {
        QFETCH(uint8_t, page);
        QFETCH(uint16_t, code);
        QFETCH(int, transfers);
        // A failing QVERIFY inside this lambda returns only from the lambda; the failure is still
        // recorded, but frames is left unassigned for that run.
        auto runJob = [&](uint32_t engineEvery, uint32_t hold, uint32_t heldUp, QVector<Harness::SentFrame> &frames) {
            Harness h;
            h.window().on_actionManual_triggered();
            h.setEngineEvery(engineEvery);
            // 60 ticks before the request let the window settle, the same way in every run.
            h.run(60);
            h.window().requestPageJob(page, code);
            h.holdEngine(hold);
            if (heldUp) {
                // The first frame must go out within 100 ticks before the 120-tick hold starts.
                QVERIFY(h.runUntil([&]() { return !h.sentFrames().isEmpty(); }, 100));
                h.holdEngine(heldUp);
            }
            h.run(3000);
            QVERIFY2(h.boxes().isEmpty(), qPrintable(h.boxes().value(0).text));
            frames = h.sentFrames();
        };
        QVector<Harness::SentFrame> reference, lagging, held, heldUp;
        runJob(1, 0, 0, reference);
        runJob(8, 0, 0, lagging);
        runJob(1, 30, 0, held);
        runJob(1, 0, 120, heldUp);
        // Only the reference is checked against the expected count; the three lagging runs are
        // compared to the reference.
        QCOMPARE(reference.size(), transfers);
        for (const QVector<Harness::SentFrame> *run : {&lagging, &held, &heldUp}) {
            QCOMPARE(run->size(), reference.size());
            for (int i = 0; i < run->size(); ++i) {
                // Comparing hex text makes a mismatch print readable bytes.
                QCOMPARE(run->at(i).bytes.toHex(' '), reference.at(i).bytes.toHex(' '));
                if (i > 0)
                    QVERIFY2(run->at(i).tick - run->at(i - 1).tick >= 50,
                             qPrintable(QStringLiteral("frame %1 after %2 ticks").arg(i).arg(run->at(i).tick - run->at(i - 1).tick)));
            }
        }
    }

    // Harness(9) starts with another node; setNodeAddress(42) must reach the node argument of the
    // next page turn and currentNode().
    void nodeComesFromTheSpinBox()
    {
        Harness h(9);
        h.window().on_actionManual_triggered();
        h.window().setNodeAddress(42);
        uint8_t seen = 0;
        h.window().scheduler().setPageSequencer(3, [&seen](uint8_t node, int16_t) { seen = node; });
        h.run(6);
        QCOMPARE(seen, uint8_t(42));
        QCOMPARE(h.window().currentNode(), uint8_t(42));
    }
};

QTEST_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
