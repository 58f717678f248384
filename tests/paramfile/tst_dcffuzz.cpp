// Imports of damaged device configuration files: byte flips, cuts, odd
// numbers and $NODEID expressions, renamed and repeated sections, line ends
// of every kind, spliced files.  None may crash or hang the tool; a file that
// cannot be used changes no widget, and every import ends with at most one box.

#include "paramfile/paramfile.h"
#include "tests/support/harness.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Each import runs the parser on a freshly mutated document; with the fixed seed below, every run
// sees the same documents.
constexpr int kImports = 100000;

// Values near the 8, 16 and 32-bit limits, one value too long for 64 bits, signed and $NODEID
// forms, and malformed numbers, written into value, data type, node id and object count keys.
const char *const kValues[] = {"0",         "1",          "-1",      "0x7F",    "0x80",         "0xFF",
                               "0x100",     "65535",      "0x10000", "0xFFFFFFFF", "0x100000000", "-2147483649",
                               "99999999999999999999999", "", " ", "0x", "+5", "1e9", "12abc", "0x-28",
                               "010",       "08",         "$NODEID", "$NODEID+0x180", "0x600+$NODEID", "$NODEID-1",
                               "$NODEID+$NODEID", "$nodeid + 1", "\xd9\xa3", "0x-", "-", "--1"};
// Section names: real object sections with and without a subindex, the fixed sections, and
// malformed names that are not valid object sections.
const char *const kSections[] = {"2005", "2030sub1", "2030sub10", "2030sub11", "1600sub0", "1600sub4", "1A03sub4",
                                 "1800sub2", "1803sub5", "6060", "6098", "6099sub1", "6099", "607C", "2000",
                                 "DeviceInfo", "DeviceComissioning", "OptionalObjects", "FileInfo", "sub1", "20051",
                                 "2005sub", "2005sub100", "", "  ", "[2005]"};
// Pieces inserted at a random byte position: line end parts, INI punctuation, control and
// non-ASCII bytes, and whole keys, lines or sections that clash with the rest of the file.
const char *const kFragments[] = {"\r\n", "\n", "\r", "=", "[", "]", ";", "\x01", "\x7f", "\t", "\xff\xfe",
                                  "\xef\xbb\xbf", "\xe9", "\xe4\xb8\xad", "NodeID=", "DataType=0x0009\r\n",
                                  "ObjectType=0x9\r\n", "ParameterValue=", "SupportedObjects=9999\r\n",
                                  "[2005]\r\nParameterValue=1\r\n", "\r\n[DeviceInfo]\r\n", "=\r\n", "a=b=c\r\n"};

// All randomness comes from one QRandomGenerator, so the sequence of documents depends only on the
// seed and on the order of the calls.
class Mutator {
public:
    explicit Mutator(quint32 seed) : m_rng(seed) {}

    // Returns 0..n-1, and 0 for an empty range, so a position in an empty document is 0 and
    // bounded is never called with 0.
    int below(int n) { return n > 0 ? int(m_rng.bounded(quint32(n))) : 0; }
    // Picks one element uniformly; N is taken from the array type, so a list can grow with no
    // count to update.
    template <std::size_t N> const char *pick(const char *const (&list)[N]) { return list[below(int(N))]; }

    // Replaces the text after `key` on one line with something else.
    void replaceAfter(QByteArray &doc, const QByteArray &key, const char *value)
    {
        // The search starts at a random offset so that later keys are hit too; when no key follows
        // that offset, it falls back to the first key.
        int from = doc.indexOf(key, below(doc.size()));
        if (from < 0)
            from = doc.indexOf(key);
        if (from < 0)
            return;
        from += key.size();
        int to = doc.indexOf('\n', from);
        if (to < 0)
            to = doc.size();
        // Stops before the CR of a CRLF, so only the value changes and the line end stays as it
        // was. For "ParameterValue=0x14\r\n", only "0x14" is replaced.
        if (to > from && doc.at(to - 1) == '\r')
            --to;
        doc.replace(from, to - from, value);
    }

    QByteArray mutate(const QByteArray &seed, const QByteArray &other)
    {
        QByteArray doc = seed;
        // One to four mutations, each chosen from eleven cases; value replacement takes two of the
        // cases, so it comes up about twice as often as any other kind.
        const int rounds = 1 + below(4);
        for (int r = 0; r < rounds; ++r) {
            switch (below(11)) {
            case 0:  // byte flips
                for (int i = 0, n = 1 + below(8); i < n && !doc.isEmpty(); ++i)
                    doc[below(doc.size())] = char(m_rng.bounded(256));
                break;
            case 1:  // cut off
                // Keeps between 0 and size bytes, so the document may end up empty or unchanged.
                doc.truncate(below(doc.size() + 1));
                break;
            case 2:
            case 3:
                // DefaultValue is targeted one time in four and ParameterValue otherwise.
                replaceAfter(doc, below(4) == 0 ? QByteArray("DefaultValue=") : QByteArray("ParameterValue="), pick(kValues));
                break;
            case 4:
                replaceAfter(doc, below(2) ? QByteArray("DataType=") : QByteArray("NodeID="), pick(kValues));
                break;
            case 5: {  // a section renamed
                // `at` is the '\n' before '[', so the name starts at at+2 and runs up to the next
                // ']'; when no ']' follows, the document is left unchanged.
                const int at = doc.indexOf("\n[", below(doc.size()));
                const int end = at < 0 ? -1 : doc.indexOf(']', at);
                if (end > at)
                    doc.replace(at + 2, end - at - 2, pick(kSections));
                break;
            }
            case 6: {  // a section repeated
                const int start = doc.indexOf("\n[", below(doc.size()));
                // Copies from the line end before one header up to the line end before the next
                // header and inserts the copy right after, so the section appears twice in a row;
                // the last section, which has no header after it, is never repeated.
                const int stop = start < 0 ? -1 : doc.indexOf("\n[", start + 1);
                if (stop > start)
                    doc.insert(stop, doc.mid(start, stop - start));
                break;
            }
            case 7:
                doc.insert(below(doc.size() + 1), QByteArray(pick(kFragments)));
                break;
            case 8:  // every line end of another kind
                // Replaces every CRLF with LF alone or with CR alone.
                doc.replace("\r\n", below(2) ? "\n" : "\r");
                break;
            case 9:
                replaceAfter(doc, QByteArray("SupportedObjects="), pick(kValues));
                break;
            default:  // spliced with another file
                // Joins a random prefix of the document to a random suffix of the other document.
                doc = doc.left(below(doc.size() + 1)) + other.mid(below(other.size() + 1));
                break;
            }
        }
        return doc;
    }

private:
    QRandomGenerator m_rng;
};

// A small device description: the lists and a few objects.
QByteArray smallFile(Mutator &m)
{
    // Every small file has the file info, device info and commissioning sections, and lists two
    // manufacturer objects, 0x2005 and 0x2030.
    QByteArray doc = "[FileInfo]\r\nFileName=x.dcf\r\n\r\n[DeviceInfo]\r\nProductName=x\r\n\r\n"
                     "[DeviceComissioning]\r\nNodeID=3\r\n\r\n[ManufacturerObjects]\r\nSupportedObjects=2\r\n"
                     "1=0x2005\r\n2=0x2030\r\n\r\n";
    doc += "[2005]\r\nParameterName=Phase current\r\nObjectType=0x7\r\nDataType=0x0006\r\nAccessType=rw\r\n"
           "DefaultValue=0x0F\r\nParameterValue=" + QByteArray::number(m.below(40)) + "\r\n\r\n";
    // Zero to three subentries of 0x2030 with subindex 1..16 written in hex, so "2030sub10" is 16;
    // the same subindex can come up twice, which gives a duplicate section even before any
    // mutation.
    for (int i = 0, n = m.below(4); i < n; ++i)
        doc += "[2030sub" + QByteArray::number(1 + m.below(16), 16) + "]\r\nDataType=0x0006\r\nAccessType=rw\r\n"
               "DefaultValue=0x00\r\nParameterValue=" + QByteArray::number(m.below(20)) + "\r\n\r\n";
    return doc;
}

} // namespace

class DcfFuzzTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Thousands of diagnostic lines per second would be the test's whole cost.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    void mutatedImports()
    {
        Harness h(1, false);
        ParamFile &file = h.window().paramFile();
        // The clean export of a fresh window: the seed for the large mutations, the splice source
        // for the small ones, and the reference for the final round trip.
        const QByteArray full = file.exportDcfDocument(QStringLiteral("fuzz.dcf"), QDateTime());
        Mutator m(0x5eedd0cfu);

        QElapsedTimer clock;
        clock.start();
        int refused = 0;
        int withSkips = 0;
        for (int i = 0; i < kImports; ++i) {
            // Every 50th import mutates the full export spliced with a small file; the rest mutate
            // a small file spliced with up to 3000 bytes taken from a random point of the full
            // export.
            const bool big = i % 50 == 0;
            const QByteArray seed = big ? full : smallFile(m);
            const QByteArray doc = m.mutate(seed, big ? smallFile(m) : full.mid(m.below(full.size()), 3000));
            // Only every 200th import also compares the page state before and after the import.
            const bool check = i % 200 == 0;
            const QByteArray before = check ? file.exportDocument() : QByteArray();
            h.clearBoxes();
            const ParamFileResult r = file.importDcfDocument(doc);
            // The failure message is the import's number, so the failing document can be rebuilt
            // from the fixed seed.
            QVERIFY2(h.boxes().size() <= 1, qPrintable(QString::number(i)));
            // A refused file must show exactly one box that names a line and, in the checked
            // rounds, leave the pages as they were.
            if (r.outcome == ParamFileResult::Outcome::NotWellFormed) {
                ++refused;
                QCOMPARE(h.boxes().size(), 1);
                QVERIFY2(h.boxes().first().text.contains(QLatin1String("line ")), qPrintable(h.boxes().first().text));
                if (check)
                    QCOMPARE(file.exportDocument(), before);
            } else {
                // Any import that is not refused must end as Done, and it shows a box exactly when
                // some entry was skipped or not held.
                QCOMPARE(r.outcome, ParamFileResult::Outcome::Done);
                QCOMPARE(h.boxes().isEmpty(), r.skipped == 0 && r.notHeld == 0);
                withSkips += r.skipped > 0;
            }
        }
        qInfo() << kImports << "imports in" << clock.elapsed() << "ms;" << refused << "refused," << withSkips
                << "with skipped entries";
        // The mutations reach both outcomes in numbers, or the test proves little.
        QVERIFY(refused > kImports / 10);
        QVERIFY(withSkips > kImports / 20);
        QVERIFY(kImports - refused > kImports / 5);

        // The window still round-trips a clean file afterwards.
        h.clearBoxes();
        // After all the damaged imports, the clean file still imports with no box and exports to
        // the same bytes.
        QVERIFY(file.importDcfDocument(full).succeeded());
        QVERIFY(h.boxes().isEmpty());
        QCOMPARE(file.exportDcfDocument(QStringLiteral("fuzz.dcf"), QDateTime()), full);
    }
};

QTEST_MAIN(DcfFuzzTest)
#include "tst_dcffuzz.moc"
