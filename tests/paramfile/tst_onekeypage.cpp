// The one-key tab against the virtual drive: which page jobs a run hands
// out and in what order, what the progress bar shows, the operating mode on
// the wire, and how a run ends on failure, on stop and when the port closes.

#include "pages/basicparampage.h"
#include "pages/iopage.h"
#include "pages/modecontrolpage.h"
#include "pages/pdopage.h"
#include "paramfile/onekeypage.h"
#include "tests/support/harness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QtTest>

namespace {

// Which run stage a page frame belongs to.
QString stageOf(uint16_t index)
{
    // Sorts frame indexes into the run's stages; an index outside every stage becomes its hex
    // number, so an unexpected frame stands out in the stage list. For example 0x2005 is basic and
    // 0x1A01 is pdo.
    if ((index >= 0x2000 && index <= 0x200C) || index == 0x2040 || index == 0x2041)
        return QStringLiteral("basic");
    if (index == 0x6060)
        return QStringLiteral("mode");
    if (index == 0x200E || index == 0x6081 || index == 0x6083 || index == 0x6084 || index == 0x607A || index == 0x60FF)
        return QStringLiteral("group1");
    if (index == 0x6098 || index == 0x6099 || index == 0x609A || index == 0x607C)
        return QStringLiteral("homing");
    if (index == 0x2030)
        return QStringLiteral("io");
    if (index >= 0x1600 && index <= 0x1A03)
        return QStringLiteral("pdo");
    return QString::number(index, 16);
}

// The check boxes of the five groups, switched together by setGroups and expected to be checked at
// start-up.
const char *const kGroupBoxes[5] = {"t7_g2_n1_checkBox", "t7_g2_n4_checkBox", "t7_g2_n5_checkBox", "t7_g2_n6_checkBox",
                                     "t7_g2_n7_checkBox"};

} // namespace

class OneKeyPageTest : public QObject {
    Q_OBJECT

    template <typename T> static T *find(Harness &h, const char *name)
    {
        // qFatal stops at once and names the widget, so a renamed object fails loudly instead of
        // being dereferenced as null.
        T *w = h.window().findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    static QPushButton *button(Harness &h, const char *name) { return find<QPushButton>(h, name); }
    static QProgressBar *bar(Harness &h) { return find<QProgressBar>(h, "t7_g2_n8_progressBar"); }
    static void setGroups(Harness &h, bool on)
    {
        for (const char *name : kGroupBoxes)
            find<QCheckBox>(h, name)->setChecked(on);
    }
    // Stages in the order the drive saw them, and how many frames each had.
    static QStringList stages(Harness &h)
    {
        // Consecutive frames of one stage are counted into a single "stage count" entry, and a
        // stage that returns after another starts a new entry. For example, 11 basic frames
        // followed by 1 mode frame give "basic 11", "mode 1".
        QStringList order;
        for (const auto &f : h.pageFrames()) {
            const QString s = stageOf(f.index());
            // The space in the prefix test stops one stage from matching another stage whose name
            // begins with the same text.
            if (order.isEmpty() || !order.last().startsWith(s + QLatin1Char(' ')))
                order << s + QStringLiteral(" 0");
            // Reads the count after the space and writes it back one higher.
            const int n = order.last().section(QLatin1Char(' '), 1).toInt();
            order.last() = s + QLatin1Char(' ') + QString::number(n + 1);
        }
        return order;
    }
    static QList<int> pageTabsEnabled(Harness &h)
    {
        // One entry per tab in tab order: 1 for enabled and 0 for disabled.
        auto *tabs = find<QTabWidget>(h, "tabWidget");
        QList<int> enabled;
        for (int i = 0; i < tabs->count(); ++i)
            enabled << int(tabs->isTabEnabled(i));
        return enabled;
    }
    // Clicks the button and steps until the run is over and idle again.
    static bool runToTheEnd(Harness &h, const char *start)
    {
        button(h, start)->click();
        // Steps six ticks first so the sequencer has left Idle; waiting for Idle straight after
        // the click could end before the run starts. Returns false if Idle does not come back
        // within the limit.
        h.run(6);
        return h.runUntil([&h]() { return h.window().oneKeyPage().sequencer().oneKeyJob() == OneKeySequencer::Idle; },
                          60000);
    }
    static QStringList boxTexts(const Harness &h)
    {
        // Each box as "title|text", so it can be compared with a whole expected string.
        QStringList texts;
        for (const auto &b : h.boxes())
            texts << b.title + QLatin1Char('|') + b.text;
        return texts;
    }

private slots:
    void englishTexts_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("text");
        QTest::newRow("mode label") << "t7_g2_n3a_label" << "text" << "Work Mode";
        QTest::newRow("mode item") << "t7_g2_n3_comboBox" << "currentText" << "1- PP Mode";
        QTest::newRow("group 1") << "t7_g2_n1_checkBox" << "text" << "Basic Parameters";
        QTest::newRow("group 2") << "t7_g2_n4_checkBox" << "text" << "Control-Parameter Group1";
        QTest::newRow("group 3") << "t7_g2_n5_checkBox" << "text" << "Control-HM Parameters";
        QTest::newRow("group 4") << "t7_g2_n6_checkBox" << "text" << "DI/DO Parameters";
        QTest::newRow("group 5") << "t7_g2_n7_checkBox" << "text" << "PDO Settings";
        QTest::newRow("read") << "t7_g3_pushButton_1_read" << "text" << "Read";
        QTest::newRow("configure") << "t7_g3_pushButton_1_OKC" << "text" << "One-click Setup";
        QTest::newRow("stop") << "t7_g3_pushButton_2_stop" << "text" << "Cancel";
        QTest::newRow("store") << "t7_g2_btn_22_save_power_down_param" << "text" << "Save Parameters";
        QTest::newRow("import") << "t7_g1_pushButton_2_import_param" << "text" << "Import Parameters";
        QTest::newRow("export") << "t7_g1_pushButton_3_export_param" << "text" << "Export Parameters";
        QTest::newRow("compare") << "t7_g1_pushButton_4_compare" << "text" << "Compare with drive";
    }
    void englishTexts()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, property);
        QFETCH(QString, text);
        Harness h(1, false);
        // shownText reads the named property of the named widget; the property name is passed as
        // Latin-1 bytes.
        QCOMPARE(h.shownText(objectName, property.toLatin1().constData()), text);
    }

    void startUpAndPortState()
    {
        Harness h(1, false);
        auto *combo = find<QComboBox>(h, "t7_g2_n3_comboBox");
        // PP mode, item 1, is selected at start-up, and item 0 is disabled in the model so it
        // cannot be picked.
        QCOMPARE(combo->currentIndex(), 1);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, (QStringList{"0- Undefined", "1- PP Mode", "3-PV Mode", "6-HM Mode"}));
        // qobject_cast gives null unless the combo's model is a QStandardItemModel, and then the
        // check fails instead of reading the item flags.
        auto *model = qobject_cast<QStandardItemModel *>(combo->model());
        QVERIFY(model && !model->item(0)->isEnabled() && model->item(1)->isEnabled());
        for (const char *name : kGroupBoxes)
            QVERIFY2(find<QCheckBox>(h, name)->isChecked(), name);
        auto *tabs = find<QTabWidget>(h, "tabWidget");
        QCOMPARE(tabs->tabText(tabs->indexOf(find<QWidget>(h, "tab_7"))), QStringLiteral("One-click Setup"));

        // These widgets follow the port state; the import, export and store buttons stay enabled
        // with no port open.
        const char *const followPort[] = {"t7_g2_n1_checkBox", "t7_g2_n3a_label", "t7_g2_n3_comboBox",
                                          "t7_g2_n4_checkBox", "t7_g2_n7_checkBox", "t7_g3_pushButton_1_read",
                                          "t7_g3_pushButton_1_OKC", "t7_g3_pushButton_2_stop", "t7_g2_n8_progressBar"};
        const char *const alwaysOn[] = {"t7_g1_pushButton_2_import_param", "t7_g1_pushButton_3_export_param",
                                        "t7_g2_btn_22_save_power_down_param"};
        // The order false, true, false checks both the enable and the disable transition, with the
        // bar staying at 0 each time.
        for (bool open : {false, true, false}) {
            h.window().openSucess(open);
            for (const char *name : followPort)
                QVERIFY2(find<QWidget>(h, name)->isEnabled() == open, name);
            for (const char *name : alwaysOn)
                QVERIFY2(find<QWidget>(h, name)->isEnabled(), name);
            QCOMPARE(bar(h)->value(), 0);
        }
    }

    void read_data()
    {
        QTest::addColumn<bool>("groups");
        QTest::addColumn<QStringList>("stages");
        QTest::addColumn<QList<int>>("progress");
        // Reading every group gives 11 basic frames, against 10 when configuring below, plus mode
        // 1, group1 6, homing 5, io 7 and pdo 44, and the bar steps from 20 to 100.
        QTest::newRow("every group") << true
                                     << QStringList{"basic 11", "mode 1", "group1 6", "homing 5", "io 7", "pdo 44"}
                                     << QList<int>{20, 40, 50, 60, 80, 95, 100};
        // With no group checked only the mode is read, and the bar still reaches 100, through
        // different steps.
        QTest::newRow("no group") << false << QStringList{"mode 1"} << QList<int>{10, 40, 45, 55, 70, 90, 100};
    }
    void read()
    {
        QFETCH(bool, groups);
        QFETCH(QStringList, stages);
        QFETCH(QList<int>, progress);
        Harness h;
        // Drive values that differ from the page defaults (15, 50, 150, 0 and 0 in the no-group
        // row), so each check shows whether its group was read.
        h.drive().setValue(0x2005, 0, 22);
        h.drive().setValue(0x6060, 0, 3);
        h.drive().setValue(0x6081, 0, 77);
        h.drive().setValue(0x6099, 1, 123);
        h.drive().setValue(0x2030, 2, 6);
        h.drive().setValue(0x1A01, 1, 0x60640020);
        setGroups(h, groups);
        // Lets the start-up traffic pass before the sent frames are cleared, so only the run's
        // frames are counted.
        h.run(100);
        h.clearSentFrames();
        QList<int> shown;
        // Records every bar value change in order; the captured list lives until the end of this
        // test.
        connect(bar(h), &QProgressBar::valueChanged, this, [&shown](int v) { shown << v; });

        button(h, "t7_g3_pushButton_1_read")->click();
        // During the run the first five tabs are disabled and the last three stay enabled.
        QCOMPARE(pageTabsEnabled(h), (QList<int>{0, 0, 0, 0, 0, 1, 1, 1}));
        h.run(6);
        QVERIFY(h.runUntil([&h]() { return h.window().oneKeyPage().sequencer().oneKeyJob() == OneKeySequencer::Idle; },
                           60000));

        QCOMPARE(OneKeyPageTest::stages(h), stages);
        // 0x40 is the CANopen SDO upload request, so a read run only reads from the drive.
        for (const auto &f : h.pageFrames())
            QCOMPARE(f.command(), uint8_t(0x40));
        QCOMPARE(shown, progress);
        QCOMPARE(bar(h)->isEnabled(), true);
        QCOMPARE(pageTabsEnabled(h), (QList<int>{1, 1, 1, 1, 1, 1, 1, 1}));
        // pageJobBusy back at 0 means that no page job is still running.
        QCOMPARE(h.window().pageJobs().pageJobBusy, uint8_t(0));
        QVERIFY(h.boxes().isEmpty());
        // Mode 3 from the drive selects "3-PV Mode" even when no group is checked, because the
        // mode is read in every run.
        QCOMPARE(find<QComboBox>(h, "t7_g2_n3_comboBox")->currentText(), QStringLiteral("3-PV Mode"));
        MainWindow &w = h.window();
        QCOMPARE(w.basicParamPage().basicParamValue(1, 2), uint16_t(groups ? 22 : 15));
        QCOMPARE(w.modeControlPage().paramGroup1Value(0x6081), groups ? 77 : 50);
        QCOMPARE(w.modeControlPage().homingParamValue(2), groups ? 123 : 150);
        QCOMPARE(w.ioPage().ioTerminalValue(2), uint16_t(groups ? 6 : 0));
        QCOMPARE(w.pdoPage().pdoMapping(PdoPage::PdoKind::Transmit, 1, 1), groups ? 0x60640020u : 0u);
        // The status monitor has the line back.
        h.clearSentFrames();
        h.run(500);
        // After the run frames still go out but none of them is a page frame, so the line has gone
        // back to the status monitor.
        QVERIFY(!h.sentFrames().isEmpty() && h.pageFrames().isEmpty());
    }

    void modeFromTheDrive_data()
    {
        QTest::addColumn<uint32_t>("driveMode");
        QTest::addColumn<int>("item");
        QTest::newRow("1") << 1u << 1;
        QTest::newRow("3") << 3u << 2;
        QTest::newRow("6") << 6u << 3;
        // The combo has no item for mode 2, so it shows item 0, as it does for mode 0.
        QTest::newRow("2 has no item") << 2u << 0;
        QTest::newRow("0") << 0u << 0;
    }
    void modeFromTheDrive()
    {
        QFETCH(uint32_t, driveMode);
        QFETCH(int, item);
        Harness h;
        setGroups(h, false);
        h.drive().setValue(0x6060, 0, driveMode);
        QVERIFY(runToTheEnd(h, "t7_g3_pushButton_1_read"));
        QCOMPARE(find<QComboBox>(h, "t7_g2_n3_comboBox")->currentIndex(), item);
    }

    // Every group's write job in order, the mode as one byte, and the drive holds what was sent.
    void configureEveryGroup()
    {
        Harness h;
        MainWindow &w = h.window();
        w.oneKeyPage().setOneKeyModeValue(6);
        w.basicParamPage().setBasicParamValue(1, 2, 19);
        w.modeControlPage().setParamGroup1Value(0x60FF, uint32_t(-300));
        w.modeControlPage().setHomingParamValue(1, 24);
        w.ioPage().setIoTerminalValue(13, 3);
        // This TPDO parameter is expected in drive object 0x1802, subindex 3, as checked below.
        w.pdoPage().setTpdoParameter(2, 3, 500);
        h.run(100);
        h.clearSentFrames();
        QList<int> shown;
        connect(bar(h), &QProgressBar::valueChanged, this, [&shown](int v) { shown << v; });
        QVERIFY(runToTheEnd(h, "t7_g3_pushButton_1_OKC"));

        // Configure sends 10 basic frames where a read sends 11; the other stages have the same
        // counts as a read.
        QCOMPARE(stages(h), (QStringList{"basic 10", "mode 1", "group1 6", "homing 5", "io 7", "pdo 44"}));
        QCOMPARE(shown, (QList<int>{20, 40, 50, 60, 80, 95, 100}));
        const auto mode = h.framesFor(0x6060);
        QCOMPARE(mode.size(), 1);
        // The frame bytes from offset 6 hold the SDO data: 0x2F is an expedited download of one
        // byte, then comes index 0x6060 in little-endian order, subindex 0 and the value 6.
        QCOMPARE(mode.first().bytes.mid(6).toHex(' '), QByteArray("2f 60 60 00 06 00 00 00"));
        QCOMPARE(h.drive().value(0x6060, 0), 6u);
        QCOMPARE(h.drive().value(0x2005, 0), 19u);
        QCOMPARE(h.drive().value(0x60FF, 0), uint32_t(-300));
        QCOMPARE(h.drive().value(0x6098, 0), 24u);
        QCOMPARE(h.drive().value(0x2030, 13), 3u);
        QCOMPARE(h.drive().value(0x1802, 3), 500u);
        QVERIFY(h.boxes().isEmpty());
    }

    // A page that fails has shown its box; the run stops there and shows no other.
    void failingBasicReadStopsTheRun()
    {
        Harness h;
        h.run(100);
        // With the drive disconnected, the first basic read gets no answer, and it is sent three
        // times before the box appears.
        h.setDriveConnected(false);
        h.clearSentFrames();
        button(h, "t7_g3_pushButton_1_read")->click();
        QVERIFY(h.runUntil([&h]() { return !h.boxes().isEmpty(); }, 5000));
        // Reconnecting and running 3000 more ticks shows that the run does not start again by
        // itself.
        h.setDriveConnected(true);
        h.run(3000);
        QCOMPARE(boxTexts(h), QStringList{QStringLiteral("错误提示|基础参数，读错误")});
        QCOMPARE(stages(h), QStringList{"basic 3"});  // one read, sent three times
        // After a failure the bar is disabled and back at 0, and every tab is enabled again.
        QCOMPARE(bar(h)->isEnabled(), false);
        QCOMPARE(bar(h)->value(), 0);
        QCOMPARE(pageTabsEnabled(h), (QList<int>{1, 1, 1, 1, 1, 1, 1, 1}));
        QCOMPARE(h.window().oneKeyPage().sequencer().oneKeyJob(), int16_t(OneKeySequencer::Idle));
        QCOMPARE(h.window().pageJobs().pageJobBusy, uint8_t(0));
    }

    void modeTransferFails_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("box");
        QTest::newRow("read") << "t7_g3_pushButton_1_read" << "错误提示|运行模式，读错误";
        QTest::newRow("configure") << "t7_g3_pushButton_1_OKC" << "错误提示|运行模式，写错误";
    }
    void modeTransferFails()
    {
        QFETCH(QString, start);
        QFETCH(QString, box);
        Harness h;
        // Unchecking the basic group makes the mode the first transfer of the run.
        find<QCheckBox>(h, "t7_g2_n1_checkBox")->setChecked(false);
        // The drive never answers the mode object, so the mode transfer is sent three times and
        // then fails.
        h.drive().faults().silentObjects.insert(0x606000);
        h.run(100);
        h.clearSentFrames();
        button(h, start.toLatin1().constData())->click();
        h.run(5000);
        QCOMPARE(boxTexts(h), QStringList{box});
        QCOMPARE(stages(h), QStringList{"mode 3"});  // nothing after the mode
        QCOMPARE(bar(h)->isEnabled(), false);
        QCOMPARE(pageTabsEnabled(h), (QList<int>{1, 1, 1, 1, 1, 1, 1, 1}));
        QCOMPARE(h.window().pageJobs().pageJobBusy, uint8_t(0));
    }

    void stopDuringTheIoJob()
    {
        Harness h;
        h.run(100);
        h.clearSentFrames();
        button(h, "t7_g3_pushButton_1_read")->click();
        // Waits for the first I/O frame and then lets 60 ticks pass, so the stop lands in the
        // middle of that job.
        QVERIFY(h.runUntil([&h]() { return !h.framesFor(0x2030).isEmpty(); }, 30000));
        h.run(60);
        button(h, "t7_g3_pushButton_2_stop")->click();
        // Stop takes effect at once: the bar is disabled and the tabs are enabled before any
        // further tick.
        QCOMPARE(bar(h)->isEnabled(), false);
        QCOMPARE(pageTabsEnabled(h), (QList<int>{1, 1, 1, 1, 1, 1, 1, 1}));
        h.run(2000);
        const QStringList seen = stages(h);
        QCOMPARE(seen.mid(0, 4), (QStringList{"basic 11", "mode 1", "group1 6", "homing 5"}));
        QCOMPARE(seen.size(), 5);  // the I/O job ends where it was; no PDO job follows
        // The I/O stage has some frames, but fewer than the 7 of a complete job.
        QVERIFY(seen.last().startsWith(QLatin1String("io ")) && seen.last() != QLatin1String("io 7"));
        QCOMPARE(h.window().pageJobs().pageJobResult, uint8_t(0));  // the I/O page never completed
        QCOMPARE(h.window().pageJobs().pageJobBusy, uint8_t(0));
        QCOMPARE(bar(h)->value(), 0);
        QVERIFY(h.boxes().isEmpty());
    }

    // The port closes mid-run: the run ends, and after reopening a new one runs to the end.
    void portClosedMidRun()
    {
        Harness h;
        h.run(100);
        button(h, "t7_g3_pushButton_1_read")->click();
        // Waits until the group1 stage is under way, since 0x6083 is one of its objects, before
        // the port is closed.
        QVERIFY(h.runUntil([&h]() { return !h.framesFor(0x6083).isEmpty(); }, 30000));
        h.window().openSucess(false);
        h.run(100);
        QCOMPARE(h.window().oneKeyPage().sequencer().oneKeyJob(), int16_t(OneKeySequencer::Idle));
        QCOMPARE(h.window().pageJobs().pageJobBusy, uint8_t(0));
        QCOMPARE(bar(h)->isEnabled(), false);
        QCOMPARE(bar(h)->value(), 0);
        QCOMPARE(pageTabsEnabled(h), (QList<int>{1, 1, 1, 1, 1, 1, 1, 1}));

        h.window().openSucess(true);
        h.clearSentFrames();
        h.run(1000);
        // After reopening, 1000 ticks bring status frames but no page frames, so no leftover job
        // holds the line.
        QVERIFY(h.pageFrames().isEmpty());
        QVERIFY(!h.sentFrames().isEmpty());  // the status monitor runs: nothing holds the line

        QList<int> shown;
        connect(bar(h), &QProgressBar::valueChanged, this, [&shown](int v) { shown << v; });
        // A new run after reopening goes through every stage with the usual progress steps.
        QVERIFY(runToTheEnd(h, "t7_g3_pushButton_1_read"));
        QCOMPARE(shown, (QList<int>{20, 40, 50, 60, 80, 95, 100}));
        QVERIFY(h.boxes().isEmpty());
    }

    void storeParametersButton()
    {
        Harness h;
        h.run(100);
        h.clearSentFrames();
        button(h, "t7_g2_btn_22_save_power_down_param")->click();
        h.run(300);
        const auto frames = h.pageFrames();
        QCOMPARE(frames.size(), 1);
        // 0x2B is an expedited download of two bytes: index 0x2010, subindex 0, value 2, sent as
        // the button's only page frame.
        QCOMPARE(frames.first().bytes.mid(6).toHex(' '), QByteArray("2b 10 20 00 02 00 00 00"));
    }
};

QTEST_MAIN(OneKeyPageTest)
#include "tst_onekeypage.moc"
