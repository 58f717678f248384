// The bus tab in the deterministic harness: what it lists and shows, its NMT
// buttons, the error history, the fault code in words on the status tab, and
// what the bus does to a page job (a reboot, a flood of emergencies, an NMT
// command, other nodes' heartbeats) - and that it leaves the pages' frames alone.

#include "pages/basicparampage.h"
#include "pages/buspage.h"
#include "protocol/sdoclient.h"
#include "tests/support/harness.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

void click(Harness &h, const char *name)
{
    QPushButton *button = h.window().findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    button->click();
}

QTreeWidget *tree(Harness &h, const char *name)
{
    return h.window().findChild<QTreeWidget *>(QLatin1String(name));
}

// A row of the nodes' table, its cells joined by '|'.
QString row(Harness &h, uint8_t node)
{
    QTreeWidgetItem *item = h.window().busPage().nodeItem(node);
    if (!item)
        return QStringLiteral("<no row>");
    QStringList cells;
    for (int c = 0; c < BusPage::ColumnCount; ++c)
        cells << item->text(c);
    return cells.join(QLatin1Char('|'));
}

QStringList rows(QTreeWidget *t)
{
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c)
            cells << t->topLevelItem(i)->text(c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The frames of COB-ID 0 (NMT), in hex.
QStringList nmtFrames(const Harness &h)
{
    QStringList out;
    for (const Harness::SentFrame &f : h.sentFrames()) {
        if (f.bytes.size() == 8 && f.bytes.startsWith(QByteArray::fromHex("0000000000")))
            out << QString::fromLatin1(f.bytes.mid(6).toHex(' '));
    }
    return out;
}

QByteArray emergency(uint8_t node, uint16_t code)
{
    QByteArray f = QByteArray::fromHex("000000000008");
    f[4] = char(0x80 + node);
    return f + char(code & 0xFF) + char(code >> 8) + QByteArray::fromHex("11 00 00 00 00 00");
}

// Frames as (tick since the first, bytes) - what a page's pacing is made of.
QStringList pacing(const QVector<Harness::SentFrame> &frames)
{
    QStringList out;
    for (const Harness::SentFrame &f : frames)
        out << QStringLiteral("%1 %2").arg(f.tick - frames.first().tick).arg(QString::fromLatin1(f.bytes.toHex()));
    return out;
}

} // namespace

class BusPageTest : public QObject {
    Q_OBJECT

private slots:
    void init() { MessageBoxes::setQuestionAnswer(true); }

    // The scan in the harness: node 1 and node 5 (which refuses 0x1009) are
    // found, their identity read object by object; the status monitor pauses.
    void scanReadsIdentityAndPausesTheStatusMonitor_data()
    {
        QTest::addColumn<bool>("heldUp");
        QTest::newRow("the worker keeps up") << false;
        // A loaded machine: the worker stops for 120 ticks just after node 5's
        // name was asked for; its answer waits, and so does the next turn.
        QTest::newRow("the worker held up in an upload") << true;
    }
    void scanReadsIdentityAndPausesTheStatusMonitor()
    {
        QFETCH(bool, heldUp);
        Harness h;
        sim::VirtualDrive &five = h.addDrive(5);
        five.faults().abortObjects = {0x100900};
        five.setText(0x1008, "Orca57 CANopen stepper");
        h.run(100);
        h.clearSentFrames();
        click(h, "t8_g1_btn_1_scan");
        if (heldUp) {
            QVERIFY(h.runUntil([&]() {
                const QVector<Harness::SentFrame> &s = h.sentFrames();
                return !s.isEmpty() && s.last().command() == 0x40 && s.last().index() == 0x1008 && s.last().bytes.at(4) == 5;
            }, 5000));
            h.holdEngine(120);
        }
        QVERIFY(h.runUntil([&]() { return !h.window().busPage().working(); }, 5000));
        QCOMPARE(h.window().busPage().sequencer().found(), (QVector<uint8_t>{1, 5}));
        QCOMPARE(row(h, 5), QStringLiteral("5|||0x000005A7|0x00420057|0x00020005|0x24110005|Orca57 CANopen "
                                           "stepper|—|FW 2.05 drive-sim|"));
        QCOMPARE(h.shownText("t8_g1_label_scan", "text"), QStringLiteral("2 nodes found"));
        // The sweep, then only identity objects: no status read until the scan is over.
        const QVector<Harness::SentFrame> &sent = h.sentFrames();
        QVERIFY(sent.size() > 127);
        for (int n = 0; n < 127; ++n)
            QCOMPARE(uint8_t(sent[n].bytes.at(4)), uint8_t(n + 1));
        for (int i = 127; i < sent.size(); ++i) {
            const uint8_t command = sent[i].command();
            QVERIFY2(command == 0x60 || command == 0x70 || (command == 0x40 && sent[i].index() >= 0x1008
                                                             && sent[i].index() <= 0x1018),
                     sent[i].bytes.toHex(' ').constData());
        }
        QCOMPARE(h.window().pageJobs().pageJobBusy, uint8_t(0));
        QVERIFY(h.boxes().isEmpty());
    }

    // Heartbeats and emergencies of nodes nobody asked are listed as they
    // come: state, measured period, "lost" after three periods, the last
    // emergency in words and the history of emergencies.
    void passiveNodes()
    {
        Harness h;
        sim::VirtualDrive &five = h.addDrive(5);
        five.setValue(0x1017, 0, 100);
        five.setValue(0x2010, 0, 2);  // stored: it beats after the restart too
        h.run(50);
        five.powerCycle();
        h.run(10);
        QCOMPARE(row(h, 5), QStringLiteral("5|boot-up|||||||||"));
        h.run(300);
        QCOMPARE(row(h, 5).section(QLatin1Char('|'), 1, 2), QStringLiteral("pre-operational|100 ms"));
        five.setFaultCode(0x2310);
        h.run(BusPage::kRefreshTicks + 6);  // the table is redrawn at most every 100 ticks
        QCOMPARE(row(h, 5).section(QLatin1Char('|'), 10), QStringLiteral("0x2310 continuous over-current"));
        QCOMPARE(h.window().busPage().nodeItem(5)->toolTip(BusPage::ColEmergency),
                 QStringLiteral("0x2310 continuous over-current, register 0x03 (generic, current), manufacturer 18 06 00 00 00"));
        QStringList emcy = rows(tree(h, "t8_g4_treeWidget_emcy"));
        QCOMPARE(emcy.size(), 1);
        QCOMPARE(emcy[0].section(QLatin1Char('|'), 1),
                 QStringLiteral("5|0x2310|continuous over-current|0x03 (generic, current)"));
        five.setValue(0x1017, 0, 0);  // no more heartbeats
        h.run(320);
        QCOMPARE(row(h, 5).section(QLatin1Char('|'), 2, 2), QStringLiteral("100 ms, lost"));
        // Node 1 answered the status monitor: listed too.
        QVERIFY(h.window().busPage().nodeItem(1));
        // "Use this node" and a double-click make the row's node the window's.
        QTreeWidget *nodes = tree(h, "t8_treeWidget_nodes");
        nodes->setCurrentItem(h.window().busPage().nodeItem(5));
        click(h, "t8_g1_btn_2_use_node");
        QCOMPARE(h.window().nodeAddress(), 5);
        emit nodes->itemDoubleClicked(h.window().busPage().nodeItem(1), 0);
        QCOMPARE(h.window().nodeAddress(), 1);
    }

    // Each NMT button with the node selected in the table or all nodes; stop
    // and both resets ask first, and a "No" sends nothing.
    void nmtButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("stateOfFive");
        QTest::newRow("start") << "t8_g2_btn_1_nmt_start" << false << true << "" << "01 05" << "operational";
        QTest::newRow("stop") << "t8_g2_btn_2_nmt_stop" << false << true << "Stop node 5?" << "02 05" << "stopped";
        QTest::newRow("stop, answered no") << "t8_g2_btn_2_nmt_stop" << false << false << "Stop node 5?" << ""
                                           << "pre-operational";
        QTest::newRow("stop all") << "t8_g2_btn_2_nmt_stop" << true << true << "Stop all nodes?" << "02 00"
                                  << "stopped";
        QTest::newRow("pre-operational all") << "t8_g2_btn_3_nmt_preop" << true << true << "" << "80 00"
                                             << "pre-operational";
        QTest::newRow("reset node") << "t8_g2_btn_4_nmt_reset" << false << true << "Reset node 5?" << "81 05"
                                    << "boot-up";
        QTest::newRow("reset communication")
            << "t8_g2_btn_5_nmt_reset_comm" << false << true << "Reset the communication of node 5?" << "82 05"
            << "boot-up";
        QTest::newRow("reset communication of all")
            << "t8_g2_btn_5_nmt_reset_comm" << true << true << "Reset the communication of all nodes?" << "82 00"
            << "boot-up";
    }
    void nmtButtons()
    {
        QFETCH(QString, button);
        QFETCH(bool, all);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QString, frame);
        QFETCH(QString, stateOfFive);
        Harness h;
        sim::VirtualDrive &five = h.addDrive(5);
        five.setValue(0x1017, 0, 20);
        h.run(100);
        QTreeWidget *nodes = tree(h, "t8_treeWidget_nodes");
        nodes->setCurrentItem(h.window().busPage().nodeItem(5));
        h.window().findChild<QCheckBox *>(QStringLiteral("t8_g2_checkBox_all_nodes"))->setChecked(all);
        MessageBoxes::setQuestionAnswer(yes);
        h.clearBoxes();
        click(h, button.toLatin1().constData());
        h.run(60);
        QStringList asked;
        for (const Harness::Box &b : h.boxes())
            asked << (b.kind == MessageBoxes::Kind::Question ? b.text : QStringLiteral("not a question: ") + b.text);
        QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(nmtFrames(h), frame.isEmpty() ? QStringList() : QStringList{frame});
        // Node 5's next heartbeat (or boot-up) tells its new state.
        QCOMPARE(row(h, 5).section(QLatin1Char('|'), 1, 1), stateOfFive);
    }

    void errorHistory()
    {
        Harness h;
        h.drive().setFaultCode(0x2310);
        h.drive().setFaultCode(0x3210);
        h.drive().setFaultCode(0);
        h.run(50);
        click(h, "t8_g3_btn_1_read_errors");
        QVERIFY(h.runUntil([&]() { return !h.window().busPage().working(); }, 2000));
        QCOMPARE(rows(tree(h, "t8_g3_treeWidget_errors")),
                 (QStringList{"1|0x3210|DC link over-voltage|0x0000", "2|0x2310|continuous over-current|0x0000"}));
        click(h, "t8_g3_btn_2_clear_errors");
        QVERIFY(h.runUntil([&]() { return !h.window().busPage().working(); }, 2000));
        QCOMPARE(rows(tree(h, "t8_g3_treeWidget_errors")), QStringList{"||no entries|"});
        QCOMPARE(h.drive().value(0x1003, 0), 0u);
        QVERIFY(h.boxes().isEmpty());
    }

    void faultCodeInWordsOnTheStatusTab()
    {
        Harness h;
        h.drive().setFaultCode(0x4310);
        h.run(900);
        const QString words = QStringLiteral("0x4310 excess drive temperature");
        QCOMPARE(h.shownText("common_tw2_tab22_label_603F_text", "text"), words);
        QCOMPARE(h.shownText("common_tw2_tab22_lineEdit_603F", "toolTip"), words);
        h.drive().setFaultCode(0);
        h.run(900);
        QCOMPARE(h.shownText("common_tw2_tab22_label_603F_text", "text"), QString());
        QCOMPARE(h.shownText("common_tw2_tab22_lineEdit_603F", "toolTip"), QString());
    }

    // A page job (basic parameters, read all) while the bus does something
    // else: its frames and their spacing stay those of a quiet bus.
    void busTrafficDuringAPageJob_data()
    {
        QTest::addColumn<QString>("traffic");
        QTest::newRow("an emergency every millisecond from node 7") << "emergencies";
        QTest::newRow("NMT start pressed during the job: one turn of its own") << "nmt";
        QTest::newRow("heartbeats of two other nodes") << "heartbeats";
    }
    void busTrafficDuringAPageJob()
    {
        QFETCH(QString, traffic);
        auto pageJob = [](Harness &h, const std::function<void(int)> &eachTick) {
            h.window().on_actionManual_triggered();
            h.window().requestPageJob(1, 0x1001);
            h.window().markPageJobRequested();
            for (int t = 0; t < 1500; ++t) {
                h.run(1);
                eachTick(t);
            }
        };
        Harness quiet;
        pageJob(quiet, [](int) {});
        QCOMPARE(quiet.doneMarksSeen(), 1);
        const QVector<Harness::SentFrame> reference = quiet.sentFrames();
        QCOMPARE(reference.size(), BasicParamPage::kRowCount);

        Harness h;
        if (traffic == QLatin1String("heartbeats")) {
            h.addDrive(5).setValue(0x1017, 0, 10);
            h.addDrive(6).setValue(0x1017, 0, 7);
        }
        pageJob(h, [&](int t) {
            if (traffic == QLatin1String("emergencies")) {
                const QByteArray f = emergency(7, uint16_t(0x8110 + (t & 1)));
                SdoClient::feedReceived(f.constData(), f.size());
            } else if (traffic == QLatin1String("nmt") && t == 100) {
                click(h, "t8_g2_btn_1_nmt_start");
            }
        });
        QCOMPARE(h.doneMarksSeen(), 1);
        QVERIFY(h.boxes().isEmpty());
        QVector<Harness::SentFrame> page;
        for (const Harness::SentFrame &f : h.sentFrames()) {
            if (f.bytes.size() == 14)
                page << f;
        }
        if (traffic == QLatin1String("nmt")) {
            // It took a turn of its own in the job: 50 ticks at least from the frame before and to the one after.
            QCOMPARE(nmtFrames(h), QStringList{"01 01"});
            const QVector<Harness::SentFrame> &all = h.sentFrames();
            int at = 0;
            while (all[at].bytes.size() != 8)
                ++at;
            QVERIFY(at > 0 && at + 1 < all.size());
            QVERIFY(all[at].tick - all[at - 1].tick >= 50);
            QVERIFY(all[at + 1].tick - all[at].tick >= 50);
            QStringList bytesOnly, referenceBytes;
            for (const Harness::SentFrame &f : page)
                bytesOnly << QString::fromLatin1(f.bytes.toHex());
            for (const Harness::SentFrame &f : reference)
                referenceBytes << QString::fromLatin1(f.bytes.toHex());
            QCOMPARE(bytesOnly, referenceBytes);
            QCOMPARE(h.window().pageJobs().pageJobBusy, uint8_t(0));
            return;
        }
        QCOMPARE(pacing(page), pacing(reference));
        QCOMPARE(page.first().tick, reference.first().tick);
        if (traffic == QLatin1String("emergencies")) {
            QCOMPARE(int(h.window().busPage().monitor().emergencies().size()), BusMonitor::kMaxEmergencies);
            h.window().busPage().refreshNow();
            QCOMPARE(tree(h, "t8_g4_treeWidget_emcy")->topLevelItemCount(), BusMonitor::kMaxEmergencies);
        } else {
            QCOMPARE(row(h, 5).section(QLatin1Char('|'), 1, 2), QStringLiteral("pre-operational|10 ms"));
            QCOMPARE(row(h, 6).section(QLatin1Char('|'), 1, 2), QStringLiteral("pre-operational|7 ms"));
        }
    }

    // The drive reboots during a page job into another node number: the job
    // ends with its own failure box, the bus tab shows the boot-up, the tool goes on.
    void rebootDuringAPageJob()
    {
        Harness h;
        h.drive().setValue(0x2008, 0, 9);
        h.drive().setValue(0x2010, 0, 2);  // stored: the next power-up is node 9
        h.window().requestPageJob(1, 0x1001);
        h.window().markPageJobRequested();
        QVERIFY(h.runUntil([&]() { return h.pageFrames().size() == 4; }, 1000));
        h.drive().powerCycle();
        QVERIFY(h.runUntil([&]() { return !h.boxes().isEmpty(); }, 2000));
        QCOMPARE(h.boxes().size(), 1);
        QCOMPARE(h.boxes()[0].text, QStringLiteral("基础参数，读错误"));
        QCOMPARE(row(h, 9).section(QLatin1Char('|'), 0, 1), QStringLiteral("9|boot-up"));
        h.run(100);
        QCOMPARE(h.window().pageJobs().pageJobBusy, uint8_t(0));
        // Nothing hangs: the status rotation goes on, and a scan finds node 9.
        const int before = h.sentFrames().size();
        h.run(1000);
        QVERIFY(h.sentFrames().size() > before);
        click(h, "t8_g1_btn_1_scan");
        QVERIFY(h.runUntil([&]() { return !h.window().busPage().working(); }, 5000));
        QCOMPARE(h.window().busPage().sequencer().found(), QVector<uint8_t>{9});
    }

    void scanRefusedWhileAJobRuns_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("code");
        QTest::newRow("a page job") << 1 << 0x1001;
        QTest::newRow("a one-key read") << 7 << 0x7001;
    }
    void scanRefusedWhileAJobRuns()
    {
        QFETCH(int, page);
        QFETCH(int, code);
        Harness h;
        h.window().requestPageJob(uint8_t(page), uint16_t(code));
        h.run(200);
        QVERIFY(h.window().pageJobs().pageJobBusy);
        click(h, "t8_g1_btn_1_scan");
        h.run(200);
        QCOMPARE(h.boxes().size(), 1);
        QCOMPARE(h.boxes()[0].text, QStringLiteral("A page job or a one-key run is in progress: try again when it has ended."));
        for (const Harness::SentFrame &f : h.sentFrames())
            QCOMPARE(uint8_t(f.bytes.at(4)), uint8_t(0x01));  // node 1 only: no sweep
    }

    // Every page's frames with the bus monitor taking nothing (as before it
    // was there) and with it taking a busy bus's heartbeats and emergencies:
    // the same bytes at the same ticks.
    void pageFramesUnchangedByTheBusMonitor_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("code");
        QTest::newRow("basic parameters, read all") << 1 << 0x1001;
        QTest::newRow("relative move") << 2 << 0x2001;
        QTest::newRow("I/O, read") << 3 << 0x3001;
        QTest::newRow("PDO, read") << 4 << 0x4001;
        QTest::newRow("step program, run") << 5 << 0x5001;
        QTest::newRow("one-key read") << 7 << 0x7001;
        QTest::newRow("status rotation alone") << 0 << 0;
    }
    void pageFramesUnchangedByTheBusMonitor()
    {
        QFETCH(int, page);
        QFETCH(int, code);
        auto frames = [page, code](bool busyBus) {
            Harness h;
            if (busyBus) {
                sim::VirtualDrive &five = h.addDrive(5);
                five.setValue(0x1017, 0, 10);
                five.setFaultCode(0x2310);
            } else {
                h.window().busPage().monitor().detach();
            }
            if (page)
                h.window().requestPageJob(uint8_t(page), uint16_t(code));
            h.run(6000);
            QStringList out;
            for (const Harness::SentFrame &f : h.sentFrames())
                out << QStringLiteral("%1 %2").arg(f.tick).arg(QString::fromLatin1(f.bytes.toHex()));
            return out;
        };
        const QStringList before = frames(false);
        QVERIFY(before.size() > 5);
        QCOMPARE(frames(true), before);
    }
};

QTEST_MAIN(BusPageTest)
#include "tst_buspage.moc"
