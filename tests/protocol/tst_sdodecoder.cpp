// What the data window says a frame means: requests and answers by command
// byte and width, signed objects, abort codes, frames that are not SDO, and
// how a received byte stream is cut into frames.

#include "protocol/sdodecoder.h"

#include <QtTest>

using SdoDecoder::Meaning;

namespace {
// A 14-byte SDO frame from its COB-ID and eight data bytes given in hex.
QByteArray sdo(uint16_t cobId, const char *dataHex)
{
    // The frame is three zero bytes, then the COB-ID high and low bytes, then the length 8;
    // dataHex must give eight bytes to fill the 14.
    QByteArray frame = QByteArray::fromHex("000000");
    frame.append(char(cobId >> 8));
    frame.append(char(cobId & 0xFF));
    frame.append(char(8));
    frame.append(QByteArray::fromHex(dataHex));
    return frame;
}
} // namespace

class SdoDecoderTest : public QObject {
    Q_OBJECT

private slots:
    void sdoFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("text");
        // Requests from the tool (0x600 + node).
        QTest::newRow("upload request") << sdo(0x601, "4041600000000000") << "read 6041:00";
        QTest::newRow("upload request, subindex 0c") << sdo(0x605, "4030200C00000000") << "read 2030:0C";
        QTest::newRow("write 1 byte") << sdo(0x601, "2F60600006000000") << "write 6060:00 = 0x06 (6)";
        QTest::newRow("write 2 bytes") << sdo(0x601, "2B4060000F000000") << "write 6040:00 = 0x000F (15)";
        // 0x27 is a write with one unused byte; 01 02 03 read little-endian gives 0x030201.
        QTest::newRow("write 3 bytes") << sdo(0x601, "2700220101020300") << "write 2200:01 = 0x030201 (197121)";
        QTest::newRow("write 4 bytes") << sdo(0x601, "2383600000F40100") << "write 6083:00 = 0x0001F400 (128000)";
        // 0x22 gives no size, so all four data bytes are taken.
        QTest::newRow("write, size not given") << sdo(0x601, "2283600078563412")
                                               << "write 6083:00 = 0x12345678 (305419896)";
        // 0x2F uses only the first byte, and 0x6060 prints signed, so 0xFF shows as -1.
        QTest::newRow("write, unused bytes ignored") << sdo(0x601, "2F606000FFAABBCC") << "write 6060:00 = 0xFF (-1)";
        QTest::newRow("signed 32-bit target position") << sdo(0x601, "237A600018FCFFFF")
                                                       << "write 607A:00 = 0xFFFFFC18 (-1000)";
        QTest::newRow("signed 16-bit target torque") << sdo(0x601, "2B7160000080FFFF")
                                                     << "write 6071:00 = 0x8000 (-32768)";
        QTest::newRow("limit subindex 1 signed") << sdo(0x601, "237D6001FFFFFFFF") << "write 607D:01 = 0xFFFFFFFF (-1)";
        // The same byte 0xFF prints as 255 on 0x607D subindex 0 but as -1 on subindex 1, so
        // signedness is chosen per object and subindex.
        QTest::newRow("limit count subindex 0 unsigned") << sdo(0x601, "2F7D6000FF000000")
                                                         << "write 607D:00 = 0xFF (255)";
        // The pattern that is -1000 on 0x607A prints as unsigned on the manufacturer object
        // 0x2030.
        QTest::newRow("manufacturer object unsigned") << sdo(0x601, "2330200118FCFFFF")
                                                      << "write 2030:01 = 0xFFFFFC18 (4294966296)";
        // 0x21 starts a segmented download of 0x1000:20 with the size 0x10 = 16 bytes.
        QTest::newRow("segmented download") << sdo(0x601, "2100102010000000") << "write 1000:20 segmented, 16 bytes";
        // The tool's abort code bytes 00 00 04 05 read little-endian give 0x05040000.
        QTest::newRow("abort from the tool") << sdo(0x601, "8041600000000405") << "abort 6041:00 0x05040000 SDO protocol timed out";
        // 0x60 is no request command on the tool's channel, so only its command byte is shown.
        QTest::newRow("unknown request command") << sdo(0x601, "6000000000000000") << "SDO command 0x60";
        // Answers of the drive (0x580 + node).
        QTest::newRow("1-byte answer") << sdo(0x581, "4F61600003000000") << "6061:00 = 0x03 (3)";
        QTest::newRow("1-byte signed answer") << sdo(0x581, "4F616000FE000000") << "6061:00 = 0xFE (-2)";
        QTest::newRow("2-byte answer") << sdo(0x581, "4B41600037060000") << "6041:00 = 0x0637 (1591)";
        QTest::newRow("3-byte answer") << sdo(0x581, "4700220101020300") << "2200:01 = 0x030201 (197121)";
        QTest::newRow("4-byte answer") << sdo(0x581, "43FD600000000300") << "60FD:00 = 0x00030000 (196608)";
        QTest::newRow("4-byte signed answer") << sdo(0x581, "4364600078ECFFFF") << "6064:00 = 0xFFFFEC78 (-5000)";
        QTest::newRow("answer, size not given") << sdo(0x581, "4283600064000000") << "6083:00 = 0x00000064 (100)";
        QTest::newRow("download acknowledge") << sdo(0x581, "6040600000000000") << "6040:00 written";
        // 0x41 announces a segmented upload of 0x20 = 32 bytes.
        QTest::newRow("segmented upload") << sdo(0x581, "4108100020000000") << "1008:00 segmented, 32 bytes";
        QTest::newRow("abort, read-only") << sdo(0x581, "8040600002000106")
                                          << "abort 6040:00 0x06010002 attempt to write a read only object";
        QTest::newRow("abort, no object") << sdo(0x581, "8000510000000206")
                                          << "abort 5100:00 0x06020000 object does not exist in the object dictionary";
        QTest::newRow("abort, unknown code") << sdo(0x581, "8041600078563412") << "abort 6041:00 0x12345678 unknown abort code";
        // Top of the node range.
        QTest::newRow("node 127 answer") << sdo(0x5FF, "6040600000000000") << "6040:00 written";
    }
    void sdoFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, text);
        QCOMPARE(SdoDecoder::decodeFrame(frame).text, text);
    }

    void otherFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("text");
        QTest::newRow("heartbeat") << QByteArray::fromHex("00000007010105") << "COB-ID 0x701 05";
        // A frame with no data bytes prints only its COB-ID.
        QTest::newRow("sync, no data") << QByteArray::fromHex("000000008000") << "COB-ID 0x080";
        // Only a frame with 8 data bytes is taken as SDO; four bytes on 0x581 print raw.
        QTest::newRow("SDO COB-ID, 4 bytes") << QByteArray::fromHex("000000058104 4B416000")
                                             << "COB-ID 0x581 4B 41 60 00";
        QTest::newRow("node 0 is no SDO channel") << sdo(0x600, "4041600000000000")
                                                  << "COB-ID 0x600 40 41 60 00 00 00 00 00";
        // Only the first header byte has to be zero (see notOneWholeFrame); bytes 1 and 2 are not
        // used, and the COB-ID comes from bytes 3 and 4.
        QTest::newRow("upper header bytes ignored") << QByteArray::fromHex("00ABCD07010105") << "COB-ID 0x701 05";
    }
    void otherFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, text);
        const Meaning m = SdoDecoder::decodeFrame(frame);
        QCOMPARE(m.kind, Meaning::Kind::Other);
        QCOMPARE(m.text, text);
    }

    // Emergencies in words: the code by class, group and the drive codes, the
    // error register's bits, the manufacturer bytes; a frame of another
    // length on the COB-ID is no emergency and stays raw.
    void emergencies_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const int emcy = int(Meaning::Kind::Emergency);
        // Emergencies arrive on 0x080 + node, with the code in the first two bytes little-endian,
        // then the error register, then five manufacturer bytes.
        auto row = [emcy](const char *name, uint16_t cob, const char *data, const char *text) {
            QTest::newRow(name) << sdo(cob, data) << emcy << QString::fromLatin1(text);
        };
        row("error reset", 0x081, "0000000000000000",
            "emergency node 1: 0x0000 error reset or no error, register 0x00 (none), manufacturer 00 00 00 00 00");
        row("generic", 0x085, "0010010000000000",
            "emergency node 5: 0x1000 generic error, register 0x01 (generic), manufacturer 00 00 00 00 00");
        // Register 0x03 sets bits 0 and 1, so both "generic" and "current" are listed.
        row("402 continuous over-current", 0x081, "1023031806AABBCC",
            "emergency node 1: 0x2310 continuous over-current, register 0x03 (generic, current), manufacturer 18 06 AA BB CC");
        // 0x2599 has no named entry, so only its class, current, is given.
        row("current class only", 0x081, "9925030000000000",
            "emergency node 1: 0x2599 current, register 0x03 (generic, current), manufacturer 00 00 00 00 00");
        // 0x2355 falls back to its class and group names.
        row("current group, output side", 0x081, "5523030000000000",
            "emergency node 1: 0x2355 current, device output side, register 0x03 (generic, current), manufacturer 00 00 00 00 00");
        row("DC link over-voltage", 0x081, "1032050000000000",
            "emergency node 1: 0x3210 DC link over-voltage, register 0x05 (generic, voltage), manufacturer 00 00 00 00 00");
        row("drive temperature", 0x081, "1043090000000000",
            "emergency node 1: 0x4310 excess drive temperature, register 0x09 (generic, temperature), manufacturer 00 00 00 00 00");
        row("device hardware", 0x081, "0050010000000000",
            "emergency node 1: 0x5000 device hardware, register 0x01 (generic), manufacturer 00 00 00 00 00");
        row("device software", 0x081, "0063010000000000",
            "emergency node 1: 0x6300 data set, register 0x01 (generic), manufacturer 00 00 00 00 00");
        row("motor blocked", 0x081, "2171010000000000",
            "emergency node 1: 0x7121 motor blocked, register 0x01 (generic), manufacturer 00 00 00 00 00");
        row("incremental sensor", 0x081, "0573010000000000",
            "emergency node 1: 0x7305 incremental sensor 1 fault, register 0x01 (generic), manufacturer 00 00 00 00 00");
        row("CAN overrun", 0x081, "1081110000000000",
            "emergency node 1: 0x8110 CAN overrun (objects lost), register 0x11 (generic, communication), manufacturer 00 00 00 00 00");
        row("error passive", 0x081, "2081110000000000",
            "emergency node 1: 0x8120 CAN in error passive mode, register 0x11 (generic, communication), manufacturer 00 00 00 00 00");
        // 0x0FF is 0x080 + 127, the highest node.
        row("heartbeat", 0x0FF, "3081110000000000",
            "emergency node 127: 0x8130 life guard error or heartbeat error, register 0x11 (generic, communication), manufacturer 00 00 00 00 00");
        row("bus off recovered", 0x081, "4081110000000000",
            "emergency node 1: 0x8140 recovered from bus off, register 0x11 (generic, communication), manufacturer 00 00 00 00 00");
        row("following error", 0x081, "1186210000000000",
            "emergency node 1: 0x8611 following error, register 0x21 (generic, device profile), manufacturer 00 00 00 00 00");
        row("monitoring class only", 0x081, "0089010000000000",
            "emergency node 1: 0x8900 monitoring, register 0x01 (generic), manufacturer 00 00 00 00 00");
        row("external", 0x081, "0090010000000000",
            "emergency node 1: 0x9000 external error, register 0x01 (generic), manufacturer 00 00 00 00 00");
        row("additional functions", 0x081, "12F0010000000000",
            "emergency node 1: 0xF012 additional functions, register 0x01 (generic), manufacturer 00 00 00 00 00");
        row("device specific", 0x081, "34FF810102030405",
            "emergency node 1: 0xFF34 device specific, register 0x81 (generic, manufacturer), manufacturer 01 02 03 04 05");
        // Register 0xFF sets all eight bits, which names every bit in order, from generic through
        // reserved to manufacturer.
        row("outside every class", 0x081, "00A0FF0000000000",
            "emergency node 1: 0xA000 unknown error code, register 0xFF (generic, current, voltage, temperature, "
            "communication, device profile, reserved, manufacturer), manufacturer 00 00 00 00 00");
        // This frame is on 0x081 but has seven data bytes, so it is no emergency and prints raw.
        QTest::newRow("7 bytes: raw") << QByteArray::fromHex("00000000810710230318060000") << int(Meaning::Kind::Other)
                                      << "COB-ID 0x081 10 23 03 18 06 00 00";
    }
    void emergencies()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const Meaning m = SdoDecoder::decodeFrame(frame);
        QCOMPARE(int(m.kind), kind);
        QCOMPARE(m.text, text);
    }

    void notOneWholeFrame_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // Five bytes are shorter than the six-byte header.
        QTest::newRow("header only, short") << QByteArray::fromHex("0000000581");
        QTest::newRow("type byte not 0") << QByteArray::fromHex("0100000701" "0105");
        QTest::newRow("length above 8") << QByteArray::fromHex("000000058109") + QByteArray(9, '\0');
        // The length says 8 but only three data bytes follow.
        QTest::newRow("data missing") << QByteArray::fromHex("0000000581084B4160");
        // This frame needs seven bytes, so the eighth means the input is not exactly one frame.
        QTest::newRow("bytes beyond the frame") << QByteArray::fromHex("0000000701010500");
    }
    void notOneWholeFrame()
    {
        QFETCH(QByteArray, bytes);
        const Meaning m = SdoDecoder::decodeFrame(bytes);
        QCOMPARE(m.kind, Meaning::Kind::None);
        QVERIFY(m.text.isEmpty());
    }

    // A sample of CiA 301's table, its first and last entries included.
    void abortTexts_data()
    {
        QTest::addColumn<uint32_t>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("toggle") << 0x05030000u << "toggle bit not alternated";
        QTest::newRow("write only") << 0x06010001u << "attempt to read a write only object";
        QTest::newRow("PDO length") << 0x06040042u
                                    << "the number and length of the objects to be mapped would exceed PDO length";
        QTest::newRow("no subindex") << 0x06090011u << "sub-index does not exist";
        QTest::newRow("max below min") << 0x06090036u << "maximum value is less than minimum value";
        QTest::newRow("general") << 0x08000000u << "general error";
        QTest::newRow("no data") << 0x08000024u << "no data available";
        QTest::newRow("zero") << 0u << "unknown abort code";
        // The byte-swapped form of 0x06010002 is not recognised, so codes must be given in their
        // decoded order.
        QTest::newRow("byte order swapped") << 0x02000106u << "unknown abort code";
    }
    void abortTexts()
    {
        QFETCH(uint32_t, code);
        QFETCH(QString, text);
        QCOMPARE(SdoDecoder::abortText(code), text);
    }

    // Chunks fed one after the other; each piece as "F:hex" (a frame) or
    // "J:hex" (bytes that start none) with its end offset in its chunk.
    void splitting_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("pending");
        QTest::newRow("one frame") << QStringList{"0000000581084B41600037060000"}
                                   << QStringList{"F:0000000581084b41600037060000@14"} << "";
        QTest::newRow("two frames back to back")
            << QStringList{"00000007010105" "0000000581086040600000000000"}
            << QStringList{"F:00000007010105@7", "F:0000000581086040600000000000@21"} << "";
        // The frame completes only in the third chunk, so its end is 4, counted in that chunk.
        QTest::newRow("split in three")
            << QStringList{"0000", "0005810860406000", "00000000"}
            << QStringList{"F:0000000581086040600000000000@4"} << "";
        QTest::newRow("garbage before and after")
            << QStringList{"AABB0000000701010555"}
            << QStringList{"J:aabb@2", "F:00000007010105@9", "J:55@10"} << "";
        QTest::newRow("length above 8 is no header")
            << QStringList{"000000070109112233" "00000007010105"}
            << QStringList{"J:000000070109112233@9", "F:00000007010105@16"} << "";
        QTest::newRow("incomplete tail waits") << QStringList{"00000007010105000000"}
                                               << QStringList{"F:00000007010105@7"} << "000000";
        QTest::newRow("short start waits, then proves garbage")
            << QStringList{"0000", "11223399AA" "00000007010105"}
            << QStringList{"J:000011223399aa@5", "F:00000007010105@12"} << "";
    }
    void splitting()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QStringList, pieces);
        QFETCH(QString, pending);
        SdoDecoder::FrameSplitter splitter;
        QStringList seen;
        for (const QString &chunk : chunks) {
            for (const auto &p : splitter.feed(QByteArray::fromHex(chunk.toLatin1())))
                seen << QStringLiteral("%1:%2@%3").arg(p.frame ? "F" : "J", QString::fromLatin1(p.bytes.toHex())).arg(p.end);
        }
        QCOMPARE(seen, pieces);
        // After every chunk the splitter still holds any bytes that may begin a frame, and those
        // are checked here.
        QCOMPARE(QString::fromLatin1(splitter.pending().toHex()), pending);
    }
};

QTEST_APPLESS_MAIN(SdoDecoderTest)
#include "tst_sdodecoder.moc"
