// The SDO engine: one request at a time, three transmissions, time-outs,
// and what each answer does to the result.

#include "base/tickcounter.h"
#include "protocol/framecodec.h"
#include "protocol/linkpace.h"
#include "protocol/sdoclient.h"
#include "tests/support/recordingsink.h"

#include <QtTest>

Q_DECLARE_METATYPE(LinkPace::Pace)

class SdoClientTest : public QObject {
    Q_OBJECT

    RecordingSink *m_sink = nullptr;

    static void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            TickCounter::advance();
            SdoClient::poll();
        }
    }
    // An answer burst from the drive, taken 5 ticks later.
    static void answer(const char *hex)
    {
        const QByteArray bytes = QByteArray::fromHex(hex);
        SdoClient::feedReceived(bytes.constData(), bytes.size());
        tick(6);
    }

private slots:
    void init()
    {
        TickCounter::useManualClock();
        SdoClient::reset();
        setLastTxTick(0);
        m_sink = new RecordingSink;
    }
    void cleanup()
    {
        delete m_sink;
        m_sink = nullptr;
        LinkPace::set(LinkPace::Pace::Ticks50);
        SdoClient::setTransferEndHandler(nullptr, nullptr);
    }

    void uploadWidthsWriteOnlyTheirValue()
    {
        SdoClient::requestRead(1, 0x6061, 0);
        tick();
        answer("0000000581084F61600003000000");
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::Confirmed));
        QCOMPARE(SdoClient::resultBitWidth(), uint8_t(8));
        QCOMPARE(SdoClient::resultValue8(), uint8_t(3));
        SdoClient::clearResultStatus();
        tick(60);

        SdoClient::requestRead(1, 0x6064, 0);
        tick();
        answer("00000005810843646000785634F2");
        QCOMPARE(SdoClient::resultBitWidth(), uint8_t(32));
        QCOMPARE(SdoClient::resultValue32(), 0xF2345678u);
        tick(60);

        SdoClient::requestRead(1, 0x6041, 0);
        tick();
        answer("0000000581084B41600037060000");
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::Confirmed));
        QCOMPARE(SdoClient::resultIndex(), uint16_t(0x6041));
        QCOMPARE(SdoClient::resultSubIndex(), uint8_t(0));
        QCOMPARE(SdoClient::resultBitWidth(), uint8_t(16));
        QCOMPARE(SdoClient::resultValue16(), uint16_t(0x0637));
        // The other two values are those of the earlier answers.
        QCOMPARE(SdoClient::resultValue8(), uint8_t(3));
        QCOMPARE(SdoClient::resultValue32(), 0xF2345678u);
    }

    void downloadAcknowledgeLeavesTheLastUpload()
    {
        SdoClient::requestRead(1, 0x2030, 5);
        tick();
        answer("0000000581084B30200511000000");
        tick(60);
        SdoClient::requestWrite16(1, 0x6040, 0, 0x000F);
        tick();
        answer("00000005810860406000" "00000000");
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::Confirmed));
        QCOMPARE(SdoClient::resultIndex(), uint16_t(0x2030));
        QCOMPARE(SdoClient::resultSubIndex(), uint8_t(5));
        QCOMPARE(SdoClient::resultValue16(), uint16_t(0x11));
        QVERIFY(SdoClient::linkAlive());
    }

    void onlyTheLatestRequestIsSent()
    {
        SdoClient::requestRead(1, 0x6041, 0);
        SdoClient::requestWrite8(1, 0x6060, 0, 6);
        tick(30);
        QCOMPARE(m_sink->frames.size(), 1);
        QCOMPARE(m_sink->frames.first(), QByteArray::fromHex("000000060108" "2F60600006000000"));
    }

    void silenceGivesThreeTransmissions_data()
    {
        QTest::addColumn<uint32_t>("start");
        QTest::newRow("from 0") << 0u;
        QTest::newRow("across the wrap") << 0xFFFFFFC0u;
    }
    void silenceGivesThreeTransmissions()
    {
        QFETCH(uint32_t, start);
        TickCounter::useManualClock(start);
        SdoClient::requestRead(1, 0x6041, 0);
        tick(400);
        QCOMPARE(m_sink->frames.size(), 3);
        for (const QByteArray &f : m_sink->frames)
            QCOMPARE(f, m_sink->frames.first());
        QVERIFY(m_sink->ticks[1] - m_sink->ticks[0] > 40);
        QVERIFY(m_sink->ticks[2] - m_sink->ticks[1] > 40);
        QCOMPARE(m_sink->ticks[1] - m_sink->ticks[0], 42u);  // Waiting sees the time-out at +41, resends next cycle
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
        QVERIFY(!SdoClient::linkAlive());
        QCOMPARE(SdoClient::engineState(), SdoEngineState::Idle);
        QCOMPARE(lastTxTick(), m_sink->ticks[2]);
    }

    void aNewRequestCancelsTheRetries()
    {
        SdoClient::requestRead(1, 0x6041, 0);
        tick(10);
        SdoClient::requestRead(1, 0x603F, 0);
        tick(200);
        QCOMPARE(m_sink->frames.size(), 4);  // one of the first, then three of the second
        QCOMPARE(uint8_t(m_sink->frames[1].at(7)), uint8_t(0x3F));
    }

    void answeredRequestsAreSpacedByFiftyTicks_data()
    {
        QTest::addColumn<uint32_t>("start");
        QTest::newRow("from 0") << 0u;
        QTest::newRow("across the wrap") << 0xFFFFFFE0u;
    }
    void answeredRequestsAreSpacedByFiftyTicks()
    {
        QFETCH(uint32_t, start);
        TickCounter::useManualClock(start);
        SdoClient::requestRead(1, 0x6041, 0);
        tick();
        answer("0000000581084B41600037060000");
        QCOMPARE(SdoClient::engineState(), SdoEngineState::Answered);
        SdoClient::requestRead(1, 0x603F, 0);
        tick(60);
        QCOMPARE(m_sink->frames.size(), 2);
        QCOMPARE(m_sink->ticks[1] - m_sink->ticks[0], 52u);  // Answered frees the engine at +51, it sends on the next cycle
    }

    void answerFromAnotherNodeIsIgnored()
    {
        SdoClient::requestRead(1, 0x6041, 0);
        tick();
        answer("0000000582084B41600037060000");
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
        QVERIFY(!SdoClient::linkAlive());
    }

    void answerWhileANewRequestIsPendingIsIgnored()
    {
        SdoClient::requestRead(1, 0x6041, 0);
        tick();
        SdoClient::requestRead(1, 0x603F, 0);  // not taken while the first waits
        answer("0000000581084B41600037060000");
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
    }

    void abortIsRetriedLikeSilence()
    {
        SdoClient::requestRead(1, 0x6041, 0);
        tick();
        answer("0000000581088041600000000206");
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::Aborted));
        QVERIFY(SdoClient::linkAlive());
        tick(40);
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
        QCOMPARE(m_sink->frames.size(), 2);
        answer("0000000581088041600000000206");
        tick(50);
        answer("0000000581088041600000000206");
        tick(100);
        QCOMPARE(m_sink->frames.size(), 3);
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
        QVERIFY(!SdoClient::linkAlive());
    }

    // When the engine is free again.  On the answer pace a transmission ends
    // with its answer: a confirmation ends the transfer, an abort is sent
    // again at once; silence keeps its 40-tick time-outs.  The window is told
    // of each end on that pace only.
    void whereATransferEnds_data()
    {
        QTest::addColumn<LinkPace::Pace>("pace");
        QTest::addColumn<QByteArray>("answer");  // after every transmission; empty: silence
        QTest::addColumn<QVector<uint32_t>>("sent");  // ticks of the transmissions
        QTest::addColumn<uint32_t>("endTick");
        QTest::addColumn<uint8_t>("status");
        QTest::addColumn<int>("told");
        const QByteArray confirm = QByteArray::fromHex("0000000581084B41600037060000");
        const QByteArray abort = QByteArray::fromHex("0000000581088041600000000206");
        QTest::newRow("50: answered, free 51 ticks on")
            << LinkPace::Pace::Ticks50 << confirm << QVector<uint32_t>{1} << 52u << uint8_t(SdoStatus::Confirmed) << 0;
        QTest::newRow("answer: answered, free at once")
            << LinkPace::Pace::OnAnswer << confirm << QVector<uint32_t>{1} << 2u << uint8_t(SdoStatus::Confirmed) << 1;
        QTest::newRow("answer: three aborts back to back")
            << LinkPace::Pace::OnAnswer << abort << QVector<uint32_t>{1, 2, 3} << 4u << uint8_t(SdoStatus::None) << 1;
        QTest::newRow("answer: silence, three transmissions 42 apart")
            << LinkPace::Pace::OnAnswer << QByteArray() << QVector<uint32_t>{1, 43, 85} << 126u
            << uint8_t(SdoStatus::None) << 1;
    }
    void whereATransferEnds()
    {
        QFETCH(LinkPace::Pace, pace);
        QFETCH(QByteArray, answer);
        QFETCH(QVector<uint32_t>, sent);
        QFETCH(uint32_t, endTick);
        QFETCH(uint8_t, status);
        QFETCH(int, told);
        LinkPace::set(pace);
        int ends = 0;
        SdoClient::setTransferEndHandler([](void *count) { ++*static_cast<int *>(count); }, &ends);
        const uint32_t endedBefore = SdoClient::transfersEnded();
        SdoClient::requestRead(1, 0x6041, 0);
        uint32_t endedAt = 0;
        for (int i = 0; i < 200 && endedAt == 0; ++i) {
            const int before = m_sink->frames.size();
            tick();
            if (m_sink->frames.size() > before && !answer.isEmpty())
                SdoClient::feedReceived(answer.constData(), answer.size());
            if (SdoClient::transfersEnded() != endedBefore) {
                QVERIFY(!SdoClient::transferOpen());
                endedAt = TickCounter::now();
            } else {
                QVERIFY(SdoClient::transferOpen());
            }
        }
        QCOMPARE(m_sink->ticks, sent);
        QCOMPARE(endedAt, endTick);
        QCOMPARE(SdoClient::resultStatus(), status);
        QCOMPARE(ends, told);
        QCOMPARE(SdoClient::transfersEnded() - endedBefore, 1u);
    }

    // A drive late enough to answer a retransmission too sends a second
    // answer; on the answer pace the next request is out by then, and only
    // an answer naming its own object ends it.
    void answerPaceTakesOnlyAnAnswerForItsObject()
    {
        LinkPace::set(LinkPace::Pace::OnAnswer);
        SdoClient::requestRead(1, 0x6041, 0);
        tick();
        answer("0000000581084B41600037060000");
        QVERIFY(!SdoClient::transferOpen());
        SdoClient::requestRead(1, 0x6064, 0);
        tick();
        answer("0000000581084B41600037060000");  // the first request's again
        QVERIFY(SdoClient::transferOpen());
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
        answer("00000005810843646001785634F2");  // the right index, another subindex
        QVERIFY(SdoClient::transferOpen());
        answer("00000005810843646000785634F2");
        QVERIFY(!SdoClient::transferOpen());
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::Confirmed));
        QCOMPARE(SdoClient::resultValue32(), 0xF2345678u);
        QCOMPARE(m_sink->frames.size(), 2);
    }

    void unknownCommandBytesAreDropped()
    {
        SdoClient::requestRead(1, 0x6041, 0);
        tick();
        answer("00000005810841416000" "04000000");  // a segmented upload start
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
        answer("00000005810842416000" "37060000");  // expedited without size
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
    }

    void clearLinkAlive()
    {
        SdoClient::requestRead(1, 0x6041, 0);
        tick();
        answer("0000000581084B41600037060000");
        QVERIFY(SdoClient::linkAlive());
        SdoClient::clearLinkAlive();
        QVERIFY(!SdoClient::linkAlive());
    }
};

QTEST_APPLESS_MAIN(SdoClientTest)
#include "tst_sdoclient.moc"
