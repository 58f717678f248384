// Whatever arrives on the wire, the receive path must neither crash, read or
// write outside its buffer, nor leave its state outside its range.  Built with
// AddressSanitizer + UBSan by `scripts/test --asan`.

#include "base/tickcounter.h"
#include "protocol/framecodec.h"
#include "protocol/sdoclient.h"
#include "tests/support/recordingsink.h"

#include <QtTest>

#include <random>

class SdoFuzzTest : public QObject {
    Q_OBJECT

private slots:
    void millionRandomBursts()
    {
        // With the manual clock, time moves only through the TickCounter::advance calls below, so
        // timeouts fire at the same points in every run.
        TickCounter::useManualClock();
        SdoClient::reset();
        RecordingSink sink;
        // A fixed seed replays the same million bursts on every run, so the burst number in a
        // failure message can be reproduced.
        std::mt19937 rng(20261208);
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<int> length(0, 40);
        std::uniform_int_distribution<int> gap(0, 7);
        std::uniform_int_distribution<int> percent(0, 99);

        const QByteArray valid = QByteArray::fromHex("0000000581084B41600037060000");
        char burst[64];
        int confirmed = 0;
        for (int i = 0; i < 1000000; ++i) {
            int n = length(rng);
            const int shape = percent(rng);
            // About one burst in five (shape 0 to 19 of 0 to 99) starts from the valid frame, so
            // the decoder gets past its first checks.
            if (shape < 20) {
                // A plausible frame with random corruption.
                n = std::min(n + 10, int(sizeof burst));
                // Here n is 10 to 50, because length gives 0 to 40 and the cap is 64. The modulo
                // below therefore never divides by zero. Bytes past the 14 of the valid frame are
                // random.
                for (int k = 0; k < n; ++k)
                    burst[k] = k < valid.size() ? valid[k] : char(byte(rng));
                burst[byte(rng) % n] = char(byte(rng));
                // Half of these shaped bursts also get byte 5 forced into 0 to 11.
                if (percent(rng) < 50)
                    burst[5] = char(byte(rng) % 12);
            } else {
                // The other bursts are fully random, and n may be 0, so empty feeds are exercised
                // too.
                for (int k = 0; k < n; ++k)
                    burst[k] = char(byte(rng));
            }
            SdoClient::feedReceived(burst, n);
            // In about 3% of bursts a read with random node, index and subindex is placed, so
            // requests interleave with the garbage.
            if (percent(rng) < 3)
                SdoClient::requestRead(uint8_t(byte(rng)), uint16_t(byte(rng) << 8 | byte(rng)), uint8_t(byte(rng)));
            // Zero to seven ticks, each followed by a poll, let the time-driven paths of the
            // engine run between bursts.
            const int ticks = gap(rng);
            for (int t = 0; t < ticks; ++t) {
                TickCounter::advance();
                SdoClient::poll();
            }
            const int count = SdoClient::receivedCount();
            const auto state = uint8_t(SdoClient::engineState());
            const uint8_t status = SdoClient::resultStatus();
            const uint8_t width = SdoClient::resultBitWidth();
            if (count < 0 || count > 20 || state > 3 || status > 2
                || (width != 0 && width != 8 && width != 16 && width != 32)) {
                QFAIL(qPrintable(QStringLiteral("out of range after burst %1: count %2 state %3 status %4 width %5")
                                     .arg(i).arg(count).arg(state).arg(status).arg(width)));
            }
            // Clearing the status makes each later confirmation a new one, so the same result is
            // not counted twice.
            if (status == uint8_t(SdoStatus::Confirmed)) {
                ++confirmed;
                SdoClient::clearResultStatus();
            }
        }
        // The corrupted frames must still be recognised now and then.
        QVERIFY(confirmed > 0);
    }
};

QTEST_APPLESS_MAIN(SdoFuzzTest)
#include "tst_sdofuzz.moc"
