// The pages in real time: the window's own tick loop and serial worker,
// drive-sim on a pseudo-terminal.  Saves screenshots of what the user
// sees to build/screens/ along the way.

#include "app/mainwindow.h"
#include "widgets/messageboxes.h"
#include "pages/basicparampage.h"
#include "pages/modecontrolpage.h"
#include "serial/uartwork.h"
#include "tests/support/drivesimprocess.h"
#include "tests/support/eventwait.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

namespace {
// A lamp is on when its label's pixmap equals the lit image from the resources. A missing label or
// any other image counts as off. The lit image is loaded once, on the first call.
bool lampOn(MainWindow &w, const char *name)
{
    auto *label = w.findChild<QLabel *>(QLatin1String(name));
    static const QImage lit = QPixmap(QStringLiteral(":/ico1/A2.bmp")).toImage();
    return label && label->pixmap(Qt::ReturnByValue).toImage() == lit;
}
} // namespace

class LivePagesTest : public QObject {
    Q_OBJECT

    QString m_screens;
    // Text of every box raised. It is cleared in init, so each test checks only its own boxes.
    QStringList m_boxes;

    void save(MainWindow &w, const char *name)
    {
        QApplication::processEvents();
        QVERIFY(w.grab().save(m_screens + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        m_screens = QStringLiteral(SCREENS_DIR);
        QDir().mkpath(m_screens);
        // Records box texts instead of logging them, so tests can require that no box was raised.
        MessageBoxes::setRecorder([this](MessageBoxes::Kind, const QString &, const QString &text) { m_boxes << text; });
    }
    void init() { m_boxes.clear(); }
    void cleanupTestCase() { MessageBoxes::setRecorder({}); }

    void statusFollowsTheDrive()
    {
        DriveSimProcess sim;
        QVERIFY(sim.isRunning());
        MainWindow w;
        w.resize(1380, 780);
        w.show();
        w.openPortAtStart(sim.slavePath(), 256000);
        auto *link = w.findChild<QLabel *>(QStringLiteral("linkLabel"));
        QVERIFY(waitUntil([&]() { return link->text() == QStringLiteral("Connection status: ON"); }, 3000));
        auto *mode = w.findChild<QLineEdit *>(QStringLiteral("common_tw2_tab22_lineEdit_6061"));
        // The mode field fills only when the status rotation reaches object 6061, so the test
        // waits rather than reading it at once.
        QVERIFY(waitUntil([&]() { return mode->text() == QStringLiteral("1"); }, 3000));
        save(w, "status-cia402");

        // X1 must be dark before the inputs change. After "inputs 3", X0 and X1 must light while
        // X2 stays dark.
        QVERIFY(!lampOn(w, "common_tw2_tab23_label_X1"));
        sim.command(QStringLiteral("inputs 3"));
        QVERIFY(waitUntil([&]() { return lampOn(w, "common_tw2_tab23_label_X0") && lampOn(w, "common_tw2_tab23_label_X1"); }, 4000));
        QVERIFY(!lampOn(w, "common_tw2_tab23_label_X2"));
        // Switches the inner tab widget to index 1 before the status-io screenshot.
        w.findChild<QTabWidget *>(QStringLiteral("tabWidget_2"))->setCurrentIndex(1);
        save(w, "status-io");
    }

    void readAllAndARelativeMove()
    {
        DriveSimProcess sim;
        QVERIFY(sim.isRunning());
        // Hex values: 0x16 is 22 and 0x136 is 310, the texts checked below in rows (1,2) and
        // (2,1).
        sim.command(QStringLiteral("set 2005 16"));
        sim.command(QStringLiteral("set 2040 136"));
        MainWindow w;
        w.resize(1380, 780);
        w.show();
        w.openPortAtStart(sim.slavePath(), 256000);
        QVERIFY(waitUntil([&]() { return w.isPortOpen(); }, 2000));

        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        tabs->setCurrentIndex(0);
        w.findChild<QPushButton *>(QStringLiteral("t1_g1_pushButton_1_read_param"))->click();
        BasicParamPage &page = w.basicParamPage();
        QVERIFY(waitUntil([&]() { return page.rowItem(2, 2)->text(1) == QStringLiteral("3"); }, 5000));
        QCOMPARE(page.rowItem(1, 2)->text(1), QStringLiteral("22"));
        QCOMPARE(page.rowItem(2, 1)->text(1), QStringLiteral("310"));
        // The result 1 shows that the whole page read ended, not just the row the wait watched.
        QCOMPARE(w.pageJobs().pageJobResult, uint8_t(1));
        save(w, "page1-read-all");

        // A slow, long move so that the status monitor sees it running.
        tabs->setCurrentIndex(1);
        w.findChild<QTabWidget *>(QStringLiteral("tabWidget_2"))->setCurrentIndex(0);
        // These setters start page work, so the move button is clicked only once no page job is
        // busy.
        w.modeControlPage().setParamGroup1Value(0x6081, 30);
        w.modeControlPage().setParamGroup1Value(0x607A, 20000);
        QVERIFY(waitUntil([&]() { return w.pageJobs().pageJobBusy == uint8_t(0); }, 3000));
        w.findChild<QPushButton *>(QStringLiteral("g_button_group1_1_relative_post"))->click();
        QVERIFY(waitUntil([&]() { return lampOn(w, "common_tw2_tab21_label_3"); }, 8000));  // motor running
        // The other lamp, label_1, stays dark while the move runs. At the end it lights and
        // label_3 goes dark.
        QVERIFY(!lampOn(w, "common_tw2_tab21_label_1"));
        save(w, "page2-moving");
        QVERIFY(waitUntil([&]() { return lampOn(w, "common_tw2_tab21_label_1") && !lampOn(w, "common_tw2_tab21_label_3"); }, 15000));
        // The actual position in drive-sim matches the 20000-pulse target.
        QCOMPARE(int32_t(sim.get(0x6064)), 20000);
        save(w, "page2-in-place");
    }

    // Polling a drive keeps neither thread busy: over three seconds the tick
    // handler and the worker's engine cycle run a few dozen times a second,
    // not once a millisecond, and the status rotation goes round all the same.
    void theLoopsSleepWhilePolling()
    {
        DriveSimProcess sim;
        QVERIFY(sim.isRunning());
        // 0x3039 is 12345, the text the position field must reach before counting starts.
        sim.command(QStringLiteral("set 6064 3039"));
        MainWindow w;
        w.show();
        w.openPortAtStart(sim.slavePath(), 256000);
        auto *position = w.findChild<QLineEdit *>(QStringLiteral("common_tw2_tab22_lineEdit_6064"));
        QVERIFY(waitUntil([&]() { return position->text() == QStringLiteral("12345"); }, 3000));
        long tickCalls = 0;
        // Counts each timeout of the window's own tick timer from here on.
        QObject::connect(w.tickTimer(), &QTimer::timeout, [&tickCalls]() { ++tickCalls; });
        const long cyclesBefore = w.worker()->cycleCount();
        int rotations = 0;
        uint8_t lastPhase = w.statusMonitor().statusPhase();
        QTimer watch;  // the test's own watcher, not counted
        // Each return of the phase to 0 from another value counts as one full rotation. Sampling
        // every 10 ms can miss a phase held for less time than that.
        QObject::connect(&watch, &QTimer::timeout, [&]() {
            const uint8_t phase = w.statusMonitor().statusPhase();
            rotations += phase == 0 && lastPhase != 0;
            lastPhase = phase;
        });
        watch.start(10);
        // As a signed 32-bit value 0xFFFFFF85 is -123. Seeing it by the end proves the polling
        // kept going while the loops were counted.
        sim.command(QStringLiteral("set 6064 FFFFFF85"));
        waitFor(3000);
        const long cycles = w.worker()->cycleCount() - cyclesBefore;
        QVERIFY2(tickCalls > 0 && tickCalls < 600, qPrintable(QString::number(tickCalls)));   // 3000 at one per ms
        // The same bound as the ticks: below 600 in 3 s means fewer than 200 engine cycles a
        // second.
        QVERIFY2(cycles > 0 && cycles < 600, qPrintable(QString::number(cycles)));
        QVERIFY2(rotations >= 2, qPrintable(QString::number(rotations)));
        QCOMPARE(position->text(), QStringLiteral("-123"));
    }

    // Another node's heartbeat every millisecond on the same line: page 1
    // still reads without a failure, and the data window shows the heartbeats
    // while the bus never falls quiet.
    void aHeartbeatEveryMillisecond()
    {
        // "--heartbeat 1" keeps drive-sim sending a heartbeat every millisecond on the same line.
        DriveSimProcess sim({QStringLiteral("--heartbeat"), QStringLiteral("1")});
        QVERIFY(sim.isRunning());
        // 0x17 is 23, the text row (1,2) must show after the read.
        sim.command(QStringLiteral("set 2005 17"));
        MainWindow w;
        w.resize(1380, 780);
        w.show();
        w.openPortAtStart(sim.slavePath(), 256000);
        QVERIFY(waitUntil([&]() { return w.isPortOpen(); }, 2000));
        const QString heartbeat = QStringLiteral("00 00 00 07 05 01 05 ");
        QVERIFY(waitUntil([&]() { return w.trafficLog().text().count(heartbeat) >= 10; }, 3000));

        w.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(0);
        w.findChild<QPushButton *>(QStringLiteral("t1_g1_pushButton_1_read_param"))->click();
        BasicParamPage &page = w.basicParamPage();
        // The wait ends on success or on the first box, so a failure shows in the box comparison
        // below rather than as a time-out.
        QVERIFY(waitUntil([&]() { return w.pageJobs().pageJobResult == 1 || !m_boxes.isEmpty(); }, 8000));
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(page.rowItem(1, 2)->text(1), QStringLiteral("23"));
        // Received entries keep coming although the line never falls quiet.
        for (int i = 0; i < 3; ++i) {
            // After each clear, new received entries and heartbeats must appear within a second,
            // three times over.
            w.on_BtnClear_clicked();
            QVERIFY(waitUntil([&]() {
                const QString text = w.trafficLog().text();
                return text.contains(QStringLiteral("]RX<-◆")) && text.contains(heartbeat);
            }, 1000));
        }
        save(w, "busy-bus-page1");
    }
};

QTEST_MAIN(LivePagesTest)
#include "tst_livepages.moc"
