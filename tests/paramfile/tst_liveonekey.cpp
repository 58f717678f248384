// The one-key run in real time: the window's own tick loop and serial
// worker, drive-sim on a pseudo-terminal.  A read fills every page, the
// values go to a parameter file, the file is edited and imported, and a
// configure puts the edited values into drive-sim.  Saves the one-key tab
// after the read to build/screens/onekey-read.png.

#include "app/mainwindow.h"
#include "widgets/messageboxes.h"
#include "pages/basicparampage.h"
#include "pages/iopage.h"
#include "pages/modecontrolpage.h"
#include "pages/pdopage.h"
#include "paramfile/onekeypage.h"
#include "paramfile/paramfile.h"
#include "tests/support/drivesimprocess.h"
#include "tests/support/eventwait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

class LiveOneKeyTest : public QObject {
    Q_OBJECT

    QStringList m_boxes;

    // The bar is checked as well because the sequencer is Idle before a run has started too; only
    // Idle together with a bar at 100 marks a finished run.
    static bool runOver(MainWindow &w)
    {
        return w.oneKeyPage().sequencer().oneKeyJob() == OneKeySequencer::Idle
            && w.findChild<QProgressBar *>(QStringLiteral("t7_g2_n8_progressBar"))->value() == 100;
    }

private slots:
    void initTestCase()
    {
        // Keeps each box's title and text as "title|text" and drops its kind, so a failed run
        // shows the box text in the comparison with an empty list.
        MessageBoxes::setRecorder([this](MessageBoxes::Kind, const QString &title, const QString &text) {
            m_boxes << title + QLatin1Char('|') + text;
        });
    }
    // Clears the recorder, whose lambda captures this test object.
    void cleanupTestCase() { MessageBoxes::setRecorder({}); }

    void readExportEditImportConfigure()
    {
        DriveSimProcess sim;
        QVERIFY(sim.isRunning());
        // drive-sim takes values in hex, as the comments show: 0x11 is 17, 0x1F4 is 500 and 0xC8
        // is 200.
        sim.command(QStringLiteral("set 2005 11"));     // phase current 17
        sim.command(QStringLiteral("set 6060 3"));      // velocity mode
        sim.command(QStringLiteral("set 6083 1F4"));    // acceleration 500
        sim.command(QStringLiteral("set 6099:1 C8"));   // homing speed 200
        sim.command(QStringLiteral("set 2030:2 6"));    // X0: alarm clear
        // A TPDO mapping entry for index 0x6064, subindex 0 with 32 bits, read back later through
        // the PDO page.
        sim.command(QStringLiteral("set 1a01:1 60640020"));

        MainWindow w;
        w.resize(1380, 780);
        w.show();
        // Opens the pseudo-terminal at 256000 baud and then waits up to 2 s for the port to report
        // open.
        w.openPortAtStart(sim.slavePath(), 256000);
        QVERIFY(waitUntil([&]() { return w.isPortOpen(); }, 2000));
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        tabs->setCurrentWidget(w.findChild<QWidget *>(QStringLiteral("tab_7")));

        QElapsedTimer clock;
        clock.start();
        w.findChild<QPushButton *>(QStringLiteral("t7_g3_pushButton_1_read"))->click();
        // The page tabs are disabled while a run is going, so this confirms that the read started
        // within 1 s.
        QVERIFY(waitUntil([&]() { return !tabs->isTabEnabled(0); }, 1000));
        // The wait also ends on any box, so a failing run does not have to sit out the full 20 s.
        QVERIFY(waitUntil([&]() { return runOver(w) || !m_boxes.isEmpty(); }, 20000));
        qInfo() << "one-key read of every group took" << clock.elapsed() << "ms";
        QCOMPARE(m_boxes, QStringList());
        // Tabs 0 and 4 are enabled again once the run is over.
        QVERIFY(tabs->isTabEnabled(0) && tabs->isTabEnabled(4));

        QCOMPARE(w.basicParamPage().basicParamValue(1, 2), uint16_t(17));
        QCOMPARE(w.oneKeyPage().oneKeyModeValue(), uint8_t(3));
        QCOMPARE(w.modeControlPage().paramGroup1Value(0x6083), 500);
        QCOMPARE(w.modeControlPage().homingParamValue(2), 200);
        QCOMPARE(w.ioPage().ioTerminalValue(2), uint16_t(6));
        QCOMPARE(w.pdoPage().pdoMapping(PdoPage::PdoKind::Transmit, 1, 1), 0x60640020u);

        const QString screens = QStringLiteral(SCREENS_DIR);
        QDir().mkpath(screens);
        // Lets pending paint events finish before the grab, so the screenshot shows the values
        // that were just read.
        QApplication::processEvents();
        QVERIFY(w.grab().save(screens + QStringLiteral("/onekey-read.png")));

        // To a file, a few values edited there, back into the pages.
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/drive.xml");
        QVERIFY(w.paramFile().exportToFile(file).succeeded());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray xml = f.readAll();
        f.close();
        // Each edit must be found before it is applied, so a change in the XML layout cannot turn
        // it into a silent no-op; subindex "e" is hex for 14, which is read back below as
        // sim.get(0x2030, 14), while Data is decimal.
        for (const auto &edit : {qMakePair(QByteArray("REG_IDX=\"2005\" REG_SUB_IDX=\"0\" Data=\"17\""),
                                           QByteArray("REG_IDX=\"2005\" REG_SUB_IDX=\"0\" Data=\"21\"")),
                                 qMakePair(QByteArray("REG_IDX=\"6083\" REG_SUB_IDX=\"0\" Data=\"500\""),
                                           QByteArray("REG_IDX=\"6083\" REG_SUB_IDX=\"0\" Data=\"750\"")),
                                 qMakePair(QByteArray("REG_IDX=\"6060\" REG_SUB_IDX=\"0\" Data=\"3\""),
                                           QByteArray("REG_IDX=\"6060\" REG_SUB_IDX=\"0\" Data=\"6\"")),
                                 qMakePair(QByteArray("REG_IDX=\"2030\" REG_SUB_IDX=\"e\" Data=\"4\""),
                                           QByteArray("REG_IDX=\"2030\" REG_SUB_IDX=\"e\" Data=\"2\""))}) {
            QVERIFY2(xml.contains(edit.first), edit.first.constData());
            xml.replace(edit.first, edit.second);
        }
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
        f.close();
        QVERIFY(w.paramFile().importFromFile(file).succeeded());
        QCOMPARE(w.basicParamPage().basicParamValue(1, 2), uint16_t(21));

        clock.restart();
        // Configure writes the pages, which now hold the edited values, to drive-sim.
        w.findChild<QPushButton *>(QStringLiteral("t7_g3_pushButton_1_OKC"))->click();
        // The bar still shows 100 from the read, so runOver would hold at once; waiting for the
        // bar to drop first confirms that the configure run has begun.
        QVERIFY(waitUntil([&]() { return w.findChild<QProgressBar *>(QStringLiteral("t7_g2_n8_progressBar"))->value() < 100; }, 1000));
        QVERIFY(waitUntil([&]() { return runOver(w) || !m_boxes.isEmpty(); }, 20000));
        qInfo() << "one-key configure of every group took" << clock.elapsed() << "ms";
        QCOMPARE(m_boxes, QStringList());

        QCOMPARE(sim.get(0x2005), 21u);
        QCOMPARE(sim.get(0x6083), 750u);
        QCOMPARE(sim.get(0x6060), 6u);
        QCOMPARE(sim.get(0x2030, 14), 2u);
        // Values read before and not edited went back as they were.
        QCOMPARE(sim.get(0x6099, 1), 200u);
        QCOMPARE(sim.get(0x2030, 2), 6u);
        QCOMPARE(sim.get(0x1A01, 1), 0x60640020u);
    }
};

QTEST_MAIN(LiveOneKeyTest)
#include "tst_liveonekey.moc"
