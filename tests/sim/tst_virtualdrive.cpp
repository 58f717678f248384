/*
 * Unit tests for sim::VirtualDrive, driven without a real port through Bench, a harness that owns
 * the drive and a millisecond clock it steps by hand. Bench feeds bytes in with receive() and
 * calls advance() once per millisecond; the drive's onTransmit hook stamps everything sent with
 * the bench time and files it either as an answer (out) or as an unasked boot-up or emergency
 * (unasked). The transfer, read and write helpers wrap one SDO exchange, and the motion helpers
 * send the same sequences of writes a client does. The tests check SDO answers and aborts, framing
 * and resynchronisation, motion profiles, stored parameters, injected faults, NMT, heartbeat,
 * emergencies and segmented upload, each against exact bytes or times.
 */
#include "sim/virtualdrive.h"

#include <QtTest>

#include <vector>

namespace {

// Holds the bytes of one onTransmit call together with the bench time it happened at; a chunked
// answer arrives as several Pieces.
struct Piece {
    uint32_t atMs;
    QByteArray bytes;
};

// Builds a 14-byte frame: three zero bytes, COB-ID 0x600 + node big-endian, length 8, the command
// byte, the index little-endian, the subindex and the value little-endian. For node 1 and a 0x40
// read of 0x6041 this gives 00 00 00 06 01 08 40 41 60 00 00 00 00 00.
QByteArray sdoFrame(uint8_t node, uint8_t command, uint16_t index, uint8_t subIndex,
                    uint32_t value)
{
    const uint16_t cob = uint16_t(0x600 + node);
    const char bytes[14] = {0, 0, 0, char(cob >> 8), char(cob & 0xFF), 8, char(command),
                            char(index & 0xFF), char(index >> 8), char(subIndex),
                            char(value & 0xFF), char((value >> 8) & 0xFF),
                            char((value >> 16) & 0xFF), char((value >> 24) & 0xFF)};
    return QByteArray(bytes, 14);
}

// Comparing upper-case hex strings makes a failing QCOMPARE print both frames byte by byte.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The drive on a stepped clock: every ms one advance(), everything it sends is kept
// with the time it was sent; its boot-ups and emergencies, which no request
// asked for, apart from the answers.
struct Bench {
    // The node is passed only to the drive; the member node used by read and write stays 1, so
    // tests for another node set both.
    explicit Bench(uint8_t node = 1) : drive(node)
    {
        // Installed before the first advance, so anything the drive sends at time 0 is caught as
        // well.
        drive.onTransmit = [this](const uint8_t *data, std::size_t count) {
            const QByteArray bytes(reinterpret_cast<const char *>(data), int(count));
            // Takes the COB-ID from bytes 3 and 4; frames shorter than 6 bytes get 0 and count as
            // answers.
            const unsigned cob = bytes.size() >= 6 ? (unsigned(uint8_t(bytes[3])) << 8 | uint8_t(bytes[4])) : 0;
            // A boot-up is 7 bytes from COB-ID 0x701 to 0x77F with a zero data byte. A heartbeat
            // with any other state byte stays in out, which heartbeatProducer relies on.
            const bool bootUp = bytes.size() == 7 && cob > 0x700 && cob < 0x780 && bytes[6] == 0;
            // An emergency is a 14-byte frame with a COB-ID from 0x81 to 0xFF, such as the 0x081
            // frames node 1 sends.
            const bool emergency = bytes.size() == 14 && cob > 0x80 && cob < 0x100;
            (bootUp || emergency ? unasked : out).push_back({now, bytes});
        };
        // Runs the drive once at time 0, so whatever it does at start-up has happened before any
        // test sends.
        drive.advance(now);
    }

    // Receives and advances at the same millisecond, so an answer with zero delay already appears
    // within this call.
    void send(const QByteArray &bytes)
    {
        drive.receive(reinterpret_cast<const uint8_t *>(bytes.constData()),
                      std::size_t(bytes.size()), now);
        drive.advance(now);
    }
    // Increments now before each advance, so run(3) covers now+1 to now+3 and never repeats a
    // millisecond.
    void run(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; ++i)
            drive.advance(++now);
    }
    // Concatenates every answer piece in order and empties out; unasked is left untouched.
    QByteArray take()
    {
        QByteArray all;
        for (const Piece &p : out)
            all += p.bytes;
        out.clear();
        return all;
    }
    // One SDO exchange with the default 2 ms answer time.
    QByteArray transfer(const QByteArray &request)
    {
        send(request);
        run(3);
        return take();
    }
    // Picks the command byte by width: 0x2F for 1 byte, 0x2B for 2, otherwise 0x23 for 4. Returns
    // true only for a 14-byte answer whose command byte is 0x60.
    bool write(uint16_t index, uint8_t subIndex, uint32_t value, int bytes = 4)
    {
        const uint8_t command = bytes == 1 ? 0x2F : bytes == 2 ? 0x2B : 0x23;
        const QByteArray answer = transfer(sdoFrame(node, command, index, subIndex, value));
        return answer.size() == 14 && uint8_t(answer[6]) == 0x60;
    }
    bool controlword(uint16_t value) { return write(0x6040, 0, value, 2); }
    // Returns 0xDEADBEEF when the answer is missing, not 14 bytes long, or has a command byte
    // whose top three bits are not 0x40 (an 0x80 abort, for one); nmtCommands uses that value to
    // tell whether anything answered.
    uint32_t read(uint16_t index, uint8_t subIndex = 0)
    {
        const QByteArray a = transfer(sdoFrame(node, 0x40, index, subIndex, 0));
        if (a.size() != 14 || (uint8_t(a[6]) & 0xE0) != 0x40)
            return 0xDEADBEEF;
        // Always takes all four data bytes, little-endian; the expected answers show zeros in the
        // bytes beyond an object's width.
        return uint32_t(uint8_t(a[10])) | uint32_t(uint8_t(a[11])) << 8 |
               uint32_t(uint8_t(a[12])) << 16 | uint32_t(uint8_t(a[13])) << 24;
    }
    // Runs until statusword bit 10 is set; returns the ms that took, or -1.
    int runUntilReached(uint32_t limitMs)
    {
        // The first check comes after one millisecond, so the result is at least 1 even when bit
        // 10 was already set.
        for (uint32_t t = 1; t <= limitMs; ++t) {
            run(1);
            if (drive.statusword() & 0x0400)
                return int(t);
        }
        return -1;
    }
    // Profile position setup as the motion page sends it.
    bool profile(uint32_t rpm, uint32_t accel, uint32_t decel)
    {
        // Short-circuits, so after a refused write the later objects are never sent.
        return write(0x6081, 0, rpm) && write(0x6083, 0, accel) && write(0x6084, 0, decel);
    }
    bool relativeMove(int32_t pulses)
    {
        // Sets the target, then mode 1 as one byte, then 0x4F followed by 0x5F; absoluteMove shows
        // that a new set-point needs bit 0x10 to rise, which this pair gives.
        return write(0x607A, 0, uint32_t(pulses)) && write(0x6060, 0, 1, 1) &&
               controlword(0x004F) && controlword(0x005F);
    }

    // Used by read and write to address frames; it must match the drive's node or every helper
    // sees silence.
    uint8_t node = 1;
    sim::VirtualDrive drive;
    uint32_t now = 0;
    // Answers to requests, in the order and at the times they were sent.
    std::vector<Piece> out;
    // Boot-ups and emergencies, kept apart so that answer counts in out stay exact.
    std::vector<Piece> unasked;
};

} // namespace

class tst_VirtualDrive : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void writeWidths_data();
    void writeWidths();

    void otherNodesAndForeignFramesIgnored();
    void reassembly_data();
    void reassembly();
    void resync_data();
    void resync();
    void backToBackFrames();
    void stalePartialFrameDropped();
    void clientAbortNotAnswered();

    void relativeMoves();
    void servoSideOfAMove();
    void absoluteMove();
    void velocityMode_data();
    void velocityMode();
    void haltRampsDownAndAbandonsMove();
    void releaseStopsAtOnceAndMovesStillWork();
    void homing();
    void alarm_data();
    void alarm();
    void storeAndRestore();
    void newNodeAfterPowerCycle();
    void terminals();

    void silenceStillExecutes();
    void silentObjects();
    void dropEveryNth();
    void abortObjects();
    void answerFromNode();
    void chunks_data();
    void chunks();
    void delay_data();
    void delay();
    void garbage();
    void answersDoNotInterleave();
    void trace();

    void nmtCommands_data();
    void nmtCommands();
    void heartbeatProducer();
    void emergencies_data();
    void emergencies();
    void errorHistory();
    void segmentedUpload_data();
    void segmentedUpload();
    void segmentedUploadFaults();
};

void tst_VirtualDrive::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    // Each row is one request and the single answer expected 2 ms later. Answer command bytes 4F,
    // 4B and 43 carry 1, 2 and 4 data bytes, as the read rows show.
    auto row = [](const char *name, const char *request, const char *answer) {
        QTest::newRow(name) << QByteArray::fromHex(request) << QByteArray::fromHex(answer);
    };
    // Reads: width from the dictionary.
    row("6041 statusword at rest", "00 00 00 06 01 08 40 41 60 00 00 00 00 00",
        "00 00 00 05 81 08 4B 41 60 00 37 06 00 00");
    row("6061 mode display", "00 00 00 06 01 08 40 61 60 00 00 00 00 00",
        "00 00 00 05 81 08 4F 61 60 00 01 00 00 00");
    row("603F fault code", "00 00 00 06 01 08 40 3F 60 00 00 00 00 00",
        "00 00 00 05 81 08 4B 3F 60 00 00 00 00 00");
    row("6081 profile velocity", "00 00 00 06 01 08 40 81 60 00 00 00 00 00",
        "00 00 00 05 81 08 43 81 60 00 32 00 00 00");
    row("6098 homing method", "00 00 00 06 01 08 40 98 60 00 00 00 00 00",
        "00 00 00 05 81 08 4F 98 60 00 11 00 00 00");
    row("6099:0 count", "00 00 00 06 01 08 40 99 60 00 00 00 00 00",
        "00 00 00 05 81 08 4F 99 60 00 02 00 00 00");
    row("6099:1 homing speed", "00 00 00 06 01 08 40 99 60 01 00 00 00 00",
        "00 00 00 05 81 08 43 99 60 01 96 00 00 00");
    row("6099:2 search speed", "00 00 00 06 01 08 40 99 60 02 00 00 00 00",
        "00 00 00 05 81 08 43 99 60 02 32 00 00 00");
    row("2000 node", "00 00 00 06 01 08 40 00 20 00 00 00 00 00",
        "00 00 00 05 81 08 4B 00 20 00 01 00 00 00");
    row("2006 microstep", "00 00 00 06 01 08 40 06 20 00 00 00 00 00",
        "00 00 00 05 81 08 4B 06 20 00 0D 00 00 00");
    row("2040 current loop P", "00 00 00 06 01 08 40 40 20 00 00 00 00 00",
        "00 00 00 05 81 08 4B 40 20 00 DC 00 00 00");
    row("200F enabled", "00 00 00 06 01 08 40 0F 20 00 00 00 00 00",
        "00 00 00 05 81 08 4B 0F 20 00 01 00 00 00");
    row("2030:0 count", "00 00 00 06 01 08 40 30 20 00 00 00 00 00",
        "00 00 00 05 81 08 4F 30 20 00 10 00 00 00");
    row("2030:14 Y1 function", "00 00 00 06 01 08 40 30 20 0E 00 00 00 00",
        "00 00 00 05 81 08 4B 30 20 0E 04 00 00 00");
    row("1600:0 count", "00 00 00 06 01 08 40 00 16 00 00 00 00 00",
        "00 00 00 05 81 08 4F 00 16 00 02 00 00 00");
    row("1A00:1 mapping", "00 00 00 06 01 08 40 00 1A 01 00 00 00 00",
        "00 00 00 05 81 08 43 00 1A 01 10 00 41 60");
    row("1800:2 transmission type", "00 00 00 06 01 08 40 00 18 02 00 00 00 00",
        "00 00 00 05 81 08 4F 00 18 02 FF 00 00 00");
    row("1803:5 event timer", "00 00 00 06 01 08 40 03 18 05 00 00 00 00",
        "00 00 00 05 81 08 4B 03 18 05 00 00 00 00");
    // Writes
    row("write 6083 4 bytes", "00 00 00 06 01 08 23 83 60 00 E8 03 00 00",
        "00 00 00 05 81 08 60 83 60 00 00 00 00 00");
    row("write 6098 1 byte", "00 00 00 06 01 08 2F 98 60 00 23 00 00 00",
        "00 00 00 05 81 08 60 98 60 00 00 00 00 00");
    row("write 2012 2 bytes", "00 00 00 06 01 08 2B 12 20 00 01 00 00 00",
        "00 00 00 05 81 08 60 12 20 00 00 00 00 00");
    row("write 2030:1", "00 00 00 06 01 08 2B 30 20 01 07 00 00 00",
        "00 00 00 05 81 08 60 30 20 01 00 00 00 00");
    // Aborts
    row("write 2000 read-only", "00 00 00 06 01 08 2B 00 20 00 05 00 00 00",
        "00 00 00 05 81 08 80 00 20 00 02 00 01 06");
    row("write 6041 read-only", "00 00 00 06 01 08 2B 41 60 00 05 00 00 00",
        "00 00 00 05 81 08 80 41 60 00 02 00 01 06");
    row("write 6099:0 read-only", "00 00 00 06 01 08 2F 99 60 00 05 00 00 00",
        "00 00 00 05 81 08 80 99 60 00 02 00 01 06");
    row("read unknown index", "00 00 00 06 01 08 40 34 12 00 00 00 00 00",
        "00 00 00 05 81 08 80 34 12 00 00 00 02 06");
    row("write unknown index", "00 00 00 06 01 08 23 FF 2F 00 01 00 00 00",
        "00 00 00 05 81 08 80 FF 2F 00 00 00 02 06");
    row("read unknown subindex", "00 00 00 06 01 08 40 41 60 01 00 00 00 00",
        "00 00 00 05 81 08 80 41 60 01 11 00 09 06");
    row("read 1800:4 gap", "00 00 00 06 01 08 40 00 18 04 00 00 00 00",
        "00 00 00 05 81 08 80 00 18 04 11 00 09 06");
    row("read 2010 write-only", "00 00 00 06 01 08 40 10 20 00 00 00 00 00",
        "00 00 00 05 81 08 80 10 20 00 01 00 01 06");
    row("read 2011 write-only", "00 00 00 06 01 08 40 11 20 00 00 00 00 00",
        "00 00 00 05 81 08 80 11 20 00 01 00 01 06");
    // Command 0x60 and segmented download 0x21 both get the same abort code.
    row("unknown command 60", "00 00 00 06 01 08 60 41 60 00 00 00 00 00",
        "00 00 00 05 81 08 80 41 60 00 01 00 04 05");
    row("segmented download 21", "00 00 00 06 01 08 21 7A 60 00 04 00 00 00",
        "00 00 00 05 81 08 80 7A 60 00 01 00 04 05");
}

void tst_VirtualDrive::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    // Ten idle milliseconds first, so the request is not sent at time 0 and the answer time is
    // checked relative to a nonzero sentAt.
    Bench b;
    b.run(10);
    const uint32_t sentAt = b.now;
    b.send(request);
    b.run(20);
    QCOMPARE(int(b.out.size()), 1);
    // Twenty milliseconds give room for a second answer; there must be just one, exactly 2 ms
    // after the request.
    QCOMPARE(b.out[0].atMs, sentAt + 2);
    QCOMPARE(hex(b.out[0].bytes), hex(answer));
    // Every request taken is kept in the drive's history, one entry here.
    QCOMPARE(int(b.drive.requests().size()), 1);
}

void tst_VirtualDrive::writeWidths_data()
{
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("answer");
    // The read-back shows how a write of one width lands in an object of another width.
    auto row = [](const char *name, const char *w, const char *r, const char *a) {
        QTest::newRow(name) << QByteArray::fromHex(w) << QByteArray::fromHex(r)
                            << QByteArray::fromHex(a);
    };
    row("8-bit object, 1-byte write", "00 00 00 06 01 08 2F 98 60 00 23 00 00 00",
        "00 00 00 06 01 08 40 98 60 00 00 00 00 00", "00 00 00 05 81 08 4F 98 60 00 23 00 00 00");
    // A 4-byte write of 0x1234 to an 8-bit object keeps only 0x34, and a 2-byte write to a 32-bit
    // object keeps FFFF and drops the 77 77 bytes.
    row("8-bit object, 4-byte write cut", "00 00 00 06 01 08 23 98 60 00 34 12 00 00",
        "00 00 00 06 01 08 40 98 60 00 00 00 00 00", "00 00 00 05 81 08 4F 98 60 00 34 00 00 00");
    row("16-bit object, 4-byte write cut", "00 00 00 06 01 08 23 05 20 00 45 23 01 00",
        "00 00 00 06 01 08 40 05 20 00 00 00 00 00", "00 00 00 05 81 08 4B 05 20 00 45 23 00 00");
    row("32-bit object, 2-byte write", "00 00 00 06 01 08 2B 7A 60 00 FF FF 77 77",
        "00 00 00 06 01 08 40 7A 60 00 00 00 00 00", "00 00 00 05 81 08 43 7A 60 00 FF FF 00 00");
    row("32-bit negative target", "00 00 00 06 01 08 23 7A 60 00 F0 D8 FF FF",
        "00 00 00 06 01 08 40 7A 60 00 00 00 00 00", "00 00 00 05 81 08 43 7A 60 00 F0 D8 FF FF");
    // Command 0x27 writes three bytes, so EF CD AB is kept and 99 is dropped; 0x22 stores all four
    // bytes.
    row("3-byte write 27", "00 00 00 06 01 08 27 81 60 00 EF CD AB 99",
        "00 00 00 06 01 08 40 81 60 00 00 00 00 00", "00 00 00 05 81 08 43 81 60 00 EF CD AB 00");
    row("size not indicated 22", "00 00 00 06 01 08 22 83 60 00 10 27 00 00",
        "00 00 00 06 01 08 40 83 60 00 00 00 00 00", "00 00 00 05 81 08 43 83 60 00 10 27 00 00");
    row("PDO mapping entry", "00 00 00 06 01 08 23 01 1A 03 20 00 64 60",
        "00 00 00 06 01 08 40 01 1A 03 00 00 00 00", "00 00 00 05 81 08 43 01 1A 03 20 00 64 60");
    row("TPDO inhibit time", "00 00 00 06 01 08 2B 02 18 03 E8 03 00 00",
        "00 00 00 06 01 08 40 02 18 03 00 00 00 00", "00 00 00 05 81 08 4B 02 18 03 E8 03 00 00");
    // Writing 3 to 0x6060 makes 0x6061 read 3.
    row("mode display follows mode", "00 00 00 06 01 08 2F 60 60 00 03 00 00 00",
        "00 00 00 06 01 08 40 61 60 00 00 00 00 00", "00 00 00 05 81 08 4F 61 60 00 03 00 00 00");
    row("2012 stored", "00 00 00 06 01 08 2B 12 20 00 01 00 00 00",
        "00 00 00 06 01 08 40 12 20 00 00 00 00 00", "00 00 00 05 81 08 4B 12 20 00 01 00 00 00");
}

void tst_VirtualDrive::writeWidths()
{
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, answer);
    Bench b;
    const QByteArray ack = b.transfer(write);
    // The write must be acknowledged before its read-back means anything.
    QCOMPARE(ack.size(), 14);
    QCOMPARE(uint8_t(ack[6]), uint8_t(0x60));
    QCOMPARE(hex(b.transfer(read)), hex(answer));
}

void tst_VirtualDrive::otherNodesAndForeignFramesIgnored()
{
    // Both the drive and the helpers are set to node 5.
    Bench b(5);
    b.node = 5;
    // To node 1, an answer-shaped frame for node 5, our COB-ID with L = 4, an empty frame.
    QVERIFY(b.transfer(sdoFrame(1, 0x40, 0x6041, 0, 0)).isEmpty());
    QVERIFY(b.transfer(QByteArray::fromHex("00 00 00 05 85 08 4B 41 60 00 37 06 00 00")).isEmpty());
    QVERIFY(b.transfer(QByteArray::fromHex("00 00 00 06 05 04 2B 05 20 00")).isEmpty());
    QVERIFY(b.transfer(QByteArray::fromHex("00 00 00 06 05 00")).isEmpty());
    QVERIFY(b.transfer(sdoFrame(1, 0x2B, 0x2005, 0, 20)).isEmpty());
    b.run(50);
    QVERIFY(b.out.empty());
    QVERIFY(b.drive.requests().empty());
    // The write to node 1 left 0x2005 at its default of 15.
    QCOMPARE(b.drive.value(0x2005, 0), 15u);

    // A request to the drive's own node is answered from 0x585 and reads 5 in 0x2000.
    QCOMPARE(hex(b.transfer(sdoFrame(5, 0x40, 0x2000, 0, 0))),
             hex(QByteArray::fromHex("00 00 00 05 85 08 4B 00 20 00 05 00 00 00")));
}

void tst_VirtualDrive::reassembly_data()
{
    QTest::addColumn<QList<int>>("pieces");
    // Each list splits the 14 request bytes into successive receive calls.
    QTest::newRow("one piece") << QList<int>{14};
    QTest::newRow("byte by byte") << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    QTest::newRow("header split") << QList<int>{3, 11};
    QTest::newRow("last byte late") << QList<int>{13, 1};
    QTest::newRow("header then data") << QList<int>{6, 8};
}

void tst_VirtualDrive::reassembly()
{
    QFETCH(QList<int>, pieces);
    Bench b;
    const QByteArray request = sdoFrame(1, 0x40, 0x6041, 0, 0);
    int offset = 0;
    for (int n : pieces) {
        b.send(request.mid(offset, n));
        offset += n;
        // After each partial piece, one idle millisecond must produce no answer, since the frame
        // is not complete yet.
        if (offset < request.size()) {
            b.run(1);
            QVERIFY(b.out.empty());
        }
    }
    const uint32_t lastByteAt = b.now;
    b.run(10);
    QCOMPARE(int(b.out.size()), 1);
    // The 2 ms answer time counts from the piece that completed the frame, not from the first
    // byte.
    QCOMPARE(b.out[0].atMs, lastByteAt + 2);
    QCOMPARE(hex(b.out[0].bytes),
             hex(QByteArray::fromHex("00 00 00 05 81 08 4B 41 60 00 37 06 00 00")));
}

void tst_VirtualDrive::resync_data()
{
    QTest::addColumn<QByteArray>("garbage");
    // Noise forms the parser has to skip: a lone byte, bytes with no zeros, a header whose length
    // byte is 0x0C, and a long run of alternating bytes.
    QTest::newRow("one byte") << QByteArray::fromHex("FF");
    QTest::newRow("no zero bytes") << QByteArray::fromHex("FF FE 01 80 7F");
    QTest::newRow("length above 8") << QByteArray::fromHex("00 FF FF FF FF 0C");
    QTest::newRow("long noise") << QByteArray::fromHex("AA 55 AA 55 AA 55 AA 55 AA 55 AA 55 AA 55 AA");
}

void tst_VirtualDrive::resync()
{
    QFETCH(QByteArray, garbage);
    Bench b;
    // Garbage and frame arrive in a single receive call.
    const QByteArray answer = b.transfer(garbage + sdoFrame(1, 0x40, 0x2000, 0, 0));
    QCOMPARE(hex(answer), hex(QByteArray::fromHex("00 00 00 05 81 08 4B 00 20 00 01 00 00 00")));
    // Garbage in its own chunk ahead of the frame gives the same.
    b.send(garbage);
    b.run(1);
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x40, 0x2000, 0, 0))), hex(answer));
}

void tst_VirtualDrive::backToBackFrames()
{
    Bench b;
    // Two frames in one receive call get two answers, in request order.
    b.send(sdoFrame(1, 0x40, 0x6041, 0, 0) + sdoFrame(1, 0x40, 0x6081, 0, 0));
    b.run(10);
    QCOMPARE(int(b.out.size()), 2);
    QCOMPARE(hex(b.out[0].bytes), hex(QByteArray::fromHex("00 00 00 05 81 08 4B 41 60 00 37 06 00 00")));
    QCOMPARE(hex(b.out[1].bytes), hex(QByteArray::fromHex("00 00 00 05 81 08 43 81 60 00 32 00 00 00")));
}

void tst_VirtualDrive::stalePartialFrameDropped()
{
    Bench b;
    // Only the first 9 bytes of a write of 999 to 0x6081 arrive.
    b.send(sdoFrame(1, 0x23, 0x6081, 0, 999).left(9));
    // After 100 quiet milliseconds the partial frame is discarded, so the next full frame is
    // parsed from its own start.
    b.run(100);
    // 0x6081 still reads its default 0x32 (50), and only the later read was recorded.
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x40, 0x6081, 0, 0))),
             hex(QByteArray::fromHex("00 00 00 05 81 08 43 81 60 00 32 00 00 00")));
    QCOMPARE(int(b.drive.requests().size()), 1);
}

void tst_VirtualDrive::clientAbortNotAnswered()
{
    Bench b;
    // A client abort (command 0x80) is recorded but never answered.
    QVERIFY(b.transfer(sdoFrame(1, 0x80, 0x6041, 0, 0x05040000)).isEmpty());
    QCOMPARE(int(b.drive.requests().size()), 1);
    QCOMPARE(b.drive.requests()[0].command, uint8_t(0x80));
}

void tst_VirtualDrive::relativeMoves()
{
    Bench b;
    // 60 rpm at 10000 pulses/rev = 10 pulses/ms; 100 rps/s = 1 pulse/ms per ms.
    QVERIFY(b.profile(60, 100, 100));
    QVERIFY(b.relativeMove(10000));
    // Right after the 0x5F write, bit 0x4000 is set and target-reached bit 0x0400 is still clear.
    QCOMPARE(b.drive.statusword() & 0x4400, 0x4000);

    int32_t last = b.drive.position();
    for (int t = 0; t < 500; ++t) {
        b.run(1);
        QVERIFY(b.drive.position() >= last);
        last = b.drive.position();
        QCOMPARE(b.drive.statusword() & 0x4400, 0x4000);
    }
    QCOMPARE(b.read(0x6041), 0x4237u);
    QCOMPARE(b.read(0x606C), 60u);
    // The ramp-up takes 10 ms and loses about 50 pulses against full speed, so 500 ms later the
    // position is near 10 × 500 - 50 = 4950.
    QVERIFY2(last > 4800 && last < 5100, qPrintable(QString::number(last)));
    QCOMPARE(b.read(0x6064), uint32_t(b.drive.position()));

    // Ramps down before the target rather than stopping dead from full speed.
    int took = 0;
    int lastSpeed = 60;
    // lastSpeed holds the velocity of the last millisecond before bit 10 was set.
    while (!(b.drive.statusword() & 0x0400) && took < 2000) {
        lastSpeed = b.drive.velocity();
        b.run(1);
        ++took;
    }
    // About 5000 pulses remain at 10 pulses/ms, plus a short ramp-down, so close to 500 ms. A
    // final speed at or below 20 rpm shows the drive slowed down rather than stopping dead.
    QVERIFY2(took > 450 && took < 530, qPrintable(QString::number(took)));
    QVERIFY2(lastSpeed > 0 && lastSpeed <= 20, qPrintable(QString::number(lastSpeed)));
    QCOMPARE(b.drive.position(), 10000);
    QCOMPARE(b.drive.velocity(), 0);
    QCOMPARE(b.read(0x6041), 0x0637u);
    QCOMPARE(b.read(0x606C), 0u);

    // The way back, as the back-and-forth motion sends it: 0x4F then 0x5F again.
    QVERIFY(b.relativeMove(-10000));
    QVERIFY(b.drive.statusword() & 0x4000);
    b.run(100);
    QVERIFY(b.drive.position() < 10000);
    QCOMPARE(b.read(0x606C), uint32_t(-60));
    QVERIFY(b.runUntilReached(2000) > 0);
    QCOMPARE(b.drive.position(), 0);
}

// What a scope plots beside position and velocity: the demand leads the
// position by a following error that grows with speed, and the torque is
// highest while accelerating, lower at speed, lower still while braking, and
// nothing at rest - the shape of a real move, not a step.
void tst_VirtualDrive::servoSideOfAMove()
{
    Bench b;
    // 60 rpm = 10 pulses/ms reached in 100 ms at 10 rps/s; the move takes about 1.1 s.
    QVERIFY(b.profile(60, 10, 10));
    // Torque is 0 before any move.
    QCOMPARE(b.read(0x6077), 0u);
    QVERIFY(b.relativeMove(10000));
    struct Sample { int32_t demand, position, error; int16_t torque; };
    // All four at the same millisecond (an SDO read takes three).
    auto sample = [&b]() {
        Sample s;
        s.demand = int32_t(b.drive.value(0x6062, 0));
        s.position = int32_t(b.drive.value(0x6064, 0));
        s.error = int32_t(b.drive.value(0x60F4, 0));
        s.torque = int16_t(b.drive.value(0x6077, 0));
        return s;
    };
    // 40 ms is inside the 100 ms ramp-up; 540 ms is at cruising speed.
    b.run(40);
    const Sample accelerating = sample();
    b.run(500);
    const Sample cruising = sample();
    // Runs one millisecond at a time until the speed has fallen to 40 rpm or below.
    while (b.drive.velocity() > 40)  // rpm: well into the braking ramp
        b.run(1);
    const Sample braking = sample();
    QVERIFY(b.runUntilReached(500) > 0);
    const Sample rest = sample();

    for (const Sample &s : {accelerating, cruising, braking})
        QVERIFY(s.error > 0 && s.demand > s.position);
    QVERIFY(accelerating.error < cruising.error && braking.error < cruising.error);
    QVERIFY2(accelerating.torque > cruising.torque && cruising.torque > braking.torque && braking.torque > 0,
             qPrintable(QStringLiteral("%1 %2 %3").arg(accelerating.torque).arg(cruising.torque).arg(braking.torque)));
    QCOMPARE(rest.error, 0);
    QCOMPARE(rest.torque, int16_t(0));
    // After the move, the demand value answered over SDO equals the target.
    QCOMPARE(b.read(0x6062), 10000u);  // answered over SDO like the others
}

void tst_VirtualDrive::absoluteMove()
{
    Bench b;
    // 300 rpm is 50 pulses/ms at 10000 pulses/rev, and 1000 rps/s reaches it within 5 ms.
    QVERIFY(b.profile(300, 1000, 1000));
    QVERIFY(b.write(0x607A, 0, 2500));
    QVERIFY(b.write(0x6060, 0, 1, 1));
    // 0x0F then 0x1F gives bit 0x10 the rising edge that starts the move; without the 0x40 bit the
    // target is taken as absolute.
    QVERIFY(b.controlword(0x000F));
    QVERIFY(b.controlword(0x001F));
    QVERIFY(b.runUntilReached(1000) > 0);
    QCOMPARE(b.drive.position(), 2500);

    // 0x1F again is no new set-point: nothing moves.
    QVERIFY(b.write(0x607A, 0, uint32_t(-3000)));
    // 0x1F following 0x1F gives no rising edge, so the new target is not taken and the statusword
    // stays 0x0637.
    QVERIFY(b.controlword(0x001F));
    b.run(50);
    QCOMPARE(b.drive.position(), 2500);
    QCOMPARE(b.drive.statusword(), uint16_t(0x0637));

    QVERIFY(b.controlword(0x000F));
    QVERIFY(b.controlword(0x001F));
    QVERIFY(b.drive.statusword() & 0x4000);
    QVERIFY(b.runUntilReached(1000) > 0);
    QCOMPARE(b.drive.position(), -3000);
    // -3000 read back over SDO as its 32-bit two's complement, 0xFFFFF448.
    QCOMPARE(b.read(0x6064), 0xFFFFF448u);
}

void tst_VirtualDrive::velocityMode_data()
{
    QTest::addColumn<int>("microstep");
    QTest::addColumn<int>("rpm");
    QTest::addColumn<int>("pulsesPerSecond");
    // Expected pulses per second is rpm / 60 × pulses/rev: 120 rpm at 10000 gives 20000, 60 rpm at
    // 200 gives 200, -30 rpm at 40000 gives -20000, and 600 rpm at 1000 gives 10000.
    QTest::newRow("10000 pulses/rev") << 13 << 120 << 20000;
    QTest::newRow("200 pulses/rev") << 0 << 60 << 200;
    QTest::newRow("40000 pulses/rev, reverse") << 15 << -30 << -20000;
    QTest::newRow("1000 pulses/rev") << 8 << 600 << 10000;
}

void tst_VirtualDrive::velocityMode()
{
    QFETCH(int, microstep);
    QFETCH(int, rpm);
    QFETCH(int, pulsesPerSecond);
    Bench b;
    QVERIFY(b.write(0x2006, 0, uint32_t(microstep), 2));
    // The motion page's sequence for velocity mode.
    QVERIFY(b.controlword(0x0000));
    QVERIFY(b.write(0x60FF, 0, uint32_t(rpm)));
    QVERIFY(b.write(0x6083, 0, 100));
    QVERIFY(b.write(0x6084, 0, 100));
    QVERIFY(b.write(0x6060, 0, 3, 1));
    // Mode 3 and a target velocity alone move nothing; neither do controlwords 0x06 and 0x07.
    b.run(20);
    QCOMPARE(b.drive.position(), 0);
    QVERIFY(b.controlword(0x0006));
    QVERIFY(b.controlword(0x0007));
    QCOMPARE(b.drive.position(), 0);
    QVERIFY(b.controlword(0x000F));
    // At 100 rps/s the slowest row, 600 rpm (10 rps), takes 100 ms to reach speed, well inside 300
    // ms.
    b.run(300);
    QCOMPARE(b.read(0x606C), uint32_t(rpm));
    QCOMPARE(b.drive.statusword(), uint16_t(0x4637));   // running at the commanded speed
    const int32_t before = b.drive.position();
    b.run(1000);
    const int32_t moved = b.drive.position() - before;
    // One second at speed moves pulsesPerSecond, give or take one pulse of rounding.
    QVERIFY2(qAbs(moved - pulsesPerSecond) <= 1, qPrintable(QString::number(moved)));

    // Halt ramps down with 0x6084, it does not stop dead.
    QVERIFY(b.controlword(0x010F));
    // The halt write already spent three milliseconds of braking, so the speed is lower but not
    // zero yet.
    QVERIFY(b.drive.velocity() != 0);
    QVERIFY(qAbs(b.drive.velocity()) < qAbs(rpm));
    b.run(300);
    QCOMPARE(b.drive.velocity(), 0);
    // Halted at standstill, the statusword is 0x0637 without bit 0x4000.
    QCOMPARE(b.drive.statusword(), uint16_t(0x0637));
    // Halt released: velocity mode runs again.
    QVERIFY(b.controlword(0x000F));
    b.run(300);
    QCOMPARE(b.drive.velocity(), rpm);
    // A new target velocity is followed while running.
    QVERIFY(b.write(0x60FF, 0, 0));
    b.run(300);
    QCOMPARE(b.drive.velocity(), 0);
    // With a target of 0 the drive comes to rest and clears bit 0x4000 while still in velocity
    // mode.
    QCOMPARE(b.drive.statusword() & 0x4000, 0);
}

void tst_VirtualDrive::haltRampsDownAndAbandonsMove()
{
    Bench b;
    // Braking at 10 rps/s from 1 rps takes 100 ms at an average of 5 pulses/ms, so about 500
    // pulses.
    QVERIFY(b.profile(60, 100, 10));   // braking from 10 pulses/ms takes 100 ms
    QVERIFY(b.relativeMove(100000));
    b.run(200);
    QVERIFY(b.controlword(0x010F));
    const int32_t haltedAt = b.drive.position();
    // haltedAt is read after the halt write's three milliseconds, so the 400 to 600 window around
    // 500 allows for that.
    QCOMPARE(b.drive.statusword() & 0x4400, 0x4000);
    b.run(50);
    QVERIFY(b.drive.velocity() > 0);
    QVERIFY(b.drive.velocity() < 60);
    QVERIFY(b.runUntilReached(200) > 0);
    QCOMPARE(b.drive.velocity(), 0);
    QCOMPARE(b.drive.statusword(), uint16_t(0x0637));
    const int32_t stoppedAt = b.drive.position();
    QVERIFY2(stoppedAt > haltedAt + 400 && stoppedAt < haltedAt + 600,
             qPrintable(QString("%1 %2").arg(haltedAt).arg(stoppedAt)));
    // Dropping the halt bit does not pick the abandoned move up again.
    QVERIFY(b.controlword(0x000F));
    b.run(100);
    QCOMPARE(b.drive.position(), stoppedAt);
}

void tst_VirtualDrive::releaseStopsAtOnceAndMovesStillWork()
{
    Bench b;
    QVERIFY(b.profile(60, 100, 100));
    QVERIFY(b.relativeMove(100000));
    b.run(100);
    // Writing 0 to 0x200F stops at once: the velocity is 0 straight after the write.
    QVERIFY(b.write(0x200F, 0, 0, 2));
    QCOMPARE(b.drive.velocity(), 0);
    const int32_t releasedAt = b.drive.position();
    b.run(100);
    QCOMPARE(b.drive.position(), releasedAt);
    QCOMPARE(b.read(0x6041), 0x0650u);   // switch on disabled, standing
    QCOMPARE(b.read(0x200F), 0u);

    // Without an enable: the controlword's 0x0F bits are enough to move.
    QVERIFY(b.relativeMove(1000));
    QVERIFY(b.runUntilReached(1000) > 0);
    QCOMPARE(b.drive.position(), releasedAt + 1000);
    QCOMPARE(b.drive.statusword(), uint16_t(0x0637));

    QVERIFY(b.write(0x200F, 0, 0, 2));
    // Writing 1 to 0x200F again brings the statusword back to 0x0637.
    QVERIFY(b.write(0x200F, 0, 1, 2));
    QCOMPARE(b.read(0x6041), 0x0637u);
    QCOMPARE(b.read(0x200F), 1u);
}

void tst_VirtualDrive::homing()
{
    Bench b;
    // The drive is first moved to 3000, so the homing run has somewhere to travel from.
    QVERIFY(b.profile(300, 1000, 1000));
    QVERIFY(b.relativeMove(3000));
    QVERIFY(b.runUntilReached(1000) > 0);

    // The motion page's homing start.
    QVERIFY(b.write(0x6060, 0, 6, 1));
    QVERIFY(b.write(0x6098, 0, 17, 1));
    QVERIFY(b.write(0x607C, 0, 500));
    QVERIFY(b.write(0x609A, 0, 100));
    QVERIFY(b.write(0x6099, 2, 50));
    QVERIFY(b.write(0x6099, 1, 300));
    QVERIFY(b.controlword(0x0006));
    QVERIFY(b.controlword(0x0007));
    QVERIFY(b.controlword(0x000F));
    // Controlwords 0x06, 0x07 and 0x0F alone do not start homing.
    QCOMPARE(b.drive.position(), 3000);
    QVERIFY(b.controlword(0x001F));
    b.run(20);
    QVERIFY(b.drive.position() < 3000);
    // During the run, bit 0x4000 is set while bits 0x8000 and 0x0400 are both clear.
    QCOMPARE(b.drive.statusword() & 0xC400, 0x4000);
    QCOMPARE(b.read(0x6061), 6u);

    QVERIFY(b.runUntilReached(1000) > 0);
    // When homing is done, the statusword gains bit 0x8000 on top of 0x0637.
    QCOMPARE(b.read(0x6041), 0x8637u);
    // The position becomes the value written to 0x607C.
    QCOMPARE(b.drive.position(), 500);   // the switch reads the home offset

    // Homing again from the switch: done at once, same place.
    QVERIFY(b.controlword(0x000F));
    QVERIFY(b.controlword(0x001F));
    QVERIFY(b.runUntilReached(50) > 0);
    QCOMPARE(b.drive.statusword(), uint16_t(0x8637));
    QCOMPARE(b.drive.position(), 500);

    // A halted homing run is not done.
    QVERIFY(b.write(0x6060, 0, 1, 1));
    QVERIFY(b.relativeMove(5000));
    QVERIFY(b.runUntilReached(1000) > 0);
    QVERIFY(b.write(0x6060, 0, 6, 1));
    QVERIFY(b.controlword(0x000F));
    QVERIFY(b.controlword(0x001F));
    b.run(30);
    // A halt 30 ms into the homing run stops it short of the switch, so bit 0x8000 stays clear and
    // the position stays above 500.
    QVERIFY(b.controlword(0x010F));
    QVERIFY(b.runUntilReached(500) > 0);
    QCOMPARE(b.drive.statusword() & 0x8000, 0);
    QVERIFY(b.drive.position() > 500);
}

void tst_VirtualDrive::alarm_data()
{
    QTest::addColumn<QByteArray>("clear");
    // Two ways to clear an alarm: 1 written to 0x2011, or the fault-reset bit 0x80 in the
    // controlword.
    QTest::newRow("0x2011 = 1") << sdoFrame(1, 0x2B, 0x2011, 0, 1);
    QTest::newRow("controlword fault reset") << sdoFrame(1, 0x2B, 0x6040, 0, 0x0080);
}

void tst_VirtualDrive::alarm()
{
    QFETCH(QByteArray, clear);
    Bench b;
    QVERIFY(b.profile(60, 100, 100));
    QVERIFY(b.relativeMove(100000));
    b.run(100);
    // Setting a fault code stops the motor in the same call, with no ramp.
    b.drive.setFaultCode(0x7500);
    QCOMPARE(b.drive.velocity(), 0);
    QCOMPARE(b.read(0x603F), 0x7500u);
    QCOMPARE(b.read(0x6041), 0x0618u);

    // No motion while the alarm stands.
    const int32_t stoppedAt = b.drive.position();
    // While the alarm stands, both the enable write and a move are acknowledged but nothing moves.
    QVERIFY(b.write(0x200F, 0, 1, 2));
    QVERIFY(b.relativeMove(1000));
    b.run(200);
    QCOMPARE(b.drive.position(), stoppedAt);
    QCOMPARE(b.drive.statusword(), uint16_t(0x0618));

    QCOMPARE(uint8_t(b.transfer(clear)[6]), uint8_t(0x60));
    QCOMPARE(b.read(0x603F), 0u);
    // After clearing, the statusword reads 0x0650, and a move works from where the alarm stopped
    // the drive.
    QCOMPARE(b.read(0x6041), 0x0650u);
    QVERIFY(b.relativeMove(1000));
    QVERIFY(b.runUntilReached(1000) > 0);
    QCOMPARE(b.drive.position(), stoppedAt + 1000);
}

void tst_VirtualDrive::storeAndRestore()
{
    Bench b;
    QVERIFY(b.write(0x2005, 0, 20, 2));
    QVERIFY(b.write(0x6081, 0, 400));
    // Writing 2 to 0x2010 copies the current parameters into the stored set.
    QVERIFY(b.write(0x2010, 0, 2, 2));   // store
    // The later writes are not stored: after the power cycle 0x2005 is back to 20 and 0x6060 to 1.
    QVERIFY(b.write(0x2005, 0, 25, 2));
    QVERIFY(b.write(0x6060, 0, 3, 1));
    b.drive.powerCycle();
    QCOMPARE(b.read(0x2005), 20u);
    QCOMPARE(b.read(0x6081), 400u);
    QCOMPARE(b.read(0x6060), 1u);         // operating state is not a parameter

    // Writing 1 to 0x2010 resets both RAM and the stored copy, so 22 is lost at the next power
    // cycle and 15 comes back.
    QVERIFY(b.write(0x2010, 0, 1, 2));   // factory defaults, in RAM and in the stored copy
    QCOMPARE(b.read(0x2005), 15u);
    QCOMPARE(b.read(0x6081), 50u);
    QVERIFY(b.write(0x2005, 0, 22, 2));
    b.drive.powerCycle();
    QCOMPARE(b.read(0x2005), 15u);

    // 0x200C = 0: every parameter write is stored on its own.
    QVERIFY(b.write(0x200C, 0, 0, 2));
    QVERIFY(b.write(0x2006, 0, 5, 2));
    b.drive.powerCycle();
    QCOMPARE(b.read(0x2006), 5u);
}

void tst_VirtualDrive::newNodeAfterPowerCycle()
{
    Bench b;
    QVERIFY(b.write(0x2008, 0, 9, 2));
    // 0x2008 sets the next node; 0x2000 still reads 1 until a power-up.
    QCOMPARE(b.read(0x2000), 1u);         // takes effect at the next power-up only
    QVERIFY(b.write(0x2010, 0, 2, 2));
    b.drive.powerCycle();
    // After the stored power cycle, node 1 gets no answer and node 9 is answered from 0x589.
    QVERIFY(b.transfer(sdoFrame(1, 0x40, 0x2000, 0, 0)).isEmpty());
    QCOMPARE(hex(b.transfer(sdoFrame(9, 0x40, 0x2000, 0, 0))),
             hex(QByteArray::fromHex("00 00 00 05 89 08 4B 00 20 00 09 00 00 00")));
}

void tst_VirtualDrive::terminals()
{
    Bench b;
    // Inputs 0x0005 show in 0x2003 and, shifted left by 16, in 0x60FD as 0x00050000.
    b.drive.setInputs(0x0005);
    b.drive.setOutputs(0x0002);
    QCOMPARE(b.read(0x2003), 0x0005u);
    QCOMPARE(b.read(0x60FD), 0x00050000u);
    QCOMPARE(b.read(0x2004), 0x0002u);
    // Outputs read 2 in 0x2004, and a write there is aborted with 0x80 and leaves the value as it
    // was.
    QCOMPARE(uint8_t(b.transfer(sdoFrame(1, 0x2B, 0x2004, 0, 3))[6]), uint8_t(0x80));
    QCOMPARE(b.read(0x2004), 0x0002u);
}

void tst_VirtualDrive::silenceStillExecutes()
{
    Bench b;
    // In silent mode writes still take effect and every request is recorded; only the answers are
    // withheld.
    b.drive.faults().silent = true;
    QVERIFY(b.transfer(sdoFrame(1, 0x2B, 0x2005, 0, 20)).isEmpty());
    QVERIFY(b.transfer(sdoFrame(1, 0x40, 0x2005, 0, 0)).isEmpty());
    b.run(100);
    QVERIFY(b.out.empty());
    QCOMPARE(b.drive.value(0x2005, 0), 20u);
    QCOMPARE(int(b.drive.requests().size()), 2);
    b.drive.faults().silent = false;
    QCOMPARE(b.read(0x2005), 20u);
}

void tst_VirtualDrive::silentObjects()
{
    Bench b;
    // Each key is the index shifted left by 8 plus the subindex, so 0x609902 means 0x6099 subindex
    // 2.
    b.drive.faults().silentObjects = {0x604100, 0x609902};
    QVERIFY(b.transfer(sdoFrame(1, 0x40, 0x6041, 0, 0)).isEmpty());
    QVERIFY(b.transfer(sdoFrame(1, 0x23, 0x6099, 2, 77)).isEmpty());
    QCOMPARE(b.drive.value(0x6099, 2), 77u);
    // Only the listed objects go quiet: 0x6099:1 and 0x6064 still answer.
    QCOMPARE(b.read(0x6099, 1), 150u);
    QCOMPARE(b.read(0x6064), 0u);
}

void tst_VirtualDrive::dropEveryNth()
{
    Bench b;
    // Every third request goes unanswered: the subindexes 1 to 7 give AA-AA-A.
    b.drive.faults().dropEveryNth = 3;
    QString answered;
    for (uint8_t sub = 1; sub <= 7; ++sub)
        answered += b.transfer(sdoFrame(1, 0x40, 0x2030, sub, 0)).isEmpty() ? '-' : 'A';
    QCOMPARE(answered, QString("AA-AA-A"));
    // The count starts again with a cleared history.
    b.drive.clearRequests();
    answered.clear();
    for (int i = 0; i < 3; ++i)
        answered += b.transfer(sdoFrame(1, 0x40, 0x6041, 0, 0)).isEmpty() ? '-' : 'A';
    QCOMPARE(answered, QString("AA-"));
}

void tst_VirtualDrive::abortObjects()
{
    Bench b;
    // 0x607A00 is 0x607A subindex 0; both writes and reads of it are aborted with the same code,
    // and the write leaves the value at 0.
    b.drive.faults().abortObjects = {0x607A00};
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x23, 0x607A, 0, 1234))),
             hex(QByteArray::fromHex("00 00 00 05 81 08 80 7A 60 00 00 00 00 08")));
    QCOMPARE(b.drive.value(0x607A, 0), 0u);   // refused, not written
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x40, 0x607A, 0, 0))),
             hex(QByteArray::fromHex("00 00 00 05 81 08 80 7A 60 00 00 00 00 08")));
    QCOMPARE(b.read(0x6041), 0x0637u);
}

void tst_VirtualDrive::answerFromNode()
{
    Bench b;
    // Answers go out from 0x585 while the drive stays node 1.
    b.drive.faults().answerFromNode = 5;
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x40, 0x6041, 0, 0))),
             hex(QByteArray::fromHex("00 00 00 05 85 08 4B 41 60 00 37 06 00 00")));
    // Requests are still only taken for the drive's own node.
    QVERIFY(b.transfer(sdoFrame(5, 0x40, 0x6041, 0, 0)).isEmpty());
}

void tst_VirtualDrive::chunks_data()
{
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QList<int>>("sizes");
    // ms after the request; the first piece comes after the 2 ms answer time, and each later one
    // gapMs after the one before.
    QTest::addColumn<QList<int>>("offsets");   // ms after the request
    // 14 bytes in 5-byte chunks split 5, 5, 4 and go out at 2, 5 and 8 ms; with no gap, all 14
    // single bytes go out at 2 ms.
    QTest::newRow("5 bytes, 3 ms") << 5 << 3 << QList<int>{5, 5, 4} << QList<int>{2, 5, 8};
    QTest::newRow("4 bytes, 1 ms") << 4 << 1 << QList<int>{4, 4, 4, 2} << QList<int>{2, 3, 4, 5};
    QTest::newRow("7 bytes, 30 ms") << 7 << 30 << QList<int>{7, 7} << QList<int>{2, 32};
    QTest::newRow("whole frame") << 14 << 10 << QList<int>{14} << QList<int>{2};
    QTest::newRow("bytes, no gap") << 1 << 0 << QVector<int>(14, 1).toList()
                                   << QVector<int>(14, 2).toList();
}

void tst_VirtualDrive::chunks()
{
    QFETCH(int, chunkSize);
    QFETCH(int, gapMs);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, offsets);
    Bench b;
    b.drive.faults().chunkSize = unsigned(chunkSize);
    b.drive.faults().chunkGapMs = unsigned(gapMs);
    // Seven idle milliseconds so the offsets are measured from a nonzero time.
    b.run(7);
    const uint32_t sentAt = b.now;
    b.send(sdoFrame(1, 0x40, 0x6041, 0, 0));
    b.run(100);
    QList<int> gotSizes;
    QList<int> gotOffsets;
    for (const Piece &p : b.out) {
        gotSizes << p.bytes.size();
        gotOffsets << int(p.atMs - sentAt);
    }
    QCOMPARE(gotSizes, sizes);
    QCOMPARE(gotOffsets, offsets);
    // The pieces joined must still give exactly the one whole answer.
    QCOMPARE(hex(b.take()), hex(QByteArray::fromHex("00 00 00 05 81 08 4B 41 60 00 37 06 00 00")));
}

void tst_VirtualDrive::delay_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("immediate") << 0;
    QTest::newRow("10 ms") << 10;
    // 45 ms lies beyond a client's 40 ms wait; the delay replaces the default 2 ms answer time, so
    // 0 means an answer within the send itself.
    QTest::newRow("beyond the tool's 40 ms") << 45;
}

void tst_VirtualDrive::delay()
{
    QFETCH(int, delayMs);
    Bench b;
    b.drive.faults().delayMs = unsigned(delayMs);
    b.run(3);
    const uint32_t sentAt = b.now;
    b.send(sdoFrame(1, 0x40, 0x6041, 0, 0));
    b.run(100);
    QCOMPARE(int(b.out.size()), 1);
    QCOMPARE(int(b.out[0].atMs - sentAt), delayMs);
}

void tst_VirtualDrive::garbage()
{
    Bench b;
    b.drive.faults().garbageBefore = {0xFF, 0xEE};
    b.drive.faults().garbageAfter = {0xDD};
    const QByteArray frame = QByteArray::fromHex("00 00 00 05 81 08 4B 41 60 00 37 06 00 00");
    b.send(sdoFrame(1, 0x40, 0x6041, 0, 0));
    b.run(10);
    QCOMPARE(int(b.out.size()), 1);
    // The garbage bytes go straight before and after the answer, all in one piece.
    QCOMPARE(hex(b.out[0].bytes), hex(QByteArray::fromHex("FF EE") + frame + QByteArray::fromHex("DD")));

    // Split answers carry the garbage in their first and last piece.
    b.out.clear();
    // The 17 bytes of garbage and frame split 8, 8, 1, so chunking applies to the whole wrapped
    // stream.
    b.drive.faults().chunkSize = 8;
    b.drive.faults().chunkGapMs = 2;
    b.send(sdoFrame(1, 0x40, 0x6041, 0, 0));
    b.run(20);
    QCOMPARE(int(b.out.size()), 3);
    QCOMPARE(hex(b.out[0].bytes.left(2)), QString("FF EE"));
    QCOMPARE(hex(b.out[2].bytes.right(1)), QString("DD"));
    QCOMPARE(hex(b.take()), hex(QByteArray::fromHex("FF EE") + frame + QByteArray::fromHex("DD")));
}

void tst_VirtualDrive::answersDoNotInterleave()
{
    Bench b;
    b.drive.faults().chunkSize = 7;
    b.drive.faults().chunkGapMs = 5;
    // Both requests arrive at time 0, one after the other.
    b.send(sdoFrame(1, 0x40, 0x6041, 0, 0) + sdoFrame(1, 0x40, 0x2000, 0, 0));
    b.run(50);
    QList<int> offsets;
    for (const Piece &p : b.out)
        offsets << int(p.atMs);
    // Each 14-byte answer is two 7-byte chunks, and the second answer's chunks wait behind the
    // first's: 2, 7, then 12, 17.
    QCOMPARE(offsets, (QList<int>{2, 7, 12, 17}));
    QCOMPARE(hex(b.take()),
             hex(QByteArray::fromHex("00 00 00 05 81 08 4B 41 60 00 37 06 00 00"
                                     "00 00 00 05 81 08 4B 00 20 00 01 00 00 00")));
}

void tst_VirtualDrive::trace()
{
    Bench b;
    QStringList lines;
    // Gets Q for each frame taken in and A for each answer, with the time in ms.
    b.drive.onTrace = [&lines](char dir, const uint8_t *data, std::size_t count, uint32_t atMs) {
        lines << QString("%1 %2 %3").arg(atMs).arg(dir).arg(
                     hex(QByteArray(reinterpret_cast<const char *>(data), int(count))));
    };
    b.drive.faults().garbageBefore = {0xAA};
    b.drive.faults().chunkSize = 5;
    b.drive.faults().chunkGapMs = 1;
    b.run(4);
    b.send(sdoFrame(2, 0x40, 0x6041, 0, 0));   // another node's request is traced, not answered
    b.send(sdoFrame(1, 0x40, 0x6041, 0, 0));
    b.run(20);
    // The request to node 2 is traced too. The answer is traced once, at 4 + 2 = 6 ms, without the
    // garbage byte and unsplit.
    QCOMPARE(lines, (QStringList{"4 Q 00 00 00 06 02 08 40 41 60 00 00 00 00 00",
                                 "4 Q 00 00 00 06 01 08 40 41 60 00 00 00 00 00",
                                 "6 A 00 00 00 05 81 08 4B 41 60 00 37 06 00 00"}));
    // Meanwhile the 15 bytes on the wire go out as three 5-byte chunks.
    QCOMPARE(int(b.out.size()), 3);
}

namespace {
// COB-ID 0 with length 2, then the command and the node; node 0 addresses every node, as the
// reset-communication row uses.
QByteArray nmtFrame(uint8_t command, uint8_t node)
{
    return QByteArray::fromHex("000000000002") + QByteArray(1, char(command)) + QByteArray(1, char(node));
}
// Joins the frames with a separator so counts and boundaries show up in a comparison.
QString allHex(const std::vector<Piece> &pieces)
{
    QStringList frames;
    for (const Piece &p : pieces)
        frames << hex(p.bytes);
    return frames.join(QStringLiteral(" | "));
}
} // namespace

// NMT commands to node 3 (or to all), then a read of the statusword: the
// state a heartbeat would report, whether SDO is answered, and the boot-up a reset sends.
void tst_VirtualDrive::nmtCommands_data()
{
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("unasked");
    QTest::newRow("as found") << QByteArray() << int(sim::NmtPreOperational) << true << QString();
    QTest::newRow("stop: no SDO") << nmtFrame(0x02, 3) << int(sim::NmtStopped) << false << QString();
    // A stop addressed to node 4 leaves node 3 pre-operational.
    QTest::newRow("stop another node") << nmtFrame(0x02, 4) << int(sim::NmtPreOperational) << true << QString();
    QTest::newRow("stop, then pre-operational") << nmtFrame(0x02, 3) + nmtFrame(0x80, 3)
                                                << int(sim::NmtPreOperational) << true << QString();
    // Resetting communication of all nodes brings node 3 back to pre-operational and sends its
    // boot-up from 0x703.
    QTest::newRow("stop, then reset communication of all")
        << nmtFrame(0x02, 3) + nmtFrame(0x82, 0) << int(sim::NmtPreOperational) << true
        << QStringLiteral("00 00 00 07 03 01 00");
    // An unknown command and an NMT frame of length 3 are both ignored.
    QTest::newRow("unknown command") << nmtFrame(0x03, 3) << int(sim::NmtPreOperational) << true << QString();
    QTest::newRow("NMT frame of 3 bytes") << QByteArray::fromHex("000000000003 020300")
                                          << int(sim::NmtPreOperational) << true << QString();
}

void tst_VirtualDrive::nmtCommands()
{
    QFETCH(QByteArray, commands);
    QFETCH(int, state);
    QFETCH(bool, answered);
    QFETCH(QString, unasked);
    Bench b(3);
    b.node = 3;
    // An empty list is not sent, so the "as found" row checks the state the drive starts with.
    if (!commands.isEmpty())
        b.send(commands);
    b.run(5);
    QCOMPARE(int(b.drive.nmtState()), state);
    QCOMPARE(allHex(b.unasked), unasked);
    // A stopped node does not answer, which read reports as 0xDEADBEEF.
    QCOMPARE(b.read(0x6041) != 0xDEADBEEF, answered);
}

void tst_VirtualDrive::heartbeatProducer()
{
    Bench b;
    b.run(1000);
    // With 0x1017 at 0, a whole second passes without a heartbeat.
    QVERIFY(b.out.empty());  // 0x1017 = 0: none
    // Taken before the write, whose request is received at this very millisecond, so beats fall at
    // setAt + 100 and setAt + 200 within the 250 ms run.
    const uint32_t setAt = b.now;   // the rhythm starts with the write
    QVERIFY(b.write(0x1017, 0, 100, 2));
    // Drops the acknowledgement, so out holds heartbeats only.
    b.out.clear();
    b.send(nmtFrame(0x02, 1));      // a stopped node still beats, and says so
    b.run(250);
    QCOMPARE(int(b.out.size()), 2);
    QCOMPARE(b.out[0].atMs, setAt + 100);
    QCOMPARE(b.out[1].atMs, setAt + 200);
    // The stopped state byte 04 is nonzero, so Bench keeps the beat in out rather than in unasked.
    QCOMPARE(hex(b.out[1].bytes), QStringLiteral("00 00 00 07 01 01 04"));
}

// A fault code set, then cleared by 0x2011 = 1: the two emergencies with the
// error register's class bit and the statusword at the time.
void tst_VirtualDrive::emergencies_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("raised");
    // Each frame comes from 0x081 and carries the code little-endian in bytes 6 to 7, the error
    // register in byte 8 and the statusword 0x0618 in bytes 9 to 10.
    QTest::newRow("2310 over-current: generic + current")
        << 0x2310 << QStringLiteral("00 00 00 00 81 08 10 23 03 18 06 00 00 00");
    QTest::newRow("8130 heartbeat: communication")
        << 0x8130 << QStringLiteral("00 00 00 00 81 08 30 81 11 18 06 00 00 00");
    QTest::newRow("8611 following error: device profile")
        << 0x8611 << QStringLiteral("00 00 00 00 81 08 11 86 21 18 06 00 00 00");
    QTest::newRow("FF01 manufacturer") << 0xFF01 << QStringLiteral("00 00 00 00 81 08 01 FF 81 18 06 00 00 00");
}

void tst_VirtualDrive::emergencies()
{
    QFETCH(int, code);
    QFETCH(QString, raised);
    Bench b;
    b.drive.setFaultCode(uint16_t(code));
    b.run(1);
    QCOMPARE(allHex(b.unasked), raised);
    // 0x1001 must read the error register byte, byte 8 of the raised frame.
    QCOMPARE(b.read(0x1001), uint32_t(uint8_t(QByteArray::fromHex(raised.toLatin1()).at(8))));
    b.unasked.clear();
    QVERIFY(b.write(0x2011, 0, 1, 2));
    // Clearing sends code 0000, a zero register, and the statusword of the cleared state, 0x0650.
    QCOMPARE(allHex(b.unasked), QStringLiteral("00 00 00 00 81 08 00 00 00 50 06 00 00 00"));
    QCOMPARE(b.read(0x1001), 0u);
    // Stopped, the node sends no emergency.
    b.send(nmtFrame(0x02, 1));
    b.unasked.clear();
    // Sent only after the stop command, so the fault raised here must produce no emergency.
    b.drive.setFaultCode(uint16_t(code));
    b.run(10);
    QVERIFY(b.unasked.empty());
}

void tst_VirtualDrive::errorHistory()
{
    Bench b;
    // The code repeated as the third entry adds nothing, so two entries remain.
    for (uint16_t code : {0x2310, 0x3210, 0x3210}) {
        b.drive.setFaultCode(code);   // the same code again is no new entry
        b.run(1);
    }
    b.drive.powerCycle();             // a restart keeps the history
    QCOMPARE(b.read(0x1003, 0), 2u);
    QCOMPARE(b.read(0x1003, 1), 0x3210u);   // newest first
    // Only 0 may be written.
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x2F, 0x1003, 0, 1))),
             QStringLiteral("00 00 00 05 81 08 80 03 10 00 30 00 09 06"));
    // Ten more codes overflow the history, which keeps 8 entries, newest first: 0x500A in subindex
    // 1 down to 0x5003 in subindex 8.
    for (int i = 1; i <= 10; ++i) {
        b.drive.setFaultCode(uint16_t(0x5000 + i));
        b.run(1);
    }
    QCOMPARE(b.read(0x1003, 0), 8u);
    QCOMPARE(b.read(0x1003, 8), 0x5003u);
}

// The initiate answer, then segment requests with the toggle alternating
// until the answer flagged last; up to four bytes come expedited.
void tst_VirtualDrive::segmentedUpload_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("answers");
    // Answers are shown from the command byte on. Segments carry 7 bytes each and alternate the
    // toggle bit 0x10, so 15 bytes go out as 7, 7 and 1.
    QTest::newRow("3 bytes: expedited") << QStringLiteral("abc") << QStringList{"47 08 10 00 61 62 63 00"};
    QTest::newRow("empty") << QString() << QStringList{"41 08 10 00 00 00 00 00", "0F 00 00 00 00 00 00 00"};
    QTest::newRow("8 bytes: toggle 1 in the second")
        << QStringLiteral("ABCDEFGH")
        << QStringList{"41 08 10 00 08 00 00 00", "00 41 42 43 44 45 46 47", "1D 48 00 00 00 00 00 00"};
    QTest::newRow("15 bytes")
        << QStringLiteral("0123456789ABCDE")
        << QStringList{"41 08 10 00 0F 00 00 00", "00 30 31 32 33 34 35 36", "10 37 38 39 41 42 43 44",
                       "0D 45 00 00 00 00 00 00"};
}

void tst_VirtualDrive::segmentedUpload()
{
    QFETCH(QString, text);
    QFETCH(QStringList, answers);
    Bench b;
    QVERIFY(b.drive.setText(0x1008, text.toStdString()));
    QStringList got;
    got << hex(b.transfer(sdoFrame(1, 0x40, 0x1008, 0, 0)).mid(6));
    // Segment requests alternate 0x60 and 0x70, toggle 0 then 1, with index and value left at
    // zero.
    for (int i = 1; i < answers.size(); ++i)
        got << hex(b.transfer(sdoFrame(1, (i % 2) ? 0x60 : 0x70, 0, 0, 0)).mid(6));
    QCOMPARE(got, answers);
}

void tst_VirtualDrive::segmentedUploadFaults()
{
    Bench b;
    // The text of 0x1009 before any setText call is "HW 1.2".
    QCOMPARE(b.drive.text(0x1009), std::string("HW 1.2"));
    b.drive.setText(0x100A, "0123456789ABCDEFGHIJ");
    const QByteArray initiate = sdoFrame(1, 0x40, 0x100A, 0, 0);
    // The initiate answer announces 0x14 = 20 bytes, which split into segments of 7, 7 and 6.
    QCOMPARE(hex(b.transfer(initiate).mid(6)), QStringLiteral("41 0A 10 00 14 00 00 00"));
    // The first segment must have toggle 0: the transfer is aborted, naming its object.
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x70, 0, 0, 0)).mid(6)), QStringLiteral("80 0A 10 00 00 00 03 05"));
    // With no upload running a segment request is an unknown command.
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x60, 0, 0, 0)).mid(6)), QStringLiteral("80 00 00 00 01 00 04 05"));

    QCOMPARE(hex(b.transfer(initiate).mid(6)), QStringLiteral("41 0A 10 00 14 00 00 00"));
    const QString first = hex(b.transfer(sdoFrame(1, 0x60, 0, 0, 0)).mid(6));
    QCOMPARE(first, QStringLiteral("00 30 31 32 33 34 35 36"));
    // A request repeated (its answer was lost) gets the same answer again.
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x60, 0, 0, 0)).mid(6)), first);
    // The toggle flips for each new segment, and the last segment marks itself as the end.
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x70, 0, 0, 0)).mid(6)), QStringLiteral("10 37 38 39 41 42 43 44"));
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x60, 0, 0, 0)).mid(6)), QStringLiteral("03 45 46 47 48 49 4A 00"));

    // Strings are read-only and have no subindex 1.
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x2F, 0x1008, 0, 0x41)).mid(6)), QStringLiteral("80 08 10 00 02 00 01 06"));
    // A write to the string gets the read-only abort, and subindex 1 does not exist.
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x40, 0x1008, 1, 0)).mid(6)), QStringLiteral("80 08 10 01 11 00 09 06"));
    // A client abort ends the upload: the next segment request finds none.
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x40, 0x1008, 0, 0)).mid(6)), QStringLiteral("41 08 10 00 1C 00 00 00"));
    // The client abort is not answered but ends the upload started just before.
    QVERIFY(b.transfer(sdoFrame(1, 0x80, 0x1008, 0, 0x05040000)).isEmpty());
    QCOMPARE(hex(b.transfer(sdoFrame(1, 0x60, 0, 0, 0)).mid(6)), QStringLiteral("80 00 00 00 01 00 04 05"));
}

QTEST_APPLESS_MAIN(tst_VirtualDrive)
#include "tst_virtualdrive.moc"
