// The answer pace changes only the spacing: every page, the one-key run and
// the status rotation put the same frames on the wire in the same order as on
// the 50-tick pace, end the same way and raise the same boxes.

#include "pages/programpage.h"
#include "protocol/linkpace.h"
#include "tests/support/harness.h"

#include <QtTest>
#include <algorithm>

namespace {

struct Run {
    QStringList frames;
    QStringList boxes;
    uint8_t result = 0;
    uint32_t medianGap = 0;  // ticks between two frames, the middle one
};

// One step of the program page: a relative move of 3000 pulses, then the end.
void oneMoveProgram(ProgramPage &page)
{
    page.setProgramValue(0x5501, 0, 1);
    const uint32_t fields[12] = {1, 0, 0, 0, 100, 50, 3000, 100, 5, 0, 1, 1};
    for (uint8_t f = 0; f < 12; ++f)
        page.setProgramValue(0x5504, uint8_t(f + 1), fields[f]);
}

Run record(LinkPace::Pace pace, uint8_t page, uint16_t code, uint32_t ticks, uint16_t silentObject)
{
    LinkPace::set(pace);
    Harness h;
    if (silentObject != 0)
        h.drive().faults().silentObjects.insert(uint32_t(silentObject) << 8);
    if (page != 0)
        h.window().on_actionManual_triggered();  // every frame is the job's
    if (page == 5)
        oneMoveProgram(h.window().programPage());
    h.run(60);
    if (page != 0)
        h.window().requestPageJob(page, code);
    h.run(ticks);
    Run r;
    QVector<uint32_t> gaps;
    for (int i = 0; i < h.sentFrames().size(); ++i) {
        const Harness::SentFrame &f = h.sentFrames()[i];
        if (i > 0)
            gaps << f.tick - h.sentFrames()[i - 1].tick;
        // A wait on the drive reads the statusword on every turn it gets: a
        // read repeated back to back is one line here, however often it went.
        const QString line = QString::fromLatin1(f.bytes.toHex(' '));
        if (f.command() == 0x40 && !r.frames.isEmpty() && r.frames.last() == line)
            continue;
        r.frames << line;
    }
    std::sort(gaps.begin(), gaps.end());
    r.medianGap = gaps.isEmpty() ? 0 : gaps[gaps.size() / 2];
    for (const Harness::Box &b : h.boxes())
        r.boxes << b.text;
    r.result = h.window().pageJobs().pageJobResult;
    return r;
}

} // namespace

class LinkPaceTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { LinkPace::set(LinkPace::Pace::Ticks50); }

    void sameFramesOnEitherPace_data()
    {
        QTest::addColumn<uint8_t>("page");  // 0: no job, the status rotation alone
        QTest::addColumn<uint16_t>("code");
        QTest::addColumn<uint32_t>("ticks");  // long enough for the 50-tick pace to finish
        QTest::addColumn<int>("silentObject");  // the drive never answers it (0: none)
        // Most gaps are not the pace's to set (the 40-tick time-outs, a sweep's frame a tick).
        QTest::addColumn<bool>("ownSpacing");
        QTest::newRow("status rotation, two cycles") << uint8_t(0) << uint16_t(0) << 1700u << 0 << false;
        QTest::newRow("basic parameters, read") << uint8_t(1) << uint16_t(0x1001) << 1500u << 0 << false;
        QTest::newRow("basic parameters, write") << uint8_t(1) << uint16_t(0x1002) << 1500u << 0 << false;
        QTest::newRow("basic parameters, a silent row") << uint8_t(1) << uint16_t(0x1001) << 1500u << 0x2006 << true;
        QTest::newRow("mode control, group 1 read") << uint8_t(2) << uint16_t(0x2070) << 1000u << 0 << false;
        QTest::newRow("mode control, group 1 download") << uint8_t(2) << uint16_t(0x2071) << 1000u << 0 << false;
        QTest::newRow("mode control, homing read") << uint8_t(2) << uint16_t(0x2062) << 1000u << 0 << false;
        QTest::newRow("mode control, homing download") << uint8_t(2) << uint16_t(0x2063) << 1000u << 0 << false;
        QTest::newRow("mode control, relative move") << uint8_t(2) << uint16_t(0x2001) << 1000u << 0 << false;
        QTest::newRow("mode control, absolute move") << uint8_t(2) << uint16_t(0x2002) << 1000u << 0 << false;
        QTest::newRow("mode control, velocity mode") << uint8_t(2) << uint16_t(0x2050) << 1000u << 0 << false;
        QTest::newRow("mode control, homing start") << uint8_t(2) << uint16_t(0x2060) << 1000u << 0 << false;
        QTest::newRow("mode control, two segments once") << uint8_t(2) << uint16_t(0x2030) << 12000u << 0 << false;
        QTest::newRow("I/O, read") << uint8_t(3) << uint16_t(0x3001) << 3000u << 0 << false;
        QTest::newRow("I/O, write") << uint8_t(3) << uint16_t(0x3002) << 3000u << 0 << false;
        QTest::newRow("PDO, read") << uint8_t(4) << uint16_t(0x4001) << 6000u << 0 << false;
        QTest::newRow("PDO, write") << uint8_t(4) << uint16_t(0x4002) << 6000u << 0 << false;
        QTest::newRow("step program, one move") << uint8_t(5) << uint16_t(0x5001) << 6000u << 0 << false;
        QTest::newRow("SDO debug, read") << uint8_t(6) << uint16_t(0x6001) << 500u << 0 << false;
        QTest::newRow("SDO debug, write refused (three aborts)") << uint8_t(6) << uint16_t(0x6002) << 500u << 0 << true;
        QTest::newRow("bus, scan") << uint8_t(8) << uint16_t(0x8001) << 3000u << 0 << true;
        QTest::newRow("bus, error history of node 1") << uint8_t(8) << uint16_t(0x8101) << 1000u << 0 << false;
        QTest::newRow("bus, NMT start to every node") << uint8_t(8) << uint16_t(0x8800) << 500u << 0 << true;
        QTest::newRow("one-key read") << uint8_t(7) << uint16_t(0x7001) << 9000u << 0 << false;
        QTest::newRow("one-key configure") << uint8_t(7) << uint16_t(0x7002) << 9000u << 0 << false;
    }
    void sameFramesOnEitherPace()
    {
        QFETCH(uint8_t, page);
        QFETCH(uint16_t, code);
        QFETCH(uint32_t, ticks);
        QFETCH(int, silentObject);
        QFETCH(bool, ownSpacing);
        Run fifty = record(LinkPace::Pace::Ticks50, page, code, ticks, uint16_t(silentObject));
        Run answer = record(LinkPace::Pace::OnAnswer, page, code, ticks, uint16_t(silentObject));
        QVERIFY(!fifty.frames.isEmpty());
        // The rotation has no end: the answer pace gets through it more often.
        if (page == 0)
            answer.frames = answer.frames.mid(0, fifty.frames.size());
        QCOMPARE(answer.frames, fifty.frames);
        QCOMPARE(answer.boxes, fifty.boxes);
        QCOMPARE(answer.result, fifty.result);
        // The answer pace did change the spacing.
        if (!ownSpacing && fifty.frames.size() > 1) {
            QVERIFY2(fifty.medianGap >= 50, qPrintable(QString::number(fifty.medianGap)));
            QVERIFY2(answer.medianGap < 50, qPrintable(QString::number(answer.medianGap)));
        }
    }
};

QTEST_MAIN(LinkPaceTest)
#include "tst_linkpace.moc"
