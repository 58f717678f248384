// The whole path in real time: the window's tick loop, the serial worker's
// thread and a real pseudo-terminal with the virtual drive on the far side.

#include "app/mainwindow.h"
#include "widgets/messageboxes.h"
#include "protocol/sdoclient.h"
#include "tests/support/drivepeer.h"
#include "tests/support/eventwait.h"

#include <QLabel>
#include <QtTest>

class RealTimeTest : public QObject {
    Q_OBJECT

    // Places one request and waits for its confirmed answer.
    static bool transfer(const std::function<void()> &place)
    {
        // The status is cleared before the request is placed, so a Confirmed left over from the
        // previous transfer cannot end the wait at once.
        SdoClient::clearResultStatus();
        place();
        // This is true only when the engine reports Confirmed for this request before waitUntil
        // gives up; a time-out or an abort makes the caller's QVERIFY fail.
        return waitUntil([]() { return SdoClient::resultStatus() == uint8_t(SdoStatus::Confirmed); }, 2000);
    }

private slots:
    void roundTripsOfEveryWidth()
    {
        // Any message box the window raises goes to this recorder and is dropped, so nothing waits
        // on a dialog during the run.
        MessageBoxes::setRecorder([](MessageBoxes::Kind, const QString &, const QString &) {});
        // The peer drives node 1, and every request below is addressed to node 1 to match it.
        DrivePeer peer(1);
        MainWindow w;
        w.on_actionManual_triggered();  // the test is the only one talking to the drive
        w.openPortAtStart(peer.slavePath(), 256000);
        // The port is opened by the worker thread, so the test waits until the window reports it
        // open before sending anything.
        QVERIFY(waitUntil([&]() { return w.isPortOpen(); }, 2000));
        waitFor(100);

        QVERIFY(transfer([]() { SdoClient::requestRead(1, 0x6041, 0); }));
        QCOMPARE(SdoClient::resultBitWidth(), uint8_t(16));
        QCOMPARE(SdoClient::resultIndex(), uint16_t(0x6041));
        uint16_t statusword = 0;
        // The expected statusword is read from the virtual drive itself rather than written into
        // the test, so the comparison holds whatever state the drive starts in.
        peer.withDrive([&](sim::VirtualDrive &d) { statusword = d.statusword(); });
        QCOMPARE(SdoClient::resultValue16(), statusword);

        // Each pause lets the engine leave its answered hold before the next request is placed, so
        // every transfer starts from a free engine.
        waitFor(60);
        QVERIFY(transfer([]() { SdoClient::requestWrite8(1, 0x6060, 0, 3); }));
        waitFor(60);
        QVERIFY(transfer([]() { SdoClient::requestRead(1, 0x6060, 0); }));
        QCOMPARE(SdoClient::resultBitWidth(), uint8_t(8));
        QCOMPARE(SdoClient::resultValue8(), uint8_t(3));

        waitFor(60);
        QVERIFY(transfer([]() { SdoClient::requestWrite16(1, 0x200E, 0, 321); }));
        waitFor(60);
        // This 32-bit pattern is -10000 as a signed value, so it checks that a full four-byte
        // write with the top bit set comes back unchanged.
        QVERIFY(transfer([]() { SdoClient::requestWrite32(1, 0x607A, 0, 0xFFFFD8F0u); }));
        waitFor(60);
        QVERIFY(transfer([]() { SdoClient::requestRead(1, 0x607A, 0); }));
        QCOMPARE(SdoClient::resultBitWidth(), uint8_t(32));
        QCOMPARE(SdoClient::resultValue32(), 0xFFFFD8F0u);
        // Checking the drive's own dictionary proves the writes reached the far side and are not
        // only echoed in the client's result.
        peer.withDrive([](sim::VirtualDrive &d) {
            QCOMPARE(d.value(0x200E, 0), 321u);
            QCOMPARE(d.value(0x6060, 0), 3u);
        });

        auto *link = w.findChild<QLabel *>(QStringLiteral("linkLabel"));
        // The label is set by the window's tick loop, so the test waits for it to catch up after
        // the confirmed transfers.
        QVERIFY(waitUntil([&]() { return link->text() == QStringLiteral("Connection status: ON"); }, 2000));
        MessageBoxes::setRecorder({});
    }
};

QTEST_MAIN(RealTimeTest)
#include "tst_realtime.moc"
