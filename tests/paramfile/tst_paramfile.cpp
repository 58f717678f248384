// Parameter files: the exact text an export writes for known widget values,
// what an import changes (pages matched by position, entries by object),
// damaged entries and files, and saves that cannot be completed.

#include "pages/basicparampage.h"
#include "pages/iopage.h"
#include "pages/modecontrolpage.h"
#include "pages/pdopage.h"
#include "pages/programpage.h"
#include "paramfile/onekeypage.h"
#include "paramfile/paramfile.h"
#include "tests/support/harness.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Returns the marker text "<missing>" when the file cannot be opened, so a comparison against real
// content fails visibly instead of matching an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Reports success only if the file opened and every byte was written, so a short write counts as a
// failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The attributes of an entry line in a fixed order, so that lines differing
// only in attribute order compare equal.
QString normalised(const QString &line)
{
    // Captures the indentation, tag name, attribute text and closing tag name. Lines that do not
    // match, such as the XML header and page tags, come back unchanged. Only name="value" pairs
    // are kept, sorted as whole strings. For example, `<e REG_IDX="2005" Data="21"></e>` and `<e
    // Data="21" REG_IDX="2005"></e>` both become `<e Data="21" REG_IDX="2005"></e>`.
    static const QRegularExpression entry(QStringLiteral("^( *)<(\\S+) ([^>]*)></(\\S+)>$"));
    static const QRegularExpression attribute(QStringLiteral("(\\w+)=\"([^\"]*)\""));
    const QRegularExpressionMatch m = entry.match(line);
    if (!m.hasMatch())
        return line;
    QStringList attributes;
    for (auto it = attribute.globalMatch(m.captured(3)); it.hasNext();)
        attributes << it.next().captured(0);
    attributes.sort();
    return m.captured(1) + QLatin1Char('<') + m.captured(2) + QLatin1Char(' ') + attributes.join(QLatin1Char(' '))
        + QStringLiteral("></") + m.captured(4) + QLatin1Char('>');
}

// The text of one page element, start tag to end tag.
QByteArray pageBlock(const QByteArray &doc, const char *page)
{
    // The tags must sit on their own lines with four spaces of indentation, as in the export
    // layout. The files built by fileWith do not match this form.
    const QByteArray open = QByteArray("    <") + page + ">\n";
    const QByteArray close = QByteArray("    </") + page + ">\n";
    // The first occurrence of each tag is used. The length runs to the end of the closing line:
    // with the start at 100, the end tag at 400 and a 22-byte closing line, the block is 322
    // bytes. If either tag is missing the result is empty, which callers check.
    const int from = doc.indexOf(open);
    const int to = doc.indexOf(close);
    return (from < 0 || to < 0) ? QByteArray() : doc.mid(from, to + close.size() - from);
}

// Known values in every page, the same as in data/export_expected.xml.
void setKnownValues(MainWindow &w)
{
    w.basicParamPage().setBasicParamValue(1, 2, 20);
    w.basicParamPage().setBasicParamValue(2, 2, 7);
    // A negative value is passed through uint32_t and wraps: -500 becomes 4294966796. The import
    // tests read it back as -500.
    w.modeControlPage().setParamGroup1Value(0x60FF, uint32_t(-500));
    w.modeControlPage().setHomingParamValue(5, uint32_t(-1000));
    w.ioPage().setIoTerminalValue(1, 5);
    w.ioPage().setIoTerminalValue(3, 12);
    w.ioPage().setIoTerminalValue(14, 4);
    w.ioPage().setIoTerminalValue(16, 6);
    w.pdoPage().setPdoMapping(PdoPage::PdoKind::Receive, 0, 1, 0x60400010);
    w.pdoPage().setPdoMapping(PdoPage::PdoKind::Transmit, 3, 4, 0x60FD0020);
    w.pdoPage().setTpdoParameter(1, 2, 254);
    w.pdoPage().setTpdoParameter(2, 5, 1000);
    w.programPage().setProgramValue(0x5508, 6, 777);
    w.oneKeyPage().setOneKeyModeValue(6);
    w.oneKeyPage().setOneKeyGroupValue(3, false);
}

// Title and text are joined with '|', the form used in every expected box list below.
QString boxText(const Harness::Box &b) { return b.title + QLatin1Char('|') + b.text; }
QStringList boxTexts(const Harness &h)
{
    QStringList texts;
    for (const Harness::Box &b : h.boxes())
        texts << boxText(b);
    return texts;
}

// One widget value by a short name, for the import table.
qint64 probe(MainWindow &w, const QString &what)
{
    // Fields are separated by ':' and numbers are read as hex, so "io:c" asks for I/O terminal 12.
    // A missing field reads as 0, and an unrecognised first field gives -1.
    const QStringList p = what.split(QLatin1Char(':'));
    const auto num = [&](int i) { return p.value(i).toInt(nullptr, 16); };
    if (p[0] == QLatin1String("basic"))
        return w.basicParamPage().basicParamValue(num(1), num(2));
    if (p[0] == QLatin1String("group1"))
        return w.modeControlPage().paramGroup1Value(uint16_t(num(1)));
    if (p[0] == QLatin1String("homing"))
        return w.modeControlPage().homingParamValue(num(1));
    if (p[0] == QLatin1String("io"))
        return w.ioPage().ioTerminalValue(uint8_t(num(1)));
    if (p[0] == QLatin1String("rpdo"))
        return w.pdoPage().pdoMapping(PdoPage::PdoKind::Receive, num(1), num(2));
    if (p[0] == QLatin1String("tpdo"))
        return w.pdoPage().tpdoParameter(num(1), num(2));
    if (p[0] == QLatin1String("program"))
        return w.programPage().programValue(uint16_t(num(1)), uint8_t(num(2)));
    if (p[0] == QLatin1String("mode"))
        return w.oneKeyPage().oneKeyModeValue();
    if (p[0] == QLatin1String("group"))
        return w.oneKeyPage().oneKeyGroupValue(num(1));
    return -1;
}

// A file with page elements 1 to 7 at their positions; `pages` puts entry text into some of them.
QByteArray fileWith(const QMap<int, QByteArray> &pages, const QByteArray &root = "Config")
{
    // Pages are written unindented on one line each, in the order of paramFilePages, so the page
    // at position p carries the p-th name. A page absent from `pages` is an empty element.
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n";
    for (int p = 1; p <= kParamFilePageCount; ++p)
        doc += QByteArray("<") + paramFilePages[p - 1].name + ">" + pages.value(p) + "</" + paramFilePages[p - 1].name + ">\n";
    return doc + "</" + root + ">\n";
}
QByteArray entry(const char *idx, const char *sub, const char *data)
{
    // Values are inserted verbatim and in a fixed attribute order, so rows can pass padded, empty
    // or malformed text.
    return QByteArray("<e REG_IDX=\"") + idx + "\" REG_SUB_IDX=\"" + sub + "\" Data=\"" + data + "\"></e>";
}

} // namespace

// Each slot builds its own Harness, so no widget state carries between slots. Only m_dir is
// shared: "import.xml" is rewritten for every data row.
class ParamFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }

private slots:
    // Lines are compared after normalising, so attribute order is free, but line order,
    // indentation, tags and values must match the expected file exactly.
    void exportWritesTheKnownLayout()
    {
        Harness h(1, false);
        setKnownValues(h.window());
        const ParamFileResult r = h.window().paramFile().exportToFile(path("known.xml"));
        QVERIFY(r.succeeded());
        // A successful export shows no message box.
        QVERIFY(h.boxes().isEmpty());

        const QByteArray written = readFile(path("known.xml"));
        const QByteArray expected = readFile(QStringLiteral(PARAMFILE_DATA_DIR "/export_expected.xml"));
        // Each entry line carries one REG_IDX attribute, so this counts the entries.
        QCOMPARE(written.count("REG_IDX="), 311);
        QVERIFY(written.endsWith("</Config>\n"));
        const QStringList got = QString::fromUtf8(written).split(QLatin1Char('\n'));
        const QStringList want = QString::fromUtf8(expected).split(QLatin1Char('\n'));
        // The sizes are checked first so the loop index is valid in both lists.
        QCOMPARE(got.size(), want.size());
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(normalised(got[i]), normalised(want[i]));
    }

    // Export, change everything, import: every value is back, negative ones included.
    void exportThenImportRestoresEveryValue()
    {
        // The first window goes out of scope before the second is built; only its exported bytes
        // survive.
        QByteArray first;
        {
            Harness h(1, false);
            setKnownValues(h.window());
            QVERIFY(h.window().paramFile().exportToFile(path("round.xml")).succeeded());
            first = readFile(path("round.xml"));
        }
        Harness h(1, false);
        MainWindow &w = h.window();
        // These values differ from the file, so the checks below only pass if the import overwrote
        // them.
        w.modeControlPage().setParamGroup1Value(0x60FF, 300);
        w.programPage().setProgramValue(0x5501, 0, 4);
        w.programPage().setProgramValue(0x5505, 7, 1234);
        w.oneKeyPage().setOneKeyModeValue(3);
        const ParamFileResult r = w.paramFile().importFromFile(path("round.xml"));
        QVERIFY(r.succeeded());
        QCOMPARE(r.skipped, 0);
        QVERIFY(h.boxes().isEmpty());
        QCOMPARE(w.modeControlPage().paramGroup1Value(0x60FF), -500);
        QCOMPARE(w.modeControlPage().homingParamValue(5), -1000);
        // setKnownValues does not touch 0x5505 sub 7, so -2000 is the first window's own value
        // carried through the file.
        QCOMPARE(w.programPage().programValue(0x5505, 7), uint32_t(-2000));
        QCOMPARE(w.oneKeyPage().oneKeyModeValue(), uint8_t(6));
        QCOMPARE(w.oneKeyPage().oneKeyGroupValue(3), uint8_t(0));
        // Byte equality with the first export shows that every value round-tripped, including
        // those not checked one by one.
        QCOMPARE(w.paramFile().exportDocument(), first);
    }

    void exportFailureKeepsTheOldFile()
    {
        Harness h(1, false);
        // A folder that is not there.
        ParamFileResult r = h.window().paramFile().exportToFile(path("no/such/folder/x.xml"));
        QCOMPARE(r.outcome, ParamFileResult::Outcome::CannotWrite);
        QCOMPARE(boxTexts(h), QStringList{QStringLiteral("Error|保存xml错误")});
        QCOMPARE(h.boxes().first().kind, MessageBoxes::Kind::Warning);
#ifdef Q_OS_UNIX
        // A size limit cuts the write short: the old file stays as it was and no temporary is left.
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/old.xml");
        const QByteArray old = "<Config>old settings</Config>\n";
        QVERIFY(writeFile(file, old));
        // Boxes from the first failure are cleared so the check below sees only this export's
        // boxes.
        h.clearBoxes();
        struct rlimit before {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        struct rlimit small = before;
        // 311 entry lines are far more than 4096 bytes, so the write fails partway through.
        small.rlim_cur = 4096;
        // Exceeding the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignoring it makes the write return an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        r = h.window().paramFile().exportToFile(file);
        // The limit and the handler are restored straight after the call and before any
        // comparison. Otherwise a failing QCOMPARE would leave them in force for the rest of the
        // run.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(r.outcome, ParamFileResult::Outcome::CannotWrite);
        QCOMPARE(boxTexts(h), QStringList{QStringLiteral("Error|保存xml错误")});
        // The old content is intact and old.xml is the only file in the directory, so the partial
        // write did not replace it and left no temporary file behind.
        QCOMPARE(readFile(file), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.xml")});
#endif
    }

    // Pages are found by position: with pages 2 and 3 swapped both are
    // skipped, the others load.
    void swappedPagesLoadTheOthersOnly()
    {
        QByteArray known;
        {
            Harness h(1, false);
            setKnownValues(h.window());
            known = h.window().paramFile().exportDocument();
        }
        // Both blocks come from the export layout, where they are adjacent, so p2 + p3 occurs once
        // and the replace swaps them.
        const QByteArray p2 = pageBlock(known, "page2_run_test");
        const QByteArray p3 = pageBlock(known, "page3_io");
        QVERIFY(!p2.isEmpty() && !p3.isEmpty());
        QByteArray swapped = known;
        swapped.replace(p2 + p3, p3 + p2);
        // Guards against a replace that found nothing, which would make the test pass without
        // swapping anything.
        QVERIFY(swapped != known);
        QVERIFY(writeFile(path("swapped.xml"), swapped));

        Harness h(1, false);
        // The defaults are captured before the import to show what pages 2 and 3 look like when
        // untouched.
        const QByteArray defaults = h.window().paramFile().exportDocument();
        QVERIFY(h.window().paramFile().importFromFile(path("swapped.xml")).succeeded());
        const QByteArray after = h.window().paramFile().exportDocument();
        // The swapped positions hold the wrong names and their entries are ignored whole, yet the
        // import still succeeds without a box.
        for (const char *page : {"page1_base_param", "page4_PDO", "page5_PR", "page6_UART", "page7_one_key"})
            QCOMPARE(pageBlock(after, page), pageBlock(known, page));
        for (const char *page : {"page2_run_test", "page3_io"})
            QCOMPARE(pageBlock(after, page), pageBlock(defaults, page));
        QVERIFY(h.boxes().isEmpty());
    }

    void import_data()
    {
        // Each row gives a file, a probe name, the value expected afterwards, the skipped count
        // and the expected box texts. Untouched widgets show their starting values: 15 for basic
        // 1:2, 10000 for 607a and 1 for the mode.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QStringList>("boxes");
        const QStringList none;
        // Object 2005 sub 0 sets basic row 1:2, as the rows below show.
        const QByteArray e2005 = entry("2005", "0", "21");

        // REG_SUB_IDX is hex: "c" is 12 and sets terminal 12, while "12" is 18, which matches no
        // terminal and is not counted as skipped.
        QTest::newRow("sub index c is 12") << fileWith({{3, entry("2030", "c", "3")}}) << "io:c" << qint64(3) << 0 << none;
        QTest::newRow("sub index 12 is 18, ignored") << fileWith({{3, entry("2030", "12", "3")}}) << "io:c" << qint64(0) << 0 << none;
        // An entry found in any page is applied to its object wherever that object lives.
        QTest::newRow("entries go by object, not by page") << fileWith({{6, e2005}}) << "basic:1:2" << qint64(21) << 0 << none;
        QTest::newRow("a later entry wins") << fileWith({{1, e2005 + entry("2005", "0", "22")}}) << "basic:1:2" << qint64(22) << 0 << none;
        QTest::newRow("comment before a page") << QByteArray("<Config><!-- x --><page1_base_param>" + e2005 + "</page1_base_param></Config>")
                                               << "basic:1:2" << qint64(21) << 0 << none;
        QTest::newRow("another root name") << QByteArray("<Einstellungen><page1_base_param>" + e2005 + "</page1_base_param></Einstellungen>")
                                           << "basic:1:2" << qint64(21) << 0 << none;
        // The extra element moves page1_base_param to position 2, so it is not read as page 1 and
        // 15 stays.
        QTest::newRow("element before page 1 shifts it") << QByteArray("<Config><x/><page1_base_param>" + e2005 + "</page1_base_param></Config>")
                                                         << "basic:1:2" << qint64(15) << 0 << none;
        // A valid page 1 placed after the seventh page is ignored.
        QTest::newRow("an eighth page is not read") << QByteArray(fileWith({}).replace("</Config>", "<page1_base_param>" + e2005 + "</page1_base_param></Config>"))
                                                    << "basic:1:2" << qint64(15) << 0 << none;
        // Surrounding spaces are trimmed and a 0x prefix is accepted.
        QTest::newRow("0x prefix and spaces") << fileWith({{1, entry(" 0x2005 ", " 0 ", " 21 ")}}) << "basic:1:2" << qint64(21) << 0 << none;
        // Data is decimal: 1614807056 is 0x60400010.
        QTest::newRow("mapping value") << fileWith({{4, entry("1600", "1", "1614807056")}}) << "rpdo:0:1" << qint64(0x60400010) << 0 << none;
        QTest::newRow("transmission type") << fileWith({{4, entry("1803", "2", "254")}}) << "tpdo:3:2" << qint64(254) << 0 << none;
        // Method 35 leaves the value at 0 and is not counted as damaged.
        QTest::newRow("homing method 35 is not configured") << fileWith({{2, entry("6098", "0", "35")}}) << "homing:1" << qint64(0) << 0 << none;
        // 4294966296 is 2^32 - 1000, read back as the signed value -1000.
        QTest::newRow("negative pulses") << fileWith({{2, entry("607a", "0", "4294966296")}}) << "group1:607a" << qint64(-1000) << 0 << none;
        QTest::newRow("step count") << fileWith({{5, entry("5501", "0", "5")}}) << "program:5501:0" << qint64(5) << 0 << none;
        QTest::newRow("mode 3") << fileWith({{7, entry("6060", "0", "3")}}) << "mode" << qint64(3) << 0 << none;
        QTest::newRow("group cleared") << fileWith({{7, entry("5701", "2", "0")}}) << "group:2" << qint64(0) << 0 << none;
        // An unknown object changes nothing and is not counted.
        QTest::newRow("unknown object, nothing") << fileWith({{1, entry("1234", "0", "5")}}) << "basic:1:2" << qint64(15) << 0 << none;
        // The largest numbers each field holds are read as themselves; the objects' rules then apply.
        QTest::newRow("Data 4294967295, a mapping the list lacks") << fileWith({{4, entry("1603", "4", "4294967295")}})
                                                                  << "rpdo:3:4" << qint64(4294967295) << 0 << none;
        QTest::newRow("Data 4294967295, pulses -1") << fileWith({{2, entry("607a", "0", "4294967295")}}) << "group1:607a"
                                                    << qint64(-1) << 0 << none;
        QTest::newRow("subindex ff, a basic row by index alone") << fileWith({{1, entry("2005", "ff", "21")}})
                                                                << "basic:1:2" << qint64(21) << 0 << none;
        QTest::newRow("subindex ff, no I/O setting") << fileWith({{3, entry("2030", "ff", "3")}}) << "io:f" << qint64(0)
                                                     << 0 << none;
        // The largest index, subindex and Data all parse, but no object has index ffff, so nothing
        // changes.
        QTest::newRow("index ffff, no object") << fileWith({{1, entry("ffff", "ff", "4294967295")}}) << "basic:1:2"
                                               << qint64(15) << 0 << none;

        // Damaged entries are skipped (the widget keeps its value) and counted.
        const QStringList one{QStringLiteral("错误提示|1 invalid entries were skipped")};
        // Each damaged entry is skipped and counted, and one box reports the total.
        QTest::newRow("Data not a number") << fileWith({{1, entry("2005", "0", "abc")}}) << "basic:1:2" << qint64(15) << 1 << one;
        QTest::newRow("Data empty") << fileWith({{1, entry("2005", "0", "")}}) << "basic:1:2" << qint64(15) << 1 << one;
        QTest::newRow("Data missing") << fileWith({{1, "<e REG_IDX=\"2005\" REG_SUB_IDX=\"0\"></e>"}}) << "basic:1:2" << qint64(15) << 1 << one;
        QTest::newRow("REG_IDX missing") << fileWith({{1, "<e REG_SUB_IDX=\"0\" Data=\"21\"></e>"}}) << "basic:1:2" << qint64(15) << 1 << one;
        QTest::newRow("REG_IDX not hex") << fileWith({{1, entry("20g5", "0", "21")}}) << "basic:1:2" << qint64(15) << 1 << one;
        // 0x12005 does not fit in 16 bits.
        QTest::newRow("REG_IDX above 16 bits") << fileWith({{1, entry("12005", "0", "21")}}) << "basic:1:2" << qint64(15) << 1 << one;
        // 0x10c does not fit in 8 bits.
        QTest::newRow("REG_SUB_IDX above 8 bits") << fileWith({{3, entry("2030", "10c", "3")}}) << "io:c" << qint64(0) << 1 << one;
        QTest::newRow("negative Data") << fileWith({{1, entry("2005", "0", "-5")}}) << "basic:1:2" << qint64(15) << 1 << one;
        // 4294967296 is 2^32, one more than 32 bits hold.
        QTest::newRow("Data above 32 bits") << fileWith({{2, entry("607a", "0", "4294967296")}}) << "group1:607a" << qint64(10000) << 1 << one;
        // 65556 exceeds 65535, so it does not fit the 16-bit object 2005.
        QTest::newRow("wider than a 16-bit object") << fileWith({{1, entry("2005", "0", "65556")}}) << "basic:1:2" << qint64(15) << 1 << one;
        QTest::newRow("wider than the 8-bit mode") << fileWith({{7, entry("6060", "0", "259")}}) << "mode" << qint64(1) << 1 << one;
        // The bad Data and the empty subindex are both counted, while the valid entry between them
        // still sets 21.
        QTest::newRow("two damaged, one box") << fileWith({{1, entry("2005", "0", "x") + e2005 + entry("2006", "", "1")}})
                                              << "basic:1:2" << qint64(21) << 2
                                              << QStringList{QStringLiteral("错误提示|2 invalid entries were skipped")};

        // A file that does not parse is rejected whole: nothing is applied and the skipped count
        // is 0.
        const QStringList broken{QStringLiteral("错误提示|XML 文件错误")};
        QTest::newRow("not well-formed") << QByteArray("<Config><page1_base_param>" + e2005 + "</page2_run_test></Config>")
                                         << "basic:1:2" << qint64(15) << 0 << broken;
        // Only the first 120 bytes are kept, so the document ends partway through.
        QTest::newRow("cut off") << fileWith({{1, e2005}}).left(120) << "basic:1:2" << qint64(15) << 0 << broken;
        QTest::newRow("empty file") << QByteArray() << "basic:1:2" << qint64(15) << 0 << broken;
        // A second root element after the first makes the document not well formed.
        QTest::newRow("two roots") << QByteArray(fileWith({{1, e2005}}) + "<Config/>") << "basic:1:2" << qint64(15) << 0 << broken;
    }
    void import()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, widget);
        QFETCH(qint64, value);
        QFETCH(int, skipped);
        QFETCH(QStringList, boxes);
        QVERIFY(writeFile(path("import.xml"), xml));
        Harness h(1, false);
        const ParamFileResult r = h.window().paramFile().importFromFile(path("import.xml"));
        QCOMPARE(probe(h.window(), widget), value);
        QCOMPARE(boxTexts(h), boxes);
        // The outcome is NotWellFormed exactly when the first box reports the broken file. Rows
        // with skipped entries still end as Done.
        const bool broken = !boxes.isEmpty() && boxes.first().endsWith(QStringLiteral("XML 文件错误"));
        QCOMPARE(r.outcome, broken ? ParamFileResult::Outcome::NotWellFormed : ParamFileResult::Outcome::Done);
        QCOMPARE(r.skipped, skipped);
    }

    void importOfAMissingFile()
    {
        Harness h(1, false);
        const ParamFileResult r = h.window().paramFile().importFromFile(path("not-there.xml"));
        // A missing file ends with CannotOpen and a single Warning box.
        QCOMPARE(r.outcome, ParamFileResult::Outcome::CannotOpen);
        QCOMPARE(boxTexts(h), QStringList{QStringLiteral("Error|打开xml错误")});
        QCOMPARE(h.boxes().first().kind, MessageBoxes::Kind::Warning);
    }

    // An unreadable file changes nothing, even the entries before the damage.
    void brokenFileChangesNothing()
    {
        Harness h(1, false);
        setKnownValues(h.window());
        const QByteArray before = h.window().paramFile().exportDocument();
        // Valid entries in pages 1 and 3 come before the mismatched end tag on page 7.
        QByteArray doc = fileWith({{1, entry("2005", "0", "3")}, {3, entry("2030", "1", "0")}, {7, entry("6060", "0", "1")}});
        doc.replace("</page7_one_key>", "</page7>");
        // importDocument works on bytes without a file. The unchanged export afterwards shows that
        // the whole document is parsed before any value is applied.
        QCOMPARE(h.window().paramFile().importDocument(doc).outcome, ParamFileResult::Outcome::NotWellFormed);
        QCOMPARE(h.window().paramFile().exportDocument(), before);
    }
};

// Runs each private slot in turn, with import once per row of import_data. The moc include is
// needed because this Q_OBJECT class is defined in the .cpp file.
QTEST_MAIN(ParamFileTest)
#include "tst_paramfile.moc"
