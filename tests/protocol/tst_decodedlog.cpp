// The data window with "Decode" checked: a line per frame with its meaning,
// the round trip of each answer from the request it answers, frames split or
// surrounded by other bytes, and what unchecking and saving give.

#include "app/mainwindow.h"
#include "widgets/messageboxes.h"
#include "base/tickcounter.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Frame layout, as in the other tests: a type byte 00, the identifier as four big-endian bytes (00
// 00 06 01, that is 0x600 + node 1), the length 08, then eight data bytes. Command 40 with the
// little-endian index 41 60 and subindex 00 asks node 1 to upload 6041:00.
const QByteArray kRead6041 = QByteArray::fromHex("0000000601084041600000000000");
// Answer from 0x581: command 4B is a two-byte upload, and its value bytes 37 06 read little-endian
// give 0x0637 = 1591.
const QByteArray kAnswer6041 = QByteArray::fromHex("0000000581084B41600037060000");
// Each line starts with "\n[]", the direction arrow and marker, then every byte as two hex digits
// followed by a space, so the meaning starts with "| " straight after that space.
const QString kRead6041Line = QStringLiteral("\n[]TX->◇00 00 00 06 01 08 40 41 60 00 00 00 00 00 | read 6041:00");
// The answer's hex line with no meaning; each test appends the meaning it expects.
const QString kAnswer6041Hex = QStringLiteral("\n[]RX<-◆00 00 00 05 81 08 4B 41 60 00 37 06 00 00 ");
} // namespace

class DecodedLogTest : public QObject {
    Q_OBJECT

    MainWindow *m_window = nullptr;
    // Collects each message box as "title|text" through the recorder installed in init. It is
    // emptied before each test.
    QStringList m_boxes;

    // Looks a check box up by its object name; gives null if the window has none of that name.
    QCheckBox *box(const char *name) { return m_window->findChild<QCheckBox *>(QLatin1String(name)); }
    QString text() { return m_window->trafficLog().text(); }
    // Hands the frame to the window's transmit display as if it had just been sent, with its full
    // byte count as the length.
    void send(const QByteArray &frame) { m_window->Display_textBrowser_2(frame, uint32_t(frame.size())); }
    // Hands bytes to the window the way the serial worker delivers a burst.
    void receive(const QByteArray &bytes) { m_window->readFromCom(bytes); }
    // Moves the manual clock; the "+N ms" suffixes follow these ticks one to one, so ticks(3)
    // gives "+3 ms".
    static void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            TickCounter::advance();
    }

private slots:
    // The order matters. The recorder is set before the window exists, the window's tick timer is
    // stopped so only ticks() moves the clock, and the clock starts at 1000, so the first request
    // is stamped 1000.
    void init()
    {
        m_boxes.clear();
        MessageBoxes::setRecorder([this](MessageBoxes::Kind, const QString &title, const QString &text) {
            m_boxes << title + QLatin1Char('|') + text;
        });
        m_window = new MainWindow;
        m_window->tickTimer()->stop();
        TickCounter::useManualClock(1000);
        box("common_checkBox_decode")->setChecked(true);
    }
    // The window is deleted before the recorder is cleared, and the wall clock comes back so the
    // next test case does not inherit the manual clock.
    void cleanup()
    {
        delete m_window;
        MessageBoxes::setRecorder({});
        TickCounter::useWallClock();
    }

    void theBoxStartsUncheckedBesideHexAndTime()
    {
        // A separate window is used because init has already checked the box on m_window.
        MainWindow fresh;
        auto *decode = fresh.findChild<QCheckBox *>(QStringLiteral("common_checkBox_decode"));
        QVERIFY(decode);
        QVERIFY(!decode->isChecked());
        QCOMPARE(decode->text(), QStringLiteral("Decode"));
        QCOMPARE(decode->parentWidget(), fresh.findChild<QCheckBox *>(QStringLiteral("HexShowBox"))->parentWidget());
    }

    void transmittedFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("line");
        QTest::newRow("upload") << kRead6041 << kRead6041Line;
        // Command 2B writes two bytes; the value bytes 0F 00 read little-endian give 0x000F, shown
        // in hex and then in decimal.
        QTest::newRow("download 2 bytes")
            << QByteArray::fromHex("00000006010" "82B4060000F000000")
            << "\n[]TX->◇00 00 00 06 01 08 2B 40 60 00 0F 00 00 00 | write 6040:00 = 0x000F (15)";
        // Identifier 0x000 is not an SDO one, so the meaning is just the COB-ID and the raw data
        // bytes.
        QTest::newRow("not SDO") << QByteArray::fromHex("00000000000201" "01")
                                 << "\n[]TX->◇00 00 00 00 00 02 01 01 | COB-ID 0x000 01 01";
    }
    void transmittedFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, line);
        send(frame);
        // The whole log is compared, so every test starts with an empty log.
        QCOMPARE(text(), line);
    }

    void answerLinesWithTheirRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("meaning");
        QTest::newRow("upload") << kRead6041 << kAnswer6041 << "| 6041:00 = 0x0637 (1591) +3 ms";
        QTest::newRow("download acknowledge")
            << QByteArray::fromHex("0000000601082B4060000F000000")
            << QByteArray::fromHex("0000000581086040600000000000") << "| 6040:00 written +3 ms";
        QTest::newRow("abort")
            << QByteArray::fromHex("0000000601082B4160000F000000")
            << QByteArray::fromHex("0000000581088041600002000106")
            << "| abort 6041:00 0x06010002 attempt to write a read only object +3 ms";
        // No request is pending for 603F:00, so the line has its meaning but no "+N ms".
        QTest::newRow("answer for another object") << kRead6041
                                                  << QByteArray::fromHex("0000000581084B3F600000000000")
                                                  << "| 603F:00 = 0x0000 (0)";
        // 0x582 is node 2, which was never asked, so no round trip is shown even though the object
        // matches.
        QTest::newRow("answer from another node") << kRead6041
                                                 << QByteArray::fromHex("0000000582084B41600037060000")
                                                 << "| 6041:00 = 0x0637 (1591)";
    }
    void answerLinesWithTheirRoundTrip()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(QString, meaning);
        send(request);
        // Clearing empties the visible log but keeps the pending request, so the answer still
        // finds it and shows +3 ms.
        m_window->on_BtnClear_clicked();
        ticks(3);
        receive(answer);
        QCOMPARE(text(), QStringLiteral("\n[]RX<-◆") + TrafficLog::hexText(answer) + meaning);
    }

    // The serial worker hands a burst over 30 ms after its last byte: the
    // round trip runs to when the bytes were read, not to when they are logged.
    void roundTripEndsWhenTheAnswerArrived()
    {
        send(kRead6041);  // tick 1000
        ticks(40);
        // The expected +4 ms is 1004 − 1000, the last time in this list, and not the 1040 that
        // ticks(40) has reached.
        m_window->trafficLog().setReceiveTimes({7, 1002, 14, 1004});
        receive(kAnswer6041);
        QVERIFY2(text().endsWith(QStringLiteral("| 6041:00 = 0x0637 (1591) +4 ms")), qPrintable(text()));
    }

    // Answers match their requests by node, index and subindex, also when
    // they come in another order; an answer counts once.
    void answersFindTheirOwnRequest()
    {
        send(QByteArray::fromHex("0000000601084099600100000000"));  // read 6099:01 at 1000
        ticks(5);
        send(QByteArray::fromHex("0000000601084099600200000000"));  // read 6099:02 at 1005
        ticks(10);
        m_window->on_BtnClear_clicked();
        // Both answers arrive in one burst, in the reverse order of the requests. Each still
        // becomes its own line: 6099:02 gets 1015 − 1005 = +10 ms and 6099:01 gets 1015 − 1000 =
        // +15 ms. Command 43 makes the value four bytes wide, so it prints as 0x00000032.
        receive(QByteArray::fromHex("00000005810843996002320000000000000581084399600196000000"));
        // The pending request for 6099:01 was used by the first answer to it, so this third line
        // has no round trip.
        receive(QByteArray::fromHex("0000000581084399600196000000"));  // a second answer: no request left
        QCOMPARE(text(), QStringLiteral("\n[]RX<-◆00 00 00 05 81 08 43 99 60 02 32 00 00 00 | 6099:02 = 0x00000032 (50) +10 ms"
                                        "\n[]RX<-◆00 00 00 05 81 08 43 99 60 01 96 00 00 00 | 6099:01 = 0x00000096 (150) +15 ms"
                                        "\n[]RX<-◆00 00 00 05 81 08 43 99 60 01 96 00 00 00 | 6099:01 = 0x00000096 (150)"));
    }

    // A retransmission restarts the round trip.
    void roundTripFromTheLastTransmission()
    {
        send(kRead6041);
        ticks(41);
        // The second send at tick 1041 replaces the first one's time. The answer at 1043 therefore
        // shows +2 ms rather than +43 ms.
        send(kRead6041);
        ticks(2);
        receive(kAnswer6041);
        QVERIFY2(text().endsWith(QStringLiteral("(1591) +2 ms")), qPrintable(text()));
    }

    void otherTrafficAroundAnAnswer()
    {
        // The bytes AA 55 before the frames and FE after them each get a line of their own with no
        // meaning. The heartbeat in between is decoded only as a COB-ID, and no round trip appears
        // because nothing was sent.
        receive(QByteArray::fromHex("AA55" "00000007050105" "0000000581084B41600037060000" "FE"));
        QCOMPARE(text(), QStringLiteral("\n[]RX<-◆AA 55 "
                                        "\n[]RX<-◆00 00 00 07 05 01 05 | COB-ID 0x705 05")
                             + kAnswer6041Hex + QStringLiteral("| 6041:00 = 0x0637 (1591)\n[]RX<-◆FE "));
    }

    // Bytes show as they come; the meaning follows on the same line once the frame is whole.
    void aFrameSplitAcrossBursts()
    {
        send(kRead6041);
        ticks(2);
        // Eight of the fourteen bytes are shown at once as hex, with no meaning yet.
        receive(QByteArray::fromHex("00000005810" "84B41"));
        QCOMPARE(text(), kRead6041Line + QStringLiteral("\n[]RX<-◆00 00 00 05 81 08 4B 41 "));
        ticks(1);
        // This burst completes the answer on the line already started, at 2 + 1 = 3 ticks after
        // the request. The heartbeat that follows in the same burst starts a new line.
        receive(QByteArray::fromHex("600037060000" "00000007050105"));
        QCOMPARE(text(), kRead6041Line + kAnswer6041Hex
                             + QStringLiteral("| 6041:00 = 0x0637 (1591) +3 ms\n[]RX<-◆00 00 00 07 05 01 05 | COB-ID 0x705 05"));
    }

    // The receive side gives a frame up after 5 quiet ticks; so does the log.
    void anIncompleteFrameIsGivenUpAfterAPause()
    {
        receive(QByteArray::fromHex("00000005810" "84B41"));
        // Six quiet ticks, one more than the five that are allowed. The partial frame stays as a
        // line without meaning, and the heartbeat is read as a fresh frame instead of being joined
        // onto it.
        ticks(6);
        receive(QByteArray::fromHex("00000007050105"));
        QCOMPARE(text(), QStringLiteral("\n[]RX<-◆00 00 00 05 81 08 4B 41 \n[]RX<-◆00 00 00 07 05 01 05 | COB-ID 0x705 05"));
    }

    // Without its meaning, the text view still shows what it would (here: nothing of a frame starting with 0).
    void textViewKeepsItsRulesAndAddsTheMeaning()
    {
        box("HexShowBox")->setChecked(false);
        send(kRead6041);
        // With hex display off, no frame bytes appear, but the decoded meaning is still appended
        // after "| ".
        QCOMPARE(text(), QStringLiteral("\n[]TX->◇ | read 6041:00"));
    }

    void uncheckedAgainTheLogIsPlain()
    {
        send(kRead6041);
        // Sent and received on the same tick, so this first answer shows +0 ms.
        receive(kAnswer6041);
        box("common_checkBox_decode")->setChecked(false);
        send(kRead6041);
        ticks(3);
        receive(kAnswer6041);
        // After unchecking, both lines are plain hex with their trailing space and no meaning,
        // although three ticks passed.
        QCOMPARE(text(), kRead6041Line + kAnswer6041Hex + QStringLiteral("| 6041:00 = 0x0637 (1591) +0 ms")
                             + QStringLiteral("\n[]TX->◇00 00 00 06 01 08 40 41 60 00 00 00 00 00 ") + kAnswer6041Hex);
    }

    void aSavedLogHoldsWhatTheWindowShows()
    {
        send(kRead6041);
        ticks(3);
        receive(kAnswer6041);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("log.txt"));
        QVERIFY(m_window->trafficLog().writeToFile(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is read as UTF-8, so the ◇ and ◆ markers must come back exactly as the window
        // shows them.
        QCOMPARE(QString::fromUtf8(f.readAll()), kRead6041Line + kAnswer6041Hex + QStringLiteral("| 6041:00 = 0x0637 (1591) +3 ms"));
    }
};

// QTEST_MAIN rather than the GUI-less form, because MainWindow creates widgets that need an
// application object.
QTEST_MAIN(DecodedLogTest)
#include "tst_decodedlog.moc"
