// The SDO engine: one request at a time, three transmissions, time-outs,
// and what each answer does to the result.

#include "base/tickcounter.h"
#include "protocol/framecodec.h"
#include "protocol/linkpace.h"
#include "protocol/sdoclient.h"
#include "tests/support/recordingsink.h"

#include <QtEndian>
#include <QtTest>

// The metatype registration lets LinkPace::Pace be used as a QTest data column in
// whereATransferEnds_data.
Q_DECLARE_METATYPE(LinkPace::Pace)

class SdoClientTest : public QObject {
    Q_OBJECT

    RecordingSink *m_sink = nullptr;

    // Each step advances the manual clock by one tick and then polls, so every poll sees a new
    // tick and tick(n) means exactly n polls.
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
        // Answer frames are 14 bytes: three zero bytes, the big-endian COB-ID (0x581 for node 1),
        // the length 8, then the command byte, the little-endian index, the subindex and four data
        // bytes.
        const QByteArray bytes = QByteArray::fromHex(hex);
        SdoClient::feedReceived(bytes.constData(), bytes.size());
        tick(6);
    }

private slots:
    void init()
    {
        // With the manual clock, time moves only through tick(), so the tick numbers compared
        // below are exact.
        TickCounter::useManualClock();
        SdoClient::reset();
        // Each test starts with the last-transmission tick at 0, so the spacing from an earlier
        // test cannot delay the first frame.
        setLastTxTick(0);
        // The sink collects each frame sent together with the tick it went out on, as frames and
        // ticks.
        m_sink = new RecordingSink;
    }
    void cleanup()
    {
        delete m_sink;
        m_sink = nullptr;
        // The default pace is restored because whereATransferEnds changes it, and the handler is
        // cleared so it no longer points at a local counter of a finished test.
        LinkPace::set(LinkPace::Pace::Ticks50);
        SdoClient::setTransferEndHandler(nullptr, nullptr);
    }

    void uploadWidthsWriteOnlyTheirValue()
    {
        SdoClient::requestRead(1, 0x6061, 0);
        tick();
        // 0x4F is an expedited answer of one byte: index 0x6061, subindex 0, value 3.
        answer("0000000581084F61600003000000");
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::Confirmed));
        QCOMPARE(SdoClient::resultBitWidth(), uint8_t(8));
        QCOMPARE(SdoClient::resultValue8(), uint8_t(3));
        SdoClient::clearResultStatus();
        // Sixty ticks run past the hold that follows an answer, so the next request goes out on
        // its first tick.
        tick(60);

        SdoClient::requestRead(1, 0x6064, 0);
        tick();
        // 0x43 carries four bytes; 78 56 34 F2 read little-endian gives 0xF2345678.
        answer("00000005810843646000785634F2");
        QCOMPARE(SdoClient::resultBitWidth(), uint8_t(32));
        QCOMPARE(SdoClient::resultValue32(), 0xF2345678u);
        tick(60);

        SdoClient::requestRead(1, 0x6041, 0);
        tick();
        // 0x4B carries two bytes; 37 06 gives 0x0637.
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
        // This upload of 0x2030:05 returns the two-byte value 0x0011, which the download
        // acknowledge below must leave in place.
        answer("0000000581084B30200511000000");
        tick(60);
        SdoClient::requestWrite16(1, 0x6040, 0, 0x000F);
        tick();
        // 0x60 is a download acknowledge; it carries no value, yet it still confirms the transfer
        // and marks the link alive.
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
        // Thirty ticks stay inside the 40-tick time-out, so no retransmission has happened yet.
        tick(30);
        QCOMPARE(m_sink->frames.size(), 1);
        // The read was replaced before any poll could send it, so only the write goes out: COB-ID
        // 0x601, 0x2F (one byte), 0x6060:00, value 6.
        QCOMPARE(m_sink->frames.first(), QByteArray::fromHex("000000060108" "2F60600006000000"));
    }

    void silenceGivesThreeTransmissions_data()
    {
        QTest::addColumn<uint32_t>("start");
        QTest::newRow("from 0") << 0u;
        // Starting 64 ticks before the 32-bit wrap puts the first frame at 0xFFFFFFC1, the second
        // at 0xFFFFFFEB and the third past zero at 0x15; the unsigned differences are still 42.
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
        // The tick differences are unsigned, so they stay correct across the wrap.
        QVERIFY(m_sink->ticks[1] - m_sink->ticks[0] > 40);
        QVERIFY(m_sink->ticks[2] - m_sink->ticks[1] > 40);
        QCOMPARE(m_sink->ticks[1] - m_sink->ticks[0], 42u);  // Waiting sees the time-out at +41, resends next cycle
        // After the third silent transmission the transfer gives up: no result, link not alive,
        // engine idle.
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
        // Byte 7 is the low byte of the index, so the second frame is the replacing read of
        // 0x603F; the first read went out once at tick 1 and was dropped before its time-out at
        // +41.
        QCOMPARE(uint8_t(m_sink->frames[1].at(7)), uint8_t(0x3F));
    }

    void answeredRequestsAreSpacedByFiftyTicks_data()
    {
        QTest::addColumn<uint32_t>("start");
        QTest::newRow("from 0") << 0u;
        // From 32 ticks before the wrap, the first frame goes at 0xFFFFFFE1 and the second at
        // 0x15, still 52 ticks apart.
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
        // 0x582 is node 2's answer channel, while the request went to node 1, so the answer is
        // dropped and the link stays dead.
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
        // Even though the answer matches the first request, no result is recorded while the
        // replacing request is pending.
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
    }

    void abortIsRetriedLikeSilence()
    {
        SdoClient::requestRead(1, 0x6041, 0);
        tick();
        // 0x80 is an abort of 0x6041:00 with code 0x06020000; the drive did answer, so the link
        // counts as alive.
        answer("0000000581088041600000000206");
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::Aborted));
        QVERIFY(SdoClient::linkAlive());
        // On the 50-tick pace the abort is sent again after the time-out; the new transmission
        // clears the status back to None, so two frames have gone out.
        tick(40);
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
        QCOMPARE(m_sink->frames.size(), 2);
        answer("0000000581088041600000000206");
        tick(50);
        answer("0000000581088041600000000206");
        // The third abort ends the transfer without a fourth frame, and the status and link flag
        // end as after silence.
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
        // The handler gets the address of ends as its context and counts each call there.
        SdoClient::setTransferEndHandler([](void *count) { ++*static_cast<int *>(count); }, &ends);
        // transfersEnded is a running count, so the test measures only the change from this
        // baseline.
        const uint32_t endedBefore = SdoClient::transfersEnded();
        SdoClient::requestRead(1, 0x6041, 0);
        uint32_t endedAt = 0;
        // The loop stops on the first tick at which a transfer end is counted, or after 200 ticks.
        for (int i = 0; i < 200 && endedAt == 0; ++i) {
            const int before = m_sink->frames.size();
            tick();
            // The answer is fed only right after a tick that sent a frame, so each transmission
            // gets exactly one answer in the same tick.
            if (m_sink->frames.size() > before && !answer.isEmpty())
                SdoClient::feedReceived(answer.constData(), answer.size());
            if (SdoClient::transfersEnded() != endedBefore) {
                // transferOpen must turn false on the very tick the end counter moves, and stay
                // true on every tick before it.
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
        // A single transfer ends exactly once, however many transmissions it took.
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
        // On the answer pace the first transfer closes on its own answer, so the second request
        // can go out on the next tick.
        answer("0000000581084B41600037060000");
        QVERIFY(!SdoClient::transferOpen());
        SdoClient::requestRead(1, 0x6064, 0);
        tick();
        answer("0000000581084B41600037060000");  // the first request's again
        QVERIFY(SdoClient::transferOpen());
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
        answer("00000005810843646001785634F2");  // the right index, another subindex
        QVERIFY(SdoClient::transferOpen());
        // Only an answer naming 0x6064:00 closes the second transfer.
        answer("00000005810843646000785634F2");
        QVERIFY(!SdoClient::transferOpen());
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::Confirmed));
        QCOMPARE(SdoClient::resultValue32(), 0xF2345678u);
        // The stale and mismatched answers caused no extra transmission, so only the two requests
        // went out.
        QCOMPARE(m_sink->frames.size(), 2);
    }

    void unknownCommandBytesAreDropped()
    {
        SdoClient::requestRead(1, 0x6041, 0);
        tick();
        answer("00000005810841416000" "04000000");  // a segmented upload start
        // A plain read takes neither form as a result, so the status stays None after each.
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
        // The flag is dropped directly, without any traffic.
        SdoClient::clearLinkAlive();
        QVERIFY(!SdoClient::linkAlive());
    }

    // An upload of 0x1008 from node 1: each element of `answers` is the
    // data of the node's answer to the request just sent, "-" no answer to
    // that transmission.  What went on the wire is given by the command byte
    // of each frame (a client abort with its code).
    void uploadOfAnyLength_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<uint32_t>("abortCode");
        const int ok = int(SdoStatus::Confirmed);
        const int aborted = int(SdoStatus::Aborted);
        // 0x47 is an expedited answer with one unused byte, so 4 - 1 = 3 bytes, "abc"; the client
        // sends only the initiate request 0x40.
        QTest::newRow("expedited, 3 bytes") << QStringList{"4708100061626300"} << QStringList{"40"} << ok
                                            << QByteArray("abc") << 0u;
        // 0x41 announces 0x0A = 10 bytes; segment 0x00 (toggle 0) holds 7 bytes; 0x19 is toggle 1,
        // four unused bytes and the last flag, so it holds 3 more; the client asks with 0x60, then
        // 0x70.
        QTest::newRow("segmented, 10 bytes")
            << QStringList{"410810000A000000", "0030313233343536", "1937383900000000"}
            << QStringList{"40", "60", "70"} << ok << QByteArray("0123456789") << 0u;
        // 0x40 gives no size; the last segment 0x17 has three unused bytes, so it adds 4 bytes to
        // the first 7, making eleven.
        QTest::newRow("segmented without size")
            << QStringList{"4008100000000000", "0041424344454647", "1748494A4B000000"}
            << QStringList{"40", "60", "70"} << ok << QByteArray("ABCDEFGHIJK") << 0u;
        // The lost answer makes the client resend 0x60 with the same toggle, and the transfer
        // still completes.
        QTest::newRow("an answer lost: the segment request sent again")
            << QStringList{"410810000A000000", "-", "0030313233343536", "1937383900000000"}
            << QStringList{"40", "60", "60", "70"} << ok << QByteArray("0123456789") << 0u;
        // The segment arrives with toggle 1 where 0 was expected, so the client sends abort
        // 0x05030000 and sends no more segment requests.
        QTest::newRow("toggle error")
            << QStringList{"410810000A000000", "1030313233343536"} << QStringList{"40", "60", "80:05030000"}
            << aborted << QByteArray() << 0x05030000u;
        // The drive's abort carries code 0x08000000 (bytes 00 00 00 08 little-endian), and the
        // client sends nothing after it.
        QTest::newRow("abort mid-transfer")
            << QStringList{"4108100014000000", "0030313233343536", "8008100000000008"}
            << QStringList{"40", "60", "70"} << aborted << QByteArray() << 0x08000000u;
        // Silence after the 0x70 request gives three transmissions of it, then the transfer ends
        // with no result.
        QTest::newRow("silence mid-transfer")
            << QStringList{"4108100014000000", "0030313233343536", "-", "-", "-"}
            << QStringList{"40", "60", "70", "70", "70"} << int(SdoStatus::None) << QByteArray() << 0u;
        // Segment 0x01 is final with no unused bytes, so it holds 7 bytes against 5 announced, and
        // the client aborts with 0x05040005.
        QTest::newRow("longer than announced")
            << QStringList{"4108100005000000", "0130313233343536"} << QStringList{"40", "60", "80:05040005"}
            << aborted << QByteArray() << 0x05040005u;
        // The announced size 0x0401 = 1025 is above 1 KiB, so the client aborts at once.
        QTest::newRow("announced longer than 1 KiB")
            << QStringList{"4108100001040000"} << QStringList{"40", "80:05040005"} << aborted << QByteArray()
            << 0x05040005u;
        // Segment 0x07 is final with three unused bytes, so it holds 4 bytes against 20 announced,
        // and the client aborts with 0x06070013.
        QTest::newRow("shorter than announced")
            << QStringList{"4108100014000000", "0730313233000000"} << QStringList{"40", "60", "80:06070013"}
            << aborted << QByteArray() << 0x06070013u;
        // 1 KiB without a size: 146 segments of 7 bytes fit (1022), the 147th does not.
        QStringList many{"4008100000000000"};
        QStringList manySent{"40"};
        for (int i = 0; i < 147; ++i) {
            // Segments alternate toggle 0 and 1, each full with 7 bytes and not final; 146 of them
            // make 1022 bytes, and the 147th would make 1029.
            many << QLatin1String(i % 2 ? "10" : "00") + QStringLiteral("41414141414141");
            manySent << (i % 2 ? QStringLiteral("70") : QStringLiteral("60"));
        }
        manySent << QStringLiteral("80:05040005");
        QTest::newRow("more than 1 KiB without a size") << many << manySent << aborted << QByteArray() << 0x05040005u;
    }
    void uploadOfAnyLength()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, sent);
        QFETCH(int, status);
        QFETCH(QByteArray, bytes);
        QFETCH(uint32_t, abortCode);
        SdoClient::requestReadBytes(1, 0x1008, 0);
        tick();
        for (const QString &a : answers) {
            if (a == QLatin1String("-")) {
                tick(42);  // the time-out, and the next transmission
                continue;
            }
            // The header for node 1's answer channel (0x581, length 8) is put in front of each
            // eight data bytes.
            const QByteArray frame = QByteArray::fromHex("000000058108") + QByteArray::fromHex(a.toLatin1());
            SdoClient::feedReceived(frame.constData(), frame.size());
            // Two ticks are enough for the engine to take the answer and send its next request.
            tick(2);
        }
        tick(200);
        QStringList wire;
        for (const QByteArray &f : m_sink->frames) {
            // Every frame the client sends goes to 0x601 with length 8.
            QCOMPARE(f.left(6), QByteArray::fromHex("000000060108"));
            const uint8_t command = uint8_t(f.at(6));
            QString text = QStringLiteral("%1").arg(command, 2, 16, QLatin1Char('0'));
            if (command == 0x80) {
                QCOMPARE(f.mid(7, 3), QByteArray::fromHex("081000"));
                // The abort code is read little-endian from bytes 10 to 13 and printed as eight
                // hex digits, for example "80:05030000".
                text += QStringLiteral(":%1").arg(qFromLittleEndian<quint32>(f.constData() + 10), 8, 16, QLatin1Char('0'));
            } else if (command != 0x40) {
                QCOMPARE(f.mid(7), QByteArray(7, '\0'));  // a segment request carries its toggle only
            }
            wire << text;
        }
        QCOMPARE(wire, sent);
        QCOMPARE(int(SdoClient::resultStatus()), status);
        if (status == int(SdoStatus::Confirmed))
            QCOMPARE(SdoClient::resultBytes(), bytes);
        if (status == int(SdoStatus::Aborted))
            QCOMPARE(SdoClient::resultAbortCode(), abortCode);
        // Whatever the outcome, 200 ticks are enough for the engine to be idle again.
        QCOMPARE(SdoClient::engineState(), SdoEngineState::Idle);
    }

    // The segments of an upload follow each other as the answers come; the
    // turn ends 50 ticks after the last frame, as for one expedited transfer.
    void uploadHoldsTheTurnUntilItsLastFrame()
    {
        SdoClient::requestReadBytes(1, 0x1008, 0);
        tick();
        // The request is taken on the first tick, so nothing is pending any more.
        QVERIFY(!SdoClient::requestPending());
        for (const char *a : {"410810000A000000", "0030313233343536", "1937383900000000"}) {
            tick(3);
            QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
            const QByteArray frame = QByteArray::fromHex(QByteArray("000000058108") + a);
            SdoClient::feedReceived(frame.constData(), frame.size());
            tick();
        }
        QCOMPARE(m_sink->frames.size(), 3);
        // Frames go at ticks 1, 5 and 9, each on the tick after its answer, so the whole upload
        // spans 8 ticks.
        QCOMPARE(m_sink->ticks[2] - m_sink->ticks[0], 8u);
        QCOMPARE(lastTxTick(), m_sink->ticks[2]);
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::Confirmed));
        QCOMPARE(SdoClient::engineState(), SdoEngineState::Answered);
        // This steps to exactly tick 59 (9 + 50), still inside the hold; the next tick, 60, frees
        // the engine 51 ticks after the last frame.
        tick(int(m_sink->ticks[2] + 50 - TickCounter::now()));
        QCOMPARE(SdoClient::engineState(), SdoEngineState::Answered);
        tick();
        QCOMPARE(SdoClient::engineState(), SdoEngineState::Idle);
    }

    void sweepSendsOneReadPerNodeAndTick()
    {
        // The sweep reads 0x1000:00 from each node from 1 to 127.
        SdoClient::requestSweep(1, 127, 0x1000, 0);
        tick();
        QVERIFY(!SdoClient::requestPending());
        // An answer while it runs is for the bus monitor, not the result.
        answer("0000000581084300100092010300");
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::None));
        tick(200);
        QCOMPARE(m_sink->frames.size(), 127);
        for (int n = 1; n <= 127; ++n) {
            // Node n's frame has COB-ID 0x600 + n, so its fifth byte is n, followed by upload
            // request 0x40 for 0x1000:00; one frame goes out each tick.
            QCOMPARE(m_sink->frames[n - 1], QByteArray::fromHex("00000006") + char(n) + QByteArray::fromHex("08 40001000 00000000"));
            QCOMPARE(m_sink->ticks[n - 1] - m_sink->ticks[0], uint32_t(n - 1));
        }
        // The sweep ends as Confirmed, and its last frame counts as the last transmission.
        QCOMPARE(SdoClient::resultStatus(), uint8_t(SdoStatus::Confirmed));
        QCOMPARE(lastTxTick(), m_sink->ticks.last());

        // A request placed while a sweep runs goes out at once, and the sweep stops.
        m_sink->frames.clear();
        // Sixty ticks run past the hold left by the finished sweep.
        tick(60);
        SdoClient::requestSweep(1, 127, 0x1000, 0);
        tick(10);
        SdoClient::requestRead(3, 0x6041, 0);
        tick(200);
        // Ten sweep frames go out before the read, then three transmissions of the unanswered
        // read; the sweep does not resume.
        QCOMPARE(m_sink->frames.size(), 10 + 3);
        // The read to node 3 (COB-ID 0x603) goes out on the very next frame after the tenth sweep
        // frame.
        QCOMPARE(m_sink->frames[10], QByteArray::fromHex("000000060308 40416000 00000000"));
    }
};

QTEST_APPLESS_MAIN(SdoClientTest)
#include "tst_sdoclient.moc"
