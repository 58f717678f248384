// Device configuration files: what the tool writes reads back into the same
// pages, files of other tools (a DCF with CRLF and $NODEID, an EDS with
// defaults only) give the values a user would see, and damaged files are
// refused or skipped entry by entry, with the line named.

#include "pages/basicparampage.h"
#include "pages/iopage.h"
#include "pages/modecontrolpage.h"
#include "pages/pdopage.h"
#include "paramfile/dcffile.h"
#include "paramfile/onekeypage.h"
#include "paramfile/paramfile.h"
#include "tests/support/harness.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing fixture shows up later as a
// failed check rather than an error here.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// PARAMFILE_DATA_DIR is a string literal joined at compile time with "/", so a name such as
// "stepper.eds" becomes a path under that directory.
QByteArray fixture(const char *name) { return readFile(QStringLiteral(PARAMFILE_DATA_DIR "/") + QLatin1String(name)); }

// What the pages hold for an object, read through the parameter file's own entries.
qint64 pageValue(MainWindow &w, uint16_t index, uint8_t subIndex)
{
    // Walks every page's entry list, with pages and entries numbered from 1, and returns the value
    // of the first entry whose index and subindex both match.
    for (int p = 1; p <= kParamFilePageCount; ++p) {
        for (int n = 1; n <= paramFilePages[p - 1].entries; ++n) {
            const ParamEntry e = w.paramFile().paramFileEntry(p, n);
            if (e.index == index && e.subIndex == subIndex)
                return e.value;
        }
    }
    // -1 means that no page entry has the object; the data rows below expect negative drive values
    // in their unsigned 32-bit form, for example uint32_t(-40), so those never read back as -1.
    return -1;
}

// Sets values that differ from the EDS defaults used below, for example homing method 24 against
// 17, so a round trip or a refused import can be told apart from the earlier state; 20 for object
// 0x2005 is expected in the file as ParameterValue=0x14.
void setKnownValues(MainWindow &w)
{
    w.basicParamPage().setBasicParamValue(1, 2, 20);    // 0x2005
    w.basicParamPage().setBasicParamValue(1, 6, 4);     // 0x2009: 500 kbit/s
    w.basicParamPage().setBasicParamValue(2, 2, 7);     // 0x2041
    w.modeControlPage().setParamGroup1Value(0x60FF, uint32_t(-500));
    w.modeControlPage().setParamGroup1Value(0x6083, 750);
    w.modeControlPage().setHomingParamValue(1, 24);
    w.modeControlPage().setHomingParamValue(5, uint32_t(-1000));
    w.ioPage().setIoTerminalValue(3, 12);
    w.pdoPage().setPdoMapping(PdoPage::PdoKind::Receive, 0, 1, 0x60400010);
    w.pdoPage().setPdoMapping(PdoPage::PdoKind::Receive, 0, 2, 0x607A0020);
    w.pdoPage().setPdoMapping(PdoPage::PdoKind::Transmit, 3, 4, 0x60FD0020);
    w.pdoPage().setTpdoParameter(1, 2, 254);
    w.pdoPage().setTpdoParameter(2, 5, 1000);
    w.oneKeyPage().setOneKeyModeValue(6);
}

// The section of an object, from its header to the blank line after it.
QByteArray section(const QByteArray &dcf, const QByteArray &name)
{
    // The header is searched with CRLF, so only files with Windows line ends are matched. For
    // [2005], `to` points at the first CRLF of the blank line and +2 keeps it, so the slice ends
    // with "ParameterValue=0x14\r\n".
    const int from = dcf.indexOf("[" + name + "]\r\n");
    const int to = dcf.indexOf("\r\n\r\n", from);
    // A missing header, or a section with no blank line after it, gives an empty array, and the
    // endsWith and contains checks on it then fail.
    return from < 0 || to < 0 ? QByteArray() : dcf.mid(from, to + 2 - from);
}

} // namespace

// Each test builds its own Harness and window; only the temporary directory is shared between
// tests, and it is removed together with the test object.
class DcfFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private slots:
    void exportThenImportGivesTheSamePages()
    {
        Harness h(3, false);
        MainWindow &w = h.window();
        // The node source supplies 3 as the node id, and the export writes it as NodeID=3 in
        // [DeviceComissioning].
        w.paramFile().setNodeSource([] { return 3; });
        setKnownValues(w);
        // The tool's own document of every page value, taken before the round trip and compared
        // byte for byte with the one taken after it.
        const QByteArray pages = w.paramFile().exportDocument();
        QVERIFY(w.paramFile().exportToFile(path("round.dcf")).succeeded());
        const QByteArray dcf = readFile(path("round.dcf"));

        // What another tool reads: the commissioning section, and objects with type, default and value.
        QVERIFY(dcf.contains("[DeviceComissioning]\r\nNodeID=3\r\nNodeName=\r\nBaudrate=500\r\n"));
        // The whole section is compared, so an added, dropped or reordered key fails: 0x0F is the
        // default and 0x14 (20) the value set above.
        QCOMPARE(section(dcf, "2005"), QByteArray("[2005]\r\nParameterName=Phase current 0.1 A\r\nObjectType=0x7\r\n"
                                                  "DataType=0x0006\r\nAccessType=rw\r\nDefaultValue=0x0F\r\n"
                                                  "PDOMapping=0\r\nParameterValue=0x14\r\n"));
        // Object 0x607C holds -1000 from homing parameter 5 and is written as a signed decimal
        // rather than a hex bit pattern; DataType 0x0004 is the CANopen INTEGER32.
        QVERIFY(section(dcf, "607C").endsWith("DataType=0x0004\r\nAccessType=rw\r\nDefaultValue=0x00\r\nPDOMapping=0\r\n"
                                              "ParameterValue=-1000\r\n"));
        // Two mappings were set on the first RPDO, so its count subindex reads 2.
        QVERIFY(section(dcf, "1600sub0").endsWith("ParameterValue=0x02\r\n"));
        QVERIFY(section(dcf, "1600sub1").endsWith("ParameterValue=0x60400010\r\n"));
        // The default of 0x2008 is written as the $NODEID token and not as a number.
        QVERIFY(section(dcf, "2008").contains("DefaultValue=$NODEID\r\n"));
        QVERIFY(section(dcf, "2000").endsWith("PDOMapping=0\r\n"));  // read-only: no value of the pages
        for (const char *noDriveObject : {"[5501]", "[5701]", "[5201]"})
            QVERIFY2(!dcf.contains(noDriveObject), noDriveObject);

        // Another file's values in between, then the DCF back.
        QVERIFY(w.paramFile().importDcfDocument(fixture("stepper.eds"), false).succeeded());
        // The EDS import must really change the pages, or the final comparison would pass even if
        // the DCF were never read.
        QVERIFY(w.paramFile().exportDocument() != pages);
        h.clearBoxes();
        // skipped counts entries refused one at a time, and notHeld counts writable objects that
        // no page holds; a file the tool wrote must have none of either and must show no box.
        const ParamFileResult r = w.paramFile().importFromFile(path("round.dcf"));
        QVERIFY(r.succeeded());
        QCOMPARE(r.skipped, 0);
        QCOMPARE(r.notHeld, 0);
        QVERIFY(h.boxes().isEmpty());
        // Equal page documents show that every written value came back into the same widget.
        QCOMPARE(w.paramFile().exportDocument(), pages);
    }

    // The files of another tool, as a user sees them in the pages.
    void filesOfOtherTools_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("subIndex");
        QTest::addColumn<qint64>("shown");
        const QByteArray dcf = fixture("drive-node3.dcf");
        const QByteArray eds = fixture("stepper.eds");
        // The DCF has CRLF line ends and the EDS has LF only, so the rows cover both kinds.
        QVERIFY(dcf.contains("\r\n") && !eds.contains("\r\n"));
        QTest::newRow("DCF phase current") << dcf << 0x2005 << 0 << qint64(18);
        QTest::newRow("DCF CAN bit rate item") << dcf << 0x2009 << 0 << qint64(4);
        QTest::newRow("DCF start speed") << dcf << 0x200E << 0 << qint64(30);
        QTest::newRow("DCF terminal 1") << dcf << 0x2030 << 1 << qint64(0x1F);
        QTest::newRow("DCF RPDO mapping") << dcf << 0x1600 << 2 << qint64(0x607A0020);
        QTest::newRow("DCF TPDO transmission type") << dcf << 0x1800 << 2 << qint64(1);
        QTest::newRow("DCF TPDO event timer") << dcf << 0x1800 << 5 << qint64(500);
        // The file spells this value "0x-28", which is -40; the page keeps it as the 32-bit
        // pattern uint32_t(-40).
        QTest::newRow("DCF negative home offset (0x-28)") << dcf << 0x607C << 0 << qint64(uint32_t(-40));
        QTest::newRow("DCF negative velocity") << dcf << 0x60FF << 0 << qint64(uint32_t(-120));
        QTest::newRow("DCF homing method") << dcf << 0x6098 << 0 << qint64(24);
        QTest::newRow("DCF homing speed") << dcf << 0x6099 << 1 << qint64(120);
        QTest::newRow("DCF operating mode") << dcf << 0x6060 << 0 << qint64(1);
        QTest::newRow("EDS homing method default") << eds << 0x6098 << 0 << qint64(17);
        QTest::newRow("EDS homing speed default") << eds << 0x6099 << 1 << qint64(150);
        // 0xFE is 254.
        QTest::newRow("EDS transmission type default") << eds << 0x1801 << 2 << qint64(0xFE);
        // Default 0 where the spin box starts at 1: the box shows its minimum.
        QTest::newRow("EDS phase current default 0") << eds << 0x2005 << 0 << qint64(1);
    }
    void filesOfOtherTools()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, index);
        QFETCH(int, subIndex);
        QFETCH(qint64, shown);
        Harness h(1, false);
        const ParamFileResult r = h.window().paramFile().importDcfDocument(file);
        QVERIFY2(r.succeeded(), qPrintable(r.problem));
        QCOMPARE(r.skipped, 0);
        // Heartbeat time, the four TPDO COB-IDs and the controlword: writable, but no page holds them.
        QCOMPARE(r.notHeld, 6);
        // The objects that were not held are reported in a single box that names their count, even
        // though the import succeeds.
        QCOMPARE(h.boxes().size(), 1);
        QVERIFY2(h.boxes().first().text.contains(QLatin1String("6 objects")), qPrintable(h.boxes().first().text));
        // index and subIndex come from int data columns and are narrowed to the types the entries
        // use.
        QCOMPARE(pageValue(h.window(), uint16_t(index), uint8_t(subIndex)), shown);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("decimal") << "18" << true << qint64(18);
        QTest::newRow("hex") << "0x1F4" << true << qint64(500);
        // A leading 0 means octal, so "010" is 8 and "08" is refused.
        QTest::newRow("octal") << "010" << true << qint64(8);
        QTest::newRow("negative decimal") << "-40" << true << qint64(-40);
        // Both signed hex spellings give -40, since 0x28 is 40.
        QTest::newRow("negative hex, python-canopen's way") << "0x-28" << true << qint64(-40);
        QTest::newRow("negative hex") << "-0x28" << true << qint64(-40);
        // The second argument of parseInteger is the node id, 3 here, so $NODEID+0x180 is 3 + 384
        // = 387, which is 0x183.
        QTest::newRow("node id plus offset") << "$NODEID+0x180" << true << qint64(0x183);
        QTest::newRow("offset plus node id") << "0x200 + $NODEID" << true << qint64(0x203);
        // The token is matched in any letter case, and spaces around it are ignored.
        QTest::newRow("node id alone, any case") << " $nodeid " << true << qint64(3);
        // Only one added node id is accepted; subtracting it or adding it twice is refused.
        QTest::newRow("minus the node id") << "$NODEID-1" << false << qint64(0);
        QTest::newRow("two node ids") << "$NODEID+$NODEID" << false << qint64(0);
        QTest::newRow("word") << "abc" << false << qint64(0);
        QTest::newRow("bare 0x") << "0x" << false << qint64(0);
        QTest::newRow("8 in octal") << "08" << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        // v is compared only when the parse succeeds, so a failed parse may leave any value in it.
        int64_t v = 0;
        // parseInteger reports success through its return value and writes the number through v.
        QCOMPARE(Dcf::parseInteger(text, 3, v), ok);
        if (ok)
            QCOMPARE(qint64(v), value);
    }

    // Damage to a file the tool wrote: refused whole with the line named, or
    // skipped entry by entry with the rest applied.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("where");  // the section changed; "*" every line end; empty the whole file
        // `from` is replaced by `to` once, at its first occurrence after the section header, or at
        // every occurrence when `where` is "*".
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // usable is whether the import succeeds at all, and skipped is the number of entries it
        // leaves out.
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("skipped");
        // A text that both the result's problem and the box must contain; an empty text means
        // nothing is checked.
        QTest::addColumn<QString>("problem");
        // The hex form of 20 that the export writes for object 0x2005.
        const QByteArray p2005 = "ParameterValue=0x14";
        // Renaming [2006] to [2005] gives two [2005] headers, and the message names the line of
        // the first one.
        QTest::newRow("duplicate section") << QByteArray("2006") << QByteArray("[2006]") << QByteArray("[2005]") << false
                                           << 0 << "duplicate section [2005] (first at line";
        QTest::newRow("duplicate key") << QByteArray("2005") << QByteArray("AccessType=rw")
                                       << QByteArray("AccessType=rw\r\nAccessType=rw") << false << 0
                                       << "duplicate key AccessType in [2005]";
        QTest::newRow("neither section nor key") << QByteArray("Comments") << QByteArray("Lines=0")
                                                 << QByteArray("Lines=0\r\nhello") << false << 0
                                                 << "neither a section nor a key=value line";
        QTest::newRow("no device info") << QByteArray("DeviceInfo") << QByteArray("[DeviceInfo]")
                                        << QByteArray("[DeviceInfoX]") << false << 0 << "no [DeviceInfo] section";
        QTest::newRow("control character") << QByteArray("DeviceInfo") << QByteArray("VendorName=")
                                           << QByteArray("VendorName=\x01") << false << 0 << "control character 0x01";
        QTest::newRow("value not a number") << QByteArray("2005") << p2005 << QByteArray("ParameterValue=abc") << true
                                            << 1 << "ParameterValue \"abc\" of [2005] is not a number";
        // 0x10000 is 65536, one more than the largest UNSIGNED16 (DataType 0x0006), so only this
        // entry is skipped.
        QTest::newRow("outside the data type") << QByteArray("2005") << p2005 << QByteArray("ParameterValue=0x10000")
                                               << true << 1 << "ParameterValue 0x10000 of [2005] is outside its DataType";
        // With DataType 0x0007, which is UNSIGNED32, the value fits the file's type, so it is
        // refused because of the object's own range, with a different message.
        QTest::newRow("outside the object's type")
            << QByteArray("2005") << QByteArray("DataType=0x0006\r\nAccessType=rw\r\nDefaultValue=0x0F\r\nPDOMapping=0\r\n" + p2005)
            << QByteArray("DataType=0x0007\r\nAccessType=rw\r\nDefaultValue=0x0F\r\nPDOMapping=0\r\nParameterValue=0x10000")
            << true << 1 << "ParameterValue 0x10000 of [2005] is outside the range of object 2005:00";
        QTest::newRow("string data type") << QByteArray("2005") << QByteArray("DataType=0x0006")
                                          << QByteArray("DataType=0x0009") << true << 1
                                          << "DataType 0x0009 of [2005] is not an integer type";
        // Renaming the header leaves 0x2005 in the object list with no section of its own.
        QTest::newRow("a listed object without its section") << QByteArray("2005") << QByteArray("[2005]")
                                                             << QByteArray("[2005x]") << true << 1
                                                             << "object 0x2005 is listed but has no section";
        // These rows replace every CRLF, and the file must still import completely.
        QTest::newRow("LF line ends") << QByteArray("*") << QByteArray("\r\n") << QByteArray("\n") << true << 0 << "";
        QTest::newRow("CR line ends") << QByteArray("*") << QByteArray("\r\n") << QByteArray("\r") << true << 0 << "";
        // The byte 0xF6 on its own is not valid UTF-8; such a name must not stop the import.
        QTest::newRow("Latin-1 name") << QByteArray("2005") << QByteArray("Phase current")
                                      << QByteArray("Phasenstr\xf6m") << true << 0 << "";
        QTest::newRow("10 MB of junk") << QByteArray() << QByteArray() << QByteArray(10 * 1024 * 1024, '\x9c') << false << 0
                                       << "line 1: neither a section nor a key=value line";
    }
    void badInput()
    {
        QFETCH(QByteArray, where);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, usable);
        QFETCH(int, skipped);
        QFETCH(QString, problem);
        Harness h(1, false);
        MainWindow &w = h.window();
        // The pages hold the known values when the file is exported, so an import that takes every
        // entry must give `known` back.
        setKnownValues(w);
        const QByteArray known = w.paramFile().exportDocument();
        QByteArray dcf = w.paramFile().exportDcfDocument(QStringLiteral("x.dcf"), QDateTime());
        // When `where` is empty the whole file becomes `to`; when it is "*" every `from` is
        // replaced; otherwise only the first `from` after the section header.
        if (where.isEmpty()) {
            dcf = to;
        } else if (where == "*") {
            dcf.replace(from, to);
        } else {
            // The search for `from` starts at the section header, so the same text in an earlier
            // section is left alone.
            const int at = dcf.indexOf(from, dcf.indexOf("[" + where + "]\r\n"));
            // Fails when the text is not found, so a change in the export format cannot leave a
            // row testing an unchanged file.
            QVERIFY(at >= 0);
            dcf.replace(at, from.size(), to);
        }
        // Loads the EDS defaults after the export, so the pages no longer equal `known`; this
        // separates an import that took nothing from one that took everything.
        QVERIFY(w.paramFile().importDcfDocument(fixture("stepper.eds"), false).succeeded());
        const QByteArray defaults = w.paramFile().exportDocument();
        // The EDS default 0 is shown as the spin box minimum 1, and a skipped 0x2005 entry must
        // keep exactly this value.
        const qint64 phaseCurrent = pageValue(w, 0x2005, 0);
        h.clearBoxes();

        QElapsedTimer clock;
        clock.start();
        const ParamFileResult r = w.paramFile().importDcfDocument(dcf);
        // The limit also covers the 10 MiB row, so a parse that slows down on large input fails
        // here.
        QVERIFY2(clock.elapsed() < 5000, "an import took more than 5 s");
        QCOMPARE(r.succeeded(), usable);
        QCOMPARE(r.skipped, skipped);
        // A box appears when the file is refused or any entry is skipped; an import that is usable
        // and complete shows none.
        QCOMPARE(h.boxes().size(), (usable && skipped == 0) ? 0 : 1);
        if (!problem.isEmpty()) {
            QVERIFY2(r.problem.contains(problem), qPrintable(r.problem));
            const QString box = h.boxes().first().text;
            // The box must also name a line in the form "line N: ", so the user can find the
            // damage.
            QVERIFY2(box.contains(problem) && QRegularExpression(QStringLiteral("line \\d+: ")).match(box).hasMatch(),
                     qPrintable(box));
        }
        const QByteArray after = w.paramFile().exportDocument();
        // A refused file changes no page, so the export still equals the EDS state.
        if (!usable) {
            QCOMPARE(after, defaults);
        } else if (skipped == 0) {
            QCOMPARE(after, known);
        } else {
            // Every good entry is in; the damaged one kept the value it had.
            QCOMPARE(pageValue(w, 0x2005, 0), phaseCurrent);
            // Values from other sections, 0x607C through homing parameter 5 and the second RPDO
            // mapping, differ from the EDS state and show that the rest of the file was applied.
            QCOMPARE(w.modeControlPage().homingParamValue(5), -1000);
            QCOMPARE(pageValue(w, 0x1600, 2), qint64(0x607A0020));
        }
    }
};

QTEST_MAIN(DcfFileTest)
#include "tst_dcffile.moc"
