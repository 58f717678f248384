// Page 9 against the virtual drive: the scope samples its channels in turn in
// the status monitor's place, each sample with the time its answer was read,
// on either pace; it pauses for a page job and triggers on a motion button.

#include "pages/modecontrolpage.h"
#include "pages/scopepage.h"
#include "protocol/linkpace.h"
#include "tests/support/harness.h"

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QImage>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(LinkPace::Pace)

class ScopePageTest : public QObject {
    Q_OBJECT

    static ScopePage &scope(Harness &h) { return h.window().scopePage(); }
    template <typename T> static T *widget(Harness &h, const char *name)
    {
        return h.window().findChild<T *>(QLatin1String(name));
    }
    // Combo k (1..4) picks list item `item` (0 none, 1.. the listed objects).
    static void pick(Harness &h, int k, int item)
    {
        widget<QComboBox>(h, qPrintable(QStringLiteral("t9_g1_comboBox_ch%1").arg(k)))->setCurrentIndex(item);
    }

private slots:
    void cleanup() { LinkPace::set(LinkPace::Pace::Ticks50); }

    // Reads of the channels' objects in channel order, nothing else on the
    // wire (the status monitor has given up its slot), and a capture whose
    // samples carry rising answer times, as far apart as the pace allows.
    void samplesInChannelOrderWithRisingTimes_data()
    {
        QTest::addColumn<LinkPace::Pace>("pace");
        QTest::addColumn<QVector<int>>("items");  // list items of combos 1..4
        QTest::addColumn<QVector<uint16_t>>("objects");
        QTest::addColumn<double>("spacingMs");
        QTest::newRow("50-tick pace, position and velocity")
            << LinkPace::Pace::Ticks50 << QVector<int>{1, 2, 0, 0} << QVector<uint16_t>{0x6064, 0x606C}
            << 54.0;  // the first grid point 50 ticks after the request
        QTest::newRow("answer pace, four channels, one left empty between")
            << LinkPace::Pace::OnAnswer << QVector<int>{1, 0, 3, 8} << QVector<uint16_t>{0x6064, 0x6041, 0x2003}
            << 3.0;  // the drive's 2 ms and the tick that takes the answer
        QTest::newRow("answer pace, torque and following error")
            << LinkPace::Pace::OnAnswer << QVector<int>{7, 6, 0, 0} << QVector<uint16_t>{0x6077, 0x60F4} << 3.0;
    }
    void samplesInChannelOrderWithRisingTimes()
    {
        QFETCH(LinkPace::Pace, pace);
        QFETCH(QVector<int>, items);
        QFETCH(QVector<uint16_t>, objects);
        QFETCH(double, spacingMs);
        LinkPace::set(pace);
        Harness h;
        h.drive().setInputs(0x0005);
        h.run(60);
        for (int k = 0; k < 4; ++k)
            pick(h, k + 1, items[k]);
        h.clearSentFrames();
        QVERIFY(scope(h).start());
        h.run(1200);
        scope(h).stop();

        const QVector<Harness::SentFrame> &sent = h.sentFrames();
        QVERIFY(sent.size() >= 20);
        for (int i = 0; i < sent.size(); ++i) {
            QCOMPARE(sent[i].command(), uint8_t(0x40));
            QCOMPARE(sent[i].index(), objects[i % objects.size()]);
        }
        const ScopeCapture &c = scope(h).capture();
        QCOMPARE(c.channelCount(), objects.size());
        QVERIFY(c.rows() * objects.size() >= sent.size() - 1);
        double last = -1;
        for (int r = 0; r < c.rows(); ++r) {
            for (int ch = 0; ch < c.channelCount() && c.sampled(r, ch); ++ch) {
                QVERIFY(c.valid(r, ch));
                if (last >= 0)
                    QCOMPARE(c.time(r, ch) - last, spacingMs);
                last = c.time(r, ch);
                if (objects[ch] == 0x6041)
                    QCOMPARE(c.value(r, ch), double(0x0637));
                if (objects[ch] == 0x2003)
                    QCOMPARE(c.value(r, ch), 5.0);
            }
        }
        QCOMPARE(h.boxes().size(), 0);
    }

    // A motion button while the scope runs: the job's transfers go out whole,
    // the scope waits for them and goes on; no sample is lost on the way.
    void pausesForAPageJob()
    {
        LinkPace::set(LinkPace::Pace::OnAnswer);
        Harness h;
        h.run(60);
        QVERIFY(scope(h).start());
        h.clearSentFrames();  // from here on the status monitor has no turn
        h.run(100);
        h.window().findChild<QPushButton *>(QStringLiteral("g_button_group1_1_relative_post"))->click();
        h.run(400);
        QCOMPARE(h.window().pageJobs().pageJobBusy, uint8_t(0));
        QStringList order;  // "s" a scope read, "p" the page's frame, runs of one kind once
        int pageFrames = 0;
        for (const Harness::SentFrame &f : h.sentFrames()) {
            const bool scopeRead = f.command() == 0x40 && (f.index() == 0x6064 || f.index() == 0x606C);
            pageFrames += scopeRead ? 0 : 1;
            const QString kind = scopeRead ? QStringLiteral("s") : QStringLiteral("p");
            if (order.isEmpty() || order.last() != kind)
                order << kind;
        }
        QCOMPARE(order, (QStringList{"s", "p", "s"}));
        QCOMPARE(pageFrames, 8);  // 0x200E, 0x6081, 0x6083, 0x607A, 0x6084, 0x6060, 0x4F, 0x5F
        const ScopeCapture &c = scope(h).capture();
        for (int r = 0; r < c.completeRows(); ++r) {
            QVERIFY(c.valid(r, 0));
            QVERIFY(c.valid(r, 1));
        }
        // The move is on the plot: the position has left its start.
        QCOMPARE(c.value(0, 0), 0.0);
        QVERIFY(c.value(c.completeRows() - 1, 0) > 0);
    }

    // Single mode armed on motion: the move button is the trigger, the
    // capture holds its pre-trigger share at rest and then the ramp, and ends
    // by itself once its length is in.
    void armOnMotionCapturesTheMove()
    {
        LinkPace::set(LinkPace::Pace::OnAnswer);
        Harness h;
        ModeControlPage &motion = h.window().modeControlPage();
        motion.setParamGroup1Value(0x6081, 300);   // rpm
        motion.setParamGroup1Value(0x6083, 20);    // rps/s: a quarter of a second up to speed
        motion.setParamGroup1Value(0x6084, 20);
        motion.setParamGroup1Value(0x607A, 50000);
        h.run(60);
        widget<QComboBox>(h, "t9_g2_comboBox_mode")->setCurrentIndex(1);
        widget<QCheckBox>(h, "t9_g2_checkBox_arm_on_motion")->setChecked(true);
        widget<QSpinBox>(h, "t9_g2_spinBox_length_ms")->setValue(1000);
        widget<QSpinBox>(h, "t9_g2_spinBox_pretrigger")->setValue(20);
        QVERIFY(scope(h).start());
        h.run(400);
        QVERIFY(!scope(h).capture().triggered());
        h.window().findChild<QPushButton *>(QStringLiteral("g_button_group1_1_relative_post"))->click();
        QVERIFY(h.runUntil([&]() { return !scope(h).running(); }, 3000));

        const ScopeCapture &c = scope(h).capture();
        QVERIFY(c.triggered());
        QVERIFY(c.time(0, 0) >= -200 && c.time(0, 0) < -190);
        QVERIFY(c.time(c.rows() - 1, 0) >= 800);
        // At rest before the trigger; then the velocity climbs through many
        // samples (a ramp, not a step) and the position follows.
        int rising = 0;
        double previous = 0;
        for (int r = 0; r < c.completeRows(); ++r) {
            const double v = c.value(r, 1);
            if (c.time(r, 1) < 0)
                QCOMPARE(v, 0.0);
            else if (v > previous && v < 300)
                ++rising;
            previous = v;
        }
        QVERIFY2(rising > 20, qPrintable(QString::number(rising)));
        QVERIFY(c.value(c.completeRows() - 1, 0) > c.value(0, 0));
    }

    // Both exports go through the atomic save: a file that is whole, or a box and nothing.
    void exports_data()
    {
        QTest::addColumn<bool>("png");
        QTest::addColumn<bool>("intoMissingFolder");
        QTest::newRow("csv") << false << false;
        QTest::newRow("png") << true << false;
        QTest::newRow("csv into a folder that is not there") << false << true;
        QTest::newRow("png into a folder that is not there") << true << true;
    }
    void exports()
    {
        QFETCH(bool, png);
        QFETCH(bool, intoMissingFolder);
        QTemporaryDir dir;
        Harness h;
        QVERIFY(scope(h).start());
        h.run(300);
        scope(h).stop();
        const QString file = dir.filePath(intoMissingFolder ? QStringLiteral("gone/scope") : QStringLiteral("scope"))
                             + (png ? QStringLiteral(".png") : QStringLiteral(".csv"));
        const bool saved = png ? scope(h).exportPng(file) : scope(h).exportCsv(file);
        QCOMPARE(saved, !intoMissingFolder);
        QCOMPARE(h.boxes().size(), intoMissingFolder ? 1 : 0);
        if (intoMissingFolder) {
            QCOMPARE(h.boxes().first().text, QStringLiteral("保存文件错误"));
            QVERIFY(!QFile::exists(file));
        } else if (png) {
            QVERIFY(!QImage(file).isNull());
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(f.readAll()), scope(h).capture().csv());
        }
    }

    // The menu's pace, one action checked, and the label saying which is in force.
    void paceMenuAndRateLabel()
    {
        Harness h(1, false);
        auto *fifty = h.window().findChild<QAction *>(QStringLiteral("actionPace50"));
        auto *answer = h.window().findChild<QAction *>(QStringLiteral("actionPaceAnswer"));
        QVERIFY(fifty && answer && fifty->isCheckable() && answer->isCheckable());
        QVERIFY(fifty->isChecked() && !answer->isChecked());
        QCOMPARE(h.shownText("t9_label_rate", "text"), QStringLiteral("0 samples/s, link pace: 50 ms"));
        answer->trigger();
        QVERIFY(LinkPace::onAnswer());
        QVERIFY(!fifty->isChecked() && answer->isChecked());
        QCOMPARE(h.shownText("t9_label_rate", "text"), QStringLiteral("0 samples/s, link pace: On answer"));
        fifty->trigger();
        QVERIFY(!LinkPace::onAnswer() && fifty->isChecked() && !answer->isChecked());
    }

    void englishTexts_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("text");
        QTest::newRow("channel 1") << "t9_g1_comboBox_ch1" << QByteArray("currentText") << "0x6064 position actual";
        QTest::newRow("channel 3") << "t9_g1_comboBox_ch3" << QByteArray("currentText") << "None";
        QTest::newRow("run") << "t9_g1_btn_1_run" << QByteArray("text") << "Run";
        QTest::newRow("stop") << "t9_g1_btn_2_stop" << QByteArray("text") << "Stop";
        QTest::newRow("mode") << "t9_g2_comboBox_mode" << QByteArray("currentText") << "Roll";
        QTest::newRow("edge") << "t9_g2_comboBox_trig_edge" << QByteArray("currentText") << "Rising";
        QTest::newRow("trigger channel") << "t9_g2_comboBox_trig_channel" << QByteArray("currentText") << "Channel 1";
        QTest::newRow("arm on motion") << "t9_g2_checkBox_arm_on_motion" << QByteArray("text") << "Arm on motion";
        QTest::newRow("csv") << "t9_g3_btn_1_export_csv" << QByteArray("text") << "Export CSV";
        QTest::newRow("png") << "t9_g3_btn_2_export_png" << QByteArray("text") << "Export PNG";
        QTest::newRow("pace menu") << "menu_pace" << QByteArray("title") << "Link pace";
    }
    void englishTexts()
    {
        QFETCH(QString, objectName);
        QFETCH(QByteArray, property);
        QFETCH(QString, text);
        Harness h(1, false);
        QCOMPARE(h.shownText(objectName, property.constData()), text);
    }
};

QTEST_MAIN(ScopePageTest)
#include "tst_scopepage.moc"
