// The bus tab in real time, on both kinds of link: drive-sim with drives at
// nodes 1 and 5 and a third number (9) that stays silent, the window's own
// tick loop and link worker.  The scan finds 1 and 5 with their identity,
// their heartbeats are measured, and an emergency of node 5 shows in words.
// Saves the bus tab to build/screens/bus.png (serial link).

#include "app/mainwindow.h"
#include "pages/buspage.h"
#include "tests/support/canbuspeer.h"
#include "tests/support/drivesimprocess.h"
#include "tests/support/eventwait.h"
#include "widgets/messageboxes.h"

#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {
QString cell(MainWindow &w, uint8_t node, int column)
{
    QTreeWidgetItem *item = w.busPage().nodeItem(node);
    return item ? item->text(column) : QStringLiteral("<no row>");
}
} // namespace

class LiveBusTest : public QObject {
    Q_OBJECT

    QStringList m_boxes;

private slots:
    void initTestCase()
    {
        MessageBoxes::setRecorder([this](MessageBoxes::Kind, const QString &, const QString &text) { m_boxes << text; });
    }
    void cleanupTestCase() { MessageBoxes::setRecorder({}); }

    void scanTwoDrivesAndASilentNumber_data()
    {
        QTest::addColumn<bool>("can");
        QTest::newRow("serial adapter") << false;
        QTest::newRow("CAN interface") << true;
    }
    void scanTwoDrivesAndASilentNumber()
    {
        QFETCH(bool, can);
        m_boxes.clear();
        const quint16 port = can ? freeTcpPort() : 0;
        QStringList options{"--node", "1,5,9", "--heartbeat-time", "200"};
        if (can)
            options << "--can" << QStringLiteral("virtualcan:") + virtualCanInterface(port);
        DriveSimProcess sim(options);
        QVERIFY(sim.isRunning());
        for (const char *c : {"node 9", "silent on", "heartbeat-time 0", "node 5", "text 1008 Orca57 CANopen stepper"})
            sim.command(QLatin1String(c));

        MainWindow w;
        w.resize(1380, 780);
        w.show();
        if (can) {
            comcfg_t cfg;
            cfg.linkKind = LinkCan;
            cfg.canPlugin = QStringLiteral("virtualcan");
            cfg.canInterface = virtualCanInterface(port);
            w.openLinkAtStart(cfg);
        } else {
            w.openPortAtStart(sim.slavePath(), 256000);
        }
        QVERIFY(waitUntil([&]() { return w.isPortOpen(); }, 3000));
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        tabs->setCurrentWidget(w.findChild<QWidget *>(QStringLiteral("tab_bus")));
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Bus"));

        w.findChild<QPushButton *>(QStringLiteral("t8_g1_btn_1_scan"))->click();
        auto *label = w.findChild<QLabel *>(QStringLiteral("t8_g1_label_scan"));
        QVERIFY2(waitUntil([&]() { return label->text() == QStringLiteral("2 nodes found"); }, 5000),
                 qPrintable(label->text()));
        QCOMPARE(w.busPage().sequencer().found(), (QVector<uint8_t>{1, 5}));
        QCOMPARE(cell(w, 1, BusPage::ColName), QStringLiteral("Lynx42 CANopen stepper drive"));
        QCOMPARE(cell(w, 5, BusPage::ColName), QStringLiteral("Orca57 CANopen stepper"));
        QCOMPARE(cell(w, 5, BusPage::ColSerial), QStringLiteral("0x24110005"));
        QCOMPARE(cell(w, 5, BusPage::ColSoftware), QStringLiteral("FW 2.05 drive-sim"));
        QCOMPARE(cell(w, 9, BusPage::ColNode), QStringLiteral("<no row>"));

        // Heartbeats every 200 ms, measured on the wall clock (each new one
        // measures afresh: a pair that a busy machine set apart is soon
        // replaced); an emergency in words.
        auto periodShown = [&]() {
            const QString shown = cell(w, 1, BusPage::ColHeartbeat);
            const int period = shown.endsWith(QStringLiteral(" ms")) ? shown.section(QLatin1Char(' '), 0, 0).toInt() : 0;
            return period >= 170 && period <= 260;
        };
        QVERIFY2(waitUntil([&]() { return cell(w, 5, BusPage::ColState) == QStringLiteral("pre-operational")
                                          && periodShown(); }, 3000),
                 qPrintable(cell(w, 1, BusPage::ColHeartbeat)));
        sim.command(QStringLiteral("fault 2310"));
        QVERIFY2(waitUntil([&]() { return cell(w, 5, BusPage::ColEmergency) == QStringLiteral("0x2310 continuous over-current"); }, 2000),
                 qPrintable(cell(w, 5, BusPage::ColEmergency)));
        auto *emcy = w.findChild<QTreeWidget *>(QStringLiteral("t8_g4_treeWidget_emcy"));
        QCOMPARE(emcy->topLevelItemCount(), 1);
        QCOMPARE(emcy->topLevelItem(0)->text(1), QStringLiteral("5"));
        QCOMPARE(emcy->topLevelItem(0)->text(4), QStringLiteral("0x03 (generic, current)"));
        // Node 5's error history holds the code.
        w.findChild<QTreeWidget *>(QStringLiteral("t8_treeWidget_nodes"))->setCurrentItem(w.busPage().nodeItem(5));
        w.findChild<QPushButton *>(QStringLiteral("t8_g3_btn_1_read_errors"))->click();
        auto *errors = w.findChild<QTreeWidget *>(QStringLiteral("t8_g3_treeWidget_errors"));
        QVERIFY(waitUntil([&]() { return errors->topLevelItemCount() == 1 && errors->topLevelItem(0)->text(1) == QStringLiteral("0x2310"); }, 3000));
        QCOMPARE(m_boxes, QStringList());

        if (!can) {
            // The tabs, wide enough for every column of the table: the data
            // window keeps its width and the tabs take the rest.
            qobject_cast<QBoxLayout *>(w.centralWidget()->layout())->setStretch(1, 1);
            w.resize(2160, 800);
            waitFor(300);
            const QString screens = QStringLiteral(SCREENS_DIR);
            QDir().mkpath(screens);
            QApplication::processEvents();
            QVERIFY(tabs->grab().save(screens + QStringLiteral("/bus.png")));
        }
    }
};

QTEST_MAIN(LiveBusTest)
#include "tst_livebus.moc"
